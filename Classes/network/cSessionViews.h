// What the session and the socket client need from the screens, as small interfaces: the
// battle scene and the leaderboard register themselves while they are on screen, and the
// application installs the screen opener once. Until then calls are skipped, so the protocol
// runs (and is tested) without any screen.
#pragma once

#include "engine/core/Node.h"
#include "engine/core/Ref.h"

#include <string>

class cUserList;

/// The link to the server as screens see it (cGameUser::link).
struct cLinkState {
    bool connected = false; ///< the socket is open
    bool slow = false; ///< the last answered battle turn took more than 500 ms
    bool dropped = false; ///< the server went silent, the socket closed, or a battle was not resumed
};

/// The battle play scene as the session sees it.
class cBattleView {
public:
    virtual ~cBattleView() = default;
    /// Removes a pair removed elsewhere and draws its path: the two tiles as (row, column),
    /// then the path points 0..3 as (column, row), missing points as (0, 0); `rival` is true
    /// for the opponent's pairs.
    virtual void applyOpponentPair(int row1, int col1, int row2, int col2, int x0, int y0, int x1, int y1, int x2,
        int y2, int x3, int y3, bool rival)
        = 0;
    /// Redraws every tile after the board was replaced.
    virtual void redrawTiles() = 0;
    /// The server reports the board cleared: the battle ends as won.
    virtual void executeWinBattle() = 0;
    /// The opponent left: the computer takes over the opponent's side.
    virtual void updateFriendScoreBar() = 0;
};

/// The leaderboard screen as the session sees it.
class cLeaderBoardView {
public:
    virtual ~cLeaderBoardView() = default;
    /// A list arrived (replies 26 and 27).
    virtual void loadUserList(const cUserList& list) = 0;
    /// The server answered a new name (reply 13): accepted, or refused and the old name kept.
    virtual void nameAnswered(bool accepted) { (void)accepted; }
};

/// Screens that the session opens. Installed once by the application (cGameUser::setScreens).
class cSessionScreens {
public:
    virtual ~cSessionScreens() = default;
    /// Replaces the running scene with the battle play scene (battle start, frame 20).
    virtual void openBattleScene() = 0;
    /// The invitation dialog for `inviterName`; the session's frame step adds it to the
    /// current screen's layer at z-order 9999. Null when no dialog can be made.
    virtual eng::RefPtr<eng::Node> createInviteDialog(const std::string& inviterName) = 0;
};
