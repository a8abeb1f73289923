// The options, help, theme and exit screens as a player uses them.
#include "MenusFixture.h"
#include "campaign/cCampaignEconomy.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"

#include <set>

namespace {

using namespace std::string_literals;

// Drives the options, help, theme and exit screens through their buttons and the back action, then
// checks what a player would notice: labels, pictures, sounds, links and the screen on show. A
// test usually opens a screen by its registered name, taps, and reads the result from the scene
// tree, from the audio and shell records, or from the profile and settings singletons. Those
// records pile up, so a test clears them after opening a screen and before the taps it wants to
// count. Where a choice has to last, the test restarts the game and reads the values again, which
// shows they were saved and not just held in memory.
class SideScreensTest : public menustest::MenusTest {
protected:
    // A missing button gives the text "<no button>" rather than a null dereference, so the
    // caller's comparison fails with a readable message.
    std::string picture(const char* button)
    {
        auto* b = h().find<eng::ui::Button>(button);
        return b ? b->getNormalTexturePath() : "<no button>";
    }
    /// The pictures of the sprites among the children of `parent` (tiles, markers).
    static std::vector<std::string> spritePictures(const eng::Node* parent)
    {
        std::vector<std::string> pictures;
        // Direct children only, in child order; sprites nested deeper are not found, and a sprite
        // without a texture is skipped. Callers therefore pass the node that holds the tiles
        // itself, such as a help page or "imgBoard".
        for (const auto& child : parent->getChildren())
            if (auto* sprite = dynamic_cast<const eng::Sprite*>(child.get()); sprite && sprite->getTexture())
                pictures.push_back(sprite->getTexture()->getName());
        return pictures;
    }
    eng::Node* node(const char* name) { return h().find(name); }
    /// Button clicks heard so far.
    int clicks()
    {
        int n = 0;
        // The comparison binds tighter than the addition, so each matching effect adds 1 and any
        // other adds 0. The count runs from the last clear of the audio record.
        for (const std::string& e : audio().effectsPlayed())
            n += e == "sounds/sfxSelectCard.wav";
        return n;
    }
    /// Whether the main menu is on show (or the empty stand-in of a build without it).
    bool onMainMenu() { return layout() == "uiMainMenu.json" || (h().scene() && screen() == nullptr); }
};

// --- Options -------------------------------------------------------------------------------

TEST_F(SideScreensTest, MusicSwitchRotatesTheTitleTracksWithoutAClick)
{
    // Fixes the starting point of the rotation: from track 0 the first switch-on must give
    // musTitle1, and the fourth comes round to musTitle.
    cProfiler::getInstance()->m_iMusicTrack = 0;
    open(screens::OPTION);
    EXPECT_EQ(picture("btnMusic"), "button_music.png");
    audio().clear();

    ASSERT_TRUE(tap("btnMusic"));
    EXPECT_FALSE(audio().isMusicPlaying());
    EXPECT_EQ(picture("btnMusic"), "button_music_off.png");
    // The fallback of true makes a missing key fail here, so passing means that false was really
    // written.
    EXPECT_FALSE(eng::SettingsStore::getInstance().getBool(cSavedProgress::KEY_MUSIC, true)) << "saved at once";

    const char* expected[]
        = {"sounds/musTitle1.wav", "sounds/musTitle2.wav", "sounds/musTitle3.wav", "sounds/musTitle.wav"};
    // Music is off when each round starts. The first tap switches it on with the next track, the
    // second switches it off again, so one round moves the rotation on by exactly one.
    for (const char* track : expected) {
        SCOPED_TRACE(track);
        ASSERT_TRUE(tap("btnMusic"));
        EXPECT_EQ(picture("btnMusic"), "button_music.png");
        EXPECT_TRUE(audio().isMusicPlaying());
        EXPECT_EQ(audio().currentMusic(), track);
        EXPECT_TRUE(audio().isMusicLooping());
        ASSERT_TRUE(tap("btnMusic"));
        EXPECT_FALSE(audio().isMusicPlaying());
    }
    // Covers all nine taps on the switch, since the record was cleared just before the first of
    // them.
    EXPECT_EQ(clicks(), 0);
}

TEST_F(SideScreensTest, SoundSwitchConfirmsOnlyWhenSwitchedOn)
{
    open(screens::OPTION);
    audio().clear();
    ASSERT_TRUE(tap("btnSound"));
    EXPECT_EQ(picture("btnSound"), "button_sound_off.png");
    EXPECT_TRUE(audio().effectsPlayed().empty());
    EXPECT_FALSE(eng::SettingsStore::getInstance().getBool(cSavedProgress::KEY_SOUND, true));
    ASSERT_TRUE(tap("btnHelp")); // buttons are silent while sound is off
    EXPECT_TRUE(audio().effectsPlayed().empty());
    back();

    ASSERT_TRUE(showing("uiOption.json"));
    ASSERT_TRUE(tap("btnSound"));
    EXPECT_EQ(picture("btnSound"), "button_sound.png");
    // Compares the whole record since the clear, so it also proves that switching off, opening
    // help and going back added nothing: the coin sound is the only effect.
    EXPECT_EQ(audio().effectsPlayed(), std::vector<std::string>{"sounds/sfxCoin.wav"});
}

TEST_F(SideScreensTest, LanguageSwitchRelabelsAtOnceAndSurvivesARestart)
{
    open(screens::OPTION);
    EXPECT_EQ(label("TXT_OPTIONS"), "Options");
    EXPECT_EQ(label("TXT_LANGUAGE_NAME"), "English");
    shot("options");
    ASSERT_TRUE(tap("btnLanguage"));
    EXPECT_EQ(label("TXT_OPTIONS"), "Tùy chọn");
    EXPECT_EQ(label("TXT_LANGUAGE_NAME"), "Tiếng Việt");
    EXPECT_EQ(label("TXT_MORE_GAMES"), "Trò chơi khác");
    shot("options");

    restart();
    EXPECT_EQ(cUtils::getCurrentLanguage(), 1);
    open(screens::OPTION);
    EXPECT_EQ(label("TXT_OPTIONS"), "Tùy chọn");
    // Switches back to English, so the second restart shows that the return to language 0 is saved
    // as well, not only the change away from it.
    ASSERT_TRUE(tap("btnLanguage"));
    restart();
    EXPECT_EQ(cUtils::getCurrentLanguage(), 0);
}

// A stored address is opened only if it is a well-formed web link. Another scheme, a space in the
// address or no stored value at all leads to the base address of the web service instead.
TEST_F(SideScreensTest, PagesOpenThroughTheShellAndOnlyAsWebLinks)
{
    struct Case {
        const char* stored; ///< nullptr: nothing stored
        std::string opened;
    };
    const std::string base = cWebService::baseAddress();
    const Case cases[] = {
        {nullptr, base},
        {"https://kovalo.example/store", "https://kovalo.example/store"},
        {"file:///etc/passwd", base},
        {"javascript:alert(1)", base},
        {"market://details?id=kovalo", base},
        {"https://bad link", base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(default)");
        eng::SettingsStore& s = eng::SettingsStore::getInstance();
        // Both keys get the same value, so the two buttons tapped below must open the same
        // address. With nothing stored the keys are removed, which also wipes what the previous
        // case left behind.
        for (const char* key : {cWebService::KEY_STORE, cWebService::KEY_RATING})
            if (c.stored)
                s.setString(key, c.stored);
            else
                s.remove(key);
        open(screens::OPTION);
        // Cleared after the screen is open, so the two calls expected below can only come from the
        // two taps.
        shell().clear();
        ASSERT_TRUE(tap("btnAbout"));
        ASSERT_TRUE(tap("btnRating"));
        ASSERT_EQ(shell().calls().size(), 2u);
        for (const auto& call : shell().calls()) {
            EXPECT_EQ(call.name, "openMarketLink");
            ASSERT_EQ(call.args.size(), 1u);
            EXPECT_EQ(call.args[0], c.opened);
        }
        // The main menu's fan page is the third of these settings.
        if (c.stored)
            s.setString(cWebService::KEY_FAN_PAGE, c.stored);
        else
            s.remove(cWebService::KEY_FAN_PAGE);
        open(screens::MAIN_MENU);
        shell().clear();
        ASSERT_TRUE(tap("btnFanpage"));
        // The fan page goes out through "openLink", while the two buttons on the options screen
        // use "openMarketLink"; the choice of address is the same for both.
        ASSERT_EQ(shell().count("openLink"), 1);
        EXPECT_EQ(shell().calls().back().args.at(0), c.opened);
    }
    EXPECT_EQ(base, cWebService::DEFAULT_BASE) << "the default web service";
}

TEST_F(SideScreensTest, OptionsLeadToTheMainMenuAndToHelp)
{
    open(screens::OPTION);
    EXPECT_FALSE(shown("bmlID")) << "no server, no id";
    ASSERT_TRUE(tap("btnHelp"));
    EXPECT_TRUE(showing("uiHelp.json"));
    back(); // help opened from the options goes back to them
    EXPECT_TRUE(showing("uiOption.json"));
    ASSERT_TRUE(tap("btnBack"));
    EXPECT_TRUE(onMainMenu()) << layout();
    open(screens::OPTION);
    back();
    EXPECT_TRUE(onMainMenu()) << layout();
}

// --- Help ----------------------------------------------------------------------------------

TEST_F(SideScreensTest, HelpFlipsBetweenItsTwoPages)
{
    open(screens::HELP);
    EXPECT_TRUE(shown("pnPage_01"));
    EXPECT_FALSE(shown("pnPage_02"));
    EXPECT_EQ(label("TXT_HELP_STRAIGHT"), "A straight line");
    shot("help_page1");
    ASSERT_TRUE(tap("btnRight"));
    EXPECT_TRUE(shown("pnPage_02"));
    EXPECT_FALSE(shown("pnPage_01"));
    shot("help_page2");
    // Both arrows wrap: right from page 2 returns to page 1, and left from page 1 goes to page 2.
    ASSERT_TRUE(tap("btnRight"));
    EXPECT_TRUE(shown("pnPage_01"));
    ASSERT_TRUE(tap("btnLeft"));
    EXPECT_TRUE(shown("pnPage_02"));
    ASSERT_TRUE(tap("btnLeft"));
    EXPECT_TRUE(shown("pnPage_01"));

    useLanguage(1);
    open(screens::HELP);
    EXPECT_EQ(label("TXT_HELP_STRAIGHT"), "Đường thẳng");
    shot("help_page1");
    ASSERT_TRUE(tap("btnRight"));
    shot("help_page2");
}

// Pins the drawn boards to exact numbers. Neighbouring cells lie 63 apart, so B's path from x 530
// to 656 spans two columns, and its height of 423 is one row above the tiles at 360.
TEST_F(SideScreensTest, HelpBoardsShowTheirPairsAndHints)
{
    open(screens::HELP);
    eng::Node* page1 = node("pnPage_01");
    eng::Node* page2 = node("pnPage_02");
    ASSERT_TRUE(page1 && page2);
    // Page 1: 6 + 6 + 7 + 6 tiles, one line per straight part of the four paths.
    EXPECT_EQ(spritePictures(page1).size(), 25u);
    // Gathers segments in drawing order, and the comparison below is ordered too: a path drawn
    // from its other end, or boards drawn in another sequence, would fail even if the picture
    // looked the same.
    std::vector<std::pair<eng::Vec2, eng::Vec2>> lines;
    for (const auto& child : page1->getChildren())
        if (auto* d = dynamic_cast<const eng::DrawNode*>(child.get()); d && d->getTag() == 2222)
            for (const auto& shape : d->getShapes()) {
                lines.emplace_back(shape.a, shape.b);
                EXPECT_EQ(shape.radius, 2);
                EXPECT_EQ(shape.color, (eng::Color4F{0, 1, 0, 1}));
            }
    const std::vector<std::pair<eng::Vec2, eng::Vec2>> expected = {
        {{145, 360}, {208, 360}}, // A: straight
        {{530, 360}, {530, 423}}, {{530, 423}, {656, 423}}, {{656, 423}, {656, 360}}, // B: over the top
        {{271, 200}, {271, 137}}, {{271, 137}, {145, 137}}, // C: one turn
        {{530, 200}, {530, 137}}, {{530, 137}, {656, 137}}, {{656, 137}, {656, 74}}, // D: empty row
    };
    EXPECT_EQ(lines, expected);
    ASSERT_NE(page1->getChildByName("cardsB_0_2"), nullptr);
    // The name ends in row and column: row 0, column 2 of board B lies at 530 + 2 * 63 = 656.
    EXPECT_EQ(page1->getChildByName("cardsB_0_2")->getPosition(), eng::Vec2(656, 360));
    // C's path runs along height 137 from x 271 to 145 and so crosses this cell at (208, 137); a
    // tile here would block the path being shown.
    EXPECT_EQ(page1->getChildByName("cardsC_1_1"), nullptr) << "an empty cell has no tile";

    // Page 2: 6 tiles on each board but the last two, which lack one; markers on D's pair.
    const std::vector<std::string> pictures2 = spritePictures(page2);
    // Four boards of tiles plus the two markers, 24 sprites in all; the markers count because they
    // are sprites on the page as well.
    EXPECT_EQ(pictures2.size(), 6u + 6 + 5 + 5 + 2);
    EXPECT_EQ(std::count(pictures2.begin(), pictures2.end(), "selected.png"), 2);
    for (const auto& child : page2->getChildren())
        if (auto* s = dynamic_cast<const eng::Sprite*>(child.get());
            s && s->getTexture()->getName() == "selected.png") {
            EXPECT_TRUE(s->getPosition() == eng::Vec2(570, 147) || s->getPosition() == eng::Vec2(696, 147));
        }
}

// Leaving help means something else while the first-play flag is set: instead of returning to the
// screen before, it clears and saves the flag and starts the campaign.
TEST_F(SideScreensTest, FirstPlayGoesThroughHelpIntoLevelOne)
{
    // What the main menu does for a player who has never played: the help pages first.
    EXPECT_TRUE(cProfiler::getInstance()->m_bFirstPlay);
    gamekit::cGameKit::bInActionPhase = true;
    open(screens::HELP);
    // Set after help has opened, so the level 1 expected below must come from leaving the screen,
    // not from opening it.
    cCampaignRun::getInstance()->m_iLevel = 7;
    back();
    EXPECT_FALSE(cProfiler::getInstance()->m_bFirstPlay);
    EXPECT_FALSE(eng::SettingsStore::getInstance().getBool(cSavedProgress::KEY_FIRST_PLAY, true)) << "saved for good";
    EXPECT_EQ(cCampaignRun::getInstance()->m_iLevel, 1) << "a new campaign from level 1";
    if (cScreenRegistry::has(screens::CLASSIC_MODE)) {
        EXPECT_EQ(layout(), "uiClassicMode.json");
    }
}

// The same path as the test above, but through the real buttons, and then once more after a
// restart to show that help is not put in the way a second time.
TEST_F(SideScreensTest, FirstPlayFromTheMainMenu)
{
    if (!cScreenRegistry::has(screens::CLASSIC_MODE))
        GTEST_SKIP() << "the campaign screens are not part of this build yet";
    ASSERT_EQ(layout(), "uiMainMenu.json");
    ASSERT_TRUE(tap("btnPlay"));
    ASSERT_EQ(layout(), "uiHelp.json");
    ASSERT_TRUE(tap("btnBack"));
    EXPECT_EQ(layout(), "uiClassicMode.json");
    EXPECT_EQ(cCampaignRun::getInstance()->m_iLevel, 1);
    restart();
    ASSERT_EQ(layout(), "uiMainMenu.json");
    ASSERT_TRUE(tap("btnPlay"));
    // The campaign begun before the restart may be offered for continuing; the test accepts the
    // play button with or without that question.
    if (shown("pnContinue")) {
        ASSERT_TRUE(tap("btnContinue"));
    }
    EXPECT_EQ(layout(), "uiClassicMode.json") << "the second play goes straight to the campaign";
}

// --- Themes --------------------------------------------------------------------------------

TEST_F(SideScreensTest, ThemesWrapBothWaysWithFifteenDifferentTilesEach)
{
    open(screens::THEME);
    EXPECT_EQ(label("bmlType"), "11/11");
    shot("theme");
    struct Move {
        const char* button;
        int theme;
    };
    // Starting at 11, the moves cross the seam between 11 and 1 in both directions: right from 11
    // gives 1, and left from 1 gives 11.
    const Move moves[] = {{"btnRight", 1}, {"btnRight", 2}, {"btnLeft", 1}, {"btnLeft", 11}, {"btnLeft", 10},
        {"btnRight", 11}, {"btnRight", 1}};
    for (const Move& m : moves) {
        ASSERT_TRUE(tap(m.button));
        const std::string theme = std::to_string(m.theme);
        EXPECT_EQ(label("bmlType"), theme + "/11");
        const std::vector<std::string> tiles = spritePictures(node("imgBoard"));
        EXPECT_EQ(tiles.size(), 15u);
        EXPECT_EQ(std::set<std::string>(tiles.begin(), tiles.end()).size(), 15u) << "fifteen different tiles";
        // A search limited to position 0 matches only at the start of the name, so for theme 1 a
        // picture under "11/a" does not pass as "1/a".
        for (const std::string& t : tiles)
            EXPECT_EQ(t.rfind(theme + "/a", 0), 0u) << t;
    }
    useLanguage(1);
    open(screens::THEME);
    shot("theme");
}

// Only btnYes takes over the theme being browsed. Leaving by btnBack or by the back action drops
// it, and the next visit starts from the stored theme again.
TEST_F(SideScreensTest, ConfirmedThemeDrawsTheNextBoardsBackKeepsTheOldOne)
{
    open(screens::THEME);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(tap("btnLeft")); // 8
    ASSERT_TRUE(tap("btnBack"));
    EXPECT_EQ(cProfiler::getInstance()->m_iThemeId, 11);
    open(screens::THEME);
    ASSERT_TRUE(tap("btnRight"));
    back();
    EXPECT_EQ(cProfiler::getInstance()->m_iThemeId, 11);
    EXPECT_TRUE(onMainMenu()) << layout();

    open(screens::THEME);
    // Right from 11 goes 1, 2, 3, 4, which also shows that the earlier visits left the starting
    // point at 11.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(tap("btnRight")); // 4
    ASSERT_TRUE(tap("btnYes"));
    EXPECT_TRUE(onMainMenu()) << layout();
    restart();
    EXPECT_EQ(cProfiler::getInstance()->m_iThemeId, 4) << "saved";
    open(screens::HELP);
    // Holds for every sprite because page 1 carries tiles only; page 2 also has "selected.png"
    // markers, which would fail this check.
    for (const std::string& t : spritePictures(node("pnPage_01")))
        EXPECT_EQ(t.rfind("4/a", 0), 0u) << t;
    if (cScreenRegistry::has(screens::CLASSIC_MODE)) {
        open(screens::CLASSIC_MODE);
        int tiles = 0;
        // Searches the whole scene, since the tiles may sit at any depth. It is a std::function
        // because the lambda has to call itself by name.
        std::function<void(const eng::Node*)> walk = [&](const eng::Node* n) {
            if (auto* s = dynamic_cast<const eng::Sprite*>(n); s && s->getTexture()) {
                const std::string& name = s->getTexture()->getName();
                if (name.find("/a") != std::string::npos && name.find(".png") != std::string::npos) {
                    ++tiles;
                    EXPECT_EQ(name.rfind("4/a", 0), 0u) << name;
                }
            }
            for (const auto& c : n->getChildren())
                walk(c.get());
        };
        walk(h().scene());
        // Without this count the test would pass on a scene where no tile was found and no name
        // was ever compared.
        EXPECT_GT(tiles, 0) << "the board is drawn from the chosen theme";
    }
}

// --- Exit ----------------------------------------------------------------------------------

TEST_F(SideScreensTest, ExitAsksAndCancelOrBackReturnToTheMenu)
{
    open(screens::EXIT);
    EXPECT_EQ(label("TXT_EXIT_QUESTION"), "Do you want to quit the game?");
    shot("exit");
    ASSERT_TRUE(tap("btnCancel"));
    EXPECT_TRUE(onMainMenu()) << layout();
    open(screens::EXIT);
    back();
    EXPECT_TRUE(onMainMenu()) << layout();
    // Checked after both ways out, so neither cancelling nor going back has ended the game.
    EXPECT_FALSE(eng::Director::getInstance().hasEnded());

    useLanguage(1);
    open(screens::EXIT);
    EXPECT_EQ(label("TXT_EXIT_QUESTION"), "Bạn có muốn thoát trò chơi?");
    shot("exit");
}

// Changes one value in each place that saves: language and sound in the options, the theme, and
// the campaign's coins. After the exit and a restart all four must still be there.
TEST_F(SideScreensTest, ExitEndsTheGameWithEverythingSaved)
{
    open(screens::OPTION);
    ASSERT_TRUE(tap("btnLanguage"));
    ASSERT_TRUE(tap("btnSound"));
    open(screens::THEME);
    ASSERT_TRUE(tap("btnLeft"));
    ASSERT_TRUE(tap("btnYes"));
    // Written straight into memory, so unlike the choices made through the screens it needs the
    // explicit save that follows.
    cCampaignEconomy::getInstance()->m_iCoin = 123;
    cSavedProgress::getInstance()->save(); // a campaign moment that saves

    // Starts only now, so the check for warnings below covers the exit screen and the shutdown,
    // not the setup above.
    eng::LogCapture log;
    open(screens::EXIT);
    ASSERT_TRUE(tap("btnExit"));
    EXPECT_TRUE(eng::Director::getInstance().hasEnded());
    EXPECT_EQ(h().scene(), nullptr);
    for (const auto& [level, line] : log.lines())
        EXPECT_LT(level, eng::LogLevel::Warn) << line;

    restart();
    EXPECT_EQ(cUtils::getCurrentLanguage(), 1);
    EXPECT_FALSE(cProfiler::getInstance()->m_bSound);
    // One step left from the default theme 11.
    EXPECT_EQ(cProfiler::getInstance()->m_iThemeId, 10);
    EXPECT_EQ(cCampaignEconomy::getInstance()->m_iCoin, 123);
}

} // namespace
