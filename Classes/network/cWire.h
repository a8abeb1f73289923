// Constants and big-endian helpers of the typed-message wire format, shared by the game and
// the game server.
#pragma once

#include <cstdint>
#include <cstring>

/// Kinds of a typed-message entry (the one-byte tag) and of an array's elements.
enum : uint8_t {
    TYPE_STRING = 1,
    TYPE_BYTE = 2,
    TYPE_SHORT = 3,
    TYPE_INT = 4,
    TYPE_LONG = 5,
    TYPE_FLOAT = 6,
    TYPE_DOUBLE = 7,
    TYPE_BINARY = 8,
    TYPE_ARRAY = 9,
};

namespace wire {

/// The largest message, in bytes: the writer never passes it and the reader refuses more.
inline constexpr int32_t MAX_LENGTH = 1'024'000;
/// The largest string or binary value: its 16-bit length is read signed.
inline constexpr int32_t MAX_VALUE_LENGTH = 32'767;
/// The largest array element count (read unsigned).
inline constexpr int32_t MAX_ARRAY_COUNT = 65'535;

/// Width in bytes of one element of kind 2 to 7; 0 for the others.
constexpr int32_t widthOf(uint8_t kind)
{
    switch (kind) {
    case TYPE_BYTE:
        return 1;
    case TYPE_SHORT:
        return 2;
    case TYPE_INT:
    case TYPE_FLOAT:
        return 4;
    case TYPE_LONG:
    case TYPE_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

inline uint16_t readU16(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
inline uint32_t readU32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t readU64(const uint8_t* p)
{
    return (uint64_t(readU32(p)) << 32) | readU32(p + 4);
}
inline int16_t readI16(const uint8_t* p)
{
    return static_cast<int16_t>(readU16(p));
}
inline int32_t readI32(const uint8_t* p)
{
    return static_cast<int32_t>(readU32(p));
}
inline float readF32(const uint8_t* p)
{
    const uint32_t bits = readU32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
inline double readF64(const uint8_t* p)
{
    const uint64_t bits = readU64(p);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline void putU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void putU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
inline void putU64(uint8_t* p, uint64_t v)
{
    putU32(p, uint32_t(v >> 32));
    putU32(p + 4, uint32_t(v));
}

} // namespace wire
