// Hints, the dead-board test and the reshuffle.
#include "BoardFixture.h"

#include <algorithm>
#include <cstdlib>
#include <map>

using namespace boardtest;

namespace {

// Nine tiles in a Latin square: no two equal tiles can be joined.
const std::array<const char*, 6> DEAD_SQUARE
    = {"............", "............", "............", "CAB.........", "BCA.........", "ABC........."};

// Counts the playing cells alone, rows 1 to 6 and columns 1 to 12, so tiles in the ring are left
// out. Comparing the map before and after a reshuffle shows that no tile was lost, added or turned
// into another kind.
std::map<int, int> kinds(const cKovalo& k)
{
    std::map<int, int> h;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 12; ++c)
            if (k.m_arrMap[r][c]->isOccupied())
                ++h[k.m_arrMap[r][c]->m_iType];
    return h;
}

/// Which cells hold tiles, whatever their kinds.
std::array<std::string, 6> shape(const cKovalo& k)
{
    // Letters become '#' and dots stay, so two boards with the same occupied cells compare equal
    // even when their kinds have changed places.
    auto text = boardText(k);
    for (auto& row : text)
        for (char& ch : row)
            if (ch != '.')
                ch = '#';
    return text;
}

} // namespace

TEST_F(BoardTest, HintIsTheLowestLeftmostTileWithItsNearestPartner)
{
    struct Case {
        const char* name;
        std::array<const char*, 6> board;
        int startRow, startCol; // findTwin from this tile; row 0: isEnd over the board
        // Columns come before rows here, while the start tile above is given row first. The first
        // pair is the tile searched from, the second its partner.
        int col1, row1, col2, row2;
    };
    // The board texts list row 6 first and row 1 last. In the straight-partner case the tile at
    // column 3, row 1 has a bent partner 3 columns and 2 rows away, 5 steps, yet the one 7 columns
    // along its own row must win.
    const Case cases[] = {
        {"bottom-left pair wins whatever else",
            {"QRQRQRQRQRQR", "RQRQRQRQRQRQ", "QRQRQRQRQRQR", "RQRQRQRQRQRQ", "XYXYXYXYXYXY", "AAXYXYXYXYXY"}, 0, 0, 1,
            1, 2, 1},
        {"a straight partner beats a nearer bent one",
            {"............", "............", "............", ".....B......", "............", "..B......B.."}, 0, 0, 3,
            1, 10, 1},
        {"at equal distance right beats up",
            {"............", "............", "............", "B...........", "............", "B.B........."}, 0, 0, 1,
            1, 3, 1},
        {"at equal distance left beats up",
            {"............", "............", "............", "..B.........", "............", "B.B........."}, 1, 3, 3,
            1, 1, 1},
        {"the nearer partner wins",
            {"............", "............", "............", "............", "..B.........", "B.B........."}, 1, 3, 3,
            1, 3, 2},
        {"the lowest row is visited first",
            {"............", "............", "L...........", "L...........", "..........KK", "GH.........."}, 0, 0, 11,
            2, 12, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBoard(k(), c.board);
        // Both searches write their find into the same hint fields but report it in opposite
        // senses: isEnd returns false when a move exists, findTwin returns true when the tile has
        // a partner.
        if (c.startRow == 0)
            EXPECT_FALSE(k().isEnd(k().m_arrMap));
        else
            EXPECT_TRUE(k().findTwin(k().m_arrMap, c.startRow, c.startCol));
        EXPECT_EQ(k().m_iHintCol1, c.col1);
        EXPECT_EQ(k().m_iHintRow1, c.row1);
        EXPECT_EQ(k().m_iHintCol2, c.col2);
        EXPECT_EQ(k().m_iHintRow2, c.row2);
    }
}

TEST_F(BoardTest, DeadAndEmptyBoardsLeaveTheHintAlone)
{
    cKovalo& b = k();
    setBoard(b, DEAD_SQUARE);
    // Four different marker values, so a search that fails but still writes to the hint shows up
    // in the checks below.
    b.m_iHintCol1 = 4;
    b.m_iHintRow1 = 5;
    b.m_iHintCol2 = 6;
    b.m_iHintRow2 = 7;
    EXPECT_TRUE(b.isEnd(b.m_arrMap));
    EXPECT_FALSE(b.findTwin(b.m_arrMap, 1, 1));
    EXPECT_FALSE(b.findTwin(b.m_arrMap, 6, 6)) << "an empty cell has no partner";
    // A start tile off the grid must be refused, not used as an index.
    EXPECT_FALSE(b.findTwin(b.m_arrMap, -1, 6));
    EXPECT_EQ(b.m_iHintCol1, 4);
    EXPECT_EQ(b.m_iHintRow2, 7);
    setBoard(b, {"............", "............", "............", "............", "............", "............"});
    EXPECT_TRUE(b.isEnd(b.m_arrMap)) << "an empty board has no move either";
}

TEST_F(BoardTest, FourTilesLeftSwapTheFirstUnequalNeighbours)
{
    cKovalo& b = k();
    // Each tile's equal stands diagonally across the 2x2 block with both corners taken, so no pair
    // can be joined.
    setBoard(b, {"............", "............", "............", "............", "BA..........", "AB.........."});
    // A selected tile goes into the reshuffle to show that none comes out selected.
    b.m_arrMap[2][2]->m_iState = cCell::STATE_SELECTED;
    ASSERT_EQ(b.board().removed(), 68);
    ASSERT_TRUE(b.isEnd(b.m_arrMap));
    srand48(5);
    // The first draw for the seed is noted and the seed set again. If the reshuffle draws nothing,
    // the next lrand48 call gives this same value.
    const long next = lrand48();
    srand48(5);
    EXPECT_TRUE(b.reshuffle());
    EXPECT_EQ(lrand48(), next) << "the four-tiles rule draws nothing";
    // The bottom row turns from AB to BA. Now B stands above B and A above A, so one swap is
    // enough to make both pairs joinable.
    const std::array<std::string, 6> want
        = {"............", "............", "............", "............", "BA..........", "BA.........."};
    EXPECT_EQ(boardText(b), want);
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 12; ++c)
            EXPECT_NE(b.m_arrMap[r][c]->m_iState, cCell::STATE_SELECTED);
    EXPECT_FALSE(b.isEnd(b.m_arrMap));
}

// Nine tiles stand, so the random rounds do the work here. Kinds may change places, but the set of
// kinds and the occupied cells must stay the same, and the selection set beforehand must be gone.
TEST_F(BoardTest, ReshuffleMovesKindsNotCellsAndEndsPlayable)
{
    cKovalo& b = k();
    for (const long seed : {1L, 2L, 3L, 77L}) {
        setBoard(b, DEAD_SQUARE);
        b.m_arrMap[3][3]->m_iState = cCell::STATE_SELECTED;
        ASSERT_TRUE(b.isEnd(b.m_arrMap));
        const auto before = kinds(b);
        const auto where = shape(b);
        srand48(seed);
        EXPECT_TRUE(b.reshuffle());
        EXPECT_FALSE(b.isEnd(b.m_arrMap));
        EXPECT_EQ(kinds(b), before);
        EXPECT_EQ(shape(b), where);
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c)
                EXPECT_EQ(b.m_arrMap[r][c]->m_iState, cCell::STATE_TILE);
    }
}

TEST_F(BoardTest, ReshuffleDrawsAPartnerCellForEveryTile)
{
    // Replays the reshuffle with lrand48 itself on a second board: each tile in row-major order
    // draws a column in 1..12, then a row in 1..6, until the cell holds a tile in another row
    // and another column; rounds repeat until a pair can be joined.
    cKovalo& b = k();
    // Only swap and isEnd are called on this board. Its own reshuffle stays out of it, so the
    // expected result comes from the loop below.
    cKovalo ref;
    for (const long seed : {11L, 12L, 13L}) {
        setBoard(b, DEAD_SQUARE);
        setBoard(ref, DEAD_SQUARE);
        srand48(seed);
        ASSERT_TRUE(b.reshuffle());
        // The draw that follows the reshuffle. The replay must arrive at the same value, which
        // checks the number of draws as well as the final board.
        const long after = lrand48();

        srand48(seed);
        int rounds = 0;
        do {
            ++rounds;
            for (int r = 1; r <= 6; ++r)
                for (int c = 1; c <= 12; ++c) {
                    if (!ref.m_arrMap[r][c]->isOccupied())
                        continue;
                    int r2, c2;
                    // Column first, then row, one draw each, or the sequence drifts apart. The
                    // tile at (1, 1) accepts only (2, 2), (2, 3), (3, 2) and (3, 3), 4 of the 72
                    // cells, so many draws are rejected. Swaps exchange kinds between occupied
                    // cells, so such a cell exists throughout.
                    do {
                        c2 = 1 + static_cast<int>(lrand48() % 12);
                        r2 = 1 + static_cast<int>(lrand48() % 6);
                    } while (!ref.m_arrMap[r2][c2]->isOccupied() || r2 == r || c2 == c);
                    ref.swap(ref.m_arrMap, r, c, r2, c2);
                }
        } while (ref.isEnd(ref.m_arrMap) && rounds < 1000);
        EXPECT_EQ(lrand48(), after) << "seed " << seed;
        EXPECT_EQ(boardText(b), boardText(ref)) << "seed " << seed;
    }
}

// A random partner must lie in another row and another column. With the last tiles in one line no
// such cell exists, so a reshuffle that kept drawing would never return.
TEST_F(BoardTest, ReshuffleEndsOnBoardsItCannotImprove)
{
    struct Case {
        const char* name;
        std::array<const char*, 6> board;
        int removed; // what the board engine believes was removed
        bool playable; // what the reshuffle reports
        bool drawsNone; // no random draws at all
    };
    const Case cases[] = {
        // The reshuffle item on a live board whose last tiles share a row: no tile may move.
        {"two tiles in one row",
            {"............", "............", "............", "A.....A.....", "............", "............"}, 70, true,
            true},
        {"four tiles in one column",
            {"............", "............", ".....A......", ".....B......", ".....B......", ".....A......"}, 68, true,
            true},
        // A resumed campaign forgets how many tiles were removed; the random rounds cannot
        // change this block, which the four-tiles rule would mend in one swap.
        {"four tiles, count unknown",
            {"............", "............", "............", "............", "BA..........", "AB.........."}, 0, true,
            false},
        {"battle map of distinct kinds",
            {"............", "............", "............", "............", "CD..........", "AB.........."}, 68, false,
            true},
        {"empty board",
            {"............", "............", "............", "............", "............", "............"}, 72, false,
            true},
        // The count says four tiles but six stand: the random rounds apply.
        {"count says four, six stand",
            {"............", "............", "............", "CAB.........", "BCA.........", "............"}, 68, true,
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKovalo& b = k();
        setBoard(b, c.board);
        // Set after setBoard, which leaves the count matching its own tiles and would overwrite
        // this one.
        b.board().setRemoved(c.removed);
        const auto before = kinds(b);
        srand48(21);
        const long first = lrand48();
        srand48(21);
        EXPECT_EQ(b.reshuffle(), c.playable);
        // The returned value must agree with a fresh search of the board, also where the reshuffle
        // gives up.
        EXPECT_EQ(b.isEnd(b.m_arrMap), !c.playable);
        EXPECT_EQ(kinds(b), before);
        // Cases with the flag off make no claim about draws, since the random rounds may use many.
        if (c.drawsNone) {
            EXPECT_EQ(lrand48(), first);
        }
    }
}

// With a count of 0 the four tiles would go to the random rounds. The recount finds 4 tiles and
// sets 72 - 4 = 68, and the unchanged next draw shows that the four-tiles rule was taken.
TEST_F(BoardTest, ARestoredBoardRecountsItsTilesForTheFourTilesRule)
{
    cKovalo& b = k();
    setBoard(b, {"............", "............", "............", "............", "BA..........", "AB.........."});
    b.board().setRemoved(0); // as after loading a saved board over a fresh deal
    b.recountRemoved();
    EXPECT_EQ(b.board().removed(), 68);
    EXPECT_EQ(b.countTiles(), 4);
    srand48(9);
    const long next = lrand48();
    srand48(9);
    EXPECT_TRUE(b.reshuffle());
    EXPECT_EQ(lrand48(), next);
    // Index 5 is the bottom row, row 1, which read AB before the swap.
    EXPECT_EQ(boardText(b)[5], "BA..........");
}
