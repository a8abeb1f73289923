// Several instances: presence, the shared matchmaking pool, invitations and battles between
// players connected to different instances.
//
// A room lives on one instance, its home, which keeps the true board. A player connected to
// another instance (the gateway) has a stand-in connection on the home: the gateway passes the
// player's commands there unchanged, and the home's frames for the player travel back and leave
// the gateway with the gateway's own header, so the device sees no difference. Waiting players
// always wait on their own gateway; a player leaves for another home only when paired there (a
// match found by the home, or an invitation from a player waiting there), and comes back when
// the room is over. Instances trust each other: the meeting point must be private to them.
#include "server/core/Room.h"

#include "engine/core/Log.h"
#include "network/cCompress.h"
#include "network/cMessage.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace srv {

namespace {

int64_t wallMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

/// Messages between instances.
enum Type : uint8_t {
    FRAME = 1, ///< home -> gateway: a frame for the player (command, status, body entries)
    COMMAND, ///< gateway -> home: the player's command (the whole inflated message)
    ADOPT, ///< home -> gateway: the waiting player was paired on the home; pass its commands there
    DROPPED, ///< gateway -> home: the player's connection is gone (or it never got there)
    ATTACH, ///< new gateway -> home: the player logged in here; send its resume
    RESUME, ///< home -> gateway: the resume entries for the reply to 2 (extra -1: no room here)
    RELEASE, ///< home -> gateway: the room is over; handle the player here again (and the command)
    KICK, ///< -> the instance of an older connection of the player: close it
    INVITE_ASK, ///< -> another instance: invite one of your idle players for this waiting player
    INVITED, ///< -> the inviter's instance: this player was invited for `extra`
};

struct Message {
    uint8_t type = 0;
    std::string from;
    int32_t user = 0;
    int16_t command = 0;
    int16_t status = 0;
    int32_t extra = 0;
    const uint8_t* body = nullptr;
    std::size_t bodyLength = 0;
};

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool decodeMessage(const uint8_t* bytes, std::size_t length, Message& m)
{
    if (length < 2)
        return false;
    m.type = bytes[0];
    const std::size_t fromLength = bytes[1];
    const std::size_t fixed = 2 + fromLength + 12;
    if (length < fixed)
        return false;
    m.from.assign(reinterpret_cast<const char*>(bytes + 2), fromLength);
    const uint8_t* p = bytes + 2 + fromLength;
    m.user = int32_t(get32(p));
    m.command = int16_t(uint16_t(p[4] << 8 | p[5]));
    m.status = int16_t(uint16_t(p[6] << 8 | p[7]));
    m.extra = int32_t(get32(p + 8));
    m.body = bytes + fixed;
    m.bodyLength = length - fixed;
    return true;
}

/// A stand-in's link: frames never reach it (the service relays them first); closing it queues
/// the stand-in for removal, since the service may still be using it.
class StandInLink final : public Link {
public:
    StandInLink(std::vector<uint64_t>& closing, uint64_t id, std::string gateway)
        : m_closing(closing)
        , m_id(id)
        , m_gateway(std::move(gateway))
    {
    }
    void sendFrame(std::vector<uint8_t>) override { }
    void closeLink() override { m_closing.push_back(m_id); }
    std::string peerAddress() const override { return "instance " + m_gateway; }

private:
    std::vector<uint64_t>& m_closing;
    uint64_t m_id;
    std::string m_gateway;
};

/// How long a reply to 2 waits for the room's instance, and how long the meeting point may be
/// away before rooms across instances count as lost.
constexpr int64_t RESUME_WAIT_MS = 1500;
constexpr int64_t CLUSTER_LOST_MS = 5000;
/// Waiting players looked at in the shared pool for one search.
constexpr int POOL_SCAN = 16;
/// Another instance is asked at most this often to invite for one waiting player.
constexpr int64_t INVITE_ASK_MS = 30'000;

} // namespace

void Service::setCluster(Cluster* cluster)
{
    m_cluster = cluster;
    if (!m_remote)
        m_remote = std::make_unique<Remote>();
}

bool Service::clusterUp()
{
    return m_cluster && m_cluster->up();
}

void Service::tell(const std::string& instance, uint8_t type, int32_t user, int16_t command, int16_t status,
    int32_t extra, const uint8_t* body, std::size_t bodyLength)
{
    if (!m_cluster)
        return;
    const std::string& from = m_cluster->self();
    std::vector<uint8_t> out;
    out.reserve(2 + from.size() + 12 + bodyLength);
    out.push_back(type);
    out.push_back(uint8_t(from.size()));
    out.insert(out.end(), from.begin(), from.end());
    put32(out, uint32_t(user));
    out.push_back(uint8_t(uint16_t(command) >> 8));
    out.push_back(uint8_t(command));
    out.push_back(uint8_t(uint16_t(status) >> 8));
    out.push_back(uint8_t(status));
    put32(out, uint32_t(extra));
    if (body && bodyLength > 0)
        out.insert(out.end(), body, body + bodyLength);
    if (m_cluster->send(instance, out))
        ++m_stats.relayedOut;
}

std::string Service::announcedServers()
{
    std::string out = m_config.servers;
    if (!m_cluster)
        return out;
    for (const auto& address : m_cluster->addresses()) {
        if (address.empty() || (";" + out + ";").find(";" + address + ";") != std::string::npos)
            continue;
        if (!out.empty() && out.back() != ';')
            out += ';';
        out += address;
    }
    return out;
}

void Service::sendBytes(
    Conn& c, int16_t command, int16_t status, const uint8_t* body, std::size_t length, const std::string* session)
{
    cMessage header;
    header.addShort(key::STATUS, status);
    header.addShort(key::COMMAND, command);
    header.addInt(key::SEQUENCE, ++c.sequence);
    header.addInt(key::USER_ID, c.userId);
    if (session)
        header.addString(key::SESSION, *session);
    cMessage tail;
    tail.addBinary(key::HEADER, header.data(), header.dataOutputLen());
    std::vector<uint8_t> message(body, body + length);
    message.insert(message.end(), tail.data(), tail.data() + tail.dataOutputLen());
    std::vector<uint8_t> payload;
    if (!cCompress::gzip(message.data(), message.size(), payload)) {
        eng::logError("cannot compress a frame");
        return;
    }
    ++m_stats.framesOut;
    c.link->sendFrame(std::move(payload));
}

void Service::relayFrame(Conn& c, int16_t command, int16_t status, cMessage& body)
{
    if (c.userId > 0)
        tell(c.gateway, FRAME, c.userId, command, status, 0, body.data(), std::size_t(body.dataOutputLen()));
}

Service::Conn& Service::standIn(int32_t user, const std::string& gateway)
{
    if (const auto it = m_online.find(user); it != m_online.end()) {
        const auto conn = m_conns.find(it->second);
        if (conn != m_conns.end() && !conn->second->gateway.empty()) {
            conn->second->gateway = gateway; // the player moved to another gateway
            return *conn->second;
        }
    }
    auto c = std::make_unique<Conn>();
    c->id = m_nextId++;
    c->userId = user;
    c->claimedId = user; // kept when a login here replaces the stand-in
    c->gateway = gateway;
    c->ownLink = std::make_unique<StandInLink>(m_remote->closing, c->id, gateway);
    c->link = c->ownLink.get();
    Conn& ref = *c;
    m_online[user] = c->id;
    m_conns.emplace(c->id, std::move(c));
    m_cluster->setHome(user);
    return ref;
}

void Service::removeStandIn(ConnId id, bool asDropped)
{
    const auto it = m_conns.find(id);
    if (it == m_conns.end() || it->second->gateway.empty())
        return;
    const int32_t user = it->second->userId;
    if (user > 0) {
        const auto online = m_online.find(user);
        if (online != m_online.end() && online->second == id) {
            m_online.erase(online);
            if (asDropped)
                dropped(user);
            else
                m_cluster->clearHome(user);
        }
    }
    m_conns.erase(it);
}

bool Service::forwardHome(Conn& c, int16_t command)
{
    if (!clusterUp() || !m_cluster->alive(c.home)) {
        // The room's instance is gone: the battle is over for this player.
        eng::logInfo("cluster: user " + std::to_string(c.userId) + " lost the room on instance " + c.home);
        c.home.clear();
        if (command != cmd::ROOM_QUIT && command != cmd::BATTLE_QUIT)
            sendEmpty(c, cmd::BATTLE_QUIT, status::OK);
        return false;
    }
    tell(c.home, COMMAND, c.userId, command, 0, 0, m_inflated.data(), m_inflated.size());
    return true;
}

bool Service::clusterConfirm(Conn& c, const UserRecord& user, const std::string& session)
{
    if (!c.home.empty()) {
        tell(c.home, DROPPED, c.userId); // a login again on the same connection starts over
        c.home.clear();
    }
    const int64_t since = wallMillis();
    m_remote->onlineSince[user.id] = since;
    if (!clusterUp())
        return false;
    const auto w = m_cluster->whereabouts(user.id);
    // Read and written in one step: a login elsewhere at the same moment either sees this one
    // or is seen by it. The older connection closes even on an instance this one does not see
    // yet (back from an outage, before the next heartbeat).
    const std::string older = m_cluster->setOnline(user.id, since, true).previous;
    const bool onlineElsewhere = !older.empty() && m_cluster->alive(older);
    if (!older.empty())
        tell(older, KICK, user.id);
    // A device whose network went away may come back before its old instance has noticed (a
    // lost network closes nothing there): that instance may hold the room without having
    // named itself its home yet, so it is asked too, after the kick that closes the old
    // connection (messages to one instance arrive in order).
    const std::string home = !w.home.empty() ? w.home : onlineElsewhere ? older : std::string();
    if (home.empty())
        return false;
    if (home == m_cluster->self()) {
        m_cluster->clearHome(user.id); // the player is back where the room is
        return false;
    }
    if (roomOf(user.id))
        return false; // a room here is newer than one elsewhere
    c.home = home;
    m_remote->confirms[user.id] = {c.id, user, session, millis()};
    tell(home, ATTACH, user.id);
    return true;
}

void Service::clusterClosed(Conn& c)
{
    if (c.userId <= 0 || !m_remote)
        return;
    if (!c.home.empty()) {
        tell(c.home, DROPPED, c.userId);
        c.home.clear();
    }
    m_remote->confirms.erase(c.userId);
    if (online(c.userId))
        return; // the player has a newer connection here
    m_remote->onlineSince.erase(c.userId);
    if (!clusterUp())
        return;
    m_cluster->setOffline(c.userId);
    // A battle that waits for this player's return may see it come back on another instance.
    if (const Room* r = roomOf(c.userId); r && r->state == Room::State::Playing && !r->bot)
        m_cluster->setHome(c.userId);
    syncPool();
}

void Service::closeOlder(Conn& c, const std::string& elsewhere)
{
    eng::logInfo("cluster: user " + std::to_string(c.userId) + " logged in on instance " + elsewhere
        + "; closing connection " + std::to_string(c.id));
    m_online.erase(c.userId);
    c.userId = 0;
    c.home.clear();
    c.link->closeLink();
}

void Service::syncPool()
{
    if (!m_remote || !clusterUp())
        return;
    std::unordered_set<int32_t> waiting;
    for (int32_t user : m_pool) {
        const Conn* c = online(user);
        const Room* r = c && c->gateway.empty() && c->home.empty() ? roomOf(user) : nullptr;
        if (r && r->state == Room::State::Waiting)
            waiting.insert(user);
    }
    for (auto it = m_remote->published.begin(); it != m_remote->published.end();) {
        if (waiting.count(*it) == 0) {
            m_cluster->poolRemove(*it);
            it = m_remote->published.erase(it);
        } else {
            ++it;
        }
    }
    for (int32_t user : waiting)
        if (m_remote->published.count(user) == 0 && m_cluster->poolAdd(user)) {
            m_remote->published.insert(user);
            eng::logDebug("cluster: user " + std::to_string(user) + " waits in the shared pool");
        }
}

bool Service::pairAcross(Conn& c, Room& mine)
{
    if (!clusterUp())
        return false;
    for (const auto& w : m_cluster->poolHead(POOL_SCAN)) {
        if (w.user == c.userId || w.instance == m_cluster->self() || !m_cluster->alive(w.instance))
            continue;
        const auto claim = m_cluster->claim(c.userId, w.user);
        if (!claim)
            continue;
        m_remote->published.erase(c.userId);
        m_pool.erase(std::remove(m_pool.begin(), m_pool.end(), c.userId), m_pool.end());
        standIn(w.user, claim->instance);
        mine.seats = claim->candidateHosts ? std::array<int32_t, 2>{w.user, c.userId}
                                           : std::array<int32_t, 2>{c.userId, w.user};
        mine.state = Room::State::Paired;
        mine.createdMs = millis();
        m_roomOf[w.user] = mine.id;
        eng::logInfo("room " + std::to_string(mine.id) + ": paired " + std::to_string(mine.seats[0]) + " with "
            + std::to_string(mine.seats[1]) + " (user " + std::to_string(w.user) + " on instance " + claim->instance
            + ")");
        tell(claim->instance, ADOPT, w.user);
        sendRoom(w.user, cmd::ROOM_CHANGED, mine, false);
        sendRoom(c.userId, cmd::ROOM_CHANGED, mine, false);
        return true;
    }
    return false;
}

bool Service::joinInviterAcross(Conn& c, const Invitation& invitation)
{
    if (!clusterUp() || !m_cluster->alive(invitation.home))
        return false;
    c.home = invitation.home;
    tell(c.home, COMMAND, c.userId, 14, 0, 0, m_inflated.data(), m_inflated.size());
    return true;
}

void Service::inviteAcross(int32_t inviter)
{
    if (!clusterUp())
        return;
    const int64_t now = millis();
    if (const auto it = m_remote->invitesAsked.find(inviter);
        it != m_remote->invitesAsked.end() && now - it->second < INVITE_ASK_MS)
        return;
    const auto others = m_cluster->others();
    if (others.empty())
        return;
    m_remote->invitesAsked[inviter] = now;
    tell(others[m_remote->nextOther++ % others.size()], INVITE_ASK, inviter);
}

void Service::clusterMessage(const uint8_t* bytes, std::size_t length)
{
    Message m;
    if (!m_remote || !decodeMessage(bytes, length, m) || m.user <= 0)
        return;
    ++m_stats.relayedIn;
    Conn* c = online(m.user);
    Conn* local = c && c->gateway.empty() ? c : nullptr;
    switch (m.type) {
    case FRAME:
        if (local && local->home == m.from)
            sendBytes(*local, m.command, m.status, m.body, m.bodyLength);
        return;
    case COMMAND: {
        if (local) {
            // The player is connected here as well: the newer connection is this one.
            tell(m.from, RELEASE, m.user, m.command, 0, 0, m.body, m.bodyLength);
            return;
        }
        const auto invitation = m_invitations.find(m.user);
        const Room* inviters = invitation != m_invitations.end() && invitation->second.home.empty()
            ? roomOf(invitation->second.inviter)
            : nullptr;
        const bool paired = m.command == cmd::BATTLE_JOIN && inviters && inviters->state == Room::State::Waiting;
        if ((m.command == cmd::BATTLE_JOIN && !paired) || m.command == cmd::BATTLE_PLAY_BOT) {
            // A new search or a battle against the computer starts on the player's own instance.
            if (c) {
                leaveRoom(m.user);
                removeStandIn(c->id, false);
            }
            tell(m.from, RELEASE, m.user, m.command, 0, 0, m.body, m.bodyLength);
            return;
        }
        tick(); // now, so that the tick inside handle() leaves the new stand-in alone
        Conn& s = standIn(m.user, m.from);
        std::vector<uint8_t> copy(m.body, m.body + m.bodyLength);
        cMessage body;
        if (copy.empty() || !body.decode(copy.data(), int32_t(copy.size())) || !body.getBinary(key::HEADER))
            return;
        cMessage header;
        if (!header.decode(body.getBinary(key::HEADER), body.getLength(key::HEADER)))
            return;
        const ConnId id = s.id;
        handle(s, m.command, body, header);
        syncPool();
        if (!roomOf(m.user) && m_conns.count(id) > 0) {
            tell(m.from, RELEASE, m.user);
            removeStandIn(id, false);
        }
        return;
    }
    case ADOPT: {
        Room* r = local && local->home.empty() ? roomOf(m.user) : nullptr;
        if (!r || r->state != Room::State::Waiting || r->seats[0] != m.user) {
            tell(m.from, DROPPED, m.user); // gone or busy meanwhile: the other instance lets it go
            return;
        }
        m_pool.erase(std::remove(m_pool.begin(), m_pool.end(), m.user), m_pool.end());
        m_roomOf.erase(m.user);
        eraseRoom(r->id);
        m_remote->published.erase(m.user);
        local->home = m.from;
        eng::logInfo("cluster: user " + std::to_string(m.user) + " paired on instance " + m.from);
        return;
    }
    case DROPPED:
        if (c && c->gateway == m.from)
            removeStandIn(c->id, true);
        return;
    case ATTACH: {
        if (local) {
            tell(m.from, RESUME, m.user, 0, 0, -1);
            return;
        }
        if (!roomOf(m.user)) {
            if (c)
                removeStandIn(c->id, false);
            m_cluster->clearHome(m.user);
            tell(m.from, RESUME, m.user, 0, 0, -1);
            return;
        }
        standIn(m.user, m.from);
        cMessage resume;
        addResume(resume, m.user);
        tell(m.from, RESUME, m.user, 0, 0, engagedOf(m.user), resume.data(), std::size_t(resume.dataOutputLen()));
        return;
    }
    case RESUME: {
        const auto it = m_remote->confirms.find(m.user);
        if (it == m_remote->confirms.end())
            return;
        const auto confirm = std::move(it->second);
        m_remote->confirms.erase(it);
        if (!local || local->id != confirm.conn)
            return;
        if (m.extra < 0)
            local->home.clear();
        cMessage own;
        addOwnRecord(own, confirm.user, std::max(m.extra, 0));
        std::vector<uint8_t> body(own.data(), own.data() + own.dataOutputLen());
        if (m.extra >= 0)
            body.insert(body.end(), m.body, m.body + m.bodyLength);
        sendBytes(*local, cmd::CONFIRM_LOGIN, status::OK, body.data(), body.size(), &confirm.session);
        return;
    }
    case RELEASE: {
        if (!local || local->home != m.from)
            return;
        local->home.clear();
        if (m.command == cmd::KEEP_ALIVE || m.bodyLength == 0)
            return;
        std::vector<uint8_t> copy(m.body, m.body + m.bodyLength);
        cMessage body;
        if (!body.decode(copy.data(), int32_t(copy.size())) || !body.getBinary(key::HEADER))
            return;
        cMessage header;
        if (!header.decode(body.getBinary(key::HEADER), body.getLength(key::HEADER)))
            return;
        // Commands relayed on from here read the message again.
        m_inflated = copy;
        handle(*local, m.command, body, header);
        syncPool();
        return;
    }
    case KICK:
        if (local)
            closeOlder(*local, m.from);
        return;
    case INVITE_ASK:
        if (const int32_t invited = invite(m.user, m.from); invited > 0)
            tell(m.from, INVITED, invited, 0, 0, m.user);
        return;
    case INVITED:
        if (m.extra > 0)
            m_invitations[m.user] = {m.extra, {}, millis()};
        return;
    default:
        return;
    }
}

void Service::clusterTick()
{
    Remote& remote = *m_remote;
    const bool up = clusterUp();
    const int64_t now = millis();
    m_stats.clusterUp = up ? 1 : 0;
    if (up != remote.up) {
        remote.up = up;
        remote.downSinceMs = up ? 0 : now;
    }
    for (ConnId id : std::exchange(remote.closing, {})) {
        const auto it = m_conns.find(id);
        if (it == m_conns.end())
            continue;
        if (it->second->userId == 0) // replaced by a login here: the gateway's connection goes too
            tell(it->second->gateway, KICK, it->second->claimedId);
        removeStandIn(id, false);
    }
    if (up) {
        m_stats.clusterInstances = m_cluster->others().size() + 1;
        if (m_cluster->generation() != remote.generation) {
            // The meeting point is new or back, perhaps empty: announce everything again.
            // A player who logged in elsewhere while this instance was away keeps that newer
            // connection; one whose entry names an older connection elsewhere closes that one.
            remote.generation = m_cluster->generation();
            remote.published.clear();
            std::vector<std::pair<ConnId, std::string>> older;
            for (const auto& [user, id] : m_online) {
                const auto conn = m_conns.find(id);
                if (conn == m_conns.end())
                    continue;
                if (!conn->second->gateway.empty()) {
                    m_cluster->setHome(user);
                    continue;
                }
                const auto since = remote.onlineSince.find(user);
                const auto placed
                    = m_cluster->setOnline(user, since == remote.onlineSince.end() ? 0 : since->second, false);
                if (placed.newerElsewhere)
                    older.emplace_back(id, placed.previous);
                else if (!placed.previous.empty())
                    tell(placed.previous, KICK, user);
            }
            for (const auto& [id, elsewhere] : older)
                if (const auto conn = m_conns.find(id); conn != m_conns.end())
                    closeOlder(*conn->second, elsewhere);
        }
        syncPool();
    }
    for (auto it = remote.confirms.begin(); it != remote.confirms.end();) {
        if (now - it->second.atMs < RESUME_WAIT_MS) {
            ++it;
            continue;
        }
        // The room's instance did not answer: log in without the room.
        const auto conn = m_conns.find(it->second.conn);
        if (conn != m_conns.end() && conn->second->userId == it->first) {
            Conn& c = *conn->second;
            c.home.clear();
            cMessage reply;
            addOwnRecord(reply, it->second.user, 0);
            send(c, cmd::CONFIRM_LOGIN, status::OK, reply, &it->second.session);
        }
        it = remote.confirms.erase(it);
    }
    for (auto it = remote.invitesAsked.begin(); it != remote.invitesAsked.end();)
        it = now - it->second > INVITE_ASK_MS ? remote.invitesAsked.erase(it) : std::next(it);

    if (now - remote.lastCheckMs < 500)
        return;
    checkGoneInstances(up, now);
}

void Service::clusterInstanceGone()
{
    if (m_remote && m_cluster)
        checkGoneInstances(clusterUp(), millis());
}

void Service::checkGoneInstances(bool up, int64_t now)
{
    Remote& remote = *m_remote;
    remote.lastCheckMs = now;
    const bool lost = !up && remote.downSinceMs > 0 && now - remote.downSinceMs > CLUSTER_LOST_MS;
    std::vector<ConnId> goneStandIns, idleStandIns;
    for (auto& [id, conn] : m_conns) {
        Conn& c = *conn;
        if (c.userId <= 0)
            continue;
        if (!c.home.empty() && (lost || (up && !m_cluster->alive(c.home)))) {
            eng::logInfo(
                "cluster: instance " + c.home + " is gone; user " + std::to_string(c.userId) + " lost its room there");
            c.home.clear();
            sendEmpty(c, cmd::BATTLE_QUIT, status::OK);
        } else if (!c.gateway.empty()) {
            if (lost || (up && !m_cluster->alive(c.gateway)))
                goneStandIns.push_back(id);
            else if (!roomOf(c.userId))
                idleStandIns.push_back(id);
        }
    }
    for (ConnId id : goneStandIns)
        removeStandIn(id, true);
    for (ConnId id : idleStandIns) {
        const auto it = m_conns.find(id);
        if (it == m_conns.end())
            continue;
        tell(it->second->gateway, RELEASE, it->second->userId);
        removeStandIn(id, false);
    }
}

} // namespace srv
