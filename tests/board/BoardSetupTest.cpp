// Dealing campaign boards, loading battle maps, the end-of-board and ring tests, the random source.
#include "BoardFixture.h"

#include "engine/core/Log.h"

#include <cstdlib>
#include <map>
#include <vector>

using namespace boardtest;

namespace {

/// Deals the board of `level`.
void dealLevel(cKovalo& k, int level)
{
    // A fatal assertion returns only from the function it stands in, so a failure here ends this
    // helper while the calling test goes on.
    ASSERT_EQ(k.dealLevel(level), level);
    ASSERT_EQ(k.board().rule(), level);
}

// Counts the playing cells by kind, whatever their state, so it suits full boards. The map is
// ordered by kind, and the band test relies on that when it walks the counts as kinds 0, 1, 2 and
// so on.
std::map<int, int> kindHistogram(const cKovalo& k)
{
    std::map<int, int> h;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 12; ++c)
            ++h[k.m_arrMap[r][c]->m_iType];
    return h;
}

} // namespace

TEST_F(BoardTest, FirstDealIsLevelOneWithAnEmptyRing)
{
    // The campaign's numbers of a new process: tests/campaign.
    cKovalo& b = k();
    // No deal is asked for in this test: the fixture just constructs the board and sets its host,
    // so level one must come from that alone.
    EXPECT_EQ(b.board().rule(), 1);
    EXPECT_FALSE(b.m_bBattle);
    EXPECT_FALSE(b.m_bHintShown);
    // The creation test leaves a hint pair on the first board.
    EXPECT_NE(b.m_iHintCol1, -1);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 14; ++c) {
            const cCell& cell = *b.m_arrMap[r][c];
            EXPECT_EQ(cell.m_iRow, r);
            EXPECT_EQ(cell.m_iCol, c);
            EXPECT_EQ(cell.m_iState, b.isBorder(r, c) ? cCell::STATE_EMPTY : cCell::STATE_TILE) << r << "," << c;
        }
}

TEST_F(BoardTest, EveryDealClearsWhatThePreviousBoardLeft)
{
    // Markers, effects, lines and the path of the last board must not show on the new one. A
    // hint on show stays (a new campaign hides it: tests/campaign).
    using Deal = void (*)(cKovalo&);
    struct Case {
        const char* name;
        Deal deal;
    };
    // 448 bytes are 8 rows of 14 cells with 4 bytes each, the length a battle map needs. The cases
    // run in turn on one board, so the second starts from what the first left.
    const Case cases[] = {
        {"level", [](cKovalo& b) { b.dealLevel(2); }},
        {"battle", [](cKovalo& b) { ASSERT_TRUE(b.setNewBattleGame(std::vector<uint8_t>(448, 2), 3)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKovalo& b = k();
        // -1 means nothing is selected, so any other value serves to show that the deal resets
        // these fields.
        b.m_iSel1Col = b.m_iSel1Row = b.m_iSel2Col = b.m_iSel2Row = 4;
        b.m_touchTake.emplace();
        // The hint pair is known to be joinable, so this yields a real path. Without one, the null
        // check after the deal would prove nothing.
        b.m_pPath = b.checkPath(b.m_arrMap, b.m_iHintRow1, b.m_iHintCol1, b.m_iHintRow2, b.m_iHintCol2);
        ASSERT_NE(b.m_pPath, nullptr);
        b.board().setRemoved(20);
        b.m_bHintShown = true;
        c.deal(b);
        EXPECT_EQ(b.m_iSel1Col, -1);
        EXPECT_EQ(b.m_iSel1Row, -1);
        EXPECT_EQ(b.m_iSel2Col, -1);
        EXPECT_EQ(b.m_iSel2Row, -1);
        EXPECT_FALSE(b.m_touchTake) << "no removal of the last board is left to show";
        EXPECT_EQ(b.m_pPath, nullptr);
        EXPECT_EQ(b.board().removed(), 0);
        EXPECT_TRUE(b.m_bHintShown);
        // Called for its side effect: the search leaves the hint fields on a pair of the board
        // just dealt, and the next round's checkPath reads them.
        b.isEnd(b.m_arrMap);
    }
}

TEST_F(BoardTest, KindCountsPerLevelBand)
{
    struct Band {
        int level;
        std::vector<int> countPerKind; // tiles of kind 0, 1, ...
    };
    // Expands runs of {kinds, tiles per kind} into one count per kind. Level 1 has 36 pairs over
    // 14 kinds: 36 = 2 * 14 + 8, so the first 8 kinds get three pairs (6 tiles) and the other 6
    // get two (4 tiles). Every band must add up to 72 tiles, here 8 * 6 + 6 * 4.
    auto repeat = [](std::initializer_list<std::pair<int, int>> runs) {
        std::vector<int> v;
        for (auto [n, count] : runs)
            v.insert(v.end(), static_cast<size_t>(n), count);
        return v;
    };
    const Band bands[] = {
        {1, repeat({{8, 6}, {6, 4}})},
        {8, repeat({{8, 6}, {6, 4}})},
        {9, repeat({{18, 4}})},
        {16, repeat({{18, 4}})},
        {17, repeat({{12, 4}, {12, 2}})},
        {24, repeat({{12, 4}, {12, 2}})},
        {25, repeat({{6, 4}, {24, 2}})},
        {32, repeat({{6, 4}, {24, 2}})},
        {33, repeat({{36, 2}})},
        {40, repeat({{36, 2}})},
    };
    for (const Band& band : bands) {
        dealLevel(k(), band.level);
        const auto h = kindHistogram(k());
        std::vector<int> got;
        for (auto [kind, n] : h) {
            EXPECT_EQ(kind, static_cast<int>(got.size())) << "kinds are 0..K-1";
            got.push_back(n);
        }
        EXPECT_EQ(got, band.countPerKind) << "level " << band.level;
    }
}

TEST_F(BoardTest, ShuffleDrawsFourValuesPerRoundAndSwapsKindsOnly)
{
    // An independent replay of the deal: pairs p have kind p mod K, then 10000 rounds of four
    // draws exchange the kinds of two playing cells chosen with the moduli 7 and 13.
    for (const int level : {1, 33}) {
        const int kinds = cKovalo::levelKinds(level);
        // The replay below models a single shuffle. The seed must therefore give a deal that
        // already offers a move on both levels, as a dead one would be reshuffled; changing it may
        // call for trying several.
        srand48(4242);
        k().dealLevel(level);
        // The first draw after the deal marks how far the generator has moved; the replay must
        // arrive at the same value.
        const long afterDeal = lrand48();

        int expected[8][14] = {};
        // The two tiles of a pair start side by side. In row 2, columns 5 and 6 both give 6 + 2 =
        // pair 8, which is kind 8 on level 33.
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 12; ++c)
                expected[r][c] = (((r - 1) * 6) + (c - 1) / 2) % kinds;
        srand48(4242);
        for (int round = 0; round < 10000; ++round) {
            // The order of the draws matters: row and column of the first cell, then row and
            // column of the second.
            const int a = static_cast<int>(lrand48() % 10000), b = static_cast<int>(lrand48() % 10000);
            const int c = static_cast<int>(lrand48() % 10000), d = static_cast<int>(lrand48() % 10000);
            const int r1 = a % 7, c1 = b % 13, r2 = c % 7, c2 = d % 13;
            // A remainder of 0 names the ring, so the round swaps nothing. The test comes after
            // all four draws because a skipped round still uses them up; skipping earlier would
            // shift every later round.
            if (r1 == 0 || c1 == 0 || r2 == 0 || c2 == 0)
                continue;
            std::swap(expected[r1][c1], expected[r2][c2]);
        }
        EXPECT_EQ(lrand48(), afterDeal) << "exactly 40000 draws per deal";
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 12; ++c) {
                EXPECT_EQ(k().m_arrMap[r][c]->m_iType, expected[r][c]) << r << "," << c;
                EXPECT_EQ(k().m_arrMap[r][c]->m_iState, cCell::STATE_TILE);
            }
    }
}

TEST_F(BoardTest, LevelSecondsByBandAnd120AboveTheLastLevel)
{
    // Both ends of each band are listed, then levels above 40, which fall back to 120, and levels
    // below 1, which get 0.
    const std::pair<int, int> cases[] = {{1, 120}, {8, 120}, {9, 150}, {16, 150}, {17, 180}, {24, 180}, {25, 210},
        {32, 210}, {33, 240}, {40, 240}, {41, 120}, {1000, 120}, {0, 0}, {-3, 0}};
    for (const auto& [level, seconds] : cases)
        EXPECT_EQ(cBoard::levelSeconds(level), seconds) << "level " << level;
}

TEST_F(BoardTest, EveryFreshDealOffersAMove)
{
    // One kind per pair makes dead deals likely enough on levels 33-40 to show up in a few
    // hundred seeds; such a deal is reshuffled before the player sees it, and the hint fields
    // then point at a real pair of the new board.
    for (const int level : {1, 33, 40}) {
        for (int seed = 1; seed <= 300; ++seed) {
            srand48(seed);
            ASSERT_EQ(k().dealLevel(level), level);
            // isEnd also fills the hint fields, so the two cells compared next belong to this
            // deal.
            ASSERT_FALSE(k().isEnd(k().m_arrMap)) << "level " << level << " seed " << seed;
            const cCell& a = *k().m_arrMap[k().m_iHintRow1][k().m_iHintCol1];
            const cCell& b = *k().m_arrMap[k().m_iHintRow2][k().m_iHintCol2];
            EXPECT_EQ(a.m_iType, b.m_iType);
            EXPECT_EQ(k().countTiles(), cKovalo::PLAYING_CELLS);
            EXPECT_EQ(k().board().removed(), 0);
        }
    }
}

TEST_F(BoardTest, BattleMapsOfWrongLengthAreRefused)
{
    cKovalo& b = k();
    std::vector<uint8_t> map(448);
    // The values wrap at 256 and many exceed 127, starting with 200, so a signed read would show
    // up as a negative number.
    for (size_t i = 0; i < map.size(); ++i)
        map[i] = static_cast<uint8_t>(i * 7 + 200);
    // An earlier test in the same process may have used up the once-only messages; without the
    // reset the count below would depend on test order.
    eng::resetLogOnce();
    eng::LogCapture log;

    const auto before = boardText(b);
    const int rule = b.board().rule();
    for (const size_t size : {size_t{0}, size_t{4}, size_t{447}}) {
        std::vector<uint8_t> shortMap(map.begin(), map.begin() + static_cast<long>(size));
        EXPECT_FALSE(b.loadArrayMap(shortMap)) << size;
        EXPECT_FALSE(b.setNewBattleGame(shortMap, 6)) << size;
        EXPECT_EQ(boardText(b), before);
        EXPECT_EQ(b.board().rule(), rule);
        EXPECT_FALSE(b.m_bBattle);
    }
    // Six calls are refused above, yet just two lines may appear.
    EXPECT_EQ(log.count("refused"), 2) << "each refusal is logged once per process";

    // Longer maps give their first 448 bytes; every byte is read as an unsigned value,
    // ring cells included.
    std::vector<uint8_t> longMap = map;
    longMap.resize(500, 1);
    ASSERT_TRUE(b.loadArrayMap(longMap));
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 14; ++c) {
            // Cells lie row by row, four bytes each: kind, row, column, state. Cell (1,2) starts
            // at byte 64, whose value is (64 * 7 + 200) mod 256 = 136. Its row byte is 143, and
            // the load keeps even that without checking it against the cell's place.
            const size_t i = static_cast<size_t>((r * 14 + c) * 4);
            const cCell& cell = *b.m_arrMap[r][c];
            EXPECT_EQ(cell.m_iType, map[i]);
            EXPECT_EQ(cell.m_iRow, map[i + 1]);
            EXPECT_EQ(cell.m_iCol, map[i + 2]);
            EXPECT_EQ(cell.m_iState, map[i + 3]);
        }
}

TEST_F(BoardTest, BattleDealSetsTheBattleRule)
{
    // The battle's clock starts beside it (tests/battle); the campaign's numbers are not the
    // board's (tests/campaign).
    cKovalo& b = k();
    // Leftovers from a previous game, so that the resets checked below are real changes.
    b.m_iSel1Col = 3;
    b.board().setRemoved(10);
    std::vector<uint8_t> map(448);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 14; ++c) {
            uint8_t* cell = &map[static_cast<size_t>((r * 14 + c) * 4)];
            // Every cell gets its own number, 0 to 111, so a cell loaded into the wrong place
            // would show.
            cell[0] = static_cast<uint8_t>(r * 14 + c);
            cell[1] = static_cast<uint8_t>(r);
            cell[2] = static_cast<uint8_t>(c);
            cell[3] = b.isBorder(r, c) ? 2 : 0;
        }
    ASSERT_TRUE(b.setNewBattleGame(map, 38));
    EXPECT_TRUE(b.m_bBattle);
    EXPECT_EQ(b.board().rule(), 38);
    EXPECT_EQ(b.m_iSel1Col, -1);
    EXPECT_EQ(b.board().removed(), 0);
    EXPECT_EQ(b.m_arrMap[3][5]->m_iType, 3 * 14 + 5);
}

TEST_F(BoardTest, IsWinCountsOnlyThePlayingArea)
{
    cKovalo& b = k();
    setBoard(b, {"............", "............", "............", "............", "............", "...........A"});
    EXPECT_FALSE(b.isWin(b.m_arrMap));
    b.m_arrMap[1][12]->m_iState = cCell::STATE_EMPTY;
    b.m_arrMap[0][5]->m_iState = cCell::STATE_TILE; // the ring does not count
    EXPECT_TRUE(b.isWin(b.m_arrMap));
}

TEST_F(BoardTest, RingCells)
{
    struct Case {
        int row, col;
        bool ring;
    };
    const Case cases[] = {{0, 0, true}, {0, 5, true}, {7, 13, true}, {3, 0, true}, {4, 13, true}, {1, 1, false},
        {6, 12, false}, {3, 7, false}};
    for (const Case& c : cases)
        EXPECT_EQ(k().isBorder(c.row, c.col), c.ring) << c.row << "," << c.col;
    // Inside means the whole 8 by 14 grid with its ring, so the corner (7,13) counts and row 8 or
    // column 14 is the first outside.
    EXPECT_TRUE(cKovalo::myInside(7, 13));
    EXPECT_FALSE(cKovalo::myInside(-1, 3));
    EXPECT_FALSE(cKovalo::myInside(8, 3));
    EXPECT_FALSE(cKovalo::myInside(3, 14));
}

TEST_F(BoardTest, RandomStaysInItsHalfOpenRange)
{
    srand48(99);
    bool sawZero = false, sawTwelve = false;
    for (int i = 0; i < 5000; ++i) {
        const int v = k().random(0, 13);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 13);
        sawZero = sawZero || v == 0;
        sawTwelve = sawTwelve || v == 12;
    }
    // Seeing both 0 and 12 shows that the whole range is reachable, with 13 itself excluded.
    EXPECT_TRUE(sawZero && sawTwelve);
    EXPECT_EQ(k().random(5, 6), 5);
    const long next = lrand48();
    srand48(99);
    // 5000 calls in the loop plus random(5, 6) make 5001 draws: a range with a single value still
    // uses one.
    for (int i = 0; i < 5001; ++i)
        lrand48();
    EXPECT_EQ(lrand48(), next) << "one draw per call";
    srand48(7);
    const long r = lrand48();
    srand48(7);
    EXPECT_EQ(k().random(3, 10), 3 + static_cast<int>(r % 7));
}
