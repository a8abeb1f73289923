// The integer-keyed index of a decoded message: key -> value position and key -> length.
// An entry is never overwritten by put, so the first occurrence of a key is the one kept.
#pragma once

#include <cstdint>
#include <unordered_map>

class cHashMap {
public:
    /// What the index keeps for one key.
    struct Entry {
        void* value = nullptr; ///< position in the buffer (or a table of positions), may be null
        int32_t length = 0; ///< the stored length, 0 when none
        uint8_t tag = 0; ///< entry tag (0 when not recorded)
        uint8_t elementType = 0; ///< element type of an array entry
    };

    /// Inserts only when the key is absent; returns whether it inserted.
    bool put(int32_t key, void* value) { return put(key, value, 0); }
    bool put(int32_t key, void* value, int32_t length);
    bool put(int32_t key, const Entry& entry) { return m_entries.try_emplace(key, entry).second; }
    /// Replaces the value only when the key is present.
    bool set(int32_t key, void* value);
    bool remove(int32_t key) { return m_entries.erase(key) > 0; }

    void* get(int32_t key) const;
    int32_t getLength(int32_t key) const;
    /// The whole entry, or null.
    const Entry* entry(int32_t key) const;
    bool containsKey(int32_t key) const { return m_entries.count(key) > 0; }

    void clear() { m_entries.clear(); }
    bool isEmpty() const { return m_entries.empty(); }
    int32_t size() const { return int32_t(m_entries.size()); }
    void reserve(std::size_t n) { m_entries.reserve(n); }

private:
    std::unordered_map<int32_t, Entry> m_entries;
};
