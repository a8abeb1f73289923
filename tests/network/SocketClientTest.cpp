// The socket client's own rules that need no server: the stored list, the tick, silence
// detection, the background rule and commands issued while down.
#include "SessionFixture.h"
#include "TestServer.h"

using namespace nettest;

TEST_F(NetSession, FirstLaunchStoresTheDefaultList)
{
    eng::SettingsStore& s = eng::SettingsStore::getInstance();
    EXPECT_EQ(s.getString(cWebSocket::KEY_SERVER_LINKS, "none"), "none");
    EXPECT_EQ(socket()->m_serverLinks, std::vector<std::string>{cWebSocket::DEFAULT_SERVERS});
    EXPECT_EQ(socket()->m_iServerIndex, 0);
    EXPECT_EQ(s.getString(cWebSocket::KEY_SERVER_LINKS), cWebSocket::DEFAULT_SERVERS);
    // It was flushed: a fresh store over the same file sees it.
    eng::SettingsStore reread(s.getFilePath());
    EXPECT_EQ(reread.getString(cWebSocket::KEY_SERVER_LINKS), cWebSocket::DEFAULT_SERVERS);

    // A later launch reads the stored list, trailing ";" adding no entry.
    s.setString(cWebSocket::KEY_SERVER_LINKS, "a:1;b:2;");
    cWebSocket::destroyInstance();
    EXPECT_EQ(socket()->m_serverLinks, (std::vector<std::string>{"a:1", "b:2"}));
}

TEST_F(NetSession, EmptyListOpensNothing)
{
    eng::SettingsStore::getInstance().setString(cWebSocket::KEY_SERVER_LINKS, "");
    cWebSocket::destroyInstance();
    cWebSocket* s = socket();
    EXPECT_TRUE(s->m_serverLinks.empty());
    s->connect();
    EXPECT_EQ(s->m_pSocket, nullptr);
    EXPECT_FALSE(s->reconnect());
    // The tick's retry finds no entry either and stays idle.
    s->m_iTick = cWebSocket::PING_TICKS + 1;
    s->onUpdate();
    EXPECT_EQ(s->m_iServerIndex, -1);
    EXPECT_EQ(s->m_pSocket, nullptr);
    EXPECT_TRUE(session()->m_bLinkDropped);
    // The open handling's reorder keeps an empty list empty.
    s->updateServerLinks("");
    EXPECT_TRUE(s->m_serverLinks.empty());
    EXPECT_EQ(eng::SettingsStore::getInstance().getString(cWebSocket::KEY_SERVER_LINKS), "");
}

TEST_F(NetSession, UpdateServerLinksReordersAndMerges)
{
    struct Case {
        const char* stored;
        int index;
        const char* extra;
        const char* result;
    };
    const Case cases[] = {
        {"a:1;b:2;c:3", 1, "", "b:2;a:1;c:3;"},
        {"a:1;b:2;c:3", 0, "c:3;d:4", "a:1;b:2;c:3;d:4;"},
        {"a:1", 0, "d:4;;e:5;", "a:1;d:4;e:5;"},
        // The test is "occurs anywhere as a substring", so a shorter name inside a longer one
        // is taken as known.
        {"host10:1", 0, "host1", "host10:1;"},
        {"a:1;b:2", -1, "c:3", "a:1;b:2;c:3;"},
    };
    eng::SettingsStore& s = eng::SettingsStore::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        s.setString(cWebSocket::KEY_SERVER_LINKS, c.stored);
        cWebSocket::destroyInstance();
        socket()->m_iServerIndex = c.index;
        socket()->updateServerLinks(c.extra);
        EXPECT_EQ(s.getString(cWebSocket::KEY_SERVER_LINKS), c.result);
        EXPECT_EQ(socket()->m_iServerIndex, 0);
        EXPECT_EQ(socket()->m_serverLinks.front(), std::string(c.result).substr(0, std::string(c.result).find(';')));
    }
}

TEST_F(NetSession, KeepAliveTicks)
{
    cWebSocket* s = socket();
    session()->m_bLoggedIn = true;
    s->m_bConnected = true;
    // A send resets the counter; then count the calls at which a keep-alive leaves.
    session()->handleBattleJoin();
    ASSERT_TRUE(s->m_bWaitingReply);
    s->m_bWaitingReply = false; // its reply came
    std::vector<int> sentAt;
    for (int call = 1; call <= 1202 + 1201 * 2; ++call) {
        s->onUpdate();
        if (s->m_bWaitingReply) {
            sentAt.push_back(call);
            s->m_bWaitingReply = false;
        }
    }
    EXPECT_EQ(sentAt, (std::vector<int>{1202, 1202 + 1201, 1202 + 2 * 1201}));

    // Not logged in: the tick comes, nothing is sent.
    session()->m_bLoggedIn = false;
    for (int call = 0; call < 1300; ++call)
        s->onUpdate();
    EXPECT_FALSE(s->m_bWaitingReply);
}

TEST_F(NetSession, SilenceBoundary)
{
    cWebSocket* s = socket();
    const std::vector<uint8_t> frame = gzipped(serverFrame(Header().withStatus(5)));
    for (int gap : {30'999, 31'000}) {
        SCOPED_TRACE(gap);
        session()->m_bLinkDropped = false;
        s->m_iLastReceiveTime = m_clock.nowMillis();
        m_clock.advanceMillis(gap);
        s->receiveFrame(frame);
        EXPECT_EQ(session()->m_bLinkDropped, gap > 30'999);
        EXPECT_EQ(s->m_iLastReceiveTime, m_clock.nowMillis());
    }
}

TEST_F(NetSession, CommandWhileDisconnectedIsDropped)
{
    cWebSocket* s = socket();
    ASSERT_FALSE(s->m_bConnected);
    session()->handleBattleJoin();
    EXPECT_TRUE(s->m_queue.empty());
    EXPECT_FALSE(s->m_bWaitingReply);
    EXPECT_EQ(s->m_iLastSendTime, 0);
}

class ClosedServers : public NetSession {
protected:
    void configure(eng::SettingsStore& s) override
    {
        m_ports = {closedPort(), closedPort(), closedPort()};
        std::string list;
        for (int p : m_ports)
            list += "127.0.0.1:" + std::to_string(p) + ";";
        s.setString(cWebSocket::KEY_SERVER_LINKS, list);
    }
    std::vector<int> m_ports;
};

TEST_F(ClosedServers, BackgroundRuleRestartsTheWalk)
{
    cWebSocket* s = socket();
    for (int64_t away : {60'999, 61'000}) {
        SCOPED_TRACE(away);
        s->m_iServerIndex = 1;
        const int64_t stamp = m_clock.nowMillis();
        profile()->m_iBackgroundTime = stamp;
        m_clock.advanceMillis(away);
        s->handleClose(nullptr);
        // After a long absence the walk restarts at the first entry; otherwise it moves on.
        EXPECT_EQ(s->m_iServerIndex, away > 60'999 ? 0 : 2);
        EXPECT_EQ(profile()->m_iBackgroundTime, away > 60'999 ? 0 : stamp);
        EXPECT_TRUE(session()->m_bLinkDropped);
        EXPECT_NE(s->m_pSocket, nullptr);
    }
    // Past the last entry the client goes idle.
    profile()->m_iBackgroundTime = 0;
    s->m_iServerIndex = 2;
    s->handleClose(nullptr);
    EXPECT_EQ(s->m_iServerIndex, -1);
    EXPECT_EQ(s->m_pSocket, nullptr);
}

TEST_F(ClosedServers, BackgroundAndForeground)
{
    cWebSocket* s = socket();
    cGameUser* user = session();
    holdRequests();
    user->m_bLoggedIn = true;

    // On a menu: only the moment is kept.
    s->enterBackground();
    EXPECT_EQ(profile()->m_iBackgroundTime, m_clock.nowMillis());
    EXPECT_TRUE(queuedCommands().empty());
    EXPECT_TRUE(user->m_bLoggedIn);

    // In a full room where the player is engaged: the server is told, the login is dropped.
    const auto me = userRecord(1234, "Lan", 1);
    const auto room = roomRecord(3, 1234, {1234, 99});
    user->m_pMyUser = cUser::create(me.data(), int32_t(me.size()));
    user->m_pRoom = cRoom::create(room.data(), int32_t(room.size()));
    s->enterBackground();
    EXPECT_EQ(queuedCommands(), std::vector<int>{cmd::PLAYER_AWAY});
    EXPECT_FALSE(user->m_bLoggedIn);

    // Back while connected but logged out: log in again.
    s->m_queue.clear();
    s->enterForeground();
    EXPECT_EQ(queuedCommands(), std::vector<int>{cmd::LOGIN});

    // Back while down: the walk starts at the first entry.
    s->m_queue.clear();
    s->m_bConnected = false;
    s->m_iServerIndex = 2;
    s->enterForeground();
    EXPECT_EQ(s->m_iServerIndex, 0);
    EXPECT_NE(s->m_pSocket, nullptr);
    EXPECT_TRUE(queuedCommands().empty());
}
