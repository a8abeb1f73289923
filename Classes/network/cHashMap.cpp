// The integer-keyed index of a decoded message.
#include "network/cHashMap.h"

// This overload leaves tag and elementType at 0, so an entry stored this way fails the TYPE_ARRAY
// checks made when a room or leaderboard is decoded.
bool cHashMap::put(int32_t key, void* value, int32_t length)
{
    Entry e;
    e.value = value;
    e.length = length;
    return m_entries.try_emplace(key, e).second;
}

bool cHashMap::set(int32_t key, void* value)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return false;
    // Only the position changes; the stored length, tag and element type stay and must still
    // describe the new value.
    it->second.value = value;
    return true;
}

void* cHashMap::get(int32_t key) const
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second.value;
}

int32_t cHashMap::getLength(int32_t key) const
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? 0 : it->second.length;
}

const cHashMap::Entry* cHashMap::entry(int32_t key) const
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}
