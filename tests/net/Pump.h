// Drains the main-thread queue until a condition holds, with a bounded wait so that a broken
// client fails the test instead of hanging it.
#pragma once

#include "engine/core/TaskQueue.h"

#include <chrono>
#include <thread>

namespace nettest {

template <class Done> bool pumpUntil(Done done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        eng::mainQueue().drain();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

/// Drains for a while regardless, to show that nothing (more) arrives.
inline void pumpFor(std::chrono::milliseconds span)
{
    pumpUntil([] { return false; }, span);
}

} // namespace nettest
