// Two or three kovalo-server processes over one PostgreSQL and one Redis, all started for the
// test on free ports of 127.0.0.1, with devices that log in on any of them.
#pragma once

#include "TestClient.h"

#include "common/Services.h"

#include <gtest/gtest.h>

#include "common/ProtocolNames.h"
#include <chrono>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tw {

using testutil::PostgresServer;
using testutil::Process;
using testutil::RedisServer;
using testutil::TempDir;

/// One kovalo-server instance as a child process.
struct Instance {
    std::unique_ptr<Process> process;
    std::string log, portFile;
    int port = 0;

    std::string address() const { return "127.0.0.1:" + std::to_string(port); }
    /// Everything the instance logged so far.
    std::string logText() const
    {
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

class ClusterFixture : public ::testing::Test {
protected:
    /// Instances started by SetUp.
    virtual int instanceCount() const { return 2; }
    /// Matchmaking's wait for a partner on the same instance (none: pairs across at once).
    int acrossWaitMs = 0;
    /// Settings every instance gets besides the ports, the store and Redis.
    virtual std::vector<std::string> settings() const
    {
        return {"--battle-rule", "10", "--battle-seconds", "120", "--resume-window-ms", "4000", "--bot-wait-ms",
            "60000", "--across-wait-ms", std::to_string(acrossWaitMs), "--log-level", "debug"};
    }

    void SetUp() override
    {
        ASSERT_TRUE(pg.ok()) << pg.error();
        ASSERT_TRUE(redis.ok());
        for (int i = 0; i < instanceCount(); ++i)
            ASSERT_TRUE(startInstance()) << "instance " << i;
        ASSERT_TRUE(waitRegistry(instanceCount()));
    }

    void TearDown() override
    {
        // Stop the instances first, so that a sanitizer's report at exit is in the logs too.
        for (auto& in : instances)
            if (in.process)
                in.process->kill(SIGTERM);
        for (std::size_t i = 0; i < instances.size(); ++i) {
            const std::string text = instances[i].logText();
            EXPECT_EQ(text.find("Sanitizer"), std::string::npos) << "instance " << i;
            EXPECT_EQ(text.find("runtime error:"), std::string::npos) << "instance " << i;
        }
        if (!HasFailure())
            return;
        // The instances' logs go with the temporary folder: show their ends first.
        for (std::size_t i = 0; i < instances.size(); ++i) {
            const std::string text = instances[i].logText();
            std::cerr << "---- instance " << i << " (" << instances[i].address() << "), last lines:\n"
                      << text.substr(text.size() > 6000 ? text.size() - 6000 : 0) << "\n";
        }
    }

    bool startInstance()
    {
        const int n = int(instances.size());
        Instance in;
        in.log = dir.file("server" + std::to_string(n) + ".log");
        in.portFile = dir.file("ports" + std::to_string(n));
        std::vector<std::string> args
            = {std::string(KOVALO_BINARY_DIR) + "/bin/kovalo-server", "--bind", "127.0.0.1", "--port", "0",
                "--http-port", "-1", "--database", pg.url(), "--redis", redis.address(), "--port-file", in.portFile,
                // every test player comes from 127.0.0.1
                "--new-players-per-minute", "0"};
        for (const auto& s : settings())
            args.push_back(s);
        in.process = std::make_unique<Process>(args, in.log);
        for (int i = 0; i < 400 && in.process->running(); ++i) {
            std::ifstream ports(in.portFile);
            if (ports >> in.port && in.port > 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        if (in.port <= 0) {
            ADD_FAILURE() << "instance did not start:\n" << in.logText();
            return false;
        }
        instances.push_back(std::move(in));
        return true;
    }

    /// Waits until a login on every running instance announces `count` instances.
    bool waitRegistry(int count, int timeoutMs = 8000)
    {
        for (int waited = 0; waited < timeoutMs; waited += 100) {
            bool all = true;
            for (auto& in : instances) {
                if (!in.process || !in.process->running())
                    continue;
                TestClient c;
                if (!c.connect(in.port)) {
                    all = false;
                    break;
                }
                c.send(cmd::LOGIN, Msg().str(key::VERSION, "1.0.0"));
                const auto reply = c.receiveCommand(cmd::LOGIN);
                const std::string servers = reply ? reply->body.str(key::SERVERS) : "";
                int seen = 0;
                for (auto& other : instances)
                    if (other.process && other.process->running()
                        && (";" + servers + ";").find(";" + other.address() + ";") != std::string::npos)
                        ++seen;
                if (seen < count) {
                    all = false;
                    break;
                }
            }
            if (all)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    /// A new player logged in on instance `i`.
    std::unique_ptr<TestClient> loggedIn(int i)
    {
        auto c = std::make_unique<TestClient>();
        EXPECT_TRUE(c->connect(instances[std::size_t(i)].port));
        EXPECT_TRUE(c->login("1.0.0").has_value());
        return c;
    }

    /// The same player (id and session of `who`) logging in on instance `i`: the reply to 2.
    std::optional<Frame> loginAgain(std::unique_ptr<TestClient>& who, int i)
    {
        const int32_t id = who->userId;
        const std::string session = who->session;
        who = std::make_unique<TestClient>();
        if (!who->connect(instances[std::size_t(i)].port))
            return std::nullopt;
        who->userId = id;
        who->session = session;
        return who->login("1.0.0");
    }

    PostgresServer pg;
    RedisServer redis;
    TempDir dir{"cluster"};
    std::vector<Instance> instances;
};

} // namespace tw
