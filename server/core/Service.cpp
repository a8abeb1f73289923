// The game service: login and sessions, names, campaign results and the leaderboards.
#include "server/core/Service.h"

#include "server/core/Room.h"
#include "server/core/Secret.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "network/cCompress.h"
#include "network/cMessage.h"

namespace srv {

namespace {

/// Rooms the sweep looks at per handled frame: a round of thousands of rooms is spread over the
/// frames of a few milliseconds, and a handful of rooms is looked at all at once.
constexpr std::size_t ROOMS_PER_FRAME = 64;
/// Frames a connection may send while its start waits; later ones are dropped.
constexpr std::size_t MAX_HELD_FRAMES = 16;
/// A player row whose login is not confirmed within this time is deleted.
constexpr int64_t UNCONFIRMED_KEEP_SECONDS = 3600;
/// How often the store is asked to delete them, and how many at most each time.
constexpr int64_t UNCONFIRMED_SWEEP_MS = 60'000;
// A larger backlog is worked off over several sweeps, so that no single store command runs for
// long.
constexpr int UNCONFIRMED_SWEEP_LIMIT = 1000;
/// The window of the per-address count of new players.
constexpr int64_t NEW_PLAYER_WINDOW_MS = 60'000;

/// Decodes one UTF-8 sequence at `s[i]`; returns the code point and moves `i`, or -1 for an
/// invalid, overlong or surrogate sequence.
int32_t nextCodePoint(std::string_view s, std::size_t& i)
{
    // A plain char may be signed, and then no byte from 0x80 up would compare as intended. The
    // index is not checked, so the caller must pass i < s.size().
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int length;
    int32_t cp;
    // The lead byte gives the length. Bytes 0x80..0xC1 match no branch: they are continuation
    // bytes, or leads (0xC0, 0xC1) that could only start an overlong form. From 0xF5 up the code
    // point would exceed 0x10FFFF.
    if (b0 < 0x80) {
        length = 1;
        cp = b0;
    } else if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
    } else
        return -1;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + std::size_t(length) > s.size())
        return -1;
    for (int k = 1; k < length; ++k) {
        const unsigned char b = byte(i + std::size_t(k));
        if ((b & 0xC0) != 0x80)
            return -1;
        // Each continuation byte adds six bits: for C3 A9 the lead leaves 3, and (3 << 6) | 0x29
        // gives 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // E0 80 AF decodes to 0x2F, which fits in one byte, so it is refused as overlong. Two-byte
    // forms need no such test, as the smallest lead, 0xC2, already gives 0x80.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))
        || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    // The index moves only on success; after -1 it still points at the bad sequence, so a caller
    // that loops must stop.
    i += std::size_t(length);
    return cp;
}

/// Characters that draw nothing or change how the rest is drawn.
bool printable(int32_t cp)
{
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F))
        return false; // C0, DEL, C1 controls
    if (cp == 0xAD || cp == 0x061C || cp == 0x180E)
        return false; // soft hyphen, Arabic letter mark, Mongolian separator
    if ((cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F))
        return false; // zero-width, separators, bidi controls
    // The mask looks at the low 16 bits alone, so it catches the last two code points of every
    // plane, such as 0x1FFFE and 0x1FFFF.
    if (cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp & 0xFFFE) == 0xFFFE)
        return false; // BOM, annotation marks, noncharacters
    if (cp >= 0xFDD0 && cp <= 0xFDEF)
        return false;
    if (cp >= 0xE0000 && cp <= 0xE007F)
        return false; // tags
    return true;
}

// Trims these four only at the ends of a name. A tab or line end in the middle stays, and
// printable then refuses the name because of it.
bool isTrimmable(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

} // namespace

// Returns the name without outer blanks, or none when it is empty, is not valid UTF-8, holds a
// character that printable refuses or is longer than nine characters. An accepted name is
// otherwise unchanged; no Unicode normal form is applied.
std::optional<std::string> normalizeName(std::string_view raw)
{
    while (!raw.empty() && isTrimmable(raw.front()))
        raw.remove_prefix(1);
    while (!raw.empty() && isTrimmable(raw.back()))
        raw.remove_suffix(1);
    if (raw.empty())
        return std::nullopt;
    int count = 0;
    for (std::size_t i = 0; i < raw.size();) {
        const int32_t cp = nextCodePoint(raw, i);
        // The limit counts code points, not bytes: nine three-byte characters, 27 bytes, pass.
        // Returning on a negative cp also ends the loop, which would otherwise stand still.
        if (cp < 0 || !printable(cp) || ++count > 9)
            return std::nullopt;
    }
    return std::string(raw);
}

Service::Service(const Config& config, StoreQueue& queue, std::vector<EncodedSheet> sheets)
    : m_config(config)
    , m_queue(queue)
    , m_sheets(std::move(sheets))
{
}

// Wraps a plain store in a queue of its own, so that the rest of the code knows only m_queue.
// Members are initialised in the order of their declaration, so m_ownQueue must be declared before
// m_queue.
Service::Service(const Config& config, Store& store, std::vector<EncodedSheet> sheets)
    : m_config(config)
    , m_ownQueue(std::make_unique<StoreQueue>(store))
    , m_queue(*m_ownQueue)
    , m_sheets(std::move(sheets))
{
}

// Defined here because Conn and Room are complete types in this file, as destroying the
// unique_ptrs to them requires.
Service::~Service() = default;

// Wall-clock seconds for times that go into the store; time windows and intervals use millis()
// instead. Functions with a local `now` must write this->now() to reach it.
int64_t Service::now() const
{
    return eng::clock().wallSeconds();
}

// Registers a connection and returns the id by which all later calls name it. The link is kept as
// a plain pointer, so it must live until closed() has been called for that id.
Service::ConnId Service::opened(Link& link)
{
    auto c = std::make_unique<Conn>();
    // Ids count upwards and are not handed out again, so a late store answer or deferred start
    // cannot reach a newer connection by mistake.
    c->id = m_nextId++;
    c->link = &link;
    ++m_stats.connections;
    ++m_stats.open;
    if (eng::logShown(eng::LogLevel::Info))
        eng::logInfo("connection " + std::to_string(c->id) + " from " + link.peerAddress());
    // Copied now, because the next line moves the connection into the map and leaves c empty.
    const ConnId id = c->id;
    m_conns.emplace(id, std::move(c));
    return id;
}

// Ends a connection; an id that is no longer known is ignored, so a second call does no harm.
void Service::closed(ConnId id)
{
    const auto it = m_conns.find(id);
    if (it == m_conns.end())
        return;
    Conn& c = *it->second;
    if (c.userId > 0) {
        const auto online = m_online.find(c.userId);
        // The player counts as dropped only if m_online still names this connection. After a newer
        // login elsewhere the entry belongs to that one, and its room must not see the player
        // leave.
        if (online != m_online.end() && online->second == id) {
            m_online.erase(online);
            dropped(c.userId);
        }
    }
    if (m_cluster)
        clusterClosed(c);
    if (eng::logShown(eng::LogLevel::Info))
        eng::logInfo("connection " + std::to_string(id) + " closed");
    --m_stats.open;
    // Last, because c refers into this entry and the steps above still use it.
    m_conns.erase(it);
}

// Logs the first bad frame of a connection and stays silent afterwards, so a peer cannot fill the
// log. Callers raise their own counters, which go on counting.
void Service::warnOnce(Conn& c, const char* what)
{
    if (c.warned)
        return;
    c.warned = true;
    eng::logWarn("connection " + std::to_string(c.id) + " (" + c.link->peerAddress() + "): " + what
        + " dropped (further bad frames of this connection are only counted)");
}

void Service::textFrame(ConnId id)
{
    ++m_stats.textFrames;
    if (const auto it = m_conns.find(id); it != m_conns.end())
        warnOnce(*it->second, "text frame");
}

void Service::oversizedFrame(ConnId id)
{
    ++m_stats.oversized;
    if (const auto it = m_conns.find(id); it != m_conns.end())
        warnOnce(*it->second, "oversized frame");
}

// Takes one compressed frame through inflating, decoding the body and decoding the header inside
// it, then hands the command to handle. A frame that fails a step is counted and dropped without a
// reply, and the connection stays open.
void Service::binaryFrame(ConnId id, const uint8_t* bytes, std::size_t length)
{
    const auto it = m_conns.find(id);
    if (it == m_conns.end())
        return;
    Conn& c = *it->second;
    if (c.deferred || c.storeWait) {
        // Behind this connection's own start or store command, so that its replies keep their
        // order. A device sends one command at a time; more than a few is a peer that does not wait.
        if (c.held.size() >= MAX_HELD_FRAMES) {
            ++m_stats.refusals;
            warnOnce(c, "frame sent while its previous command was pending");
            return;
        }
        // Kept as a copy in its compressed form; replayHeld later sends it through this function
        // from the start, with all its checks.
        c.held.emplace_back(bytes, bytes + length);
        return;
    }
    if (!cCompress::inflate(bytes, length, m_inflated)) {
        ++m_stats.badCompression;
        warnOnce(c, "frame that does not inflate within the limit");
        return;
    }
    // The body and its header must decode completely; anything less is not from a client of ours.
    cMessage body;
    // The order matters: an empty buffer is refused before decoding, and the header is asked for
    // only once the body has decoded.
    if (m_inflated.empty() || !body.decode(m_inflated.data(), int32_t(m_inflated.size())) || !body.hasKey(key::HEADER)
        || body.getLength(key::HEADER) <= 0 || !body.getBinary(key::HEADER)) {
        ++m_stats.badMessage;
        warnOnce(c, "frame without a valid message and header");
        return;
    }
    cMessage header;
    if (!header.decode(body.getBinary(key::HEADER), body.getLength(key::HEADER)) || !header.hasKey(key::COMMAND)) {
        ++m_stats.badMessage;
        warnOnce(c, "frame with a damaged header");
        return;
    }
    ++m_stats.framesIn;
    // Set before the command is handled, because send echoes this id in replies to a connection
    // that has no confirmed or pending user.
    c.claimedId = header.getInt(key::USER_ID);
    const int16_t command = int16_t(header.getShort(key::COMMAND));
    handle(c, command, body, header);
    // Matchmaking changed: the shared pool follows at once.
    if (m_cluster
        && (command == cmd::BATTLE_JOIN || command == cmd::BATTLE_PLAY || command == cmd::BATTLE_PLAY_BOT
            || command == cmd::ROOM_QUIT || command == cmd::BATTLE_QUIT || command == cmd::FIND_OPPONENT
            || command == cmd::PLAYER_AWAY))
        syncPool();
    m_stats.rooms = m_rooms.size();
}

// Dispatches in two stages: keep-alive and the two login steps work for anyone, everything after
// the userId test needs a confirmed login. Each frame also pays for a small part of the room
// sweep.
void Service::handle(Conn& c, int16_t command, cMessage& body, cMessage& header)
{
    sweep(ROOMS_PER_FRAME);
    switch (command) {
    case cmd::KEEP_ALIVE:
        sendEmpty(c, cmd::KEEP_ALIVE, status::OK);
        return;
    case cmd::LOGIN:
        login(c, body, header);
        return;
    case cmd::CONFIRM_LOGIN:
        confirmLogin(c);
        return;
    default:
        break;
    }
    // This comes before the second switch, so without a login even an unknown command is answered
    // with NOT_LOGGED_IN.
    if (c.userId <= 0) {
        ++m_stats.refusals;
        if (eng::logShown(eng::LogLevel::Debug))
            eng::logDebug("connection " + std::to_string(c.id) + ": command " + std::to_string(command)
                + " before a confirmed login");
        sendEmpty(c, command, status::NOT_LOGGED_IN);
        return;
    }
    // For a player whose room is on another instance, commands that forwardHome takes over end
    // here; the others are handled on this instance as usual.
    if (!c.home.empty() && forwardHome(c, command))
        return;
    switch (command) {
    case cmd::CHANGE_NAME:
        rename(c, body);
        return;
    case cmd::LEADERBOARD_BATTLE:
        battleBoard(c);
        return;
    case cmd::LEADERBOARD_CAMPAIGN:
        campaignBoard(c, body);
        return;
    case cmd::CAMPAIGN_RESULT:
        campaignResult(c, body);
        return;
    case cmd::DAILY_RESULT:
        dailyResult(c, body);
        return;
    case cmd::DAILY_BOARD:
        dailyBoard(c, body);
        return;
    case cmd::BATTLE_JOIN:
        joinPool(c);
        return;
    case cmd::BATTLE_PLAY:
    // Both ways of starting a battle go through the deferral, since dealing a board takes long
    // enough to hold up the turns of other rooms.
    case cmd::BATTLE_PLAY_BOT:
        deferOrRun(c, command);
        return;
    case cmd::ROOM_QUIT:
        quitRoom(c, cmd::ROOM_QUIT);
        return;
    case cmd::BATTLE_READY:
        sendEmpty(c, cmd::BATTLE_READY, status::OK);
        return;
    case cmd::BATTLE_QUIT:
        quitRoom(c, cmd::BATTLE_QUIT);
        return;
    case cmd::BATTLE_RESULT:
        battleResult(c, body);
        return;
    case cmd::BATTLE_TURN:
        battleTurn(c, body);
        return;
    case cmd::FIND_OPPONENT:
        findOpponent(c);
        return;
    case cmd::DECLINE_INVITATION:
        declineInvitation(c, body);
        return;
    case cmd::PLAYER_AWAY:
        disconnectNotice(c);
        return;
    default:
        sendEmpty(c, command, status::UNKNOWN_COMMAND);
        return;
    }
}

// `schedule` must arrange for runDeferred to be called later. Without it battle starts run at
// once, inside the frame that asked for them.
void Service::setDeferral(std::function<void()> schedule)
{
    m_scheduleDeferred = std::move(schedule);
}

void Service::deferOrRun(Conn& c, int16_t command)
{
    if (!m_scheduleDeferred) {
        runStart(c, command);
        return;
    }
    // From here binaryFrame holds this connection's further frames until runDeferred has answered
    // the start.
    c.deferred = true;
    // The queue keeps the id and not a pointer, because the connection may close before its turn
    // comes.
    m_deferred.push_back({c.id, command});
    // One pending run is enough for any number of queued starts, as runDeferred schedules the next
    // one itself.
    if (!m_deferredScheduled) {
        m_deferredScheduled = true;
        m_scheduleDeferred();
    }
}

void Service::runStart(Conn& c, int16_t command)
{
    if (command == cmd::BATTLE_PLAY)
        startBattle(c);
    else
        startBotBattle(c);
}

void Service::runDeferred()
{
    // One start a run: a run comes once per pass of the network loop, behind the frames that
    // pass read, so however many boards end together, the turns between the starts wait for
    // one deal at most. Starts wait for the turns, not the other way round.
    m_deferredScheduled = false;
    // Entries of closed connections are skipped without using up the run. With A, B and C queued
    // and B gone, the first run starts A and the next one starts C.
    while (!m_deferred.empty()) {
        const Deferred d = m_deferred.front();
        m_deferred.pop_front();
        const auto it = m_conns.find(d.conn);
        if (it == m_conns.end())
            continue; // the connection went away meanwhile
        Conn& c = *it->second;
        c.deferred = false;
        if (c.userId > 0) {
            runStart(c, d.command);
        } else {
            // Logged out meanwhile (the player logged in elsewhere): as if it came now.
            ++m_stats.refusals;
            sendEmpty(c, d.command, status::NOT_LOGGED_IN);
        }
        // After the start, so that the frames sent behind it are answered behind it.
        replayHeld(c);
        break;
    }
    // A replayed frame may itself have queued a start and scheduled a run; the flag prevents a
    // second one.
    if (!m_deferred.empty() && !m_deferredScheduled) {
        m_deferredScheduled = true;
        m_scheduleDeferred();
    }
}

void Service::replayHeld(Conn& c)
{
    // The connection may go on waiting (a held frame that needs the store or starts a battle).
    const ConnId id = c.id;
    // The flags are tested again before each frame: when one starts another wait, the rest stay
    // held in their order, and new frames join behind them.
    while (!c.deferred && !c.storeWait && !c.held.empty()) {
        // Moved into a local so that the bytes stay valid even if the connection, and its list
        // with it, goes away while the frame is handled.
        const std::vector<uint8_t> frame = std::move(c.held.front());
        c.held.erase(c.held.begin());
        binaryFrame(id, frame.data(), frame.size());
        // Handling the frame may have removed the connection, and c would then refer to nothing.
        // Hence the lookup by the id saved above.
        if (m_conns.find(id) == m_conns.end())
            return;
    }
}

// First step of a login: finds the returning player or creates a new one, and answers with an id
// that is only pending. The player counts as logged in once confirmLogin has succeeded.
void Service::login(Conn& c, cMessage& body, cMessage& header)
{
    // A new login on this connection starts over: until 2 confirms it, nobody is logged in here.
    if (c.userId > 0) {
        // The entry is removed only if it is this connection's own; a newer connection of the same
        // player keeps its place.
        const auto online = m_online.find(c.userId);
        if (online != m_online.end() && online->second == c.id)
            m_online.erase(online);
        c.userId = 0;
    }
    // If the store fails below, no id is pending, and a confirmation that follows is refused.
    c.pendingId = 0;

    const int32_t claimed = header.getInt(key::USER_ID);
    const int32_t device = header.getInt(key::DEVICE_ID);
    // A version holding a zero byte is no version, like one that is missing.
    const auto version = body.getStringView(key::VERSION);
    // Copied out of the body, because the version is used in the store's answer, when the frame is
    // long gone.
    std::string clientVersion
        = version && version->find('\0') == std::string_view::npos ? std::string(*version) : std::string();
    const auto session = header.getStringView(key::SESSION);
    // No positive id, or a session that is missing, empty or "-1", means there is nothing to look
    // up, so the store is not searched.
    if (claimed <= 0 || !session || session->empty() || *session == "-1") {
        loginNewPlayer(c, device, claimed, std::move(clientVersion));
        return;
    }
    // A returning player only with the session of the last confirmed login.
    withStore(
        c,
        [claimed, hash = sessionHash(*session)](Store& store) {
            auto user = store.findUser(claimed);
            // A player without a stored session hash cannot be claimed at all. A wrong session
            // gives the same empty result as an unknown id, so the device cannot tell the two
            // apart; either way it goes on as a new player.
            if (user && (user->sessionHash.empty() || !sameSecret(hash, user->sessionHash)))
                user.reset();
            return user;
        },
        [this, device, claimed, clientVersion](Conn& conn, std::optional<UserRecord> user) {
            if (user)
                loginReply(conn, *user, true, claimed, clientVersion);
            else
                loginNewPlayer(conn, device, claimed, clientVersion);
        });
}

void Service::loginNewPlayer(Conn& c, int32_t device, int32_t claimed, std::string version)
{
    // Asked before the store, so a refused address causes no store work. Devices whose old id was
    // not recognised count here too.
    if (!mayCreatePlayer(c.link->peerAddress())) {
        ++m_stats.refusals;
        sendEmpty(c, cmd::LOGIN, status::REFUSED);
        return;
    }
    // A device id that is not positive is stored as 0. The time is read now, not when the store
    // gets to the command.
    withStore(
        c, [device = device > 0 ? device : 0, at = now()](Store& store) { return store.createUser(device, at); },
        [this, claimed, version = std::move(version)](Conn& conn, std::optional<UserRecord> user) {
            if (!user) {
                sendEmpty(conn, cmd::LOGIN, status::SERVER_ERROR);
                return;
            }
            ++m_stats.newUsers;
            loginReply(conn, *user, false, claimed, version);
        });
}

void Service::loginReply(
    Conn& c, const UserRecord& user, bool returning, int32_t claimed, const std::string& clientVersion)
{
    // Before any send, because the header of the reply carries this id to the device.
    c.pendingId = user.id;
    if (eng::logShown(eng::LogLevel::Info))
        eng::logInfo("login: connection " + std::to_string(c.id) + " (" + c.link->peerAddress() + ") user "
            + std::to_string(user.id) + (returning ? " returning" : " new")
            + (claimed > 0 && !returning ? " (claimed id " + std::to_string(claimed) + " not recognised)" : "")
            + ", version " + (clientVersion.empty() ? "?" : clientVersion));

    cMessage reply;
    // Engagement is sent as 0 at this stage; the true value and a battle to resume come with the
    // reply to the confirmation.
    addOwnRecord(reply, user, 0);
    for (const auto& sheet : m_sheets)
        reply.addBinary(key::SHEET_FIRST + sheet.number, sheet.bytes.data(), int32_t(sheet.bytes.size()));
    if (const std::string servers = announcedServers(); !servers.empty())
        reply.addString(key::SERVERS, servers);
    const bool older = compareVersions(clientVersion, m_config.latestVersion) < 0;
    if (older && !m_config.storeLink.empty())
        reply.addString(key::STORE_LINK, m_config.storeLink);
    send(c, cmd::LOGIN, status::OK, reply);
    if (compareVersions(clientVersion, m_config.minVersion) < 0)
        sendEmpty(c, cmd::UPDATE_REQUIRED, status::OK);
}

// Second step of a login: issues a new session and has the store record it for the pending player.
// The text itself goes only to the device; the store is given its hash.
void Service::confirmLogin(Conn& c)
{
    if (c.pendingId <= 0) {
        // Nothing to confirm: the status makes the device start over with 1.
        ++m_stats.refusals;
        sendEmpty(c, cmd::CONFIRM_LOGIN, status::NOT_LOGGED_IN);
        return;
    }
    const auto session = newSessionText();
    if (!session) {
        eng::logError("login: cannot issue a session for user " + std::to_string(c.pendingId));
        sendEmpty(c, cmd::CONFIRM_LOGIN, status::SERVER_ERROR);
        return;
    }
    // The text travels in the answer's closure, because the device gets it only after the store
    // has accepted the hash.
    withStore(
        c,
        [id = c.pendingId, hash = sessionHash(*session), at = now()](
            Store& store) { return store.confirmLogin(id, hash, at); },
        [this, session = *session](Conn& conn, Store::Confirmation answer) {
            if (!answer.user) {
                // The row of a login left unconfirmed too long is gone: the device starts over with 1.
                ++m_stats.refusals;
                conn.pendingId = 0;
                sendEmpty(conn, cmd::CONFIRM_LOGIN, status::NOT_LOGGED_IN);
            } else if (answer.failed) {
                // The pending id is kept here, unlike in the branch above, so the device may
                // simply confirm again.
                eng::logError("login: cannot issue a session for user " + std::to_string(conn.pendingId));
                sendEmpty(conn, cmd::CONFIRM_LOGIN, status::SERVER_ERROR);
            } else {
                confirmed(conn, *answer.user, session);
            }
        });
}

// Makes the connection the player's current one and sends the session. It runs after the store has
// recorded the hash, so a device does not receive a session that was not stored.
void Service::confirmed(Conn& c, const UserRecord& user, const std::string& session)
{
    c.userId = user.id;
    c.name = user.name;
    c.pendingId = 0;
    ++m_stats.logins;
    // One connection per player: an older one of the same player is closed.
    if (const auto online = m_online.find(c.userId); online != m_online.end() && online->second != c.id) {
        if (const auto old = m_conns.find(online->second); old != m_conns.end()) {
            if (eng::logShown(eng::LogLevel::Info))
                eng::logInfo("login: user " + std::to_string(c.userId) + " logged in again; closing connection "
                    + std::to_string(old->first));
            // Cleared before the link is closed, so that closed() finds no user on the old
            // connection and does not report the player as dropped. A start still queued there is
            // answered with NOT_LOGGED_IN.
            old->second->userId = 0;
            old->second->link->closeLink();
        }
    }
    m_online[c.userId] = c.id;
    if (eng::logShown(eng::LogLevel::Info))
        eng::logInfo("login confirmed: connection " + std::to_string(c.id) + " user " + std::to_string(c.userId));
    if (m_cluster && clusterConfirm(c, user, session))
        return; // the reply waits for the instance that holds the player's room
    cMessage reply;
    addOwnRecord(reply, user, engagedOf(c.userId));
    addResume(reply, c.userId);
    // The session goes into the header of this reply; the other calls of send in this file pass
    // none.
    send(c, cmd::CONFIRM_LOGIN, status::OK, reply, &session);
}

// Counts new players per address in a window that begins with the first of them. With a limit of
// 30, the 31st within a minute is refused, and the address may go on 60 seconds after its first. A
// limit of 0 or less turns the check off.
bool Service::mayCreatePlayer(const std::string& address)
{
    if (m_config.newPlayersPerMinute <= 0)
        return true;
    const int64_t now = millis();
    NewPlayers& n = m_newPlayers[address];
    // A new window also clears refusedLogged, so the warning appears at most once per address and
    // window.
    if (n.count == 0 || now - n.sinceMs >= NEW_PLAYER_WINDOW_MS)
        n = {now, 0, false};
    if (n.count >= m_config.newPlayersPerMinute) {
        if (!n.refusedLogged) {
            n.refusedLogged = true;
            eng::logWarn("login: " + address + " created " + std::to_string(n.count)
                + " new players within a minute; further new players from it are refused for now");
        }
        return false;
    }
    // Counted before the store is asked, so a creation that fails there uses up a place as well.
    ++n.count;
    return true;
}

// Keeps the table of addresses small and now and then has the store delete players who never
// confirmed.
void Service::sweepNewPlayers()
{
    const int64_t now = millis();
    // Forgetting an expired entry loses nothing, since mayCreatePlayer would start a new window
    // for it anyway. erase returns the next entry, so the loop goes on from a valid iterator.
    for (auto it = m_newPlayers.begin(); it != m_newPlayers.end();)
        it = now - it->second.sinceMs >= NEW_PLAYER_WINDOW_MS ? m_newPlayers.erase(it) : std::next(it);
    if (now < m_nextUnconfirmedSweep)
        return;
    m_nextUnconfirmedSweep = now + UNCONFIRMED_SWEEP_MS;
    // this->now() is wall-clock seconds, as the rows' creation times are, while the local `now` is
    // in milliseconds. At 10,000 s the limit is 6,400, and rows created before it may go.
    m_queue.submit([before = this->now() - UNCONFIRMED_KEEP_SECONDS](Store& store) {
        const int dropped = store.dropUnconfirmedUsers(before, UNCONFIRMED_SWEEP_LIMIT);
        return StoreQueue::Reply([dropped] {
            // A negative count means that the store failed; that is logged once, since the sweep
            // repeats every minute. Zero is the usual case and logs nothing.
            if (dropped < 0)
                eng::logOnce("unconfirmed-sweep", eng::LogLevel::Warn,
                    "store: players whose login was never confirmed cannot be dropped; they stay");
            else if (dropped > 0)
                eng::logInfo("store: dropped " + std::to_string(dropped) + " players whose login was never confirmed");
        });
    });
}

// Answers with the player's record in any case, so after a refused name the device gets the stored
// one back.
void Service::rename(Conn& c, cMessage& body)
{
    const auto raw = body.getStringView(key::NAME);
    // A missing name and one that normalizeName refuses are treated alike. The result owns its
    // text, so it may outlive the body.
    const auto name = raw ? normalizeName(*raw) : std::nullopt;
    struct Renamed {
        std::optional<UserRecord> user;
        bool stored = false;
    };
    withStore(
        c,
        [id = c.userId, name](Store& store) {
            // The record is read even when the name was refused, because the reply needs it. Its
            // name is replaced only after the write succeeded, so the answer shows what is stored.
            Renamed answer{store.findUser(id)};
            if (answer.user && name) {
                answer.stored = store.setName(id, *name);
                if (answer.stored)
                    answer.user->name = *name;
            }
            return answer;
        },
        [this, accepted = name.has_value()](Conn& conn, Renamed answer) {
            // An accepted name that could not be written is an error, not a refusal: the device
            // gets SERVER_ERROR, and conn.name keeps the old value.
            if (!answer.user || (accepted && !answer.stored)) {
                sendEmpty(conn, cmd::CHANGE_NAME, status::SERVER_ERROR);
                return;
            }
            if (!accepted) {
                ++m_stats.refusals;
                if (eng::logShown(eng::LogLevel::Info))
                    eng::logInfo("rename refused: user " + std::to_string(conn.userId));
            } else {
                // Battle frames take the name from here and not from the store, so it must follow
                // each successful rename.
                conn.name = answer.user->name;
                if (eng::logShown(eng::LogLevel::Info))
                    eng::logInfo("rename: user " + std::to_string(conn.userId));
            }
            cMessage reply;
            addOwnRecord(reply, *answer.user, 0);
            reply.addBoolean(key::ACCEPTED, accepted);
            send(conn, cmd::CHANGE_NAME, status::OK, reply);
        });
}

void Service::campaignResult(Conn& c, cMessage& body)
{
    // A missing score becomes -1 and so fails the range test below, which admits 1..scoreCeiling.
    const int32_t score = body.hasKey(key::CAMPAIGN_SCORE) ? body.getInt(key::CAMPAIGN_SCORE) : -1;
    if (score <= 0 || score > m_config.scoreCeiling) {
        ++m_stats.refusals;
        if (eng::logShown(eng::LogLevel::Info))
            eng::logInfo(
                "campaign result refused: user " + std::to_string(c.userId) + " score " + std::to_string(score));
        // A refused score is a normal answer, status OK with ACCEPTED false; SERVER_ERROR is left
        // for a store that could not write.
        cMessage reply;
        reply.addBoolean(key::ACCEPTED, false);
        send(c, cmd::CAMPAIGN_RESULT, status::OK, reply);
        return;
    }
    withStore(
        c, [id = c.userId, score, at = now()](Store& store) { return store.addCampaignScore(id, score, at); },
        [this](Conn& conn, bool stored) {
            if (!stored) {
                sendEmpty(conn, cmd::CAMPAIGN_RESULT, status::SERVER_ERROR);
                return;
            }
            cMessage reply;
            reply.addBoolean(key::ACCEPTED, true);
            send(conn, cmd::CAMPAIGN_RESULT, status::OK, reply);
        });
}

void Service::campaignBoard(Conn& c, cMessage& body)
{
    const int32_t period = body.getByte(key::PERIOD);
    // Checked before the cast to Period below, which would take any number.
    if (period < 0 || period > 3) {
        ++m_stats.refusals;
        sendEmpty(c, cmd::LEADERBOARD_CAMPAIGN, status::REFUSED);
        return;
    }
    withStore(
        c,
        [period, at = now(), id = c.userId](
            Store& store) { return store.campaignBoard(Period(period), at, id, LEADERBOARD_SIZE); },
        [this, period](Conn& conn, std::optional<BoardResult> board) {
            if (!board) {
                sendEmpty(conn, cmd::LEADERBOARD_CAMPAIGN, status::SERVER_ERROR);
                return;
            }
            cMessage reply;
            addBoard(reply, *board);
            // The period is sent back so that the device can tell which board this is.
            reply.addByte(key::PERIOD, period);
            send(conn, cmd::LEADERBOARD_CAMPAIGN, status::OK, reply);
        });
}

void Service::battleBoard(Conn& c)
{
    withStore(
        c, [id = c.userId](Store& store) { return store.battleBoard(id, LEADERBOARD_SIZE); },
        [this](Conn& conn, std::optional<BoardResult> board) {
            // None means the store could not answer; a board without players is still a result and
            // is sent with empty lines.
            if (!board) {
                sendEmpty(conn, cmd::LEADERBOARD_BATTLE, status::SERVER_ERROR);
                return;
            }
            cMessage reply;
            addBoard(reply, *board);
            send(conn, cmd::LEADERBOARD_BATTLE, status::OK, reply);
        });
}

// Packs the record as a message of its own and puts it into the body as one binary field, the same
// way send adds the header.
void Service::addOwnRecord(cMessage& body, const UserRecord& user, int32_t engaged)
{
    cMessage record;
    record.addInt(wire::user::ID, user.id);
    record.addString(wire::user::NAME, user.name);
    record.addInt(wire::user::ENGAGED, engaged);
    body.addBinary(key::OWN_RECORD, record.data(), record.dataOutputLen());
}

// Writes names and scores as two parallel arrays: index i in both is the same player, and so it is
// in the times when they are asked for.
void Service::addBoard(cMessage& body, const BoardResult& board, bool withTimes)
{
    // Always 100 lines: the client reads a full list; lines past the last player stay empty.
    std::vector<std::string> names(LEADERBOARD_SIZE);
    std::vector<int32_t> scores(LEADERBOARD_SIZE, 0);
    for (std::size_t i = 0; i < board.top.size() && i < names.size(); ++i) {
        // A player without a name is shown by id, user 57 as "#57", which sets the line apart from
        // the empty ones at the end.
        const auto& line = board.top[i];
        if (line.name.empty())
            names[i].append(1, '#').append(std::to_string(line.userId));
        else
            names[i] = line.name;
        scores[i] = line.score;
    }
    cMessage list;
    list.addStringArray(wire::list::NAMES, names);
    list.addArray(wire::list::SCORES, scores.data(), TYPE_INT, int32_t(scores.size()));
    list.addInt(wire::list::OWN_RANK, board.ownRank);
    list.addInt(wire::list::OWN_SCORE, board.ownScore);
    if (withTimes) {
        std::vector<int32_t> times(LEADERBOARD_SIZE, 0);
        for (std::size_t i = 0; i < board.top.size() && i < times.size(); ++i)
            times[i] = board.top[i].millis;
        list.addArray(wire::list::TIMES, times.data(), TYPE_INT, int32_t(times.size()));
        list.addInt(wire::list::OWN_MS, board.ownMillis);
    }
    body.addBinary(key::LEADERBOARD, list.data(), list.dataOutputLen());
}

void Service::sendEmpty(Conn& c, int16_t command, int16_t status)
{
    cMessage body;
    send(c, command, status, body);
}

void Service::send(Conn& c, int16_t command, int16_t status, cMessage& body, const std::string* session)
{
    // Until a login is confirmed the device hears its own claim back, or the id that the reply
    // to 1 gave it, so that no frame makes it forget who it is.
    if (!c.gateway.empty()) {
        relayFrame(c, command, status, body); // a stand-in: the frame leaves through the player's instance
        return;
    }
    const int32_t userId = c.userId > 0 ? c.userId : c.pendingId > 0 ? c.pendingId : c.claimedId;
    // One header object serves all sends and is cleared each time, so no field, above all no
    // session, is left over from the frame before.
    cMessage& header = m_header;
    header.clear();
    header.addShort(key::STATUS, status);
    header.addShort(key::COMMAND, command);
    // Raised before use, so the first frame of a connection carries 1. A frame that then fails to
    // compress leaves a gap in the numbers.
    header.addInt(key::SEQUENCE, ++c.sequence);
    header.addInt(key::USER_ID, userId);
    if (session)
        header.addString(key::SESSION, *session);
    body.addBinary(key::HEADER, header.data(), header.dataOutputLen());
    // A buffer that carried an earlier frame, so that a busy server does not allocate per frame.
    std::vector<uint8_t> payload;
    // Buffers return through recycle; with none to spare, the payload starts empty and grows as
    // needed.
    if (!m_spareBuffers.empty()) {
        payload = std::move(m_spareBuffers.back());
        m_spareBuffers.pop_back();
    }
    if (!cCompress::gzipFrame(body.data(), std::size_t(body.dataOutputLen()), payload)) {
        eng::logError("cannot compress a frame");
        return;
    }
    ++m_stats.framesOut;
    c.link->sendFrame(std::move(payload));
}

// Takes back the buffer of a sent frame for the next send. With at most 1024 buffers of up to 16
// KiB each, the spare ones hold no more than 16 MiB.
void Service::recycle(std::vector<uint8_t> buffer)
{
    // Enough for the frames of a burst; a buffer grown by one large frame is let go.
    if (m_spareBuffers.size() < 1024 && buffer.capacity() <= 16 * 1024)
        m_spareBuffers.push_back(std::move(buffer));
}

// Uses call, which returns the store's result, and not submit, whose reply comes later. A failure
// is only logged; the caller does not learn of it.
void Service::flush()
{
    if (!m_queue.call([](Store& store) { return store.flush(); }))
        eng::logWarn("store: flush failed");
}

} // namespace srv
