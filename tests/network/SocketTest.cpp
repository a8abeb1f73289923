// The socket client against a real WebSocket server on 127.0.0.1: login over the wire, one
// command in flight, the walk over refusing servers, the reorder after opening, and frames the
// client must survive.
#include "SessionFixture.h"
#include "TestServer.h"
#include "battle/cBattleScores.h"
#include "common/ProtocolNames.h"

using namespace nettest;

namespace {

/// A script that answers the login sequence like the game server.
std::vector<std::vector<uint8_t>> loginReplies(const Received& r)
{
    if (r.command == cmd::LOGIN)
        return {gzipped(serverFrame(Header().withCommand(cmd::LOGIN).withSequence(1).withUser(1234)))};
    if (r.command == cmd::CONFIRM_LOGIN)
        return {gzipped(
            serverFrame(Header().withCommand(cmd::CONFIRM_LOGIN).withSequence(2).withUser(1234).withSession("S1")))};
    return {};
}

} // namespace

class LiveServer : public NetSession {
protected:
    void configure(eng::SettingsStore& s) override { s.setString(cWebSocket::KEY_SERVER_LINKS, m_server.address()); }
    void loginAndWait()
    {
        m_server.setScript(loginReplies);
        socket()->connect();
        ASSERT_TRUE(
            pump([] { return cGameUser::getInstance()->m_bLoggedIn && !cWebSocket::getInstance()->m_bWaitingReply; }));
    }
    TestServer m_server;
};

TEST_F(LiveServer, LoginOverTheWire)
{
    loginAndWait();
    const std::vector<Received> got = m_server.received();
    ASSERT_EQ(got.size(), 2u);
    // The login: no user id yet, the device number, sequence 0 and no session; the header is
    // the last entry of the frame.
    EXPECT_EQ(got[0].command, cmd::LOGIN);
    EXPECT_FALSE(got[0].header.count(key::USER_ID));
    EXPECT_EQ(rawInt(got[0].header.at(key::DEVICE_ID)), 42);
    EXPECT_EQ(rawInt(got[0].header.at(key::SEQUENCE)), 0);
    EXPECT_EQ(rawString(got[0].header.at(key::SESSION)), "-1");
    EXPECT_EQ(rawString(got[0].body.at(key::PLATFORM)), "iOS");
    EXPECT_EQ(got[0].order.back(), key::HEADER);
    // The confirmation carries what the reply gave.
    EXPECT_EQ(got[1].command, cmd::CONFIRM_LOGIN);
    EXPECT_EQ(rawInt(got[1].header.at(key::USER_ID)), 1234);
    EXPECT_EQ(rawInt(got[1].header.at(key::SEQUENCE)), 1);
    EXPECT_EQ(eng::SettingsStore::getInstance().getInt(cGameUser::KEY_USER_ID), 1234);
    EXPECT_EQ(session()->m_strSession, "S1");
    EXPECT_FALSE(session()->m_bLinkDropped);
}

TEST_F(LiveServer, LoginWithStoredIds)
{
    eng::SettingsStore& s = eng::SettingsStore::getInstance();
    s.setInt(cGameUser::KEY_USER_ID, 77);
    s.setString(cGameUser::KEY_SESSION_ID, "old-session");
    cGameUser::destroyInstance();
    session()->setScreens(&screens);
    loginAndWait();
    const Received first = m_server.received().at(0);
    EXPECT_EQ(rawInt(first.header.at(key::USER_ID)), 77);
    EXPECT_EQ(rawString(first.header.at(key::SESSION)), "old-session");
}

TEST_F(LiveServer, StatusElevenRestartsTheLogin)
{
    int refusals = 1;
    m_server.setScript([&refusals](const Received& r) -> std::vector<std::vector<uint8_t>> {
        if (r.command == cmd::CONFIRM_LOGIN && refusals-- > 0)
            return {gzipped(serverFrame(Header().withStatus(status::NOT_LOGGED_IN).withCommand(cmd::CONFIRM_LOGIN)))};
        return loginReplies(r);
    });
    socket()->connect();
    ASSERT_TRUE(pump([] { return cGameUser::getInstance()->m_bLoggedIn; }));
    std::vector<int> commands;
    for (const auto& r : m_server.received())
        commands.push_back(r.command);
    EXPECT_EQ(commands, (std::vector<int>{cmd::LOGIN, cmd::CONFIRM_LOGIN, cmd::LOGIN, cmd::CONFIRM_LOGIN}));
}

TEST_F(LiveServer, OneCommandInFlight)
{
    loginAndWait();
    m_server.setScript({}); // no more answers
    session()->handleBattleJoin();
    session()->handleRoomQuit();
    ASSERT_TRUE(pump([&] { return m_server.receivedCount() == 3; }));
    ASSERT_FALSE(pump([&] { return m_server.receivedCount() > 3; }, 200));
    EXPECT_EQ(socket()->m_queue.size(), 1u);
    // Any frame releases the next command.
    m_server.push(gzipped(serverFrame(Header().withCommand(99).withUser(1234))));
    ASSERT_TRUE(pump([&] { return m_server.receivedCount() == 4; }));
    EXPECT_EQ(m_server.received()[2].command, cmd::BATTLE_JOIN);
    EXPECT_EQ(m_server.received()[3].command, cmd::ROOM_QUIT);
}

TEST_F(LiveServer, CommandQueuedWhileDisconnectedIsNeverSent)
{
    session()->handleBattleJoin(); // before any connection
    loginAndWait();
    session()->handleKeepAlive();
    ASSERT_TRUE(pump([&] { return m_server.receivedCount() == 3; }));
    for (const auto& r : m_server.received())
        EXPECT_NE(r.command, cmd::BATTLE_JOIN);
}

TEST_F(LiveServer, SurvivesHostileFramesOverTheWire)
{
    loginAndWait();
    m_server.setScript({});
    board()->m_bBattle = true;
    m_server.push({'p', 'l', 'a', 'i', 'n'}, /*binary=*/false); // a text frame
    m_server.push({0x1F, 0x8B, 8, 0, 1, 2, 3}); // broken gzip
    m_server.push(gzipped(std::vector<uint8_t>(3'000'000, 0))); // a bomb
    m_server.push(gzipped(serverFrame(Header().withCommand(cmd::BATTLE_TURN).withUser(1234),
        [](cMessage& m) { m.addShort(key::OWN_SCORE, 9); }))); // a real frame last
    ASSERT_TRUE(pump([] { return cBattleScores::getInstance()->m_iBattleScore == 9; }));
    EXPECT_TRUE(socket()->m_bConnected);
    // Still talking: a request goes out and is seen.
    session()->handleBattleReady();
    ASSERT_TRUE(pump([&] { return m_server.receivedCount() == 3; }));
    EXPECT_EQ(m_server.received()[2].command, cmd::BATTLE_READY);
}

class WalkOverServers : public NetSession {
protected:
    void configure(eng::SettingsStore& s) override
    {
        m_refusing = {closedPort(), closedPort()};
        s.setString(cWebSocket::KEY_SERVER_LINKS,
            "127.0.0.1:" + std::to_string(m_refusing[0]) + ";" + m_server.address()
                + ";127.0.0.1:" + std::to_string(m_refusing[1]));
    }
    std::vector<int> m_refusing;
    TestServer m_server;
};

TEST_F(WalkOverServers, OpeningOnTheSecondEntryMovesItToTheFront)
{
    m_server.setScript(loginReplies);
    socket()->connect();
    ASSERT_TRUE(pump([] { return cWebSocket::getInstance()->m_bConnected; }));
    const std::string expected = m_server.address() + ";127.0.0.1:" + std::to_string(m_refusing[0])
        + ";127.0.0.1:" + std::to_string(m_refusing[1]) + ";";
    EXPECT_EQ(eng::SettingsStore::getInstance().getString(cWebSocket::KEY_SERVER_LINKS), expected);
    EXPECT_EQ(socket()->m_iServerIndex, 0);
    ASSERT_TRUE(pump([] { return cGameUser::getInstance()->m_bLoggedIn; }));

    // The server goes away: the walk moves on to the next entries and ends idle.
    m_server.dropAll();
    ASSERT_TRUE(pump([] { return cWebSocket::getInstance()->m_iServerIndex == -1; }));
    EXPECT_FALSE(socket()->m_bConnected);
    EXPECT_TRUE(session()->m_bLinkDropped);
}

class RefusingServers : public NetSession {
protected:
    void configure(eng::SettingsStore& s) override
    {
        std::string list;
        for (int i = 0; i < 3; ++i)
            list += "127.0.0.1:" + std::to_string(closedPort()) + ";";
        s.setString(cWebSocket::KEY_SERVER_LINKS, list);
    }
};

TEST_F(RefusingServers, WalkThenIdleThenRetryFromTheFirst)
{
    cWebSocket* s = socket();
    std::vector<int> tried;
    s->connect();
    tried.push_back(s->m_iServerIndex);
    // Each close moves on: entries 1 and 2, then idle.
    ASSERT_TRUE(pump([&] {
        if (tried.back() != s->m_iServerIndex)
            tried.push_back(s->m_iServerIndex);
        return s->m_iServerIndex == -1;
    }));
    EXPECT_EQ(tried, (std::vector<int>{0, 1, 2, -1}));
    EXPECT_EQ(s->m_pSocket, nullptr);
    EXPECT_FALSE(s->m_bConnected);

    // Idle until the tick's retry, which starts at the first entry again.
    s->m_iTick = 0;
    for (int call = 0; call < 1201; ++call)
        s->onUpdate();
    EXPECT_EQ(s->m_iServerIndex, -1);
    s->onUpdate();
    EXPECT_EQ(s->m_iServerIndex, 0);
    EXPECT_NE(s->m_pSocket, nullptr);
}
