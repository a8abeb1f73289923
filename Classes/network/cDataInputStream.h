// A cursor over a received buffer that it does not own. Every read is bounded by the buffer:
// a read that would pass the end moves the cursor to the end and gives the absent value.
#pragma once

#include <cstdint>

class cDataInputStream {
public:
    cDataInputStream(uint8_t* bytes, int32_t length)
        : m_pData(bytes)
        , m_iLength(length < 0 ? 0 : length)
    {
    }

    /// Bytes left after the cursor, never below 0.
    int32_t available() const { return m_iPos >= m_iLength ? 0 : m_iLength - m_iPos; }
    bool canRead(int64_t count) const { return count >= 0 && count <= available(); }
    /// Moves the cursor by `distance` (backwards when negative), kept inside the buffer.
    void jump(int32_t distance);
    int32_t position() const { return m_iPos; }
    uint8_t* current() const { return m_pData + m_iPos; }

    /// The current position, then advances by `count` elements of `kind` (widths as on the
    /// wire, 1 for kinds without a fixed width). Null when they do not fit.
    uint8_t* read(uint8_t kind, int32_t count);
    uint8_t* readByte() { return read(2, 1); }
    uint8_t* readShort() { return read(3, 1); }
    uint8_t* readInt() { return read(4, 1); }
    uint8_t* readLong() { return read(5, 1); }
    uint8_t* readFloat() { return read(6, 1); }
    uint8_t* readDouble() { return read(7, 1); }

    /// The next byte unsigned; -1 past the end.
    int32_t getByte();
    /// The next two bytes, signed big-endian; -1 past the end.
    int32_t getShort();
    /// The next two bytes, unsigned big-endian; -1 past the end.
    int32_t getUnsignedShort();
    /// The next four bytes, signed big-endian; -1 past the end.
    int32_t getInt();

private:
    uint8_t* m_pData;
    int32_t m_iLength;
    int32_t m_iPos = 0;
};
