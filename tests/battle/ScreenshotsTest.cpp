// Pictures of every battle screen and dialog in both languages, for looking at (nothing
// overlapping, nothing cut off, every text in its place). They go to $KOVALO_SCREENSHOT_DIR
// (docs/screenshots when making the project's pictures), else to the build folder.
#include "BattleFixture.h"
#include "Opponent.h"
#include "battle/cBattleScores.h"
#include "common/ProtocolNames.h"

namespace {

using battletest::BattleScreens;
using battletest::Opponent;

class Screenshots : public BattleScreens, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        BattleScreens::SetUp();
        useLanguage(GetParam());
        h().runScene(cScreenRegistry::create(screens::MAIN_MENU));
    }
};

TEST_P(Screenshots, Search)
{
    search("Nguyễn Ân");
    advance(500);
    shot("search");
    // A later visit with the name stored goes straight to the search; the name panel is what a
    // first visit sees.
    profile().m_strUserName.clear();
    h().runScene(cScreenRegistry::create(screens::SEARCH));
    ASSERT_TRUE(typeName("Nguyễn Ân"));
    shot("search_name");
    profile().m_strUserName = "Nguyễn Ân";
    socket().m_pSocket->close();
    ASSERT_TRUE(waitFor([] { return !cWebSocket::getInstance()->m_bConnected; }));
    h().runScene(cScreenRegistry::create(screens::SEARCH));
    shot("search_offline");
}

TEST_P(Screenshots, Invitation)
{
    search("Minh");
    ASSERT_TRUE(tap("btnBack"));
    ASSERT_TRUE(settle());
    Opponent lan;
    ASSERT_TRUE(lan.joinSearch(server->wsPort(), "Nguyễn Ân"));
    lan.net.send(cmd::FIND_OPPONENT);
    ASSERT_TRUE(lan.net.await(cmd::FIND_OPPONENT));
    ASSERT_TRUE(waitFor([this] { return shown("pnDialogInvite"); }));
    shot("invite");
}

TEST_P(Screenshots, Battle)
{
    search("Nguyễn Ân");
    Opponent lan;
    ASSERT_NO_FATAL_FAILURE(startBattleWith(lan));
    for (int i = 0; i < 3; ++i) {
        ASSERT_NO_FATAL_FAILURE(bothTakeAPair(lan));
        advance(1500);
    }
    // The player's path (green), then the opponent's (yellow), and a tile selected.
    ASSERT_NO_FATAL_FAILURE(bothTakeAPair(lan));
    ASSERT_FALSE(board().isEnd(board().m_arrMap));
    tapCell(board().m_iHintRow1, board().m_iHintCol1);
    session().m_bLinkSlow = true;
    step();
    shot("battle");

    ASSERT_TRUE(tap("btnPause"));
    shot("battle_pause");
    ASSERT_TRUE(tap("btnBack"));

    socket().m_pSocket->close();
    ASSERT_TRUE(waitFor([] { return !cWebSocket::getInstance()->m_bConnected; }));
    step();
    shot("battle_connection");

    // Lan leaves while this side is away; back after the server's wait the battle is over.
    advance(10'500);
    ASSERT_TRUE(lan.net.await(cmd::BATTLE_QUIT));
    ASSERT_TRUE(tap("btnRetry"));
    ASSERT_TRUE(settle());
    step();
    shot("battle_over");
    ASSERT_TRUE(tap("btnRetry"));
    ASSERT_EQ(layout(), "uiResult.json");
    step(20);
    shot("result_quit");
}

TEST_P(Screenshots, BattleAgainstTheComputer)
{
    profile().m_strUserName = "Minh";
    search();
    for (int i = 0; i < 16 * 60 && layout() == "uiSearch.json"; ++i) {
        step();
        waitFor([] { return !cWebSocket::getInstance()->m_bWaitingReply; });
    }
    ASSERT_EQ(layout(), "uiBattleMode.json");
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(playHintPair());
        advance(1000);
    }
    step();
    shot("battle_computer");
    // The player wins and sees the fireworks.
    cBattleScores::getInstance()->m_iRivalScore = 4;
    cBattleClock::getInstance()->m_iBattleState = 2;
    advance(1000);
    ASSERT_EQ(layout(), "uiResult.json");
    advance(900);
    shot("result_win");
    cEffect::getInstance()->reset();
    cBattleScores::getInstance()->m_iRivalScore = 30;
    h().runScene(cScreenRegistry::create(screens::BATTLE_RESULT));
    shot("result_lose");
}

INSTANTIATE_TEST_SUITE_P(Languages, Screenshots, ::testing::Values(0, 1),
    [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "en" : "vi"; });

} // namespace
