// The list of the game's screens.
#include "app/cGameScreens.h"

#include "app/cScreen.h"
#include "app/cScreenNames.h"
#include "battle/cBattleScreens.h"
#include "campaign/Scene_ClassicMode.h"
#include "campaign/Scene_InGameMenu.h"
#include "campaign/Scene_LevelComplete.h"
#include "campaign/Scene_SaveMe.h"
#include "daily/Scene_DailyMode.h"
#include "daily/Scene_DailyResult.h"
#include "network/cGameUser.h"
#include "online/Scene_LeaderBoard.h"
#include "online/Scene_Logo.h"
#include "screens/Scene_Exit.h"
#include "screens/Scene_Help.h"
#include "screens/Scene_MainMenu.h"
#include "screens/Scene_Option.h"
#include "screens/Scene_Theme.h"

#include "engine/core/Log.h"

// Fills the screen registry and connects the session to the screens it opens. registerGameScreens
// adds the screen factories, then the battle's, and last makes the single cGameScreens the
// session's default opener. Through it the session reaches the battle by its registered name and
// the invitation dialog by a stored factory.
cGameScreens& cGameScreens::getInstance()
{
    static cGameScreens instance;
    return instance;
}

void cGameScreens::openBattleScene()
{
    cScreen::openScreen(screens::BATTLE_MODE);
}

eng::RefPtr<eng::Node> cGameScreens::createInviteDialog(const std::string& inviterName)
{
    // The factory is an empty std::function until setInviteDialogFactory is called, and calling an
    // empty one throws std::bad_function_call; the caller gets nullptr instead.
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
    registerScreen<Scene_ClassicMode>(screens::CLASSIC_MODE);
    registerScreen<Scene_LevelComplete>(screens::LEVEL_COMPLETE);
    registerScreen<Scene_SaveMe>(screens::SAVE_ME);
    registerScreen<Scene_InGameMenu>(screens::IN_GAME_MENU);
    registerScreen<Scene_DailyMode>(screens::DAILY_MODE);
    registerScreen<Scene_DailyResult>(screens::DAILY_RESULT);

    // The start-up screen and the side screens.
    registerScreen<Scene_Logo>(screens::LOGO);
    registerScreen<Scene_Option>(screens::OPTION);
    registerScreen<Scene_Help>(screens::HELP);
    registerScreen<Scene_Theme>(screens::THEME);
    registerScreen<Scene_Exit>(screens::EXIT);
    registerScreen<Scene_LeaderBoard>(screens::LEADER_BOARD);

    // The battle: search, battle, result, and the invitation dialog.
    registerBattleScreens();

    // The instance is a function-local static, so the pointer lasts until the program's exit and a
    // repeated registration passes the same one.
    cGameUser::setDefaultScreens(&cGameScreens::getInstance());
}
