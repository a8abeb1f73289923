// The typed message: append-only encoder and bounded, zero-copy decoder.
#include "network/cMessage.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cstring>

namespace {

void logDropped(int32_t key, const char* what, const char* why)
{
    eng::logWarn(std::string("message entry dropped: key ") + std::to_string(key) + " (" + what + "): " + why);
}

// Works byte by byte, so the elements need not be aligned. For a 4-byte element, 00 00 01 02
// becomes 02 01 00 00; a second pass would undo it.
template <typename T> void swapInPlace(uint8_t* pos, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* p = pos + std::size_t(i) * sizeof(T);
        std::reverse(p, p + sizeof(T));
    }
}

bool hostIsLittleEndian()
{
    // The value 1 has its low byte first in memory on a little-endian host, so the first byte
    // reads 1 there and 0 on a big-endian one.
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

} // namespace

cMessage::cMessage()
{
    // The presence of the writer is what marks a message as one that can be added to; the decoding
    // constructor leaves it empty, and the add methods then refuse.
    m_pWriter.emplace();
}

cMessage::cMessage(uint8_t* bytes, int32_t length)
{
    decode(bytes, length);
}

cMessage::~cMessage() = default;

// ---------------------------------------------------------------------------------------------
// Building

void cMessage::clear()
{
    if (m_pWriter)
        m_pWriter->reset();
}

// Writes the key and tag that start every entry, after checking that the whole entry fits. The
// caller must then write exactly `valueBytes` bytes, so an entry is either complete or absent and
// a refused one leaves no half-written header behind.
bool cMessage::beginEntry(int32_t key, uint8_t tag, int64_t valueBytes, const char* what)
{
    if (!m_pWriter) {
        logDropped(key, what, "a decoded message cannot be added to");
        return false;
    }
    // The 5 is the 4-byte key plus the 1-byte tag: an int entry asks for 5 + 4 = 9 bytes.
    if (!m_pWriter->fits(5 + valueBytes)) {
        logDropped(key, what, "the message would pass 1,024,000 bytes");
        return false;
    }
    m_pWriter->writeInt(key);
    m_pWriter->writeByte(tag);
    return true;
}

bool cMessage::addByte(int32_t key, int32_t value)
{
    // The && keeps the value from being written when the header was refused; the other fixed-width
    // adds work the same way.
    return beginEntry(key, TYPE_BYTE, 1, "byte") && m_pWriter->writeByte(value);
}

bool cMessage::addShort(int32_t key, int32_t value)
{
    return beginEntry(key, TYPE_SHORT, 2, "short") && m_pWriter->writeShort(value);
}

bool cMessage::addInt(int32_t key, int32_t value)
{
    return beginEntry(key, TYPE_INT, 4, "int") && m_pWriter->writeInt(value);
}

bool cMessage::addLong(int32_t key, int64_t value)
{
    return beginEntry(key, TYPE_LONG, 8, "long") && m_pWriter->writeLong(value);
}

bool cMessage::addFloat(int32_t key, float value)
{
    return beginEntry(key, TYPE_FLOAT, 4, "float") && m_pWriter->writeFloat(value);
}

bool cMessage::addDouble(int32_t key, double value)
{
    return beginEntry(key, TYPE_DOUBLE, 8, "double") && m_pWriter->writeDouble(value);
}

bool cMessage::addString(int32_t key, const char* text, int32_t length)
{
    if (length < 0 || length > wire::MAX_VALUE_LENGTH || (!text && length > 0)) {
        logDropped(key, "string", "its length cannot be carried");
        return false;
    }
    // The value is a 2-byte length, the text and a zero byte: "abc" takes 2 + 3 + 1 = 6 bytes, 11
    // with key and tag. The length written is 3, without the zero.
    if (!beginEntry(key, TYPE_STRING, 2 + int64_t(length) + 1, "string"))
        return false;
    m_pWriter->writeShort(length);
    m_pWriter->writeString(text, length);
    m_pWriter->writeByte(0);
    return true;
}

bool cMessage::addBinary(int32_t key, const void* bytes, int32_t length)
{
    // Done before the range check, so null bytes give an empty entry whatever length was passed.
    if (!bytes)
        length = 0;
    if (length < 0 || length > wire::MAX_VALUE_LENGTH) {
        logDropped(key, "binary", "its length cannot be carried");
        return false;
    }
    if (!beginEntry(key, TYPE_BINARY, 2 + int64_t(length), "binary"))
        return false;
    m_pWriter->writeShort(length);
    m_pWriter->writeString(bytes, length);
    return true;
}

bool cMessage::addArray(int32_t key, const void* elements, uint8_t type, int32_t count, int32_t elementLength)
{
    // A reader refuses what follows an invalid array, so such an array is never written.
    if (type < TYPE_STRING || type > TYPE_BINARY || count < 1 || count > wire::MAX_ARRAY_COUNT || !elements
        || (type == TYPE_BINARY && elementLength < 1)) {
        logDropped(key, "array", "an array needs 1 to 65,535 elements of a known type");
        return false;
    }
    // The size is needed before anything is written, because elements of types 1 and 8 carry their
    // own lengths and the header check must cover them all.
    const int64_t size = cDataOutputStream::elementsSize(elements, type, count, elementLength);
    if (size < 0) {
        logDropped(key, "array", "an element is too long");
        return false;
    }
    // The 3 is the element type byte and the 2-byte count. Three 32-bit ints take 3 + 12 = 15
    // bytes of value, 20 with key and tag.
    if (!beginEntry(key, TYPE_ARRAY, 3 + size, "array"))
        return false;
    m_pWriter->writeByte(type);
    m_pWriter->writeShort(count);
    m_pWriter->write(elements, type, count, elementLength);
    return true;
}

bool cMessage::addStringArray(int32_t key, const std::vector<std::string>& texts)
{
    std::vector<const char*> pointers;
    pointers.reserve(texts.size());
    for (const auto& t : texts) {
        // addArray takes zero-terminated texts, so a text with a zero inside would be cut short
        // there; the whole array is refused instead.
        if (t.find('\0') != std::string::npos) {
            logDropped(key, "array", "a text holds a zero byte");
            return false;
        }
        pointers.push_back(t.c_str());
    }
    // The pointers refer to the strings in `texts`, which outlive this call. An empty list reaches
    // addArray with a count of 0 and is refused there.
    return addArray(key, pointers.data(), TYPE_STRING, int32_t(pointers.size()));
}

pARR cMessage::toByteArray() const
{
    return m_pWriter ? m_pWriter->toByteArray() : pARR{};
}

int32_t cMessage::dataOutputLen() const
{
    return m_pWriter ? m_pWriter->dataOutputLen() : 0;
}

const uint8_t* cMessage::data() const
{
    return m_pWriter ? m_pWriter->data() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Decoding

bool cMessage::decode(uint8_t* bytes, int32_t length)
{
    // Cleared first, so that every early return leaves decodedOk() false. A buffer refused by the
    // next check leaves the previous index as it was.
    m_bDecoded = false;
    if (!bytes || length < 0 || length > MAX_LENGTH)
        return false;
    // The index and the tables are cleared together, since entries for binary arrays point into
    // the tables.
    m_index.clear();
    m_binaryTables.clear();
    m_pReader.emplace(bytes, length);
    m_pEnd = bytes + length;
    cDataInputStream& in = *m_pReader;

    // Entries follow each other with no count in front, so decoding succeeds only when the last
    // entry ends exactly at the end of the buffer.
    while (in.available() > 0) {
        // A truncated entry ends decoding like an invalid one; what came before stays.
        if (!in.canRead(5))
            return false;
        const int32_t key = in.getInt();
        const uint8_t tag = uint8_t(in.getByte());
        cHashMap::Entry e;
        e.tag = tag;
        switch (tag) {
        case TYPE_STRING: {
            if (!in.canRead(2))
                return false;
            const int32_t n = in.getShort();
            // With a negative length no text is skipped and the key is recorded with a null value:
            // hasKey says true while getString gives null.
            if (n >= 0 && n + 1 < MAX_LENGTH) {
                if (!in.canRead(int64_t(n) + 1))
                    return false;
                uint8_t* text = in.current();
                // The text is its n bytes, zeros inside included; the zero after them lets
                // getString hand it out as a C string, and without it this is not a string.
                if (text[n] != 0)
                    return false;
                e.value = text;
                e.length = n;
                // Steps over the text and its zero byte; for n = 3 that is 4 bytes, while the
                // recorded length stays 3.
                in.jump(n + 1);
            }
            // A repeated key is still parsed in full, to reach the next entry, but put keeps the
            // first one.
            m_index.put(key, e);
            break;
        }
        case TYPE_BYTE:
        case TYPE_SHORT:
        case TYPE_INT:
        case TYPE_LONG:
        case TYPE_FLOAT:
        case TYPE_DOUBLE: {
            // Records where the value lies, still in big-endian order; the getters convert it on
            // each read. The length stays 0 for these types.
            e.value = in.read(tag, 1);
            if (!e.value)
                return false;
            m_index.put(key, e);
            break;
        }
        case TYPE_BINARY: {
            if (!in.canRead(2))
                return false;
            const int32_t n = in.getShort();
            // An empty binary, which addBinary writes for null bytes, is recorded with a null
            // value and length 0 and does not stop decoding.
            if (n > 0 && n < MAX_LENGTH) {
                if (!in.canRead(n))
                    return false;
                e.value = in.current();
                e.length = n;
                in.jump(n);
            }
            m_index.put(key, e);
            break;
        }
        case TYPE_ARRAY:
            if (!decodeArray(key))
                return false;
            break;
        default:
            // Without a known tag the size of the value is unknown, so the start of the next entry
            // cannot be found.
            return false;
        }
    }
    m_bDecoded = true;
    return true;
}

// Reads an array whose key and tag are already consumed, checks it to its last element and leaves
// the reader just behind it. The index is touched only after all elements fit, so a truncated
// array leaves no entry.
bool cMessage::decodeArray(int32_t key)
{
    cDataInputStream& in = *m_pReader;
    if (!in.canRead(3))
        return false;
    const int32_t type = in.getByte();
    // Read as unsigned, which allows counts up to 65,535.
    const int32_t count = in.getUnsignedShort();
    if (type < TYPE_STRING || type > TYPE_BINARY || count < 1)
        return false;

    cHashMap::Entry e;
    e.tag = TYPE_ARRAY;
    e.elementType = uint8_t(type);
    if (type == TYPE_STRING) {
        uint8_t* first = in.current();
        int32_t total = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (!in.canRead(2))
                return false;
            const int32_t n = in.getUnsignedShort();
            if (!in.canRead(n))
                return false;
            in.jump(n);
            // The total includes each 2-byte prefix: "ab" and "c" give 4 + 3 = 7. getStringList
            // uses it to find the end of the array.
            total += n + 2;
        }
        e.value = first;
        e.length = total;
        m_index.put(key, e);
        return true;
    }
    if (type == TYPE_BINARY) {
        // Elements may differ in length, so their positions cannot be computed from an index and
        // are collected in a table.
        std::vector<uint8_t*> table(std::size_t(count), nullptr);
        for (int32_t i = 0; i < count; ++i) {
            if (!in.canRead(2))
                return false;
            const int32_t n = in.getUnsignedShort();
            // An empty element makes a binary array invalid, whereas a string array may hold empty
            // texts.
            if (n < 1 || !in.canRead(n))
                return false;
            table[std::size_t(i)] = in.current();
            in.jump(n);
        }
        // The first occurrence wins, as in put. Checking here avoids keeping a table that no entry
        // would point to; the reader has already passed the elements.
        if (m_index.containsKey(key))
            return true;
        e.value = table.data();
        e.length = count;
        m_binaryTables.push_back(std::move(table)); // the heap block, and so e.value, stays put
        m_index.put(key, e);
        return true;
    }
    // The remaining types have a fixed width, so one check covers them all: 3 shorts need 6 bytes.
    const int64_t bytes = int64_t(count) * wire::widthOf(uint8_t(type));
    if (!in.canRead(bytes))
        return false;
    e.value = in.current();
    e.length = count;
    in.jump(int32_t(bytes));
    m_index.put(key, e);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

uint8_t* cMessage::getValue(int32_t key) const
{
    // Null means either an absent key or an entry recorded without a value. Neither tag nor width
    // is checked.
    const cHashMap::Entry* e = m_index.entry(key);
    return e ? static_cast<uint8_t*>(e->value) : nullptr;
}

uint8_t* cMessage::valueFor(int32_t key, int32_t width) const
{
    const cHashMap::Entry* e = m_index.entry(key);
    if (!e || !e->value)
        return nullptr;
    // Getters reinterpret whatever entry sits under the key; binary-array tables live outside
    // the buffer and are never read as values.
    if (e->tag == TYPE_ARRAY && e->elementType == TYPE_BINARY)
        return nullptr;
    auto* pos = static_cast<uint8_t*>(e->value);
    // The bound is the end of the buffer, not of the entry: asking for 4 bytes at a one-byte entry
    // that ends the buffer gives null, and so the absent value.
    return m_pEnd - pos >= width ? pos : nullptr;
}

const char* cMessage::getString(int32_t key) const
{
    const cHashMap::Entry* e = m_index.entry(key);
    if (!e || e->tag != TYPE_STRING || !e->value)
        return nullptr;
    return static_cast<const char*>(e->value);
}

std::optional<std::string_view> cMessage::getStringView(int32_t key) const
{
    const cHashMap::Entry* e = m_index.entry(key);
    if (!e || e->tag != TYPE_STRING || !e->value)
        return std::nullopt;
    // Takes the recorded length instead of searching for a zero. The view points into the received
    // buffer and is valid only as long as that is.
    return std::string_view(static_cast<const char*>(e->value), std::size_t(e->length));
}

uint8_t* const* cMessage::getBinaryArray(int32_t key) const
{
    const cHashMap::Entry* e = m_index.entry(key);
    if (!e || e->tag != TYPE_ARRAY || e->elementType != TYPE_BINARY)
        return nullptr;
    return static_cast<uint8_t* const*>(e->value);
}

std::vector<std::string_view> cMessage::getStringList(int32_t key) const
{
    std::vector<std::string_view> out;
    const cHashMap::Entry* e = m_index.entry(key);
    if (!e || e->tag != TYPE_ARRAY || e->elementType != TYPE_STRING || !e->value)
        return out;
    const auto* p = static_cast<const uint8_t*>(e->value);
    const uint8_t* end = p + e->length;
    // Walks the elements as decodeArray did, a 2-byte length and then the text, until the recorded
    // total is used up. The views share the received buffer.
    while (end - p >= 2) {
        const uint16_t n = wire::readU16(p);
        p += 2;
        if (end - p < n)
            break;
        out.emplace_back(reinterpret_cast<const char*>(p), n);
        p += n;
    }
    return out;
}

int32_t cMessage::getLength(int32_t key) const
{
    return m_index.getLength(key);
}

int32_t cMessage::getByte(int32_t key) const
{
    // valueFor yields a position or null, and the overload taking a position turns null into the
    // absent value; the typed getters below follow the same pattern.
    return getByte(valueFor(key, 1));
}
int32_t cMessage::getShort(int32_t key) const
{
    return getShort(valueFor(key, 2));
}
int32_t cMessage::getInt(int32_t key) const
{
    return getInt(valueFor(key, 4));
}
int32_t cMessage::getLong(int32_t key) const
{
    // All 8 bytes must be there although only the last 4 are read: a stored 4294967303 (2^32 + 7)
    // gives 7.
    return getLong(valueFor(key, 8));
}
float cMessage::getFloat(int32_t key) const
{
    return getFloat(valueFor(key, 4));
}
double cMessage::getDouble(int32_t key) const
{
    return getDouble(valueFor(key, 8));
}

int64_t cMessage::getLong64(int32_t key) const
{
    const uint8_t* p = valueFor(key, 8);
    // A stored -1 looks the same as an absent key; hasKey tells them apart.
    return p ? int64_t(wire::readU64(p)) : -1;
}

uint8_t* cMessage::convertArray(int32_t key, int32_t count, uint8_t elementType)
{
    // Only an array of the asked element type is converted, and never beyond its own elements:
    // converting another kind of entry would rewrite the entries behind it (a string's
    // terminating zero among them).
    const cHashMap::Entry* e = m_index.entry(key);
    if (!e || !e->value || e->tag != TYPE_ARRAY || e->elementType != elementType)
        return nullptr;
    auto* pos = static_cast<uint8_t*>(e->value);
    const int32_t width = wire::widthOf(elementType);
    // The smallest bound wins: asking for 10 elements of an array of 4 converts 4. A count of 0 or
    // less converts nothing but still returns the position.
    int64_t n = std::min<int64_t>({count, e->length, (m_pEnd - pos) / width});
    // On a big-endian host the wire order is already the host order, so the bytes stay as they
    // are.
    if (n > 0 && hostIsLittleEndian()) {
        // The callers pass only the int and short types, so a width other than 4 means 2.
        if (width == 4)
            swapInPlace<int32_t>(pos, int32_t(n));
        else
            swapInPlace<int16_t>(pos, int32_t(n));
    }
    return pos;
}

uint8_t* cMessage::getIntArray(int32_t key, int32_t count)
{
    return convertArray(key, count, TYPE_INT);
}

uint8_t* cMessage::getShortArray(int32_t key, int32_t count)
{
    return convertArray(key, count, TYPE_SHORT);
}

int32_t cMessage::hostInt(const uint8_t* pos, int32_t i)
{
    int32_t v;
    // Copied rather than read through an int pointer because the position may be unaligned. The
    // index is not checked: keep it below the number of elements converted.
    std::memcpy(&v, pos + std::size_t(i) * 4, 4);
    return v;
}

int16_t cMessage::hostShort(const uint8_t* pos, int32_t i)
{
    int16_t v;
    std::memcpy(&v, pos + std::size_t(i) * 2, 2);
    return v;
}
