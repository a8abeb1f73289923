// String helpers, random numbers and the millisecond clock of the toolkit.
#include "gamekit/System.h"
#include "gamekit/cGameKit.h"

#include "engine/core/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using gamekit::cGameKit;

// Checks the toolkit's static helpers: tables of inputs and results for the string functions, many
// draws for the random ranges, and a manual clock wherever the result depends on time.
TEST(GameKitSplit, PiecesBetweenDelimiters)
{
    struct Case {
        const char* text;
        char delimiter;
        std::vector<std::string> pieces;
    };
    // Empty pieces at the start or in the middle are kept, but a delimiter at the very end adds
    // none: "1,2," gives two pieces and "," gives one empty piece.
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
        EXPECT_EQ(cGameKit::split(c.text, c.delimiter), c.pieces) << '"' << c.text << '"';
}

TEST(GameKitReplace, EveryOccurrenceOnce)
{
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        const char* expected;
    };
    // An empty search text leaves the input unchanged, and replaced text is not searched again.
    const Case cases[] = {
        {"a b c", " ", "%20", "a%20b%20c"},
        {"a b", "", "x", "a b"},
        {"aaa", "a", "aa", "aaaaaa"}, // a replacement holding the search text does not loop
        {"abcabc", "bc", "", "aa"},
        {"", "a", "b", ""},
        {"  ", " ", "%20", "%20%20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cGameKit::replace(c.text, c.search, c.replacement), c.expected) << c.text;
}

TEST(GameKitRandom, RangesAreInclusiveAndFullyReached)
{
    std::set<int> seen;
    // With 2000 draws over seven values, the chance of one never turning up is negligible.
    for (int i = 0; i < 2000; ++i) {
        int v = cGameKit::getRandom(6);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 6);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 7u);

    seen.clear();
    for (int i = 0; i < 5000; ++i) {
        int v = cGameKit::getRandom(1, 36);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 36);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 36u);
    EXPECT_EQ(cGameKit::getRandom(0), 0);
    EXPECT_EQ(cGameKit::getRandom(5, 5), 5);
    EXPECT_EQ(cGameKit::getRandom(7, 3), 7) << "an empty range is its lower end, not a crash";
    // A negative bound gives 0.
    EXPECT_EQ(cGameKit::getRandom(-4), 0);
}

TEST(GameKitRandom, BothFormsShareOneStreamSeededWithTheSecond)
{
    eng::ManualClock clock;
    eng::ScopedClock scoped(clock);
    clock.setWallSeconds(1'700'000'123);
    // Must follow the setting of the wall time, since the next draw takes its seed from it.
    cGameKit::reseedOnNextCall();

    const int a = cGameKit::getRandom(1, 36);
    const int b = cGameKit::getRandom(785);
    const int c = cGameKit::getRandom(6);

    // Repeats the draws with the same seed and in the same order. Bounds are inclusive, so a
    // maximum of 785 means modulo 786.
    srand48(1'700'000'123);
    EXPECT_EQ(a, 1 + static_cast<int>(lrand48() % 36));
    EXPECT_EQ(b, static_cast<int>(lrand48() % 786));
    EXPECT_EQ(c, static_cast<int>(lrand48() % 7));
}

TEST(GameKitClock, FollowsTheEngineClockAndIgnoresTheWallClock)
{
    eng::ManualClock clock;
    eng::ScopedClock scoped(clock);
    const int64_t t0 = gamekit::System::currentTimeMillis();
    clock.advanceMillis(1500);
    clock.setWallSeconds(0); // someone sets the date back: timers must not notice
    EXPECT_EQ(gamekit::System::currentTimeMillis() - t0, 1500);
}
