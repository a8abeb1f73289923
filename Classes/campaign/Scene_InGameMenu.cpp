// The pause menu.
#include "campaign/Scene_InGameMenu.h"

#include "app/cScreenNames.h"
#include "board/cKovalo.h"
#include "campaign/cProfiler.h"
#include "campaign/cRMSGame.h"
#include "kdx/kdxUtils.h"
#include "toolkit/cSlideSign.h"
#include "toolkit/cUtils.h"

#include "engine/ui/Button.h"

#include "engine/ui/UiHelpers.h"

bool Scene_InGameMenu::init()
{
    if (!initScreen(LAYOUT))
        return false;
    align("btnMusic", 5, 2);
    align("btnSound", 5, 2);
    align("btnResume", 5, 2);
    align("btnRestart", 5, 2);
    align("imgSlide", 5, 2);
    align("btnMainMenu", 5, 2);
    align("imgBanner", 5, 1);
    updateSoundButtonState();
    const cKovalo* board = cKovalo::getInstance();
    if (eng::ui::Widget* frame = find("imgSlide")) {
        const eng::Size size = frame->getContentSize();
        eng::RefPtr<eng::Node> arrows = cSlideSign::createArrows(cSlideSign::slideOf(board->m_iLevel), 46);
        arrows->setPosition(size.width / 2, size.height / 2);
        frame->addChild(arrows);
    }
    if (auto* restart = find<eng::ui::Button>("btnRestart")) {
        // Without a life to pay it looks disabled, and a press says why.
        const bool payable = board->m_iLife >= 1;
        restart->setBright(payable);
        restart->setCascadeColorEnabled(true);
        restart->setColor(payable ? eng::Color3B{255, 255, 255} : eng::Color3B{120, 120, 120});
    }
    kdx::kdxUtils::stopMusic();
    return true;
}

void Scene_InGameMenu::restartLevel()
{
    cKovalo* board = cKovalo::getInstance();
    if (board->m_iLife < 1) {
        kdx::kdxUtils::playSound(REFUSAL_SOUND);
        return;
    }
    board->restartLevel();
    board->m_iLife -= 1;
    cRMSGame::getInstance()->save();
    kdx::kdxUtils::playSound("sounds/sfxLoseLife.wav");
    openScreen(screens::CLASSIC_MODE);
}

void Scene_InGameMenu::updateSoundButtonState()
{
    kdx::kdxUtils::setSoundButtons(getRoot());
}

bool Scene_InGameMenu::onButton(const std::string& name)
{
    if (name == "btnResume") {
        openScreen(screens::CLASSIC_MODE); // the level goes on where it was
    } else if (name == "btnRestart") {
        restartLevel();
        return false; // the lost life (or the refusal) is its sound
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
