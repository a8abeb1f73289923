// The player's session with the game server: every request of the game as a command message,
// and the handling of every received frame (header, records, login, rooms, battle turns,
// results, leaderboards, invitations). Main thread only.
#pragma once

#include "network/cMessage.h"
#include "network/cProtocol.h"
#include "network/cSessionViews.h"
#include "network/cUser.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class cGameUser {
public:
    // Settings keys.
    static constexpr const char* KEY_USER_ID = "user_id";
    static constexpr const char* KEY_DEVICE_ID = "device_id";
    static constexpr const char* KEY_SESSION_ID = "session_id";

    static cGameUser* getInstance();
    /// Forgets the session (tests; the game keeps it for the whole process).
    static void destroyInstance();

    /// Reads the ids and the session from the settings, drawing a device number on first use.
    cGameUser();
    cGameUser(const cGameUser&) = delete;
    cGameUser& operator=(const cGameUser&) = delete;

    /// Installs the screen opener (not owned; null removes it).
    void setScreens(cSessionScreens* screens) { m_pScreens = screens; }
    /// The screen opener of every session from now on, the current one included (not owned).
    static void setDefaultScreens(cSessionScreens* screens);
    cSessionScreens* screens() const { return m_pScreens; }

    // ---- The link, as screens see it.
    /// Connected, slow and dropped now.
    cLinkState link() const;
    /// Whether the link dropped since the last call; clears the notice.
    bool takeLinkDropped();
    /// Forgets the slow and dropped notices (a battle starts afresh).
    void clearLinkNotices();
    /// Opens the link to the current server (the start-up screen does, once).
    void openLink();
    /// The player asks to try again: reconnects from the first server when the link is down.
    void retryLink();
    /// The per-frame step given the layer of the screen on show (may be null): shows an
    /// invitation that arrived, then runs the socket client's tick (keep-alive, retry).
    void frame(eng::Node* layer);

    // ---- Requests, each named after the command it sends (wire::cmd).
    void handleKeepAlive();
    void handleLogIn();
    void handleConfirmLogIn();
    void handleChangeUserName(const std::string& name);
    void handleBattleJoin();
    void handleBattlePlay();
    void handleBattlePlayWithBot();
    void handleRoomQuit();
    void handleBattleReady();
    void handleBattleQuit();
    void handleBattleResult();
    void handleBattleTurn(int row1, int col1, int row2, int col2);
    void handleLeaderBoardBattle();
    /// Period 0 daily, 1 weekly, 2 monthly, 3 all time.
    void handleLeaderBoardCampaign(int period);
    void handleCampaignResult(int score);
    void handleFindOpponent();
    /// Declines the invitation; `keepReceiving` false also asks for no more invitations.
    void handleDeclineInvitation(bool keepReceiving);
    void handlePlayerAway();
    /// A finished daily game: its day, score, ms of play, the coins at its start and its moves
    /// (the bytes daily::encodeMoves writes).
    void handleDailyResult(int32_t day, int32_t score, int32_t ms, int32_t coins, const std::vector<uint8_t>& moves);
    /// The day board of `day` (days since 1970-01-01).
    void handleDailyBoard(int32_t day);

    // ---- Received frames.
    /// One inflated frame from the socket client. The bytes are decoded in place.
    void onMessage(uint8_t* bytes, int32_t length);
    /// Records and notices carried by any frame with status 0.
    void handleBindData(cMessage& body);
    /// The handling by command id (frames other than 1 and 2).
    void messageReceive(cMessage& body);

    /// The player is in a room whose battle is against a person and is engaged in it (the
    /// background rule sends the disconnect notice then).
    bool isInHumanBattle() const;

    int16_t m_iCommand = -1; ///< command id of the last received frame
    int32_t m_iUserId = -1; ///< the player's id on the server ("user_id")
    int32_t m_iDeviceId = 0; ///< device number ("device_id")
    std::string m_strSession = "-1"; ///< session text ("session_id")
    int32_t m_iSequence = 0; ///< sequence of the last received frame, echoed in requests
    int16_t m_iStatus = -1; ///< status of the last received frame
    bool m_bLoggedIn = false;
    std::unique_ptr<cUser> m_pMyUser;
    std::unique_ptr<cUser> m_pOtherUser; ///< the opponent or the inviter
    std::unique_ptr<cRoom> m_pRoom;
    cBattleView* m_pBattleScene = nullptr; ///< registered by the battle scene while shown
    cLeaderBoardView* m_pLeaderBoard = nullptr; ///< registered by the leaderboard while shown
    /// Told every answer to a daily result and to a day board (wire::cmd::DAILY_RESULT,
    /// DAILY_BOARD), whatever its status: the daily game says whether its result counted, and
    /// keeps the streak.
    std::function<void(int command, int status, cMessage& body)> m_onDaily;

    // ---- Notices for the screens, read through link() and frame(); set by the socket client
    // and by the frame handling.
    bool m_bLinkDropped = false; ///< the server went silent, the socket closed, or a battle was not resumed
    bool m_bLinkSlow = false; ///< the last answered battle turn took more than 500 ms
    bool m_bInvitePending = false; ///< an invitation arrived; the next frame step shows it
    bool m_bInviteShown = false; ///< the invitation dialog is open

private:
    void send(int command, std::unique_ptr<cMessage> message);
    void send(int command) { send(command, std::make_unique<cMessage>()); }
    void onLoginReply(uint8_t* bytes, int32_t length);
    void onLoginConfirmed(cMessage& header);
    void resumeBattle(cMessage& body);
    void onBattleTurn(cMessage& body);

    cSessionScreens* m_pScreens = nullptr;
};
