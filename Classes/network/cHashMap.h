// The integer-keyed index of a decoded message: key -> value position and key -> length.
// An entry is never overwritten by put, so the first occurrence of a key is the one kept.
// Messages carry a few keys (a battle turn four, its header four), so the first ones are held
// in place and found by a scan, without allocating; keys beyond them go to a hash map.
#pragma once

#include <array>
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

    /// Keys held in place before the hash map is used.
    static constexpr int INLINE_KEYS = 8;

    /// Inserts only when the key is absent; returns whether it inserted.
    bool put(int32_t key, void* value) { return put(key, value, 0); }
    bool put(int32_t key, void* value, int32_t length);
    bool put(int32_t key, const Entry& entry);
    /// Replaces the value only when the key is present.
    bool set(int32_t key, void* value);
    bool remove(int32_t key);

    void* get(int32_t key) const;
    int32_t getLength(int32_t key) const;
    /// The whole entry, or null. It stays where it is until the key is removed or the map cleared.
    const Entry* entry(int32_t key) const;
    bool containsKey(int32_t key) const { return entry(key) != nullptr; }

    void clear()
    {
        m_inlineCount = m_inlineUsed = 0;
        m_more.clear();
    }
    bool isEmpty() const { return size() == 0; }
    int32_t size() const { return int32_t(std::size_t(m_inlineUsed) + m_more.size()); }
    void reserve(std::size_t n)
    {
        if (n > std::size_t(INLINE_KEYS))
            m_more.reserve(n - std::size_t(INLINE_KEYS));
    }

private:
    const Entry* find(int32_t key) const;

    struct Slot {
        int32_t key = 0;
        bool used = false; ///< false: removed (a removed slot keeps the later entries in place)
        Entry entry;
    };
    std::array<Slot, INLINE_KEYS> m_inline{};
    int m_inlineCount = 0; ///< slots taken so far, removed ones included
    int m_inlineUsed = 0; ///< slots that hold a key
    std::unordered_map<int32_t, Entry> m_more;
};
