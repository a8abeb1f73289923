// The board's searches against a plain transcription of the rule: breadth-first, four rays in
// lock-step sweeps (right, left, up, down), first contact wins. Many boards, every pair.
#include "BoardFixture.h"

#include <cstdlib>
#include <optional>
#include <vector>

using namespace boardtest;

namespace {

// Checks the board's fast searches against a slow, literal search written for the test.
// PlainSearch::run spreads out from a tile breadth-first, and path and twin use it with different
// tests for a hit. The two tests fill the board at random from fixed seeds, ask both sides the
// same question and require the same points, partner and hint, not just the same yes or no. The
// order of directions therefore matters as much as the reach.
constexpr int DR[4] = {0, 0, 1, -1};
// Read together with the row steps at the same index: index 2 adds 1 to the row, which is up
// because row 1 is the bottom playing row.
constexpr int DC[4] = {1, -1, 0, 0};

struct Cell {
    int row, col;
};

/// The rule as written, step by step, on the board itself.
class PlainSearch {
public:
    explicit PlainSearch(const cKovalo::BoardMap& b)
        : m_b(b)
    {
    }

    // Gives the points as (column, row) from the target back to the start, listing the two ends
    // and the cells where a new ray set out. The result is empty for the same cell twice, an empty
    // cell, different kinds or no join.
    std::vector<std::pair<int, int>> path(int r1, int c1, int r2, int c2)
    {
        if (r1 == r2 && c1 == c2)
            return {};
        const cCell& a = *m_b[r1][c1];
        const cCell& t = *m_b[r2][c2];
        if (!a.isOccupied() || !t.isOccupied() || a.m_iType != t.m_iType)
            return {};
        const auto reached = run(r1, c1, [&](int r, int c) { return r == r2 && c == c2; });
        if (!reached)
            return {};
        std::vector<std::pair<int, int>> out;
        for (Cell x = *reached;; x = m_parent[x.row][x.col]) {
            out.emplace_back(x.col, x.row);
            // Only the start cell carries -2, so the walk back along the parents ends there, after
            // the start itself has been added.
            if (m_parent[x.row][x.col].row == -2)
                break;
        }
        return out;
    }

    std::optional<Cell> twin(int r, int c)
    {
        const cCell& s = *m_b[r][c];
        if (!s.isOccupied())
            return std::nullopt;
        return run(r, c, [&](int rr, int cc) {
            const cCell& x = *m_b[rr][cc];
            // The start matches its own kind, and rays from other cells can run back into it. Its
            // parent is -2 and not -1, so this last condition keeps a tile from being its own
            // twin.
            return x.isOccupied() && x.m_iType == s.m_iType && m_parent[rr][cc].row == -1;
        });
    }

private:
    // In m_parent, -1 means not reached and -2 the start. m_seg holds the number of straight
    // segments used to reach a cell. Cells at 2 still send out rays, and these can hit a target as
    // the third and last segment but add no new cells, so a path has at most two bends.
    template <class Hit> std::optional<Cell> run(int r1, int c1, Hit hit)
    {
        for (auto& row : m_parent)
            for (auto& p : row)
                p = {-1, -1};
        std::vector<Cell> queue{{r1, c1}};
        m_parent[r1][c1] = {-2, -2};
        // Only the start needs a value here: m_seg is read for queued cells alone, and each of
        // those gets its value when it is queued.
        m_seg[r1][c1] = 0;
        for (size_t head = 0; head < queue.size(); ++head) {
            // A copy, because push_back below may move the queue's storage while this cell is
            // still in use.
            const Cell p = queue[head];
            Cell ray[4] = {p, p, p, p};
            bool active[4] = {true, true, true, true};
            // All active rays advance one cell per sweep, so a target one cell down beats one
            // three cells to the right. At equal distance the order of directions decides.
            while (active[0] || active[1] || active[2] || active[3]) {
                for (int d = 0; d < 4; ++d) {
                    if (!active[d])
                        continue;
                    ray[d].row += DR[d];
                    ray[d].col += DC[d];
                    const Cell q = ray[d];
                    // This must come first, since the hit test and the board are indexed with the
                    // same row and column.
                    if (!cKovalo::myInside(q.row, q.col)) {
                        active[d] = false;
                    } else if (hit(q.row, q.col)) {
                        // The hit is tested before the occupied check because the target is itself
                        // a tile and would otherwise just stop the ray. Its parent is stored so
                        // that path can walk back from it.
                        m_parent[q.row][q.col] = p;
                        return q;
                    } else if (m_b[q.row][q.col]->isOccupied()) {
                        active[d] = false;
                    } else if (m_parent[q.row][q.col].row == -1 && m_seg[p.row][p.col] != 2) {
                        // A cell keeps the first parent that reached it. The ray itself goes on
                        // over cells already reached and may find a hit behind them.
                        queue.push_back(q);
                        m_parent[q.row][q.col] = p;
                        m_seg[q.row][q.col] = m_seg[p.row][p.col] + 1;
                    }
                }
            }
        }
        return std::nullopt;
    }

    // A reference, so the board has to outlive the search, and later changes to its cells are
    // seen.
    const cKovalo::BoardMap& m_b;
    Cell m_parent[8][14]{};
    int m_seg[8][14]{};
};

} // namespace

TEST_F(BoardTest, SearchesMatchThePlainRuleOnManyBoards)
{
    cKovalo& b = k();
    long pathsCompared = 0, pathsFound = 0, twinsFound = 0;
    for (long seed = 1; seed <= 60; ++seed) {
        srand48(seed);
        // Few kinds make many candidate partners; the share of empty cells runs from none to
        // nearly all, and a tile now and then stands in the ring.
        const int kinds = 2 + static_cast<int>(seed % 5);
        const int emptyPercent = static_cast<int>((seed * 37) % 100);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 14; ++c) {
                cCell& cell = *b.m_arrMap[r][c];
                // Empty cells get a kind too, so a search that compares kinds without checking for
                // a tile would give a different answer.
                cell.m_iType = static_cast<int>(lrand48() % kinds);
                const bool ring = b.isBorder(r, c);
                const bool empty = ring ? lrand48() % 40 != 0 : lrand48() % 100 < emptyPercent;
                cell.m_iState
                    = empty ? cCell::STATE_EMPTY : (lrand48() % 10 == 0 ? cCell::STATE_SELECTED : cCell::STATE_TILE);
            }
        PlainSearch plain(b.m_arrMap);
        // The 8 by 14 cells are numbered through, ring included: 15 is row 1, column 1. Every pair
        // is tried in both directions, since the path found may depend on the start.
        for (int a = 0; a < 112; ++a)
            for (int z = 0; z < 112; ++z) {
                const int r1 = a / 14, c1 = a % 14, r2 = z / 14, c2 = z % 14;
                if (!b.m_arrMap[r1][c1]->isOccupied() || !b.m_arrMap[r2][c2]->isOccupied())
                    continue;
                const auto want = plain.path(r1, c1, r2, c2);
                const cPathPoint* got = b.checkPath(b.m_arrMap, r1, c1, r2, c2);
                std::vector<std::pair<int, int>> gotPoints;
                // A null result leaves the list empty, which is how the plain search reports that
                // there is no path.
                for (int i = 0; got && i < b.m_iPathCount; ++i)
                    gotPoints.emplace_back(got[i].m_iCol, got[i].m_iRow);
                ASSERT_EQ(gotPoints, want)
                    << "seed " << seed << " from " << r1 << "," << c1 << " to " << r2 << "," << c2;
                ++pathsCompared;
                pathsFound += want.empty() ? 0 : 1;
            }
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 14; ++c) {
                const auto want = plain.twin(r, c);
                // Cleared so that a partner left by an earlier search cannot pass for this one.
                b.m_iHintCol2 = b.m_iHintRow2 = -1;
                ASSERT_EQ(b.findTwin(b.m_arrMap, r, c), want.has_value()) << "seed " << seed << " at " << r << "," << c;
                if (!want)
                    continue;
                ++twinsFound;
                EXPECT_EQ(b.m_iHintCol1, c);
                EXPECT_EQ(b.m_iHintRow1, r);
                EXPECT_EQ(b.m_iHintCol2, want->col) << "seed " << seed << " at " << r << "," << c;
                EXPECT_EQ(b.m_iHintRow2, want->row) << "seed " << seed << " at " << r << "," << c;
            }
    }
    // These floors make sure that the random boards really held joinable pairs, so the test cannot
    // pass on empty comparisons.
    EXPECT_GT(pathsFound, 2000);
    EXPECT_GT(pathsCompared, 10000);
    EXPECT_GT(twinsFound, 1000);
}

TEST_F(BoardTest, DeadBoardTestMatchesThePlainRuleOnManyBoards)
{
    // isEnd and hasMove test pairs without searching; the verdict and the hint isEnd leaves must
    // be those of the plain search from each playing tile in row order.
    cKovalo& b = k();
    int dead = 0, live = 0;
    for (long seed = 1; seed <= 600; ++seed) {
        srand48(seed);
        // From two kinds (every board live) to many (most boards dead), from full to nearly empty.
        const int kinds = 2 + static_cast<int>((seed * 7) % 120);
        const int emptyPercent = static_cast<int>((seed * 53) % 100);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 14; ++c) {
                cCell& cell = *b.m_arrMap[r][c];
                cell.m_iType = static_cast<int>(lrand48() % kinds);
                const bool empty = b.isBorder(r, c) ? lrand48() % 30 != 0 : lrand48() % 100 < emptyPercent;
                cell.m_iState = empty ? cCell::STATE_EMPTY : cCell::STATE_TILE;
            }
        PlainSearch plain(b.m_arrMap);
        std::optional<Cell> start, partner;
        // Only playing cells are tried as the start, though the partner may stand in the ring.
        // Both loops stop at the first hit, because that is the pair isEnd must leave as the hint.
        for (int r = 1; r < 7 && !start; ++r)
            for (int c = 1; c < 13 && !start; ++c)
                if ((partner = plain.twin(r, c)))
                    start = Cell{r, c};
        ASSERT_EQ(b.hasMove(b.m_arrMap), start.has_value()) << "seed " << seed;
        // Cleared between the two calls, so the hint checked below can only come from isEnd.
        b.m_iHintCol1 = b.m_iHintRow1 = b.m_iHintCol2 = b.m_iHintRow2 = -1;
        ASSERT_EQ(b.isEnd(b.m_arrMap), !start) << "seed " << seed;
        if (!start) {
            ++dead;
            continue;
        }
        ++live;
        EXPECT_EQ(b.m_iHintRow1, start->row) << "seed " << seed;
        EXPECT_EQ(b.m_iHintCol1, start->col) << "seed " << seed;
        EXPECT_EQ(b.m_iHintRow2, partner->row) << "seed " << seed;
        EXPECT_EQ(b.m_iHintCol2, partner->col) << "seed " << seed;
    }
    // Both verdicts must turn up often enough, or a search that always gave the same answer could
    // pass.
    EXPECT_GT(dead, 50);
    EXPECT_GT(live, 50);
}
