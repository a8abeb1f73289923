// The computer opponent's pace by tier: the random delays while a tier's budget lasts, the
// fixed ones after it and beyond rule 24, the jitter and the speed-up early in the board.
#include "battle/cBotPace.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

namespace {

/// Delays rounded to milliseconds.
int ms(float seconds)
{
    return int(std::lround(double(seconds) * 1000));
}

TEST(BotPace, FixedTiersJitterAndSpeedUp)
{
    const struct Case {
        int rule;
        int removed;
        std::set<int> delays; ///< every delay the tier can give, in ms
    } cases[] = {
        {25, 0, {4000, 4400}},
        {32, 3, {4000, 4400}}, // fewer than 4 tiles gone: no speed-up
        {32, 8, {3800, 4200}}, // 8 gone: 0.2 s quicker
        {40, 12, {4500, 4900}}, // 12 gone: 0.3 s quicker
        {33, 16, {4800, 5200}}, // 16 gone: no speed-up any more
        {41, 4, {1700, 2100, 2700, 3100}}, // a whole 2 or 3 s, 0.1 quicker
        {1000, 0, {1800, 2200, 2800, 3200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rule " + std::to_string(c.rule) + ", " + std::to_string(c.removed) + " removed");
        std::array<float, 3> budget{32.4f, 46.8f, 61.2f};
        std::set<int> seen;
        for (int i = 0; i < 400; ++i)
            seen.insert(ms(botpace::nextDelay(c.rule, budget, c.removed)));
        EXPECT_EQ(seen, c.delays);
        EXPECT_EQ(budget, (std::array<float, 3>{32.4f, 46.8f, 61.2f})) << "no budget spent";
    }
}

TEST(BotPace, BudgetTiersDrawUntilTheBudgetIsSpentThenUseTheirFixedDelay)
{
    const struct Case {
        int rule;
        std::size_t tier;
        float low, high; ///< random delay before jitter
        float fixed;
    } cases[] = {
        {1, 0, 0.8f, 3.6f, 1.8f},
        {8, 0, 0.8f, 3.6f, 1.8f},
        {9, 1, 1.0f, 4.2f, 2.6f},
        {16, 1, 1.0f, 4.2f, 2.6f},
        {17, 2, 2.0f, 5.6f, 3.4f},
        {24, 2, 2.0f, 5.6f, 3.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("rule " + std::to_string(c.rule));
        std::array<float, 3> budget{32.4f, 46.8f, 61.2f};
        const float full = budget[c.tier];
        float drawn = 0;
        int draws = 0;
        while (budget[c.tier] > 0) {
            const float before = budget[c.tier];
            const float d = botpace::nextDelay(c.rule, budget, 0);
            const float base = before - budget[c.tier]; // what the budget paid
            EXPECT_GE(base, c.low - 1e-4f);
            EXPECT_LT(base, c.high);
            EXPECT_NEAR(std::abs(d - base), 0.2f, 1e-4f) << "the jitter is 0.2 s either way";
            drawn += base;
            ++draws;
            for (std::size_t other = 0; other < 3; ++other) {
                if (other != c.tier) {
                    EXPECT_EQ(budget[other], (std::array<float, 3>{32.4f, 46.8f, 61.2f})[other]);
                }
            }
        }
        EXPECT_GE(drawn, full) << "the last draw overdraws the budget";
        EXPECT_GT(draws, 5);
        // From then on the fixed delay, with the jitter.
        std::set<int> seen;
        for (int i = 0; i < 200; ++i)
            seen.insert(ms(botpace::nextDelay(c.rule, budget, 0)));
        EXPECT_EQ(seen, (std::set<int>{ms(c.fixed - 0.2f), ms(c.fixed + 0.2f)}));
    }
}

TEST(BotPace, TheShortestDelayIsThreeTenthsOfASecond)
{
    std::array<float, 3> budget{1e9f, 1e9f, 1e9f};
    float shortest = 10;
    for (int i = 0; i < 20'000; ++i)
        shortest = std::min(shortest, botpace::nextDelay(1, budget, 12));
    EXPECT_GE(shortest, 0.3f - 1e-5f);
    EXPECT_LT(shortest, 0.35f);
}

} // namespace
