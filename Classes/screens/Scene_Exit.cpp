// The exit screen.
#include "screens/Scene_Exit.h"

#include "app/cScreenNames.h"
#include "gamekit/cGameKit.h"

#include "engine/core/Director.h"
#include "engine/platform/PlatformShell.h"
#include "engine/storage/SettingsStore.h"

bool Scene_Exit::init()
{
    if (!initScreen(LAYOUT, Localize::Light))
        return false;
    eng::platformShell().hideBanner();
    return true;
}

bool Scene_Exit::onButton(const std::string& name)
{
    if (name == "btnExit") {
        // Progress and settings are saved at the moments they change; the flush only makes
        // sure that the settings file on disk holds the last of them before the loop stops.
        eng::SettingsStore::getInstance().flush();
        eng::Director::getInstance().end();
    } else if (name == "btnCancel") {
        openScreen(screens::MAIN_MENU);
    }
    return true;
}

void Scene_Exit::onBackKey()
{
    openScreen(screens::MAIN_MENU);
    gamekit::cGameKit::playSoundFeedback();
}
