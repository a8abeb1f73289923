// The big-endian writer of typed messages.
#include "network/cDataOutputStream.h"

#include <algorithm>
#include <cstring>

namespace {
// A keep-alive or a battle turn fits in this; larger messages grow by doubling up to the limit.
constexpr std::size_t kInitialCapacity = 256;
} // namespace

cDataOutputStream::cDataOutputStream()
{
    // Only capacity is set aside here; the message length stays 0.
    m_buffer.reserve(kInitialCapacity);
}

// Appends `count` bytes and returns the address of the first, or null with the buffer unchanged
// when the count is negative or passes the limit. Fill the bytes before the next write: a later
// growth may move the storage.
uint8_t* cDataOutputStream::grow(int32_t count)
{
    if (count < 0 || !fits(count))
        return nullptr;
    const std::size_t old = m_buffer.size();
    const std::size_t needed = old + std::size_t(count);
    // Doubling keeps repeated small writes cheap: 250 bytes plus 10 need 260, so a capacity of 256
    // becomes 512. The cap at the limit cannot fall below `needed`, because fits() has already
    // accepted it.
    if (needed > m_buffer.capacity())
        m_buffer.reserve(std::min<std::size_t>(std::max(needed, m_buffer.capacity() * 2), wire::MAX_LENGTH));
    m_buffer.resize(needed);
    return m_buffer.data() + old;
}

bool cDataOutputStream::writeByte(int32_t value)
{
    uint8_t* p = grow(1);
    if (!p)
        return false;
    // Only the low 8 bits are kept, so -1 and 255 both write 0xFF.
    p[0] = uint8_t(value);
    return true;
}

bool cDataOutputStream::writeShort(int32_t value)
{
    uint8_t* p = grow(2);
    if (!p)
        return false;
    wire::putU16(p, uint16_t(value));
    return true;
}

bool cDataOutputStream::writeInt(int32_t value)
{
    uint8_t* p = grow(4);
    if (!p)
        return false;
    wire::putU32(p, uint32_t(value));
    return true;
}

bool cDataOutputStream::writeLong(int64_t value)
{
    uint8_t* p = grow(8);
    if (!p)
        return false;
    wire::putU64(p, uint64_t(value));
    return true;
}

bool cDataOutputStream::writeFloat(float value)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the number: 1.0f is 0x3F800000 and goes out as
    // 3F 80 00 00.
    std::memcpy(&bits, &value, sizeof bits);
    return writeInt(int32_t(bits));
}

bool cDataOutputStream::writeDouble(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return writeLong(int64_t(bits));
}

bool cDataOutputStream::writeString(const void* bytes, int32_t count)
{
    // An empty copy succeeds even with a null pointer, which lets callers write empty values
    // without a special case. A negative count is refused by grow.
    if (count == 0)
        return true;
    if (!bytes)
        return false;
    uint8_t* p = grow(count);
    if (!p)
        return false;
    std::memcpy(p, bytes, std::size_t(count));
    return true;
}

// Works in 64 bits so that count times width cannot wrap before the caller compares it with the
// limit. Its cases must match those of write byte for byte, since write reserves exactly this size
// and then fills it.
int64_t cDataOutputStream::elementsSize(const void* elements, uint8_t type, int32_t count, int32_t elementLength)
{
    if (count < 0 || (!elements && count > 0))
        return -1;
    switch (type) {
    case TYPE_STRING: {
        const auto* texts = static_cast<const char* const*>(elements);
        int64_t total = 0;
        for (int32_t i = 0; i < count; ++i) {
            // A null text counts as an empty one and costs just its prefix: {"ab", null} takes 4 +
            // 2 = 6 bytes.
            const std::size_t n = texts[i] ? std::strlen(texts[i]) : 0;
            // The length prefix has 16 bits, so a longer text cannot be described.
            if (n > 0xFFFF)
                return -1;
            total += 2 + int64_t(n);
        }
        return total;
    }
    case TYPE_SHORT:
    case TYPE_INT:
    case TYPE_LONG:
    case TYPE_FLOAT:
    case TYPE_DOUBLE:
        return int64_t(count) * wire::widthOf(type);
    case TYPE_BINARY:
        if (elementLength < 0 || elementLength > 0xFFFF)
            return -1;
        // The elements share one length, each behind its own 2-byte prefix: 3 elements of 4 bytes
        // take 18.
        return int64_t(count) * (2 + int64_t(elementLength));
    default:
        // Types not named above count as one byte per element and are copied raw by write.
        return count;
    }
}

bool cDataOutputStream::write(const void* elements, uint8_t type, int32_t count, int32_t elementLength)
{
    const int64_t size = elementsSize(elements, type, count, elementLength);
    // The whole array is measured and checked before the first byte goes out, so a refusal leaves
    // no partial array behind.
    if (size < 0 || !fits(size))
        return false;
    uint8_t* p = grow(int32_t(size));
    if (!p)
        return false;
    switch (type) {
    case TYPE_STRING: {
        const auto* texts = static_cast<const char* const*>(elements);
        for (int32_t i = 0; i < count; ++i) {
            const std::size_t n = texts[i] ? std::strlen(texts[i]) : 0;
            wire::putU16(p, uint16_t(n));
            // No terminator follows the text; a reader has to rely on the prefix.
            if (n)
                std::memcpy(p + 2, texts[i], n);
            p += 2 + n;
        }
        break;
    }
    case TYPE_SHORT: {
        const auto* v = static_cast<const int16_t*>(elements);
        for (int32_t i = 0; i < count; ++i, p += 2)
            wire::putU16(p, uint16_t(v[i]));
        break;
    }
    case TYPE_INT: {
        const auto* v = static_cast<const int32_t*>(elements);
        for (int32_t i = 0; i < count; ++i, p += 4)
            wire::putU32(p, uint32_t(v[i]));
        break;
    }
    case TYPE_LONG: {
        // The source holds 32-bit values; each is widened with its sign.
        const auto* v = static_cast<const int32_t*>(elements);
        for (int32_t i = 0; i < count; ++i, p += 8)
            wire::putU64(p, uint64_t(int64_t(v[i])));
        break;
    }
    case TYPE_FLOAT: {
        const auto* v = static_cast<const float*>(elements);
        for (int32_t i = 0; i < count; ++i, p += 4) {
            uint32_t bits;
            std::memcpy(&bits, &v[i], sizeof bits);
            wire::putU32(p, bits);
        }
        break;
    }
    case TYPE_DOUBLE: {
        const auto* v = static_cast<const double*>(elements);
        for (int32_t i = 0; i < count; ++i, p += 8) {
            uint64_t bits;
            std::memcpy(&bits, &v[i], sizeof bits);
            wire::putU64(p, bits);
        }
        break;
    }
    case TYPE_BINARY: {
        const auto* src = static_cast<const uint8_t*>(elements);
        for (int32_t i = 0; i < count; ++i) {
            wire::putU16(p, uint16_t(elementLength));
            // The source is one contiguous block without prefixes, with element i starting at i *
            // elementLength.
            if (elementLength)
                std::memcpy(p + 2, src + std::size_t(i) * std::size_t(elementLength), std::size_t(elementLength));
            p += 2 + elementLength;
        }
        break;
    }
    default:
        if (count)
            std::memcpy(p, elements, std::size_t(count));
        break;
    }
    return true;
}

pARR cDataOutputStream::toByteArray() const
{
    pARR out;
    out.length = int32_t(m_buffer.size());
    if (out.length > 0) {
        // The result owns its bytes, so it stays valid after reset() or further writes. An empty
        // message skips the allocation.
        out.data = std::make_unique<uint8_t[]>(m_buffer.size());
        std::memcpy(out.data.get(), m_buffer.data(), m_buffer.size());
    }
    return out;
}
