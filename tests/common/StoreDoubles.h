// Store doubles: one that passes every call on to a real store, with a hook before each one (to
// slow a store down or to see which calls ran inside a batch), and the network thread's side of
// a store queue, whose replies run when the test says.
#pragma once

#include "server/core/Store.h"
#include "server/core/StoreQueue.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testutil {

class ForwardingStore : public srv::Store {
public:
    explicit ForwardingStore(srv::Store& inner)
        : m_inner(inner)
    {
    }

    std::optional<srv::UserRecord> createUser(int32_t deviceId, int64_t wallSeconds) override
    {
        before("createUser", 0);
        return m_inner.createUser(deviceId, wallSeconds);
    }
    std::optional<srv::UserRecord> findUser(int32_t id) override
    {
        before("findUser", id);
        return m_inner.findUser(id);
    }
    bool setSessionHash(int32_t id, const std::string& hash, int64_t wallSeconds) override
    {
        before("setSessionHash", id);
        return m_inner.setSessionHash(id, hash, wallSeconds);
    }
    int dropUnconfirmedUsers(int64_t createdBefore, int limit) override
    {
        before("dropUnconfirmedUsers", 0);
        return m_inner.dropUnconfirmedUsers(createdBefore, limit);
    }
    bool setName(int32_t id, const std::string& name) override
    {
        before("setName", id);
        return m_inner.setName(id, name);
    }
    bool addCampaignScore(int32_t id, int32_t score, int64_t wallSeconds) override
    {
        before("addCampaignScore", id);
        return m_inner.addCampaignScore(id, score, wallSeconds);
    }
    std::optional<srv::BoardResult> campaignBoard(
        srv::Period period, int64_t wallSeconds, int32_t self, int limit) override
    {
        before("campaignBoard", self);
        return m_inner.campaignBoard(period, wallSeconds, self, limit);
    }
    bool addBattlePoints(int32_t id, int32_t points, int64_t wallSeconds) override
    {
        before("addBattlePoints", id);
        return m_inner.addBattlePoints(id, points, wallSeconds);
    }
    std::optional<srv::BoardResult> battleBoard(int32_t self, int limit) override
    {
        before("battleBoard", self);
        return m_inner.battleBoard(self, limit);
    }
    bool remote() const override { return m_inner.remote(); }
    bool flush() override { return m_inner.flush(); }
    bool beginBatch() override
    {
        before("beginBatch", 0);
        return m_inner.beginBatch();
    }
    BatchEnd endBatch() override
    {
        before("endBatch", 0);
        return m_inner.endBatch();
    }

protected:
    /// Called before each call is passed on (on the thread that makes it).
    virtual void before(const std::string& call, int32_t user)
    {
        (void)call;
        (void)user;
    }

private:
    srv::Store& m_inner;
};

/// The network thread's side of a store queue: replies land here and run when the test says.
struct Replies {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::function<void()>> waiting;

    srv::StoreQueue::Post post()
    {
        return [this](std::function<void()> reply) {
            std::lock_guard lock(mutex);
            waiting.push_back(std::move(reply));
            arrived.notify_all();
        };
    }
    /// Runs replies as they come until `done` holds (10 s at most).
    template <typename Done> bool runUntil(Done done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            std::vector<std::function<void()>> now;
            {
                std::unique_lock lock(mutex);
                if (!arrived.wait_until(lock, until, [this] { return !waiting.empty(); }))
                    return false;
                now.swap(waiting);
            }
            for (auto& r : now)
                r();
        }
        return true;
    }
};

} // namespace testutil
