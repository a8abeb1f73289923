// The local game server as the game starts it: only for a server list on this machine where
// nothing answers, never twice, never when turned off, on free ports when another program holds
// the usual ones, and always stopped with the game (also when the game is killed).
#include "ProgramFixture.h"

#include "LocalServer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <string_view>

namespace {

using namespace program;
namespace fs = std::filesystem;

/// The pid in "local server: kovalo-server (pid N) ...", or -1.
pid_t childPid(const std::string& out)
{
    const std::string tag = "kovalo-server (pid ";
    const auto at = out.find(tag);
    if (at == std::string::npos)
        return -1;
    pid_t pid = -1;
    std::from_chars(out.data() + at + tag.size(), out.data() + out.size(), pid);
    return pid;
}

/// The port in "kovalo-server (pid N) on 127.0.0.1:P", or 0.
int childPort(const std::string& out)
{
    const auto at = out.find(") on 127.0.0.1:");
    int port = 0;
    if (at != std::string::npos)
        std::from_chars(out.data() + at + 15, out.data() + out.size(), port);
    return port;
}

/// A port that another program holds without listening, as an outgoing connection's end
/// does: bound, so a server cannot bind it, and nothing answers there.
class HeldPort {
public:
    HeldPort()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
            && getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
    }
    ~HeldPort() { close(m_fd); }
    HeldPort(const HeldPort&) = delete;
    HeldPort& operator=(const HeldPort&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

class LocalServerTest : public ::testing::Test {
protected:
    /// The game offscreen for a few frames with its settings in `data`.
    Result game(const std::vector<std::string>& extra = {})
    {
        std::vector<std::string> argv = {kGame, "--offscreen", "--frames", "3", "--data", dir.file("data")};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return run(argv, dir.path(), {}, 60);
    }
    testutil::TempDir dir{"local-server"};
};

TEST(LocalServerRuleTest, OnlyOneServerOnThisMachineCounts)
{
    struct Case {
        const char* list;
        int port;
    };
    const Case cases[] = {{"127.0.0.1:4100", 4100}, {"localhost:4242", 4242}, {" 127.0.0.1:4100; ", 4100},
        {"127.0.0.1:4100;127.0.0.1:4102", 0}, {"kovalo.example:4100", 0}, {"10.0.0.1:4100", 0}, {"127.0.0.1", 0},
        {"127.0.0.1:0", 0}, {"127.0.0.1:70000", 0}, {"127.0.0.1:50x", 0}, {"", 0}, {"-1", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(desktop::LocalServer::localPortOf(c.list), c.port) << c.list;
}

TEST_F(LocalServerTest, StartsWhenNothingAnswersAndStopsWithTheGame)
{
    const int port = freePort();
    writeSettings(dir.path() / "data", {{"server_links", "127.0.0.1:" + std::to_string(port)}});
    const Result r = game();
    EXPECT_EQ(r.exitCode, 0) << r.out;
    const pid_t child = childPid(r.out);
    ASSERT_GT(child, 0) << r.out;
    EXPECT_FALSE(alive(child));
    EXPECT_FALSE(answers(port));
    EXPECT_TRUE(fs::exists(dir.path() / "data/server.db")); // the database is the player's
}

TEST(LocalServerPortsTest, HeldPortsGiveWayToFreeOnesAndTheLimitsFitOnePlayer)
{
    // The usual descriptor limit of a desktop session: a server sized for thousands of
    // connections would warn about it at every start.
    rlimit limit{1024, 1024};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    testutil::TempDir dir("local-ports");
    const HeldPort ws, web;
    ASSERT_GT(ws.port(), 0);
    ASSERT_GT(web.port(), 0);
    struct Case {
        const char* what;
        bool wsHeld, webHeld;
    };
    for (const Case c :
        {Case{"web port held", false, true}, Case{"WebSocket port held", true, false}, Case{"both held", true, true}}) {
        SCOPED_TRACE(c.what);
        desktop::LocalServer::Options o;
        o.program = kServer;
        o.port = c.wsHeld ? ws.port() : freePort();
        o.httpPort = c.webHeld ? web.port() : 0;
        o.database = dir.file("server.db");
        o.sheets = KOVALO_SOURCE_DIR "/server/data/sheets.json";
        o.log = dir.file("server.log");
        o.portFile = dir.file("server.ports");
        fs::remove(o.log);
        desktop::LocalServer server;
        std::string error;
        ASSERT_TRUE(server.start(o, error)) << error << readFile(o.log);
        EXPECT_TRUE(server.running());
        if (c.wsHeld)
            EXPECT_NE(server.port(), ws.port());
        else
            EXPECT_EQ(server.port(), o.port);
        EXPECT_TRUE(answers(server.port()));
        EXPECT_GT(server.httpPort(), 0);
        EXPECT_NE(server.httpPort(), web.port());
        EXPECT_TRUE(answers(server.httpPort()));
        server.stop();
        const std::string log = readFile(o.log);
        EXPECT_EQ(log.find("descriptor limit"), std::string::npos) << log;
        EXPECT_EQ(log.find("[warn]"), std::string::npos) << log;
    }
}

TEST_F(LocalServerTest, HeldPortMovesTheServerAndTheGameFollows)
{
    const HeldPort held;
    const std::string entry = "127.0.0.1:" + std::to_string(held.port());
    writeSettings(dir.path() / "data", {{"server_links", entry}});
    // Long enough for the game to connect.
    const Result r
        = run({kGame, "--offscreen", "--real-time", "--frames", "120", "--data", dir.file("data")}, dir.path(), {}, 60);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("port " + std::to_string(held.port()) + " is taken by another program"), std::string::npos)
        << r.out;
    const int moved = childPort(r.out);
    EXPECT_GT(moved, 0) << r.out;
    EXPECT_NE(moved, held.port());
    // The game reached its server on the new port; the stored list is the player's as before.
    EXPECT_NE(r.out.find("websocket: connected to 127.0.0.1:" + std::to_string(moved) + "\n"), std::string::npos)
        << r.out;
    const std::string settings = readFile(dir.path() / "data/settings.xml");
    EXPECT_NE(settings.find(">" + entry), std::string::npos) << settings;
    EXPECT_EQ(settings.find("127.0.0.1:" + std::to_string(moved)), std::string::npos) << settings;
}

TEST_F(LocalServerTest, SecondGameUsesTheRunningServer)
{
    const std::string portFile = dir.file("ports");
    Process server(
        {kServer, "--port", "0", "--http-port", "-1", "--database", dir.file("own.db"), "--port-file", portFile},
        dir.path(), {}, dir.path() / "server.txt");
    ASSERT_TRUE(waitFor(10, [&] { return !readFile(portFile).empty(); }));
    const int port = std::stoi(readFile(portFile));
    writeSettings(dir.path() / "data", {{"server_links", "127.0.0.1:" + std::to_string(port)}});
    const Result r = game();
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(childPid(r.out), -1) << r.out;
    EXPECT_NE(r.out.find("a server answers on 127.0.0.1:" + std::to_string(port)), std::string::npos) << r.out;
    EXPECT_TRUE(answers(port)); // the other server is not the game's to stop
    EXPECT_FALSE(fs::exists(dir.path() / "data/server.db"));
    server.kill(SIGTERM);
    EXPECT_EQ(server.wait(10), 0);
}

TEST_F(LocalServerTest, NeverStartedWhenTurnedOffOrTheListPointsElsewhere)
{
    const std::string local = "127.0.0.1:" + std::to_string(freePort());
    struct Case {
        const char* what;
        std::map<std::string, std::string> settings;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"option", {{"server_links", local}}, {"--no-local-server"}},
        {"setting", {{"server_links", local}, {"local_server", "0"}}, {}},
        // A host that never resolves: the game reaches no other machine in this test.
        {"list elsewhere", {{"server_links", "kovalo.invalid:4100"}}, {}},
        {"two servers", {{"server_links", local + ";kovalo.invalid:4100"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir.path() / "data");
        writeSettings(dir.path() / "data", c.settings);
        const Result r = game(c.args);
        EXPECT_EQ(r.exitCode, 0) << r.out;
        EXPECT_EQ(r.out.find("local server"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir.path() / "data/server.db"));
    }
}

TEST_F(LocalServerTest, KilledGameTakesItsServerAlong)
{
    const int port = freePort();
    writeSettings(dir.path() / "data", {{"server_links", "127.0.0.1:" + std::to_string(port)}});
    // A run that would last long; it is killed once its server answers.
    Process g({kGame, "--offscreen", "--frames", "100000", "--real-time", "--data", dir.file("data")}, dir.path(), {},
        dir.path() / "game.txt");
    ASSERT_TRUE(waitFor(20, [&] { return childPid(readFile(dir.path() / "game.txt")) > 0; }))
        << readFile(dir.path() / "game.txt");
    const pid_t child = childPid(readFile(dir.path() / "game.txt"));
    EXPECT_TRUE(answers(port));
    g.kill(SIGKILL);
    g.wait(10);
    EXPECT_TRUE(waitFor(10, [&] { return !alive(child); })) << "the server outlived the game";
    EXPECT_FALSE(answers(port));
}

} // namespace
