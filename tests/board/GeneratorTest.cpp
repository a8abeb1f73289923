// A board engine with a generator of its own (the server's boards): the same sequence as
// lrand48 for the same seed, so its deals and reshuffles are the very ones a board drawing from
// lrand48 makes, while the process-wide generator stays where it was.
#include "BoardFixture.h"

#include <climits>
#include <cstdlib>
#include <vector>

using namespace boardtest;

namespace {

std::vector<uint8_t> mapOf(const cKovalo& k)
{
    std::vector<uint8_t> m;
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c) {
            const cCell& cell = *k.m_arrMap[r][c];
            m.insert(
                m.end(), {uint8_t(cell.m_iType), uint8_t(cell.m_iRow), uint8_t(cell.m_iCol), uint8_t(cell.m_iState)});
        }
    return m;
}

/// The server's deal of a battle board: the campaign deal of level `level`.
void dealLevel(cKovalo& k, int level)
{
    k.dealLevel(level);
}

} // namespace

TEST(Rand48, GivesTheSequenceOfLrand48ForTheSameSeed)
{
    // Seeds beyond 32 bits and negative ones: srand48 keeps the low 32 bits.
    for (const long seed : {0L, 1L, 42L, -1L, 0x123456789L, LONG_MIN, LONG_MAX}) {
        srand48(seed);
        cRand48 own(seed);
        for (int i = 0; i < 5000; ++i)
            ASSERT_EQ(own.next(), lrand48()) << "seed " << seed << " draw " << i;
    }
}

TEST_F(BoardTest, AnOwnGeneratorDealsAndReshufflesLikeLrand48AndLeavesItAlone)
{
    for (const int level : {1, 10, 33, 40}) {
        for (const long seed : {3L, 4242L}) {
            srand48(seed);
            dealLevel(k(), level);
            const long next = lrand48();

            srand48(777);
            const long untouched = lrand48();
            srand48(777);
            cKovalo own{cRand48(seed)};
            dealLevel(own, level);
            EXPECT_EQ(mapOf(own), mapOf(k())) << "level " << level << " seed " << seed;
            EXPECT_EQ(own.board().rule(), level);
            EXPECT_EQ(lrand48(), untouched) << "the deal drew nothing from lrand48";

            // The reshuffle goes on with the same sequence: both boards drew the same 40000.
            srand48(seed);
            for (int i = 0; i < 40000; ++i)
                lrand48();
            EXPECT_EQ(lrand48(), next);
            srand48(seed);
            for (int i = 0; i < 40000; ++i)
                lrand48();
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 12; ++c) {
                    k().m_arrMap[r][c]->m_iState = cCell::STATE_EMPTY;
                    own.m_arrMap[r][c]->m_iState = cCell::STATE_EMPTY;
                }
            k().recountRemoved();
            own.recountRemoved();
            k().reshuffle();
            own.reshuffle();
            EXPECT_EQ(mapOf(own), mapOf(k())) << "reshuffle, level " << level << " seed " << seed;
        }
    }
}

TEST(OwnGenerator, BoardIsNotDealtAndDrawsNothingForAnEmptyRange)
{
    cKovalo own{cRand48(5)};
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c) {
            EXPECT_EQ(own.m_arrMap[r][c]->m_iRow, r);
            EXPECT_EQ(own.m_arrMap[r][c]->m_iCol, c);
        }
    EXPECT_EQ(own.random(4, 4), 4);
    cRand48 reference(5);
    EXPECT_EQ(own.random(0, 1000), static_cast<int>(reference.next() % 1000)) << "an empty range draws nothing";
}
