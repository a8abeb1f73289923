// Pictures of every campaign screen and dialog in both languages, for looking at (nothing
// overlapping, nothing cut off, every text in its place). They go to $KOVALO_SCREENSHOT_DIR
// (docs/screenshots when making the project's pictures), else to the build folder.
#include "CampaignFixture.h"
#include "campaign/cCampaignEconomy.h"

#include "app/cScreenNames.h"
#include "app/cScreenRegistry.h"
#include "gamekit/System.h"

namespace {

using campaigntest::CampaignTest;

class Screenshots : public CampaignTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        CampaignTest::SetUp();
        // The screens read the language when they are built: the menu again, in the test's.
        useLanguage(GetParam());
        h().runScene(cScreenRegistry::create(screens::MAIN_MENU));
    }
};

TEST_P(Screenshots, MainMenu)
{
    shot("main_menu");
    run().m_bContinue = true;
    ASSERT_TRUE(tap("btnPlay"));
    ASSERT_TRUE(shown("pnContinue"));
    shot("main_menu_continue");
    run().m_iLevel = 2;
    run().m_iScore = 471;
    ASSERT_TRUE(tap("btnNewGame"));
    ASSERT_TRUE(shown("pnNewGame"));
    shot("main_menu_new_game");
    back();
    back();

    // The chequered flag's caption under a resting pointer, a moment later.
    const eng::Rect flag = h().find("btnCampaign")->getWorldBoundingBox();
    h().pointer(flag.midX(), flag.midY());
    advance(1000);
    shot("main_menu_tooltip");
    h().pointerLeft();

    profile().m_strUpdateLink = "market://details?id=kovalo";
    profile().m_bUpdatePending = true;
    step();
    shot("main_menu_update");
}

TEST_P(Screenshots, PlayScene)
{
    play();
    ASSERT_TRUE(tap("btnHintItem"));
    advance(1000 - gamekit::System::currentTimeMillis() % 1000 + 100); // in the lit half of the blink
    shot("classic_mode");

    ASSERT_TRUE(playHintPair()); // a path on screen and the bursts on the removed tiles
    step(3);
    cKovalo& b = board();
    for (int r = 1; r < 7 && b.m_iSel1Col == -1; ++r) // and a tile selected
        for (int c = 1; c < 13 && b.m_iSel1Col == -1; ++c)
            if (b.m_arrMap[r][c]->m_iState == cCell::STATE_TILE
                && b.m_arrMap[r][c]->m_iType != b.m_arrMap[1][1]->m_iType)
                tapCell(r, c);
    shot("classic_mode_path");
}

TEST_P(Screenshots, LevelCardAndRefusal)
{
    // A new campaign's first level, then a level that slides, dealt again from the pause menu.
    ASSERT_TRUE(tap("btnPlay"));
    ASSERT_EQ(layout(), "uiClassicMode.json");
    ASSERT_TRUE(levelCardShown());
    shot("level_card");
    closeLevelCard();
    run().m_iLevel = 6;
    ASSERT_TRUE(tap("btnPause"));
    ASSERT_TRUE(tap("btnRestart"));
    ASSERT_TRUE(levelCardShown());
    shot("level_card_slide");
    closeLevelCard();

    // An item the player cannot pay for: dim, and a press says why.
    cCampaignEconomy::getInstance()->m_iCoin = 5;
    run().m_bHudDirty = true;
    step();
    ASSERT_TRUE(tap("btnTimeItem"));
    shot("classic_mode_refusal");
}

TEST_P(Screenshots, PauseMenu)
{
    play();
    ASSERT_TRUE(tap("btnPause"));
    ASSERT_EQ(layout(), "uiInGameMenu.json");
    shot("in_game_menu");
}

TEST_P(Screenshots, LevelComplete)
{
    play();
    playPairs();
    ASSERT_EQ(layout(), "uiLevelComplete.json");
    step(40); // fireworks under way
    shot("level_complete");
    profile().m_iRatingCount = 3;
    ASSERT_TRUE(tap("btnYes"));
    ASSERT_TRUE(shown("pnRating"));
    shot("level_complete_rating");
}

TEST_P(Screenshots, ContinueScreen)
{
    play();
    run().m_iTime = 1;
    cCampaignEconomy::getInstance()->m_iCoin = 15;
    advance(1100);
    ASSERT_EQ(layout(), "uiSaveMe.json");
    shot("save_me_time");
    ASSERT_TRUE(tap("btnYes")); // too few coins: the advertisement is offered
    ASSERT_TRUE(shown("pnAds"));
    shot("save_me_ads");
    back();
    ASSERT_TRUE(shown("pnRating"));
    shot("save_me_rating");

    restart();
    useLanguage(GetParam());
    play();
    run().m_iLife = -1;
    step();
    ASSERT_EQ(layout(), "uiSaveMe.json");
    shot("save_me_lives");
}

INSTANTIATE_TEST_SUITE_P(Languages, Screenshots, ::testing::Values(0, 1),
    [](const ::testing::TestParamInfo<int>& info) { return info.param == 0 ? "en" : "vi"; });

} // namespace
