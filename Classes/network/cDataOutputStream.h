// The writer of typed messages: appends big-endian values to a buffer of at most
// wire::MAX_LENGTH bytes. The buffer is sized lazily (a keep-alive needs a few dozen bytes, not a
// megabyte), never beyond the limit; a write that would pass the limit writes nothing and
// returns false, so what was written before stays a valid message.
#pragma once

#include "network/cWire.h"
#include "network/pARR.h"

#include <cstdint>
#include <vector>

class cDataOutputStream {
public:
    cDataOutputStream();

    bool writeByte(int32_t value);
    bool writeShort(int32_t value); ///< the low 16 bits, high byte first
    bool writeInt(int32_t value);
    bool writeLong(int64_t value);
    bool writeFloat(float value); ///< IEEE bit pattern, most significant byte first
    bool writeDouble(double value);
    /// A raw copy of `count` bytes: no prefix, no terminator.
    bool writeString(const void* bytes, int32_t count);
    /// Array elements of `type` (1 to 8) in their wire form, without the array's own tag, type
    /// and count (see cMessage::addArray for the element sources).
    bool write(const void* elements, uint8_t type, int32_t count, int32_t elementLength);

    /// Whether `count` more bytes fit under the limit.
    bool fits(int64_t count) const { return int64_t(m_buffer.size()) + count <= wire::MAX_LENGTH; }
    /// Size in bytes of the elements `write` would produce (-1 when they cannot be written).
    static int64_t elementsSize(const void* elements, uint8_t type, int32_t count, int32_t elementLength);

    /// A copy of the bytes written so far.
    pARR toByteArray() const;
    int32_t dataOutputLen() const { return int32_t(m_buffer.size()); }
    const uint8_t* data() const { return m_buffer.data(); }
    /// Forgets the bytes written, keeping the storage.
    void reset() { m_buffer.clear(); }

private:
    uint8_t* grow(int32_t count);

    std::vector<uint8_t> m_buffer;
};
