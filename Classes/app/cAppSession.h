// What the application frame and the screens ask of the server connection: the moves on going
// to the background and coming back, the per-frame step every screen gives the session,
// and the teardown. The game's own implementation talks to cWebSocket and cGameUser; tests
// install a recording one.
#pragma once

namespace eng {
class Node;
}

class cAppSession {
public:
    virtual ~cAppSession() = default;

    /// Going to the background: during a battle against a person, tell the server the player
    /// is leaving (the session's disconnect command).
    virtual void enteredBackground() = 0;
    /// Coming back: reconnect from the first server when the socket is down, else log in
    /// again when the session is not logged in.
    virtual void willEnterForeground() = 0;
    /// The session's per-frame step (invitation dialog, then the socket client's keep-alive
    /// and retry), given the layer of the screen on show.
    virtual void frame(eng::Node* layer) = 0;
    /// The game is destroyed: destroy the socket client, which closes the connection.
    virtual void teardown() = 0;

    /// The installed session, or the game's own (over cWebSocket and cGameUser).
    static cAppSession& current();
    /// Installs `session` (nullptr restores the game's own). The caller keeps ownership.
    static void install(cAppSession* session);
};
