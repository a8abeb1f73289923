// Fitting widgets to the visible area, wiring buttons, the setters by name, music and sound.
#include "campaign/cProfiler.h"
#include "gamekit/cGameKit.h"
#include "toolkit/cUtils.h"

#include "engine/backend/headless/RecordingAudio.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

using gamekit::cGameKit;

namespace {
// Checks the static helpers of cUtils and cGameKit through their effects on real widgets and on a
// recorded audio backend. The fitting tests compare results at the design size with those on a
// wider and taller screen. The widget tests build a small tree from a JSON layout, call a helper
// on its root and look the widgets up again by name. The sound tests share a fixture that puts a
// recorder behind the audio calls, and they read its call list. Music state lives in statics and
// in the profile singleton, so the fixture resets it around each test.
const eng::Size kDesign{800, 480};
// Wide differs from the design by a different factor on each axis: 960 / 800 is 1.2 and 540 / 480
// is 1.125. A helper that mixed up the axes or took the smaller factor would therefore give other
// numbers.
const eng::Size kWide{960, 540};
} // namespace

TEST(Fitting, AlignmentKeepsTheDistanceToTheChosenEdge)
{
    struct Case {
        int h, v;
        eng::Vec2 start;
        eng::Size visible;
        eng::Vec2 expected;
    };
    // The extra room is 160 across and 60 up. Code 5 takes half the width (400 + 80 = 480) and 6
    // all of it (700 + 160 = 860), while 4 takes none. Vertically, 1 takes all the height (440 +
    // 60 = 500), 2 half (240 + 30 = 270) and 3 none.
    const Case cases[] = {
        {5, 1, {400, 440}, kDesign, {400, 440}}, // the design screen changes nothing
        {5, 1, {400, 440}, kWide, {480, 500}}, {6, 3, {700, 40}, kWide, {860, 40}}, {4, 2, {30, 240}, kWide, {30, 270}},
        {6, 1, {790, 470}, kDesign, {790, 470}},
        {0, 9, {123, 45}, kWide, {123, 45}}, // unknown codes leave both coordinates
    };
    for (const Case& c : cases) {
        auto w = eng::ui::Widget::create();
        w->setPosition(c.start);
        cUtils::alignment(w.get(), c.h, c.v, c.visible, kDesign);
        EXPECT_FLOAT_EQ(w->getPositionX(), c.expected.x) << c.h << "," << c.v;
        EXPECT_FLOAT_EQ(w->getPositionY(), c.expected.y) << c.h << "," << c.v;
    }
    // A null widget must be accepted; there is nothing to compare, so returning without a crash is
    // the whole check.
    cUtils::alignment(nullptr, 5, 1, kWide, kDesign);
}

TEST(Fitting, BackgroundCoversAndPanelGrows)
{
    auto bg = eng::ui::ImageView::create();
    bg->setPosition(10, 10);
    // The larger factor, 1.2, goes to both axes, so the picture keeps its shape and leaves no gap:
    // 480 * 1.2 = 576 covers the 540 of height. The position set before is replaced by the middle
    // of the visible area.
    cUtils::backgroundResize(bg.get(), kWide, kDesign);
    EXPECT_FLOAT_EQ(bg->getScaleX(), 1.2f);
    EXPECT_FLOAT_EQ(bg->getScaleY(), 1.2f);
    EXPECT_EQ(bg->getPosition(), eng::Vec2(480, 270));
    // Going back to the design size gives exactly 1.0, which shows that the scale is set afresh
    // and not multiplied onto the previous one.
    cUtils::backgroundResize(bg.get(), kDesign, kDesign);
    EXPECT_FLOAT_EQ(bg->getScaleX(), 1.0f);
    EXPECT_EQ(bg->getPosition(), eng::Vec2(400, 240));

    auto panel = eng::ui::Layout::create();
    panel->setContentSize({300, 200});
    panel->setPosition(5, 6);
    // The content size grows here, not the scale, and by 1.2 on both axes: 300 becomes 360 and 200
    // becomes 240, where the height's own factor would give 225. The position stays, unlike the
    // background's.
    cUtils::panelResize(panel.get(), kWide, kDesign);
    EXPECT_FLOAT_EQ(panel->getContentSize().width, 360);
    EXPECT_FLOAT_EQ(panel->getContentSize().height, 240);
    EXPECT_EQ(panel->getPosition(), eng::Vec2(5, 6));
    // A factor of 1 leaves the panel at 360 and does not bring back 300, so the first size is not
    // recovered by a later call.
    cUtils::panelResize(panel.get(), kDesign, kDesign);
    EXPECT_FLOAT_EQ(panel->getContentSize().width, 360);
}

namespace {
// The dialog's children sit one level below the root's, so a lookup that stopped at direct
// children would miss btnYes and bmlCoin.
const char* kLayout = R"({
  "version": 1,
  "root": { "type": "Layout", "name": "root", "size": [800, 480], "children": [
    { "type": "Button", "name": "btnPlay" },
    { "type": "TextBMFont", "name": "bmlScore", "text": "0" },
    { "type": "Layout", "name": "pnDialog", "children": [
      { "type": "Button", "name": "btnYes" },
      { "type": "ImageView", "name": "imgIcon" },
      { "type": "TextBMFont", "name": "bmlCoin", "text": "0" }
    ]}
  ]}
})";
} // namespace

TEST(Widgets, TouchHandlerReachesEveryButtonAndNothingElse)
{
    auto root = eng::ui::LayoutReader::loadFromString(kLayout, "test");
    ASSERT_TRUE(root);
    // A button under a node that is not a widget is wired too.
    auto plain = eng::makeRef<eng::Node>();
    auto deep = eng::ui::Button::create();
    deep->setName("btnDeep");
    plain->addChild(deep);
    root->addChild(plain);

    // The handler does nothing because the test asks only whether a listener was attached, not
    // what it does.
    cUtils::registerTouchHandle(root.get(), [](eng::ui::Widget*, eng::ui::TouchEventType) {});
    for (const char* name : {"btnPlay", "btnYes", "btnDeep"})
        EXPECT_TRUE(eng::ui::findByName(root.get(), name)->hasTouchEventListener()) << name;
    for (const char* name : {"root", "bmlScore", "pnDialog", "imgIcon"})
        EXPECT_FALSE(eng::ui::findByName(root.get(), name)->hasTouchEventListener()) << name;
    // A null root with an empty handler must simply return.
    cUtils::registerTouchHandle(nullptr, {});
}

TEST(Widgets, SettersByName)
{
    auto root = eng::ui::LayoutReader::loadFromString(kLayout, "test");
    ASSERT_TRUE(root);
    cGameKit::setObjectBitmapText(root.get(), "bmlScore", "1234");
    // The number goes through the integer overload, and bmlCoin is found inside the dialog. The
    // minus sign must survive the conversion.
    cGameKit::setObjectBitmapText(root.get(), "bmlCoin", -7);
    EXPECT_EQ(eng::ui::findByName<eng::ui::TextBMFont>(root.get(), "bmlScore")->getString(), "1234");
    EXPECT_EQ(eng::ui::findByName<eng::ui::TextBMFont>(root.get(), "bmlCoin")->getString(), "-7");
    cGameKit::setObjectBitmapVisible(root.get(), "bmlCoin", false);
    EXPECT_FALSE(eng::ui::findByName(root.get(), "bmlCoin")->isVisible());
    cGameKit::setObjectLayoutVisible(root.get(), "pnDialog", false);
    EXPECT_FALSE(eng::ui::findByName(root.get(), "pnDialog")->isVisible());

    // Names that are not in the layout, or not of the kind, change nothing.
    cGameKit::setObjectBitmapText(root.get(), "bmlNothing", "x");
    // btnPlay exists but is a button, not a bitmap text, so the setter must check the kind before
    // it uses the widget. The same goes for bmlScore below, which is no Layout and has to stay
    // visible.
    cGameKit::setObjectBitmapText(root.get(), "btnPlay", "x");
    cGameKit::setObjectLayoutVisible(root.get(), "bmlScore", false);
    EXPECT_TRUE(eng::ui::findByName(root.get(), "bmlScore")->isVisible());
    cGameKit::setTextureButton(root.get(), "btnMissing", "a.png", "", "");
    cGameKit::setTextureButton(static_cast<eng::ui::Button*>(nullptr), "a.png", "", "");
}

TEST(Widgets, ButtonPicturesWithEmptyNamesKeepTheirState)
{
    const auto previous = eng::FileUtils::getInstance().getResourcesFolder();
    // The folder is a setting of the shared FileUtils instance, so the old one is kept in order to
    // be put back at the end.
    eng::FileUtils::getInstance().setResourcesFolder(KOVALO_RESOURCES_DIR);
    auto button = eng::ui::Button::create();
    button->setName("btnCoin");
    auto root = eng::ui::Layout::create();
    root->addChild(button);
    // The first call finds the button by name and gives all three states a picture; the second
    // takes the button itself and names only the normal one.
    cGameKit::setTextureButton(root.get(), "btnCoin", "icon_coin.png", "btn_round_retry.png", "btn_round_retry.png");
    eng::Texture* pressed = button->getPressedTexture();
    eng::Texture* disabled = button->getDisabledTexture();
    // Without this check, the comparison of the pressed picture below could pass with null on both
    // sides.
    ASSERT_NE(pressed, nullptr);
    cGameKit::setTextureButton(button.get(), "btn_small_yellow_pressed.png", "", "");
    EXPECT_EQ(button->getNormalTexturePath(), "btn_small_yellow_pressed.png");
    // The same texture pointer means that an empty name left the state alone, neither clearing nor
    // reloading it.
    EXPECT_EQ(button->getPressedTexture(), pressed);
    EXPECT_EQ(button->getDisabledTexture(), disabled);
    eng::FileUtils::getInstance().setResourcesFolder(previous);
}

namespace {

/// Own audio and profile switches for one test.
class Sound : public ::testing::Test {
protected:
    void SetUp() override
    {
        eng::setAudio(&m_audio);
        cProfiler::getInstance()->resetToDefaults();
        // This static outlives a test. A title left in it could make playMusic take the track for
        // one already playing.
        cGameKit::sCurrentMusic.clear();
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture and dies with it, so the global pointer must be
        // dropped first.
        eng::setAudio(nullptr);
        cProfiler::getInstance()->resetToDefaults();
        cGameKit::sCurrentMusic.clear();
    }
    int count(eng::RecordingAudio::Call::Kind kind) const
    {
        int n = 0;
        for (const auto& c : m_audio.calls())
            n += c.kind == kind;
        return n;
    }
    eng::RecordingAudio m_audio;
};

using Kind = eng::RecordingAudio::Call::Kind;

} // namespace

TEST_F(Sound, TheTrackThatPlaysGoesOnWithoutAGap)
{
    cGameKit::playMusic("sounds/musTitle2.wav", true);
    cGameKit::playMusic("sounds/musTitle2.wav", true); // the menu after a play scene
    // The second request for the looping track must reach the backend neither as a stop nor as a
    // new start; either would be heard as a gap.
    EXPECT_EQ(count(Kind::PlayMusic), 1);
    EXPECT_EQ(count(Kind::StopMusic), 0);
    EXPECT_EQ(cGameKit::sCurrentMusic, "sounds/musTitle2.wav");
}

TEST_F(Sound, AJingleStillPlayingIsStoppedForTheTitle)
{
    cGameKit::stopMusic(false);
    cGameKit::playMusic("sounds/musWin.wav", false);
    // Calls made up to here are left out by index, so only what the title causes is looked at.
    std::size_t before = m_audio.calls().size();
    cGameKit::playMusic("sounds/musTitle.wav", true);
    // This has to be an ASSERT: the next lines read entries before and before + 1, which exist
    // only if two calls were added. The stop must come ahead of the start.
    ASSERT_EQ(m_audio.calls().size(), before + 2);
    EXPECT_EQ(m_audio.calls()[before].kind, Kind::StopMusic);
    EXPECT_EQ(m_audio.calls()[before + 1].kind, Kind::PlayMusic);
    EXPECT_EQ(m_audio.currentMusic(), "sounds/musTitle.wav");
    EXPECT_TRUE(m_audio.isMusicLooping());

    // A jingle that has ended: the title starts with nothing to stop.
    cGameKit::playMusic("sounds/musWin.wav", false);
    // Marks the jingle as ended in the recorder while the helper's own record is untouched, so the
    // choice to stop or not has to follow what the backend is really playing.
    m_audio.finishMusic();
    before = m_audio.calls().size();
    cGameKit::playMusic("sounds/musTitle.wav", true);
    ASSERT_EQ(m_audio.calls().size(), before + 1);
    EXPECT_EQ(m_audio.calls()[before].kind, Kind::PlayMusic);
}

TEST_F(Sound, SwitchesOffSilenceEverything)
{
    cProfiler::getInstance()->m_bSound = false;
    // With sound off the result is -1 and nothing reaches the backend; with it on, the result is a
    // positive id.
    EXPECT_EQ(cGameKit::playSound("sounds/sfxEat.wav"), -1);
    cGameKit::playSoundFeedback();
    EXPECT_TRUE(m_audio.effectsPlayed().empty());

    cProfiler::getInstance()->m_bSound = true;
    EXPECT_GT(cGameKit::playSound("sounds/sfxEat.wav"), 0);
    cGameKit::playSoundFeedback();
    EXPECT_EQ(m_audio.effectsPlayed(), (std::vector<std::string>{"sounds/sfxEat.wav", "sounds/sfxSelectCard.wav"}));

    cProfiler::getInstance()->m_bMusic = false;
    cGameKit::playMusic("sounds/musTitle.wav", true);
    EXPECT_EQ(count(Kind::PlayMusic), 0);
    // The name must stay empty when music is off. If it were stored, the track would look current
    // although it never started.
    EXPECT_EQ(cGameKit::sCurrentMusic, "");
}

TEST_F(Sound, SwitchingMusicOnMovesToTheNextTitleTrack)
{
    cProfiler* profile = cProfiler::getInstance();
    // Track 3 is the last of four, so the next one wraps to 0. The index is moved first and the
    // track at the new index is played, which is why a second call gives musTitle1.
    profile->m_iMusicTrack = 3;
    cGameKit::playNextTitleMusic();
    EXPECT_EQ(profile->m_iMusicTrack, 0);
    EXPECT_EQ(m_audio.currentMusic(), "sounds/musTitle.wav");
    cGameKit::playNextTitleMusic();
    EXPECT_EQ(m_audio.currentMusic(), "sounds/musTitle1.wav");
    EXPECT_STREQ(cGameKit::getTitleMusic(2), "sounds/musTitle2.wav");
    EXPECT_STREQ(cGameKit::getTitleMusic(3), "sounds/musTitle3.wav");
    // An index past the end falls back to the first track.
    EXPECT_STREQ(cGameKit::getTitleMusic(9), "sounds/musTitle.wav");
}
