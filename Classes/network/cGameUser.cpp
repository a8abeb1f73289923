// The game-user protocol: requests and the handling of received frames.
#include "network/cGameUser.h"

#include "network/cDataServer.h"
#include "network/cWebSocket.h"

#include "board/cKovalo.h"
#include "campaign/cProfiler.h"
#include "campaign/cRMSGame.h"
#include "kdx/System.h"
#include "kdx/kdxUtils.h"

#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace {

std::unique_ptr<cGameUser>& instanceSlot()
{
    static std::unique_ptr<cGameUser> instance;
    return instance;
}

std::unique_ptr<cMessage> message()
{
    return std::make_unique<cMessage>();
}

/// Result code of one side: 1 when `mine` is above `theirs`, 2 when below, 0 when equal.
int resultCode(int mine, int theirs)
{
    return mine > theirs ? 1 : (mine < theirs ? 2 : 0);
}

bool onBoard(int row, int col)
{
    return row >= 0 && row < cKovalo::ROWS && col >= 0 && col < cKovalo::COLS;
}

} // namespace

cGameUser* cGameUser::getInstance()
{
    auto& slot = instanceSlot();
    if (!slot)
        slot = std::make_unique<cGameUser>();
    return slot.get();
}

void cGameUser::destroyInstance()
{
    instanceSlot().reset();
}

namespace {
cSessionScreens* g_defaultScreens = nullptr;
}

void cGameUser::setDefaultScreens(cSessionScreens* screens)
{
    g_defaultScreens = screens;
    // The session is made on first use, which may be later (it reads the settings).
    if (instanceSlot())
        instanceSlot()->setScreens(screens);
}

cGameUser::cGameUser()
    : m_pScreens(g_defaultScreens)
{
    eng::SettingsStore& settings = eng::SettingsStore::getInstance();
    m_iUserId = settings.getInt(KEY_USER_ID, -1);
    m_strSession = settings.getString(KEY_SESSION_ID, "-1");
    const int drawn = kdx::kdxUtils::getRandom(99);
    m_iDeviceId = settings.getInt(KEY_DEVICE_ID, drawn);
    if (m_iDeviceId > 0)
        settings.setInt(KEY_DEVICE_ID, m_iDeviceId);
    settings.flush();
}

void cGameUser::send(int command, std::unique_ptr<cMessage> msg)
{
    cWebSocket::getInstance()->addCommand(command, std::move(msg));
}

bool cGameUser::isInHumanBattle() const
{
    return m_pRoom && m_pMyUser && m_pMyUser->m_iEngaged > 0 && m_pRoom->isFull();
}

// ---------------------------------------------------------------------------------------------
// Requests

void cGameUser::handleKeepAlive()
{
    if (m_bLoggedIn)
        send(CMD_KEEP_ALIVE);
}

void cGameUser::handleLogIn()
{
    auto m = message();
    m->addString(0, "iOS");
    m->addString(1, "960X640");
    m->addString(2, "0.0.0.1");
    m->addString(3, "apple store");
    m->addString(-984, "apple store");
    m->addString(-983, "iOS");
    m->addString(-982, "iOS");
    m->addString(-981, "0.0.0.1");
    m->addBoolean(-980, false);
    if (m_pRoom && m_pRoom->m_iId > 0)
        m->addInt(-978, m_pRoom->m_iId);
    send(CMD_LOGIN, std::move(m));
}

void cGameUser::handleConfirmLogIn()
{
    send(CMD_CONFIRM_LOGIN);
}

void cGameUser::handleChangeUserName(const std::string& name)
{
    auto m = message();
    m->addString(1, name);
    send(CMD_CHANGE_NAME, std::move(m));
}

void cGameUser::handleBattleJoin()
{
    send(CMD_BATTLE_JOIN);
}
void cGameUser::handleBattlePlay()
{
    send(CMD_BATTLE_PLAY);
}
void cGameUser::handleBattlePlayWithBot()
{
    send(CMD_BATTLE_PLAY_BOT);
}
void cGameUser::handleRoomQuit()
{
    send(CMD_ROOM_QUIT);
}
void cGameUser::handleBattleReady()
{
    send(CMD_BATTLE_READY);
}

void cGameUser::handleBattleQuit()
{
    send(CMD_BATTLE_QUIT);
    cKovalo::getInstance()->m_bBattle = false;
    m_pRoom.reset();
}

void cGameUser::handleBattleWin()
{
    const cKovalo* board = cKovalo::getInstance();
    auto m = message();
    if (board->m_iBattleScore > 0)
        m->addByte(11, resultCode(board->m_iBattleScore, board->m_iRivalScore));
    if (cProfiler::getInstance()->m_bBotOpponent && board->m_iRivalScore > 0)
        m->addByte(1008, resultCode(board->m_iRivalScore, board->m_iBattleScore));
    send(CMD_BATTLE_WIN, std::move(m));
}

void cGameUser::handleBatleTurn(int row1, int col1, int row2, int col2)
{
    if (!m_pRoom || !m_pRoom->isFull()) {
        // Against the computer the pair is counted here.
        cKovalo* board = cKovalo::getInstance();
        board->m_iBattleScore += 2;
        board->m_bHudDirty = true;
        return;
    }
    const uint8_t pair[4] = {uint8_t(row1), uint8_t(col1), uint8_t(row2), uint8_t(col2)};
    auto m = message();
    m->addBinary(1003, pair, 4);
    send(CMD_BATTLE_TURN, std::move(m));
}

void cGameUser::handleLeaderBoardBattle()
{
    send(CMD_LEADERBOARD_BATTLE);
}

void cGameUser::handleLeaderBoardCampaign(int period)
{
    auto m = message();
    m->addByte(12, period);
    send(CMD_LEADERBOARD_CAMPAIGN, std::move(m));
}

void cGameUser::handleCampaignWin(int score)
{
    if (score <= 0)
        return;
    auto m = message();
    m->addInt(1000, score);
    send(CMD_CAMPAIGN_WIN, std::move(m));
}

void cGameUser::handleDailyResult(
    int32_t day, int32_t score, int32_t ms, int32_t coins, const std::vector<uint8_t>& moves)
{
    auto m = message();
    m->addInt(1, day);
    m->addInt(2, score);
    m->addInt(3, ms);
    m->addInt(4, coins);
    m->addBinary(5, moves.data(), int32_t(moves.size()));
    send(CMD_DAILY_RESULT, std::move(m));
}

void cGameUser::handleDailyBoard(int32_t day)
{
    auto m = message();
    m->addInt(1, day);
    send(CMD_DAILY_BOARD, std::move(m));
}

void cGameUser::handleInviteRandomPlayer()
{
    send(CMD_INVITE_RANDOM);
}

void cGameUser::handleCancelInvitation(bool keepReceiving)
{
    auto m = message();
    if (m_pOtherUser)
        m->addInt(1000, m_pOtherUser->m_iId);
    if (!keepReceiving)
        m->addBoolean(1002, false);
    send(CMD_CANCEL_INVITATION, std::move(m));
}

void cGameUser::handlePlayerDisconnect()
{
    m_bLoggedIn = false;
    send(CMD_PLAYER_DISCONNECT);
}

// ---------------------------------------------------------------------------------------------
// Received frames

void cGameUser::onMessage(uint8_t* bytes, int32_t length)
{
    cMessage body(bytes, length);
    cMessage header(body.getBinary(-1000), body.getLength(-1000));
    m_iStatus = int16_t(header.getShort(-992));
    m_iCommand = int16_t(header.getShort(-999));
    m_iSequence = header.getInt(-993);
    m_iUserId = header.getInt(-998);

    if (m_iStatus == STATUS_LOGIN_AGAIN) {
        handleLogIn();
        return;
    }
    if ((m_iCommand == CMD_DAILY_RESULT || m_iCommand == CMD_DAILY_BOARD) && m_onDaily)
        m_onDaily(m_iCommand, m_iStatus, body); // refusals too: the player hears why
    if (m_iStatus != STATUS_OK)
        return;
    handleBindData(body);
    switch (m_iCommand) {
    case CMD_LOGIN:
        onLoginReply(bytes, length);
        break;
    case CMD_CONFIRM_LOGIN:
        onLoginConfirmed(header);
        if (cKovalo::getInstance()->m_bBattle)
            resumeBattle(body);
        break;
    default:
        messageReceive(body);
        break;
    }
}

void cGameUser::handleBindData(cMessage& body)
{
    cProfiler* profile = cProfiler::getInstance();
    if (auto link = body.getStringView(4)) {
        profile->m_bUpdatePending = true;
        profile->m_strUpdateLink = std::string(*link);
    }
    if (body.hasKey(-3000))
        m_pMyUser = cUser::create(body.getBinary(-3000), body.getLength(-3000));
    if (body.hasKey(-2000))
        m_pOtherUser = cUser::create(body.getBinary(-2000), body.getLength(-2000));
    if (body.hasKey(-978))
        m_pRoom = cRoom::create(body.getBinary(-978), body.getLength(-978));
    if (auto links = body.getStringView(-987))
        cWebSocket::getInstance()->updateServerLinks(std::string(*links));
}

void cGameUser::onLoginReply(uint8_t* bytes, int32_t length)
{
    cDataServer* sheets = cDataServer::getInstance();
    sheets->clear();
    sheets->dataMapping(bytes, length);
    if (m_iUserId > 0) {
        eng::SettingsStore& settings = eng::SettingsStore::getInstance();
        settings.setInt(KEY_USER_ID, m_iUserId);
        settings.flush();
        if (m_pMyUser)
            cProfiler::getInstance()->m_strUserName = m_pMyUser->m_strName;
        cRMSGame::getInstance()->saveConfig();
    }
    handleConfirmLogIn();
}

void cGameUser::onLoginConfirmed(cMessage& header)
{
    // A confirmation without a session text keeps the one we have.
    if (auto session = header.getStringView(-994))
        m_strSession = std::string(*session);
    eng::SettingsStore& settings = eng::SettingsStore::getInstance();
    settings.setString(KEY_SESSION_ID, m_strSession);
    settings.flush();
    m_bLoggedIn = true;
}

void cGameUser::resumeBattle(cMessage& body)
{
    cProfiler* profile = cProfiler::getInstance();
    cKovalo* board = cKovalo::getInstance();
    if (!body.hasKey(-978)) {
        profile->m_bBattleQuit = true;
        profile->m_bConnectionLost = true;
        return;
    }
    if (m_pRoom && m_pRoom->m_bEnded) {
        profile->m_bBattleQuit = true;
        return;
    }
    if (!body.hasKey(1000))
        return;
    if (board->loadArrayMap(std::span<const uint8_t>(body.getBinary(1000), std::size_t(body.getLength(1000))))
        && m_pBattleScene)
        m_pBattleScene->paintCard();
    // The deal stamp is the board's 32-bit time; the board measures across its wrap.
    const int elapsedMs = cKovalo::millisSince(board->m_iDealTime);
    // The battle length came from the server: any int, so subtract without overflowing.
    const int64_t left = int64_t(board->m_iBattleTimeMax) - elapsedMs / 1000;
    board->m_iBattleTime = int(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
    // Scores by seat, read only from an int array and only as far as it goes.
    const cHashMap::Entry* scoreEntry = body.index().entry(1007);
    const bool haveScores = scoreEntry && scoreEntry->tag == TYPE_ARRAY && scoreEntry->elementType == TYPE_INT;
    const int32_t scoreCount = haveScores ? std::min(scoreEntry->length, cRoom::m_iSeatCount) : 0;
    const uint8_t* scores = haveScores ? body.getIntArray(1007, scoreCount) : nullptr;
    if (scores && m_pRoom) {
        for (int32_t seat = 0; seat < scoreCount; ++seat) {
            const int32_t score = cMessage::hostInt(scores, seat);
            if (m_pRoom->m_pSeats[std::size_t(seat)] == m_iUserId)
                board->m_iBattleScore = score;
            else
                board->m_iRivalScore = score;
        }
    }
    board->m_bHudDirty = true;
}

void cGameUser::messageReceive(cMessage& body)
{
    cProfiler* profile = cProfiler::getInstance();
    cKovalo* board = cKovalo::getInstance();
    switch (m_iCommand) {
    case CMD_UPDATE_REQUIRED:
        profile->m_bUpdateForced = true;
        break;
    case CMD_ROOM_CHANGED:
        if (m_pRoom && m_iUserId == m_pRoom->m_iHostId && m_pRoom->isFull()) {
            handleBattlePlay();
            kdx::kdxUtils::playSoundFeedback();
        }
        break;
    case CMD_BATTLE_START:
        if (body.hasKey(1000))
            board->setNewBattleGame(std::span<const uint8_t>(body.getBinary(1000), std::size_t(body.getLength(1000))),
                body.getInt(1001), body.getInt(1002));
        profile->m_bBotOpponent = body.hasKey(1008);
        if (m_pScreens)
            m_pScreens->openBattleScene();
        break;
    case CMD_BATTLE_QUIT:
        if (board->m_bBattle && m_pMyUser && m_pMyUser->m_iEngaged > 0 && board->m_iBattleState == 0 && m_pBattleScene)
            m_pBattleScene->updateFriendScoreBar();
        break;
    case CMD_BATTLE_TURN:
        onBattleTurn(body);
        break;
    case CMD_CHANGE_NAME:
        // The reply's own record holds the name the server keeps: a refused name leaves the
        // old one, an accepted one comes back trimmed. The device shows and saves that one, so a
        // refused name never stays in the profile as if it were the player's.
        if (body.hasKey(-3000) && m_pMyUser) {
            profile->m_strUserName = m_pMyUser->m_strName;
            cRMSGame::getInstance()->saveConfig();
        }
        // Key 1 says whether the name was taken.
        if (body.hasKey(1) && m_pLeaderBoard)
            m_pLeaderBoard->nameAnswered(body.getBoolean(1));
        break;
    case CMD_LEADERBOARD_BATTLE:
    case CMD_LEADERBOARD_CAMPAIGN:
    case CMD_DAILY_BOARD:
        if (m_pLeaderBoard && body.hasKey(-9000)) {
            auto list = cUserList::create(body.getBinary(-9000), body.getLength(-9000));
            m_pLeaderBoard->loadUserList(*list);
        }
        break;
    case CMD_INVITE_RANDOM:
        if (body.hasKey(1001))
            handleBattlePlayWithBot();
        break;
    case CMD_INVITATION:
        // The inviter's record came under -2000; the socket client's tick shows the dialog.
        if (body.hasKey(-2000) && m_pOtherUser)
            profile->m_bInvitePending = true;
        break;
    default:
        break;
    }
}

void cGameUser::onBattleTurn(cMessage& body)
{
    cWebSocket* socket = cWebSocket::getInstance();
    cProfiler* profile = cProfiler::getInstance();
    cKovalo* board = cKovalo::getInstance();
    // The server's sequence may run past the largest int; the next value wraps around.
    const int32_t answering = int32_t(uint32_t(socket->m_iSentSequence) + 1u);
    if (socket->m_bWaitingReply && m_iSequence == answering) {
        profile->m_bSlowLink = kdx::System::currentTimeMillis() - socket->m_iLastSendTime > 500;
        socket->m_iSentSequence = m_iSequence;
    }
    if (!board->m_bBattle)
        return;
    if (body.hasKey(1005)) {
        board->m_iBattleScore = body.getShort(1005);
        board->m_bHudDirty = true;
    }
    if (body.hasKey(1006)) {
        board->m_iRivalScore = body.getShort(1006);
        board->m_bHudDirty = true;
    }
    if (board->m_iBattleState == 0) {
        if (body.hasKey(1003)) {
            const uint8_t* pair = body.getBinary(1003);
            std::array<int, 8> points{};
            if (const uint8_t* path = body.getBinary(1009)) {
                // Only the first 8 bytes mean anything; missing ones count as 0.
                const int32_t n = std::min(body.getLength(1009), 8);
                for (int32_t i = 0; i < n; ++i)
                    points[std::size_t(i)] = path[i];
            }
            if (pair && body.getLength(1003) >= 4 && onBoard(pair[0], pair[1]) && onBoard(pair[2], pair[3])) {
                if (m_pBattleScene)
                    m_pBattleScene->getPoint(pair[0], pair[1], pair[2], pair[3], points[0], points[1], points[2],
                        points[3], points[4], points[5], points[6], points[7], true);
            } else {
                eng::logOnce(
                    "battle-turn-pair", eng::LogLevel::Warn, "a battle turn named a pair off the board; ignored");
            }
        }
        if (body.hasKey(1000)
            && board->loadArrayMap(std::span<const uint8_t>(body.getBinary(1000), std::size_t(body.getLength(1000))))
            && m_pBattleScene)
            m_pBattleScene->paintCard();
    }
    if (body.hasKey(1004) && m_pBattleScene)
        m_pBattleScene->executeWinBattle();
}
