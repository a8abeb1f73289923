// The application frame's side of the server connection, over the socket client and the
// session.
#include "app/cAppSession.h"

#include "network/cGameUser.h"
#include "network/cWebSocket.h"

namespace {

/// The socket client carries the rules: the disconnect notice of a battle against a person on
/// going to the background, and reconnecting or logging in again on coming back. The session's
/// frame step shows invitations and runs the socket client's tick.
class GameSession final : public cAppSession {
public:
    void enteredBackground() override { cWebSocket::getInstance()->enterBackground(); }
    void willEnterForeground() override { cWebSocket::getInstance()->enterForeground(); }
    void frame(eng::Node* layer) override { cGameUser::getInstance()->frame(layer); }
    void teardown() override { cWebSocket::destroyInstance(); }
};

GameSession g_gameSession;
cAppSession* g_session = &g_gameSession;

} // namespace

cAppSession& cAppSession::current()
{
    return *g_session;
}

void cAppSession::install(cAppSession* session)
{
    g_session = session ? session : &g_gameSession;
}
