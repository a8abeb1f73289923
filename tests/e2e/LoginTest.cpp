// Logging in against the real server: a new device, a returning one after a new launch, stored
// sessions that were tampered with, a request that races the login, version notices and the
// data sheets the login reply carries.
#include "E2eFixture.h"
#include "common/ProtocolNames.h"

namespace e2e {
namespace {

class Login : public E2e {
protected:
    void adjust(srv::Config& c) override
    {
        m_announced = local(closedPort());
        c.servers = m_announced;
    }
    std::string m_announced;
};

TEST_F(Login, FirstLoginOfANewDeviceStoresTheIdsFillsTheRecordAndTheSheets)
{
    ASSERT_TRUE(connectAndLogIn());

    const int32_t id = session()->m_iUserId;
    EXPECT_GT(id, 0);
    EXPECT_EQ(settings().getInt(cGameUser::KEY_USER_ID, -1), id);
    const std::string sessionText = session()->m_strSession;
    EXPECT_NE(sessionText, "-1");
    EXPECT_FALSE(sessionText.empty());
    EXPECT_EQ(settings().getString(cGameUser::KEY_SESSION_ID), sessionText);

    // The own record names the same player; a new player has no name yet.
    ASSERT_NE(session()->m_pMyUser, nullptr);
    EXPECT_EQ(session()->m_pMyUser->m_iId, id);
    EXPECT_EQ(session()->m_pMyUser->m_strName, "");
    EXPECT_EQ(session()->m_pMyUser->m_iEngaged, 0);
    EXPECT_EQ(profile()->m_strUserName, "");

    // An up-to-date client hears of no new version; the announced entry joins the list after
    // the server that answered.
    EXPECT_FALSE(profile()->m_bUpdatePending);
    EXPECT_FALSE(profile()->m_bUpdateForced);
    EXPECT_FALSE(session()->m_bLinkDropped);
    EXPECT_EQ(settings().getString(cWebSocket::KEY_SERVER_LINKS), local(server->wsPort()) + ";" + m_announced + ";");

    // Every kind of cell reads back by sheet, row and column.
    const cDataServer* sheets = cDataServer::getInstance();
    EXPECT_EQ(sheets->getSheetRow(0), 3);
    EXPECT_EQ(sheets->getSheetCol(0), 3);
    EXPECT_EQ(sheets->getInt(0, 0, 0), 1);
    EXPECT_EQ(sheets->getInt(0, 1, 0), -7);
    EXPECT_EQ(sheets->getInt(0, 2, 0), 300);
    EXPECT_EQ(sheets->getString(0, 0, 1), std::optional<std::string>("first"));
    EXPECT_EQ(sheets->getString(0, 1, 1), std::optional<std::string>(""));
    EXPECT_EQ(sheets->getString(0, 2, 1), std::optional<std::string>("Vịnh Hạ Long"));
    EXPECT_FLOAT_EQ(sheets->getFloat(0, 0, 2), 1.5f);
    EXPECT_FLOAT_EQ(sheets->getFloat(0, 2, 2), 0.25f);
    EXPECT_EQ(sheets->getSheetRow(2), 2);
    EXPECT_EQ(sheets->getInt(2, 1, 0), 20);
    // Beyond the table, and sheets that were not sent.
    EXPECT_EQ(sheets->getInt(0, 3, 0), -1);
    EXPECT_EQ(sheets->getString(0, 0, 3), std::nullopt);
    EXPECT_EQ(sheets->getSheetRow(1), 0);
    EXPECT_EQ(sheets->getInt(1, 0, 0), -1);

    const srv::Stats& stats = server->stats();
    EXPECT_EQ(stats.newUsers.load(), 1u);
    EXPECT_EQ(stats.logins.load(), 1u);
    EXPECT_EQ(stats.badMessage.load() + stats.badCompression.load(), 0u);
}

TEST_F(Login, ANewLaunchIsRecognisedAsTheSamePlayer)
{
    ASSERT_TRUE(connectAndLogIn());
    const int32_t id = session()->m_iUserId;
    const std::string firstSession = session()->m_strSession;

    for (int launch = 0; launch < 2; ++launch) {
        restartClient();
        EXPECT_EQ(session()->m_iUserId, id) << "the id is read back from the settings file";
        ASSERT_TRUE(connectAndLogIn()) << "launch " << launch;
        EXPECT_EQ(session()->m_iUserId, id);
        ASSERT_NE(session()->m_pMyUser, nullptr);
        EXPECT_EQ(session()->m_pMyUser->m_iId, id);
        EXPECT_EQ(settings().getInt(cGameUser::KEY_USER_ID, -1), id);
        // Every confirmed login issues a new session, and the device keeps the newest.
        EXPECT_NE(session()->m_strSession, firstSession);
        EXPECT_EQ(settings().getString(cGameUser::KEY_SESSION_ID), session()->m_strSession);
    }
    EXPECT_EQ(server->stats().newUsers.load(), 1u);
    EXPECT_EQ(server->stats().logins.load(), 3u);
    // The connections of the earlier launches are gone on the server too.
    EXPECT_TRUE(pump([this] { return server->stats().open.load() == 1; }));
}

TEST_F(Login, ATamperedSessionGivesANewPlayerNeverTheOldOne)
{
    // Another player, whose id a device may claim.
    ASSERT_TRUE(connectAndLogIn());
    const int32_t other = session()->m_iUserId;
    newDevice();
    ASSERT_TRUE(connectAndLogIn());
    const int32_t own = session()->m_iUserId;
    const std::string ownSession = session()->m_strSession;
    ASSERT_NE(own, other);

    std::string flipped = ownSession;
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    const struct {
        const char* what;
        int32_t userId;
        std::string session;
    } cases[] = {
        {"one character changed", own, flipped},
        {"session cut short", own, ownSession.substr(0, ownSession.size() / 2)},
        {"no session", own, "-1"},
        {"empty session", own, ""},
        {"the own session under another player's id", other, ownSession},
    };
    std::vector<int32_t> seen = {other, own};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Back to the genuine pair, then tamper with it before the launch.
        settings().setInt(cGameUser::KEY_USER_ID, c.userId);
        settings().setString(cGameUser::KEY_SESSION_ID, c.session);
        ASSERT_TRUE(settings().flush());
        restartClient();
        ASSERT_TRUE(connectAndLogIn());
        const int32_t got = session()->m_iUserId;
        EXPECT_GT(got, 0);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), got), 0) << "got the existing player " << got;
        EXPECT_EQ(settings().getInt(cGameUser::KEY_USER_ID, -1), got);
        ASSERT_NE(session()->m_pMyUser, nullptr);
        EXPECT_EQ(session()->m_pMyUser->m_iId, got);
        seen.push_back(got);
    }
}

TEST_F(Login, ARequestQueuedDuringTheLoginEndsInOneSessionBothSidesAgreeOn)
{
    // The start-up screen connects and, before the login is through, a screen already asks for
    // a leaderboard: it reaches the server between the login and its confirmation, is answered
    // with status 11, and the client logs in again.
    socket()->connect();
    ASSERT_TRUE(pump([] { return cWebSocket::getInstance()->m_bWaitingReply; }));
    session()->handleLeaderBoardCampaign(0);
    ASSERT_TRUE(pump([] { return settled() && cGameUser::getInstance()->m_iCommand == cmd::CONFIRM_LOGIN; }));
    const int32_t id = session()->m_iUserId;
    EXPECT_GT(id, 0);
    EXPECT_GE(server->stats().refusals.load(), 1u);
    EXPECT_TRUE(leaderBoard.lists.empty()) << "the early request is answered with status 11 only";

    // Whichever session the server issued last is the one the device keeps: the next launch
    // is the same player.
    restartClient();
    ASSERT_TRUE(connectAndLogIn());
    EXPECT_EQ(session()->m_iUserId, id);
    EXPECT_EQ(server->stats().newUsers.load(), 1u);
}

TEST_F(Login, ARequestBeforeAnyConnectionIsDroppedAndTheLoginStillRuns)
{
    session()->handleChangeUserName("Early");
    EXPECT_TRUE(socket()->m_queue.empty());
    ASSERT_TRUE(connectAndLogIn());
    ASSERT_NE(session()->m_pMyUser, nullptr);
    EXPECT_EQ(session()->m_pMyUser->m_strName, "");
}

class OldClient : public E2e {
protected:
    void adjust(srv::Config& c) override
    {
        // The client always reports version 0.0.0.1.
        c.latestVersion = "0.0.0.3";
        c.minVersion = "0.0.0.2";
        c.storeLink = "https://store.example/kovalo";
    }
};

TEST_F(OldClient, VersionNoticesArriveAndTheLoginStillCompletes)
{
    ASSERT_TRUE(connectAndLogIn());
    EXPECT_TRUE(profile()->m_bUpdatePending);
    EXPECT_EQ(profile()->m_strUpdateLink, "https://store.example/kovalo");
    // Frame 7 follows the reply to 1; the confirmation is still answered.
    EXPECT_TRUE(pump([] { return cProfiler::getInstance()->m_bUpdateForced; }));
    EXPECT_GT(session()->m_iUserId, 0);
    EXPECT_EQ(server->stats().logins.load(), 1u);
}

class ShippedSheets : public E2e {
protected:
    void adjust(srv::Config& c) override { c.sheets = std::string(KOVALO_SOURCE_DIR) + "/server/data/sheets.json"; }
};

TEST_F(ShippedSheets, TheShippedTablesReadOnTheClient)
{
    ASSERT_TRUE(connectAndLogIn());
    const cDataServer* sheets = cDataServer::getInstance();
    // The level table: one row per campaign level, level numbers in column 0.
    ASSERT_EQ(sheets->getSheetRow(0), 40);
    EXPECT_EQ(sheets->getInt(0, 0, 0), 1);
    EXPECT_EQ(sheets->getInt(0, 39, 0), 40);
    EXPECT_GT(sheets->getInt(0, 39, 1), 0);
    // The item prices: texts and integers side by side.
    ASSERT_GT(sheets->getSheetRow(1), 0);
    EXPECT_EQ(sheets->getString(1, 0, 0), std::optional<std::string>("hint"));
    EXPECT_EQ(sheets->getInt(1, 0, 1), 10);
    EXPECT_GT(sheets->getSheetRow(2), 0);
    for (int s = 0; s < cDataServer::SHEET_COUNT; ++s)
        for (int c = 0; c < sheets->getSheetCol(s); ++c)
            for (int r = 0; r < sheets->getSheetRow(s); ++r)
                EXPECT_TRUE(sheets->containsKey(cDataServer::cellKey(s, r, c))) << s << "_" << r << "_" << c;
}

} // namespace
} // namespace e2e
