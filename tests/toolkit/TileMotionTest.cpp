// The tiles' travel after a change: the moves of the take the pair's slide made, a board a server
// sent after it (the slide's or not), and a reshuffle matched by kind.
#include "toolkit/cTileMotion.h"

#include "board/cKovalo.h"
#include "common/BoardText.h"
#include "toolkit/cBoardView.h"

#include "engine/core/Clock.h"
#include "engine/core/Node.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int W = cKovalo::COLS;

using boardtext::setTiles;

/// One node per cell, tagged column + 14 row, on the cell's corner: the scene's tile sprites.
eng::RefPtr<eng::Node> tiles(const cBoardView& view)
{
    auto layer = eng::makeRef<eng::Node>();
    for (int i = 0; i < cKovalo::CELLS; ++i) {
        auto tile = eng::makeRef<eng::Node>();
        tile->setPosition(float(view.cornerX(i % W)), float(view.cornerY(i / W)));
        layer->addChild(tile, 0, i);
    }
    return layer;
}

std::vector<std::pair<int, int>> movesOf(const cTake& take)
{
    std::vector<std::pair<int, int>> out;
    for (const cTileMove& m : take.slid())
        out.emplace_back(m.from.col + W * m.from.row, m.to.col + W * m.to.row);
    return out;
}

class TileMotionTest : public ::testing::Test {
protected:
    eng::ManualClock clock;
    eng::ScopedClock scoped{clock};
    cKovalo k{cRand48(5)};
    cBoardView view;
    cTileMotion motion;
};

} // namespace

TEST_F(TileMotionTest, ThePlayersPairMovesTheTilesItsSlideMoved)
{
    // Level 3 slides every tile to the left; level 1 slides none.
    for (const int level : {3, 1}) {
        SCOPED_TRACE(level);
        k.dealLevel(level);
        setTiles(k, {"............", "............", "............", "............", "..C..D......", ".A..B..A..BE"});
        motion.remember(k);
        k.onTouchBegan({1, 5});
        k.onTouchBegan({1, 11});
        ASSERT_TRUE(k.m_touchTake && k.m_touchTake->taken);
        const cTake& take = *k.m_touchTake;
        auto layer = tiles(view);
        motion.start(k, view, *layer, take);
        std::vector<std::pair<int, int>> moves = motion.moves();
        std::sort(moves.begin(), moves.end());
        std::vector<std::pair<int, int>> want = movesOf(take);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(moves, want);
        EXPECT_EQ(moves.empty(), level == 1);
        // Each travelling tile starts on the cell it left and ends on its own.
        for (const auto& [from, to] : moves)
            EXPECT_EQ(layer->getChildByTag(to)->getPosition(),
                eng::Vec2(float(view.cornerX(from % W)), float(view.cornerY(from / W))));
        motion.step(cTileMotion::SECONDS, *layer);
        for (const auto& [from, to] : want)
            EXPECT_EQ(layer->getChildByTag(to)->getPosition(),
                eng::Vec2(float(view.cornerX(to % W)), float(view.cornerY(to / W))));
        EXPECT_TRUE(motion.moves().empty());
    }
}

TEST_F(TileMotionTest, ABoardTheServerSentAfterTheOpponentsPairMovesItsTilesFromTheirOldCells)
{
    // The device takes the relayed pair without the slide; the server's slide is the same take
    // with the slide on a copy, and its board comes after.
    struct Case {
        const char* name;
        bool serverReshuffles; ///< the board sent is not the slide's
    };
    for (const Case c : {Case{"the slide's board", false}, Case{"a board of its own", true}}) {
        SCOPED_TRACE(c.name);
        k.dealLevel(2); // every tile slides to the right
        setTiles(k, {"............", "............", "..F.........", ".......G....", "..C..D..DC..", ".A..B..A..BE"});
        const std::vector<std::pair<int, int>> before = [&] {
            std::vector<std::pair<int, int>> out;
            for (int i = 0; i < cKovalo::CELLS; ++i)
                out.emplace_back(k.m_arrMap[i / W][i % W]->m_iType, k.m_arrMap[i / W][i % W]->m_iState);
            return out;
        }();
        motion.remember(k);
        const cPair pair{{2, 6}, {2, 9}};
        cTakeRules relayed;
        relayed.checkPath = relayed.slide = relayed.reshuffleDead = false;
        cBoard server = k.board();
        cTakeRules bySlide = relayed;
        bySlide.slide = true;
        const cTake expected = server.take(pair, bySlide);
        ASSERT_GT(expected.moveCount, 0);
        ASSERT_TRUE(k.board().take(pair, relayed).taken);
        if (c.serverReshuffles)
            server.swap(2, 12, 1, 12); // E and C change places: not what the slide made
        ASSERT_TRUE(k.loadArrayMap(server.map()));

        auto layer = tiles(view);
        motion.start(k, view, *layer, expected);
        const auto moves = motion.moves();
        ASSERT_FALSE(moves.empty());
        if (!c.serverReshuffles) {
            auto sorted = moves, want = movesOf(expected);
            std::sort(sorted.begin(), sorted.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(sorted, want);
        }
        // Every tile travels from a cell that held its kind, no two from the same cell.
        std::vector<int> froms;
        for (const auto& [from, to] : moves) {
            EXPECT_EQ(before[std::size_t(from)].first, k.m_arrMap[to / W][to % W]->m_iType) << from << " -> " << to;
            EXPECT_NE(before[std::size_t(from)].second, cCell::STATE_EMPTY);
            froms.push_back(from);
        }
        std::sort(froms.begin(), froms.end());
        EXPECT_EQ(std::adjacent_find(froms.begin(), froms.end()), froms.end());
        EXPECT_TRUE(motion.isFor(k));
    }
}

TEST_F(TileMotionTest, AReshuffleMovesEachTileFromTheNearestCellThatHeldItsKind)
{
    k.dealLevel(1);
    setTiles(k, {"............", "............", "............", "............", "AB..........", "BA.........."});
    motion.remember(k);
    k.board().swap(1, 1, 1, 2); // the lower A and B change places
    auto layer = tiles(view);
    motion.startReshuffle(k, view, *layer);
    auto moves = motion.moves();
    std::sort(moves.begin(), moves.end());
    // The B now at (1, 1) came from (1, 2), the nearest B; the A at (1, 2) from (1, 1).
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1 + W, 2 + W}, {2 + W, 1 + W}}));
}
