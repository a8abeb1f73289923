// The shift rules: which rule each level or battle rule number picks, and how zones settle.
#include "BoardFixture.h"

#include <map>
#include <string>
#include <vector>

using namespace boardtest;

namespace {

/// One playing row (row 3) or column (column 5) as text, low index first.
void setLine(cKovalo& k, bool row, const std::string& line)
{
    setBoard(k, {"............", "............", "............", "............", "............", "............"});
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '.')
            continue;
        cCell& cell = row ? *k.m_arrMap[3][i + 1] : *k.m_arrMap[i + 1][5];
        cell.m_iType = kindOf(line[i]);
        cell.m_iState = cCell::STATE_TILE;
    }
}

std::string getLine(const cKovalo& k, bool row)
{
    std::string out;
    for (int i = 1; i <= (row ? 12 : 6); ++i) {
        const cCell& cell = row ? *k.m_arrMap[3][i] : *k.m_arrMap[i][5];
        out += cell.isOccupied() ? letterOf(cell.m_iType) : '.';
    }
    return out;
}

} // namespace

TEST_F(BoardTest, ShiftExamplesOfEachRule)
{
    struct Case {
        const char* name;
        int rule;
        bool row; // a row (columns 1..12) or a column (rows 1..6, bottom first)
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"no movement", 1, true, ".A..B......C", ".A..B......C"},
        {"all right", 2, true, ".A..B..C....", ".........ABC"},
        {"all left", 3, true, ".A..B..C...D", "ABCD........"},
        {"all down", 4, false, ".A.B.C", "ABC..."},
        {"all up", 5, false, "A.B...", "....AB"},
        {"apart sideways", 6, true, ".A......B..C", "A.........BC"},
        {"apart sideways, middle", 6, true, ".....AB.....", "A..........B"},
        // The tile from column 9 enters column 6 and stops there, one cell out of its zone;
        // the tile from column 2 stops at 5, out of the zone of columns 1..4.
        {"close in sideways", 7, true, ".A......B..C", "....ABC....."},
        {"close in sideways, tile between zones", 7, true, "A....B.C....", "....ABC....."},
        {"apart vertically", 8, false, "A.B.C.", "AB...C"},
        {"close in vertically", 41, false, "A.B.C.", "..ABC."},
        {"close in vertically, full halves", 0, false, "AB.C.D", ".ABCD."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLine(k(), c.row, c.before);
        k().slide(c.rule);
        EXPECT_EQ(getLine(k(), c.row), c.after);
    }
}

TEST_F(BoardTest, SlideRightPacksEveryRowInOrder)
{
    setBoard(k(), {"AB.C..D.E..F", "............", "G..........H", ".IJKLMNOPQRS", "T.U.V.W.X.Y.", "Z..........."});
    k().slide(10);
    const std::array<std::string, 6> want
        = {"......ABCDEF", "............", "..........GH", ".IJKLMNOPQRS", "......TUVWXY", "...........Z"};
    EXPECT_EQ(boardText(k()), want);
}

TEST_F(BoardTest, RuleNumberPicksTheRule)
{
    // Two probe tiles end in a different place under each of the nine rules. Closing in
    // vertically lifts the lower tile into the upper zone, which then lowers it again.
    struct Spot {
        int row3Col, row4Col, row3Row, row4Row; // where the tiles from (3,5) and (4,9) end
    };
    const std::map<std::string, Spot> ends = {
        {"none", {5, 9, 3, 4}},
        {"right", {12, 12, 3, 4}},
        {"left", {1, 1, 3, 4}},
        {"down", {5, 9, 1, 1}},
        {"up", {5, 9, 6, 6}},
        {"apart sideways", {1, 12, 3, 4}},
        {"close sideways", {5, 6, 3, 4}},
        {"apart vertically", {5, 9, 1, 6}},
        {"close vertically", {5, 9, 3, 3}},
    };
    const char* cycle[8]
        = {"none", "right", "left", "down", "up", "apart sideways", "close sideways", "apart vertically"};
    std::vector<std::pair<int, std::string>> cases;
    for (int level = 1; level <= 40; ++level)
        cases.emplace_back(level, cycle[(level - 1) % 8]);
    // Battle rule numbers outside the cycle: 33..40 have their own tests, other high bits
    // and 0 fall through to the last rule.
    for (int v : {0, 41, 42, 48, 49, 50, 56, 57, 64, 65, 100, -1})
        cases.emplace_back(v, "close vertically");
    for (const auto& [rule, name] : cases) {
        SCOPED_TRACE(testing::Message() << "rule " << rule << " " << name);
        setBoard(k(), {"............", "............", "........X...", "....Y.......", "............", "............"});
        k().slide(rule);
        const Spot& s = ends.at(name);
        EXPECT_EQ(k().m_arrMap[s.row3Row][s.row3Col]->m_iType, kindOf('Y'));
        EXPECT_TRUE(k().m_arrMap[s.row3Row][s.row3Col]->isOccupied());
        EXPECT_EQ(k().m_arrMap[s.row4Row][s.row4Col]->m_iType, kindOf('X'));
        EXPECT_TRUE(k().m_arrMap[s.row4Row][s.row4Col]->isOccupied());
        EXPECT_EQ(tileCount(k()), 2);
    }
}

TEST_F(BoardTest, SelectedTilesSlideWithTheirState)
{
    setLine(k(), true, "A.B.........");
    k().m_arrMap[3][1]->m_iState = cCell::STATE_SELECTED;
    k().slide(2);
    EXPECT_EQ(getLine(k(), true), "..........AB");
    EXPECT_EQ(k().m_arrMap[3][11]->m_iState, cCell::STATE_SELECTED);
    EXPECT_EQ(k().m_arrMap[3][1]->m_iState, cCell::STATE_EMPTY);
    // Rows and columns of the cells stay where they are.
    EXPECT_EQ(k().m_arrMap[3][11]->m_iCol, 11);
}
