// The typed message decoder and every getter on whatever it decoded: nothing may read or write
// outside the buffer, a text must end inside it, and the array conversions may touch only the
// array they were asked for.
#include "FuzzSupport.h"

#include "network/cMessage.h"
#include "network/cProtocol.h"
#include "network/cWire.h"

#include <algorithm>
#include <vector>

namespace {

// The bytes of the current run, with g_end one past the last. Both are set before the first
// readAll, since inside() and the comparisons there measure against them.
const uint8_t* g_begin = nullptr;
const uint8_t* g_end = nullptr;

// Compares n with the bytes left after p, so p + n is never formed and cannot overflow. In a
// buffer of 10 bytes, offset 8 passes with n = 2 and fails with n = 3; g_end itself passes with n
// = 0.
bool inside(const void* p, std::size_t n)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return b >= g_begin && b <= g_end && std::size_t(g_end - b) >= n;
}

void readAll(cMessage& m, int32_t key, int32_t count)
{
    if (const char* s = m.getString(key)) {
        // The extra byte in the check is the terminator, which must lie in the buffer too.
        const auto view = m.getStringView(key);
        FUZZ_CHECK(view && view->data() == s && inside(s, view->size() + 1));
    }
    // Null is a fair answer for a key that is absent or of another type. The one pointer allowed
    // outside the buffer is the table of element pointers.
    for (uint8_t* p : {m.getValue(key), m.getBinary(key), m.getByteArray(key), m.getShortArray(key), m.getIntArray(key),
             m.getLongArray(key), m.getFloatArray(key), m.getDoubleArray(key), m.getStringArray(key)})
        FUZZ_CHECK(!p || inside(p, 0) || p == reinterpret_cast<uint8_t*>(const_cast<uint8_t**>(m.getBinaryArray(key))));
    fuzz::keep(m.getLength(key));
    fuzz::keep(m.getByte(key) + m.getShort(key) + int64_t(m.getBoolean(key)));
    fuzz::keep(m.getInt(key));
    fuzz::keep(m.getLong(key));
    fuzz::keep(m.getLong64(key) / 2);
    const float f = m.getFloat(key);
    const double d = m.getDouble(key);
    // The comparisons are false for NaN, so no float is turned into an integer.
    fuzz::keep(f == f && d == d);
    for (std::string_view s : m.getStringList(key))
        FUZZ_CHECK(inside(s.data(), s.size()));
    if (uint8_t* const* table = m.getBinaryArray(key)) {
        for (int32_t i = 0; i < m.getLength(key); ++i) {
            const uint8_t* element = table[i];
            // Two bytes before each element hold its length. They are checked before they are
            // read, and the length they give is checked before the contents are.
            FUZZ_CHECK(inside(element - 2, 2));
            const uint16_t n = wire::readU16(element - 2);
            FUZZ_CHECK(inside(element, n));
            for (uint16_t k = 0; k < n; ++k)
                fuzz::keep(element[k]);
        }
    }
    // A conversion may change only the array it was asked for, and a second one restores it.
    const cHashMap::Entry* e = m.index().entry(key);
    // The copy is made anew for every key, so it is limited to inputs of up to 4096 bytes; on
    // larger ones the two comparisons below just pass.
    const bool compare = g_end - g_begin <= 4096;
    const std::vector<uint8_t> before = compare ? std::vector<uint8_t>(g_begin, g_end) : std::vector<uint8_t>();
    // Compares what lies before and after the converted part: with 8 bytes at offset 20 of 100,
    // bytes 0 to 19 and 28 to 99 must be as they were.
    const auto onlyChanged = [&](const uint8_t* from, std::size_t n) {
        if (!compare)
            return true;
        const std::size_t at = std::size_t(from - g_begin);
        return std::equal(before.begin(), before.begin() + std::ptrdiff_t(at), g_begin)
            && std::equal(before.begin() + std::ptrdiff_t(at + n), before.end(), from + n);
    };
    const auto unchanged = [&] { return !compare || std::equal(before.begin(), before.end(), g_begin); };
    if (uint8_t* ints = m.getIntArray(key, count)) {
        FUZZ_CHECK(e && e->tag == TYPE_ARRAY && e->elementType == TYPE_INT);
        // The smaller of count and the array's length, never below 0: a count of 9 on 4 elements
        // gives 4.
        const int32_t n = count < e->length ? (count > 0 ? count : 0) : e->length;
        FUZZ_CHECK(inside(ints, std::size_t(n) * 4));
        for (int32_t i = 0; i < n; ++i)
            fuzz::keep(cMessage::hostInt(ints, i));
        FUZZ_CHECK(onlyChanged(ints, std::size_t(n) * 4));
        m.getIntArray(key, count);
    }
    // Also reached when the getter returned null, so a refused conversion must not have changed a
    // byte either.
    FUZZ_CHECK(unchanged());
    if (uint8_t* shorts = m.getShortArray(key, count)) {
        FUZZ_CHECK(e && e->tag == TYPE_ARRAY && e->elementType == TYPE_SHORT);
        const int32_t n = count < e->length ? (count > 0 ? count : 0) : e->length;
        FUZZ_CHECK(inside(shorts, std::size_t(n) * 2));
        for (int32_t i = 0; i < n; ++i)
            fuzz::keep(cMessage::hostShort(shorts, i));
        FUZZ_CHECK(onlyChanged(shorts, std::size_t(n) * 2));
        m.getShortArray(key, count);
    }
    FUZZ_CHECK(unchanged());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > std::size_t(wire::MAX_LENGTH))
        return 0;
    // Exactly the input's bytes on the heap: one byte read past them is a finding.
    if (size == 0)
        return 0;
    // The conversions write into the buffer, which the fuzzer's const input does not allow. The
    // copy is declared before the message and so outlives it.
    std::vector<uint8_t> bytes(data, data + size);
    uint8_t* buffer = bytes.data();
    g_begin = buffer;
    g_end = buffer + size;
    cMessage m(buffer, int32_t(size));
    // Every key that may stand in the input, and the keys the protocol uses.
    const int32_t count = size >= 2 ? int32_t(data[size - 1]) * 3 : 7;
    // A key can start at any offset, so the four-byte windows overlap: 10 bytes give offsets 0 to
    // 6. The cap of 256 offsets bounds the work on long inputs.
    for (std::size_t i = 0; i + 4 <= size && i < 256; ++i)
        readAll(m, wire::readI32(buffer + i), count);
    namespace key = wire::key;
    for (int32_t entry :
        {key::HEADER, key::COMMAND, key::USER_ID, key::SESSION, key::STATUS, key::ROOM, key::OWN_RECORD,
            key::OTHER_RECORD, key::LEADERBOARD, wire::room::ID, wire::user::NAME, wire::user::ENGAGED,
            wire::room::HOST, wire::room::SEATS, wire::room::ENDED, key::BOARD, key::PAIR, key::SEAT_SCORES})
        readAll(m, entry, count);
    return 0;
}
