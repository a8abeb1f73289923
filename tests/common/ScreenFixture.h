// The screen test fixture: the game launched headless as a player gets it, in a fresh temporary
// data folder, with a recording platform shell and audio, and every process-wide object of the
// game put back as a new process has it. Tests drive it as a player does:
//
//   class MainMenuTest : public screentest::ScreenTest {};
//   TEST_F(MainMenuTest, PlayDealsLevelOne) {
//       EXPECT_EQ(layout(), "uiMainMenu.json");
//       ASSERT_TRUE(tap("btnPlay"));
//       EXPECT_EQ(layout(), "uiClassicMode.json");
//       EXPECT_EQ(label("bmlLevel"), "1");
//   }
//
// The session never opens a connection: the stored server list is empty unless the test starts
// a server on a free port and calls pointServerAt. restart() is a new launch over the same data
// folder (only what was flushed survives).
#pragma once

#include "app/AppDelegate.h"
#include "app/cAppSession.h"
#include "app/cGameHost.h"
#include "app/cGameScreens.h"
#include "app/cScreen.h"
#include "battle/cBattleClock.h"
#include "battle/cBattleScores.h"
#include "board/cKovalo.h"
#include "campaign/cCampaignEconomy.h"
#include "campaign/cCampaignRun.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/cGameKit.h"
#include "network/cDataServer.h"
#include "network/cGameUser.h"
#include "network/cWebSocket.h"
#include "toolkit/cBoardView.h"
#include "toolkit/cEffect.h"
#include "toolkit/cUtils.h"

#include "engine/backend/headless/Harness.h"
#include "engine/core/Director.h"
#include "engine/core/TaskQueue.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/RecordingPlatformShell.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Text.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace screentest {

/// Every process-wide object of the game as a new process finds it: no session, socket or data
/// sheets, the profile and the board at their defaults, no effect running, the toolkit's flags
/// clear, the text table unread, the game's own session interface.
inline void resetGameSingletons()
{
    cWebSocket::destroyInstance();
    cGameUser::destroyInstance();
    cDataServer::destroyInstance();
    cProfiler::getInstance()->resetToDefaults();
    cKovalo::resetInstance();
    cCampaignRun::resetInstance();
    cCampaignEconomy::resetInstance();
    cBattleScores::resetInstance();
    cBattleClock::resetInstance();
    cEffect::getInstance()->reset();
    gamekit::cGameKit::bInGamePlay = false;
    gamekit::cGameKit::m_bShowIGM = false;
    gamekit::cGameKit::bInActionPhase = false;
    gamekit::cGameKit::sCurrentMusic.clear();
    cUtils::unloadTextTable();
    cUtils::setLanguage(0);
    cAppSession::install(nullptr);
    // A web request still in flight would answer into the next test.
    eng::HttpClient::destroyInstance();
    eng::mainQueue().clear();
}

class ScreenTest : public ::testing::Test {
protected:
    /// The device reports no network, so the start-up screen asks no web service; a test that
    /// starts one sets shell().network in its constructor or beforeLaunch.
    ScreenTest() { m_shell.network = false; }
    /// Launches the game (a test that overrides SetUp calls this one first).
    void SetUp() override { launch(); }
    ~ScreenTest() override
    {
        m_harness.reset();
        resetGameSingletons();
        eng::SettingsStore::getInstance().clear();
    }

    /// The player's data folder (settings.xml and the rest), kept across restart().
    const std::filesystem::path& dataFolder() const { return m_data.path(); }

    /// Whether a launch waits on the start-up logo until it has led to the next screen (the
    /// main menu), as most tests want; logo tests set it false before SetUp.
    bool m_bPassLogo = true;
    /// The window the next launch (restart) runs in; unset: 800 x 480, or KOVALO_SCREENSHOT_SIZE.
    std::optional<std::pair<int, int>> m_windowSize;

    /// Called before each launch, with the settings open and still untouched by the game: a
    /// test can put saved values in place (a device language, a saved campaign).
    virtual void beforeLaunch(eng::SettingsStore&) { }

    /// A new launch of the game over the same data folder: the screens gone, every singleton
    /// reset, the settings read back from the file, then the launch as the desktop program
    /// does it (AppDelegate with every screen registered).
    void restart()
    {
        m_harness.reset();
        launch();
    }

    // --- What the player sees ----------------------------------------------------------------

    eng::Harness& h() { return *m_harness; }
    eng::RecordingPlatformShell& shell() { return m_shell; }
    eng::RecordingAudio& audio() { return m_harness->audio(); }

    /// The screen on show (the first cScreen layer of the running scene), or nullptr.
    cScreen* screen() const
    {
        eng::Scene* scene = m_harness->scene();
        if (!scene)
            return nullptr;
        for (const auto& child : scene->getChildren())
            if (auto* s = dynamic_cast<cScreen*>(child.get()))
                return s;
        return nullptr;
    }
    /// The layout file of the screen on show ("uiMainMenu.json"), or "" when none.
    std::string layout() const
    {
        const cScreen* s = screen();
        return s ? s->getLayoutFile() : std::string();
    }
    /// The text of a bitmap-font or plain label; "<no label NAME>" when there is none.
    std::string label(std::string_view name) const
    {
        if (auto* bm = m_harness->find<eng::ui::TextBMFont>(name))
            return bm->getString();
        if (auto* text = m_harness->find<eng::ui::Text>(name))
            return text->getString();
        return "<no label " + std::string(name) + ">";
    }
    bool shown(std::string_view name) const { return m_harness->isShown(name); }

    // --- What the player does ----------------------------------------------------------------

    /// Taps the named widget (press and release on its centre) and steps one frame, so that a
    /// scene change it asks for has happened. False when it is missing or hidden.
    bool tap(std::string_view name) { return m_harness->tap(name) && (m_harness->step(1), true); }
    /// Taps the centre of a board cell (row 0 at the bottom, column 0 at the left, ring
    /// included) and steps one frame.
    void tapCell(int row, int col)
    {
        const cBoardView view = cBoardView::onShow();
        m_harness->touch(float(view.centreX(col)), float(view.centreY(row)));
        m_harness->step(1);
    }
    /// The back key, then one more frame for a scene change.
    void back()
    {
        m_harness->key(cScreen::KEY_BACK);
        m_harness->step(1);
    }
    void step(int frames = 1) { m_harness->step(frames); }
    /// The app goes to the background for `ms` milliseconds and comes back, as the platform
    /// shell reports it to the application frame; then one frame.
    void toBackgroundAndBack(int64_t ms = 1000)
    {
        AppDelegate app;
        app.applicationDidEnterBackground();
        m_harness->clock().advanceMillis(ms);
        app.applicationWillEnterForeground();
        m_harness->step(1);
    }
    void advance(int64_t ms) { m_harness->advance(ms); }
    /// The window is closed (or the process told to end), as the desktop loop reports it to the
    /// application frame; then a new launch over the same data folder.
    void closeAndRestart()
    {
        AppDelegate app;
        app.applicationWillTerminate();
        restart();
    }
    /// The app goes to the background and the system ends it there without a word; then a new
    /// launch over the same data folder.
    void endedInTheBackgroundAndRestart()
    {
        AppDelegate app;
        app.applicationDidEnterBackground();
        restart();
    }

    // --- Keys and gamepad (what they press goes through the key focus as a tap) ---------------

    /// Presses and releases a key, then one more frame: the tap a key makes, and a scene change
    /// it asks for, have happened.
    void key(eng::KeyCode code)
    {
        m_harness->key(code);
        m_harness->step(1);
    }
    /// The name of the button the key focus of the screen on show holds ("" when none).
    std::string focused() const
    {
        const cScreen* s = screen();
        const eng::Node* n = s && s->keyFocus() ? s->keyFocus()->focused() : nullptr;
        return n ? n->getName() : std::string();
    }
    /// Presses Tab until the named button has the focus; false when it never gets it.
    bool tabTo(std::string_view name)
    {
        for (int i = 0; i < 64; ++i) {
            if (focused() == name && eng::Director::getInstance().isKeyboardNavigation())
                return true;
            key(eng::KeyCode::Tab);
        }
        return false;
    }
    /// Tabs to the named button and presses Enter on it, as a keyboard player does.
    bool press(std::string_view name) { return tabTo(name) && (key(eng::KeyCode::Enter), true); }

    /// Removes one joinable pair the way a player who sees it does: asks the board for its hint
    /// pair and taps both tiles. False when the board has no pair to play.
    bool playHintPair()
    {
        cKovalo* board = cKovalo::getInstance();
        if (board->isEnd(board->m_arrMap))
            return false;
        const int c1 = board->m_iHintCol1, r1 = board->m_iHintRow1;
        const int c2 = board->m_iHintCol2, r2 = board->m_iHintRow2;
        tapCell(r1, c1);
        tapCell(r2, c2);
        return true;
    }

    /// Switches the language as the options screen does (profile, text table) without saving.
    void useLanguage(int language)
    {
        cProfiler::getInstance()->m_iLanguageId = language;
        cUtils::setLanguage(language);
    }

    /// Saves a picture of the screen on show as `<name>_<en|vi>.png` into the folder named by
    /// KOVALO_SCREENSHOT_DIR (docs/screenshots when making the project's pictures), else into
    /// the build folder's screenshots/.
    void shot(const std::string& name)
    {
        std::filesystem::path folder;
        if (const char* dir = std::getenv("KOVALO_SCREENSHOT_DIR"); dir && *dir)
            folder = dir;
        else
            folder = std::filesystem::path(KOVALO_BINARY_DIR) / "screenshots";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        std::string file = name + "_" + cUtils::getLanguageName(cUtils::getCurrentLanguage());
        if (const auto size = screenshotSize())
            file += "_" + std::to_string(size->first) + "x" + std::to_string(size->second);
        file += ".png";
        EXPECT_TRUE(m_harness->screenshot(folder / file)) << file;
    }

    // --- The server ----------------------------------------------------------------------------

    /// Points the stored server list at a server the test started on 127.0.0.1:`port`; the
    /// socket client is made again from it.
    void pointServerAt(int port)
    {
        eng::SettingsStore& s = eng::SettingsStore::getInstance();
        s.setString(cWebSocket::KEY_SERVER_LINKS, "127.0.0.1:" + std::to_string(port));
        s.flush();
        cWebSocket::destroyInstance();
    }

private:
    void launch()
    {
        // The harness first: its manual clock is the one the board's first deal stamps its time
        // with (the level timer counts from that stamp).
        m_harness.emplace();
        // KOVALO_SCREENSHOT_SIZE=1100x500: the whole session in a window of that size (the
        // pictures of other window shapes); the screenshots' names end in the size.
        if (const auto size = m_windowSize ? m_windowSize : screenshotSize())
            m_harness->setWindowSize(size->first, size->second);
        resetGameSingletons();
        eng::FileUtils::getInstance().setDataFolder(m_data.path());
        eng::SettingsStore& s = eng::SettingsStore::getInstance();
        s.open(m_data.path() / AppDelegate::SETTINGS_FILE);
        // An empty list: the socket client has nowhere to go, so no test reaches a server it did
        // not start (the game's default list, cWebSocket::DEFAULT_SERVERS, names the local one).
        if (!s.contains(cWebSocket::KEY_SERVER_LINKS))
            s.setString(cWebSocket::KEY_SERVER_LINKS, "");
        beforeLaunch(s);
        s.flush();
        registerGameScreens();
        AppDelegate app;
        app.applicationDidFinishLaunching();
        m_harness->step(1);
        if (m_bPassLogo)
            for (int waited = 0; layout() == LOGO_LAYOUT && waited < 10'000; waited += 100)
                m_harness->advance(100);
    }

    static std::optional<std::pair<int, int>> screenshotSize()
    {
        const char* text = std::getenv("KOVALO_SCREENSHOT_SIZE");
        int w = 0, h = 0;
        if (!text || std::sscanf(text, "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0)
            return std::nullopt;
        return std::pair{w, h};
    }

    static constexpr const char* LOGO_LAYOUT = "uiLogo.json";
    testutil::TempDir m_data{"screens"};
    eng::RecordingPlatformShell m_shell;
    eng::ScopedPlatformShell m_scopedShell{m_shell};
    std::optional<eng::Harness> m_harness;
};

} // namespace screentest
