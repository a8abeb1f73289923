// The connection rule: which path joins two tiles, how it is listed and how it is drawn.
#include "BoardFixture.h"

#include <vector>

using namespace boardtest;

namespace {

using Points = std::vector<std::pair<int, int>>; // (column, row)

// Turns a path into comparable pairs. A null path gives an empty list, so a case can expect "no
// path" as {}. The length comes from m_iPathCount, so this must run before the next checkPath on
// the same board.
Points pointsOf(const cKovalo& k, const cPathPoint* path)
{
    Points out;
    if (!path)
        return out;
    for (int i = 0; i < k.m_iPathCount; ++i)
        out.emplace_back(path[i].m_iCol, path[i].m_iRow);
    return out;
}

// The play area is completely filled, so the two A tiles at the ends of row 6 can meet only
// through the empty ring around it: rows 0 and 7, columns 0 and 13.
const std::array<const char*, 6> FULL_ROW6_ENDS
    = {"AZZZZZZZZZZA", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ"};
const std::array<const char*, 6> FULL_ROW1_ENDS
    = {"ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "AZZZZZZZZZZA"};
// Here the pair stands at rows 1 and 6 of column 12, so the short way out is column 13.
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
    // Proves the starting pair good, so that each null below comes from the one thing its case
    // changes. It also leaves a count of 2 behind, which the first failure has to reset.
    ASSERT_NE(b.checkPath(b.m_arrMap, 2, 3, 2, 7), nullptr) << "the pair itself is joinable";
    struct Case {
        const char* name;
        int row1, col1, row2, col2;
    };
    // The grid spans rows 0..7 and columns 0..13, so -1, 8 and 14 are just outside it. The ring
    // target is inside but empty.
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
    // A tile of another kind between the pair, selected as well, closes the straight line along
    // row 2.
    b.m_arrMap[2][5]->setInfo(9, 2, 5);
    b.m_arrMap[2][5]->setState(cCell::STATE_SELECTED);
    const cPathPoint* bent = b.checkPath(b.m_arrMap, 2, 3, 2, 7);
    ASSERT_NE(bent, nullptr);
    // Two turns: the B at row 1, column 3 blocks the way down, so the detour runs above row 2.
    EXPECT_EQ(b.m_iPathCount, 4);
}

TEST_F(BoardTest, GuardedEntryOfTheComputerOpponent)
{
    setBoard(k(), {"............", "............", "............", "............", "............", "AA.........."});
    cKovalo& b = k();
    // Whether the battle still goes on is the battle scene's to check first.
    struct Case {
        int col1, row1, col2, row2;
        bool path;
    };
    const Case cases[] = {
        {1, 1, 2, 1, true}, {-1, 1, 2, 1, false}, {1, 1, -1, 1, false},
        {1, 1, 1, 2, false}, // column first: (column 1, row 2) is empty
    };
    for (const Case& c : cases) {
        EXPECT_EQ(b.checkGetPoint(c.col1, c.row1, c.col2, c.row2) != nullptr, c.path)
            << c.col1 << "," << c.row1 << " " << c.col2 << "," << c.row2;
    }
}

TEST_F(BoardTest, APathCanTurnAtOrEndInTheRingCornerOfABattleMap)
{
    // Only a battle map puts tiles in the ring; then a path can turn at, or end in, (0, 0).
    struct Case {
        const char* name;
        int row2, col2; ///< the tile touched first (the other stands at row 0, column 1)
        bool cornerTile; ///< a tile of the pair's kind stands at (0, 0) itself
        std::vector<std::pair<int, int>> points; ///< (column, row), the tile touched last first
    };
    const Case cases[] = {
        {"a turn at the corner", 1, 0, false, {{1, 0}, {0, 0}, {0, 1}}},
        {"a tile in the corner", 0, 0, true, {{1, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKovalo& b = k();
        setBoard(b, {"ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ", "ZZZZZZZZZZZZ"});
        b.m_bBattle = true;
        b.board().setRule(1);
        b.m_arrMap[0][1]->m_iType = kindOf('A');
        b.m_arrMap[0][1]->m_iState = cCell::STATE_TILE;
        b.m_arrMap[c.row2][c.col2]->m_iType = kindOf('A');
        b.m_arrMap[c.row2][c.col2]->m_iState = cCell::STATE_TILE;
        tap(b, c.row2, c.col2);
        tap(b, 0, 1);
        ASSERT_NE(b.m_pPath, nullptr);
        std::vector<std::pair<int, int>> points;
        for (int i = 0; i < b.m_iPathCount; ++i)
            points.emplace_back(b.m_pPath[i].m_iCol, b.m_pPath[i].m_iRow);
        EXPECT_EQ(points, c.points);
    }
}
