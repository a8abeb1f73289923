// The game service: everything the server does with a frame once the network layer has read it.
// No sockets here: the network layer reports connections and frames, and sends what the service
// hands to each connection's Link. One thread runs it (the network layer's), so it takes no locks;
// the store runs on a thread of its own (StoreQueue) and its answers come back to this thread.
#pragma once

#include "network/cMessage.h"
#include "network/cProtocol.h"
#include "server/core/Cluster.h"
#include "server/core/Config.h"
#include "server/core/Sheets.h"
#include "server/core/Store.h"
#include "server/core/StoreQueue.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace srv {

// The protocol's names (Classes/network/cProtocol.h) without the prefix.
namespace cmd = wire::cmd;
namespace status = wire::status;
namespace key = wire::key;

/// One connection as the service sees it; the network layer implements it.
class Link {
public:
    virtual ~Link() = default;
    /// Queues one binary frame (already compressed).
    virtual void sendFrame(std::vector<uint8_t> payload) = 0;
    /// Closes the connection after the frames queued so far; the network layer then calls
    /// Service::closed.
    virtual void closeLink() = 0;
    /// The peer's address, for the log.
    virtual std::string peerAddress() const = 0;
};

/// Counters, readable from any thread.
struct Stats {
    std::atomic<uint64_t> connections{0}; ///< accepted so far
    std::atomic<uint64_t> open{0}; ///< open now
    std::atomic<uint64_t> framesIn{0}; ///< binary frames that were decoded and handled
    std::atomic<uint64_t> framesOut{0};
    std::atomic<uint64_t> badCompression{0}; ///< did not inflate, or inflated beyond the limit
    std::atomic<uint64_t> badMessage{0}; ///< inflated but not a valid typed message with a header
    std::atomic<uint64_t> textFrames{0};
    std::atomic<uint64_t> oversized{0}; ///< frames larger than the read limit (connection closed)
    std::atomic<uint64_t> logins{0}; ///< confirmed logins
    std::atomic<uint64_t> newUsers{0};
    std::atomic<uint64_t> refusals{0}; ///< commands answered with 11 or refused values
    std::atomic<uint64_t> clusterUp{0}; ///< 1 while the instances' meeting point answers
    std::atomic<uint64_t> clusterInstances{0}; ///< live instances seen there, this one included
    std::atomic<uint64_t> relayedOut{0}; ///< messages sent to other instances
    std::atomic<uint64_t> relayedIn{0}; ///< messages received from other instances
    std::atomic<uint64_t> rooms{0}; ///< battle rooms held now (ended ones included)
};

/// A display name after trimming, or none when it is not acceptable: 1 to 9 characters of
/// printable UTF-8 (no control, format or separator characters, no invalid sequences).
std::optional<std::string> normalizeName(std::string_view raw);

class Service {
public:
    using ConnId = uint64_t;

    static constexpr int LEADERBOARD_SIZE = 100;

    /// The store's answers come through `queue` (with its thread, or at once without it).
    Service(const Config& config, StoreQueue& queue, std::vector<EncodedSheet> sheets);
    /// On `store` directly: every command that needs it is answered at once (tests).
    Service(const Config& config, Store& store, std::vector<EncodedSheet> sheets);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    /// A connection opened; `link` must outlive the call of `closed` for it.
    ConnId opened(Link& link);
    void closed(ConnId id);
    /// One binary frame as received (compressed).
    void binaryFrame(ConnId id, const uint8_t* bytes, std::size_t length);
    /// A text frame: counted and dropped.
    void textFrame(ConnId id);
    /// A frame above the read limit: counted (the network layer closes the connection).
    void oversizedFrame(ConnId id);

    /// Ends battles whose time is up and rooms whose players did not come back; the network
    /// layer calls it about once a second. Every handled frame does a slice of it too: each
    /// round of the sweep (every 250 ms) looks at each room once, a few rooms per frame, so that
    /// no frame waits for a sweep of thousands of rooms; tick finishes the round.
    void tick();

    /// Takes back the buffer of a frame that has been written, for a later frame.
    void recycle(std::vector<uint8_t> buffer);

    /// Battle starts (15, 16; the first ones and every rematch) deal a board, which costs far
    /// more than a turn; they are not handled inside the frames that asked for them but one at a
    /// time, between the other frames, so that a burst of starts (boards that ended together)
    /// never holds a turn up for more than one deal. `schedule` must arrange one call of
    /// runDeferred soon, behind the frames already waiting (the network layer: once per pass of
    /// its loop); without it (the default) starts are handled at once. A connection's later
    /// frames wait behind its own deferred start, so its replies keep their order.
    void setDeferral(std::function<void()> schedule);
    /// Handles one deferred start; schedules itself again while some remain.
    void runDeferred();

    /// Writes the store to disk (shutdown), after the commands queued for it.
    void flush();

    Stats& stats() { return m_stats; }

    /// Shares players, matchmaking and battles with other instances (none: this one alone).
    /// `cluster` must outlive the service.
    void setCluster(Cluster* cluster);
    /// One message from another instance (ServiceCluster.cpp).
    void clusterMessage(const uint8_t* bytes, std::size_t length);
    /// An instance has dropped out of the registry: the rooms and stand-ins it held end now.
    void clusterInstanceGone();
    std::size_t openConnections() const { return m_conns.size(); }

private:
    struct Conn;
    struct Room;

    void handle(Conn& c, int16_t command, cMessage& body, cMessage& header);
    /// Runs `work` on the store's thread, then `then(conn, answer)` here once its writes are
    /// committed; the connection's later frames wait behind it, so its replies keep their order
    /// and its next command sees what this one wrote. Nothing runs here when the connection went
    /// away meanwhile. `work` may run twice (a batch rolled back), so it only reads its captures.
    template <typename Work, typename Then> void withStore(Conn& c, Work work, Then then);
    /// Handles the frames a connection sent while it waited (for a start or the store), in order,
    /// until one of them waits again.
    void replayHeld(Conn& c);
    /// Handles `command` (15 or 16) now, or queues it when deferral is on.
    void deferOrRun(Conn& c, int16_t command);
    void runStart(Conn& c, int16_t command);
    void login(Conn& c, cMessage& body, cMessage& header);
    /// The login of a device that is not a returning player: a new player, when the address may make one.
    void loginNewPlayer(Conn& c, int32_t device, int32_t claimed, std::string version);
    void loginReply(Conn& c, const UserRecord& user, bool returning, int32_t claimed, const std::string& version);
    void confirmLogin(Conn& c);
    /// The confirmation is stored: the connection is the player's.
    void confirmed(Conn& c, const UserRecord& user, const std::string& session);
    /// Whether this address may create one more new player now (and counts it when so).
    bool mayCreatePlayer(const std::string& address);
    /// Drops players that never confirmed a login, and forgets old per-address counts.
    void sweepNewPlayers();
    void rename(Conn& c, cMessage& body);
    void campaignResult(Conn& c, cMessage& body);
    void campaignBoard(Conn& c, cMessage& body);
    void battleBoard(Conn& c);

    // The daily board (ServiceDaily.cpp).
    void dailyResult(Conn& c, cMessage& body);
    void dailyBoard(Conn& c, cMessage& body);

    // Battles (ServiceBattle.cpp).
    void joinPool(Conn& c);
    void findOpponent(Conn& c);
    void startBattle(Conn& c);
    void startBotBattle(Conn& c);
    void quitRoom(Conn& c, int16_t command);
    void declineInvitation(Conn& c, cMessage& body);
    /// Pushes frame 30 to an idle player who accepts invitations, to play the waiting `inviter`
    /// (who waits on the instance `inviterHome`, empty for this one); the player invited, or 0.
    int32_t invite(int32_t inviter, const std::string& inviterHome = {});
    void disconnectNotice(Conn& c);
    void battleTurn(Conn& c, cMessage& body);
    void battleResult(Conn& c, cMessage& body);
    /// Frame 24 with the reward points given.
    void resultReply(Conn& c, int points);
    /// What the reply to 2 carries for a player whose room is still known (resume).
    void addResume(cMessage& body, int32_t userId);
    /// A connection of a confirmed user went away without leaving its room: a battle marks the
    /// player away and waits for a resume; matchmaking lets the player go.
    void dropped(int32_t userId);
    Room* roomOf(int32_t userId);
    /// 1 while the player sits in a battle under way (own record key 2), else 0.
    int32_t engagedOf(int32_t userId);
    /// A room hosted by `host` (whose previous room it no longer needs is let go), or null when
    /// the rooms are at their limit.
    Room* newRoom(int32_t host);
    /// Forgets the player's room; an ended room that no seat points at any more goes at once.
    void releaseRoom(int32_t userId);
    /// Takes the player out of matchmaking or out of a battle (the opponent hears frame 23).
    void leaveRoom(int32_t userId);
    void endRoom(Room& r, const char* why);
    /// Starts a round of the sweep when one is due, then looks at up to `rooms` rooms of it.
    void sweep(std::size_t rooms);
    /// Forgets a room (and its place in the sweep).
    void eraseRoom(int16_t id);
    void deal(Room& r);
    void sendRoom(int32_t userId, int16_t command, Room& r, bool withBoard);
    Conn* online(int32_t userId);
    void addRoomRecord(cMessage& body, const Room& r);
    void addUserRecord(cMessage& body, int32_t key, int32_t userId, int32_t engaged);
    int64_t millis() const;

    /// Appends the header to `body`, compresses it and queues it on the connection.
    void send(Conn& c, int16_t command, int16_t status, cMessage& body, const std::string* session = nullptr);
    void sendEmpty(Conn& c, int16_t command, int16_t status);
    void addOwnRecord(cMessage& body, const UserRecord& user, int32_t engaged);
    /// The board as list key::LEADERBOARD; `withTimes` adds each line's time (wire::list::TIMES)
    /// and the own time (wire::list::OWN_MS).
    void addBoard(cMessage& body, const BoardResult& board, bool withTimes = false);
    /// Marks the first bad frame of a connection in the log (later ones are only counted).
    void warnOnce(Conn& c, const char* what);
    int64_t now() const;

    Config m_config;
    std::unique_ptr<StoreQueue> m_ownQueue; ///< without a queue given: one without a thread
    StoreQueue& m_queue;
    std::vector<EncodedSheet> m_sheets;
    Stats m_stats;
    ConnId m_nextId = 1;
    std::unordered_map<ConnId, std::unique_ptr<Conn>> m_conns;
    /// Confirmed user id -> its connection (a second login of the same user replaces the first).
    std::unordered_map<int32_t, ConnId> m_online;
    /// Reused for every inflated frame, so a busy server does not allocate per frame.
    std::vector<uint8_t> m_inflated;
    /// The header of every frame sent and the two frames of a turn, built again in place for
    /// each frame so that a busy server does not allocate for them.
    cMessage m_header;
    cMessage m_turnMine;
    cMessage m_turnTheirs;
    /// Buffers of written frames, handed back by the network layer for the next frames.
    std::vector<std::vector<uint8_t>> m_spareBuffers;
    struct Deferred {
        ConnId conn = 0;
        int16_t command = 0;
    };
    std::function<void()> m_scheduleDeferred;
    std::deque<Deferred> m_deferred;
    bool m_deferredScheduled = false;

    std::unordered_map<int16_t, std::unique_ptr<Room>> m_rooms;
    /// The rooms of m_rooms in no order, for the sweep: the first m_sweepNext were looked at in
    /// the current round (each room knows its place, Room::sweepIndex).
    std::vector<Room*> m_sweepRooms;
    std::size_t m_sweepNext = 0;
    /// Player -> the room they are in, or the ended room they last played (until it is dropped).
    std::unordered_map<int32_t, int16_t> m_roomOf;
    /// Players waiting for an opponent, first come first.
    std::vector<int32_t> m_pool;
    int16_t m_nextRoomId = 1;
    struct Invitation {
        int32_t inviter = 0;
        std::string home; ///< the instance where the inviter waits; empty: this one
        int64_t atMs = 0;
    };
    /// Invited player -> who invited them and when.
    std::unordered_map<int32_t, Invitation> m_invitations;
    /// Players who asked not to be invited again (31 with 1002 false), until the server restarts.
    std::unordered_map<int32_t, bool> m_noInvites;
    int64_t m_lastSweep = 0;

    // Several instances (ServiceCluster.cpp). A player's room may live on another instance
    // than its connection: the connection's instance (the gateway) then passes the player's
    // commands to the room's (the home), which holds a stand-in connection and sends the
    // player's frames back through the gateway.
    struct Remote;
    bool clusterUp();
    void clusterTick();
    /// Ends the rooms and stand-ins of instances no longer alive (all of them once the meeting
    /// point has been lost for long enough).
    void checkGoneInstances(bool up, int64_t now);
    /// Sends one message to another instance.
    void tell(const std::string& instance, uint8_t type, int32_t user, int16_t command = 0, int16_t status = 0,
        int32_t extra = 0, const uint8_t* body = nullptr, std::size_t bodyLength = 0);
    /// The server entries for the reply to 1: the configured ones and every live instance's.
    std::string announcedServers();
    /// A gateway passes a command of a player whose room lives elsewhere; true when it did.
    bool forwardHome(Conn& c, int16_t command);
    /// After a confirmed login: presence, the older connection elsewhere closed, and the room
    /// elsewhere asked for its resume; true when the reply to 2 waits for that answer.
    bool clusterConfirm(Conn& c, const UserRecord& user, const std::string& session);
    void clusterClosed(Conn& c);
    /// Closes this connection of a player who logged in on `elsewhere` later.
    void closeOlder(Conn& c, const std::string& elsewhere);
    /// Pairs a waiting player with one waiting on another instance; true when it did.
    bool pairAcross(Conn& c, Room& mine);
    /// An invitation from a player waiting elsewhere: the player's room moves there.
    bool joinInviterAcross(Conn& c, const Invitation& invitation);
    void inviteAcross(int32_t inviter);
    /// Brings the shared pool in line with this instance's waiting players.
    void syncPool();
    /// The stand-in connection on this (home) instance for a player connected to `gateway`.
    Conn& standIn(int32_t user, const std::string& gateway);
    /// Forgets a stand-in; as a lost connection (the battle marks the player away) when `dropped`.
    void removeStandIn(Service::ConnId id, bool dropped);
    /// Frames for a player connected here, built elsewhere: sent with this connection's header.
    void relayFrame(Conn& c, int16_t command, int16_t status, cMessage& body);
    void sendBytes(Conn& c, int16_t command, int16_t status, const uint8_t* body, std::size_t length,
        const std::string* session = nullptr);

    Cluster* m_cluster = nullptr;
    std::unique_ptr<Remote> m_remote;
    /// New players created per address in the current minute (login without a valid session).
    struct NewPlayers {
        int64_t sinceMs = 0;
        int count = 0;
        bool refusedLogged = false;
    };
    std::unordered_map<std::string, NewPlayers> m_newPlayers;
    /// When the store is next asked to drop players whose login was never confirmed.
    int64_t m_nextUnconfirmedSweep = 0;
};

} // namespace srv
