// The battle search screen: asks once for a display name, then keeps asking the server for an
// opponent (every 6 s) and for a battle against the computer (every 15 s) until the server's
// battle start replaces the screen, showing the seconds until the computer is asked for.
// "Start" shows only while the player hosts a full room (the one time it starts a battle).
// Without a connection it says so and asks for nothing.
#pragma once

#include "app/cScreen.h"
#include "battle/cEditBox.h"

#include "engine/anim/Armature.h"

#include <cstdint>
#include <string_view>

class Scene_Search : public cScreenOf<Scene_Search> {
public:
    static constexpr const char* LAYOUT = "uiSearch.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"imgBoardInput", cWidgetUse::Image},
        {"pnInput", cWidgetUse::Panel},
        {"bmlSearching", cWidgetUse::BitmapLabel},
        {"btnBack", cWidgetUse::Button},
        {"btnStart", cWidgetUse::Button},
        {"btnDialogOK", cWidgetUse::Button},
        {"btnDialogBack", cWidgetUse::Button},
        {"bmlBotCountdown", cWidgetUse::BitmapLabel},
        {"TXT_NAME_HINT", cWidgetUse::BitmapLabel},
    };
    static constexpr std::string_view TEXTS[]
        = {"TXT_LEADERBOARD_CONNECT_ERROR", "TXT_INPUT_NAME", "TXT_BOT_COUNTDOWN", "TXT_NAME_LEFT"};
    static constexpr std::string_view ANIMATIONS[] = {"animWait/animWait.ExportJson"};
    static constexpr const char* WAIT_ARMATURE = "animWait";
    static constexpr const char* WAIT_MOVEMENT = "wait";
    /// Seconds between two requests for a random opponent, and for the computer.
    static constexpr float INVITE_SECONDS = 6;
    static constexpr float BOT_SECONDS = 15;

    /// Hides the advertising banner, then the screen's own scene.
    static eng::RefPtr<eng::Scene> createScene();

    bool init() override;
    /// Starts the search, or asks for the name first.
    void onEnter() override;

    /// Whether the socket is up; when not, the screen says so (and the waiting stops).
    bool checkConnection();
    void executeInvitePlayer();
    void handleInvitePlayer();
    void executeRequestBot();
    void handleRequestBot();
    /// Whole seconds until the computer is asked for (rounded up), or -1 when no search runs.
    int botCountdownSeconds() const;
    /// Whether "Start" would start a battle: the player hosts a full room.
    static bool canStart();

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;
    void onFrame(float dt) override;

private:
    void startSearch();
    void showCharactersLeft(const std::string& text);

    eng::RefPtr<cEditBox> m_pEditBox; ///< the name field, inside "imgBoardInput"
    eng::RefPtr<eng::anim::Armature> m_pWaiting; ///< the waiting animation
    int64_t m_iBotDueMillis = -1; ///< when the computer is next asked for (cUtils clock), or -1
    int m_iShownSeconds = -1; ///< the countdown on show
};
