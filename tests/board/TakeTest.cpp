// The board value: dealing by level and battle rule, the board map, and taking a pair with what
// it reports (the path, the tiles the slide moved, the reshuffle, the clear board).
#include "BoardFixture.h"

#include "board/cBoard.h"

#include <map>
#include <string>
#include <vector>

namespace {

using boardtest::kindOf;
using boardtest::letterOf;

/// The playing area as text, the top row (row 6) first, '.' an empty cell.
cBoard boardOf(const std::array<const char*, 6>& rows, int rule = 1)
{
    cBoard b{cRand48(1)};
    for (int i = 0; i < 6; ++i)
        for (int c = 1; c <= 12; ++c) {
            const char ch = rows[static_cast<size_t>(i)][c - 1];
            if (ch == '.')
                continue;
            cCell& cell = b.at(6 - i, c);
            cell.m_iType = kindOf(ch);
            cell.m_iState = cCell::STATE_TILE;
        }
    b.recountRemoved();
    b.setRule(rule);
    return b;
}

std::array<std::string, 6> textOf(const cBoard& b)
{
    std::array<std::string, 6> out;
    for (int i = 0; i < 6; ++i)
        for (int c = 1; c <= 12; ++c) {
            const cCell& cell = b.at(6 - i, c);
            out[static_cast<size_t>(i)] += cell.isOccupied() ? letterOf(cell.m_iType) : '.';
        }
    return out;
}

/// The board before the take with the pair removed and the reported moves applied: it must be
/// the board after the take, tile for tile.
cBoard replay(const cBoard& before, cPair pair, const cTake& take)
{
    cBoard out = before;
    out.at(pair.first).m_iState = cCell::STATE_EMPTY;
    out.at(pair.second).m_iState = cCell::STATE_EMPTY;
    const cBoard taken = out;
    for (const cTileMove& m : take.slid())
        out.at(m.from).m_iState = cCell::STATE_EMPTY;
    for (const cTileMove& m : take.slid()) {
        out.at(m.to).m_iType = taken.at(m.from).m_iType;
        out.at(m.to).m_iState = taken.at(m.from).m_iState;
    }
    return out;
}

} // namespace

TEST(Board, TheBoardEnginesDealOfLevelNIsTheBoardValuesDeal)
{
    // The board engine deals level n as the board value does (the campaign reaches it by winning
    // level n - 1: tests/campaign).
    eng::ManualClock clock;
    eng::ScopedClock scoped{clock};
    for (const int level : {1, 2, 9, 17, 33, 40}) {
        cKovalo k{cRand48(level * 7)};
        k.dealLevel(level);
        cBoard b{cRand48(level * 7)};
        b.deal(level);
        EXPECT_EQ(b.map(), k.board().map()) << "level " << level;
        EXPECT_EQ(b.generator(), k.generator()) << "level " << level;
        EXPECT_EQ(b.rule(), level);
        EXPECT_FALSE(b.isDead());
        EXPECT_EQ(b.countTiles(), cBoard::PLAYING_CELLS);
    }
}

TEST(Board, ABattleRuleDealsItsLevelOrLevelOneAndKeepsTheRule)
{
    struct Case {
        int rule, level;
    };
    for (const Case c : {Case{1, 1}, Case{10, 10}, Case{40, 40}, Case{41, 1}, Case{0, 1}}) {
        cBoard battle{cRand48(5)}, level{cRand48(5)};
        battle.dealBattle(c.rule);
        level.deal(c.level);
        EXPECT_EQ(battle.map(), level.map()) << "rule " << c.rule;
        EXPECT_EQ(battle.rule(), c.rule);
    }
}

TEST(Board, TheMapCarriesEveryCellAndAShortMapIsRefused)
{
    cBoard dealt{cRand48(3)};
    dealt.dealBattle(12);
    const cBoard::Map map = dealt.map();
    EXPECT_EQ(map[(1 * cBoard::COLS + 2) * 4 + 1], 1) << "row byte";
    EXPECT_EQ(map[(1 * cBoard::COLS + 2) * 4 + 2], 2) << "column byte";
    EXPECT_EQ(map[3], cCell::STATE_EMPTY) << "the ring is empty";
    cBoard copy;
    ASSERT_TRUE(copy.loadMap(map));
    EXPECT_EQ(copy.map(), map);
    const std::vector<uint8_t> shortMap(map.begin(), map.end() - 1);
    cBoard untouched;
    const cBoard::Map before = untouched.map();
    EXPECT_FALSE(untouched.loadMap(shortMap));
    EXPECT_EQ(untouched.map(), before);
}

TEST(Board, APairThatCannotBeTakenChangesNothing)
{
    const cBoard start
        = boardOf({"............", "............", "............", "ZZZ.........", "AZB.........", "ZZZ..A.....B"}, 2);
    struct Case {
        const char* name;
        cPair pair;
    };
    const Case cases[] = {
        {"off the grid", {{1, 6}, {1, 14}}},
        {"the same cell", {{1, 6}, {1, 6}}},
        {"an empty cell", {{1, 6}, {1, 5}}},
        {"different kinds", {{1, 6}, {1, 12}}},
        {"walled in", {{2, 1}, {1, 6}}},
    };
    for (const Case& c : cases) {
        cBoard b = start;
        const cTake take = b.take(c.pair);
        EXPECT_FALSE(take.taken) << c.name;
        EXPECT_EQ(take.pathCount, 0) << c.name;
        EXPECT_EQ(take.moveCount, 0) << c.name;
        EXPECT_FALSE(take.reshuffled) << c.name;
        EXPECT_EQ(b.map(), start.map()) << c.name;
        EXPECT_EQ(b.removed(), start.removed()) << c.name;
    }
}

TEST(Board, ATakeReportsThePathAndEveryTileTheSlideMoved)
{
    // Rule 2 slides everything right. The pair leaves a gap in row 1 that B and C close; row 6
    // is full up to its last tile and nothing there moves.
    cBoard b
        = boardOf({"..........DD", "............", "............", "............", "............", "A.A.B.C....."}, 2);
    const cTake take = b.take({{1, 1}, {1, 3}});
    ASSERT_TRUE(take.taken);
    EXPECT_EQ(take.points().size(), 2u);
    EXPECT_EQ(take.path[0], (cPathPoint{3, 1})) << "the second tile first";
    EXPECT_EQ(take.path[1], (cPathPoint{1, 1}));
    EXPECT_EQ(textOf(b)[5], "..........BC");
    const std::vector<cTileMove> moves(take.slid().begin(), take.slid().end());
    EXPECT_EQ(moves, (std::vector<cTileMove>{{{1, 5}, {1, 11}}, {{1, 7}, {1, 12}}}));
    EXPECT_FALSE(take.cleared);
    EXPECT_FALSE(take.reshuffled);
    ASSERT_TRUE(take.hint);
    EXPECT_EQ(*take.hint, (cPair{{6, 11}, {6, 12}}));
    EXPECT_EQ(b.removed(), 72 - 4);
}

TEST(Board, TheReportedMovesRebuildTheBoardForEverySlide)
{
    // For each slide, pairs are taken on a dealt board until it is clear; at every take the
    // board before, the pair and the moves give the board after.
    std::map<cSlide, int> rules;
    for (int rule = 1; rule <= 41; ++rule)
        rules.emplace(cBoard::slideOf(rule), rule);
    ASSERT_EQ(rules.size(), 9u) << "nothing and eight slides";
    for (const auto& [slide, rule] : rules) {
        SCOPED_TRACE(cBoard::nameOf(slide));
        cBoard b{cRand48(rule + 100)};
        b.dealBattle(rule);
        int moved = 0;
        for (int turn = 0; turn < 100; ++turn) {
            const std::optional<cPair> pair = b.hint();
            ASSERT_TRUE(pair) << "turn " << turn;
            const cBoard before = b;
            const cTake take = b.take(*pair);
            ASSERT_TRUE(take.taken);
            moved += take.moveCount;
            if (!take.reshuffled) {
                EXPECT_EQ(textOf(replay(before, *pair, take)), textOf(b)) << "turn " << turn;
            }
            if (take.cleared)
                break;
        }
        EXPECT_TRUE(b.isClear());
        EXPECT_EQ(moved > 0, slide != cSlide::None) << moved;
    }
}

TEST(Board, ADeadBoardIsReshuffledUnlessTheRulesLeaveItToTheServer)
{
    // Taking Z Z leaves the square A B C / B C A / C A B, where no pair can be joined.
    const cBoard start
        = boardOf({"..........ZZ", "............", "............", "CAB.........", "BCA.........", "ABC........."});
    cBoard device = start;
    cTakeRules leaveIt;
    leaveIt.reshuffleDead = false;
    const cTake left = device.take({{6, 11}, {6, 12}}, leaveIt);
    ASSERT_TRUE(left.taken);
    EXPECT_FALSE(left.reshuffled);
    EXPECT_FALSE(left.hint);
    EXPECT_TRUE(device.isDead());

    cBoard server = start;
    const cTake mended = server.take({{6, 11}, {6, 12}});
    EXPECT_TRUE(mended.reshuffled);
    EXPECT_FALSE(mended.stuck);
    EXPECT_FALSE(server.isDead());
    ASSERT_TRUE(mended.hint);
    EXPECT_EQ(mended.hint, server.hint());

    // Without the hint (the server's take) the board and its generator end the same.
    cBoard quiet = start;
    cTakeRules noHint;
    noHint.hint = false;
    const cTake unhinted = quiet.take({{6, 11}, {6, 12}}, noHint);
    EXPECT_TRUE(unhinted.reshuffled);
    EXPECT_FALSE(unhinted.hint);
    EXPECT_EQ(quiet.map(), server.map());
    EXPECT_EQ(quiet.generator(), server.generator());
}

TEST(Board, ClearingTheBoardEndsWithoutAReshuffle)
{
    cBoard b
        = boardOf({"............", "............", "............", "............", "............", "A..........A"});
    const cTake take = b.take({{1, 12}, {1, 1}});
    EXPECT_TRUE(take.taken);
    EXPECT_TRUE(take.cleared);
    EXPECT_FALSE(take.reshuffled);
    EXPECT_TRUE(b.isClear());
}

TEST(Board, ARelayedPairIsTakenWithoutASearchWhileBothTilesStand)
{
    // The server found this pair's path on its board; the device takes it as it is.
    cBoard b
        = boardOf({"............", "............", "............", "ZZZ.........", "AZA.........", "ZZZ........."});
    cTakeRules relayed;
    relayed.checkPath = false;
    relayed.slide = false;
    relayed.reshuffleDead = false;
    const cTake take = b.take({{2, 1}, {2, 3}}, relayed);
    EXPECT_TRUE(take.taken);
    EXPECT_EQ(take.pathCount, 0);
    EXPECT_EQ(textOf(b)[4], ".Z..........");
    EXPECT_FALSE(b.take({{2, 1}, {2, 3}}, relayed).taken) << "gone already";
}

TEST(Board, TwoCopiesOfABoardTakeTheSamePairsAlike)
{
    // What a server replay relies on: a board is a value, and its generator travels with it.
    cBoard a{cRand48(77)};
    a.dealBattle(20);
    cBoard b = a;
    for (int turn = 0; turn < 36; ++turn) {
        const std::optional<cPair> pair = a.hint();
        ASSERT_TRUE(pair);
        const cTake ta = a.take(*pair);
        const cTake tb = b.take(*pair);
        ASSERT_EQ(a.map(), b.map());
        ASSERT_EQ(ta.reshuffled, tb.reshuffled);
        ASSERT_EQ(a.generator(), b.generator());
        if (ta.cleared)
            break;
    }
}
