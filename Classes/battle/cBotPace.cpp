// The computer opponent's pace.
#include "battle/cBotPace.h"

#include "gamekit/cGameKit.h"

#include <cstdlib>

namespace botpace {

namespace {

struct Tier {
    int budget; ///< element of the budget array, or -1
    float base; ///< lowest random delay
    float divisor; ///< lrand48's range over this gives the random part
    float fixed; ///< delay without (or after) the budget
};

Tier tierOf(int rule)
{
    // The divisors are these exact float values: 2^31 / 2.8, 2^31 / 3.2 and 2^31 / 3.6, rounded.
    if (rule <= 8)
        return {0, 0.8f, 766958464.0f, 1.8f};
    if (rule <= 16)
        return {1, 1.0f, 671088704.0f, 2.6f};
    if (rule <= 24)
        return {2, 2.0f, 596523264.0f, 3.4f};
    if (rule <= 32)
        return {-1, 0, 0, 4.2f};
    if (rule <= 40)
        return {-1, 0, 0, 5.0f};
    return {-1, 0, 0, 0}; // above 40: the whole 2 or 3 drawn first
}

} // namespace

float nextDelay(int rule, std::array<float, 3>& budget, int removed)
{
    const int whole = gamekit::cGameKit::getRandom(2, 3);
    const Tier tier = tierOf(rule);
    float delay = rule > 40 ? float(whole) : tier.fixed;
    if (tier.budget >= 0) {
        float& left = budget[std::size_t(tier.budget)];
        if (left > 0) {
            // getRandom above has seeded the generator on its first call of the process.
            delay = tier.base + float(lrand48()) / tier.divisor;
            left -= delay; // may overdraw once; the tier then keeps its fixed delay
        }
    }
    const int jitter = gamekit::cGameKit::getRandom(0, 4);
    delay = float(double(delay) + (jitter == 0 ? -0.2 : 0.2));
    // Early in the board the computer speeds up a little: 4 to 15 tiles gone.
    static constexpr double SPEED_UP[] = {0.0, 0.1, 0.2, 0.3};
    const int quarter = removed / 4;
    if (quarter >= 1 && quarter <= 3)
        delay = float(double(delay) - SPEED_UP[quarter]);
    return delay;
}

} // namespace botpace
