// The leaderboard: the top 100 of the campaign board (by day, week, month and all time), of
// the battle board and of today's daily board, as the game server sends them, with the
// player's own line highlighted, the own place and score below the list, and the name the
// player is listed under. Everything comes over the game server connection; a missing
// connection or an answer that does not come is said on the screen, which stays usable.
#pragma once

#include "app/cScreen.h"
#include "network/cSessionViews.h"

#include "engine/anim/Armature.h"
#include "engine/platform/TextField.h"
#include "engine/ui/Layout.h"

#include <cstdint>
#include <string>

class Scene_LeaderBoard : public cScreenOf<Scene_LeaderBoard>, public cLeaderBoardView {
public:
    static constexpr const char* LAYOUT = "uiLeaderBoard.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"imgBackground", cWidgetUse::Image},
        {"imgBoard", cWidgetUse::Image},
        {"imgBoardInput", cWidgetUse::Image},
        {"imgBanner", cWidgetUse::Image},
        {"btnBack", cWidgetUse::Button},
        {"btnDialogBack", cWidgetUse::Button},
        {"btnDialogOK", cWidgetUse::Button},
        {"btnRename", cWidgetUse::Button},
        {"btnCampaign", cWidgetUse::Button},
        {"btnBattle", cWidgetUse::Button},
        {"bmlCampaign", cWidgetUse::BitmapLabel},
        {"bmlBattle", cWidgetUse::BitmapLabel},
        {"btnDailyBoard", cWidgetUse::Button},
        {"bmlDailyBoard", cWidgetUse::BitmapLabel},
        {"btnDayBack", cWidgetUse::Button},
        {"btnDayNext", cWidgetUse::Button},
        {"bmlDay", cWidgetUse::BitmapLabel},
        {"btnDaily", cWidgetUse::Button},
        {"btnWeekly", cWidgetUse::Button},
        {"btnMonthly", cWidgetUse::Button},
        {"btnAllTime", cWidgetUse::Button},
        {"TXT_LEADERBOARD_DAILY", cWidgetUse::BitmapLabel},
        {"TXT_LEADERBOARD_WEEKLY", cWidgetUse::BitmapLabel},
        {"TXT_LEADERBOARD_MONTHLY", cWidgetUse::BitmapLabel},
        {"TXT_LEADERBOARD_ALL", cWidgetUse::BitmapLabel},
        {"TXT_LEADERBOARD_CONNECT_ERROR", cWidgetUse::BitmapLabel},
        {"pnBoard", cWidgetUse::Panel},
        {"pnInput", cWidgetUse::Panel},
        {"bmlYourNo", cWidgetUse::BitmapLabel},
        {"bmlError", cWidgetUse::BitmapLabel},
        {"bmlNameError", cWidgetUse::BitmapLabel},
        {"bmlNameLeft", cWidgetUse::BitmapLabel},
    };
    static constexpr std::string_view TEXTS[] = {"TXT_NAME_LEFT", "TXT_INPUT_NAME", "TXT_NAME_EMPTY",
        "TXT_NAME_REFUSED", "TXT_LEADERBOARD_NO_ANSWER", "TXT_LEADERBOARD_NO_RESULTS"};
    static constexpr std::string_view ANIMATIONS[] = {"animWait/animWait.ExportJson"};

    /// Boards.
    static constexpr int BOARD_CAMPAIGN = 1;
    static constexpr int BOARD_BATTLE = 2;
    static constexpr int BOARD_DAILY = 3; ///< today's daily board
    /// Lines of a list, and the list's geometry inside "imgBoard".
    static constexpr int LINES = 100;
    static constexpr float LIST_INNER_HEIGHT = 3800;
    static constexpr float LINE_PITCH = 38;
    /// How long a list may take before the screen says that the server did not answer.
    static constexpr int64_t ANSWER_WAIT_MS = 10'000;
    /// Day boards a player can page back to: today and the six days before.
    static constexpr int DAILY_DAYS = 7;
    /// Longest name the box takes, in characters.
    static constexpr int NAME_LENGTH = 9;

    bool init() override;
    void onEnter() override;
    void onExit() override;

    /// Selects a board (and for the campaign board its period: 0 day, 1 week, 2 month, 3 all
    /// time) and asks the server for its list.
    void activeLeaderBoard(int board, int period);
    void loadUserList(const cUserList& list) override;
    void nameAnswered(bool accepted) override;

    /// Shows or hides the list.
    void showList(bool show);
    /// Switches between the list and the name entry.
    void showPanelInputName(bool show);

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;
    void onFrame(float dt) override;

private:
    /// Sets or creates one line label of the list.
    void updatePlayerChild(eng::Node* list, const std::string& name, const std::string& text, float x, float y,
        eng::Vec2 anchor, bool highlight);
    /// Sets or creates one label of the own line (its colour is left as it is).
    void updateUserChild(eng::Node* layout, const std::string& name, const std::string& text, float x, float y,
        eng::Vec2 anchor, bool highlight);
    /// A new line label, green when highlighted.
    void addLineLabel(eng::Node* parent, const std::string& name, const std::string& text, float x, float y,
        eng::Vec2 anchor, bool highlight);
    /// The request of the board on show, when the session can take it now.
    void sendRequest();
    /// The waiting, the connection notice and the other notice as the state is now.
    void showState();
    /// Confirms the name in the box.
    void confirmName();
    /// Shows a tab as the chosen one or not.
    void setTab(const char* button, const char* label, bool selected);
    /// The day of the day board on show, and its arrows (none beyond today or the sixth day back).
    void showDay();
    static constexpr float SELECTED_TAB_GROWTH = 1.06f;
    float m_fTabScale = -1; ///< the tabs' scale in the layout

    eng::RefPtr<eng::anim::Armature> m_pWaitAnim; ///< shown while a list is awaited
    eng::RefPtr<eng::ui::ScrollView> m_pList; ///< the 100 lines
    eng::RefPtr<eng::TextField> m_pNameBox; ///< the name entry
    int m_iPeriod = 0; ///< campaign period last asked for
    int m_iDaysBack = 0; ///< the day board on show: 0 today, 1 yesterday, ... 6
    int m_iBoard = BOARD_CAMPAIGN; ///< the board on show

    bool m_bRequestPending = false; ///< the board's list still has to be asked for
    bool m_bAwaiting = false; ///< asked, no list yet
    int64_t m_iAskedAt = 0; ///< ms, when the list was asked for
    bool m_bNoAnswer = false; ///< the last request was not answered in time
    bool m_bEmptyList = false; ///< the last list had no lines
    bool m_bConnected = false; ///< the connection as the screen last saw it
};
