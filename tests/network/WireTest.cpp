// The typed message byte for byte: encoding of every kind, decoding, absent values, limits and
// hostile input.
#include "WireHelpers.h"
#include "network/cMessage.h"
#include "network/cProtocol.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using wiretest::bytesOf;
using wiretest::hex;
namespace key = wire::key;

TEST(Wire, WorkedExamples)
{
    cMessage m;
    m.addString(1, "abc", 3);
    EXPECT_EQ(bytesOf(m), hex("00 00 00 01  01  00 03  61 62 63  00"));

    cMessage s;
    s.addShort(-999, 25);
    EXPECT_EQ(bytesOf(s), hex("FF FF FC 19  03  00 19"));
}

TEST(Wire, KeepAliveFrameIs51Bytes)
{
    cMessage header;
    header.addShort(key::COMMAND, wire::cmd::KEEP_ALIVE);
    header.addInt(key::USER_ID, 1234);
    header.addInt(key::DEVICE_ID, 42);
    header.addInt(key::SEQUENCE, 7);
    header.addString(key::SESSION, "-1");
    pARR h = header.toByteArray();
    cMessage frame;
    frame.addBinary(key::HEADER, h.data.get(), h.length);
    pARR out = frame.toByteArray();
    ASSERT_EQ(out.length, 51);
    EXPECT_EQ(std::vector<uint8_t>(out.data.get(), out.data.get() + out.length),
        hex("FF FF FC 18 08 00 2C"
            "FF FF FC 19 03 00 00  FF FF FC 1A 04 00 00 04 D2  FF FF FC 1B 04 00 00 00 2A"
            "FF FF FC 1F 04 00 00 00 07  FF FF FC 1E 01 00 02 2D 31 00"));

    // And it reads back through the nested header.
    cMessage in(out.data.get(), out.length);
    ASSERT_TRUE(in.decodedOk());
    cMessage inHeader(in.getBinary(key::HEADER), in.getLength(key::HEADER));
    EXPECT_EQ(inHeader.getShort(key::COMMAND), wire::cmd::KEEP_ALIVE);
    EXPECT_EQ(inHeader.getInt(key::USER_ID), 1234);
    EXPECT_EQ(inHeader.getInt(key::DEVICE_ID), 42);
    EXPECT_EQ(inHeader.getInt(key::SEQUENCE), 7);
    EXPECT_STREQ(inHeader.getString(key::SESSION), "-1");
}

// One entry of every scalar kind: its exact bytes and what the getter reads back.
TEST(Wire, ScalarKindsEncodeAndDecode)
{
    struct Case {
        const char* name;
        std::function<void(cMessage&)> add;
        const char* bytes;
        std::function<void(cMessage&)> check;
    };
    const Case cases[] = {
        {"byte", [](cMessage& m) { m.addByte(2, 0x1FE); }, "00 00 00 02 02 FE",
            [](cMessage& m) { EXPECT_EQ(m.getByte(2), 254); }},
        {"boolean", [](cMessage& m) { m.addBoolean(2, true); }, "00 00 00 02 02 01",
            [](cMessage& m) { EXPECT_TRUE(m.getBoolean(2)); }},
        {"short", [](cMessage& m) { m.addShort(3, -2); }, "00 00 00 03 03 FF FE",
            [](cMessage& m) { EXPECT_EQ(m.getShort(3), -2); }},
        {"short keeps low 16 bits", [](cMessage& m) { m.addShort(3, 0x12345); }, "00 00 00 03 03 23 45",
            [](cMessage& m) { EXPECT_EQ(m.getShort(3), 0x2345); }},
        {"int", [](cMessage& m) { m.addInt(-4, -123456789); }, "FF FF FF FC 04 F8 A4 32 EB",
            [](cMessage& m) { EXPECT_EQ(m.getInt(-4), -123456789); }},
        {"long", [](cMessage& m) { m.addLong(5, 0x0000000100000002LL); }, "00 00 00 05 05 00 00 00 01 00 00 00 02",
            [](cMessage& m) {
                EXPECT_EQ(m.getLong(5), 2); // the low-order 32 bits
                EXPECT_EQ(m.getLong64(5), 0x0000000100000002LL);
            }},
        {"float", [](cMessage& m) { m.addFloat(6, 1.5f); }, "00 00 00 06 06 3F C0 00 00",
            [](cMessage& m) { EXPECT_EQ(m.getFloat(6), 1.5f); }},
        {"double", [](cMessage& m) { m.addDouble(7, -2.0); }, "00 00 00 07 07 C0 00 00 00 00 00 00 00",
            [](cMessage& m) { EXPECT_EQ(m.getDouble(7), -2.0); }},
        {"empty string", [](cMessage& m) { m.addString(1, "", 0); }, "00 00 00 01 01 00 00 00",
            [](cMessage& m) { EXPECT_STREQ(m.getString(1), ""); }},
        {"string holding a zero", [](cMessage& m) { m.addString(1, std::string_view("a\0b", 3)); },
            "00 00 00 01 01 00 03 61 00 62 00",
            [](cMessage& m) {
                // Read by its length: the zero is part of the text, not its end.
                EXPECT_EQ(m.getStringView(1), std::string_view("a\0b", 3));
                EXPECT_EQ(m.getLength(1), 3);
            }},
        {"binary", [](cMessage& m) { m.addBinary(8, "\x01\x02\x03", 3); }, "00 00 00 08 08 00 03 01 02 03",
            [](cMessage& m) {
                ASSERT_NE(m.getBinary(8), nullptr);
                EXPECT_EQ(m.getLength(8), 3);
                EXPECT_EQ(m.getBinary(8)[2], 3);
            }},
        {"empty binary", [](cMessage& m) { m.addBinary(8, nullptr, 5); }, "00 00 00 08 08 00 00",
            [](cMessage& m) {
                EXPECT_TRUE(m.hasKey(8));
                EXPECT_EQ(m.getBinary(8), nullptr);
                EXPECT_EQ(m.getLength(8), 0);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cMessage out;
        c.add(out);
        std::vector<uint8_t> bytes = bytesOf(out);
        EXPECT_EQ(bytes, hex(c.bytes));
        EXPECT_FALSE(out.hasKey(2)); // a message built for sending has no index
        cMessage in(bytes.data(), int32_t(bytes.size()));
        EXPECT_TRUE(in.decodedOk());
        c.check(in);
    }
}

TEST(Wire, ArrayKindsEncodeAndDecode)
{
    const char* texts[] = {"ab", "", "xyz"};
    const uint8_t raw[] = {9, 8, 7};
    const int16_t shorts[] = {1, -1};
    const int32_t ints[] = {300, -2};
    const int32_t longs[] = {-1, 5};
    const float floats[] = {1.5f};
    const double doubles[] = {-2.0};
    const uint8_t blobs[] = {1, 2, 3, 4};

    cMessage out;
    out.addArray(1, texts, TYPE_STRING, 3);
    out.addArray(2, raw, TYPE_BYTE, 3);
    out.addArray(3, shorts, TYPE_SHORT, 2);
    out.addArray(4, ints, TYPE_INT, 2);
    out.addArray(5, longs, TYPE_LONG, 2);
    out.addArray(6, floats, TYPE_FLOAT, 1);
    out.addArray(7, doubles, TYPE_DOUBLE, 1);
    out.addArray(8, blobs, TYPE_BINARY, 2, 2);
    std::vector<uint8_t> bytes = bytesOf(out);
    EXPECT_EQ(bytes,
        hex("00000001 09 01 0003  0002 6162  0000  0003 78797A"
            "00000002 09 02 0003 090807"
            "00000003 09 03 0002 0001 FFFF"
            "00000004 09 04 0002 0000012C FFFFFFFE"
            "00000005 09 05 0002 FFFFFFFFFFFFFFFF 0000000000000005"
            "00000006 09 06 0001 3FC00000"
            "00000007 09 07 0001 C000000000000000"
            "00000008 09 08 0002 0002 0102 0002 0304"));

    cMessage in(bytes.data(), int32_t(bytes.size()));
    ASSERT_TRUE(in.decodedOk());
    // String array: position of the first length prefix, length = elements + 2 per element.
    EXPECT_EQ(in.getStringArray(1), bytes.data() + 8);
    EXPECT_EQ(in.getLength(1), 2 + 2 + 0 + 2 + 3 + 2);
    EXPECT_EQ(in.getStringList(1), (std::vector<std::string_view>{"ab", "", "xyz"}));
    // Fixed-width arrays: first element, element count.
    EXPECT_EQ(in.getLength(2), 3);
    EXPECT_EQ(in.getByteArray(2)[1], 8);
    EXPECT_EQ(cMessage::getShort(in.getShortArray(3) + 2), -1);
    EXPECT_EQ(cMessage::getInt(in.getIntArray(4)), 300);
    EXPECT_EQ(cMessage::getLong(in.getLongArray(5)), -1);
    EXPECT_EQ(cMessage::getLong(in.getLongArray(5) + 8), 5);
    EXPECT_EQ(cMessage::getFloat(in.getFloatArray(6)), 1.5f);
    EXPECT_EQ(cMessage::getDouble(in.getDoubleArray(7)), -2.0);
    // Binary array: a table of data positions.
    uint8_t* const* table = in.getBinaryArray(8);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(in.getLength(8), 2);
    EXPECT_EQ(table[0][0], 1);
    EXPECT_EQ(table[1][1], 4);
    EXPECT_EQ(wire::readU16(table[1] - 2), 2);
}

TEST(Wire, AbsentKeysReadAsAbsentValues)
{
    uint8_t none = 0;
    cMessage in(&none, 0);
    EXPECT_TRUE(in.decodedOk()); // an empty buffer is a message with no keys
    EXPECT_TRUE(in.index().isEmpty());
    EXPECT_EQ(in.getInt(1), -1);
    EXPECT_EQ(in.getShort(1), -1);
    EXPECT_EQ(in.getLong(1), -1);
    EXPECT_EQ(in.getByte(1), 255);
    EXPECT_FALSE(in.getBoolean(1));
    EXPECT_EQ(in.getFloat(1), -1.0f);
    EXPECT_EQ(in.getDouble(1), -1.0);
    EXPECT_EQ(in.getValue(1), nullptr);
    EXPECT_EQ(in.getString(1), nullptr);
    EXPECT_EQ(in.getLength(1), 0);
    EXPECT_EQ(in.getIntArray(1, 4), nullptr);
    EXPECT_EQ(cMessage::getInt(nullptr), -1);
    EXPECT_EQ(cMessage::getByte(nullptr), 255);
}

TEST(Wire, FirstOccurrenceWins)
{
    const uint8_t blob[] = {7};
    cMessage out;
    out.addInt(1, 10);
    out.addInt(1, 20);
    out.addArray(2, blob, TYPE_BINARY, 1, 1);
    out.addInt(2, 30);
    out.addString(3, "first");
    out.addArray(3, blob, TYPE_BINARY, 1, 1);
    out.addInt(4, 40);
    std::vector<uint8_t> bytes = bytesOf(out);
    cMessage in(bytes.data(), int32_t(bytes.size()));
    ASSERT_TRUE(in.decodedOk());
    EXPECT_EQ(in.getInt(1), 10);
    EXPECT_NE(in.getBinaryArray(2), nullptr);
    EXPECT_STREQ(in.getString(3), "first");
    EXPECT_EQ(in.getBinaryArray(3), nullptr);
    EXPECT_EQ(in.getInt(4), 40);
}

TEST(Wire, IntArrayConvertsInPlaceAndBackAgain)
{
    const int32_t ints[] = {1, -300, 7};
    const int16_t shorts[] = {258, -2};
    cMessage out;
    out.addArray(1, ints, TYPE_INT, 3);
    out.addArray(2, shorts, TYPE_SHORT, 2);
    std::vector<uint8_t> bytes = bytesOf(out);
    const std::vector<uint8_t> wireOrder = bytes;
    cMessage in(bytes.data(), int32_t(bytes.size()));

    uint8_t* p = in.getIntArray(1, 2);
    EXPECT_EQ(cMessage::hostInt(p, 0), 1);
    EXPECT_EQ(cMessage::hostInt(p, 1), -300);
    EXPECT_EQ(cMessage::getInt(p + 8), 7); // beyond the count: untouched
    in.getIntArray(1, 2);
    EXPECT_EQ(bytes, wireOrder);

    uint8_t* s = in.getShortArray(2, 2);
    EXPECT_EQ(cMessage::hostShort(s, 0), 258);
    EXPECT_EQ(cMessage::hostShort(s, 1), -2);
    in.getShortArray(2, 2);
    EXPECT_EQ(bytes, wireOrder);

    // A count above the array's own stops at the array: the short array after it is untouched.
    in.getIntArray(1, 1000);
    EXPECT_EQ(cMessage::hostInt(in.getValue(1), 2), 7);
    EXPECT_TRUE(std::equal(bytes.begin() + 5 + 3 + 12, bytes.end(), wireOrder.begin() + 5 + 3 + 12));
}

// Invalid or truncated input ends decoding with false; entries before the fault stay.
TEST(Wire, DecodingStopsAtTheFirstBadEntry)
{
    struct Case {
        const char* name;
        const char* bytes;
    };
    const Case cases[] = {
        {"array of 0 elements", "00000001 04 00000005  00000002 09 04 0000  00000003 04 00000006"},
        {"array of element type 0", "00000001 04 00000005  00000002 09 00 0001 00  00000003 04 00000006"},
        {"array of element type 9", "00000001 04 00000005  00000002 09 09 0001 00  00000003 04 00000006"},
        {"unknown tag", "00000001 04 00000005  00000002 0A 00000000  00000003 04 00000006"},
        {"binary array element of length 0", "00000001 04 00000005  00000002 09 08 0001 0000  00000003 04 00000006"},
        {"string longer than the buffer", "00000001 04 00000005  00000002 01 7FFF 6100"},
        {"binary longer than the buffer", "00000001 04 00000005  00000002 08 7FFF 01"},
        {"array count past the buffer", "00000001 04 00000005  00000002 09 04 FFFF 00000001"},
        {"string array element past the buffer", "00000001 04 00000005  00000002 09 01 0002 0001 41 FFFF"},
        {"string without its zero byte", "00000001 04 00000005  00000002 01 0001 41 41"},
        {"truncated int", "00000001 04 00000005  00000002 04 0000"},
        {"truncated key", "00000001 04 00000005  000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = hex(c.bytes);
        cMessage in(bytes.data(), int32_t(bytes.size()));
        EXPECT_FALSE(in.decodedOk());
        EXPECT_EQ(in.getInt(1), 5);
        EXPECT_FALSE(in.hasKey(3));
    }
}

TEST(Wire, NegativeLengthsRecordNullAndSkipNothing)
{
    // A string of length -1 records no text; the bytes after its length are the next entry.
    std::vector<uint8_t> bytes = hex("00000001 01 FFFF  00000002 04 00000009  00000003 08 8000  00000004 02 05");
    cMessage in(bytes.data(), int32_t(bytes.size()));
    EXPECT_TRUE(in.decodedOk());
    EXPECT_TRUE(in.hasKey(1));
    EXPECT_EQ(in.getString(1), nullptr);
    EXPECT_EQ(in.getInt(2), 9);
    EXPECT_TRUE(in.hasKey(3));
    EXPECT_EQ(in.getBinary(3), nullptr);
    EXPECT_EQ(in.getLength(3), 0);
    EXPECT_EQ(in.getByte(4), 5);
}

// Every prefix of a valid message decodes without reading past its end (the sanitizers watch).
TEST(Wire, EveryTruncationIsSafe)
{
    const char* texts[] = {"ab", "cd"};
    const uint8_t blobs[] = {1, 2, 3, 4};
    const int32_t ints[] = {1, 2};
    cMessage out;
    std::vector<std::size_t> boundaries{0};
    auto mark = [&] { boundaries.push_back(std::size_t(out.dataOutputLen())); };
    out.addInt(1, 5), mark();
    out.addString(2, "hello"), mark();
    out.addArray(3, texts, TYPE_STRING, 2), mark();
    out.addArray(4, blobs, TYPE_BINARY, 2, 2), mark();
    out.addArray(5, ints, TYPE_INT, 2), mark();
    out.addBinary(6, "xyz", 3), mark();
    out.addDouble(7, 1.0);
    const std::vector<uint8_t> full = bytesOf(out);
    for (std::size_t n = 0; n < full.size(); ++n) {
        // A heap block of exactly n bytes, so any overread is caught.
        auto part = std::make_unique<uint8_t[]>(n ? n : 1);
        std::copy(full.begin(), full.begin() + long(n), part.get());
        cMessage in(part.get(), int32_t(n));
        const bool atBoundary = std::find(boundaries.begin(), boundaries.end(), n) != boundaries.end();
        EXPECT_EQ(in.decodedOk(), atBoundary) << n;
        for (int key = 1; key <= 7; ++key) {
            in.getInt(key);
            in.getLong64(key);
            in.getDouble(key);
            in.getStringList(key);
        }
        if (n >= 5) {
            EXPECT_EQ(in.getInt(1), n >= 9 ? 5 : -1);
        }
    }
}

TEST(Wire, GettersNeverReadPastTheBuffer)
{
    // A byte entry at the very end read as an int or a double gives the absent value.
    auto bytes = std::make_unique<uint8_t[]>(6);
    const std::vector<uint8_t> src = hex("00000001 02 07");
    std::copy(src.begin(), src.end(), bytes.get());
    cMessage in(bytes.get(), 6);
    EXPECT_EQ(in.getByte(1), 7);
    EXPECT_EQ(in.getInt(1), -1);
    EXPECT_EQ(in.getDouble(1), -1.0);
    EXPECT_EQ(in.getString(1), nullptr); // not a string entry
    EXPECT_EQ(in.getIntArray(1, 10), nullptr); // not an int array: nothing converted
    EXPECT_EQ(bytes[5], 7);
}

TEST(Wire, ArrayConversionsTouchOnlyArraysOfTheirOwnType)
{
    // An int under key 1 and an empty string under key 2, exactly 17 bytes on the heap: a
    // conversion of the int would move the string's terminating zero.
    {
        const std::vector<uint8_t> src = hex("00000001 04 01020304  00000002 01 0000 00");
        ASSERT_EQ(src.size(), 17u);
        auto bytes = std::make_unique<uint8_t[]>(src.size());
        std::copy(src.begin(), src.end(), bytes.get());
        cMessage in(bytes.get(), int32_t(src.size()));
        ASSERT_TRUE(in.decodedOk());
        EXPECT_EQ(in.getIntArray(1, 100), nullptr);
        EXPECT_EQ(in.getShortArray(2, 100), nullptr);
        EXPECT_TRUE(std::equal(src.begin(), src.end(), bytes.get()));
        ASSERT_NE(in.getString(2), nullptr);
        EXPECT_EQ(in.getStringView(2), std::string_view());
        EXPECT_EQ(in.getInt(1), 0x01020304);
    }
    // Arrays of the other element type are left alone too; the matching one converts.
    const int32_t ints[] = {5, 6};
    const int16_t shorts[] = {7, 8};
    cMessage out;
    out.addArray(1, ints, TYPE_INT, 2);
    out.addArray(2, shorts, TYPE_SHORT, 2);
    out.addString(3, "ab");
    std::vector<uint8_t> bytes = bytesOf(out);
    const std::vector<uint8_t> wireOrder = bytes;
    cMessage in(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(in.getShortArray(1, 100), nullptr);
    EXPECT_EQ(in.getIntArray(2, 100), nullptr);
    EXPECT_EQ(in.getIntArray(3, 100), nullptr);
    EXPECT_EQ(bytes, wireOrder);
    EXPECT_EQ(cMessage::hostShort(in.getShortArray(2, 100), 1), 8);
    EXPECT_EQ(cMessage::hostInt(in.getIntArray(1, 100), 1), 6);
    EXPECT_STREQ(in.getString(3), "ab");
}

TEST(Wire, DecodeRefusesNullAndOverlongInput)
{
    cMessage m;
    EXPECT_FALSE(m.decode(nullptr, 0));
    std::vector<uint8_t> big(cMessage::MAX_LENGTH + 1, 0);
    EXPECT_FALSE(m.decode(big.data(), int32_t(big.size())));
}

TEST(Wire, WriterDropsEntriesItCannotCarry)
{
    eng::LogCapture log;
    cMessage m;
    m.addInt(1, 5);
    const std::string longText(32768, 'a');
    EXPECT_FALSE(m.addString(2, longText));
    EXPECT_FALSE(m.addBinary(3, longText.data(), 32768));
    EXPECT_FALSE(m.addArray(4, longText.data(), TYPE_INT, 0));
    EXPECT_FALSE(m.addArray(5, longText.data(), TYPE_BYTE, 65536));
    EXPECT_FALSE(m.addArray(6, longText.data(), 12, 1));
    EXPECT_TRUE(m.addString(7, std::string(32767, 'b')));
    EXPECT_EQ(log.count("dropped"), 5);

    std::vector<uint8_t> bytes = bytesOf(m);
    cMessage in(bytes.data(), int32_t(bytes.size()));
    EXPECT_TRUE(in.decodedOk());
    EXPECT_EQ(in.getInt(1), 5);
    EXPECT_EQ(in.index().size(), 2);
    EXPECT_EQ(std::string(in.getString(7)).size(), 32767u);
}

TEST(Wire, WriterStopsAtItsLimit)
{
    eng::LogCapture log;
    cMessage m;
    const std::string chunk(32767, 'c');
    // Each entry takes 5 + 2 + 32767 bytes; fill until one no longer fits.
    int written = 0;
    while (m.addBinary(written, chunk.data(), int32_t(chunk.size())))
        ++written;
    EXPECT_EQ(written, cMessage::MAX_LENGTH / (5 + 2 + 32767));
    EXPECT_LE(m.dataOutputLen(), cMessage::MAX_LENGTH);
    // Small entries still fit until the very last byte.
    while (m.addByte(-1, 1)) { }
    EXPECT_GT(m.dataOutputLen(), cMessage::MAX_LENGTH - 6);
    EXPECT_LE(m.dataOutputLen(), cMessage::MAX_LENGTH);
    EXPECT_GE(log.count("1,024,000"), 2);

    pARR bytes = m.toByteArray();
    cMessage in(bytes.data.get(), bytes.length);
    EXPECT_TRUE(in.decodedOk());
    EXPECT_EQ(in.getLength(written - 1), 32767);
}

TEST(Wire, InputStreamCursor)
{
    std::vector<uint8_t> bytes = hex("FF FE 00 01 02 03 04");
    cDataInputStream in(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(in.getShort(), -2);
    EXPECT_EQ(in.available(), 5);
    // read returns the current position and moves past the int, to 6; the jump back by 4 lets
    // getInt read the same bytes again.
    EXPECT_EQ(in.read(TYPE_INT, 1), bytes.data() + 2);
    in.jump(-4);
    EXPECT_EQ(in.position(), 2);
    EXPECT_EQ(in.getInt(), 0x00010203);
    // A read that does not fit gives -1 and moves the cursor to the end, so the leftover byte 04
    // is not offered to a later read.
    EXPECT_EQ(in.getInt(), -1); // one byte left: past the end
    EXPECT_EQ(in.available(), 0);
    // A jump before the start stops at 0 instead of going negative.
    in.jump(-100);
    EXPECT_EQ(in.position(), 0);
    EXPECT_EQ(in.getByte(), 0xFF);
}

// put only adds and set only replaces: each returns false in the other's case and changes nothing.
// The decoder's rule that the first occurrence wins has the same shape as put. The map keeps the
// caller's pointers, not copies.
TEST(Wire, HashMapNeverOverwritesOnPut)
{
    int a = 0, b = 0;
    cHashMap map;
    EXPECT_TRUE(map.put(1, &a, 3));
    EXPECT_FALSE(map.put(1, &b, 4));
    EXPECT_EQ(map.get(1), &a);
    EXPECT_EQ(map.getLength(1), 3);
    EXPECT_FALSE(map.set(2, &b));
    EXPECT_TRUE(map.set(1, &b));
    EXPECT_EQ(map.get(1), &b);
    EXPECT_EQ(map.getLength(2), 0);
    EXPECT_EQ(map.size(), 1);
    EXPECT_TRUE(map.remove(1));
    EXPECT_TRUE(map.isEmpty());
}

TEST(Wire, HashMapKeepsTheFirstOfEveryKeyAtAnySize)
{
    // The first keys are held in place and the later ones in a hash map: every size across
    // that line must find, refuse duplicates, remove and clear alike.
    int values[64] = {};
    for (const int count : {1, cHashMap::INLINE_KEYS, cHashMap::INLINE_KEYS + 1, 40}) {
        cHashMap map;
        const auto keyOf = [](int i) { return i * 7 - 100; }; // negative keys too, as headers use
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(map.put(keyOf(i), &values[i], i + 1)) << count << " keys, key " << i;
        for (int i = 0; i < count; ++i) {
            EXPECT_FALSE(map.put(keyOf(i), &values[63], 99)) << count << " keys: a later duplicate of key " << i;
            EXPECT_EQ(map.get(keyOf(i)), &values[i]) << count << " keys, key " << i;
            EXPECT_EQ(map.getLength(keyOf(i)), i + 1);
        }
        EXPECT_EQ(map.size(), count);
        EXPECT_FALSE(map.containsKey(keyOf(count)));
        EXPECT_EQ(map.get(keyOf(count)), nullptr);

        // The first and the last key go; the others stay where they were, and a removed key
        // can come back.
        EXPECT_TRUE(map.remove(keyOf(0)));
        EXPECT_FALSE(map.remove(keyOf(0)));
        if (count > 1) {
            EXPECT_TRUE(map.remove(keyOf(count - 1)));
        }
        EXPECT_EQ(map.size(), count > 1 ? count - 2 : 0);
        for (int i = 1; i + 1 < count; ++i)
            EXPECT_EQ(map.get(keyOf(i)), &values[i]) << count << " keys after removals, key " << i;
        EXPECT_TRUE(map.put(keyOf(0), &values[63], 5));
        EXPECT_EQ(map.get(keyOf(0)), &values[63]);
        EXPECT_TRUE(map.set(keyOf(0), &values[62]));
        EXPECT_EQ(map.get(keyOf(0)), &values[62]);

        map.clear();
        EXPECT_TRUE(map.isEmpty());
        for (int i = 0; i < count; ++i)
            EXPECT_FALSE(map.containsKey(keyOf(i)));
        EXPECT_TRUE(map.put(keyOf(3), &values[3]));
        EXPECT_EQ(map.size(), 1);
    }
}
