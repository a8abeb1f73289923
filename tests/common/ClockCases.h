// The cases of a game clock that counts whole seconds against a stamp: the level's and the
// battle's count alike (seconds of 1000 ms, the warning in the last ten, the end at 0, the
// surplus of a frame carried to the next second).
#pragma once

#include <limits>
#include <vector>

namespace clocktest {

struct Step {
    int advanceMs;
    int wantTime;
    bool timerSound;
    int wantState; ///< 2: the time ran out
};
struct Case {
    const char* name;
    int startTime;
    std::vector<Step> steps;
};
inline const Case CASES[] = {
    {"a second is 1000 ms", 50, {{999, 50, false, 0}, {1, 49, false, 0}, {1000, 48, false, 0}}},
    {"the warning starts at 10", 11, {{1000, 10, true, 0}, {1000, 9, true, 0}}},
    {"the last second ends it", 1, {{1500, 0, false, 2}}},
    {"a frame's surplus counts toward the next second", 30,
        {{1900, 29, false, 0}, {99, 29, false, 0}, {1, 28, false, 0}}},
    {"a stall of two seconds or more counts one and starts afresh", 30,
        {{60000, 29, false, 0}, {999, 29, false, 0}, {1, 28, false, 0}}},
    {"a damaged time at the bottom of the range stays there", std::numeric_limits<int>::min(),
        {{1001, std::numeric_limits<int>::min(), false, 2}}},
};

} // namespace clocktest
