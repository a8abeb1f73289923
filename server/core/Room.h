// What the game service keeps per connection and per battle room (its two seats, the
// authoritative board and the scores); shared by the service's source files only.
#pragma once

#include "server/core/Service.h"

#include "board/cBoard.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace srv {

/// What the service keeps for one connection.
struct Service::Conn {
    ConnId id = 0;
    Link* link = nullptr;
    int32_t claimedId = -1; ///< -998 of the device's last header (echoed until a login is confirmed)
    int32_t pendingId = 0; ///< the id given in the reply to 1, awaiting 2
    int32_t userId = 0; ///< the confirmed user; 0 before a confirmed login
    int32_t sequence = 0; ///< -993 of the last frame sent
    bool warned = false;
    /// The player's name as stored, from the confirmed login on (kept by rename), so that the
    /// records of battle frames need no read of the store.
    std::optional<std::string> name;
    std::string home; ///< on a gateway: the instance that holds this player's room
    std::string gateway; ///< on a home: a stand-in for the player connected to that instance
    std::unique_ptr<Link> ownLink; ///< a stand-in's link
    bool deferred = false; ///< a start of this connection waits in the deferred queue
    bool storeWait = false; ///< a command of this connection waits for the store's answer
    /// Frames that arrived while the start or the store's answer waits, handled after it in their
    /// order (a vector: an empty one takes no memory, and it holds a few frames at most).
    std::vector<std::vector<uint8_t>> held;
};

struct Service::Room {
    enum class State {
        Waiting, ///< one seat, in matchmaking
        Paired, ///< two seats, waiting for the host's 15
        Playing, ///< the battle is under way
        Ended, ///< over; kept a while so that a returning player learns it
    };

    int16_t id = 0;
    State state = State::Waiting;
    std::array<int32_t, 2> seats{}; ///< user ids, seat 0 is the host; 0 is an empty seat
    std::array<int32_t, 2> scores{}; ///< the server's count: 2 per pair
    std::array<int64_t, 2> awaySince{}; ///< ms since a seat dropped or went away; 0 while present
    std::array<bool, 2> rewarded{}; ///< the seat's result (24) has been recorded
    bool bot = false; ///< against the computer opponent: the device plays alone
    int rule = 1;
    int seconds = 120;
    int64_t createdMs = 0;
    int64_t startMs = 0;
    int64_t endedMs = 0;
    std::size_t sweepIndex = 0; ///< its place in Service::m_sweepRooms
    /// The true board while playing: its cells, the tiles taken so far and its own generator.
    std::unique_ptr<cBoard> board;

    int seatOf(int32_t userId) const { return seats[0] == userId ? 0 : seats[1] == userId && userId > 0 ? 1 : -1; }
    int32_t other(int seat) const { return seats[1 - seat]; }
};

template <typename Work, typename Then> void Service::withStore(Conn& c, Work work, Then then)
{
    c.storeWait = true;
    m_queue.submit([this, id = c.id, work = std::move(work), then = std::move(then)](Store& store) {
        return StoreQueue::Reply([this, id, then, answer = work(store)]() mutable {
            const auto it = m_conns.find(id);
            if (it == m_conns.end())
                return; // gone meanwhile: what the command wrote stays written
            Conn& conn = *it->second;
            conn.storeWait = false;
            then(conn, std::move(answer));
            replayHeld(conn);
        });
    });
}

/// What the service keeps about the other instances (ServiceCluster.cpp).
struct Service::Remote {
    uint64_t generation = 0; ///< the meeting point's generation last announced to
    bool up = false;
    int64_t downSinceMs = 0; ///< when the meeting point stopped answering; 0 while it answers
    int64_t lastCheckMs = 0;
    /// Waiting players of this instance that the shared pool holds.
    std::unordered_set<int32_t> published;
    struct Confirm {
        ConnId conn = 0;
        UserRecord user;
        std::string session;
        int64_t atMs = 0;
    };
    /// Replies to 2 that wait for the resume from the instance holding the player's room.
    std::unordered_map<int32_t, Confirm> confirms;
    /// Inviter -> when another instance was last asked to invite for them.
    std::unordered_map<int32_t, int64_t> invitesAsked;
    /// When each player connected here logged in (wall clock, ms): an instance back from an
    /// outage announces its players with it, so that a later login elsewhere wins.
    std::unordered_map<int32_t, int64_t> onlineSince;
    /// Stand-ins whose link was closed; removed at the next tick.
    std::vector<ConnId> closing;
    std::size_t nextOther = 0; ///< the next instance asked to invite (round robin)
};

} // namespace srv
