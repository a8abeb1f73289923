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
    eng::ui::setPicture(getRoot(), "imgBanner",
        std::string("gfx/localize/imgPause_") + cUtils::getLanguageName(cUtils::getCurrentLanguage()) + ".png");
    updateSoundButtonState();
    kdx::kdxUtils::stopMusic();
    return true;
}

void Scene_InGameMenu::updateSoundButtonState()
{
    const cProfiler* profile = cProfiler::getInstance();
    kdx::kdxUtils::setTextureButton(
        getRoot(), "btnMusic", profile->m_bMusic ? "button_music.png" : "button_music_off.png", "", "");
    kdx::kdxUtils::setTextureButton(
        getRoot(), "btnSound", profile->m_bSound ? "button_sound.png" : "button_sound_off.png", "", "");
}

bool Scene_InGameMenu::onButton(const std::string& name)
{
    cProfiler* profile = cProfiler::getInstance();
    if (name == "btnResume") {
        openScreen(screens::CLASSIC_MODE); // the level goes on where it was
    } else if (name == "btnMainMenu") {
        openScreen(screens::MAIN_MENU); // the level stays in memory
    } else if (name == "btnMusic") {
        profile->m_bMusic = !profile->m_bMusic;
        if (profile->m_bMusic)
            kdx::kdxUtils::playNextTitleMusic();
        else
            kdx::kdxUtils::stopMusic();
        updateSoundButtonState();
        cRMSGame::getInstance()->saveConfig();
    } else if (name == "btnSound") {
        profile->m_bSound = !profile->m_bSound;
        if (profile->m_bSound)
            kdx::kdxUtils::playSound("sounds/sfxCoin.wav");
        updateSoundButtonState();
        cRMSGame::getInstance()->saveConfig();
    }
    return true;
}

void Scene_InGameMenu::onBackKey()
{
    openScreen(screens::CLASSIC_MODE);
    kdx::kdxUtils::playSoundFeedback();
}
