// The pause menu.
#include "campaign/Scene_InGameMenu.h"

#include "app/cScreenNames.h"
#include "campaign/cProfiler.h"
#include "campaign/cRMSGame.h"
#include "kdx/kdxUtils.h"
#include "toolkit/cUtils.h"

#include "engine/ui/UiHelpers.h"

bool Scene_InGameMenu::init()
{
    if (!initScreen(LAYOUT))
        return false;
    align("btnMusic", 5, 2);
    align("btnSound", 5, 2);
    align("btnResume", 5, 2);
    align("btnMainMenu", 5, 2);
    align("imgBanner", 5, 1);
    updateSoundButtonState();
    kdx::kdxUtils::stopMusic();
    return true;
}

void Scene_InGameMenu::updateSoundButtonState()
{
    kdx::kdxUtils::setSoundButtons(getRoot());
}

bool Scene_InGameMenu::onButton(const std::string& name)
{
    if (name == "btnResume") {
        openScreen(screens::CLASSIC_MODE); // the level goes on where it was
    } else if (name == "btnMainMenu") {
        openScreen(screens::MAIN_MENU); // the level stays in memory
    } else if (name == "btnMusic") {
        kdx::kdxUtils::toggleMusic();
        updateSoundButtonState();
    } else if (name == "btnSound") {
        kdx::kdxUtils::toggleSound();
        updateSoundButtonState();
    }
    return true;
}

void Scene_InGameMenu::onBackKey()
{
    openScreen(screens::CLASSIC_MODE);
    kdx::kdxUtils::playSoundFeedback();
}
