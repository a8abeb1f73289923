// The main menu: the hub every other screen returns to. It starts or continues the campaign,
// starts the day's daily board (its streak beside it), leads to the battle search, options,
// leaderboard, help, themes and exit screens, and shows the update notice the game server can
// announce after login.
#pragma once

#include "app/cScreen.h"

#include <string>

class Scene_MainMenu : public cScreenOf<Scene_MainMenu> {
public:
    static constexpr const char* LAYOUT = "uiMainMenu.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"imgBackGround", cWidgetUse::Image},
        {"imgTitle", cWidgetUse::Image},
        {"btnPlay", cWidgetUse::Button},
        {"btnCampaign", cWidgetUse::Button},
        {"btnBattle", cWidgetUse::Button},
        {"btnDaily", cWidgetUse::Button},
        {"imgStreak", cWidgetUse::Image},
        {"bmlStreak", cWidgetUse::BitmapLabel},
        {"btnOption", cWidgetUse::Button},
        {"btnLeaderBoard", cWidgetUse::Button},
        {"btnHelp", cWidgetUse::Button},
        {"btnTheme", cWidgetUse::Button},
        {"bntExit", cWidgetUse::Button},
        {"btnFanpage", cWidgetUse::Button},
        {"pnContinue", cWidgetUse::Panel},
        {"imgConfirmDialog", cWidgetUse::Image},
        {"btnContinue", cWidgetUse::Button},
        {"btnNewGame", cWidgetUse::Button},
        {"pnNewGame", cWidgetUse::Panel},
        {"btnNewGameYes", cWidgetUse::Button},
        {"btnNewGameNo", cWidgetUse::Button},
        {"TXT_NEW_GAME_QUESTION", cWidgetUse::BitmapLabel},
        {"pnUpdate", cWidgetUse::Panel},
        {"btnUpdate", cWidgetUse::Button},
        {"btnClose", cWidgetUse::Button},
        {"TXT_UPDATE_AVAILABLE", cWidgetUse::BitmapLabel},
        {"TXT_UPDATE_REQUIRED", cWidgetUse::BitmapLabel},
    };

    bool init() override;

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;
    void onFrame(float dt) override;

private:
    /// "btnPlay" and "btnCampaign": the first play, the continue question, or the level.
    void startCampaign();
    /// Opens the campaign play scene and saves the progress at once (the continue choices).
    void playAndSave();
    /// "New game" over a campaign under way: the question again, with the level and score
    /// that would be lost.
    void askNewGame();
    void showUpdateNotice();
};
