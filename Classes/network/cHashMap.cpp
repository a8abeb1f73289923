// The integer-keyed index of a decoded message.
#include "network/cHashMap.h"

// Lookups scan the in-place slots in order of arrival, then try the hash map if it holds anything.
// Insertion, replacement and reading all go through this search, so a key is found the same way
// wherever it is stored.
const cHashMap::Entry* cHashMap::find(int32_t key) const
{
    for (int i = 0; i < m_inlineCount; ++i) {
        const Slot& slot = m_inline[std::size_t(i)];
        if (slot.used && slot.key == key)
            return &slot.entry;
    }
    if (m_more.empty())
        return nullptr;
    const auto it = m_more.find(key);
    return it == m_more.end() ? nullptr : &it->second;
}

bool cHashMap::put(int32_t key, void* value, int32_t length)
{
    Entry e;
    e.value = value;
    e.length = length;
    return put(key, e);
}

bool cHashMap::put(int32_t key, const Entry& entry)
{
    // The search covers both stores; try_emplace alone would miss a key already held in place.
    if (find(key))
        return false;
    if (m_inlineCount < INLINE_KEYS) {
        // Slots are taken in order and a removed one is not reused, so after eight inserts new
        // keys go to the map even if some were removed.
        m_inline[std::size_t(m_inlineCount++)] = Slot{key, true, entry};
        ++m_inlineUsed;
        return true;
    }
    return m_more.try_emplace(key, entry).second;
}

bool cHashMap::set(int32_t key, void* value)
{
    Entry* e = const_cast<Entry*>(find(key)); // this map is not const here
    if (!e)
        return false;
    // Length, tag and element type stay as they were.
    e->value = value;
    return true;
}

bool cHashMap::remove(int32_t key)
{
    for (int i = 0; i < m_inlineCount; ++i) {
        Slot& slot = m_inline[std::size_t(i)];
        if (slot.used && slot.key == key) {
            slot.used = false;
            --m_inlineUsed;
            return true;
        }
    }
    return m_more.erase(key) > 0;
}

void* cHashMap::get(int32_t key) const
{
    const Entry* e = entry(key);
    return e ? e->value : nullptr;
}

int32_t cHashMap::getLength(int32_t key) const
{
    const Entry* e = entry(key);
    return e ? e->length : 0;
}

const cHashMap::Entry* cHashMap::entry(int32_t key) const
{
    return find(key);
}
