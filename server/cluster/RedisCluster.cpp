// The Redis meeting point. Two threads use it, each with connections of its own (a hiredis
// context is not shared): the service's thread sends commands and messages on one connection;
// the cluster's thread keeps the heartbeat, reads the registry and listens on this instance's
// channel. Every command goes out as an argument vector, so no value is ever parsed as a
// command; the changes that must be atomic across instances are Lua scripts.
#include "server/cluster/RedisCluster.h"

#include "server/core/Secret.h"

#include "engine/core/Log.h"

#include <hiredis/hiredis.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace srv {

namespace {

/// The heartbeat's period, and how long an instance stays in the registry without one.
constexpr int64_t BEAT_MS = 1000;
constexpr int64_t INSTANCE_TTL_MS = 3000;
/// Time allowed for a connection and for one command before Redis counts as unreachable.
constexpr int CONNECT_MS = 500;
constexpr int COMMAND_MS = 500;
/// Pause between attempts to reach an unreachable Redis.
constexpr int64_t RETRY_MS = 1000;
/// How long a claimed player stays marked as taken (while its instance learns of it).
constexpr int CLAIMED_MS = 5000;

const std::string PREFIX = "kovalo:";
const std::string INSTANCES = PREFIX + "instances";
const std::string WHERE = PREFIX + "where";
const std::string WHERE_SINCE = PREFIX + "wheresince";
const std::string HOMES = PREFIX + "homes";
const std::string POOL = PREFIX + "pool";
const std::string POOL_AT = PREFIX + "poolat";

std::string instanceKey(const std::string& id)
{
    return PREFIX + "instance:" + id;
}
std::string channelOf(const std::string& id)
{
    return PREFIX + "to:" + id;
}

// Pool entries: the sorted set holds each waiting player with a number drawn at its arrival
// from one counter (so one order for every instance, finer than any clock), the hash the
// instance it waits on.
const char* POOL_ADD = R"(
if redis.call('ZSCORE', KEYS[1], ARGV[1]) == false then
  redis.call('ZADD', KEYS[1], redis.call('INCR', ARGV[3] .. 'arrivals'), ARGV[1])
end
redis.call('HSET', KEYS[2], ARGV[1], ARGV[2])
redis.call('DEL', ARGV[3] .. 'claimed:' .. ARGV[1])
return 1
)";

const char* REMOVE_IF_MINE = R"(
for i = 2, #KEYS do
  if redis.call('HGET', KEYS[i], ARGV[1]) == ARGV[2] then
    redis.call('HDEL', KEYS[i], ARGV[1])
    if KEYS[1] ~= '' then redis.call('ZREM', KEYS[1], ARGV[1]) end
  end
end
return 1
)";

// Presence: the instance holding the player's connection, and when that login happened. An
// instance back from an outage announces its players with their login times and keeps off an
// entry that another instance took with a later login meanwhile; a login takes the entry in
// any case. Either way the instance named before is returned, so that its older connection
// closes: whichever of two instances writes last, the older connection is the one that goes.
const char* SET_ONLINE = R"(
local cur = redis.call('HGET', KEYS[1], ARGV[1])
if cur and cur ~= ARGV[2] and ARGV[4] == '0' then
  local at = tonumber(redis.call('HGET', KEYS[2], ARGV[1]) or '0') or 0
  if at > tonumber(ARGV[3]) then return {cur, 1} end
end
redis.call('HSET', KEYS[1], ARGV[1], ARGV[2])
redis.call('HSET', KEYS[2], ARGV[1], ARGV[3])
if cur == ARGV[2] then cur = '' end
return {cur or '', 0}
)";

const char* SET_OFFLINE = R"(
if redis.call('HGET', KEYS[1], ARGV[1]) == ARGV[2] then
  redis.call('HDEL', KEYS[1], ARGV[1])
  redis.call('HDEL', KEYS[2], ARGV[1])
end
return 1
)";

// Takes the candidate (and the claimer, when it is in the pool) out of the pool at once, unless
// the claimer was itself taken meanwhile or the candidate's instance is gone.
const char* CLAIM = R"(
if redis.call('EXISTS', ARGV[4] .. 'claimed:' .. ARGV[1]) == 1 then return false end
local inst = redis.call('HGET', KEYS[2], ARGV[2])
local cs = redis.call('ZSCORE', KEYS[1], ARGV[2])
if (not inst) or (not cs) then return false end
if redis.call('EXISTS', ARGV[4] .. 'instance:' .. inst) == 0 then
  redis.call('ZREM', KEYS[1], ARGV[2])
  redis.call('HDEL', KEYS[2], ARGV[2])
  return false
end
local ss = redis.call('ZSCORE', KEYS[1], ARGV[1])
redis.call('ZREM', KEYS[1], ARGV[1], ARGV[2])
redis.call('HDEL', KEYS[2], ARGV[1], ARGV[2])
redis.call('SET', ARGV[4] .. 'claimed:' .. ARGV[2], ARGV[3], 'PX', ARGV[5])
local hosts = 0
if (not ss) or tonumber(cs) < tonumber(ss) then hosts = 1 end
return {inst, hosts}
)";

struct ContextDeleter {
    void operator()(redisContext* c) const { redisFree(c); }
};
using ContextPtr = std::unique_ptr<redisContext, ContextDeleter>;

struct ReplyDeleter {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using ReplyPtr = std::unique_ptr<redisReply, ReplyDeleter>;

int64_t steadyMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

timeval toTimeval(int ms)
{
    return timeval{ms / 1000, (ms % 1000) * 1000};
}

/// A blocking connection, or none with `error` set.
ContextPtr connectTo(const std::string& host, int port, std::string& error)
{
    ContextPtr c(redisConnectWithTimeout(host.c_str(), port, toTimeval(CONNECT_MS)));
    if (!c) {
        error = "out of memory";
        return nullptr;
    }
    if (c->err) {
        error = c->errstr;
        return nullptr;
    }
    redisSetTimeout(c.get(), toTimeval(COMMAND_MS));
    return c;
}

/// One command from its arguments; none when the connection failed (the context is then
/// unusable) — a reply of type error is returned as it is.
ReplyPtr command(redisContext* c, const std::vector<std::string>& args)
{
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const auto& a : args) {
        argv.push_back(a.data());
        lengths.push_back(a.size());
    }
    return ReplyPtr(static_cast<redisReply*>(redisCommandArgv(c, int(argv.size()), argv.data(), lengths.data())));
}

std::string text(const redisReply* r)
{
    return r && r->type == REDIS_REPLY_STRING ? std::string(r->str, r->len) : "";
}

} // namespace

struct RedisClusterState {
    std::string host;
    int port = 6379;
    std::string address, announced, id;
    RedisCluster::Deliver deliver;
    RedisCluster::Gone gone;

    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> up{false};
    std::atomic<uint64_t> generation{0};

    std::mutex registryMutex;
    std::unordered_map<std::string, std::string> registry; ///< live instance -> its address

    // The service thread's connection.
    ContextPtr cmd;
    uint64_t cmdGeneration = 0; ///< the generation `cmd` was made in
    /// Messages are published without waiting for Redis's answer; the answers are read before
    /// the next command's (hiredis answers in order).
    int unanswered = 0;
    int64_t cmdRetryAt = 0;

    /// The service thread's connection, (re)made while the cluster's thread sees Redis up.
    redisContext* commands()
    {
        if (!up)
            return nullptr;
        if (cmd && cmdGeneration == generation)
            return cmd.get();
        cmd.reset(); // made before Redis went away: the server has closed it
        unanswered = 0;
        const int64_t now = steadyMillis();
        if (now < cmdRetryAt)
            return nullptr;
        std::string error;
        cmdGeneration = generation;
        cmd = connectTo(host, port, error);
        if (!cmd)
            cmdRetryAt = now + RETRY_MS;
        return cmd.get();
    }

    void lose(redisContext* c)
    {
        eng::logWarn("cluster: a command to Redis failed: " + std::string(c->errstr));
        cmd.reset();
        unanswered = 0;
        cmdRetryAt = steadyMillis() + RETRY_MS;
    }

    /// Reads the answers to the messages published so far; false when the connection failed.
    bool drain(redisContext* c)
    {
        for (; unanswered > 0; --unanswered) {
            void* raw = nullptr;
            if (redisGetReply(c, &raw) != REDIS_OK) {
                lose(c);
                return false;
            }
            freeReplyObject(raw);
        }
        return true;
    }

    /// Publishes without waiting; false when the connection failed.
    bool publish(const std::string& channel, const std::vector<uint8_t>& message)
    {
        const char* argv[] = {"PUBLISH", channel.data(), reinterpret_cast<const char*>(message.data())};
        const size_t lengths[] = {7, channel.size(), message.size()};
        return sendOnly(3, argv, lengths);
    }

    /// Sends a command whose answer nobody needs now (it is read before the next command's);
    /// false when the connection failed.
    bool sendOnly(const std::vector<std::string>& args)
    {
        std::vector<const char*> argv;
        std::vector<size_t> lengths;
        for (const auto& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        return sendOnly(int(args.size()), argv.data(), lengths.data());
    }

    bool sendOnly(int argc, const char** argv, const size_t* lengths)
    {
        redisContext* c = commands();
        if (!c)
            return false;
        if (redisAppendCommandArgv(c, argc, argv, lengths) != REDIS_OK) {
            lose(c);
            return false;
        }
        ++unanswered;
        for (int done = 0; !done;) {
            if (redisBufferWrite(c, &done) != REDIS_OK) {
                lose(c);
                return false;
            }
        }
        // Far behind on the answers: read them now rather than let them pile up.
        return unanswered < 1024 || drain(c);
    }

    /// A command on the service's connection; none (and the connection dropped) on failure.
    ReplyPtr run(const std::vector<std::string>& args)
    {
        redisContext* c = commands();
        if (!c || !drain(c))
            return nullptr;
        auto r = command(c, args);
        if (!r) {
            lose(c);
            return nullptr;
        }
        if (r->type == REDIS_REPLY_ERROR)
            eng::logOnce(std::string("redis-error:") + args[0], eng::LogLevel::Warn,
                "cluster: Redis refused " + args[0] + ": " + std::string(r->str, r->len));
        return r;
    }

    void loop()
    {
        ContextPtr beat, sub;
        int64_t nextBeat = 0;
        bool everUp = false;
        std::string lastError;
        while (!stopping) {
            if (!sub) {
                std::string error;
                beat = connectTo(host, port, error);
                if (beat)
                    sub = connectTo(host, port, error);
                ReplyPtr subscribed;
                if (sub) {
                    subscribed = command(sub.get(), {"SUBSCRIBE", channelOf(id)});
                    if (!subscribed || subscribed->type == REDIS_REPLY_ERROR) {
                        error = subscribed ? std::string(subscribed->str, subscribed->len) : sub->errstr;
                        sub.reset();
                    }
                }
                if (!sub || !heartbeat(beat.get(), error)) {
                    if (error != lastError || up || !everUp) {
                        eng::logWarn("cluster: Redis at " + address + " unreachable (" + error
                            + "); this instance serves its own players alone until it is back");
                        lastError = error;
                    }
                    up = false;
                    everUp = true; // logged once for the first failure too
                    beat.reset();
                    sub.reset();
                    sleepFor(RETRY_MS);
                    continue;
                }
                lastError.clear();
                ++generation;
                up = true;
                nextBeat = steadyMillis() + BEAT_MS;
                eng::logInfo("cluster: Redis at " + address + " reachable; instance " + id + " (" + announced
                    + ") among " + std::to_string(liveCount()) + " live instances");
            }
            pollfd p{sub->fd, POLLIN, 0};
            const int wait = int(std::max<int64_t>(0, std::min<int64_t>(100, nextBeat - steadyMillis())));
            bool lost = false;
            if (::poll(&p, 1, wait) > 0) {
                if (redisBufferRead(sub.get()) != REDIS_OK) {
                    lost = true;
                } else {
                    void* raw = nullptr;
                    while (redisGetReplyFromReader(sub.get(), &raw) == REDIS_OK && raw) {
                        ReplyPtr r(static_cast<redisReply*>(raw));
                        raw = nullptr;
                        if (r->type == REDIS_REPLY_ARRAY && r->elements == 3 && text(r->element[0]) == "message"
                            && r->element[2]->type == REDIS_REPLY_STRING) {
                            const auto* bytes = reinterpret_cast<const uint8_t*>(r->element[2]->str);
                            deliver(std::vector<uint8_t>(bytes, bytes + r->element[2]->len));
                        }
                    }
                }
            }
            std::string error = lost ? std::string(sub->errstr) : std::string();
            if (!lost && steadyMillis() >= nextBeat) {
                nextBeat = steadyMillis() + BEAT_MS;
                lost = !heartbeat(beat.get(), error);
            }
            if (lost) {
                eng::logWarn("cluster: lost Redis at " + address + " (" + error
                    + "); this instance serves its own players alone until it is back");
                lastError = error;
                up = false;
                beat.reset();
                sub.reset();
                std::lock_guard lock(registryMutex);
                registry.clear();
            }
        }
        up = false;
    }

    /// Announces this instance and reads the registry; false when Redis did not answer.
    bool heartbeat(redisContext* c, std::string& error)
    {
        const auto set = command(c, {"SET", instanceKey(id), announced, "PX", std::to_string(INSTANCE_TTL_MS)});
        const auto add = set ? command(c, {"SADD", INSTANCES, id}) : nullptr;
        const auto members = add ? command(c, {"SMEMBERS", INSTANCES}) : nullptr;
        if (!members || members->type != REDIS_REPLY_ARRAY) {
            error = c->err ? c->errstr : "unexpected reply";
            return false;
        }
        std::vector<std::string> ids;
        std::vector<std::string> get = {"MGET"};
        for (size_t i = 0; i < members->elements; ++i) {
            ids.push_back(text(members->element[i]));
            get.push_back(instanceKey(ids.back()));
        }
        const auto values = command(c, get);
        if (!values || values->type != REDIS_REPLY_ARRAY || values->elements != ids.size()) {
            error = c->err ? c->errstr : "unexpected reply";
            return false;
        }
        std::unordered_map<std::string, std::string> live;
        for (size_t i = 0; i < ids.size(); ++i) {
            if (values->element[i]->type == REDIS_REPLY_STRING)
                live[ids[i]] = text(values->element[i]);
            else if (!command(c, {"SREM", INSTANCES, ids[i]})) // an instance that stopped beating
                return false;
        }
        bool dropped = false;
        {
            std::lock_guard lock(registryMutex);
            for (const auto& [known, address] : registry)
                dropped = dropped || (known != id && live.count(known) == 0);
            registry = std::move(live);
        }
        if (dropped && gone)
            gone();
        return true;
    }

    std::size_t liveCount()
    {
        std::lock_guard lock(registryMutex);
        return registry.size();
    }

    void sleepFor(int64_t ms)
    {
        for (int64_t slept = 0; slept < ms && !stopping; slept += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
};

RedisCluster::RedisCluster(std::string address, std::string announced, Deliver deliver, Gone gone)
    : m_state(std::make_unique<RedisClusterState>())
{
    auto& s = *m_state;
    s.address = std::move(address);
    s.announced = std::move(announced);
    s.deliver = std::move(deliver);
    s.gone = std::move(gone);
}

RedisCluster::~RedisCluster()
{
    stop();
}

bool RedisCluster::start(std::string& error)
{
    auto& s = *m_state;
    std::string where = s.address;
    if (where.rfind("redis://", 0) == 0)
        where = where.substr(8);
    if (const auto slash = where.find('/'); slash != std::string::npos)
        where = where.substr(0, slash);
    const auto colon = where.rfind(':');
    s.host = where.substr(0, colon);
    if (colon != std::string::npos) {
        const std::string port = where.substr(colon + 1);
        char* end = nullptr;
        const long p = std::strtol(port.c_str(), &end, 10);
        if (port.empty() || *end != '\0' || p <= 0 || p > 65535) {
            error = "bad Redis address '" + s.address + "' (expected host:port)";
            return false;
        }
        s.port = int(p);
    }
    if (s.host.empty()) {
        error = "bad Redis address '" + s.address + "' (expected host:port)";
        return false;
    }
    const auto random = newSessionText();
    if (!random) {
        error = "cannot draw an instance id";
        return false;
    }
    s.id = random->substr(0, 16);
    s.thread = std::thread([&s] { s.loop(); });
    return true;
}

void RedisCluster::stop()
{
    auto& s = *m_state;
    s.stopping = true;
    if (s.thread.joinable())
        s.thread.join();
    // Leave the registry at once rather than when the heartbeat runs out.
    if (s.up.exchange(false) || s.cmd) {
        s.up = true;
        s.run({"DEL", instanceKey(s.id)});
        s.run({"SREM", INSTANCES, s.id});
        s.up = false;
    }
    s.cmd.reset();
}

const std::string& RedisCluster::self() const
{
    return m_state->id;
}

bool RedisCluster::up()
{
    return m_state->up && m_state->commands() != nullptr;
}

uint64_t RedisCluster::generation()
{
    return m_state->generation;
}

std::vector<std::string> RedisCluster::addresses()
{
    auto& s = *m_state;
    std::lock_guard lock(s.registryMutex);
    std::vector<std::string> out;
    if (const auto own = s.registry.find(s.id); own != s.registry.end())
        out.push_back(own->second);
    for (const auto& [id, address] : s.registry)
        if (id != s.id)
            out.push_back(address);
    return out;
}

bool RedisCluster::alive(const std::string& instance)
{
    auto& s = *m_state;
    std::lock_guard lock(s.registryMutex);
    return s.registry.count(instance) > 0;
}

std::vector<std::string> RedisCluster::others()
{
    auto& s = *m_state;
    std::lock_guard lock(s.registryMutex);
    std::vector<std::string> out;
    for (const auto& [id, address] : s.registry)
        if (id != s.id)
            out.push_back(id);
    return out;
}

bool RedisCluster::send(const std::string& instance, const std::vector<uint8_t>& message)
{
    return m_state->publish(channelOf(instance), message);
}

Cluster::Online RedisCluster::setOnline(int32_t user, int64_t sinceMs, bool force)
{
    Online out;
    const auto r = m_state->run({"EVAL", SET_ONLINE, "2", WHERE, WHERE_SINCE, std::to_string(user), m_state->id,
        std::to_string(sinceMs), force ? "1" : "0"});
    if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != 2)
        return out;
    out.previous = text(r->element[0]);
    out.newerElsewhere = r->element[1]->type == REDIS_REPLY_INTEGER && r->element[1]->integer == 1;
    return out;
}

void RedisCluster::setOffline(int32_t user)
{
    m_state->run({"EVAL", SET_OFFLINE, "2", WHERE, WHERE_SINCE, std::to_string(user), m_state->id});
}

void RedisCluster::setHome(int32_t user)
{
    m_state->run({"HSET", HOMES, std::to_string(user), m_state->id});
}

void RedisCluster::clearHome(int32_t user)
{
    m_state->run({"EVAL", REMOVE_IF_MINE, "2", "", HOMES, std::to_string(user), m_state->id});
}

Cluster::Whereabouts RedisCluster::whereabouts(int32_t user)
{
    Whereabouts w;
    const std::string u = std::to_string(user);
    if (const auto r = m_state->run({"HGET", WHERE, u}))
        w.online = text(r.get());
    if (const auto r = m_state->run({"HGET", HOMES, u}))
        w.home = text(r.get());
    if (!w.online.empty() && !alive(w.online))
        w.online.clear();
    if (!w.home.empty() && !alive(w.home))
        w.home.clear();
    return w;
}

// The pool's additions and removals are sent without waiting for Redis's answer (the script
// cannot fail): Redis applies them in their order before any later command of this instance,
// and the network thread does not wait a round trip at every matchmaking command.
bool RedisCluster::poolAdd(int32_t user)
{
    return m_state->sendOnly({"EVAL", POOL_ADD, "2", POOL, POOL_AT, std::to_string(user), m_state->id, PREFIX});
}

void RedisCluster::poolRemove(int32_t user)
{
    m_state->sendOnly({"EVAL", REMOVE_IF_MINE, "2", POOL, POOL_AT, std::to_string(user), m_state->id});
}

std::vector<Cluster::Waiting> RedisCluster::poolHead(int count)
{
    std::vector<Waiting> out;
    const auto users = m_state->run({"ZRANGE", POOL, "0", std::to_string(count - 1)});
    if (!users || users->type != REDIS_REPLY_ARRAY || users->elements == 0)
        return out;
    std::vector<std::string> get = {"HMGET", POOL_AT};
    for (size_t i = 0; i < users->elements; ++i)
        get.push_back(text(users->element[i]));
    const auto at = m_state->run(get);
    if (!at || at->type != REDIS_REPLY_ARRAY || at->elements != users->elements)
        return out;
    for (size_t i = 0; i < users->elements; ++i) {
        const std::string instance = text(at->element[i]);
        const long long user = std::strtoll(get[i + 2].c_str(), nullptr, 10);
        if (!instance.empty() && user > 0 && user <= INT32_MAX)
            out.push_back({int32_t(user), instance});
    }
    return out;
}

std::optional<Cluster::Claim> RedisCluster::claim(int32_t self, int32_t candidate)
{
    const auto r = m_state->run({"EVAL", CLAIM, "2", POOL, POOL_AT, std::to_string(self), std::to_string(candidate),
        m_state->id, PREFIX, std::to_string(CLAIMED_MS)});
    if (!r || r->type != REDIS_REPLY_ARRAY || r->elements != 2)
        return std::nullopt;
    Claim c;
    c.instance = text(r->element[0]);
    c.candidateHosts = r->element[1]->type == REDIS_REPLY_INTEGER && r->element[1]->integer == 1;
    return c;
}

} // namespace srv
