// Keeping the link up and getting it back against the real server: keep-alives on the tick
// count, the server closing a silent link (the client walks to its next server or retries), a
// server that stops and comes back, and every request answered so the queue never stalls.
#include "E2eFixture.h"
#include "common/ProtocolNames.h"

namespace e2e {
namespace {

/// Silent connections are closed after a short real time.
class SilentLink : public E2e {
protected:
    static constexpr int IDLE_MS = 600;
    void adjust(srv::Config& c) override { c.idleTimeoutMs = IDLE_MS; }
};

TEST_F(SilentLink, KeepAlivesOnTheTickCountKeepTheLinkUp)
{
    ASSERT_TRUE(connectAndLogIn());
    const eng::WebSocketClient* link = socket()->m_pSocket;
    // The first keep-alive leaves on the 1,202nd tick after the last send, the next ones
    // every 1,201 ticks; the rounds together last well past the server's idle time.
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        tick(round == 0 ? 1201 : 1200);
        EXPECT_FALSE(socket()->m_bWaitingReply) << "a keep-alive left early";
        const uint64_t in = server->stats().framesIn.load();
        tick(1);
        EXPECT_TRUE(socket()->m_bWaitingReply) << "no keep-alive on its tick";
        ASSERT_TRUE(pump([] { return cGameUser::getInstance()->m_iCommand == cmd::KEEP_ALIVE && settled(); }));
        EXPECT_EQ(server->stats().framesIn.load(), in + 1);
        EXPECT_EQ(session()->m_iStatus, status::OK);
        session()->m_iCommand = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(IDLE_MS / 4));
    }
    EXPECT_EQ(socket()->m_pSocket, link);
    EXPECT_TRUE(socket()->m_bConnected);
    EXPECT_FALSE(session()->m_bLinkDropped);
    EXPECT_EQ(server->stats().connections.load(), 1u);
}

TEST_F(SilentLink, AClosedSilentLinkIsRetriedOnTheTickAndLogsInAsTheSamePlayer)
{
    ASSERT_TRUE(connectAndLogIn());
    const int32_t id = session()->m_iUserId;
    // Without ticks the client sends nothing, so the server closes the link.
    ASSERT_TRUE(pump(idle));
    EXPECT_TRUE(session()->m_bLinkDropped);
    EXPECT_FALSE(session()->m_bLoggedIn && socket()->m_bConnected);

    // The one entry is used up: the retry comes with the tick count, from the first entry.
    tick(1201);
    EXPECT_TRUE(idle());
    tick(1);
    EXPECT_NE(socket()->m_pSocket, nullptr);
    ASSERT_TRUE(pump(settled));
    EXPECT_EQ(session()->m_iUserId, id);
    EXPECT_FALSE(session()->m_bLinkDropped);
    EXPECT_EQ(server->stats().connections.load(), 2u);
    EXPECT_EQ(server->stats().newUsers.load(), 1u);
    EXPECT_EQ(server->stats().logins.load(), 2u);
}

/// Two servers over one database; the first closes silent links quickly.
class TwoServers : public E2e {
protected:
    void adjust(srv::Config& c) override
    {
        c.idleTimeoutMs = 600;
        srv::Config second = c;
        second.idleTimeoutMs = 60'000;
        m_second = startExtraServer(second);
    }
    std::string serverLinks() override { return local(server->wsPort()) + ";" + local(m_second->wsPort()); }
    srv::Server* m_second = nullptr;
};

TEST_F(TwoServers, AClosedSilentLinkWalksToTheNextServer)
{
    ASSERT_TRUE(connectAndLogIn());
    const int32_t id = session()->m_iUserId;
    ASSERT_EQ(server->stats().logins.load(), 1u);
    // No ticks: the first server closes the link, the close moves on to the second entry.
    ASSERT_TRUE(pump([this] { return m_second->stats().logins.load() == 1 && settled(); }));
    EXPECT_EQ(session()->m_iUserId, id) << "both servers share the store";
    EXPECT_EQ(m_second->stats().newUsers.load(), 0u);
    EXPECT_FALSE(session()->m_bLinkDropped);
    // The server that answered leads the stored list now.
    EXPECT_EQ(settings().getString(cWebSocket::KEY_SERVER_LINKS),
        local(m_second->wsPort()) + ";" + local(server->wsPort()) + ";");
}

using ServerAway = E2e;

TEST_F(ServerAway, AServerThatStopsAndComesBackIsFoundAgain)
{
    ASSERT_TRUE(connectAndLogIn());
    const int32_t id = session()->m_iUserId;
    const std::string sessionText = session()->m_strSession;
    const int port = server->wsPort();

    server->stop();
    server.reset();
    ASSERT_TRUE(pump(idle));
    EXPECT_TRUE(session()->m_bLinkDropped);

    // A retry while it is away finds nobody and leaves the client idle again.
    ASSERT_GT(tickUntil([] { return cWebSocket::getInstance()->m_pSocket != nullptr; }), 0);
    ASSERT_TRUE(pump(idle));
    session()->handleLeaderBoardBattle(); // dropped while down
    EXPECT_TRUE(socket()->m_queue.empty());

    // Back on the same port with the same database: the next retry logs in again.
    config.port = port;
    startServer();
    ASSERT_GT(tickUntil([] { return cWebSocket::getInstance()->m_pSocket != nullptr; }), 0);
    ASSERT_TRUE(pump(settled));
    EXPECT_EQ(session()->m_iUserId, id);
    EXPECT_NE(session()->m_strSession, sessionText);
    EXPECT_EQ(server->stats().newUsers.load(), 0u);
    EXPECT_EQ(server->stats().logins.load(), 1u);
    EXPECT_FALSE(session()->m_bLinkDropped);
    EXPECT_TRUE(leaderBoard.lists.empty());
}

using Requests = E2e;

TEST_F(Requests, EveryRequestIsAnsweredSoTheQueueMovesOn)
{
    ASSERT_TRUE(connectAndLogIn());
    // The requests of the matchmaking, battle and result screens, back to back; a rename
    // queued behind them still gets its reply.
    session()->handleBattleJoin();
    session()->handleBattlePlay();
    session()->handleBattlePlayWithBot();
    session()->handleFindOpponent();
    session()->handleBattleReady();
    session()->handleBattleResult();
    session()->handleDeclineInvitation(false);
    session()->handleRoomQuit();
    session()->handleBattleQuit();
    EXPECT_GT(socket()->m_queue.size(), 0u);
    ASSERT_TRUE(exchange(cmd::CHANGE_NAME, [] { cGameUser::getInstance()->handleChangeUserName("Mai"); }));
    EXPECT_EQ(session()->m_pMyUser->m_strName, "Mai");
    EXPECT_TRUE(socket()->m_bConnected);
    EXPECT_EQ(server->stats().badMessage.load(), 0u);
}

} // namespace
} // namespace e2e
