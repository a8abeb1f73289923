// String helpers, random numbers and the millisecond clock of the toolkit.
#include "kdx/kdxUtils.h"
#include "kdx/System.h"

#include "engine/core/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using kdx::kdxUtils;

// A delimiter closes a piece instead of standing between two. So "1,2," gives two pieces and ","
// gives one empty piece, while an empty text gives none; text after the last delimiter still
// counts as a piece.
TEST(KdxSplit, PiecesBetweenDelimiters)
{
    struct Case {
        const char* text;
        char delimiter;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"1,2,,3", ',', {"1", "2", "", "3"}},
        {"1,2,", ',', {"1", "2"}},
        {"", ',', {}},
        {",", ',', {""}},
        {",a", ',', {"", "a"}},
        {"abc", ',', {"abc"}},
        {"0,0,0,2~1,0,1,2~", '~', {"0,0,0,2", "1,0,1,2"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kdxUtils::split(c.text, c.delimiter), c.pieces) << '"' << c.text << '"';
}

TEST(KdxReplace, EveryOccurrenceOnce)
{
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        const char* expected;
    };
    const Case cases[] = {
        {"a b c", " ", "%20", "a%20b%20c"},
        {"a b", "", "x", "a b"},
        {"aaa", "a", "aa", "aaaaaa"}, // a replacement holding the search text does not loop
        {"abcabc", "bc", "", "aa"},
        {"", "a", "b", ""},
        {"  ", " ", "%20", "%20%20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kdxUtils::replace(c.text, c.search, c.replacement), c.expected) << c.text;
}

TEST(KdxRandom, RangesAreInclusiveAndFullyReached)
{
    std::set<int> seen;
    // With 7 possible values, 2000 draws leave practically no chance of missing one, so a size
    // below 7 means an end of the range is never produced.
    for (int i = 0; i < 2000; ++i) {
        int v = kdxUtils::getRandom(6);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 6);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 7u);

    seen.clear();
    for (int i = 0; i < 5000; ++i) {
        int v = kdxUtils::getRandom(1, 36);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 36);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 36u);
    EXPECT_EQ(kdxUtils::getRandom(0), 0);
    EXPECT_EQ(kdxUtils::getRandom(5, 5), 5);
    // Reversed bounds return the first argument, and a negative single bound gives 0.
    EXPECT_EQ(kdxUtils::getRandom(7, 3), 7) << "an empty range is its lower end, not a crash";
    EXPECT_EQ(kdxUtils::getRandom(-4), 0);
}

TEST(KdxRandom, BothFormsShareOneStreamSeededWithTheSecond)
{
    eng::ManualClock clock;
    eng::ScopedClock scoped(clock);
    clock.setWallSeconds(1'700'000'123);
    // The wall time has to be set before the next draw, because that draw takes its seed from the
    // clock.
    kdxUtils::reseedOnNextCall();

    const int a = kdxUtils::getRandom(1, 36);
    const int b = kdxUtils::getRandom(785);
    const int c = kdxUtils::getRandom(6);

    // The three results are stored before the reference stream starts from the same seed, so
    // restarting it cannot disturb them. The draws below must keep the order used above.
    srand48(1'700'000'123);
    // The remainder is 0 to 35, so adding 1 gives 1 to 36. With a single inclusive bound of 785
    // there are 786 values, hence the modulus 786.
    EXPECT_EQ(a, 1 + static_cast<int>(lrand48() % 36));
    EXPECT_EQ(b, static_cast<int>(lrand48() % 786));
    EXPECT_EQ(c, static_cast<int>(lrand48() % 7));
}

TEST(KdxClock, FollowsTheEngineClockAndIgnoresTheWallClock)
{
    eng::ManualClock clock;
    eng::ScopedClock scoped(clock);
    const int64_t t0 = kdx::System::currentTimeMillis();
    clock.advanceMillis(1500);
    clock.setWallSeconds(0); // someone sets the date back: timers must not notice
    EXPECT_EQ(kdx::System::currentTimeMillis() - t0, 1500);
}
