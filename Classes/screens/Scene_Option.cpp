// The options screen.
#include "screens/Scene_Option.h"

#include "app/cScreenNames.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/cGameKit.h"
#include "network/cGameUser.h"
#include "online/cWebService.h"
#include "toolkit/cUtils.h"

#include "engine/platform/PlatformShell.h"
#include "engine/ui/Text.h"

bool Scene_Option::init()
{
    if (!initScreen(LAYOUT))
        return false;
    align("imgBanner", 5, 1);
    align("btnBack", 6, 1); // the top-right corner
    for (const char* name : {"btnSound", "btnMusic", "btnLanguage", "btnRating"})
        align(name, 5, 2);
    eng::platformShell().hideBanner();
    updateSoundButtonState();

    // The id is shown as it is when the screen opens; it is not followed while the screen stays.
    gamekit::cGameKit::setObjectBitmapText(
        getRoot(), "bmlID", "ID: " + std::to_string(cGameUser::getInstance()->m_iUserId));
    if (!cGameUser::getInstance()->link().connected)
        gamekit::cGameKit::setObjectBitmapVisible(getRoot(), "bmlID", false);
    return true;
}

void Scene_Option::updateSoundButtonState()
{
    gamekit::cGameKit::setSoundButtons(getRoot());
}

bool Scene_Option::onButton(const std::string& name)
{
    cProfiler* profile = cProfiler::getInstance();
    if (name == "btnBack") {
        openScreen(screens::MAIN_MENU);
    } else if (name == "btnLanguage") {
        profile->m_iLanguageId = profile->m_iLanguageId == 0 ? 1 : 0;
        cUtils::setLanguage(profile->m_iLanguageId);
        cSavedProgress::getInstance()->saveConfig();
        cUtils::setLocalize(getRoot());
    } else if (name == "btnRating") {
        // The rating page is a setting of the game, so it goes to the shell as a link.
        eng::platformShell().openMarketLink(cWebService::ratingLink());
    } else if (name == "btnAbout") {
        eng::platformShell().openMarketLink(cWebService::storeLink());
    } else if (name == "btnMusic") {
        gamekit::cGameKit::toggleMusic();
        updateSoundButtonState();
        return false; // the music itself is heard
    } else if (name == "btnSound") {
        gamekit::cGameKit::toggleSound();
        updateSoundButtonState();
        return false; // switching on has its own confirmation, switching off is silent
    } else if (name == "btnHelp") {
        openScreen(screens::HELP);
    }
    return true;
}

void Scene_Option::onBackKey()
{
    openScreen(screens::MAIN_MENU);
    gamekit::cGameKit::playSoundFeedback();
}
