// The pause menu.
#include "campaign/Scene_InGameMenu.h"

#include "app/cScreenNames.h"
#include "campaign/cProfiler.h"
#include "campaign/cRMSGame.h"
#include "kdx/kdxUtils.h"
#include "toolkit/cUtils.h"

#include "engine/ui/UiHelpers.h"

namespace {

const char* g_resumeScreen = screens::CLASSIC_MODE;

} // namespace

void Scene_InGameMenu::resumeWith(const char* screen)
{
    g_resumeScreen = screen;
}

void Scene_InGameMenu::resume()
{
    const char* screen = g_resumeScreen;
    g_resumeScreen = screens::CLASSIC_MODE;
    openScreen(screen); // the level goes on where it was
}

bool Scene_InGameMenu::init()
{
    if (!initScreen(LAYOUT))
        return false;
    align("btnMusic", 5, 2);
    align("btnSound", 5, 2);
    align("btnResume", 5, 2);
    align("btnMainMenu", 5, 2);
    align("imgBanner", 5, 1);
    eng::ui::setPicture(getRoot(), "imgBanner",
        std::string("gfx/localize/imgPause_") + cUtils::getLanguageName(cUtils::getCurrentLanguage()) + ".png");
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
        resume();
    } else if (name == "btnMainMenu") {
        g_resumeScreen = screens::CLASSIC_MODE;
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
    resume();
    kdx::kdxUtils::playSoundFeedback();
}
