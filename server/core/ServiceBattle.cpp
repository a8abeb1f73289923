// Battles: matchmaking, the authoritative shared board, turns taken on the battle's board value,
// leaving, dropping and resuming, and the reward points of the battle board.
#include "server/core/Room.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "network/cMessage.h"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <chrono>

namespace srv {

namespace {

/// Rooms in matchmaking that nobody starts are dropped after this long.
constexpr int64_t MATCHMAKING_LIMIT_MS = 10 * 60 * 1000;
/// A battle whose devices say nothing more ends this long after its time.
constexpr int64_t PLAY_GRACE_MS = 5000;
/// Devices count their own battle time and may report the result a little before the server's.
constexpr int64_t RESULT_EARLY_MS = 3000;
/// An ended room stays known this long beyond the resume window.
constexpr int64_t ENDED_KEEP_MS = 60'000;
/// An invitation holds this long: joining the pool within it pairs the invited with the inviter.
constexpr int64_t INVITATION_MS = 30'000;
/// Players looked at, at most, when choosing whom to invite.
constexpr int INVITE_SCAN = 256;

void addBoardMap(cMessage& body, const cBoard::Map& map)
{
    body.addBinary(key::BOARD, map.data(), int32_t(map.size()));
}

/// 48 bits for a battle's own generator, from the kernel; the clock when it gives none.
uint64_t battleSeed()
{
    uint64_t seed = 0;
    if (getrandom(&seed, sizeof seed, GRND_NONBLOCK) != ssize_t(sizeof seed))
        seed = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return seed;
}

/// A tile in the playing area: the only cells a device may name in a turn.
bool isTile(const cBoard& board, int row, int col)
{
    return row >= 1 && row <= cBoard::ROWS - 2 && col >= 1 && col <= cBoard::COLS - 2
        && board.at(row, col).m_iState != cCell::STATE_EMPTY;
}

} // namespace

int64_t Service::millis() const
{
    return eng::clock().nowMillis();
}

Service::Conn* Service::online(int32_t userId)
{
    const auto it = m_online.find(userId);
    if (it == m_online.end())
        return nullptr;
    const auto c = m_conns.find(it->second);
    return c == m_conns.end() ? nullptr : c->second.get();
}

Service::Room* Service::roomOf(int32_t userId)
{
    const auto it = m_roomOf.find(userId);
    if (it == m_roomOf.end())
        return nullptr;
    const auto r = m_rooms.find(it->second);
    if (r == m_rooms.end() || r->second->seatOf(userId) < 0) {
        m_roomOf.erase(it);
        return nullptr;
    }
    return r->second.get();
}

int32_t Service::engagedOf(int32_t userId)
{
    const Room* r = roomOf(userId);
    return r && r->state == Room::State::Playing ? 1 : 0;
}

void Service::releaseRoom(int32_t userId)
{
    const auto it = m_roomOf.find(userId);
    if (it == m_roomOf.end())
        return;
    const int16_t id = it->second;
    m_roomOf.erase(it);
    const auto r = m_rooms.find(id);
    if (r == m_rooms.end() || r->second->state != Room::State::Ended)
        return;
    // An ended room is kept only so that its players learn how it ended.
    for (int32_t seat : r->second->seats)
        if (const auto of = m_roomOf.find(seat); seat > 0 && of != m_roomOf.end() && of->second == id)
            return;
    eraseRoom(id);
}

Service::Room* Service::newRoom(int32_t host)
{
    // Whatever room the host had is left by now: an ended one that nobody else looks at goes,
    // so one player holds one room however often a battle is asked for.
    releaseRoom(host);
    if (m_rooms.size() >= std::size_t(std::clamp(m_config.maxRooms, 1, 32767))) {
        eng::logOnce("rooms-full", eng::LogLevel::Warn,
            "battle rooms at their limit (" + std::to_string(m_rooms.size()) + "): requests are refused");
        return nullptr;
    }
    // Room ids travel as shorts: the next free one in 1..32767, found within one round since
    // fewer rooms than ids are held.
    for (int tries = 0; m_rooms.count(m_nextRoomId) > 0 || m_nextRoomId <= 0; ++tries) {
        if (tries > 32767)
            return nullptr;
        m_nextRoomId = int16_t(m_nextRoomId >= 32767 ? 1 : m_nextRoomId + 1);
    }
    auto room = std::make_unique<Room>();
    room->id = m_nextRoomId;
    m_nextRoomId = int16_t(m_nextRoomId >= 32767 ? 1 : m_nextRoomId + 1);
    room->seats[0] = host;
    room->createdMs = millis();
    Room& r = *room;
    r.sweepIndex = m_sweepRooms.size();
    m_sweepRooms.push_back(&r);
    m_rooms.emplace(r.id, std::move(room));
    m_roomOf[host] = r.id;
    return &r;
}

void Service::addRoomRecord(cMessage& body, const Room& r)
{
    cMessage record;
    record.addShort(wire::room::ID, r.id);
    record.addInt(wire::room::HOST, r.seats[0]);
    record.addArray(wire::room::SEATS, r.seats.data(), TYPE_INT, 2);
    record.addBoolean(wire::room::ENDED, r.state == Room::State::Ended);
    body.addBinary(key::ROOM, record.data(), record.dataOutputLen());
}

void Service::addUserRecord(cMessage& body, int32_t key, int32_t userId, int32_t engaged)
{
    // The name of a player connected here is known; only others are read from the store.
    std::string name;
    if (const Conn* c = online(userId); c && c->name)
        name = *c->name;
    else if (const auto user = m_queue.call([userId](Store& store) { return store.findUser(userId); }))
        name = user->name; // a player who is away: rare enough to wait for the store
    cMessage record;
    record.addInt(wire::user::ID, userId);
    record.addString(wire::user::NAME, name);
    record.addInt(wire::user::ENGAGED, engaged);
    body.addBinary(key, record.data(), record.dataOutputLen());
}

/// Frame 18 (room changed) or 20 (battle start) for one seat: the room, both user records and,
/// for 20, the board, its rule and length.
void Service::sendRoom(int32_t userId, int16_t command, Room& r, bool withBoard)
{
    Conn* c = online(userId);
    if (!c)
        return;
    const int seat = r.seatOf(userId);
    cMessage body;
    const int32_t engaged = r.state == Room::State::Playing ? 1 : 0;
    addUserRecord(body, key::OWN_RECORD, userId, engaged);
    if (seat >= 0 && r.other(seat) > 0)
        addUserRecord(body, key::OTHER_RECORD, r.other(seat), engaged);
    addRoomRecord(body, r);
    if (withBoard && r.board) {
        addBoardMap(body, r.board->map());
        body.addInt(key::RULE, r.rule);
        body.addInt(key::SECONDS, r.seconds);
        if (r.bot)
            body.addByte(key::BOT_OPPONENT, 1);
    }
    send(*c, command, status::OK, body);
}

void Service::deal(Room& r)
{
    // The battle's own generator: its deal and reshuffles depend on nothing else the process
    // draws.
    cRand48 generator;
    if (m_config.dealSeed >= 0)
        generator.reseed(long(m_config.dealSeed));
    else
        generator.seed48(battleSeed());
    r.board = std::make_unique<cBoard>(generator);
    r.rule = m_config.battleRule > 0 ? m_config.battleRule : r.board->random(1, cBoard::LEVEL_COUNT + 1);
    r.board->dealBattle(r.rule);
    r.seconds = m_config.battleSeconds;
    r.scores = {0, 0};
    r.rewarded = {false, false};
    r.awaySince = {0, 0};
    r.state = Room::State::Playing;
    r.startMs = millis();
}

void Service::endRoom(Room& r, const char* why)
{
    if (r.state == Room::State::Ended)
        return;
    if (eng::logShown(eng::LogLevel::Info))
        eng::logInfo("room " + std::to_string(r.id) + " ended (" + why + "): " + std::to_string(r.seats[0]) + " "
            + std::to_string(r.scores[0]) + " - " + std::to_string(r.scores[1]) + " " + std::to_string(r.seats[1]));
    r.state = Room::State::Ended;
    r.endedMs = millis();
}

void Service::leaveRoom(int32_t userId)
{
    m_pool.erase(std::remove(m_pool.begin(), m_pool.end(), userId), m_pool.end());
    Room* r = roomOf(userId);
    if (!r)
        return;
    const int seat = r->seatOf(userId);
    const int32_t other = r->other(seat);
    switch (r->state) {
    case Room::State::Waiting:
        m_roomOf.erase(userId);
        eraseRoom(r->id);
        return;
    case Room::State::Paired: {
        // The one who stays goes back to waiting, as the host of a room of one.
        m_roomOf.erase(userId);
        r->seats = {other, 0};
        r->state = Room::State::Waiting;
        r->createdMs = millis();
        m_pool.push_back(other);
        sendRoom(other, cmd::ROOM_CHANGED, *r, false);
        return;
    }
    case Room::State::Playing:
        endRoom(*r, "a player left");
        if (other > 0)
            if (Conn* c = online(other))
                sendEmpty(*c, cmd::BATTLE_QUIT, status::OK);
        return;
    case Room::State::Ended:
        releaseRoom(userId);
        return;
    }
}

void Service::dropped(int32_t userId)
{
    Room* r = roomOf(userId);
    if (!r)
        return;
    if (r->state == Room::State::Waiting || r->state == Room::State::Paired) {
        leaveRoom(userId);
        return;
    }
    if (r->state != Room::State::Playing)
        return;
    // Like 32: the player is away and the room waits for a resume. The other seat hears
    // nothing yet; frame 23 makes its device hand this side to the computer for good, so it is
    // sent only when the window runs out without a return (tick).
    r->awaySince[r->seatOf(userId)] = std::max<int64_t>(millis(), 1);
}

void Service::addResume(cMessage& body, int32_t userId)
{
    Room* r = roomOf(userId);
    if (!r || (r->state != Room::State::Playing && r->state != Room::State::Ended))
        return;
    addRoomRecord(body, *r);
    if (r->state != Room::State::Playing)
        return;
    const int seat = r->seatOf(userId);
    r->awaySince[seat] = 0;
    // Against the computer the device plays alone and the server never sees its turns: the
    // device's board and scores are the true ones, and the first deal must not replace them.
    if (!r->bot) {
        addBoardMap(body, r->board->map());
        body.addArray(key::SEAT_SCORES, r->scores.data(), TYPE_INT, 2);
        if (r->other(seat) > 0)
            addUserRecord(body, key::OTHER_RECORD, r->other(seat), 1);
    }
    if (eng::logShown(eng::LogLevel::Info))
        eng::logInfo("room " + std::to_string(r->id) + ": user " + std::to_string(userId) + " resumed");
}

void Service::joinPool(Conn& c)
{
    leaveRoom(c.userId);
    // An invited player who comes within the time plays the inviter, if the inviter still waits.
    if (const auto inv = m_invitations.find(c.userId); inv != m_invitations.end()) {
        const Invitation invitation = inv->second;
        m_invitations.erase(inv);
        if (!invitation.home.empty() && millis() - invitation.atMs <= INVITATION_MS && m_cluster
            && joinInviterAcross(c, invitation))
            return;
        Room* theirs = roomOf(invitation.inviter);
        if (millis() - invitation.atMs <= INVITATION_MS && theirs && theirs->state == Room::State::Waiting
            && online(invitation.inviter)) {
            m_pool.erase(std::remove(m_pool.begin(), m_pool.end(), invitation.inviter), m_pool.end());
            theirs->seats[1] = c.userId;
            theirs->state = Room::State::Paired;
            theirs->createdMs = millis();
            m_roomOf[c.userId] = theirs->id;
            if (eng::logShown(eng::LogLevel::Info))
                eng::logInfo("room " + std::to_string(theirs->id) + ": invitation of "
                    + std::to_string(invitation.inviter) + " accepted by " + std::to_string(c.userId));
            sendRoom(invitation.inviter, cmd::ROOM_CHANGED, *theirs, false);
            sendRoom(c.userId, cmd::ROOM_CHANGED, *theirs, false);
            return;
        }
    }
    Room* r = newRoom(c.userId);
    if (!r) {
        sendEmpty(c, cmd::BATTLE_JOIN, status::SERVER_ERROR);
        return;
    }
    m_pool.push_back(c.userId);
    if (m_cluster)
        syncPool(); // before the reply: the shared pool's order is the order of arrival
    cMessage body;
    addRoomRecord(body, *r);
    send(c, cmd::BATTLE_JOIN, status::OK, body);
}

void Service::findOpponent(Conn& c)
{
    Room* mine = roomOf(c.userId);
    if (!mine || mine->state != Room::State::Waiting) {
        // Already paired or playing (or never joined): nothing to look for.
        sendEmpty(c, cmd::FIND_OPPONENT, status::OK);
        return;
    }
    for (int32_t candidate : m_pool) {
        if (candidate == c.userId || !online(candidate))
            continue;
        Room* theirs = roomOf(candidate);
        if (!theirs || theirs->state != Room::State::Waiting)
            continue;
        // The one who waited longer hosts; the other moves into that room.
        // The pool keeps the order of arrival.
        const bool iHost
            = std::find(m_pool.begin(), m_pool.end(), c.userId) < std::find(m_pool.begin(), m_pool.end(), candidate);
        m_pool.erase(std::remove(m_pool.begin(), m_pool.end(), candidate), m_pool.end());
        m_pool.erase(std::remove(m_pool.begin(), m_pool.end(), c.userId), m_pool.end());
        Room& host = iHost ? *mine : *theirs;
        const int32_t guest = iHost ? candidate : c.userId;
        eraseRoom(iHost ? theirs->id : mine->id);
        host.seats[1] = guest;
        host.state = Room::State::Paired;
        host.createdMs = millis();
        m_roomOf[guest] = host.id;
        if (eng::logShown(eng::LogLevel::Info))
            eng::logInfo("room " + std::to_string(host.id) + ": paired " + std::to_string(host.seats[0]) + " with "
                + std::to_string(guest));
        sendRoom(candidate, cmd::ROOM_CHANGED, host, false);
        sendRoom(c.userId, cmd::ROOM_CHANGED, host, false);
        return;
    }
    // Nobody waits here. A battle between two instances costs both of them and the meeting
    // point for every turn, so a partner on this instance is waited for a little first.
    if (m_cluster && millis() - mine->createdMs >= m_config.acrossWaitMs && pairAcross(c, *mine))
        return;
    if (invite(c.userId) == 0 && m_cluster)
        inviteAcross(c.userId);
    cMessage body;
    if (millis() - mine->createdMs >= m_config.botWaitMs)
        body.addByte(key::WAITED_LONG, 1); // nobody came: the device asks for the computer (16)
    send(c, cmd::FIND_OPPONENT, status::OK, body);
}

int32_t Service::invite(int32_t inviter, const std::string& inviterHome)
{
    const int64_t now = millis();
    // One invitation at a time per waiting player.
    for (const auto& [invited, inv] : m_invitations)
        if (inv.inviter == inviter && now - inv.atMs <= INVITATION_MS)
            return 0;
    int looked = 0;
    for (const auto& [userId, connId] : m_online) {
        if (++looked > INVITE_SCAN)
            break;
        if (userId == inviter || m_noInvites.count(userId) > 0)
            continue;
        if (const auto inv = m_invitations.find(userId);
            inv != m_invitations.end() && now - inv->second.atMs <= INVITATION_MS)
            continue;
        const Room* r = roomOf(userId);
        if (r && r->state != Room::State::Ended)
            continue;
        const auto conn = m_conns.find(connId);
        if (conn == m_conns.end() || !conn->second->home.empty() || !conn->second->gateway.empty())
            continue; // players whose rooms live on another instance, and stand-ins, are busy
        m_invitations[userId] = {inviter, inviterHome, now};
        // Only the inviter's record: a device takes any room record (-978) as its own room, and
        // the invited player has no seat in the inviter's.
        cMessage body;
        addUserRecord(body, key::OTHER_RECORD, inviter, 0);
        send(*conn->second, cmd::INVITATION, status::OK, body);
        if (eng::logShown(eng::LogLevel::Info))
            eng::logInfo("invitation: " + std::to_string(inviter) + " invites " + std::to_string(userId));
        return userId;
    }
    return 0;
}

void Service::declineInvitation(Conn& c, cMessage& body)
{
    m_invitations.erase(c.userId);
    if (body.hasKey(key::KEEP_INVITED) && !body.getBoolean(key::KEEP_INVITED))
        m_noInvites[c.userId] = true;
    sendEmpty(c, cmd::DECLINE_INVITATION, status::OK);
}

void Service::startBattle(Conn& c)
{
    Room* r = roomOf(c.userId);
    if (!r || r->state != Room::State::Paired || r->seats[0] != c.userId || !online(r->seats[1])) {
        ++m_stats.refusals;
        sendEmpty(c, cmd::BATTLE_PLAY, status::REFUSED);
        return;
    }
    deal(*r);
    if (eng::logShown(eng::LogLevel::Info))
        eng::logInfo("room " + std::to_string(r->id) + ": battle started, rule " + std::to_string(r->rule));
    sendRoom(r->seats[0], cmd::BATTLE_START, *r, true);
    sendRoom(r->seats[1], cmd::BATTLE_START, *r, true);
}

void Service::startBotBattle(Conn& c)
{
    leaveRoom(c.userId);
    Room* r = newRoom(c.userId);
    if (!r) {
        sendEmpty(c, cmd::BATTLE_PLAY_BOT, status::SERVER_ERROR);
        return;
    }
    r->bot = true;
    deal(*r);
    if (eng::logShown(eng::LogLevel::Info))
        eng::logInfo(
            "room " + std::to_string(r->id) + ": battle against the computer, rule " + std::to_string(r->rule));
    sendRoom(c.userId, cmd::BATTLE_START, *r, true);
}

void Service::quitRoom(Conn& c, int16_t command)
{
    leaveRoom(c.userId);
    cMessage body;
    addUserRecord(body, key::OWN_RECORD, c.userId, 0);
    send(c, command, status::OK, body);
}

void Service::disconnectNotice(Conn& c)
{
    Room* r = roomOf(c.userId);
    if (r && r->state == Room::State::Playing)
        r->awaySince[r->seatOf(c.userId)] = std::max<int64_t>(millis(), 1);
    else if (r)
        leaveRoom(c.userId);
    sendEmpty(c, cmd::PLAYER_AWAY, status::OK);
}

void Service::battleTurn(Conn& c, cMessage& body)
{
    Room* r = roomOf(c.userId);
    if (!r || r->state != Room::State::Playing || r->bot || !r->board) {
        ++m_stats.refusals;
        sendEmpty(c, cmd::BATTLE_TURN, status::REFUSED);
        return;
    }
    const int seat = r->seatOf(c.userId);
    const int32_t other = r->other(seat);
    r->awaySince[seat] = 0;
    cBoard& board = *r->board;
    const uint8_t* pair = body.getBinary(key::PAIR);
    const bool timeUp = millis() >= r->startMs + int64_t(r->seconds) * 1000;
    int row1 = -1, col1 = -1, row2 = -1, col2 = -1;
    bool named = false;
    if (pair && body.getLength(key::PAIR) >= 4 && !timeUp) {
        row1 = pair[0];
        col1 = pair[1];
        row2 = pair[2];
        col2 = pair[3];
        named = isTile(board, row1, col1) && isTile(board, row2, col2) && !(row1 == row2 && col1 == col2)
            && board.at(row1, col1).m_iType == board.at(row2, col2).m_iType;
    }
    // The devices' map once they took the pair: the other seat gets the map after the slide
    // only when the slide changed it (a tile can slide out of its zone and back, so the maps
    // are compared rather than the moves counted).
    cBoard::Map taken{};
    if (named) {
        taken = board.map();
        taken[std::size_t((row1 * cBoard::COLS + col1) * 4 + 3)] = cCell::STATE_EMPTY;
        taken[std::size_t((row2 * cBoard::COLS + col2) * 4 + 3)] = cCell::STATE_EMPTY;
    }
    // Devices in a battle between people never reshuffle: the server does, for both. It shows
    // no hint, so it looks for none.
    cTakeRules rules;
    rules.hint = false;
    const cTake take = named ? board.take({{row1, col1}, {row2, col2}}, rules) : cTake{};
    if (timeUp)
        endRoom(*r, "time up");

    cMessage& mine = m_turnMine;
    mine.clear();
    if (!take.taken) {
        // Refused (taken already, not joinable, or too late): the device gets the true board.
        mine.addShort(key::OWN_SCORE, r->scores[seat]);
        mine.addShort(key::RIVAL_SCORE, r->scores[1 - seat]);
        addBoardMap(mine, board.map());
        send(c, cmd::BATTLE_TURN, status::OK, mine);
        return;
    }

    const cBoard::Map map = board.map();
    const bool moved = map != taken;
    r->scores[seat] += 2;
    const bool cleared = take.cleared;
    const bool reshuffled = take.reshuffled;

    mine.addShort(key::OWN_SCORE, r->scores[seat]);
    mine.addShort(key::RIVAL_SCORE, r->scores[1 - seat]);
    if (reshuffled)
        mine.addBinary(key::BOARD, map.data(), int32_t(map.size()));
    if (cleared)
        mine.addByte(key::CLEARED, 1);

    if (Conn* oc = other > 0 ? online(other) : nullptr) {
        cMessage& theirs = m_turnTheirs;
        theirs.clear();
        const uint8_t pairBytes[4] = {uint8_t(row1), uint8_t(col1), uint8_t(row2), uint8_t(col2)};
        theirs.addBinary(key::PAIR, pairBytes, 4);
        uint8_t pathBytes[8] = {};
        const int pointCount = std::min(take.pathCount, 4);
        for (int i = 0; i < pointCount; ++i) {
            pathBytes[2 * i] = uint8_t(take.path[std::size_t(i)].m_iCol);
            pathBytes[2 * i + 1] = uint8_t(take.path[std::size_t(i)].m_iRow);
        }
        theirs.addBinary(key::PATH, pathBytes, 2 * pointCount);
        theirs.addShort(key::OWN_SCORE, r->scores[1 - seat]);
        theirs.addShort(key::RIVAL_SCORE, r->scores[seat]);
        if (moved || reshuffled)
            theirs.addBinary(key::BOARD, map.data(), int32_t(map.size()));
        if (cleared)
            theirs.addByte(key::CLEARED, 1);
        send(*oc, cmd::BATTLE_TURN, status::OK, theirs);
    }
    send(c, cmd::BATTLE_TURN, status::OK, mine);
    if (cleared)
        endRoom(*r, "board cleared");
}

void Service::battleResult(Conn& c, cMessage& body)
{
    Room* r = roomOf(c.userId);
    const int64_t now = millis();
    if (!r || r->state == Room::State::Waiting || r->state == Room::State::Paired
        || (r->state == Room::State::Playing && !r->bot
            && now < r->startMs + int64_t(r->seconds) * 1000 - RESULT_EARLY_MS)) {
        ++m_stats.refusals;
        sendEmpty(c, cmd::BATTLE_RESULT, status::REFUSED);
        return;
    }
    const int seat = r->seatOf(c.userId);
    if (r->state == Room::State::Playing)
        endRoom(*r, r->bot ? "result against the computer" : "time up");
    int points = 0;
    if (!r->rewarded[seat]) {
        r->rewarded[seat] = true;
        if (r->bot) {
            // Against the computer only the device saw the battle: its outcome counts.
            switch (body.getByte(key::BOT_RESULT)) {
            case 1:
                points = 3;
                break;
            case 2:
                points = 1;
                break;
            case 0:
                points = 2;
                break;
            default:
                points = 0;
                break; // no key 11: the player removed no pair
            }
        } else {
            const int32_t own = r->scores[seat], rival = r->scores[1 - seat];
            points = own <= 0 ? 0 : own > rival ? 3 : own < rival ? 1 : 2;
        }
        if (points > 0) {
            withStore(
                c,
                [id = c.userId, points, at = eng::clock().wallSeconds()](
                    Store& store) { return store.addBattlePoints(id, points, at); },
                [this, room = r->id, seat, points](Conn& conn, bool stored) {
                    if (stored) {
                        resultReply(conn, points);
                        return;
                    }
                    // Not recorded: the result may be sent again.
                    if (const auto it = m_rooms.find(room);
                        it != m_rooms.end() && it->second->seats[seat] == conn.userId)
                        it->second->rewarded[seat] = false;
                    sendEmpty(conn, cmd::BATTLE_RESULT, status::SERVER_ERROR);
                });
            return;
        }
    }
    resultReply(c, points);
}

void Service::resultReply(Conn& c, int points)
{
    cMessage reply;
    addUserRecord(reply, key::OWN_RECORD, c.userId, 0);
    reply.addByte(key::REWARD_POINTS, points);
    send(c, cmd::BATTLE_RESULT, status::OK, reply);
}

void Service::eraseRoom(int16_t id)
{
    const auto it = m_rooms.find(id);
    if (it == m_rooms.end())
        return;
    const auto place = [this](Room* room, std::size_t at) {
        m_sweepRooms[at] = room;
        room->sweepIndex = at;
    };
    std::size_t at = it->second->sweepIndex;
    if (at < m_sweepNext) {
        // Looked at in this round: the last room looked at takes its place, so that the rooms
        // not looked at yet stay together behind m_sweepNext.
        --m_sweepNext;
        if (at != m_sweepNext)
            place(m_sweepRooms[m_sweepNext], at);
        at = m_sweepNext;
    }
    if (const std::size_t last = m_sweepRooms.size() - 1; at != last)
        place(m_sweepRooms[last], at);
    m_sweepRooms.pop_back();
    m_rooms.erase(it);
}

void Service::tick()
{
    sweep(m_sweepRooms.size());
}

void Service::sweep(std::size_t rooms)
{
    const int64_t now = millis();
    const bool round = now - m_lastSweep >= 250;
    if (round) {
        m_lastSweep = now;
        m_sweepNext = 0;
        sweepNewPlayers();
        for (auto it = m_invitations.begin(); it != m_invitations.end();)
            it = now - it->second.atMs > INVITATION_MS ? m_invitations.erase(it) : std::next(it);
    } else if (m_sweepNext >= m_sweepRooms.size()) {
        return; // this round looked at every room
    }
    std::vector<int16_t> gone;
    const std::size_t end = m_sweepNext + std::min(rooms, m_sweepRooms.size() - m_sweepNext);
    for (; m_sweepNext < end; ++m_sweepNext) {
        Room& r = *m_sweepRooms[m_sweepNext];
        switch (r.state) {
        case Room::State::Waiting:
        case Room::State::Paired:
            if (now - r.createdMs > MATCHMAKING_LIMIT_MS)
                gone.push_back(r.id);
            break;
        case Room::State::Playing:
            if (now > r.startMs + int64_t(r.seconds) * 1000 + PLAY_GRACE_MS) {
                endRoom(r, "time up");
                break;
            }
            for (int seat = 0; seat < 2; ++seat) {
                if (r.awaySince[seat] > 0 && now - r.awaySince[seat] > m_config.resumeWindowMs) {
                    // The room ends with the frame 23, so nothing is relayed to that seat after it.
                    endRoom(r, "a player did not come back");
                    if (r.other(seat) > 0)
                        if (Conn* c = online(r.other(seat)))
                            sendEmpty(*c, cmd::BATTLE_QUIT, status::OK);
                    break;
                }
            }
            break;
        case Room::State::Ended:
            if (now - r.endedMs > m_config.resumeWindowMs + ENDED_KEEP_MS)
                gone.push_back(r.id);
            break;
        }
    }
    for (int16_t id : gone) {
        const auto it = m_rooms.find(id);
        for (int32_t user : it->second->seats) {
            if (user <= 0)
                continue;
            const auto of = m_roomOf.find(user);
            if (of != m_roomOf.end() && of->second == id)
                m_roomOf.erase(of);
            m_pool.erase(std::remove(m_pool.begin(), m_pool.end(), user), m_pool.end());
        }
        eraseRoom(id);
    }
    m_stats.rooms = m_rooms.size();
    if (round && m_cluster)
        clusterTick();
}

} // namespace srv
