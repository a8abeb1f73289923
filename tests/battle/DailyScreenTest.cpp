// The daily board as a player meets it, against the real game server in this process: the
// Daily button, the day's board played by taps to its result, the server's word on it, the day
// board tab and its seven days, in both languages; the campaign is left as it was, only the
// coins of an item go.
#include "BattleFixture.h"
#include "campaign/cCampaignEconomy.h"

#include "board/cDaily.h"
#include "daily/cDailyRun.h"
#include "toolkit/cSlideSign.h"

namespace {

using battletest::BattleScreens;

class DailyScreens : public BattleScreens {
protected:
    /// Taps the two tiles of the daily board's hint pair; false when it has none.
    bool playDailyHintPair()
    {
        cKovalo& board = cDailyRun::instance().game()->board();
        if (board.isEnd(board.m_arrMap))
            return false;
        const int c1 = board.m_iHintCol1, r1 = board.m_iHintRow1, c2 = board.m_iHintCol2, r2 = board.m_iHintRow2;
        tapCell(r1, c1);
        tapCell(r2, c2);
        return true;
    }

    /// From the main menu: the Daily button, every pair of the day's board by taps, the result
    /// screen and the server's answer. The pairs taken.
    int playDailyToTheServersAnswer()
    {
        cScreen::openScreen(screens::MAIN_MENU);
        step();
        EXPECT_TRUE(tap("btnDaily"));
        int pairs = 0;
        while (layout() == "uiClassicMode.json" && pairs < 60 && playDailyHintPair())
            ++pairs;
        step();
        EXPECT_EQ(layout(), "uiDailyResult.json");
        EXPECT_TRUE(waitFor([] { return cDailyRun::instance().answer() != cDailyRun::Answer::Waiting; }));
        step();
        return pairs;
    }

    /// The streak beside the main menu's Daily button.
    std::string menuStreak()
    {
        cScreen::openScreen(screens::MAIN_MENU);
        step();
        return label("bmlStreak");
    }
};

TEST_F(DailyScreens, ADailyGameByTapsIsReplayedRankedAndShownOnTheDayBoardInBothLanguages)
{
    const cCampaignRun& campaign = *cCampaignRun::getInstance();
    const int level = campaign.m_iLevel, score = campaign.m_iScore, coins = cCampaignEconomy::getInstance()->m_iCoin;
    const std::string kept[2] = {"Counted: place 1 today", "Đã ghi nhận: hạng 1 hôm nay"};
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        useLanguage(language);
        cScreen::openScreen(screens::MAIN_MENU);
        step();
        ASSERT_EQ(layout(), "uiMainMenu.json");
        EXPECT_EQ(label("bmlStreak"), language == 0 ? "0" : "1");
        shot("daily_menu");
        ASSERT_TRUE(tap("btnDaily"));
        ASSERT_EQ(layout(), "uiClassicMode.json");
        daily::cDailyGame* game = cDailyRun::instance().game();
        ASSERT_TRUE(game);
        EXPECT_EQ(game->day(), daily::dayOfSeconds(h().clock().wallSeconds()));
        EXPECT_EQ(label("bmlLevel"), std::to_string(game->rule()));
        EXPECT_EQ(label("bmlTimer"), "120/120");
        shot("daily_start");
        // Its pause menu shows the day board's slide and offers no restart of a campaign level.
        ASSERT_TRUE(tap("btnPause"));
        ASSERT_EQ(layout(), "uiInGameMenu.json");
        EXPECT_FALSE(shown("btnRestart"));
        EXPECT_FALSE(
            h().renderer()
                .quadsOf(cSlideSign::slideOf(game->rule()) == cSlideSign::Slide::None ? cSlideSign::STAY_PICTURE
                                                                                      : cSlideSign::ARROW_PICTURE)
                .empty());
        ASSERT_TRUE(tap("btnResume"));
        ASSERT_EQ(layout(), "uiClassicMode.json");

        // The hint item, paid from the campaign's coins, then every pair by taps.
        ASSERT_TRUE(tap("btnHintItem"));
        EXPECT_EQ(cCampaignEconomy::getInstance()->m_iCoin, coins - 10 * (language + 1)) << "spent is spent";
        int pairs = 0;
        while (layout() == "uiClassicMode.json" && pairs < 60 && playDailyHintPair())
            ++pairs;
        step();
        ASSERT_EQ(layout(), "uiDailyResult.json") << pairs << " pairs";
        EXPECT_EQ(pairs, 36);
        const daily::Result& result = cDailyRun::instance().lastResult();
        EXPECT_TRUE(result.cleared);
        EXPECT_EQ(label("bmlScoreValue"), std::to_string(result.score));
        ASSERT_TRUE(waitFor([] { return cDailyRun::instance().answer() != cDailyRun::Answer::Waiting; }));
        step();
        EXPECT_EQ(cDailyRun::instance().answer(), cDailyRun::Answer::Kept);
        EXPECT_EQ(label("bmlAnswer"), kept[language]) << "the same game twice: still the first place";
        shot("daily_result");

        // The campaign did not move.
        EXPECT_EQ(campaign.m_iLevel, level);
        EXPECT_EQ(campaign.m_iScore, score);

        ASSERT_TRUE(tap("btnBoard"));
        ASSERT_EQ(layout(), "uiLeaderBoard.json");
        if (shown("pnInput")) {
            ASSERT_TRUE(typeName("Minh"));
            ASSERT_TRUE(tap("btnDialogOK"));
        }
        ASSERT_TRUE(settle());
        step();
        EXPECT_FALSE(shown("bmlError")) << "a list with lines, no notice";
        EXPECT_TRUE(shown("btnDailyBoard"));
        EXPECT_FALSE(shown("btnWeekly")) << "no periods on the day board";
        EXPECT_EQ(label("name1"), "Minh");
        const int64_t today = daily::dayOfSeconds(h().clock().wallSeconds());
        EXPECT_EQ(label("bmlDay"), daily::dayText(today));
        EXPECT_FALSE(shown("btnDayNext")) << "no day board after today";
        shot("daily_board");

        // Back through the six days before, each its own board (nobody played them), and forward again.
        for (int back = 1; back <= 6; ++back) {
            SCOPED_TRACE(back);
            ASSERT_TRUE(tap("btnDayBack"));
            ASSERT_TRUE(settle());
            step();
            EXPECT_EQ(label("bmlDay"), daily::dayText(today - back));
            EXPECT_EQ(label("name1"), "") << "an empty board";
            EXPECT_TRUE(shown("btnDayNext"));
            EXPECT_EQ(shown("btnDayBack"), back < 6) << "no day board before the sixth day back";
        }
        EXPECT_FALSE(tap("btnDayBack"));
        for (int forward = 0; forward < 6; ++forward)
            ASSERT_TRUE(tap("btnDayNext"));
        ASSERT_TRUE(settle());
        step();
        EXPECT_EQ(label("bmlDay"), daily::dayText(today));
        EXPECT_EQ(label("name1"), "Minh");
        EXPECT_FALSE(shown("btnDayNext"));
    }
}

TEST_F(DailyScreens, TheStreakBesideTheButtonFollowsTheDaysAndAGameUnderWayAtMidnightIsClosed)
{
    useLanguage(0);
    const int64_t first = daily::dayOfSeconds(h().clock().wallSeconds());
    const auto at
        = [&](int64_t day, int64_t secondsIntoDay) { h().clock().setWallSeconds(day * 86400 + secondsIntoDay); };

    // Two days in a row, each day's own board: the streak is the server's word after each.
    at(first, 9 * 3600);
    EXPECT_EQ(menuStreak(), "0");
    EXPECT_EQ(playDailyToTheServersAnswer(), 36);
    EXPECT_EQ(cDailyRun::instance().answer(), cDailyRun::Answer::Kept);
    EXPECT_EQ(menuStreak(), "1");
    at(first + 1, 8 * 3600);
    EXPECT_EQ(menuStreak(), "1") << "a day not yet played still counts";
    EXPECT_EQ(playDailyToTheServersAnswer(), 36);
    EXPECT_EQ(cDailyRun::instance().lastDay(), first + 1);
    EXPECT_EQ(label("bmlDailyStreak"), "Days in a row: 2");
    EXPECT_EQ(menuStreak(), "2");
    at(first + 3, 8 * 3600);
    EXPECT_EQ(menuStreak(), "0") << "a day missed";

    // A game under way when the UTC day ends is closed, not sent: its result counts for no day.
    at(first + 3, 86400 - 5);
    ASSERT_TRUE(tap("btnDaily"));
    ASSERT_EQ(layout(), "uiClassicMode.json");
    ASSERT_TRUE(playDailyHintPair());
    ASSERT_TRUE(playDailyHintPair());
    advance(6000);
    step();
    ASSERT_EQ(layout(), "uiDailyResult.json");
    EXPECT_TRUE(cDailyRun::instance().closedByDayEnd());
    EXPECT_EQ(cDailyRun::instance().answer(), cDailyRun::Answer::None);
    EXPECT_EQ(cDailyRun::instance().lastDay(), first + 3);
    EXPECT_EQ(label("bmlAnswer"), "The day ended during the game.");
    EXPECT_EQ(cDailyRun::instance().lastResult().score, 20);
    ASSERT_TRUE(settle());
    EXPECT_EQ(menuStreak(), "0") << "nothing was sent, nothing counted";
}

} // namespace
