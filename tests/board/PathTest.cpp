// The connection rule: which path joins two tiles, how it is listed and how it is drawn.
#include "BoardFixture.h"

#include <vector>

using namespace boardtest;

namespace {

using Points = std::vector<std::pair<int, int>>; // (column, row)

Points pointsOf(const cKovalo& k, const cPathPoint* path)
{
    Points out;
    if (!path)
        return out;
    for (int i = 0; i < k.m_iPathCount; ++i)
        out.emplace_back(path[i].m_iCol, path[i].m_iRow);
    return out;
}

const std::array<const char*, 6> FULL_ROW6_ENDS
    = {"AZZZZZZZZZZA", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ"};
const std::array<const char*, 6> FULL_ROW1_ENDS
    = {"ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "AZZZZZZZZZZA"};
const std::array<const char*, 6> FULL_COL12_ENDS
    = {"ZZZZZZZZZZZA", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZA"};

} // namespace

TEST_F(BoardTest, PathsListTheSecondTileFirstAndTheirTurningPoints)
{
    struct Case {
        const char* name;
        std::array<const char*, 6> board;
        int row1, col1, row2, col2;
        Points want;
    };
    const Case cases[] = {
        {"different kinds side by side", FULL_ROW1_ENDS, 1, 1, 1, 2, {}},
        {"side by side",
            {"ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "AAZZZZZZZZZZ"}, 1, 1, 1,
            2, {{2, 1}, {1, 1}}},
        {"through ring row 7", FULL_ROW6_ENDS, 6, 1, 6, 12, {{12, 6}, {12, 7}, {1, 7}, {1, 6}}},
        {"through ring row 0", FULL_ROW1_ENDS, 1, 1, 1, 12, {{12, 1}, {12, 0}, {1, 0}, {1, 1}}},
        {"through ring row 0, other way", FULL_ROW1_ENDS, 1, 12, 1, 1, {{1, 1}, {1, 0}, {12, 0}, {12, 1}}},
        {"through ring column 13", FULL_COL12_ENDS, 1, 12, 6, 12, {{12, 6}, {13, 6}, {13, 1}, {12, 1}}},
        // Both corners empty: the one nearer to the first tile, here in its column.
        {"nearer corner",
            {"............", ".....A......", "............", "............", ".A..........", "............"}, 2, 2, 5,
            6, {{6, 5}, {2, 5}, {2, 2}}},
        // At equal distance the corner in the first tile's row wins.
        {"corner in the first row",
            {"............", ".....A......", "............", "............", "..A.........", "............"}, 2, 3, 5,
            6, {{6, 5}, {6, 2}, {3, 2}}},
        {"same, from the other tile",
            {"............", ".....A......", "............", "............", "..A.........", "............"}, 5, 6, 2,
            3, {{3, 2}, {3, 5}, {6, 5}}},
        // A straight line wins over every bent path, however short.
        {"straight with a gap",
            {"............", "............", "............", "A....A......", "............", "............"}, 3, 1, 3,
            6, {{6, 3}, {1, 3}}},
        // Needs five segments: not joinable although a route exists.
        {"staircase", {"ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZ.AZZZZZZZ", "ZZ..ZZZZZZZZ", "ZA.ZZZZZZZZZ", "ZZZZZZZZZZZZ"},
            2, 2, 4, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBoard(k(), c.board);
        const cPathPoint* path = k().checkPath(k().m_arrMap, c.row1, c.col1, c.row2, c.col2);
        EXPECT_EQ(pointsOf(k(), path), c.want);
        EXPECT_EQ(path == nullptr, c.want.empty());
        if (path) {
            for (int i = k().m_iPathCount; i < 4; ++i)
                ASSERT_TRUE(path[i].m_iCol == 0 && path[i].m_iRow == 0) << "entry " << i;
        }
    }
}

TEST_F(BoardTest, NoPathForSameTileOtherKindEmptyCellOrOffGrid)
{
    setBoard(k(), {"............", "............", "............", "............", "..A...A.....", "..B........."});
    cKovalo& b = k();
    ASSERT_NE(b.checkPath(b.m_arrMap, 2, 3, 2, 7), nullptr) << "the pair itself is joinable";
    struct Case {
        const char* name;
        int row1, col1, row2, col2;
    };
    const Case cases[] = {
        {"same tile", 2, 3, 2, 3},
        {"other kind", 2, 3, 1, 3},
        {"empty target", 2, 3, 2, 5},
        {"ring target", 2, 3, 0, 3},
        {"empty start", 3, 3, 2, 7},
        {"row off grid", -1, 3, 2, 7},
        {"column off grid", 2, 3, 2, 14},
        {"row past the top", 8, 1, 2, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.checkPath(b.m_arrMap, c.row1, c.col1, c.row2, c.col2), nullptr) << c.name;
        EXPECT_EQ(b.m_iPathCount, 0) << c.name;
    }
    // Selected tiles take part like any other, and block like any other.
    b.m_arrMap[2][3]->m_iState = cCell::STATE_SELECTED;
    b.m_arrMap[2][7]->m_iState = cCell::STATE_SELECTED;
    EXPECT_NE(b.checkPath(b.m_arrMap, 2, 3, 2, 7), nullptr);
    b.m_arrMap[2][5]->setInfo(9, 2, 5);
    b.m_arrMap[2][5]->setState(cCell::STATE_SELECTED);
    const cPathPoint* bent = b.checkPath(b.m_arrMap, 2, 3, 2, 7);
    ASSERT_NE(bent, nullptr);
    EXPECT_EQ(b.m_iPathCount, 4);
}

TEST_F(BoardTest, GuardedEntryOfTheComputerOpponent)
{
    setBoard(k(), {"............", "............", "............", "............", "............", "AA.........."});
    cKovalo& b = k();
    struct Case {
        int battleState, col1, row1, col2, row2;
        bool path;
    };
    const Case cases[] = {
        {0, 1, 1, 2, 1, true}, {1, 1, 1, 2, 1, false}, {2, 1, 1, 2, 1, false}, {0, -1, 1, 2, 1, false},
        {0, 1, 1, -1, 1, false}, {0, 1, 1, 1, 2, false}, // column first: (column 1, row 2) is empty
    };
    for (const Case& c : cases) {
        b.m_iBattleState = c.battleState;
        EXPECT_EQ(b.checkGetPoint(c.col1, c.row1, c.col2, c.row2) != nullptr, c.path)
            << c.battleState << " " << c.col1 << "," << c.row1 << " " << c.col2 << "," << c.row2;
    }
}

TEST_F(BoardTest, SegmentsInTheRingArePulledTowardTheBoard)
{
    struct Case {
        const char* name;
        std::array<const char*, 6> board;
        int row1, col1, row2, col2;
        std::array<bool, 3> flags;
        std::array<int, 3> dx, dy;
    };
    const Case cases[] = {
        {"row 7", FULL_ROW6_ENDS, 6, 1, 6, 12, {true, true, true}, {0, 0, 0}, {-8, -8, -8}},
        {"row 0", FULL_ROW1_ENDS, 1, 1, 1, 12, {true, true, true}, {0, 0, 0}, {8, 8, 8}},
        {"column 13", FULL_COL12_ENDS, 1, 12, 6, 12, {true, true, true}, {-8, -8, -8}, {0, 0, 0}},
        {"column 0", {"AZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "AZZZZZZZZZZZ"},
            1, 1, 6, 1, {true, true, true}, {8, 8, 8}, {0, 0, 0}},
        {"one segment",
            {"ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "AAZZZZZZZZZZ"}, 1, 1, 1,
            2, {true, false, false}, {0, 99, 99}, {0, 99, 99}},
        {"one turn inside",
            {"............", ".....A......", "............", "............", "..A.........", "............"}, 2, 3, 5,
            6, {true, true, false}, {0, 0, 99}, {0, 0, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBoard(k(), c.board);
        cKovalo& b = k();
        b.m_iSegDX = {99, 99, 99};
        b.m_iSegDY = {99, 99, 99};
        b.m_bLineB = {true, true, true};
        const cPathPoint* path = b.checkPath(b.m_arrMap, c.row1, c.col1, c.row2, c.col2);
        ASSERT_NE(path, nullptr);
        b.setLines(path, false);
        EXPECT_EQ(b.m_bLineA, c.flags);
        EXPECT_EQ(b.m_iSegDX, c.dx) << "offsets of missing segments are left alone";
        EXPECT_EQ(b.m_iSegDY, c.dy);
        EXPECT_EQ(b.m_bLineB, (std::array<bool, 3>{true, true, true})) << "the other owner's flags stay";
    }
}

TEST_F(BoardTest, ResetLinesClearsOnlyItsOwner)
{
    cKovalo& b = k();
    b.m_bLineA = {true, true, false};
    b.m_bLineB = {true, false, true};
    b.m_iLineTickA = 5;
    b.m_iLineTickB = 7;
    b.resetLines(2222);
    EXPECT_EQ(b.m_bLineA, (std::array<bool, 3>{}));
    EXPECT_EQ(b.m_iLineTickA, 0);
    EXPECT_EQ(b.m_bLineB, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(b.m_iLineTickB, 7);
    b.m_bLineA = {true, true, true};
    b.m_iLineTickA = 3;
    b.resetLines(2223);
    EXPECT_EQ(b.m_bLineB, (std::array<bool, 3>{}));
    EXPECT_EQ(b.m_iLineTickB, 0);
    EXPECT_EQ(b.m_bLineA, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(b.m_iLineTickA, 3);
}

TEST_F(BoardTest, APathTurningAtTheRingCornerDrawsAllItsSegments)
{
    // Only a battle map puts tiles in the ring; then a path can turn at, or end in, (0, 0).
    struct Case {
        const char* name;
        int row2, col2; ///< the second tile (the first stands at row 0, column 1)
        bool cornerTile; ///< a tile of the pair's kind stands at (0, 0) itself
        std::array<bool, 3> flags;
        std::array<int, 2> dx, dy; ///< offsets of segments 1 and 2
    };
    const Case cases[] = {
        {"a turn at the corner", 1, 0, false, {true, true, false}, {8, 8}, {8, 0}},
        {"a tile in the corner", 0, 0, true, {true, false, false}, {8, 99}, {8, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKovalo& b = k();
        setBoard(b, {"ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ"});
        b.m_bBattle = true;
        b.m_iLevel = 1;
        b.m_arrMap[0][1]->m_iType = kindOf('A');
        b.m_arrMap[0][1]->m_iState = cCell::STATE_TILE;
        b.m_arrMap[c.row2][c.col2]->m_iType = kindOf('A');
        b.m_arrMap[c.row2][c.col2]->m_iState = cCell::STATE_TILE;
        b.m_iSegDX = {99, 99, 99};
        b.m_iSegDY = {99, 99, 99};
        b.m_bLineA = {false, false, true};
        tap(b, c.row2, c.col2);
        tap(b, 0, 1);
        ASSERT_NE(b.m_pPath, nullptr);
        EXPECT_EQ(b.m_pPath[1].m_iCol, 0);
        EXPECT_EQ(b.m_pPath[1].m_iRow, 0);
        EXPECT_EQ(b.m_bLineA, c.flags);
        EXPECT_EQ(b.m_iSegDX[0], c.dx[0]);
        EXPECT_EQ(b.m_iSegDY[0], c.dy[0]);
        EXPECT_EQ(b.m_iSegDX[1], c.dx[1]);
        EXPECT_EQ(b.m_iSegDY[1], c.dy[1]);
    }
    // Four points from elsewhere still read (0, 0) as a missing point.
    cKovalo& b = k();
    const cPathPoint fromPeer[4] = {{1, 1}, {2, 1}, {0, 0}, {0, 0}};
    b.setLines(fromPeer, true);
    EXPECT_EQ(b.m_bLineB, (std::array<bool, 3>{true, false, false}));
}
