// The typed message: a flat run of entries (32-bit key, one-byte tag, big-endian value).
// Built empty it is an append-only encoder; built over received bytes it decodes them into an
// index of key -> position without copying any value (the bytes must outlive the message and
// stay unchanged, except for the in-place conversions of getIntArray/getShortArray).
#pragma once

#include "network/cDataInputStream.h"
#include "network/cDataOutputStream.h"
#include "network/cHashMap.h"
#include "network/cWire.h"
#include "network/pARR.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class cMessage {
public:
    static constexpr int32_t MAX_LENGTH = wire::MAX_LENGTH;

    /// An empty message for sending.
    cMessage();
    /// A message decoded at once from `bytes` (not owned); the result of decode is ignored
    /// here, call decode again or look at decodedOk() when it matters.
    cMessage(uint8_t* bytes, int32_t length);
    ~cMessage();
    cMessage(const cMessage&) = delete;
    cMessage& operator=(const cMessage&) = delete;

    // ---- Building. Each add appends one entry; an entry that cannot be carried (the message
    // would pass MAX_LENGTH, a string or binary above 32,767 bytes, an array of 0 or more than
    // 65,535 elements) is dropped and logged, and the message stays valid. Adds return whether
    // the entry was written (false as well on a decoded message, which has no writer).
    bool addByte(int32_t key, int32_t value);
    bool addBoolean(int32_t key, bool flag) { return addByte(key, flag ? 1 : 0); }
    bool addShort(int32_t key, int32_t value);
    bool addInt(int32_t key, int32_t value);
    bool addLong(int32_t key, int64_t value);
    bool addFloat(int32_t key, float value);
    bool addDouble(int32_t key, double value);
    /// Tag 1: `length` text bytes, then the zero byte.
    bool addString(int32_t key, const char* text, int32_t length);
    bool addString(int32_t key, std::string_view text) { return addString(key, text.data(), int32_t(text.size())); }
    /// Tag 8; null bytes or a length of 0 write the length 0 and nothing more.
    bool addBinary(int32_t key, const void* bytes, int32_t length);
    /// Tag 9 with `count` elements of `type`. Sources: type 1, an array of zero-terminated
    /// texts (const char* const*); 2, `count` raw bytes; 3, int16_t[]; 4, int32_t[];
    /// 5, int32_t[] each widened with its sign to 64 bits; 6, float[]; 7, double[];
    /// 8, one block of `count` x `elementLength` bytes, each element written with that length.
    bool addArray(int32_t key, const void* elements, uint8_t type, int32_t count, int32_t elementLength = 0);
    /// Type 1 from texts that need not be zero-terminated.
    bool addStringArray(int32_t key, const std::vector<std::string>& texts);

    /// A copy of the bytes written so far.
    /// Forgets every entry added, keeping the storage, so that one message can build frame
    /// after frame (nothing happens to a decoded message).
    void clear();

    pARR toByteArray() const;
    int32_t dataOutputLen() const;
    /// The bytes written so far (valid until the next add), null on a decoded message.
    const uint8_t* data() const;

    // ---- Reading.
    /// Rebuilds the index from `bytes`. False for a null buffer, a length above MAX_LENGTH, an
    /// unknown tag, an invalid array or a truncated entry; entries before the failure stay.
    bool decode(uint8_t* bytes, int32_t length);
    /// The result of the last decode.
    bool decodedOk() const { return m_bDecoded; }

    bool hasKey(int32_t key) const { return m_index.containsKey(key); }
    /// The recorded position, or null (the eleven lookups of the protocol are the same).
    uint8_t* getValue(int32_t key) const;
    /// The zero-terminated text of a string entry; null when absent or not a string. A text
    /// holding a zero byte ends there: read it with getStringView when that matters.
    const char* getString(int32_t key) const;
    /// The whole text of a string entry as its length says, zero bytes included, or none.
    std::optional<std::string_view> getStringView(int32_t key) const;
    uint8_t* getBinary(int32_t key) const { return getValue(key); }
    uint8_t* getByteArray(int32_t key) const { return getValue(key); }
    uint8_t* getShortArray(int32_t key) const { return getValue(key); }
    uint8_t* getIntArray(int32_t key) const { return getValue(key); }
    uint8_t* getLongArray(int32_t key) const { return getValue(key); }
    uint8_t* getFloatArray(int32_t key) const { return getValue(key); }
    uint8_t* getDoubleArray(int32_t key) const { return getValue(key); }
    /// Position of the first element's length prefix; getLength gives the total bytes.
    uint8_t* getStringArray(int32_t key) const { return getValue(key); }
    /// A table of positions, one per element's data (its 16-bit length sits just before it);
    /// getLength gives the element count.
    uint8_t* const* getBinaryArray(int32_t key) const;
    /// The string array's elements as views.
    std::vector<std::string_view> getStringList(int32_t key) const;

    /// The recorded length, or 0: string and binary N, array element count, string array total
    /// bytes.
    int32_t getLength(int32_t key) const;

    /// Unsigned byte, 255 when absent.
    int32_t getByte(int32_t key) const;
    bool getBoolean(int32_t key) const { return getByte(key) == 1; }
    /// Signed 16-bit value, -1 when absent.
    int32_t getShort(int32_t key) const;
    /// Signed 32-bit value, -1 when absent.
    int32_t getInt(int32_t key) const;
    /// The low-order 32 bits of the 8-byte value, -1 when absent.
    int32_t getLong(int32_t key) const;
    /// The whole 8-byte value, -1 when absent.
    int64_t getLong64(int32_t key) const;
    float getFloat(int32_t key) const;
    double getDouble(int32_t key) const;

    /// Converts the first `count` 32-bit elements in place from big-endian to host order and
    /// returns their position. Null, and nothing converted, unless the key holds an array of
    /// 32-bit ints; the count is bounded by the array's own element count. Doing it twice restores the wire order, so
    /// convert each array once. The position need not be aligned: read elements with hostInt.
    uint8_t* getIntArray(int32_t key, int32_t count);
    /// The same for an array of 16-bit elements; read them with hostShort.
    uint8_t* getShortArray(int32_t key, int32_t count);
    /// Element `i` of an array converted in place.
    static int32_t hostInt(const uint8_t* pos, int32_t i);
    static int16_t hostShort(const uint8_t* pos, int32_t i);

    // Readers of a raw position (an element of an array, a cell); null gives the absent value.
    static int32_t getByte(const uint8_t* pos) { return pos ? pos[0] : 255; }
    static int32_t getShort(const uint8_t* pos) { return pos ? wire::readI16(pos) : -1; }
    static int32_t getInt(const uint8_t* pos) { return pos ? wire::readI32(pos) : -1; }
    static int32_t getLong(const uint8_t* pos) { return pos ? wire::readI32(pos + 4) : -1; }
    static float getFloat(const uint8_t* pos) { return pos ? wire::readF32(pos) : -1.0f; }
    static double getDouble(const uint8_t* pos) { return pos ? wire::readF64(pos) : -1.0; }

    const cHashMap& index() const { return m_index; }

private:
    bool beginEntry(int32_t key, uint8_t tag, int64_t valueBytes, const char* what);
    bool decodeArray(int32_t key);
    uint8_t* convertArray(int32_t key, int32_t count, uint8_t elementType);
    /// The position of `key` when at least `width` bytes lie behind it, or null.
    uint8_t* valueFor(int32_t key, int32_t width) const;

    cHashMap m_index;
    // Held in place: a message is built or decoded per frame, and each would be an allocation.
    std::optional<cDataInputStream> m_pReader;
    std::optional<cDataOutputStream> m_pWriter;
    std::vector<std::vector<uint8_t*>> m_binaryTables;
    const uint8_t* m_pEnd = nullptr;
    bool m_bDecoded = false;
};
