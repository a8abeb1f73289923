// The application frame.
#include "app/AppDelegate.h"

#include "app/cAppSession.h"
#include "app/cGameHost.h"
#include "app/cScreenNames.h"
#include "app/cScreenRegistry.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/System.h"
#include "gamekit/cGameKit.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlatformShell.h"
#include "engine/storage/SettingsStore.h"

bool AppDelegate::applicationDidFinishLaunching()
{
    eng::Director& director = eng::Director::getInstance();
    director.setDesignResolution(DESIGN_WIDTH, DESIGN_HEIGHT, eng::ResolutionPolicy::KeepProportions);
    director.setAnimationInterval(1.0 / 60);

    // The host program may have opened the settings already (tests, tools); otherwise they
    // live in the data folder.
    eng::SettingsStore& settings = eng::SettingsStore::getInstance();
    if (settings.getFilePath().empty())
        settings.open(eng::FileUtils::getInstance().getDataFolder() / SETTINGS_FILE);

    cGameHost::install();

    // The start-up logo loads the settings and the progress and leads to the main menu. A build
    // without it opens the main menu at once, so the loading happens here instead.
    eng::RefPtr<eng::Scene> first = cScreenRegistry::create(FIRST_SCREEN);
    if (!first) {
        cSavedProgress::getInstance()->loadConfig();
        cSavedProgress::getInstance()->load();
        first = cScreenRegistry::create(screens::MAIN_MENU);
    }
    if (!first) {
        const auto names = cScreenRegistry::names();
        if (!names.empty())
            first = cScreenRegistry::create(names.front());
    }
    if (!first) {
        eng::logError("application: no screen is registered, nothing to show");
        first = eng::Scene::create();
    }
    director.runWithScene(first);

    initApp();
    return true;
}

void AppDelegate::initApp()
{
    eng::platformShell().registerServices();
    eng::Director::getInstance().addEndCallback(&AppDelegate::deinitApp);
}

void AppDelegate::deinitApp()
{
    cAppSession::current().teardown();
}

void AppDelegate::applicationDidEnterBackground()
{
    eng::Director::getInstance().stopAnimation();
    if (gamekit::cGameKit::bInGamePlay)
        gamekit::cGameKit::m_bShowIGM = true; // the level comes back paused
    cAppSession::current().enteredBackground();
    // A system may end an app in the background without a word: the level is kept now.
    cSavedProgress::getInstance()->saveLevelUnderWay();
    cProfiler::getInstance()->m_iBackgroundTime = gamekit::System::currentTimeMillis();
}

void AppDelegate::applicationWillTerminate()
{
    // The window closed, a signal, the session's end: the level is kept as on going to the
    // background, so the next start continues it.
    cSavedProgress::getInstance()->saveLevelUnderWay();
}

void AppDelegate::applicationWillEnterForeground()
{
    eng::Director::getInstance().startAnimation();
    cAppSession::current().willEnterForeground();
}
