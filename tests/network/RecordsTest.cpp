// Records decoded from messages (user, room, leaderboard list) and the data-sheet store.
#include "WireHelpers.h"
#include "network/cDataServer.h"
#include "network/cMessage.h"
#include "network/cProtocol.h"
#include "network/cUser.h"

#include <gtest/gtest.h>

using wiretest::bytesOf;
using wiretest::hex;

// The source bytes are zeroed between decoding and checking, so a record that kept a pointer into
// the frame instead of copying the name would fail here.
TEST(Records, UserCopiesItsBytes)
{
    cMessage m;
    m.addInt(wire::user::ID, 77);
    m.addString(wire::user::NAME, "Lan");
    m.addInt(wire::user::ENGAGED, 1);
    m.addInt(3, 99); // ignored
    std::vector<uint8_t> bytes = bytesOf(m);
    auto user = cUser::create(bytes.data(), int32_t(bytes.size()));
    std::fill(bytes.begin(), bytes.end(), 0); // the frame goes away
    EXPECT_EQ(user->m_iId, 77);
    EXPECT_EQ(user->m_strName, "Lan");
    EXPECT_EQ(user->m_iEngaged, 1);

    // Null with length 0 still yields a record, not a null result. The numbers read -1 rather than
    // 0, so a field that never came can be told from one sent as 0.
    auto empty = cUser::create(nullptr, 0);
    EXPECT_EQ(empty->m_iId, -1);
    EXPECT_EQ(empty->m_strName, "");
    EXPECT_EQ(empty->m_iEngaged, -1);
}

// A room counts as full when its first two seats both hold a positive id. Seats {5, 0} and {5, -1}
// are therefore not full, a lone seat is not either, and a third seat as in {5, 9, 11} makes no
// difference.
TEST(Records, RoomSeats)
{
    struct Case {
        std::vector<int32_t> seats;
        bool full;
    };
    const Case cases[]
        = {{{5, 9}, true}, {{5, 0}, false}, {{5, -1}, false}, {{5}, false}, {{5, 9, 11}, true}, {{}, false}};
    for (const Case& c : cases) {
        cMessage m;
        m.addShort(wire::room::ID, 12);
        m.addInt(wire::room::HOST, 5);
        // For the empty list the key is left out altogether, so that case covers a room record
        // without seats rather than an array of length 0.
        if (!c.seats.empty())
            m.addArray(wire::room::SEATS, c.seats.data(), TYPE_INT, int32_t(c.seats.size()));
        m.addBoolean(wire::room::ENDED, true);
        std::vector<uint8_t> bytes = bytesOf(m);
        auto room = cRoom::create(bytes.data(), int32_t(bytes.size()));
        SCOPED_TRACE(c.seats.size());
        EXPECT_EQ(room->m_iId, 12);
        EXPECT_EQ(room->m_iHostId, 5);
        EXPECT_TRUE(room->m_bEnded);
        EXPECT_EQ(room->isFull(), c.full);
        // The non-empty cases all have 5 in seat 0, so the expected answer is simply whether seats
        // were sent.
        EXPECT_EQ(room->isInRoom(5), !c.seats.empty());
        // The size is tested first because the one-seat and empty cases have no seats[1] to read.
        EXPECT_EQ(room->isInRoom(9), c.seats.size() >= 2 && c.seats[1] == 9);
    }
}

// The names decide the length of the list. Three names with two scores give {900, 800, 0}, so both
// vectors can be walked with one index.
TEST(Records, LeaderboardList)
{
    const char* names[] = {"An", "Binh", "Chi"};
    const int32_t scores[] = {900, 800}; // one short: the last name scores 0
    cMessage m;
    m.addArray(wire::list::NAMES, names, TYPE_STRING, 3);
    m.addArray(wire::list::SCORES, scores, TYPE_INT, 2);
    m.addInt(wire::list::OWN_RANK, 4);
    m.addInt(wire::list::OWN_SCORE, 650);
    std::vector<uint8_t> bytes = bytesOf(m);
    auto list = cUserList::create(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(list->m_arrNames, (std::vector<std::string>{"An", "Binh", "Chi"}));
    EXPECT_EQ(list->m_arrScores, (std::vector<int32_t>{900, 800, 0}));
    EXPECT_EQ(list->m_iMyRank, 4);
    EXPECT_EQ(list->m_iMyScore, 650);
}

namespace {

/// A login reply carrying `sheet` under key wire::key::SHEET_FIRST + number.
std::vector<uint8_t> replyWithSheet(int number, const cMessage& sheet)
{
    // The sheet travels as a binary entry nested in the reply. The bytes are returned by value, so
    // they do not depend on either message afterwards.
    cMessage reply;
    reply.addInt(7, 1);
    reply.addBinary(cDataServer::SHEET_KEY_BASE + number, sheet.data(), sheet.dataOutputLen());
    return bytesOf(reply);
}

} // namespace

// A sheet is sent by column: the type of column c sits under COLUMN_TYPE_FIRST + c (1 for
// integers, 0 for texts) and its cells form one array under key c. The getters take sheet, row,
// column, in the same order as the stored key, so "0_2_1" is row 2 of column 1.
TEST(DataSheets, IntegerAndTextColumns)
{
    const int32_t ints[] = {300, -5, 0};
    const char* texts[] = {"one", "", "three"};
    cMessage sheet;
    sheet.addShort(wire::sheet::ROWS, 3);
    sheet.addShort(wire::sheet::COLUMNS, 2);
    sheet.addByte(wire::sheet::COLUMN_TYPE_FIRST, 1);
    sheet.addByte(wire::sheet::COLUMN_TYPE_FIRST + 1, 0);
    sheet.addArray(0, ints, TYPE_INT, 3);
    sheet.addArray(1, texts, TYPE_STRING, 3);
    std::vector<uint8_t> reply = replyWithSheet(0, sheet);

    cDataServer store;
    store.dataMapping(reply.data(), int32_t(reply.size()));
    std::fill(reply.begin(), reply.end(), 0); // the store keeps its own copy

    // Two entries for the row and column counts, plus 3 rows times 2 columns.
    EXPECT_EQ(store.size(), 2 + 6);
    for (const char* key : {"0_row_num", "0_col_num", "0_0_0", "0_1_0", "0_2_0", "0_0_1", "0_1_1", "0_2_1"})
        EXPECT_TRUE(store.containsKey(key)) << key;
    EXPECT_EQ(store.getSheetRow(0), 3);
    EXPECT_EQ(store.getSheetCol(0), 2);
    EXPECT_EQ(store.getInt(0, 0, 0), 300);
    EXPECT_EQ(store.getInt(0, 1, 0), -5);
    EXPECT_EQ(store.getString(0, 0, 1), "one");
    // An empty text is a present cell and reads as "", whereas a missing one reads as nullopt
    // below. The numeric getters have no such distinction: their -1 for a missing cell could also
    // be a stored value, and only containsKey tells the two apart.
    EXPECT_EQ(store.getString(0, 1, 1), "");
    EXPECT_EQ(store.getString(0, 2, 1), "three");
    // No such cell, or a sheet that never came.
    EXPECT_EQ(store.getInt(0, 3, 0), -1);
    EXPECT_EQ(store.getFloat(0, 0, 5), -1.0f);
    EXPECT_EQ(store.getString(0, 3, 1), std::nullopt);
    EXPECT_EQ(store.getSheetRow(1), 0);
    EXPECT_EQ(store.getSheetCol(4), 0);

    store.clear();
    EXPECT_TRUE(store.isEmpty());
    EXPECT_EQ(store.getSheetRow(0), 0);
}

// The row count is kept as announced even when the columns are shorter, so getSheetRow is no
// promise that a cell exists. A column that cannot be used is dropped alone, and the columns after
// it are still mapped.
TEST(DataSheets, ColumnTypesAndMismatchedColumns)
{
    const float floats[] = {2.5f, -1.25f};
    const int32_t ints[] = {1, 2};
    const char* texts[] = {"a", "b"};
    cMessage sheet;
    sheet.addShort(wire::sheet::ROWS, 4); // announces more rows than the columns hold
    sheet.addShort(wire::sheet::COLUMNS, 5);
    sheet.addByte(wire::sheet::COLUMN_TYPE_FIRST, 2);
    sheet.addArray(0, floats, TYPE_FLOAT, 2);
    sheet.addByte(wire::sheet::COLUMN_TYPE_FIRST + 1, 3); // unknown type: left out
    sheet.addArray(1, ints, TYPE_INT, 2);
    sheet.addArray(2, ints, TYPE_INT, 2); // no type key: left out
    sheet.addByte(wire::sheet::COLUMN_TYPE_FIRST + 3, 1);
    sheet.addArray(3, texts, TYPE_STRING, 2); // says integers, holds texts: left out
    sheet.addByte(wire::sheet::COLUMN_TYPE_FIRST + 4, 0);
    sheet.addArray(4, texts, TYPE_STRING, 2);
    std::vector<uint8_t> reply = replyWithSheet(3, sheet);

    cDataServer store;
    store.dataMapping(reply.data(), int32_t(reply.size()));
    EXPECT_EQ(store.getSheetRow(3), 4);
    EXPECT_EQ(store.getFloat(3, 0, 0), 2.5f);
    EXPECT_EQ(store.getFloat(3, 1, 0), -1.25f);
    // Row 2 lies within the announced four rows, but the array has only two elements, so no cell
    // is made for it.
    EXPECT_FALSE(store.containsKey("3_2_0"));
    for (int col : {1, 2, 3})
        EXPECT_FALSE(store.containsKey(cDataServer::cellKey(3, 0, col))) << col;
    // Column 4 comes after three dropped columns and still lands under its own number.
    EXPECT_EQ(store.getString(3, 1, 4), "b");
    EXPECT_FALSE(store.containsKey("3_2_4"));
}

TEST(DataSheets, RawCellBytesAndRefill)
{
    // An integer cell holding 00 00 01 2C reads 300.
    std::vector<uint8_t> sheetBytes
        = hex("00002328 03 0001  00002329 03 0001  00002710 02 01  00000000 09 04 0001 0000012C");
    // The sheet is written by hand rather than with addArray, so this checks the byte layout
    // itself and not just that cMessage can read what it wrote.
    cMessage reply;
    reply.addBinary(wire::key::SHEET_FIRST, sheetBytes.data(), int32_t(sheetBytes.size()));
    std::vector<uint8_t> bytes = bytesOf(reply);
    cDataServer store;
    store.dataMapping(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(store.getInt(0, 0, 0), 300);

    // A second reply mapped without a clear replaces the first: no cell keeps pointing into
    // the released copy (the larger reply moves the copy elsewhere).
    const int32_t seven[] = {7, 8};
    cMessage sheet2;
    sheet2.addShort(wire::sheet::ROWS, 2);
    sheet2.addShort(wire::sheet::COLUMNS, 1);
    sheet2.addByte(wire::sheet::COLUMN_TYPE_FIRST, 1);
    sheet2.addArray(0, seven, TYPE_INT, 2);
    cMessage reply2;
    reply2.addString(1, std::string(4000, 'p'));
    reply2.addBinary(wire::key::SHEET_FIRST, sheet2.data(), sheet2.dataOutputLen());
    std::vector<uint8_t> bytes2 = bytesOf(reply2);
    store.dataMapping(bytes2.data(), int32_t(bytes2.size()));
    EXPECT_EQ(store.getInt(0, 0, 0), 7);
    EXPECT_EQ(store.getInt(0, 1, 0), 8);
    EXPECT_EQ(store.getSheetRow(0), 2);
    // Two counts plus two rows of one column.
    EXPECT_EQ(store.size(), 4);

    // A reply without sheets, after the clear, leaves the store empty.
    cMessage bare;
    bare.addInt(1, 1);
    std::vector<uint8_t> bareBytes = bytesOf(bare);
    store.clear();
    store.dataMapping(bareBytes.data(), int32_t(bareBytes.size()));
    EXPECT_TRUE(store.isEmpty());
    EXPECT_EQ(store.getInt(0, 0, 0), -1);

    // A text cell at the very end of the frame read as a number stays inside the store's copy.
    const char* lastTexts[] = {"x", ""};
    cMessage textSheet;
    textSheet.addShort(wire::sheet::ROWS, 2);
    textSheet.addShort(wire::sheet::COLUMNS, 1);
    textSheet.addByte(wire::sheet::COLUMN_TYPE_FIRST, 0);
    textSheet.addArray(0, lastTexts, TYPE_STRING, 2);
    std::vector<uint8_t> textReply = replyWithSheet(1, textSheet);
    store.dataMapping(textReply.data(), int32_t(textReply.size()));
    EXPECT_EQ(store.getString(1, 1, 0), "");
    // The cell exists, so the result is 0 and not the -1 of a missing cell.
    EXPECT_EQ(store.getInt(1, 1, 0), 0);
    EXPECT_EQ(store.getFloat(1, 1, 0), 0.0f);
    EXPECT_EQ(store.getString(1, 0, 0), "x");

    // A number cell read as a text takes the two bytes before it as a length (here 65,535):
    // the text ends with the copy.
    const int32_t lastInts[] = {0xFFFF, 1};
    // Row 0 holds 0xFFFF so that the two bytes just before row 1 are both FF, which is what a text
    // getter takes as the length of row 1.
    cMessage intSheet;
    intSheet.addShort(wire::sheet::ROWS, 2);
    intSheet.addShort(wire::sheet::COLUMNS, 1);
    intSheet.addByte(wire::sheet::COLUMN_TYPE_FIRST, 1);
    intSheet.addArray(0, lastInts, TYPE_INT, 2);
    std::vector<uint8_t> intReply = replyWithSheet(2, intSheet);
    store.dataMapping(intReply.data(), int32_t(intReply.size()));
    EXPECT_EQ(store.getInt(2, 1, 0), 1);
    const std::optional<std::string> asText = store.getString(2, 1, 0);
    ASSERT_TRUE(asText.has_value());
    // Only the four bytes of the last integer remain before the end of the sheet, so the claimed
    // length must be cut to a handful of bytes.
    EXPECT_LE(asText->size(), 8u);

    // The map's own operations.
    int v = 0;
    // put only adds: the second call fails and leaves the first pointer in place. set only changes
    // a key that is already there. The map hands back the very address it was given, so the
    // caller's object has to outlive its entry.
    EXPECT_TRUE(store.put("k", &v));
    EXPECT_FALSE(store.put("k", nullptr));
    EXPECT_EQ(store.get("k"), &v);
    EXPECT_FALSE(store.set("other", &v));
    EXPECT_TRUE(store.remove("k"));
    EXPECT_EQ(store.get("k"), nullptr);
}
