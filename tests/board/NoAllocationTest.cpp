// The searches and rules run inside a frame: none of them may allocate once the board exists.
#include "BoardFixture.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Off except while a measured call runs, so allocations by the test framework and the setup don't
// count.
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

// malloc(0) may return null, which would look like a failure here, so an empty request asks for
// one byte.
void* allocate(std::size_t n)
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Replaces the global operator for the whole test program, so allocations inside the board's own
// sources and the standard library are counted too.
void* operator new(std::size_t n)
{
    return allocate(n);
}
void* operator new[](std::size_t n)
{
    return allocate(n);
}
// The memory comes from malloc, so each replaced delete must hand it to free.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

using namespace boardtest;

namespace {

/// Counts the allocations made by `f`.
template <class F> long allocationsOf(F&& f)
{
    g_allocations = 0;
    g_counting = true;
    f();
    g_counting = false;
    return g_allocations.load();
}

} // namespace

TEST(BoardAllocation, SearchesAndRulesAllocateNothing)
{
    auto owner = std::make_unique<cKovalo>();
    cKovalo& b = *owner;
    // Without this check a counter that never ran would let the zeros below pass.
    ASSERT_GT(allocationsOf([] { delete new int(1); }), 0) << "the counter works";

    srand48(8);
    EXPECT_EQ(allocationsOf([&] {
        for (int level = 1; level <= 40; ++level) {
            b.dealLevel(level);
            // Refreshes the hint that checkPath and checkGetPoint use below. The first takes rows
            // before columns, the second columns before rows.
            b.isEnd(b.m_arrMap);
            b.checkPath(b.m_arrMap, b.m_iHintRow1, b.m_iHintCol1, b.m_iHintRow2, b.m_iHintCol2);
            b.checkPath(b.m_arrMap, 1, 1, 6, 12);
            b.findTwin(b.m_arrMap, 3, 3);
            b.slide(level);
            b.checkGetPoint(b.m_iHintCol1, b.m_iHintRow1, b.m_iHintCol2, b.m_iHintRow2);
        }
    }),
        0);

    // Whole touches: select, wrong pair, removal with shift, a dead board and its reshuffle.
    setBoard(b, {"..........ZZ", "............", "............", "CAB.........", "BCA.........", "ABC........."});
    b.board().setRule(8);
    // Built before counting starts, because the vector itself allocates.
    std::vector<uint8_t> map(448, 2);
    EXPECT_EQ(allocationsOf([&] {
        tap(b, 1, 1);
        tap(b, 1, 2);
        tap(b, 6, 11);
        tap(b, 6, 12);
        // Three tiles of each kind can lose only one pair each, so three unequal tiles remain and
        // the limit of 30 ends the loop. Once no move is left, isEnd keeps the old hint and the
        // taps repeat on those cells.
        for (int i = 0; i < 30 && !b.isWin(b.m_arrMap); ++i) {
            b.isEnd(b.m_arrMap);
            tap(b, b.m_iHintRow1, b.m_iHintCol1);
            tap(b, b.m_iHintRow2, b.m_iHintCol2);
        }
        b.reshuffle();
        b.loadArrayMap(map);
        b.setNewBattleGame(map, 7);
    }),
        0);
    EXPECT_TRUE(b.m_bBattle);
}
