// The application frame's side of the server connection, over the socket client and the
// session.
#include "app/cAppSession.h"

#include "network/cGameUser.h"
#include "network/cWebSocket.h"

namespace {

class GameSession final : public cAppSession {
public:
    void enteredBackground() override
    {
        // A battle against a person cannot wait: the opponent is told, the computer takes over.
        cGameUser* session = cGameUser::getInstance();
        if (cWebSocket::getInstance()->m_bConnected && session->isInHumanBattle())
            session->handlePlayerDisconnect();
    }
    void willEnterForeground() override
    {
        cWebSocket* socket = cWebSocket::getInstance();
        if (!socket->m_bConnected)
            socket->resetconnect();
        else if (!cGameUser::getInstance()->m_bLoggedIn)
            cGameUser::getInstance()->handleLogIn();
    }
    void frame(eng::Node* layer) override { cWebSocket::getInstance()->onUpdate(layer); }
    void teardown() override { cWebSocket::destroyInstance(); }
};

GameSession g_gameSession;
cAppSession* g_session = &g_gameSession;

} // namespace

cAppSession& cAppSession::current() { return *g_session; }

void cAppSession::install(cAppSession* session) { g_session = session ? session : &g_gameSession; }
