// Registration of the battle screens.
#include "battle/cBattleScreens.h"

#include "app/cGameScreens.h"
#include "app/cScreenNames.h"
#include "battle/Scene_BattleMode.h"
#include "battle/Scene_BattleResult.h"
#include "battle/Scene_Search.h"
#include "battle/cDialogInvite.h"

// Ties the battle screens' names to their classes and gives the game a factory for the invitation
// dialog.
void registerBattleScreens()
{
    registerScreen<Scene_Search>(screens::SEARCH);
    registerScreen<Scene_BattleMode>(screens::BATTLE_MODE);
    registerScreen<Scene_BattleResult>(screens::BATTLE_RESULT);
    // The dialog is not registered as a screen, so its layout and widgets enter the catalogue
    // directly.
    cLayoutCatalog::add({cDialogInvite::LAYOUT, cDialogInvite::WIDGETS, {}, {}});
    cGameScreens::getInstance().setInviteDialogFactory([](const std::string& inviterName) -> eng::RefPtr<eng::Node> {
        return eng::makeRef<cDialogInvite>(inviterName);
    });
}
