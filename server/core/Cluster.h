// What one server instance knows of the others through their shared meeting point (Redis):
// the registry of live instances, who is connected where, whose battles live where, the shared
// matchmaking pool, and messages between instances. The game service sees only this interface;
// server/cluster implements it. Every call comes from the service's thread and returns soon:
// while the meeting point is unreachable calls fail at once and up() is false.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace srv {

class Cluster {
public:
    virtual ~Cluster() = default;

    /// This instance's id, unique among the live ones.
    virtual const std::string& self() const = 0;
    /// Whether the meeting point answers; while it does not, the instance serves its own players.
    virtual bool up() = 0;
    /// Counts the times the meeting point came (back): whatever this instance had announced may
    /// be gone, and is announced again.
    virtual uint64_t generation() = 0;
    /// The devices' "host:port" entries of every live instance.
    virtual std::vector<std::string> addresses() = 0;
    /// Whether `instance` announced itself recently.
    virtual bool alive(const std::string& instance) = 0;
    /// Live instances other than this one.
    virtual std::vector<std::string> others() = 0;

    /// Hands one message to `instance` (delivered there in order, or lost with the meeting point).
    virtual bool send(const std::string& instance, const std::vector<uint8_t>& message) = 0;

    /// Records that the player's connection is here, from a login at `sinceMs` (wall clock),
    /// atomically against the other instances. An entry naming another instance with a later
    /// login is kept, unless `force` (a login now): then `newerElsewhere`. Otherwise this
    /// instance takes the entry and `previous` names the instance it named before, whose
    /// connection is the older one and must close (empty when none, or this one).
    struct Online {
        std::string previous;
        bool newerElsewhere = false;
    };
    virtual Online setOnline(int32_t user, int64_t sinceMs, bool force) = 0;
    /// Records that the player's connection is gone from here.
    virtual void setOffline(int32_t user) = 0;
    /// Records that the player's room lives here, for a player connected to another instance.
    virtual void setHome(int32_t user) = 0;
    virtual void clearHome(int32_t user) = 0;
    struct Whereabouts {
        std::string online; ///< the live instance holding the player's connection, or empty
        std::string home; ///< the live instance holding the player's room for it, or empty
    };
    virtual Whereabouts whereabouts(int32_t user) = 0;

    /// Puts a waiting player of this instance in the shared pool (keeping the first arrival);
    /// false when the meeting point did not take it.
    virtual bool poolAdd(int32_t user) = 0;
    virtual void poolRemove(int32_t user) = 0;
    struct Waiting {
        int32_t user = 0;
        std::string instance;
    };
    /// The longest waiting players of every instance, longest first.
    virtual std::vector<Waiting> poolHead(int count) = 0;
    struct Claim {
        std::string instance; ///< where the taken player waits
        bool candidateHosts = false; ///< the taken player waited longer than `self`
    };
    /// Takes `candidate` out of the pool for `self` (who is taken out too), atomically against
    /// every other instance; none when the candidate is gone or `self` was taken meanwhile.
    virtual std::optional<Claim> claim(int32_t self, int32_t candidate) = 0;
};

} // namespace srv
