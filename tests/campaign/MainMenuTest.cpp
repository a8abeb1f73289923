// The main menu as a player meets it: what the launch shows, where each button leads, the
// continue question and the update notice the server can announce.
#include "CampaignFixture.h"

#include "app/cScreenNames.h"
#include "app/cScreenRegistry.h"

#include "engine/core/Log.h"

namespace {

using campaigntest::CampaignTest;

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class MainMenuTest : public CampaignTest { };

TEST_F(MainMenuTest, LaunchShowsTheMenuWithTheTitleMusicAndNoDialog)
{
    EXPECT_EQ(layout(), "uiMainMenu.json");
    EXPECT_TRUE(shown("btnPlay"));
    EXPECT_FALSE(shown("pnContinue"));
    EXPECT_FALSE(shown("pnUpdate"));
    // The title track the start-up drew.
    EXPECT_EQ(audio().currentMusic(), gamekit::cGameKit::getTitleMusic(cProfiler::getInstance()->m_iMusicTrack));
    EXPECT_TRUE(audio().isMusicLooping());
    // Only a lower limit, as the number of calls made during the launch is not part of what is
    // promised.
    EXPECT_GE(shell().count("hideBanner"), 1);
}

TEST_F(MainMenuTest, ButtonsOpenTheirScreensOnceTheyAreInTheBuild)
{
    struct Case {
        const char* button;
        const char* screen;
    };
    const Case cases[]
        = {{"btnOption", screens::OPTION}, {"btnLeaderBoard", screens::LEADER_BOARD}, {"btnHelp", screens::HELP},
            {"bntExit", screens::EXIT}, {"btnTheme", screens::THEME}, {"btnBattle", screens::SEARCH}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // A new capture for each button, so the count of one below is for this press alone.
        eng::LogCapture log;
        // The effects of earlier presses may still be counted, so the click is checked as a
        // difference of one.
        const int clicks = countEffect("sounds/sfxSelectCard.wav");
        ASSERT_TRUE(tap(c.button));
        EXPECT_EQ(countEffect("sounds/sfxSelectCard.wav"), clicks + 1);
        if (cScreenRegistry::has(c.screen)) {
            EXPECT_NE(layout(), "uiMainMenu.json");
            // The press has left the menu, so a restart brings it back for the next button in the
            // table.
            restart();
        } else {
            // Not built yet: nothing visible happens and the log says why, once.
            EXPECT_EQ(layout(), "uiMainMenu.json");
            EXPECT_EQ(log.count(std::string(c.screen) + " is not part of this build"), 1);
        }
    }
}

TEST_F(MainMenuTest, ACampaignUnderWayIsContinuedOrStartedAnew)
{
    Progress p;
    p.level = 7;
    p.score = 900;
    // Each entry is row, column and kind: {2, 9, 5} puts a tile of kind 5 in row 2, column 9,
    // which is read back from the board after continuing.
    p.map = boardMap({{2, 2, 5}, {2, 9, 5}, {4, 4, 6}, {5, 4, 6}});
    relaunchWith(p);
    ASSERT_TRUE(tap("btnPlay"));
    EXPECT_TRUE(shown("pnContinue"));
    EXPECT_EQ(layout(), "uiMainMenu.json");
    back(); // the question closes; the menu stays
    EXPECT_FALSE(shown("pnContinue"));
    EXPECT_EQ(layout(), "uiMainMenu.json");

    ASSERT_TRUE(tap("btnPlay"));
    ASSERT_TRUE(tap("btnContinue"));
    ASSERT_EQ(layout(), "uiClassicMode.json");
    EXPECT_EQ(label("bmlLevel"), "7");
    EXPECT_EQ(label("bmlScore"), "900");
    EXPECT_EQ(board().countTiles(), 4);
    EXPECT_EQ(board().m_arrMap[2][9]->m_iType, 5);

    // "New game" asks again, naming what would be lost; "Back" keeps the campaign.
    relaunchWith(p);
    // "btnCampaign" leads to the same continue question as "btnPlay", and the rest of the dialog
    // is tested from there.
    ASSERT_TRUE(tap("btnCampaign"));
    ASSERT_TRUE(tap("btnNewGame"));
    ASSERT_TRUE(shown("pnNewGame"));
    EXPECT_FALSE(shown("pnContinue"));
    EXPECT_EQ(label("TXT_NEW_GAME_QUESTION"), "Start a new game?\nLevel 7 and 900 points\nof this game will be lost.");
    ASSERT_TRUE(tap("btnNewGameNo"));
    EXPECT_FALSE(shown("pnNewGame"));
    EXPECT_TRUE(shown("pnContinue"));
    // Read from the settings and not from the screen, so it shows that opening the second question
    // has not touched the saved campaign.
    EXPECT_EQ(eng::SettingsStore::getInstance().getInt(cSavedProgress::KEY_LEVEL, -1), 7) << "nothing lost";
    ASSERT_TRUE(tap("btnNewGame"));
    back(); // the back key is "Back" too
    EXPECT_TRUE(shown("pnContinue"));
    EXPECT_EQ(layout(), "uiMainMenu.json");
    // Switched while the menu is open: the question takes its language, level and score at the
    // press of "btnNewGame", so no restart is needed.
    useLanguage(1);
    ASSERT_TRUE(tap("btnNewGame"));
    EXPECT_EQ(label("TXT_NEW_GAME_QUESTION"),
        "B\xe1\xba\xaft \xc4\x91\xe1\xba\xa7u v\xc3\xa1n m\xe1\xbb\x9bi?\nM\xc3\xa0n 7 v\xc3\xa0 900 "
        "\xc4\x91i\xe1\xbb\x83m\nc\xe1\xbb\xa7"
        "a v\xc3\xa1n n\xc3\xa0y s\xe1\xba\xbd m\xe1\xba\xa5t.");
    useLanguage(0);
    ASSERT_TRUE(tap("btnNewGameYes"));
    ASSERT_EQ(layout(), "uiClassicMode.json");
    EXPECT_EQ(label("bmlLevel"), "1");
    EXPECT_EQ(label("bmlScore"), "0");
    EXPECT_EQ(board().countTiles(), 72);
    EXPECT_EQ(eng::SettingsStore::getInstance().getInt(cSavedProgress::KEY_LEVEL, -1), 1) << "saved at once";
}

TEST_F(MainMenuTest, PlayAfterAWonOrLostLevelDealsWhatTheStateAsksFor)
{
    struct Case {
        int state;
        const char* level;
        const char* score;
    };
    // State 1 is a won level: play goes on at level 5 + 1 = 6, and the 20 seconds left are added
    // as the bonus, 500 + 20 = 520. State 2 is a lost one and starts over at level 1 with no
    // score.
    const Case cases[] = {{1, "6", "520"}, {2, "1", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Progress p;
        p.level = 5;
        p.score = 500;
        p.time = 20;
        p.state = c.state;
        // No campaign to continue: the menu deals at once.
        relaunchWith(p, [](eng::SettingsStore& s) { s.setBool(cSavedProgress::KEY_CONTINUE, false); });
        ASSERT_TRUE(tap("btnPlay"));
        ASSERT_EQ(layout(), "uiClassicMode.json");
        EXPECT_EQ(label("bmlLevel"), c.level);
        EXPECT_EQ(label("bmlScore"), c.score);
        // A full new board: the single pair in the saved map is not used when the state says that
        // the level is over.
        EXPECT_EQ(board().countTiles(), 72);
    }
}

TEST_F(MainMenuTest, ABattleBoardLeftInMemoryIsNotPlayedAsTheCampaign)
{
    Progress p;
    p.level = 3;
    p.map = boardMap({{2, 2, 5}, {2, 9, 5}});
    relaunchWith(p);
    // What a battle leaves behind: its own board and rule number.
    std::vector<uint8_t> map(cKovalo::MAP_BYTES, 0);
    // Each cell takes four bytes, and the loop fills the last three: row, column and state. Every
    // cell starts empty, and cell (1, 2), for example, is record COLS + 2.
    for (int i = 0; i < cKovalo::CELLS; ++i) {
        map[i * 4 + 1] = static_cast<uint8_t>(i / cKovalo::COLS);
        map[i * 4 + 2] = static_cast<uint8_t>(i % cKovalo::COLS);
        map[i * 4 + 3] = cCell::STATE_EMPTY;
    }
    map[(1 * cKovalo::COLS + 1) * 4 + 3] = cCell::STATE_TILE;
    map[(1 * cKovalo::COLS + 2) * 4 + 3] = cCell::STATE_TILE;
    // Must come after the relaunch and before play(), so that the battle board is the one in
    // memory when the campaign is opened.
    ASSERT_TRUE(board().setNewBattleGame(map, 57));
    play();
    EXPECT_FALSE(board().m_bBattle);
    EXPECT_EQ(label("bmlLevel"), "3");
    // The battle board has two tiles as well, so the count alone would not tell the boards apart.
    // The kind 5 tile in row 2, column 9 exists only in the campaign's map.
    EXPECT_EQ(board().countTiles(), 2);
    EXPECT_EQ(board().m_arrMap[2][9]->m_iType, 5);
}

TEST_F(MainMenuTest, LeaderboardOpensOnTheCampaignBoard)
{
    // Starts from another mode, so that the 1 below can only come from the press. It holds whether
    // or not the leaderboard screen is in the build.
    cProfiler::getInstance()->m_iLeaderboardMode = 2;
    ASSERT_TRUE(tap("btnLeaderBoard"));
    EXPECT_EQ(cProfiler::getInstance()->m_iLeaderboardMode, 1);
}

TEST_F(MainMenuTest, FanPageOpensInTheBrowser)
{
    ASSERT_TRUE(tap("btnFanpage"));
    ASSERT_EQ(shell().count("openLink"), 1);
    EXPECT_EQ(layout(), "uiMainMenu.json");
}

TEST_F(MainMenuTest, UpdateNoticeCanBeClosedUnlessForced)
{
    cProfiler* profile = cProfiler::getInstance();
    // An announcement without a link shows nothing, and is taken note of once.
    profile->m_bUpdatePending = true;
    // The menu looks at the pending flag once a frame and clears it even when there is no link to
    // show, so a later announcement has to raise it again.
    step();
    EXPECT_FALSE(profile->m_bUpdatePending);
    EXPECT_FALSE(shown("pnUpdate"));

    profile->m_strUpdateLink = "market://details?id=kovalo";
    profile->m_bUpdatePending = true;
    step();
    EXPECT_TRUE(shown("pnUpdate"));
    EXPECT_TRUE(shown("btnClose"));
    EXPECT_TRUE(shown("TXT_UPDATE_AVAILABLE"));
    back(); // a notice that is not forced closes first
    EXPECT_FALSE(shown("pnUpdate"));

    profile->m_bUpdateForced = true;
    // The link is still set from the notice before; raising the flag again is what makes the menu
    // show the notice anew, this time as forced.
    profile->m_bUpdatePending = true;
    step();
    EXPECT_TRUE(shown("pnUpdate"));
    EXPECT_FALSE(shown("btnClose"));
    EXPECT_TRUE(shown("TXT_UPDATE_REQUIRED"));
    // With "btnClose" hidden, the update button stands alone in the middle of the 800 wide design
    // window.
    EXPECT_FLOAT_EQ(h().find("btnUpdate")->getPositionX(), 400);
    back();
    EXPECT_TRUE(shown("pnUpdate")) << "a forced notice cannot be dismissed";
    EXPECT_EQ(layout(), "uiMainMenu.json");

    ASSERT_TRUE(tap("btnUpdate"));
    ASSERT_EQ(shell().count("openMarketLink"), 1);
    // The link reaches the shell unchanged, as the first argument of the last call. After that the
    // app ends, so this step has to be the last of the test.
    EXPECT_EQ(shell().calls().back().args.at(0), "market://details?id=kovalo");
    EXPECT_TRUE(eng::Director::getInstance().hasEnded());
}

} // namespace
