// The pause menu.
#include "campaign/Scene_InGameMenu.h"

#include "app/cScreenNames.h"
#include "board/cKovalo.h"
#include "campaign/cCampaignRun.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/cGameKit.h"
#include "toolkit/cSlideSign.h"
#include "toolkit/cUtils.h"

#include "engine/ui/Button.h"

#include <string_view>

#include "engine/ui/UiHelpers.h"

namespace {

// Runs the pause menu around two shared variables: the screen to go back to and the board that
// screen plays. A screen other than the campaign's sets them through resumeWith before the menu is
// built, because init reads them to pick the slide arrows and to decide whether a restart is
// offered. Resuming and leaving for the main menu both put the campaign values back, so one pause
// does not decide where the next one returns.
const char* g_resumeScreen = screens::CLASSIC_MODE;
// Not owned. Only init reads it, so the board has to live until then; null makes init use the
// campaign's board.
const cKovalo* g_resumeBoard = nullptr;

bool resumesCampaign()
{
    // Compares the text of the names, not their addresses.
    return std::string_view(g_resumeScreen) == screens::CLASSIC_MODE;
}

} // namespace

void Scene_InGameMenu::resumeWith(const char* screen, const cKovalo* board)
{
    g_resumeScreen = screen;
    g_resumeBoard = board;
}

void Scene_InGameMenu::resume()
{
    // Taken out before resumeWith overwrites it; read after the reset, it would send every game
    // back to the campaign screen.
    const char* screen = g_resumeScreen;
    resumeWith(screens::CLASSIC_MODE);
    openScreen(screen); // the level goes on where it was
}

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
    const cKovalo* board = resumesCampaign() || !g_resumeBoard ? cKovalo::getInstance() : g_resumeBoard;
    if (eng::ui::Widget* frame = find("imgSlide")) {
        const eng::Size size = frame->getContentSize();
        eng::RefPtr<eng::Node> arrows = cSlideSign::createArrows(cSlideSign::slideOf(board->board().rule()), 46);
        arrows->setPosition(size.width / 2, size.height / 2);
        frame->addChild(arrows);
    }
    if (auto* restart = find<eng::ui::Button>("btnRestart"); restart && !resumesCampaign()) {
        restart->setVisible(false); // only a campaign level is dealt again
    } else if (restart) {
        // Without a life to pay it looks disabled, and a press says why.
        const bool payable = cCampaignRun::getInstance()->m_iLife >= 1;
        restart->setBright(payable);
        restart->setCascadeColorEnabled(true);
        restart->setColor(payable ? eng::Color3B{255, 255, 255} : eng::Color3B{120, 120, 120});
    }
    gamekit::cGameKit::stopMusic();
    return true;
}

void Scene_InGameMenu::restartLevel()
{
    cCampaignRun* run = cCampaignRun::getInstance();
    if (!resumesCampaign())
        return; // hidden: nothing to deal again
    if (run->m_iLife < 1) {
        gamekit::cGameKit::playSound(REFUSAL_SOUND);
        return;
    }
    run->restartLevel();
    // The check above lets the last life be spent (1 becomes 0) but never takes the count below
    // zero. The life is taken before the save, so the saved run does not still hold it.
    run->m_iLife -= 1;
    cSavedProgress::getInstance()->save();
    gamekit::cGameKit::playSound("sounds/sfxLoseLife.wav");
    openScreen(screens::CLASSIC_MODE);
}

void Scene_InGameMenu::updateSoundButtonState()
{
    gamekit::cGameKit::setSoundButtons(getRoot());
}

bool Scene_InGameMenu::onButton(const std::string& name)
{
    if (name == "btnResume") {
        resume();
    } else if (name == "btnRestart") {
        restartLevel();
        return false; // the lost life (or the refusal) is its sound
    } else if (name == "btnMainMenu") {
        // Without this reset a later campaign pause would still find the screen and board of the
        // game just left.
        resumeWith(screens::CLASSIC_MODE);
        openScreen(screens::MAIN_MENU); // the level stays in memory
    } else if (name == "btnMusic") {
        gamekit::cGameKit::toggleMusic();
        updateSoundButtonState();
    } else if (name == "btnSound") {
        gamekit::cGameKit::toggleSound();
        updateSoundButtonState();
    }
    return true;
}

void Scene_InGameMenu::onBackKey()
{
    resume();
    gamekit::cGameKit::playSoundFeedback();
}
