// Decoding of the user, room and leaderboard records.
#include "network/cUser.h"

#include "network/cMessage.h"
#include "network/cProtocol.h"

#include <algorithm>

namespace {

std::vector<uint8_t> copyOf(const uint8_t* bytes, int32_t length)
{
    // A null pointer or a length of 0 or less gives an empty vector. The create functions then
    // decode an empty message instead of failing, and their getters fall back to absent values.
    if (!bytes || length <= 0)
        return {};
    return std::vector<uint8_t>(bytes, bytes + length);
}

} // namespace

std::unique_ptr<cUser> cUser::create(const uint8_t* bytes, int32_t length)
{
    auto user = std::make_unique<cUser>();
    user->m_pData = copyOf(bytes, length);
    // Decoding reads the record's own copy, so the caller's frame buffer can be reused as soon as
    // this returns.
    cMessage msg(user->m_pData.data(), int32_t(user->m_pData.size()));
    user->m_iId = msg.getInt(wire::user::ID);
    // The getter returns a view, so the text is copied into the string. Without the key, the name
    // keeps its empty default.
    if (auto name = msg.getStringView(wire::user::NAME))
        user->m_strName = std::string(*name);
    user->m_iEngaged = msg.getInt(wire::user::ENGAGED);
    return user;
}

std::unique_ptr<cRoom> cRoom::create(const uint8_t* bytes, int32_t length)
{
    auto room = std::make_unique<cRoom>();
    room->m_pData = copyOf(bytes, length);
    cMessage msg(room->m_pData.data(), int32_t(room->m_pData.size()));
    room->m_iId = msg.getShort(wire::room::ID);
    room->m_iHostId = msg.getInt(wire::room::HOST);
    // A record with fewer seat ids than seats leaves the rest empty instead of reading past it.
    const cHashMap::Entry* seats = msg.index().entry(wire::room::SEATS);
    // Tag and element type are both checked before the length is used, because another kind of
    // entry under this key would not hold 4-byte ids.
    if (seats && seats->tag == TYPE_ARRAY && seats->elementType == TYPE_INT) {
        // The smaller count bounds the reads and the writes: a record with 1 id fills seat 0 and
        // leaves seat 1 at 0, while one with 5 ids fills the 2 seats and ignores the rest.
        const int32_t n = std::min(seats->length, m_iSeatCount);
        const uint8_t* pos = msg.getIntArray(wire::room::SEATS, n);
        for (int32_t i = 0; i < n; ++i)
            room->m_pSeats[std::size_t(i)] = cMessage::hostInt(pos, i);
    }
    room->m_bEnded = msg.getBoolean(wire::room::ENDED);
    return room;
}

bool cRoom::isFull() const
{
    // Empty seats hold 0, so {12, 0} is not full and {12, 7} is.
    return std::all_of(m_pSeats.begin(), m_pSeats.end(), [](int32_t id) { return id > 0; });
}

bool cRoom::isInRoom(int32_t id) const
{
    return std::find(m_pSeats.begin(), m_pSeats.end(), id) != m_pSeats.end();
}

std::unique_ptr<cUserList> cUserList::create(const uint8_t* bytes, int32_t length)
{
    auto list = std::make_unique<cUserList>();
    // A local copy is enough here: names become strings and scores become ints, so nothing in the
    // list points into it after the return.
    std::vector<uint8_t> copy = copyOf(bytes, length);
    cMessage msg(copy.data(), int32_t(copy.size()));
    for (std::string_view name : msg.getStringList(wire::list::NAMES))
        list->m_arrNames.emplace_back(name);
    const cHashMap::Entry* scores = msg.index().entry(wire::list::SCORES);
    const int32_t scoreCount
        = scores && scores->tag == TYPE_ARRAY && scores->elementType == TYPE_INT ? scores->length : 0;
    const uint8_t* pos = msg.getValue(wire::list::SCORES);
    // The names decide the size. With 3 names and 2 scores the third score stays 0; with 3 names
    // and 5 scores the last two are ignored.
    list->m_arrScores.resize(list->m_arrNames.size(), 0);
    for (std::size_t i = 0; i < list->m_arrScores.size() && int32_t(i) < scoreCount; ++i)
        list->m_arrScores[i] = cMessage::getInt(pos + i * 4);
    list->m_iMyRank = msg.getInt(wire::list::OWN_RANK);
    list->m_iMyScore = msg.getInt(wire::list::OWN_SCORE);
    return list;
}
