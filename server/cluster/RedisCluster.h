// The instances' meeting point on a Redis server (hiredis): the registry kept alive by a
// heartbeat, presence and rooms' homes in hashes, the shared matchmaking pool in a sorted set
// changed only by small scripts (atomic against the other instances), and one channel per
// instance for the messages between them.
#pragma once

#include "server/core/Cluster.h"

#include <functional>
#include <memory>
#include <string>

namespace srv {

struct RedisClusterState;

class RedisCluster final : public Cluster {
public:
    /// Called on the cluster's own thread with every message for this instance.
    using Deliver = std::function<void(std::vector<uint8_t>)>;
    /// Called on the cluster's own thread when an instance has dropped out of the registry.
    using Gone = std::function<void()>;

    /// `address` is "host:port" (or "redis://host:port"); `announced` is this instance's entry
    /// for devices. Nothing is contacted before start().
    RedisCluster(std::string address, std::string announced, Deliver deliver, Gone gone = {});
    ~RedisCluster() override;
    RedisCluster(const RedisCluster&) = delete;
    RedisCluster& operator=(const RedisCluster&) = delete;

    /// Starts the background thread, which keeps trying while Redis is unreachable; false with
    /// `error` only for a setting that cannot work at all.
    bool start(std::string& error);
    void stop();

    const std::string& self() const override;
    bool up() override;
    uint64_t generation() override;
    std::vector<std::string> addresses() override;
    bool alive(const std::string& instance) override;
    std::vector<std::string> others() override;
    bool send(const std::string& instance, const std::vector<uint8_t>& message) override;
    Online setOnline(int32_t user, int64_t sinceMs, bool force) override;
    void setOffline(int32_t user) override;
    void setHome(int32_t user) override;
    void clearHome(int32_t user) override;
    Whereabouts whereabouts(int32_t user) override;
    bool poolAdd(int32_t user) override;
    void poolRemove(int32_t user) override;
    std::vector<Waiting> poolHead(int count) override;
    std::optional<Claim> claim(int32_t self, int32_t candidate) override;

private:
    std::unique_ptr<RedisClusterState> m_state;
};

} // namespace srv
