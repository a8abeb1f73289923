// The bounded cursor over a received buffer.
#include "network/cDataInputStream.h"

#include "network/cWire.h"

void cDataInputStream::jump(int32_t distance)
{
    // Summed in 64 bits so an extreme distance cannot wrap. At position 10 of 12, jump(5) stops at
    // 12 and jump(-20) at 0.
    const int64_t to = int64_t(m_iPos) + distance;
    m_iPos = to < 0 ? 0 : (to > m_iLength ? m_iLength : int32_t(to));
}

uint8_t* cDataInputStream::read(uint8_t kind, int32_t count)
{
    const int32_t width = wire::widthOf(kind) ? wire::widthOf(kind) : 1;
    const int64_t bytes = int64_t(width) * count;
    if (!canRead(bytes)) {
        // A failed read, a negative count included, uses up the rest, so a later getter cannot
        // resume in the middle of a value.
        m_iPos = m_iLength;
        return nullptr;
    }
    uint8_t* at = m_pData + m_iPos;
    m_iPos += int32_t(bytes);
    return at;
}

int32_t cDataInputStream::getByte()
{
    const uint8_t* p = read(TYPE_BYTE, 1);
    return p ? p[0] : -1;
}

int32_t cDataInputStream::getShort()
{
    const uint8_t* p = read(TYPE_SHORT, 1);
    // A stored 0xFFFF also gives -1, so only available() tells it from the end.
    return p ? wire::readI16(p) : -1;
}

int32_t cDataInputStream::getUnsignedShort()
{
    const uint8_t* p = read(TYPE_SHORT, 1);
    return p ? wire::readU16(p) : -1;
}

int32_t cDataInputStream::getInt()
{
    const uint8_t* p = read(TYPE_INT, 1);
    return p ? wire::readI32(p) : -1;
}
