// The kovalo-server program as a child process: --help, a clean stop on SIGTERM, and data that a
// reply acknowledged surviving kill -9.
#include "ServerFixture.h"

#include "common/Services.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ProtocolNames.h"
#include <chrono>
#include <sstream>
#include <thread>

// Each test starts the built server as a real process on loopback, learns its port from a file the
// server writes, talks to it as a client and ends it with a signal. The wrapper owns one process:
// construction spawns it, polling the port file tells when it listens, and stopping collects its
// exit status. Processes started on the same temporary directory share the database, the port file
// and the log, so one run can be checked against what an earlier one left behind.
extern char** environ;

namespace tw {
namespace {

const std::string PROGRAM = std::string(KOVALO_BINARY_DIR) + "/bin/kovalo-server";

/// A running kovalo-server with its output sent to a file.
class Child {
public:
    // Spawns at once but does not wait for the server to listen, so call port() or waitListening()
    // before connecting or signalling.
    Child(const TempDir& dir, std::vector<std::string> extra)
        : m_portFile(dir.file("ports"))
    {
        // A port file left by an earlier child in this directory would be taken for the new
        // child's, so it goes before the spawn.
        std::remove(m_portFile.c_str());
        // Port 0 lets the system choose free ports, and the port file reports the ones chosen.
        std::vector<std::string> args = {PROGRAM, "--bind", "127.0.0.1", "--port", "0", "--http-port", "0",
            "--database", dir.file("kovalo.db"), "--port-file", m_portFile};
        args.insert(args.end(), extra.begin(), extra.end());
        // These pointers lead into the strings of args, so args must not change from here until
        // the spawn.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = dir.file("server.log");
        // Appending keeps the output of earlier children in the same directory, which the tests
        // below read as one log.
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // With -1 both port waits give up at once and the destructor has nothing to kill.
        if (posix_spawn(&m_pid, PROGRAM.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    // Also ends the server when a failed ASSERT leaves the test early; the wait keeps a zombie
    // from remaining.
    ~Child()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    /// The WebSocket port once the child listens, or 0 after 20 s.
    int port()
    {
        for (int i = 0; i < 400 && m_pid > 0; ++i) {
            std::ifstream in(m_portFile);
            int ws = 0;
            // A missing, empty or still unwritten file fails the read and is tried again.
            if (in >> ws && ws > 0)
                return ws;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    /// Waits, polling closely, until the port file names a port; false after 20 s.
    bool waitListening()
    {
        // The 200 microsecond pause lets a signal follow the opening of the listeners closely,
        // where port() could be up to 50 ms late.
        for (int i = 0; i < 100'000 && m_pid > 0; ++i) {
            std::ifstream in(m_portFile);
            int ws = 0;
            if (in >> ws && ws > 0)
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    /// Sends the signal and returns the exit status (-1 when it did not exit normally within 20 s).
    int stop(int signal)
    {
        // Needs a child that was started and not yet stopped.
        kill(m_pid, signal);
        int status = 0;
        for (int i = 0; i < 400; ++i) {
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                // The process is reaped and its id may be reused, so the destructor must not
                // signal it.
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // On a timeout m_pid stays set, and the destructor then kills the child.
        return -1;
    }

private:
    std::string m_portFile;
    pid_t m_pid = -1;
};

TEST(ServerProgram, HelpListsTheOptions)
{
    const std::string command = PROGRAM + " --help";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char buf[512];
    while (std::size_t n = fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
    for (const char* option : {"--port", "--http-port", "--database", "--sheets", "--latest-version", "--min-version",
             "--servers", "--default-country", "--country-db", "--config"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
}

/// With each store: the store works on a thread of its own, and a reply still leaves only once
/// what it acknowledges is committed, so a kill -9 right after the reply loses none of it.
class AcknowledgedData : public ::testing::TestWithParam<std::string> { };

TEST_P(AcknowledgedData, SurvivesKill9AndSigtermExitsCleanly)
{
    TempDir dir;
    std::unique_ptr<testutil::PostgresServer> pg;
    std::vector<std::string> store;
    if (GetParam() == "postgresql") {
        pg = std::make_unique<testutil::PostgresServer>();
        ASSERT_TRUE(pg->ok()) << pg->error();
        store = {"--database", pg->url()};
    }
    int32_t id = 0;
    std::string session;
    {
        Child server(dir, store);
        const int port = server.port();
        ASSERT_GT(port, 0);
        TestClient c;
        ASSERT_TRUE(c.connect(port));
        ASSERT_TRUE(c.login());
        c.send(cmd::CHANGE_NAME, Msg().str(key::NAME, "Durable"));
        const auto renamed = c.receiveCommand(cmd::CHANGE_NAME);
        ASSERT_TRUE(renamed);
        ASSERT_EQ(renamed->body.num(key::ACCEPTED), 1);
        c.send(cmd::CAMPAIGN_RESULT, Msg().i32(key::CAMPAIGN_SCORE, 4321));
        const auto posted = c.receiveCommand(cmd::CAMPAIGN_RESULT);
        ASSERT_TRUE(posted);
        ASSERT_EQ(posted->body.num(key::ACCEPTED), 1);
        id = c.userId;
        session = c.session;
        EXPECT_EQ(server.stop(SIGKILL), -1);
    }
    Child server(dir, store);
    const int port = server.port();
    ASSERT_GT(port, 0);
    TestClient c;
    ASSERT_TRUE(c.connect(port));
    c.userId = id;
    c.session = session;
    ASSERT_TRUE(c.login());
    EXPECT_EQ(c.userId, id);
    EXPECT_EQ(c.loginReply->record(key::OWN_RECORD).str(wire::user::NAME), "Durable");
    c.send(cmd::LEADERBOARD_CAMPAIGN, Msg().i8(key::PERIOD, 3));
    const auto board = c.receiveCommand(cmd::LEADERBOARD_CAMPAIGN);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->record(key::LEADERBOARD).num(wire::list::OWN_SCORE), 4321);

    EXPECT_EQ(server.stop(SIGTERM), 0);
    EXPECT_TRUE(c.waitClosed(5000));
    std::ifstream log(dir.file("server.log"));
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("stopped"), std::string::npos);
    EXPECT_EQ(text.str().find(c.session), std::string::npos) << "no session text in the log";
    EXPECT_EQ(text.str().find(session), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, AcknowledgedData, ::testing::Values("sqlite", "postgresql"), [](const auto& info) { return info.param; });

TEST(ServerProgram, ASigtermAsSoonAsItListensStillStopsItCleanly)
{
    // The port file is written as the listeners open, before the server serves.
    TempDir dir;
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        Child server(dir, {});
        ASSERT_TRUE(server.waitListening());
        EXPECT_EQ(server.stop(SIGTERM), 0);
    }
    std::ifstream log(dir.file("server.log"));
    std::stringstream text;
    text << log.rdbuf();
    std::size_t stops = 0;
    for (std::size_t at = text.str().find("] stopped"); at != std::string::npos;
         at = text.str().find("] stopped", at + 1))
        ++stops;
    // One line for each of the 15 children, all appended to the same log.
    EXPECT_EQ(stops, 15u);
}

} // namespace
} // namespace tw
