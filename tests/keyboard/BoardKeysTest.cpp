// The campaign played with keys only: the board cursor, the hint and pause keys, and a round
// trip through the menus without a touch.
#include "campaign/cCampaignEconomy.h"
#include "common/ScreenFixture.h"

#include "app/cScreenNames.h"
#include "toolkit/cBoardCursor.h"
#include "toolkit/cBoardView.h"

#include "engine/core/Director.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class BoardKeysTest : public screentest::ScreenTest {
protected:
    void beforeLaunch(eng::SettingsStore& settings) override
    {
        if (!settings.contains(cSavedProgress::KEY_FIRST_PLAY))
            settings.setBool(cSavedProgress::KEY_FIRST_PLAY, false); // played before: no help pages first
    }

    static cKovalo& board() { return *cKovalo::getInstance(); }
    /// A tile is selected and the play scene on show marks it.
    static bool tileMarked() { return cBoardView::onShow().selectionMarkers(board())[0].shown; }
    static cCampaignRun& run() { return *cCampaignRun::getInstance(); }

    /// The cursor of the play scene on show (the area of its key focus), or nullptr.
    cBoardCursor* cursor() const
    {
        const cScreen* s = screen();
        return s && s->keyFocus() ? dynamic_cast<cBoardCursor*>(s->keyFocus()->getArea()) : nullptr;
    }

    /// Walks the cursor to a cell with the arrow keys.
    void walkTo(int row, int col)
    {
        cBoardCursor* c = cursor();
        ASSERT_TRUE(c);
        while (c->getCol() != col)
            key(c->getCol() < col ? eng::KeyCode::Right : eng::KeyCode::Left);
        while (c->getRow() != row)
            key(c->getRow() < row ? eng::KeyCode::Up : eng::KeyCode::Down);
    }

    /// From the main menu into the level with keys: Play, and Continue when asked.
    void playWithKeys()
    {
        ASSERT_EQ(layout(), "uiMainMenu.json");
        ASSERT_TRUE(press("btnPlay"));
        if (shown("pnContinue")) {
            ASSERT_TRUE(press("btnContinue"));
        }
        ASSERT_EQ(layout(), "uiClassicMode.json");
    }
};

TEST_F(BoardKeysTest, AWholeLevelIsPlayedWithKeysOnly)
{
    playWithKeys();
    ASSERT_TRUE(cursor());
    EXPECT_EQ(run().m_iLevel, 1);
    // Keys were used on the menu: the board has them at once, from its top-left cell.
    EXPECT_TRUE(cursor()->isShown());
    EXPECT_EQ(cursor()->getRow(), cKovalo::ROWS - 2);
    EXPECT_EQ(cursor()->getCol(), 1);
    // A click hides it; the next key only shows it again where it was.
    const cBoardView view = cBoardView::onShow();
    h().touch(float(view.centreX(7)), float(view.centreY(cKovalo::ROWS - 1))); // a cell of the empty ring
    step();
    EXPECT_FALSE(cursor()->isShown());
    key(eng::KeyCode::Right);
    EXPECT_TRUE(cursor()->isShown());
    EXPECT_EQ(cursor()->getCol(), 1);

    // The ring can be reached, and the cursor stops at the board's edge.
    for (int i = 0; i < 20; ++i)
        key(eng::KeyCode::Up);
    EXPECT_EQ(cursor()->getRow(), cKovalo::ROWS - 1);
    for (int i = 0; i < 20; ++i)
        key(eng::KeyCode::Left);
    EXPECT_EQ(cursor()->getCol(), 0);

    // H uses the hint item as its button does: ten coins, and the pair blinks.
    const int coins = cCampaignEconomy::getInstance()->m_iCoin;
    key(eng::KeyCode::H);
    EXPECT_EQ(cCampaignEconomy::getInstance()->m_iCoin, coins - 10);
    EXPECT_TRUE(board().m_bHintShown);

    int pairs = 0;
    while (layout() == "uiClassicMode.json" && pairs < 100) {
        ASSERT_FALSE(board().isEnd(board().m_arrMap)) << "a dead board the game should have reshuffled";
        const int r1 = board().m_iHintRow1, c1 = board().m_iHintCol1;
        const int r2 = board().m_iHintRow2, c2 = board().m_iHintCol2;
        const int tiles = board().countTiles();
        walkTo(r1, c1);
        key(eng::KeyCode::Enter);
        EXPECT_TRUE(tileMarked()); // the first tile is selected, as by a click
        if (pairs == 0) {
            // The cursor on the selected tile, next to the blinking hint: both stay visible.
            advance(100);
            shot("keys_board");
        }
        walkTo(r2, c2);
        key(eng::KeyCode::Space);
        ++pairs;
        step(); // the frame that notices a cleared board
        if (layout() == "uiClassicMode.json") {
            ASSERT_EQ(board().countTiles(), tiles - 2);
        }
    }
    EXPECT_EQ(pairs, cKovalo::PLAYING_CELLS / 2);
    EXPECT_EQ(layout(), "uiLevelComplete.json");
}

TEST_F(BoardKeysTest, TabLeavesTheBoardForTheButtonsAndComesBack)
{
    playWithKeys();
    ASSERT_TRUE(cursor()->isShown());
    key(eng::KeyCode::Tab);
    EXPECT_FALSE(cursor()->isShown());
    EXPECT_FALSE(focused().empty()); // on the first button of the screen
    // On the buttons the arrows move between them; Enter on the time item buys time.
    ASSERT_TRUE(tabTo("btnTimeItem"));
    run().m_iTime = 30;
    const int coins = cCampaignEconomy::getInstance()->m_iCoin;
    key(eng::KeyCode::Enter);
    EXPECT_EQ(cCampaignEconomy::getInstance()->m_iCoin, coins - 20);
    EXPECT_GT(run().m_iTime, 30);
    // Round the last button back to the board, where the arrows move the cursor again.
    for (int i = 0; i < 8 && !cursor()->isShown(); ++i)
        key(eng::KeyCode::Tab);
    ASSERT_TRUE(cursor()->isShown());
    key(eng::KeyCode::Right);
    EXPECT_EQ(cursor()->getCol(), 2);

    // A click hides the cursor again (and is a click on the board as ever).
    h().touch(400, 240);
    step();
    EXPECT_FALSE(cursor()->isShown());
}

TEST_F(BoardKeysTest, MenuPlayPauseOptionsAndBackWithKeysOnly)
{
    playWithKeys();
    key(eng::KeyCode::Enter);
    EXPECT_TRUE(tileMarked()); // a tile is selected: the campaign is worth saving now
    run().m_bContinue = true;

    // P pauses; so do Escape and a gamepad's Start (the pause key).
    key(eng::KeyCode::P);
    ASSERT_EQ(layout(), "uiInGameMenu.json");
    back();
    ASSERT_EQ(layout(), "uiClassicMode.json"); // back on the board
    key(eng::KeyCode::Pause);
    ASSERT_EQ(layout(), "uiInGameMenu.json");
    back();
    back();
    ASSERT_EQ(layout(), "uiInGameMenu.json");

    // The pause menu's own switch, then on to the main menu and its options.
    const bool sound = cProfiler::getInstance()->m_bSound;
    ASSERT_TRUE(press("btnSound"));
    EXPECT_NE(cProfiler::getInstance()->m_bSound, sound);
    ASSERT_TRUE(press("btnMainMenu"));
    ASSERT_EQ(layout(), "uiMainMenu.json");
    ASSERT_TRUE(press("btnOption"));
    ASSERT_EQ(layout(), "uiOption.json");
    EXPECT_FALSE(focused().empty()); // the focus is on the new screen at once
    const int language = cProfiler::getInstance()->m_iLanguageId;
    ASSERT_TRUE(press("btnLanguage"));
    EXPECT_NE(cProfiler::getInstance()->m_iLanguageId, language);
    ASSERT_TRUE(press("btnLanguage"));
    back();
    ASSERT_EQ(layout(), "uiMainMenu.json");

    // And back into the level that was paused.
    playWithKeys();
    EXPECT_EQ(run().m_iLevel, 1);
}

} // namespace

namespace {

class BattleKeysTest : public BoardKeysTest { };

TEST_F(BattleKeysTest, TheBattleBoardTakesTheKeysAndItsPausePanelTakesThemFromIt)
{
    cCampaignRun::getInstance()->resetGame(); // a board to play on; no server: nothing is sent
    ASSERT_TRUE(cScreen::openScreen(screens::BATTLE_MODE));
    step(2);
    ASSERT_EQ(layout(), "uiBattleMode.json");
    ASSERT_TRUE(cursor());
    key(eng::KeyCode::Right); // shows the cursor
    ASSERT_TRUE(cursor()->isShown());

    // The tiles lie on the board's own layer, and so does the cursor, under the markers.
    EXPECT_EQ(cursor()->getParent()->getName(), "pnTransparent");
    walkTo(board().m_iHintRow1 < 0 ? 1 : board().m_iHintRow1, board().m_iHintCol1 < 0 ? 1 : board().m_iHintCol1);
    key(eng::KeyCode::Enter);
    EXPECT_TRUE(tileMarked());
    shot("keys_battle");

    // P opens the pause panel, which takes the keys from the board; Escape closes it again.
    key(eng::KeyCode::P);
    ASSERT_TRUE(shown("pnIGM"));
    EXPECT_FALSE(cursor()->isShown());
    EXPECT_FALSE(focused().empty());
    shot("keys_battle_pause");
    const int col = cursor()->getCol();
    key(eng::KeyCode::Right); // moves among the panel's buttons, not the cursor
    EXPECT_EQ(cursor()->getCol(), col);
    ASSERT_TRUE(press("btnBack")); // "resume"
    EXPECT_FALSE(shown("pnIGM"));
    EXPECT_TRUE(cursor()->isShown());
    key(eng::KeyCode::Pause); // a gamepad's Start
    EXPECT_TRUE(shown("pnIGM"));
    back();
    EXPECT_FALSE(shown("pnIGM"));
    EXPECT_TRUE(cursor()->isShown());
}

} // namespace
