// What the tests of the start-up screen and the side screens share on top of the screen
// fixture: opening a screen by its registered name, waiting in real time for an answer from a
// server while the game's clock stands still, and the game server itself on free ports.
#pragma once

#include "common/ScreenFixture.h"

#include "app/cScreenNames.h"
#include "app/cScreenRegistry.h"
#include "online/cWebService.h"

#include "server/net/Server.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace menustest {

class MenusTest : public screentest::ScreenTest {
protected:
    MenusTest()
    {
        // Where the main menu is not part of the build yet, leaving for it shows an empty
        // scene, so that a test still sees a screen being left.
        if (!cScreenRegistry::has(screens::MAIN_MENU))
            cScreenRegistry::add(screens::MAIN_MENU, [] { return eng::Scene::create(); });
    }

    /// Shows the registered screen `name` as the running scene.
    void open(const char* name)
    {
        auto scene = cScreenRegistry::create(name);
        ASSERT_TRUE(scene) << name << " is not registered";
        h().runScene(scene);
    }

    /// Whether the screen on show came from `file` ("uiOption.json").
    bool showing(const char* file) const { return layout() == file; }

    /// Delivers what the network threads have posted to the main thread, without moving the
    /// game's clock, until `done` holds; false after `limitMs` of real time.
    static bool deliverUntil(const std::function<bool()>& done, int limitMs = 5000)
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

    /// Steps frames of the game (the clock moves with them) until `done` holds, sleeping a
    /// little between frames so that answers from servers can arrive; false after `limitMs` of
    /// real time.
    bool stepUntil(const std::function<bool()>& done, int limitMs = 5000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        for (;;) {
            step(1);
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static bool connectedAndLoggedIn()
    {
        const cWebSocket* s = cWebSocket::getInstance();
        return s->m_bConnected && cGameUser::getInstance()->m_bLoggedIn && !s->m_bWaitingReply && s->m_queue.empty();
    }
};

/// The game server on 127.0.0.1, WebSocket and web service on kernel-chosen ports, with its
/// database in a temporary folder, serving on a thread of its own.
class TestServer {
public:
    explicit TestServer(const std::string& defaultCountry = "US")
    {
        config.bind = "127.0.0.1";
        config.port = 0;
        config.httpPort = 0;
        config.database = (m_dir.path() / "kovalo.db").string();
        config.defaultCountry = defaultCountry;
        config.logLevel = "error";
        config.newPlayersPerMinute = 0; // the tests seed many players from 127.0.0.1
    }
    bool start()
    {
        m_server = std::make_unique<srv::Server>(config);
        std::string error;
        if (!m_server->startInBackground(error)) {
            ADD_FAILURE() << error;
            m_server.reset();
            return false;
        }
        return true;
    }
    void stop()
    {
        if (m_server)
            m_server->stop();
    }
    srv::Server& get() { return *m_server; }
    int wsPort() const { return m_server->wsPort(); }
    std::string webBase() const { return "http://127.0.0.1:" + std::to_string(m_server->httpPort()) + "/"; }

    srv::Config config;

private:
    testutil::TempDir m_dir{"menus-server"};
    std::unique_ptr<srv::Server> m_server;
};

} // namespace menustest
