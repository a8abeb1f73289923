// The application frame: launch, the first screen, the screen conventions, background and
// foreground, teardown, and the board engine's host.
#include "app/AppDelegate.h"
#include "app/cAppSession.h"
#include "app/cGameHost.h"
#include "app/cScreen.h"
#include "app/cScreenRegistry.h"
#include "campaign/cCampaignEconomy.h"
#include "campaign/cProfiler.h"
#include "gamekit/cGameKit.h"

#include "toolkit/cBoardView.h"
#include "toolkit/cUtils.h"

#include "engine/backend/headless/Harness.h"
#include "engine/core/Director.h"
#include "engine/platform/RecordingPlatformShell.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Text.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Runs the application frame on a headless harness and reads back what it did. The fixture writes
// a small layout and text table into a temporary resource folder, installs this recording session
// and a recording platform shell, and registers one probe screen. A test then launches the
// delegate or runs the probe's scene itself, steps frames, and checks the session's counters, the
// probe's event list and the effects played. The session, screen registry, profile, gameplay flags
// and board host are shared by the whole process, so they are reset both before and after each
// test.
class RecordingSession final : public cAppSession {
public:
    int background = 0, foreground = 0, frames = 0, teardowns = 0;
    // Not owned. It points at the layer of the latest frame, so read it only while that scene is
    // still running.
    eng::Node* lastLayer = nullptr;
    void enteredBackground() override { ++background; }
    void willEnterForeground() override { ++foreground; }
    void frame(eng::Node* layer) override
    {
        ++frames;
        lastLayer = layer;
    }
    void teardown() override { ++teardowns; }
};

/// A screen made the standard way, recording what reaches it.
class Scene_Probe : public cScreenOf<Scene_Probe> {
public:
    // Static because the tests make the screen through its factory and hold no instance. It
    // therefore outlives each screen, and SetUp has to clear it.
    static inline std::vector<std::string> events;
    // Static because the choice must be made before the instance that reads it exists.
    static inline bool failInit = false;

    bool init() override
    {
        if (failInit)
            return false;
        return initScreen("uiProbe.json");
    }

protected:
    // The result decides whether the click sound follows. btnQuiet returns false, so its press is
    // recorded but makes no sound.
    bool onButton(const std::string& name) override
    {
        events.push_back("button " + name);
        return name != "btnQuiet";
    }
    void onBackKey() override { events.push_back("back"); }
};

// The tests rely on these positions: (200, 200) presses btnPlay, while (500, 400) is outside both
// buttons. The name of the text node is also its id in the text table.
const char* kProbeLayout = R"({
  "version": 1,
  "root": { "type": "Layout", "name": "root", "size": [800, 480], "children": [
    { "type": "Layout", "name": "imgBackground", "size": [800, 480], "anchor": [0.5, 0.5], "position": [400, 240] },
    { "type": "Button", "name": "btnPlay", "size": [100, 50], "position": [200, 200] },
    { "type": "Button", "name": "btnQuiet", "size": [100, 50], "position": [600, 200] },
    { "type": "TextBMFont", "name": "TXT_TITLE", "text": "layout title", "position": [400, 400] }
  ]}
})";

class AppFrame : public ::testing::Test {
protected:
    // The members are already built here, so the harness knows the folder before it has files in
    // it. They only need to be there before a screen is made.
    AppFrame()
    {
        std::ofstream(m_resources.path() / "uiProbe.json") << kProbeLayout;
        // An ofstream does not create folders. Without this the text table would silently not be
        // written.
        std::filesystem::create_directories(m_resources.path() / "text");
        std::ofstream(m_resources.path() / "text" / "text.xml")
            << R"(<params><text id="TXT_TITLE" en="Title" vi="Tiêu đề"/></params>)";
    }
    void SetUp() override
    {
        cAppSession::install(&m_session);
        cProfiler::getInstance()->resetToDefaults();
        gamekit::cGameKit::bInGamePlay = gamekit::cGameKit::m_bShowIGM = gamekit::cGameKit::bInActionPhase = false;
        Scene_Probe::events.clear();
        Scene_Probe::failInit = false;
        // Drops any table an earlier test loaded, whose folder was a different one.
        cUtils::unloadTextTable();
        // Language 0 is English, which is why the title is expected as "Title".
        cUtils::setLanguage(0);
        cScreenRegistry::add("Probe", &Scene_Probe::createScene);
        eng::SettingsStore::getInstance().open(m_harness.dataFolder() / "settings.xml");
    }
    void TearDown() override
    {
        cScreenRegistry::remove("Probe");
        // Only the launch test adds this screen. Left behind, it would start in place of the probe
        // at the next launch.
        cScreenRegistry::remove(AppDelegate::FIRST_SCREEN);
        // The session is a member of the fixture and dies right after this, so the installed
        // pointer must not outlive it.
        cAppSession::install(nullptr);
        cProfiler::getInstance()->resetToDefaults();
        gamekit::cGameKit::bInGamePlay = gamekit::cGameKit::m_bShowIGM = false;
        cUtils::unloadTextTable();
        cKovalo::getInstance()->setHost(nullptr);
    }
    // Runs while the harness member is being initialised, so it may read only members declared
    // before it.
    eng::Harness::Options options() const
    {
        eng::Harness::Options o;
        o.resources = m_resources.path();
        return o;
    }

    // The order of these members matters. The folder comes before the harness whose options name
    // it, and the shell before the scope that installs it; destruction runs the other way round.
    testutil::TempDir m_resources;
    eng::Harness m_harness{options()};
    RecordingSession m_session;
    eng::RecordingPlatformShell m_shell;
    eng::ScopedPlatformShell m_scopedShell{m_shell};
};

} // namespace

TEST_F(AppFrame, LaunchRunsTheFirstRegisteredScreenAndSetsTheScreenUp)
{
    AppDelegate app;
    ASSERT_TRUE(app.applicationDidFinishLaunching());
    m_harness.step(1);
    eng::Director& d = eng::Director::getInstance();
    EXPECT_EQ(d.getDesignSize(), eng::Size(800, 480));
    EXPECT_EQ(d.getVisibleSize(), eng::Size(800, 480));
    EXPECT_DOUBLE_EQ(d.getAnimationInterval(), 1.0 / 60);
    ASSERT_NE(m_harness.find("btnPlay"), nullptr); // the probe is the only screen registered
    EXPECT_EQ(m_shell.count("registerServices"), 1);
    EXPECT_EQ(&cKovalo::getInstance()->host(), &cGameHost::getInstance());

    // The logo screen, once registered, is the one that starts.
    cScreenRegistry::add(AppDelegate::FIRST_SCREEN, [] {
        auto scene = eng::Scene::create();
        scene->setName("logo");
        return scene;
    });
    // A second launch in the same process, with the probe still registered, shows that the named
    // first screen takes precedence over it.
    AppDelegate again;
    again.applicationDidFinishLaunching();
    m_harness.step(1);
    ASSERT_NE(d.getRunningScene(), nullptr);
    EXPECT_EQ(d.getRunningScene()->getName(), "logo");
}

TEST_F(AppFrame, ScreenConventions)
{
    m_harness.runScene(Scene_Probe::createScene());
    // Localised, wired, and stepping the socket client every frame.
    EXPECT_EQ(m_harness.find<eng::ui::TextBMFont>("TXT_TITLE")->getString(), "Title");
    // Running the scene may already have stepped frames, so only the difference is compared.
    const int framesBefore = m_session.frames;
    m_harness.step(3);
    EXPECT_EQ(m_session.frames - framesBefore, 3);
    EXPECT_NE(dynamic_cast<Scene_Probe*>(m_session.lastLayer), nullptr);

    // Empties the record of sounds so that the comparison below sees only those of the two taps.
    m_harness.audio().clear();
    ASSERT_TRUE(m_harness.tap("btnPlay"));
    ASSERT_TRUE(m_harness.tap("btnQuiet"));
    EXPECT_EQ(Scene_Probe::events, (std::vector<std::string>{"button btnPlay", "button btnQuiet"}));
    // The click follows the button unless the screen declines it.
    EXPECT_EQ(m_harness.audio().effectsPlayed(), (std::vector<std::string>{"sounds/sfxSelectCard.wav"}));

    // A touch released outside the button does nothing.
    m_harness.touchDown(200, 200);
    m_harness.touchMove(500, 400);
    m_harness.touchUp(500, 400);
    EXPECT_EQ(Scene_Probe::events.size(), 2u);

    // The first Enter presses the screen's default button (Play); of the other keys only the
    // back key reaches the screen.
    m_harness.key(eng::KeyCode::Enter);
    m_harness.step(1);
    EXPECT_EQ(Scene_Probe::events.back(), "button btnPlay");
    m_harness.key(eng::KeyCode::Menu);
    m_harness.key(6);
    EXPECT_EQ(Scene_Probe::events.back(), "back");
    // Two taps, Enter and the back key make four. The Menu key therefore added nothing.
    EXPECT_EQ(Scene_Probe::events.size(), 4u);
}

TEST_F(AppFrame, AScreenWhoseInitFailsGivesNoLayer)
{
    Scene_Probe::failInit = true;
    EXPECT_EQ(Scene_Probe::create(), nullptr);
    // The factory still returns a scene when the layer could not be made; the scene is just empty.
    auto scene = Scene_Probe::createScene();
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
}

TEST_F(AppFrame, BackgroundDuringALevelComesBackPaused)
{
    AppDelegate app;
    app.applicationDidFinishLaunching();
    m_harness.step(1);
    eng::Director& d = eng::Director::getInstance();

    gamekit::cGameKit::bInGamePlay = true;
    // Moves the clock on, so that the time of leaving differs from the time of launch.
    m_harness.advance(5000);
    const int64_t leftAt = eng::clock().nowMillis();
    app.applicationDidEnterBackground();
    EXPECT_FALSE(d.isAnimating());
    EXPECT_TRUE(gamekit::cGameKit::m_bShowIGM);
    EXPECT_EQ(m_session.background, 1);
    EXPECT_EQ(cProfiler::getInstance()->m_iBackgroundTime, leftAt);

    // Nothing runs while in the background.
    const int framesBefore = m_session.frames;
    m_harness.step(10);
    EXPECT_EQ(m_session.frames, framesBefore);

    app.applicationWillEnterForeground();
    EXPECT_TRUE(d.isAnimating());
    EXPECT_EQ(m_session.foreground, 1);
    m_harness.step(1);
    // Exactly one more frame: the ten steps spent in the background are not made up on return.
    EXPECT_EQ(m_session.frames, framesBefore + 1);
    EXPECT_TRUE(m_bShowIGM); // for the play scene to act on, through either name
}

TEST_F(AppFrame, BackgroundOnAMenuChangesNothingOnReturn)
{
    AppDelegate app;
    app.applicationDidFinishLaunching();
    // Outside a level the pause flag must stay as SetUp left it, which is what separates this case
    // from the previous test.
    gamekit::cGameKit::bInGamePlay = false;
    app.applicationDidEnterBackground();
    app.applicationWillEnterForeground();
    EXPECT_FALSE(gamekit::cGameKit::m_bShowIGM);
    EXPECT_FALSE(gamekit::cGameKit::bInGamePlay);
    EXPECT_TRUE(eng::Director::getInstance().isAnimating());
}

TEST_F(AppFrame, TheEndOfTheGameTearsTheConnectionDown)
{
    AppDelegate app;
    app.applicationDidFinishLaunching();
    m_harness.step(1);
    // Launching and running must not tear anything down; only the end of the Director does.
    EXPECT_EQ(m_session.teardowns, 0);
    eng::Director::getInstance().end();
    m_harness.step(1);
    EXPECT_TRUE(eng::Director::getInstance().hasEnded());
    EXPECT_EQ(m_session.teardowns, 1);
}

TEST_F(AppFrame, TheBoardEnginesHostIsTheGame)
{
    cGameHost& host = cGameHost::getInstance();
    cProfiler* profile = cProfiler::getInstance();

    // Changing the profile between two calls shows that the host reads it at each call and keeps
    // no copy.
    profile->m_bBotOpponent = true;
    EXPECT_TRUE(host.isBotOpponent());
    profile->m_bBotOpponent = false;
    EXPECT_FALSE(host.isBotOpponent());

    // The board stands where a play scene opening now places it: on the Director's visible
    // area, 800 x 480 here.
    EXPECT_EQ(cBoardView::onShow().originX(), -20);
    // The board is 840 x 480, so x is (800 - 840) / 2 = -20 and y is (480 - 480) / 2 + 15 = 15.
    EXPECT_EQ(cBoardView::onShow().originY(), 15);

    host.playSound("sounds/sfxEat.wav");
    // With sound off the second effect is dropped, so only the first one is in the list below.
    profile->m_bSound = false;
    host.playSound("sounds/sfxWrong.wav");
    EXPECT_EQ(m_harness.audio().effectsPlayed(), (std::vector<std::string>{"sounds/sfxEat.wav"}));

    // Coin changes save the progress of the process.
    cGameHost::install();
    const int coins = cCampaignEconomy::getInstance()->m_iCoin;
    cCampaignEconomy::getInstance()->increaseCoin(5);
    // A second store reads the file itself, so the check passes only if the change reached the
    // disk. The default of -1 would show an absent key.
    eng::SettingsStore reread(m_harness.dataFolder() / "settings.xml");
    EXPECT_EQ(reread.getInt("RMS_COIN", -1), coins + 5);
    // Put back by hand, because the fixture resets the profile but not the shared economy.
    cCampaignEconomy::getInstance()->m_iCoin = coins;
}
