// The list of the game's screens.
#include "app/cGameScreens.h"

#include "app/cScreen.h"
#include "app/cScreenNames.h"
#include "battle/cBattleScreens.h"
#include "network/cGameUser.h"
#include "screens/Scene_MainMenu.h"

#include "engine/core/Log.h"

cGameScreens& cGameScreens::getInstance()
{
    static cGameScreens instance;
    return instance;
}

void cGameScreens::openBattleScene() { cScreen::openScreen(screens::BATTLE_MODE); }

eng::RefPtr<eng::Node> cGameScreens::createInviteDialog(const std::string& inviterName)
{
    if (!m_inviteDialog) {
        eng::logInfo("screens: no invitation dialog in this build");
        return nullptr;
    }
    return m_inviteDialog(inviterName);
}

void registerGameScreens()
{
    // The main menu first: it is what the launch shows when there is no start-up screen.
    registerScreen<Scene_MainMenu>(screens::MAIN_MENU);

    registerBattleScreens();
    cGameUser::setDefaultScreens(&cGameScreens::getInstance());
}
