// The game-user protocol: requests and the handling of received frames.
#include "network/cGameUser.h"

#include "network/cDataServer.h"
#include "network/cWebSocket.h"

#include "battle/cBattleClock.h"
#include "battle/cBattleScores.h"
#include "board/cKovalo.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/System.h"
#include "gamekit/cGameKit.h"

#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace {

// Turns the player's actions into typed messages for the socket, and applies the frames that come
// back to the session, the profile, the board and the battle scores. A received frame enters at
// onMessage, which stores the header fields, binds the records the body carries and then hands
// over to a handler for the command; the handlers rely on both having been done. Login takes two
// rounds: a "not logged in" status triggers the login request, its reply fills the data sheets and
// sends a confirmation, and only the confirmed session enables keep-alives. The room, the two user
// records and the battle flag on the board outlive a lost link, which lets a confirmed login
// resume a running battle.
std::unique_ptr<cGameUser>& instanceSlot()
{
    static std::unique_ptr<cGameUser> instance;
    return instance;
}

// A fresh heap message for one request; send moves it on to the socket, so a request must finish
// adding keys before it calls send.
std::unique_ptr<cMessage> message()
{
    return std::make_unique<cMessage>();
}

/// Result code of one side: 1 when `mine` is above `theirs`, 2 when below, 0 when equal.
int resultCode(int mine, int theirs)
{
    // With 12 against 8 this gives 1, and with the arguments swapped it gives 2;
    // handleBattleResult uses both orders to report the two sides of one game.
    return mine > theirs ? 1 : (mine < theirs ? 2 : 0);
}

// Guards cell positions taken from a received frame before they reach the scene. There they are
// unsigned bytes widened to int, so only the upper bounds can fail.
bool onBoard(int row, int col)
{
    return row >= 0 && row < cKovalo::ROWS && col >= 0 && col < cKovalo::COLS;
}

} // namespace

cGameUser* cGameUser::getInstance()
{
    auto& slot = instanceSlot();
    // The constructor reads and writes the settings, so the first call here decides when that
    // happens.
    if (!slot)
        slot = std::make_unique<cGameUser>();
    return slot.get();
}

void cGameUser::destroyInstance()
{
    // Pointers obtained earlier from getInstance dangle after this. A later getInstance builds a
    // new session from the saved settings, without room, login or notices.
    instanceSlot().reset();
}

// ---------------------------------------------------------------------------------------------
// The link

cLinkState cGameUser::link() const
{
    // A snapshot by value: the connected state belongs to the socket, the slow and dropped notices
    // to this session. Reading it clears nothing, unlike takeLinkDropped.
    return cLinkState{cWebSocket::getInstance()->m_bConnected, m_bLinkSlow, m_bLinkDropped};
}

bool cGameUser::takeLinkDropped()
{
    // Read and clear in one step, so a drop noted by resumeBattle is reported to one caller once.
    const bool dropped = m_bLinkDropped;
    m_bLinkDropped = false;
    return dropped;
}

void cGameUser::clearLinkNotices()
{
    m_bLinkDropped = false;
    m_bLinkSlow = false;
}

void cGameUser::openLink()
{
    cWebSocket::getInstance()->connect();
}

void cGameUser::retryLink()
{
    cWebSocket* socket = cWebSocket::getInstance();
    // A live connection is left alone, so repeated retries cannot tear down a link that already
    // works.
    if (!socket->m_bConnected)
        socket->resetconnect();
}

void cGameUser::frame(eng::Node* layer)
{
    // The invitation handler only raises this flag; the dialog is made here because this is where
    // a layer to attach it to is at hand.
    if (m_bInvitePending) {
        // Cleared before the other conditions are tested: an invitation that meets no layer, no
        // screens or a dialog already showing is dropped, not kept for a later frame.
        m_bInvitePending = false;
        if (!m_bInviteShown && layer && m_pScreens) {
            const std::string name = m_pOtherUser ? m_pOtherUser->m_strName : std::string();
            if (eng::RefPtr<eng::Node> dialog = m_pScreens->createInviteDialog(name))
                layer->addChild(std::move(dialog), 9999);
        }
    }
    cWebSocket::getInstance()->onUpdate();
}

namespace {
// A plain pointer that nothing here deletes; the screens must outlive every session that was given
// them.
cSessionScreens* g_defaultScreens = nullptr;
}

void cGameUser::setDefaultScreens(cSessionScreens* screens)
{
    // Remembered for a session still to be made, and passed on below to one that exists, so the
    // call works in either order.
    g_defaultScreens = screens;
    // The session is made on first use, which may be later (it reads the settings).
    if (instanceSlot())
        instanceSlot()->setScreens(screens);
}

cGameUser::cGameUser()
    : m_pScreens(g_defaultScreens)
{
    eng::SettingsStore& settings = eng::SettingsStore::getInstance();
    // -1 stands for "no user yet". The value is replaced by the header of each received frame, and
    // onLoginReply saves it only when it is positive.
    m_iUserId = settings.getInt(KEY_USER_ID, -1);
    m_strSession = settings.getString(KEY_SESSION_ID, "-1");
    // Drawn on every start, but used only as the fallback when no device id is stored.
    const int drawn = gamekit::cGameKit::getRandom(99);
    m_iDeviceId = settings.getInt(KEY_DEVICE_ID, drawn);
    // Only a positive id is written. If the draw gives 0, that id serves this run and the next
    // start draws again.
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
    // All parts are needed: a room object may exist while seats are still empty, and a full room
    // may be held while the player's own record does not show him engaged.
    return m_pRoom && m_pMyUser && m_pMyUser->m_iEngaged > 0 && m_pRoom->isFull();
}

// ---------------------------------------------------------------------------------------------
// Requests

void cGameUser::handleKeepAlive()
{
    // The flag is set by onLoginConfirmed and cleared by handlePlayerAway, so no keep-alive goes
    // out while a login is still in progress.
    if (m_bLoggedIn)
        send(wire::cmd::KEEP_ALIVE);
}

void cGameUser::handleLogIn()
{
    auto m = message();
    m->addString(wire::key::PLATFORM, "iOS");
    m->addString(wire::key::SCREEN_SIZE, "960X640");
    m->addString(wire::key::VERSION, "0.0.0.1");
    m->addString(wire::key::STORE, "apple store");
    m->addString(wire::key::STORE_NAME, "apple store");
    m->addString(wire::key::OS_NAME, "iOS");
    m->addString(wire::key::DEVICE_NAME, "iOS");
    m->addString(wire::key::APP_VERSION, "0.0.0.1");
    m->addBoolean(wire::key::TABLET, false);
    // A room kept from before the link was lost is named in the new login. Without a known room
    // the key is left out rather than sent as 0.
    if (m_pRoom && m_pRoom->m_iId > 0)
        m->addInt(wire::key::ROOM, m_pRoom->m_iId);
    send(wire::cmd::LOGIN, std::move(m));
}

void cGameUser::handleConfirmLogIn()
{
    send(wire::cmd::CONFIRM_LOGIN);
}

void cGameUser::handleChangeUserName(const std::string& name)
{
    auto m = message();
    m->addString(wire::key::NAME, name);
    send(wire::cmd::CHANGE_NAME, std::move(m));
}

void cGameUser::handleBattleJoin()
{
    send(wire::cmd::BATTLE_JOIN);
}
void cGameUser::handleBattlePlay()
{
    send(wire::cmd::BATTLE_PLAY);
}
void cGameUser::handleBattlePlayWithBot()
{
    send(wire::cmd::BATTLE_PLAY_BOT);
}
void cGameUser::handleRoomQuit()
{
    send(wire::cmd::ROOM_QUIT);
}
void cGameUser::handleBattleReady()
{
    send(wire::cmd::BATTLE_READY);
}

void cGameUser::handleBattleQuit()
{
    send(wire::cmd::BATTLE_QUIT);
    // With the flag down, onBattleTurn stops before it touches scores or tiles, and a later login
    // confirmation does not try to resume this battle.
    cKovalo::getInstance()->m_bBattle = false;
    // From here handleBattleTurn finds no full room and counts pairs locally again.
    m_pRoom.reset();
}

void cGameUser::handleBattleResult()
{
    const cBattleScores* scores = cBattleScores::getInstance();
    auto m = message();
    // A score of 0 leaves its key out. At 30 against 20 the first code is 1, and against a bot the
    // second is 2; at 0 against 0 the message goes out with neither.
    if (scores->m_iBattleScore > 0)
        m->addByte(wire::key::BOT_RESULT, resultCode(scores->m_iBattleScore, scores->m_iRivalScore));
    if (cProfiler::getInstance()->m_bBotOpponent && scores->m_iRivalScore > 0)
        m->addByte(wire::key::BOT_RIVAL_RESULT, resultCode(scores->m_iRivalScore, scores->m_iBattleScore));
    send(wire::cmd::BATTLE_RESULT, std::move(m));
}

void cGameUser::handleBattleTurn(int row1, int col1, int row2, int col2)
{
    // In a full room nothing is counted here: the scores come back from the server in
    // onBattleTurn, so adding them locally as well would count the pair twice until the next
    // frame.
    if (!m_pRoom || !m_pRoom->isFull()) {
        // Against the computer the pair is counted here.
        cBattleScores::getInstance()->m_iBattleScore += 2;
        cBattleScores::getInstance()->m_bHudDirty = true;
        return;
    }
    // One byte per coordinate, in the order row, column, row, column, which is the order
    // onBattleTurn reads for the opponent's pair. The cast keeps the low 8 bits, so callers must
    // pass values from 0 to 255.
    const uint8_t pair[4] = {uint8_t(row1), uint8_t(col1), uint8_t(row2), uint8_t(col2)};
    auto m = message();
    m->addBinary(wire::key::PAIR, pair, 4);
    send(wire::cmd::BATTLE_TURN, std::move(m));
}

void cGameUser::handleLeaderBoardBattle()
{
    send(wire::cmd::LEADERBOARD_BATTLE);
}

void cGameUser::handleLeaderBoardCampaign(int period)
{
    auto m = message();
    m->addByte(wire::key::PERIOD, period);
    send(wire::cmd::LEADERBOARD_CAMPAIGN, std::move(m));
}

void cGameUser::handleCampaignResult(int score)
{
    if (score <= 0)
        return;
    auto m = message();
    m->addInt(wire::key::CAMPAIGN_SCORE, score);
    send(wire::cmd::CAMPAIGN_RESULT, std::move(m));
}

void cGameUser::handleDailyResult(
    int32_t day, int32_t score, int32_t ms, int32_t coins, const std::vector<uint8_t>& moves)
{
    auto m = message();
    m->addInt(wire::key::DAILY_DAY, day);
    m->addInt(wire::key::DAILY_SCORE, score);
    m->addInt(wire::key::DAILY_MS, ms);
    m->addInt(wire::key::DAILY_COINS, coins);
    m->addBinary(wire::key::DAILY_MOVES, moves.data(), int32_t(moves.size()));
    // The answer reaches m_onDaily whatever its status, so a refused result is heard of too.
    send(wire::cmd::DAILY_RESULT, std::move(m));
}

void cGameUser::handleDailyBoard(int32_t day)
{
    auto m = message();
    m->addInt(wire::key::DAY_BOARD_DAY, day);
    // A successful answer goes two ways: to m_onDaily first, then through messageReceive to the
    // leaderboard if one is set.
    send(wire::cmd::DAILY_BOARD, std::move(m));
}

void cGameUser::handleFindOpponent()
{
    send(wire::cmd::FIND_OPPONENT);
}

void cGameUser::handleDeclineInvitation(bool keepReceiving)
{
    auto m = message();
    // The inviter is whoever sits in m_pOtherUser now, that is, the last other record bound, not
    // an id saved with the invitation.
    if (m_pOtherUser)
        m->addInt(wire::key::INVITER_ID, m_pOtherUser->m_iId);
    // Sent only as false; a player who still wants invitations is expressed by the missing key.
    if (!keepReceiving)
        m->addBoolean(wire::key::KEEP_INVITED, false);
    send(wire::cmd::DECLINE_INVITATION, std::move(m));
}

void cGameUser::handlePlayerAway()
{
    // Stops keep-alives until a login has been confirmed again; the room and the user records
    // stay.
    m_bLoggedIn = false;
    send(wire::cmd::PLAYER_AWAY);
}

// ---------------------------------------------------------------------------------------------
// Received frames

void cGameUser::onMessage(uint8_t* bytes, int32_t length)
{
    cMessage body(bytes, length);
    // The header is itself a message, nested in the body under one key. Its fields are kept as
    // members because the handlers read the command, sequence and user id from there.
    cMessage header(body.getBinary(wire::key::HEADER), body.getLength(wire::key::HEADER));
    m_iStatus = int16_t(header.getShort(wire::key::STATUS));
    m_iCommand = int16_t(header.getShort(wire::key::COMMAND));
    m_iSequence = header.getInt(wire::key::SEQUENCE);
    // Taken over before the status is looked at, so refused frames set it too. The host test and
    // the seat test below compare against this value.
    m_iUserId = header.getInt(wire::key::USER_ID);

    // Whatever command the frame answers, the reply is a login request; the refused command is not
    // repeated here and nothing from the body is bound.
    if (m_iStatus == wire::status::NOT_LOGGED_IN) {
        handleLogIn();
        return;
    }
    // Runs before handleBindData, so the callback still sees the user and room records from
    // earlier frames.
    if ((m_iCommand == wire::cmd::DAILY_RESULT || m_iCommand == wire::cmd::DAILY_BOARD) && m_onDaily)
        m_onDaily(m_iCommand, m_iStatus, body); // refusals too: the player hears why
    if (m_iStatus != wire::status::OK)
        return;
    // Must come before the dispatch: a changed room, for example, is judged by the room record in
    // this same frame, not by the previous one.
    handleBindData(body);
    switch (m_iCommand) {
    case wire::cmd::LOGIN:
        // The raw frame is passed on, since the sheet store maps the whole reply itself.
        onLoginReply(bytes, length);
        break;
    case wire::cmd::CONFIRM_LOGIN:
        onLoginConfirmed(header);
        // A confirmation during a battle means the link was lost and restored, so the board, clock
        // and scores are brought up to the server's state.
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
    if (auto link = body.getStringView(wire::key::STORE_LINK)) {
        profile->m_bUpdatePending = true;
        profile->m_strUpdateLink = std::string(*link);
    }
    // Each record is replaced only when its key is present; a frame without it leaves the earlier
    // one standing. Handlers that care whether a record is new must therefore test the key as well
    // as the pointer.
    if (body.hasKey(wire::key::OWN_RECORD))
        m_pMyUser = cUser::create(body.getBinary(wire::key::OWN_RECORD), body.getLength(wire::key::OWN_RECORD));
    if (body.hasKey(wire::key::OTHER_RECORD))
        m_pOtherUser = cUser::create(body.getBinary(wire::key::OTHER_RECORD), body.getLength(wire::key::OTHER_RECORD));
    if (body.hasKey(wire::key::ROOM))
        m_pRoom = cRoom::create(body.getBinary(wire::key::ROOM), body.getLength(wire::key::ROOM));
    if (auto links = body.getStringView(wire::key::SERVERS))
        cWebSocket::getInstance()->updateServerLinks(std::string(*links));
}

void cGameUser::onLoginReply(uint8_t* bytes, int32_t length)
{
    cDataServer* sheets = cDataServer::getInstance();
    sheets->clear();
    // The store keeps its own copy, so cells stay readable after the received buffer is gone.
    sheets->dataMapping(bytes, length);
    if (m_iUserId > 0) {
        eng::SettingsStore& settings = eng::SettingsStore::getInstance();
        settings.setInt(KEY_USER_ID, m_iUserId);
        settings.flush();
        // The name goes into the profile before saveConfig runs, so the save works from the
        // server's name.
        if (m_pMyUser)
            cProfiler::getInstance()->m_strUserName = m_pMyUser->m_strName;
        cSavedProgress::getInstance()->saveConfig();
    }
    // Sent last, when the sheets are in place, and also when the user id was not positive.
    handleConfirmLogIn();
}

void cGameUser::onLoginConfirmed(cMessage& header)
{
    // A confirmation without a session text keeps the one we have.
    if (auto session = header.getStringView(wire::key::SESSION))
        m_strSession = std::string(*session);
    eng::SettingsStore& settings = eng::SettingsStore::getInstance();
    settings.setString(KEY_SESSION_ID, m_strSession);
    settings.flush();
    // Set only here; the login reply alone does not count as being logged in.
    m_bLoggedIn = true;
}

void cGameUser::resumeBattle(cMessage& body)
{
    cProfiler* profile = cProfiler::getInstance();
    cKovalo* board = cKovalo::getInstance();
    // The body is asked, not m_pRoom, because m_pRoom may still hold the room from before the
    // drop. A confirmation without a room means the battle cannot go on, and the player is told
    // through the dropped notice.
    if (!body.hasKey(wire::key::ROOM)) {
        profile->m_bBattleQuit = true;
        m_bLinkDropped = true;
        return;
    }
    // The battle finished while the link was down: it is left, but without the dropped notice.
    if (m_pRoom && m_pRoom->m_bEnded) {
        profile->m_bBattleQuit = true;
        return;
    }
    // Without a board the clock and the scores stay as they are too.
    if (!body.hasKey(wire::key::BOARD))
        return;
    if (board->loadArrayMap(
            std::span<const uint8_t>(body.getBinary(wire::key::BOARD), std::size_t(body.getLength(wire::key::BOARD))))
        && m_pBattleScene)
        m_pBattleScene->redrawTiles();
    // The deal stamp is the board's 32-bit time; the board measures across its wrap.
    cBattleClock* clock = cBattleClock::getInstance();
    // Whole seconds are subtracted: with a limit of 120 and 45900 ms elapsed, 45 come off and 75
    // remain. The result can fall below 0; the clamp only keeps it within the int range.
    const int elapsedMs = clock->elapsedMillis();
    // The battle length came from the server: any int, so subtract without overflowing.
    const int64_t left = int64_t(clock->m_iBattleTimeMax) - elapsedMs / 1000;
    clock->m_iBattleTime = int(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX));
    // Scores by seat, read only from an int array and only as far as it goes.
    const cHashMap::Entry* scoreEntry = body.index().entry(wire::key::SEAT_SCORES);
    const bool haveScores = scoreEntry && scoreEntry->tag == TYPE_ARRAY && scoreEntry->elementType == TYPE_INT;
    const int32_t scoreCount = haveScores ? std::min(scoreEntry->length, cRoom::m_iSeatCount) : 0;
    const uint8_t* scores = haveScores ? body.getIntArray(wire::key::SEAT_SCORES, scoreCount) : nullptr;
    if (scores && m_pRoom) {
        for (int32_t seat = 0; seat < scoreCount; ++seat) {
            const int32_t score = cMessage::hostInt(scores, seat);
            // Seats and scores share one index. The seat that holds the player's own id gives his
            // score, any other seat the rival's, so a wrong user id would swap the two.
            if (m_pRoom->m_pSeats[std::size_t(seat)] == m_iUserId)
                cBattleScores::getInstance()->m_iBattleScore = score;
            else
                cBattleScores::getInstance()->m_iRivalScore = score;
        }
    }
    cBattleScores::getInstance()->m_bHudDirty = true;
}

// Handles successful frames other than the two login ones. The command comes from m_iCommand, and
// the records in the body are already bound; an unknown command is ignored.
void cGameUser::messageReceive(cMessage& body)
{
    cProfiler* profile = cProfiler::getInstance();
    cKovalo* board = cKovalo::getInstance();
    switch (m_iCommand) {
    case wire::cmd::UPDATE_REQUIRED:
        profile->m_bUpdateForced = true;
        break;
    case wire::cmd::ROOM_CHANGED:
        // Only the host asks for the start, and only once the seats are taken; other players send
        // nothing here and wait for the battle start frame.
        if (m_pRoom && m_iUserId == m_pRoom->m_iHostId && m_pRoom->isFull()) {
            handleBattlePlay();
            gamekit::cGameKit::playSoundFeedback();
        }
        break;
    case wire::cmd::BATTLE_START:
        if (body.hasKey(wire::key::BOARD)
            && board->setNewBattleGame(std::span<const uint8_t>(body.getBinary(wire::key::BOARD),
                                           std::size_t(body.getLength(wire::key::BOARD))),
                body.getInt(wire::key::RULE))) {
            // Reached only when the frame held a board and the board accepted it, so scores and
            // clock do not restart for a deal that was refused.
            cBattleScores::getInstance()->start();
            cBattleClock::getInstance()->start(body.getInt(wire::key::SECONDS));
        }
        // Assigned on each start rather than only set, so a bot game does not leave its mark on a
        // following human one; handleBattleResult depends on it.
        profile->m_bBotOpponent = body.hasKey(wire::key::BOT_OPPONENT);
        if (m_pScreens)
            m_pScreens->openBattleScene();
        break;
    case wire::cmd::BATTLE_QUIT:
        if (board->m_bBattle && m_pMyUser && m_pMyUser->m_iEngaged > 0
            && cBattleClock::getInstance()->m_iBattleState == 0 && m_pBattleScene)
            m_pBattleScene->updateFriendScoreBar();
        break;
    case wire::cmd::BATTLE_TURN:
        onBattleTurn(body);
        break;
    case wire::cmd::CHANGE_NAME:
        // The reply's own record holds the name the server keeps: a refused name leaves the
        // old one, an accepted one comes back trimmed. The device shows and saves that one, so a
        // refused name never stays in the profile as if it were the player's.
        if (body.hasKey(wire::key::OWN_RECORD) && m_pMyUser) {
            // m_pMyUser was rebuilt from this very reply by handleBindData. The key test matters,
            // since without it this could be the record of an older frame.
            profile->m_strUserName = m_pMyUser->m_strName;
            cSavedProgress::getInstance()->saveConfig();
        }
        // Key 1 says whether the name was taken.
        if (body.hasKey(wire::key::ACCEPTED) && m_pLeaderBoard)
            m_pLeaderBoard->nameAnswered(body.getBoolean(wire::key::ACCEPTED));
        break;
    case wire::cmd::LEADERBOARD_BATTLE:
    case wire::cmd::LEADERBOARD_CAMPAIGN:
    case wire::cmd::DAILY_BOARD:
        // The three rankings share one key and one display, so the display shows whichever reply
        // came last.
        if (m_pLeaderBoard && body.hasKey(wire::key::LEADERBOARD)) {
            auto list
                = cUserList::create(body.getBinary(wire::key::LEADERBOARD), body.getLength(wire::key::LEADERBOARD));
            m_pLeaderBoard->loadUserList(*list);
        }
        break;
    case wire::cmd::FIND_OPPONENT:
        // The search has lasted too long for the server's liking, so the client asks for a bot
        // game by itself, without the player choosing it.
        if (body.hasKey(wire::key::WAITED_LONG))
            handleBattlePlayWithBot();
        break;
    case wire::cmd::INVITATION:
        // The inviter's record came under key::OTHER_RECORD; the frame step shows the dialog.
        if (body.hasKey(wire::key::OTHER_RECORD) && m_pOtherUser)
            m_bInvitePending = true;
        break;
    default:
        break;
    }
}

void cGameUser::onBattleTurn(cMessage& body)
{
    cWebSocket* socket = cWebSocket::getInstance();
    cKovalo* board = cKovalo::getInstance();
    // The server's sequence may run past the largest int; the next value wraps around.
    const int32_t answering = int32_t(uint32_t(socket->m_iSentSequence) + 1u);
    // With 41 as the last sequence, only a frame numbered 42 counts as the answer; turns with
    // another number skip the timing but are still applied below. After 2147483647 the expected
    // value is -2147483648, computed unsigned because signed overflow is undefined.
    if (socket->m_bWaitingReply && m_iSequence == answering) {
        // An answer after 620 ms marks the link slow, one after exactly 500 ms does not, and the
        // next quick answer takes the mark away.
        m_bLinkSlow = gamekit::System::currentTimeMillis() - socket->m_iLastSendTime > 500;
        socket->m_iSentSequence = m_iSequence;
    }
    // Placed after the sequence step, so the link bookkeeping stays current even when no battle is
    // on.
    if (!board->m_bBattle)
        return;
    // Scores are taken whatever the clock state, so a final score that arrives late still counts;
    // pairs and boards below are accepted only in state 0.
    if (body.hasKey(wire::key::OWN_SCORE)) {
        cBattleScores::getInstance()->m_iBattleScore = body.getShort(wire::key::OWN_SCORE);
        cBattleScores::getInstance()->m_bHudDirty = true;
    }
    if (body.hasKey(wire::key::RIVAL_SCORE)) {
        cBattleScores::getInstance()->m_iRivalScore = body.getShort(wire::key::RIVAL_SCORE);
        cBattleScores::getInstance()->m_bHudDirty = true;
    }
    if (cBattleClock::getInstance()->m_iBattleState == 0) {
        if (body.hasKey(wire::key::PAIR)) {
            const uint8_t* pair = body.getBinary(wire::key::PAIR);
            std::array<int, 8> points{};
            // The points start as zeros, so a path of three bytes 4, 5, 6 gives 4, 5, 6 and five
            // zeros, and a missing path gives eight zeros.
            if (const uint8_t* path = body.getBinary(wire::key::PATH)) {
                // Only the first 8 bytes mean anything; missing ones count as 0.
                const int32_t n = std::min(body.getLength(wire::key::PATH), 8);
                for (int32_t i = 0; i < n; ++i)
                    points[std::size_t(i)] = path[i];
            }
            // The length is tested before any byte of the pair is read, and both cells must lie on
            // the board before the scene sees them.
            if (pair && body.getLength(wire::key::PAIR) >= 4 && onBoard(pair[0], pair[1])
                && onBoard(pair[2], pair[3])) {
                if (m_pBattleScene)
                    m_pBattleScene->applyOpponentPair(pair[0], pair[1], pair[2], pair[3], points[0], points[1],
                        points[2], points[3], points[4], points[5], points[6], points[7], true);
            } else {
                // Only the pair is dropped; a board in the same frame is still loaded below.
                // Logged once, so repeated bad turns do not flood the log.
                eng::logOnce(
                    "battle-turn-pair", eng::LogLevel::Warn, "a battle turn named a pair off the board; ignored");
            }
        }
        // Comes after the pair, so a full board from the server has the last word over what
        // applying the pair left behind.
        if (body.hasKey(wire::key::BOARD)
            && board->loadArrayMap(std::span<const uint8_t>(
                body.getBinary(wire::key::BOARD), std::size_t(body.getLength(wire::key::BOARD))))
            && m_pBattleScene)
            m_pBattleScene->redrawTiles();
    }
    // Stands outside the clock test, so a cleared board ends the battle even when the clock has
    // left state 0.
    if (body.hasKey(wire::key::CLEARED) && m_pBattleScene)
        m_pBattleScene->executeWinBattle();
}
