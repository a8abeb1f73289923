// The main menu.
#include "screens/Scene_MainMenu.h"

#include "app/cScreenNames.h"
#include "app/cScreenRegistry.h"
#include "board/cKovalo.h"
#include "campaign/cCampaignRun.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "daily/cDailyRun.h"
#include "gamekit/cGameKit.h"
#include "online/cWebService.h"
#include "toolkit/cUtils.h"

#include "engine/core/Director.h"
#include "engine/platform/PlatformShell.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiHelpers.h"

#include <string>
#include <string_view>
#include <utility>

namespace {

/// A battle leaves its own board and rule number in the board engine. Before the campaign is
/// continued or played on, it comes back from the saved progress; a campaign that had not
/// started gets a board of its own instead of the battle's.
void restoreCampaignAfterBattle()
{
    if (!cKovalo::getInstance()->m_bBattle)
        return;
    cSavedProgress::getInstance()->load();
    cCampaignRun* run = cCampaignRun::getInstance();
    if (!run->m_bContinue && run->m_iGameState == 0)
        run->resetGame();
}

/// Deals what the level state asks for before a level is shown: the next level after a won one,
/// a new campaign after a lost one. True when it dealt.
bool dealByState()
{
    cCampaignRun* run = cCampaignRun::getInstance();
    if (run->m_iGameState == 1) {
        run->setNewGame();
        return true;
    }
    if (run->m_iGameState == 2) {
        run->resetGame();
        return true;
    }
    return false;
}

} // namespace

bool Scene_MainMenu::init()
{
    gamekit::cGameKit::bInActionPhase = false;
    if (!initScreen(LAYOUT))
        return false;
    fitBackground("imgBackGround");
    align("imgTitle", 5, 1);
    fitPanel("pnContinue");
    align("imgConfirmDialog", 5, 2);
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnNewGame", false);
    // The row of icon buttons keeps to the bottom corners; Play, Battle, Daily and the streak
    // stay centred.
    for (const char* name : {"btnOption", "btnFanpage", "bntExit"})
        align(name, 4, 3);
    for (const char* name : {"btnCampaign", "btnLeaderBoard", "btnTheme", "btnHelp"})
        align(name, 6, 3);
    gamekit::cGameKit::setObjectBitmapText(getRoot(), "bmlStreak", cDailyRun::instance().streak());
    eng::ui::setPicture(getRoot(), "imgTitle",
        std::string("gfx/localize/imgTitle_") + cUtils::getLanguageName(cUtils::getCurrentLanguage()) + ".png");
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnContinue", false);

    const cProfiler* profile = cProfiler::getInstance();
    gamekit::cGameKit::playMusic(gamekit::cGameKit::getTitleMusic(profile->m_iMusicTrack), true);
    eng::platformShell().hideBanner();
    return true;
}

void Scene_MainMenu::onFrame(float)
{
    cProfiler* profile = cProfiler::getInstance();
    if (profile->m_bUpdatePending) {
        profile->m_bUpdatePending = false;
        if (!profile->m_strUpdateLink.empty())
            showUpdateNotice();
    }
}

void Scene_MainMenu::showUpdateNotice()
{
    const cProfiler* profile = cProfiler::getInstance();
    eng::Node* root = getRoot();
    gamekit::cGameKit::setObjectLayoutVisible(root, "pnUpdate", true);
    eng::ui::setVisible(root, "btnClose", !profile->m_bUpdateForced);
    eng::ui::setVisible(root, "TXT_UPDATE_AVAILABLE", !profile->m_bUpdateForced);
    eng::ui::setVisible(root, "TXT_UPDATE_REQUIRED", profile->m_bUpdateForced);
    if (profile->m_bUpdateForced) {
        // It stands alone in the middle of its full-width panel.
        if (auto* update = find("btnUpdate"))
            update->setPositionX(DESIGN_WIDTH / 2);
    }
}

void Scene_MainMenu::startCampaign()
{
    cProfiler* profile = cProfiler::getInstance();
    if (profile->m_bFirstPlay) {
        gamekit::cGameKit::bInActionPhase = true;
        if (cScreenRegistry::has(screens::HELP)) {
            openScreen(screens::HELP); // leaving the help pages starts the campaign
            return;
        }
        // A build without the help pages goes on as leaving them does on a first play.
        profile->m_bFirstPlay = false;
        cSavedProgress::getInstance()->saveConfig();
        cCampaignRun::getInstance()->resetGame();
        openScreen(screens::CLASSIC_MODE);
        return;
    }
    restoreCampaignAfterBattle();
    if (cCampaignRun::getInstance()->m_bContinue) {
        gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnContinue", true);
        return;
    }
    dealByState();
    openScreen(screens::CLASSIC_MODE);
}

void Scene_MainMenu::askNewGame()
{
    const cCampaignRun* run = cCampaignRun::getInstance();
    std::string text = cUtils::getText("TXT_NEW_GAME_QUESTION");
    for (const auto& [mark, value] : {std::pair<std::string_view, int>{"{level}", run->m_iLevel},
             std::pair<std::string_view, int>{"{score}", run->m_iScore}})
        if (const auto at = text.find(mark); at != std::string::npos)
            text.replace(at, mark.size(), std::to_string(value));
    eng::ui::setText(getRoot(), "TXT_NEW_GAME_QUESTION", text);
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnContinue", false);
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnNewGame", true);
}

void Scene_MainMenu::playAndSave()
{
    openScreen(screens::CLASSIC_MODE);
    cSavedProgress::getInstance()->save();
}

bool Scene_MainMenu::onButton(const std::string& name)
{
    cProfiler* profile = cProfiler::getInstance();
    if (name == "btnPlay" || name == "btnCampaign") {
        startCampaign();
    } else if (name == "btnOption") {
        openScreen(screens::OPTION);
    } else if (name == "btnLeaderBoard") {
        // Set before the leaderboard is built: it reads the board to open on when it starts.
        profile->m_iLeaderboardMode = 1;
        openScreen(screens::LEADER_BOARD);
    } else if (name == "btnHelp") {
        openScreen(screens::HELP);
    } else if (name == "bntExit") {
        openScreen(screens::EXIT);
    } else if (name == "btnContinue") {
        restoreCampaignAfterBattle();
        if (!dealByState())
            cSavedProgress::getInstance()->load();
        playAndSave();
    } else if (name == "btnNewGame") {
        askNewGame();
    } else if (name == "btnNewGameYes") {
        cCampaignRun::getInstance()->resetGame();
        playAndSave();
    } else if (name == "btnNewGameNo") {
        gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnNewGame", false);
        gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnContinue", true);
    } else if (name == "btnBattle") {
        openScreen(screens::SEARCH);
    } else if (name == "btnDaily") {
        // A new try at today's board; a try left through the pause menu is dropped unsent.
        cDailyRun::instance().start();
        openScreen(screens::DAILY_MODE);
    } else if (name == "btnUpdate") {
        eng::platformShell().openMarketLink(profile->m_strUpdateLink);
        eng::Director::getInstance().end();
    } else if (name == "btnClose") {
        gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnUpdate", false);
    } else if (name == "btnTheme") {
        openScreen(screens::THEME);
    } else if (name == "btnFanpage") {
        eng::platformShell().openLink(cWebService::fanPageLink()); // a setting; only ever an http(s) link
    }
    return true;
}

void Scene_MainMenu::onBackKey()
{
    eng::Node* root = getRoot();
    auto* confirm = find("pnContinue");
    auto* update = find("pnUpdate");
    auto* newGame = find("pnNewGame");
    if (newGame && newGame->isVisible()) {
        newGame->setVisible(false);
        gamekit::cGameKit::setObjectLayoutVisible(root, "pnContinue", true);
    } else if (confirm && confirm->isVisible()) {
        confirm->setVisible(false);
    } else if (update && update->isVisible()) {
        if (!cProfiler::getInstance()->m_bUpdateForced)
            gamekit::cGameKit::setObjectLayoutVisible(root, "pnUpdate", false);
    } else {
        openScreen(screens::EXIT);
    }
    gamekit::cGameKit::playSoundFeedback();
}
