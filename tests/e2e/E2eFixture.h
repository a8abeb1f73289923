// The game's own session code against the real game server, both in this process: the server on
// its own thread on 127.0.0.1 (kernel-chosen port, SQLite database in a temporary folder), the
// client singletons pointed at it through the stored server list, and a main-thread pump that
// drains eng::mainQueue() and gives the socket client its per-frame tick.
#pragma once

#include "battle/cBattleClock.h"
#include "battle/cBattleScores.h"
#include "network/cDataServer.h"
#include "network/cGameUser.h"
#include "network/cMessage.h"
#include "network/cSessionViews.h"
#include "network/cUser.h"
#include "network/cWebSocket.h"

#include "board/cKovalo.h"
#include "campaign/cProfiler.h"

#include "server/net/Server.h"

#include "engine/core/Clock.h"
#include "engine/core/TaskQueue.h"
#include "engine/storage/SettingsStore.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace e2e {

using testutil::TempDir;

/// A port on 127.0.0.1 where nobody listens (bound by the kernel's choice, then released).
inline int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

/// Real-time bound of one step of a test.
inline constexpr int STEP_MS = 5000;

inline std::string local(int port)
{
    return "127.0.0.1:" + std::to_string(port);
}

/// Sheets of the test server: integers, texts (one empty) and floats in sheet 0, one integer
/// column in sheet 2, nothing in sheets 1, 3 and 4.
inline const char* TEST_SHEETS = R"({"sheets": [
  {"number": 0, "name": "levels",
   "columns": [{"name": "level", "type": "int"}, {"name": "title", "type": "text"}, {"name": "speed", "type": "float"}],
   "rows": [[1, "first", 1.5], [-7, "", 2.0], [300, "Vịnh Hạ Long", 0.25]]},
  {"number": 2, "name": "prices", "columns": [{"name": "price", "type": "int"}], "rows": [[10], [20]]}
]})";

/// The leaderboard screen as the session sees it, with the own line that the screen derives
/// from a list: rank and ".", the profile's name and the own score; empty when not ranked or
/// when the player has no name yet.
struct LeaderBoard : cLeaderBoardView {
    struct List {
        std::vector<std::string> names;
        std::vector<int32_t> scores;
        int32_t rank = -1;
        int32_t score = -1;
        std::array<std::string, 3> ownLine; ///< "num0", "name0", "score0"
    };
    std::vector<List> lists;

    void loadUserList(const cUserList& list) override
    {
        List l{list.m_arrNames, list.m_arrScores, list.m_iMyRank, list.m_iMyScore, {}};
        if (list.m_iMyRank >= 1 && !cProfiler::getInstance()->m_strUserName.empty())
            l.ownLine = {std::to_string(list.m_iMyRank) + ".", cProfiler::getInstance()->m_strUserName,
                std::to_string(list.m_iMyScore)};
        lists.push_back(std::move(l));
    }
};

/// Ticks the socket client one call at a time until `done` holds; the calls made, or -1.
inline int tickUntil(const std::function<bool()>& done, int maxTicks = 1300)
{
    for (int n = 1; n <= maxTicks; ++n) {
        eng::mainQueue().drain();
        cGameUser::getInstance()->frame(nullptr);
        if (done())
            return n;
    }
    return -1;
}

/// The client has given up for now: no socket, the walk back at its start.
inline bool idle()
{
    const cWebSocket* s = cWebSocket::getInstance();
    return !s->m_bConnected && s->m_pSocket == nullptr && s->m_iServerIndex == -1;
}

class E2e : public ::testing::Test {
protected:
    /// 2026-01-07 12:00:00 UTC, a Wednesday.
    static constexpr int64_t WEDNESDAY_NOON = 1'767'787'200;

    void SetUp() override
    {
        m_clock.setWallSeconds(WEDNESDAY_NOON);
        m_serverDir.write("sheets.json", TEST_SHEETS);
        config.bind = "127.0.0.1";
        config.port = 0;
        config.httpPort = -1;
        config.database = m_serverDir.file("kovalo.db");
        config.sheets = m_serverDir.file("sheets.json");
        config.idleTimeoutMs = 60'000;
        config.logLevel = "warn";
        adjust(config);
        startServer();
        ASSERT_NE(server, nullptr);

        eng::mainQueue().clear();
        resetClient();
        eng::SettingsStore& s = settings();
        s.open(m_clientDir.file("settings.xml"));
        s.clear();
        s.setInt(cGameUser::KEY_DEVICE_ID, 42);
        s.setString(cWebSocket::KEY_SERVER_LINKS, serverLinks());
        ASSERT_TRUE(s.flush());
        createClient();
    }

    void TearDown() override
    {
        resetClient();
        eng::mainQueue().drain();
        eng::mainQueue().clear();
        server.reset();
        for (auto& extra : extraServers)
            extra.reset();
    }

    /// Server settings before the server starts.
    virtual void adjust(srv::Config&) { }
    /// The client's stored server list on first launch.
    virtual std::string serverLinks() { return local(server->wsPort()); }

    /// Starts (or starts again) the server with `config`.
    void startServer()
    {
        auto s = std::make_unique<srv::Server>(config);
        std::string error;
        ASSERT_TRUE(s->startInBackground(error)) << error;
        server = std::move(s);
    }

    /// Another server with `c` (stopped at the end of the test).
    srv::Server* startExtraServer(const srv::Config& c)
    {
        auto s = std::make_unique<srv::Server>(c);
        std::string error;
        EXPECT_TRUE(s->startInBackground(error)) << error;
        extraServers.push_back(std::move(s));
        return extraServers.back().get();
    }

    static eng::SettingsStore& settings() { return eng::SettingsStore::getInstance(); }
    static cGameUser* session() { return cGameUser::getInstance(); }
    static cWebSocket* socket() { return cWebSocket::getInstance(); }
    static cProfiler* profile() { return cProfiler::getInstance(); }

    /// Every client singleton of the session gone, as at the end of the process.
    static void resetClient()
    {
        cWebSocket::destroyInstance();
        cGameUser::destroyInstance();
        cDataServer::destroyInstance();
        cProfiler::getInstance()->resetToDefaults();
        cKovalo* board = cKovalo::getInstance();
        board->m_bBattle = false;
        cBattleClock::getInstance()->m_iBattleState = 0;
        cBattleScores::getInstance()->m_iBattleScore = cBattleScores::getInstance()->m_iRivalScore = 0;
    }

    /// The singletons made again from the settings, as a new launch makes them.
    void createClient()
    {
        session()->m_pLeaderBoard = &leaderBoard;
        socket()->m_socketOptions.connectTimeoutMs = 2000;
    }

    /// A new launch of the game: the client side destroyed, the settings read back from the
    /// file (so only what was flushed survives), the singletons made again.
    void restartClient()
    {
        resetClient();
        eng::mainQueue().drain();
        eng::mainQueue().clear();
        settings().open(m_clientDir.file("settings.xml"));
        createClient();
    }

    /// A new device: a fresh launch with no stored ids.
    void newDevice()
    {
        resetClient();
        settings().remove(cGameUser::KEY_USER_ID);
        settings().remove(cGameUser::KEY_SESSION_ID);
        settings().flush();
        restartClient();
    }

    /// Drains the main queue until `done` holds; false after `limitMs` of real time. The socket
    /// client is not ticked, so no keep-alive or retry starts on its own.
    static bool pump(const std::function<bool()>& done, int limitMs = STEP_MS)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            eng::mainQueue().drain();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    /// Gives the socket client `n` per-frame ticks, draining the main queue before each.
    static void tick(int n)
    {
        for (int i = 0; i < n; ++i) {
            eng::mainQueue().drain();
            session()->frame(nullptr);
        }
    }

    /// Connected, logged in, and nothing in flight or queued.
    static bool settled()
    {
        const cWebSocket* s = cWebSocket::getInstance();
        return s->m_bConnected && cGameUser::getInstance()->m_bLoggedIn && !s->m_bWaitingReply && s->m_queue.empty();
    }

    /// Opens the first stored entry (as the start-up screen does) and waits for the login.
    static bool connectAndLogIn()
    {
        socket()->connect();
        return pump(settled);
    }

    /// Runs `request` and waits until a frame with command id `command` has been handled and
    /// nothing is in flight.
    static bool exchange(int command, const std::function<void()>& request)
    {
        session()->m_iCommand = -1;
        request();
        return pump([command] { return cGameUser::getInstance()->m_iCommand == command && settled(); });
    }

    eng::ManualClock m_clock;
    eng::ScopedClock m_scopedClock{m_clock};
    TempDir m_serverDir{"server"};
    TempDir m_clientDir{"client"};
    srv::Config config;
    std::unique_ptr<srv::Server> server;
    std::vector<std::unique_ptr<srv::Server>> extraServers;
    LeaderBoard leaderBoard;
};

} // namespace e2e
