// The campaign play scene as a player plays it: tiles tapped by their cells, what the labels,
// the timer bar and the drawn pictures then say, the items, the pause, and a restart in the middle
// of a level.
#include "CampaignFixture.h"
#include "campaign/cCampaignEconomy.h"

#include "engine/core/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

namespace {

using campaigntest::CampaignTest;

bool near(eng::Vec2 a, eng::Vec2 b)
{
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
}

class PlaySceneTest : public CampaignTest {
protected:
    /// The short message over the items, "" when none is on show.
    std::string notice()
    {
        auto* text = h().find<eng::ui::TextBMFont>("lblNotice");
        return text && text->isVisible() ? text->getString() : std::string();
    }
    /// Tile pictures of the default theme drawn in the last frame.
    int tilesDrawn()
    {
        int n = 0;
        for (const std::string& t : h().renderer().textureOrder())
            n += t.rfind("11/", 0) == 0;
        return n;
    }
};

TEST_F(PlaySceneTest, FirstLaunchReachesLevelOneAndTheHintComesAfterFiveSeconds)
{
    m_bPlayedBefore = false;
    restart(); // an empty data folder: the first play ever
    ASSERT_EQ(layout(), "uiMainMenu.json");
    ASSERT_TRUE(tap("btnPlay"));
    if (layout() != "uiClassicMode.json") {
        // The help pages come first when they are in the build; leaving them starts the level.
        ASSERT_TRUE(gamekit::cGameKit::bInActionPhase);
        back();
    }
    ASSERT_EQ(layout(), "uiClassicMode.json");
    // The level's card says that level 1 does not slide; the clock waits for it, and it goes
    // by itself after a second and a half.
    ASSERT_TRUE(levelCardShown());
    EXPECT_EQ(label("lblCardLevel"), "Level 1");
    EXPECT_EQ(label("lblCardSlide"), "The tiles stay where they are");
    EXPECT_EQ(drawn("slide_stay.png").size(), 1u);
    advance(1400);
    EXPECT_TRUE(levelCardShown());
    EXPECT_EQ(timeLeft(), 120);
    advance(200);
    EXPECT_FALSE(levelCardShown());
    EXPECT_EQ(label("bmlLevel"), "1");
    EXPECT_EQ(label("bmlScore"), "0");
    EXPECT_EQ(label("bmlLife"), "10");
    EXPECT_EQ(label("bmlCoin"), "50");
    EXPECT_GE(timeLeft(), 119);
    EXPECT_EQ(label("bmlTimer"), std::to_string(timeLeft()) + "/120");
    EXPECT_EQ(drawn("11/a1.png").size() + drawn("11/a14.png").size(), 10u) << "6 tiles of kind 0, 4 of kind 13";
    EXPECT_TRUE(gamekit::cGameKit::bInGamePlay);
    EXPECT_FALSE(eng::SettingsStore::getInstance().getBool(cSavedProgress::KEY_FIRST_PLAY, true)) << "saved at once";

    // Nothing shows before five seconds without a pair; then the pair blinks, free of charge.
    advance(3500);
    toLitHalfSecond(); // 3.6 to 4.6 s after the level began
    EXPECT_TRUE(markersDrawn().empty());
    advance(1500);
    toLitHalfSecond();
    const auto lit = markersDrawn();
    ASSERT_EQ(lit.size(), 2u);
    EXPECT_TRUE(near(lit[0], cellCentre(board().m_iHintRow1, board().m_iHintCol1)));
    EXPECT_TRUE(near(lit[1], cellCentre(board().m_iHintRow2, board().m_iHintCol2)));
    advance(500); // the dark half of the blink
    EXPECT_TRUE(markersDrawn().empty());
    EXPECT_EQ(label("bmlCoin"), "50");

    // A second launch goes straight to the campaign.
    restart();
    ASSERT_TRUE(tap("btnPlay"));
    EXPECT_TRUE(layout() == "uiClassicMode.json" || shown("pnContinue"));
}

TEST_F(PlaySceneTest, OnEveryWindowShapeTheBoardIsCentredAndTheBarsKeepToTheirEdges)
{
    struct Case {
        int width, height;
    };
    for (const Case c : {Case{700, 780}, Case{1100, 500}, Case{1920, 1080}, Case{800, 480}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        m_windowSize = std::pair{c.width, c.height};
        restart();
        play();
        const eng::Size visible = eng::Director::getInstance().getVisibleSize();
        const cKovalo& b = board();
        const cBoardView& view = playScene()->boardView();
        // The 12 x 6 tiles (14 x 8 with the ring) in the middle, 15 up as on the design window.
        EXPECT_NEAR(view.originX() + cBoardView::CELL * cKovalo::COLS / 2.0, visible.width / 2, 1);
        EXPECT_NEAR(view.originY() + cBoardView::CELL * cKovalo::ROWS / 2.0 - 15, visible.height / 2, 1);
        // The top bar across the whole width at the top, the pause button in its corner.
        const eng::Rect bar = h().find("imgTopBar")->getWorldBoundingBox();
        EXPECT_NEAR(bar.minX(), 0, 1);
        EXPECT_NEAR(bar.maxX(), visible.width, 1);
        EXPECT_NEAR(bar.maxY(), visible.height + 13, 1) << "its band pushed a little past the top";
        EXPECT_GE(bar.minY() + 7, view.cornerY(cKovalo::ROWS - 1))
            << "the bar, drawn over the board, covers no tile (its lowest 6 pixels are a soft shadow)";
        const eng::Rect pause = h().find("btnPause")->getWorldBoundingBox();
        EXPECT_NEAR(visible.width - pause.maxX(), 800 - 790, 2);
        EXPECT_NEAR(pause.minY(), 38 - 32, 2);
        // A tap on a tile's cell still selects it.
        tapCell(1, 1);
        EXPECT_EQ(b.m_iSel1Row * 14 + b.m_iSel1Col, 14 + 1);
        EXPECT_TRUE(view.selectionMarkers(b)[0].shown);
    }
}

TEST_F(PlaySceneTest, NoAutomaticHintAfterLevelOne)
{
    Progress p;
    p.level = 2;
    p.map = boardMap({{1, 1, 0}, {1, 2, 0}, {4, 5, 1}, {4, 8, 1}});
    relaunchWith(p);
    play();
    advance(6000);
    toLitHalfSecond();
    EXPECT_TRUE(markersDrawn().empty());
}

TEST_F(PlaySceneTest, ARemovedPairShowsItsPathForItsFramesAndBurstsOnItsTiles)
{
    play();
    // The first selection: its marker sits on the tile, one pixel up and left.
    const int c1 = board().m_iHintCol1, r1 = board().m_iHintRow1;
    const int c2 = board().m_iHintCol2, r2 = board().m_iHintRow2;
    EXPECT_EQ(tilesDrawn(), 72);
    tapCell(r1, c1);
    auto markers = markersDrawn();
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_TRUE(near(markers[0], cellCentre(r1, c1) + eng::Vec2(-1, 1)));
    EXPECT_EQ(pathSegmentsDrawn(), 0);

    tapCell(r2, c2);
    EXPECT_EQ(label("bmlScore"), "10");
    EXPECT_TRUE(markersDrawn().empty());
    EXPECT_GE(pathSegmentsDrawn(), 1);
    for (const auto& s : h().renderer().segments()) {
        EXPECT_EQ(s.radius, 2);
        EXPECT_EQ(s.segmentColor.g, 1);
        EXPECT_EQ(s.segmentColor.r, 0);
    }
    // Both bursts, centred on the removed tiles.
    std::vector<eng::Vec2> bursts;
    for (const auto& q : h().renderer().calls())
        if (q.texture.rfind("matching_effect/", 0) == 0)
            bursts.push_back(q.rect.origin + eng::Vec2(q.rect.size.width / 2, q.rect.size.height / 2));
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_TRUE(near(bursts[0], cellCentre(r1, c1)));
    EXPECT_TRUE(near(bursts[1], cellCentre(r2, c2)));
    EXPECT_EQ(tilesDrawn(), 70);

    // The path stays for 21 frames (tapping took two), then goes; the bursts end by themselves.
    const int segments = pathSegmentsDrawn();
    step(19);
    EXPECT_EQ(pathSegmentsDrawn(), segments);
    step(1);
    EXPECT_EQ(pathSegmentsDrawn(), 0);
    EXPECT_TRUE(drawn("matching_effect/matching_effect_7.png").empty());
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(drawn("matching_effect/matching_effect_" + std::to_string(i) + ".png").empty()) << i;
}

TEST_F(PlaySceneTest, HintAndTimeItemsWithCoinsJustEnoughAndOneShort)
{
    struct Case {
        const char* item;
        int coins;
        bool works;
    };
    const Case cases[]
        = {{"btnHintItem", 10, true}, {"btnHintItem", 9, false}, {"btnTimeItem", 20, true}, {"btnTimeItem", 19, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " with " + std::to_string(c.coins));
        Progress p;
        p.coin = c.coins;
        p.time = 30;
        p.map = boardMap({{1, 1, 0}, {1, 2, 0}, {5, 5, 1}, {5, 9, 1}});
        relaunchWith(p);
        play();
        const int coinSounds = countEffect("sounds/sfxCoin.wav"), clicksBefore = clicks();
        const int before = timeLeft();
        ASSERT_TRUE(tap(c.item));
        const int after = timeLeft();
        toLitHalfSecond();
        const bool hint = std::string(c.item) == "btnHintItem";
        if (c.works) {
            EXPECT_EQ(label("bmlCoin"), "0");
            EXPECT_EQ(countEffect("sounds/sfxCoin.wav"), coinSounds + 1);
            EXPECT_EQ(eng::SettingsStore::getInstance().getInt(cSavedProgress::KEY_COIN, -1), 0) << "coins are saved";
            if (hint) {
                const auto lit = markersDrawn();
                ASSERT_EQ(lit.size(), 2u);
                EXPECT_TRUE(near(lit[0], cellCentre(1, 1)));
                EXPECT_TRUE(near(lit[1], cellCentre(1, 2)));
            } else {
                EXPECT_GE(after, 119);
            }
        } else {
            EXPECT_EQ(label("bmlCoin"), std::to_string(c.coins));
            EXPECT_EQ(countEffect("sounds/sfxCoin.wav"), coinSounds);
            EXPECT_EQ(clicks(), clicksBefore) << "no sound at all";
            if (hint)
                EXPECT_TRUE(markersDrawn().empty());
            else
                EXPECT_LE(after, before);
        }
    }
}

TEST_F(PlaySceneTest, TheHintGoesWithTheNextRemovedPair)
{
    Progress p;
    p.map = boardMap({{1, 1, 0}, {1, 2, 0}, {4, 3, 1}, {4, 4, 1}, {6, 12, 2}, {5, 12, 2}});
    relaunchWith(p);
    play();
    ASSERT_TRUE(tap("btnHintItem"));
    tapCell(4, 3);
    tapCell(4, 4); // not the hinted pair
    toLitHalfSecond();
    EXPECT_TRUE(markersDrawn().empty());
    EXPECT_EQ(label("bmlCoin"), "40");
}

TEST_F(PlaySceneTest, ADeadBoardIsReshuffledForALife)
{
    // Taking the pair below leaves A B over B A: no pair can be joined, so the board is
    // reshuffled at once and a life is gone.
    Progress p;
    p.map = boardMap({{1, 1, 2}, {1, 2, 2}, {3, 5, 0}, {3, 6, 1}, {4, 5, 1}, {4, 6, 0}});
    relaunchWith(p);
    play();
    tapCell(1, 1);
    tapCell(1, 2);
    EXPECT_EQ(label("bmlLife"), "9");
    EXPECT_EQ(countEffect("sounds/sfxLoseLife.wav"), 1);
    EXPECT_EQ(layout(), "uiClassicMode.json");
    // The reshuffled board has a pair to play, and the level goes on to its end.
    EXPECT_EQ(playPairs(), 2);
    EXPECT_EQ(layout(), "uiLevelComplete.json");
}

TEST_F(PlaySceneTest, AWrongPairOnABoardRestoredDeadShowsTheReshuffledTiles)
{
    // A B over B A, saved so: no pair can be joined. A wrong pair reshuffles the board for a
    // life, and the pictures on show are the tiles where the reshuffle put them.
    Progress p;
    p.map = boardMap({{3, 5, 0}, {3, 6, 1}, {4, 5, 1}, {4, 6, 0}});
    relaunchWith(p);
    play();
    tapCell(3, 5);
    tapCell(3, 6);
    EXPECT_EQ(label("bmlLife"), "9");
    EXPECT_EQ(countEffect("sounds/sfxLoseLife.wav"), 1);
    step(30); // the tiles travel to their cells
    const cBoardView view = cBoardView::onShow();
    int tiles = 0;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 12; ++c) {
            const cCell& cell = *board().m_arrMap[r][c];
            if (cell.m_iState == cCell::STATE_EMPTY)
                continue;
            ++tiles;
            const std::string picture = "11/a" + std::to_string(cell.m_iType + 1) + ".png";
            bool shown = false;
            for (const auto& q : drawn(picture))
                shown = shown || near(q.rect.origin, {float(view.cornerX(c)), float(view.cornerY(r))});
            EXPECT_TRUE(shown) << picture << " on row " << r << ", column " << c;
        }
    EXPECT_EQ(tiles, 4);
    EXPECT_EQ(playPairs(), 2) << "the reshuffled board plays to its end";
}

TEST_F(PlaySceneTest, ReshuffleItemCostsALifeAndIsRefusedWithoutLives)
{
    Progress p;
    p.life = 1;
    p.map = boardMap({{1, 1, 0}, {1, 2, 0}, {3, 5, 1}, {5, 9, 1}, {2, 2, 2}, {6, 11, 2}});
    relaunchWith(p);
    play();
    tapCell(1, 1); // a selection does not survive the reshuffle
    ASSERT_TRUE(tap("btnSwapItem"));
    EXPECT_EQ(label("bmlLife"), "0");
    EXPECT_EQ(countEffect("sounds/sfxLoseLife.wav"), 1);
    EXPECT_EQ(eng::SettingsStore::getInstance().getInt(cSavedProgress::KEY_LIFE, -1), 0) << "saved";
    EXPECT_TRUE(markersDrawn().empty());
    EXPECT_EQ(board().countTiles(), 6);
    step(2);
    EXPECT_EQ(layout(), "uiClassicMode.json") << "no lives left, but the level goes on";

    // Without a life it looks disabled; a press is refused with a word and the refusal sound.
    EXPECT_FALSE(h().find<eng::ui::Button>("btnSwapItem")->isBright());
    const int before = clicks();
    ASSERT_TRUE(tap("btnSwapItem"));
    EXPECT_EQ(label("bmlLife"), "0");
    EXPECT_EQ(countEffect("sounds/sfxLoseLife.wav"), 1);
    EXPECT_EQ(countEffect(Scene_ClassicMode::REFUSAL_SOUND), 1);
    EXPECT_EQ(clicks(), before);
    EXPECT_EQ(notice(), "No lives left");
}

TEST_F(PlaySceneTest, TheTimerBarCountsDownAndWarnsInTheLastTenSeconds)
{
    Progress p;
    p.time = 13;
    relaunchWith(p);
    play();
    auto* bar = h().find<eng::ui::LoadingBar>("processBar");
    ASSERT_NE(bar, nullptr);
    for (int waited = 0; timeLeft() > 11 && waited < 3000; waited += 100)
        advance(100);
    ASSERT_EQ(label("bmlTimer"), "11/120");
    EXPECT_EQ(bar->getPercent(), 9);
    EXPECT_EQ(countEffect("sounds/sfxTimer.wav"), 0);
    advance(1010);
    EXPECT_EQ(label("bmlTimer"), "10/120");
    EXPECT_EQ(bar->getPercent(), 8);
    EXPECT_EQ(countEffect("sounds/sfxTimer.wav"), 1);
}

TEST_F(PlaySceneTest, PauseFromItsButtonTheBackKeyAndTheBackgroundStopsTheTimer)
{
    Progress p;
    p.time = 100;
    relaunchWith(p);
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        play();
        if (way == 0)
            ASSERT_TRUE(tap("btnPause"));
        else if (way == 1)
            back();
        else
            toBackgroundAndBack(30'000);
        EXPECT_EQ(layout(), "uiInGameMenu.json");
        EXPECT_FALSE(gamekit::cGameKit::bInGamePlay);
        EXPECT_FALSE(audio().isMusicPlaying());
        const int left = run().m_iTime;
        advance(60'000);
        if (way == 0)
            ASSERT_TRUE(tap("btnResume"));
        else
            back();
        ASSERT_EQ(layout(), "uiClassicMode.json");
        EXPECT_EQ(run().m_iTime, left) << "a minute in the pause menu costs nothing, the resume neither";
        EXPECT_TRUE(audio().isMusicPlaying());
        ASSERT_TRUE(tap("btnPause"));
        ASSERT_TRUE(tap("btnMainMenu"));
    }
    // Going to the background on a menu changes nothing.
    toBackgroundAndBack();
    EXPECT_EQ(layout(), "uiMainMenu.json");
}

TEST_F(PlaySceneTest, PauseMenuSwitchesMusicAndSound)
{
    play();
    ASSERT_TRUE(tap("btnPause"));
    auto* music = h().find<eng::ui::Button>("btnMusic");
    auto* sound = h().find<eng::ui::Button>("btnSound");
    ASSERT_TRUE(music && sound);
    EXPECT_EQ(music->getNormalTexturePath(), "button_music.png");

    ASSERT_TRUE(tap("btnMusic")); // off
    EXPECT_FALSE(profile().m_bMusic);
    EXPECT_EQ(music->getNormalTexturePath(), "button_music_off.png");
    EXPECT_FALSE(eng::SettingsStore::getInstance().getBool(cSavedProgress::KEY_MUSIC, true));
    ASSERT_TRUE(tap("btnResume"));
    EXPECT_FALSE(audio().isMusicPlaying()) << "the level starts no music with music off";
    ASSERT_TRUE(tap("btnPause"));
    const int track = profile().m_iMusicTrack;
    ASSERT_TRUE(tap("btnMusic")); // on again: the next title track
    EXPECT_EQ(audio().currentMusic(), gamekit::cGameKit::getTitleMusic(track == 3 ? 0 : track + 1));
    EXPECT_TRUE(audio().isMusicLooping());

    ASSERT_TRUE(tap("btnSound")); // off: from now on nothing is heard
    EXPECT_EQ(h().find<eng::ui::Button>("btnSound")->getNormalTexturePath(), "button_sound_off.png");
    const int effects = static_cast<int>(audio().effectsPlayed().size());
    ASSERT_TRUE(tap("btnResume"));
    ASSERT_TRUE(playHintPair());
    EXPECT_EQ(static_cast<int>(audio().effectsPlayed().size()), effects);
    ASSERT_TRUE(tap("btnPause"));
    ASSERT_TRUE(tap("btnSound")); // on: the coin sound says so
    EXPECT_EQ(audio().effectsPlayed().back(), "sounds/sfxSelectCard.wav");
    EXPECT_EQ(countEffect("sounds/sfxCoin.wav"), 1);
    EXPECT_TRUE(eng::SettingsStore::getInstance().getBool(cSavedProgress::KEY_SOUND, false));
}

TEST_F(PlaySceneTest, ARestartInTheMiddleOfALevelResumesIt)
{
    play();
    ASSERT_TRUE(playHintPair());
    ASSERT_TRUE(playHintPair());
    ASSERT_TRUE(tap("btnTimeItem"));
    advance(3100);
    ASSERT_TRUE(tap("btnPause")); // the progress is written here
    const std::string map = cSavedProgress::buildMapText(board().m_arrMap);
    const int time = run().m_iTime, coins = cCampaignEconomy::getInstance()->m_iCoin, lives = run().m_iLife;
    const int score = run().m_iScore;
    ASSERT_EQ(score, 20);

    restart();
    ASSERT_TRUE(tap("btnPlay"));
    ASSERT_TRUE(shown("pnContinue"));
    ASSERT_TRUE(tap("btnContinue"));
    ASSERT_EQ(layout(), "uiClassicMode.json");
    EXPECT_EQ(cSavedProgress::buildMapText(board().m_arrMap), map);
    EXPECT_EQ(label("bmlLevel"), "1");
    EXPECT_EQ(label("bmlScore"), std::to_string(score));
    EXPECT_EQ(label("bmlCoin"), std::to_string(coins));
    EXPECT_EQ(label("bmlLife"), std::to_string(lives));
    EXPECT_EQ(timeLeft(), time) << "continuing takes no second";
    advance(1000);
    EXPECT_EQ(timeLeft(), time - 1);
    EXPECT_EQ(playPairs(), 34);
    EXPECT_EQ(layout(), "uiLevelComplete.json");
}

TEST_F(PlaySceneTest, ClosingTheWindowKeepsTheLevelHoweverItWasOpened)
{
    // A saved level with five pairs left, 90 s, score 50, 7 lives.
    Progress saved;
    saved.time = 90;
    saved.score = 50;
    saved.life = 7;
    saved.map = boardMap(
        {{3, 3, 0}, {3, 4, 0}, {3, 5, 1}, {3, 6, 1}, {3, 7, 2}, {3, 8, 2}, {4, 3, 3}, {4, 4, 3}, {4, 5, 4}, {4, 6, 4}});
    struct Way {
        const char* name;
        std::function<void()> open; ///< from the main menu to the level, played on from there
    };
    const Way ways[] = {
        {"Continue of a saved level",
            [&] {
                relaunchWith(saved);
                play();
            }},
        {"Next after a won level",
            [&] {
                play();
                playPairs();
                ASSERT_EQ(layout(), "uiLevelComplete.json");
                ASSERT_TRUE(tap("btnYes"));
            }},
        {"the help pages of a first play",
            [&] {
                eng::SettingsStore::getInstance().remove(cSavedProgress::KEY_FIRST_PLAY);
                eng::SettingsStore::getInstance().flush();
                m_bPlayedBefore = false;
                restart();
                m_bPlayedBefore = true;
                ASSERT_TRUE(tap("btnPlay"));
                ASSERT_EQ(layout(), "uiHelp.json");
                back();
            }},
        {"New Game over a saved level",
            [&] {
                relaunchWith(saved);
                ASSERT_TRUE(tap("btnPlay"));
                ASSERT_TRUE(tap("btnNewGame"));
                ASSERT_TRUE(tap("btnNewGameYes")); // it asks again
            }},
        {"Resume from the pause menu",
            [&] {
                relaunchWith(saved);
                play();
                ASSERT_TRUE(tap("btnPause")); // saves the level as it is now; play goes on after
                ASSERT_TRUE(tap("btnResume"));
            }},
    };
    for (const Way& way : ways)
        for (const bool inBackground : {false, true}) {
            SCOPED_TRACE(testing::Message() << way.name << (inBackground ? ", ended in the background" : ", closed"));
            // Each from a fresh data folder's state: nothing saved, played before.
            eng::SettingsStore::getInstance().clear();
            eng::SettingsStore::getInstance().flush();
            restart();
            way.open();
            ASSERT_EQ(layout(), "uiClassicMode.json");
            ASSERT_EQ(playPairs(3), 3);
            advance(3100);
            const std::string map = cSavedProgress::buildMapText(board().m_arrMap);
            const int level = run().m_iLevel, score = run().m_iScore, lives = run().m_iLife;
            const int coins = cCampaignEconomy::getInstance()->m_iCoin, time = run().m_iTime;
            ASSERT_LT(time, cCampaignRun::levelSeconds(level)); // the clock ran

            if (inBackground)
                endedInTheBackgroundAndRestart();
            else
                closeAndRestart();
            ASSERT_TRUE(tap("btnPlay"));
            ASSERT_TRUE(shown("pnContinue"));
            ASSERT_TRUE(tap("btnContinue"));
            ASSERT_EQ(layout(), "uiClassicMode.json");
            EXPECT_EQ(cSavedProgress::buildMapText(board().m_arrMap), map);
            EXPECT_EQ(label("bmlLevel"), std::to_string(level));
            EXPECT_EQ(label("bmlScore"), std::to_string(score));
            EXPECT_EQ(label("bmlLife"), std::to_string(lives));
            EXPECT_EQ(label("bmlCoin"), std::to_string(coins));
            EXPECT_EQ(timeLeft(), time);
        }
}

TEST_F(PlaySceneTest, ClosingAwayFromALevelLeavesTheSaveAsItWas)
{
    // On the pause menu and on the main menu after it the pause has saved the level, and the
    // clock stands still: closing writes nothing.
    const auto settingsFile = [&] {
        std::ifstream in(dataFolder() / AppDelegate::SETTINGS_FILE, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    play();
    ASSERT_EQ(playPairs(2), 2);
    ASSERT_TRUE(tap("btnPause"));
    const std::string saved = settingsFile();
    closeAndRestart();
    EXPECT_EQ(settingsFile(), saved);

    play();
    ASSERT_EQ(playPairs(1), 1);
    ASSERT_TRUE(tap("btnPause"));
    ASSERT_TRUE(tap("btnMainMenu"));
    const std::string atMenu = settingsFile();
    closeAndRestart();
    EXPECT_EQ(settingsFile(), atMenu);
}

} // namespace
