// The battle screens' tests: the game launched headless as a player gets it, against the real
// game server running in this process on 127.0.0.1 (kernel-chosen port, SQLite database in a
// temporary folder, short matchmaking settings). The server reads the harness's manual clock,
// so a frame that moves the game's time moves the server's too; network round trips take real
// time, and waitFor pumps zero-time frames until they have arrived.
//
// A second device is a bare protocol peer (tests/e2e/Peer.h) that keeps its own copy of the
// board exactly as the server's: its own pairs slid by the rule, every board the server sends
// loaded.
#pragma once

#include "Opponent.h"
#include "common/ScreenFixture.h"
#include "e2e/Peer.h"

#include "app/cScreenNames.h"
#include "app/cScreenRegistry.h"
#include "battle/Scene_BattleMode.h"

#include "engine/backend/headless/HeadlessTextInput.h"
#include "engine/core/Director.h"
#include "engine/platform/TextField.h"

#include "server/net/Server.h"

#include "common/ProtocolNames.h"
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace battletest {

/// Real-time bound of one wait.
inline constexpr int WAIT_MS = 5000;

class BattleScreens : public screentest::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        ASSERT_TRUE(server) << "the server did not start";
        connect();
    }
    ~BattleScreens() override
    {
        // The server goes before the harness whose clock it reads.
        if (server)
            server->stop();
        server.reset();
    }

    /// Server settings before it starts; the defaults keep the battles short.
    virtual void adjust(srv::Config&) { }

    /// Starts the server (the harness and its clock exist now) and points the game at it.
    void beforeLaunch(eng::SettingsStore& s) override
    {
        if (!server) {
            config.bind = "127.0.0.1";
            config.port = 0;
            config.httpPort = -1;
            config.database = m_serverDir.file("kovalo.db");
            config.idleTimeoutMs = 600'000;
            config.logLevel = "warn";
            config.battleSeconds = 60;
            config.battleRule = 1;
            config.botWaitMs = 5000;
            config.resumeWindowMs = 10'000;
            adjust(config);
            auto s2 = std::make_unique<srv::Server>(config);
            std::string error;
            if (s2->startInBackground(error))
                server = std::move(s2);
            else
                ADD_FAILURE() << error;
        }
        if (server)
            s.setString(cWebSocket::KEY_SERVER_LINKS, "127.0.0.1:" + std::to_string(server->wsPort()));
        s.setBool(Scene_BattleMode::KEY_AUTOPLAY_BUTTON, m_bAutoplayButton);
    }

    /// Connects as the start-up does (unless the launch did) and waits for the login.
    void connect()
    {
        cWebSocket* socket = cWebSocket::getInstance();
        socket->m_socketOptions.connectTimeoutMs = 2000;
        if (!socket->m_pSocket)
            socket->connect();
        ASSERT_TRUE(waitFor(settled)) << "no login";
    }

    /// Zero-time frames (network callbacks, scene changes, no clock) until `done` holds; false
    /// after WAIT_MS of real time.
    bool waitFor(const std::function<bool()>& done, int limitMs = WAIT_MS)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            eng::Director::getInstance().step(0);
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    /// Connected, logged in, nothing in flight or queued.
    static bool settled()
    {
        const cWebSocket* s = cWebSocket::getInstance();
        return s->m_bConnected && cGameUser::getInstance()->m_bLoggedIn && !s->m_bWaitingReply && s->m_queue.empty();
    }
    /// Every command answered: lets a test see the effect of what the screens sent.
    bool settle() { return waitFor(settled); }

    /// Taps the name field and types into it, as a player does.
    bool typeName(std::string_view text)
    {
        eng::TextField* field = nullptr;
        std::function<void(eng::Node*)> walk = [&](eng::Node* n) {
            if (!field)
                if (auto* f = dynamic_cast<eng::TextField*>(n); f && n->isVisible())
                    field = f;
            for (const auto& child : n->getChildren())
                walk(child.get());
        };
        walk(h().scene());
        if (!field)
            return false;
        const eng::Vec2 centre
            = field->convertToWorldSpace({field->getContentSize().width / 2, field->getContentSize().height / 2});
        h().touch(centre.x, centre.y);
        return eng::headlessTextInput().type(text);
    }

    /// The shown widget of that name, when several have it (a declined dialog stays attached,
    /// hidden, under the next one); nullptr when none is shown.
    eng::ui::Widget* shownWidget(std::string_view name)
    {
        eng::ui::Widget* found = nullptr;
        std::function<void(eng::Node*, bool)> walk = [&](eng::Node* n, bool visible) {
            visible = visible && n->isVisible();
            if (!found && visible && n->getName() == name)
                found = dynamic_cast<eng::ui::Widget*>(n);
            for (const auto& child : n->getChildren())
                walk(child.get(), visible);
        };
        walk(h().scene(), true);
        return found;
    }
    bool shownAny(std::string_view name) { return shownWidget(name) != nullptr; }
    /// Taps the shown widget of that name and steps a frame.
    bool tapShown(std::string_view name)
    {
        eng::ui::Widget* w = shownWidget(name);
        if (!w)
            return false;
        const eng::Vec2 centre
            = w->convertToWorldSpace({w->getContentSize().width / 2, w->getContentSize().height / 2});
        h().touch(centre.x, centre.y);
        step();
        return true;
    }

    /// From the main menu into the search, with the name field answered when it is asked.
    void search(const std::string& name = "Minh")
    {
        ASSERT_EQ(layout(), "uiMainMenu.json");
        ASSERT_TRUE(tap("btnBattle"));
        ASSERT_EQ(layout(), "uiSearch.json");
        if (shown("pnInput")) {
            ASSERT_TRUE(typeName(name));
            ASSERT_TRUE(tap("btnDialogOK"));
        }
        ASSERT_FALSE(shown("pnInput"));
        ASSERT_TRUE(settle());
    }

    /// A second device joins the search, is paired with the game and the battle starts.
    void startBattleWith(Opponent& other, const std::string& name = "Lan")
    {
        ASSERT_TRUE(other.joinSearch(server->wsPort(), name));
        other.net.send(cmd::FIND_OPPONENT);
        ASSERT_TRUE(other.net.await(cmd::ROOM_CHANGED));
        ASSERT_TRUE(other.takeStart());
        ASSERT_TRUE(waitFor([this] { return layout() == "uiBattleMode.json"; }));
        ASSERT_TRUE(settle());
    }

    /// The game takes its hint pair, then the other device a pair of its own; both boards agree.
    void bothTakeAPair(Opponent& other)
    {
        ASSERT_TRUE(playHintPair());
        ASSERT_TRUE(settle());
        ASSERT_TRUE(other.takeRelay());
        const auto pair = other.pair();
        ASSERT_TRUE(pair);
        ASSERT_TRUE(other.play(*pair));
        ASSERT_TRUE(waitFor([&] { return sameTiles(board(), other.board); }));
    }

    /// Moves the game's (and the server's) time on in frames, with the network answered
    /// after each second of it.
    void play(int64_t ms)
    {
        for (int64_t done = 0; done < ms; done += 1000) {
            advance(std::min<int64_t>(1000, ms - done));
            waitFor([] { return !cWebSocket::getInstance()->m_bWaitingReply; });
        }
    }

    static cKovalo& board() { return *cKovalo::getInstance(); }
    static cProfiler& profile() { return *cProfiler::getInstance(); }
    static cGameUser& session() { return *cGameUser::getInstance(); }
    static cWebSocket& socket() { return *cWebSocket::getInstance(); }

    /// The number of times the effect `path` has been played.
    int countEffect(std::string_view path)
    {
        const auto played = audio().effectsPlayed();
        return int(std::count(played.begin(), played.end(), std::string(path)));
    }

    /// Shows "btnCheatHint" (set before SetUp).
    bool m_bAutoplayButton = false;
    srv::Config config;
    std::unique_ptr<srv::Server> server;

private:
    testutil::TempDir m_serverDir{"battle-server"};
};

} // namespace battletest
