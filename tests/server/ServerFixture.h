// An in-process server on 127.0.0.1 with kernel-chosen ports, a database in a temporary folder
// and a clock the test moves by hand.
#pragma once

#include "TestClient.h"

#include "common/TempDir.h"

#include "server/net/Server.h"

#include "engine/core/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

namespace tw {

using testutil::TempDir;

inline const char* TEST_SHEETS = R"({"sheets": [
  {"number": 0, "name": "levels",
   "columns": [{"name": "level", "type": "int"}, {"name": "title", "type": "text"}, {"name": "speed", "type": "float"}],
   "rows": [[1, "first", 1.5], [2, "", 2.0], [3, "third", 0.25]]},
  {"number": 2, "name": "prices", "columns": [{"name": "price", "type": "int"}], "rows": [[10], [20]]}
]})";

class ServerFixture : public ::testing::Test {
protected:
    /// 2026-01-07 12:00:00 UTC, a Wednesday.
    static constexpr int64_t WEDNESDAY_NOON = 1'767'787'200;

    void SetUp() override
    {
        clock.setWallSeconds(WEDNESDAY_NOON);
        dir.write("sheets.json", TEST_SHEETS);
        config.bind = "127.0.0.1";
        config.port = 0;
        config.httpPort = 0;
        config.database = dir.file("kovalo.db");
        config.sheets = dir.file("sheets.json");
        config.servers = "one.example:4100;two.example:4100";
        config.latestVersion = "1.2.0";
        config.minVersion = "1.0.0";
        config.storeLink = "https://store.example/kovalo";
        config.scoreCeiling = 50'000;
        adjust(config);
        startServer();
    }

    void TearDown() override { server.reset(); }

    /// Lets a test change the settings before the server starts.
    virtual void adjust(srv::Config&) { }

    void startServer()
    {
        server = std::make_unique<srv::Server>(config);
        std::string error;
        ASSERT_TRUE(server->startInBackground(error)) << error;
    }

    std::unique_ptr<TestClient> client()
    {
        auto c = std::make_unique<TestClient>();
        EXPECT_TRUE(c->connect(server->wsPort()));
        return c;
    }

    /// A connected client that has logged in (as a new player unless ids are preset).
    std::unique_ptr<TestClient> loggedIn(const std::string& version = "1.2.0")
    {
        auto c = client();
        EXPECT_TRUE(c->login(version).has_value());
        return c;
    }

    /// Waits (in real time) until the server counts `n` open connections: a closed client has
    /// then been seen as gone, and its battle marked away, before the test moves the clock.
    bool waitOpenConnections(uint64_t n, int timeoutMs = 5000)
    {
        for (int waited = 0; server->stats().open.load() != n; ++waited) {
            if (waited >= timeoutMs)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    eng::ManualClock clock;
    eng::ScopedClock scoped{clock};
    TempDir dir;
    srv::Config config;
    std::unique_ptr<srv::Server> server;
};

} // namespace tw
