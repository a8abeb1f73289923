// New players that both stores hold in memory until the first write that concerns them (their
// confirmed login writes their row): by id, in the order they came, let go after an hour (the
// login was never confirmed; the device starts over) or, the oldest first, when too many wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>

namespace srv {

class ReservedPlayers {
public:
    struct Player {
        int32_t device = 0;
        int64_t created = 0; ///< wall-clock seconds
    };
    static constexpr std::size_t MAX_WAITING = 100'000;
    static constexpr int64_t KEPT_SECONDS = 3600;

    /// Holds `id` (again, after a rolled-back write).
    void add(int32_t id, Player player)
    {
        m_byId[id] = player;
        m_order.emplace_back(id, player.created);
    }
    std::size_t count(int32_t id) const { return m_byId.count(id); }
    /// The waiting player `id`, or none; valid until the next change.
    const Player* find(int32_t id) const
    {
        const auto it = m_byId.find(id);
        return it == m_byId.end() ? nullptr : &it->second;
    }
    void erase(int32_t id) { m_byId.erase(id); }
    /// Lets go of at most `limit` of those created before `createdBefore`; how many went.
    int dropCreatedBefore(int64_t createdBefore, int limit)
    {
        int dropped = 0;
        while (dropped < limit && !m_order.empty() && m_order.front().second < createdBefore) {
            dropped += int(m_byId.erase(m_order.front().first));
            m_order.pop_front();
        }
        return dropped;
    }
    /// Lets go of those waiting longer than KEPT_SECONDS at `wallSeconds`, and the oldest past
    /// MAX_WAITING.
    void forgetOld(int64_t wallSeconds)
    {
        while (!m_order.empty()
            && (m_byId.size() > MAX_WAITING || m_byId.count(m_order.front().first) == 0
                || wallSeconds - m_order.front().second > KEPT_SECONDS)) {
            m_byId.erase(m_order.front().first);
            m_order.pop_front();
        }
        // Ids written since stay listed behind an older waiting one: drop them now and then.
        if (m_order.size() > 2 * m_byId.size() + 1024) {
            std::deque<std::pair<int32_t, int64_t>> waiting;
            for (const auto& entry : m_order)
                if (m_byId.count(entry.first) > 0)
                    waiting.push_back(entry);
            m_order.swap(waiting);
        }
    }

private:
    std::unordered_map<int32_t, Player> m_byId;
    std::deque<std::pair<int32_t, int64_t>> m_order; ///< (id, created), oldest first
};

} // namespace srv
