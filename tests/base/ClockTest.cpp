/*
 * Checks the clocks behind eng::clock(): a manual clock stands in for the global one during a
 * scope and moves by explicit calls, while the steady clock may repeat a reading but not run
 * backwards.
 */
#include "engine/core/Clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, ManualClockMovesOnlyWhenTold)
{
    eng::ManualClock manual(5000, 100);
    eng::ScopedClock scope(manual);
    EXPECT_EQ(eng::clock().nowMillis(), 5000);
    manual.advanceMillis(1500);
    EXPECT_EQ(eng::clock().nowMillis(), 6500);
    EXPECT_EQ(eng::clock().nowMicros(), 6'500'000);
    EXPECT_EQ(eng::clock().wallSeconds(), 101); // the wall clock follows the elapsed time
    manual.setWallSeconds(2000);
    // Setting the wall clock drops the 500 ms left over from the first advance; with it, 999 ms
    // more would give 2001.
    manual.advanceMillis(999);
    EXPECT_EQ(eng::clock().wallSeconds(), 2000);
}

TEST(Clock, ScopedClockRestoresThePreviousClock)
{
    eng::Clock* before = &eng::clock();
    {
        eng::ManualClock manual;
        eng::ScopedClock scope(manual);
        EXPECT_EQ(&eng::clock(), &manual);
    }
    EXPECT_EQ(&eng::clock(), before);
}

TEST(Clock, SteadyClockNeverGoesBack)
{
    eng::SteadyClock steady;
    int64_t last = steady.nowMicros();
    for (int i = 0; i < 1000; ++i) {
        int64_t now = steady.nowMicros();
        ASSERT_GE(now, last);
        last = now;
    }
}

} // namespace
