/*
 * Reads real time through std::chrono and holds the process-wide clock pointer that clock() hands
 * out, setClock() swaps and ScopedClock saves and puts back.
 */
#include "engine/core/Clock.h"

#include <chrono>

namespace eng {

int64_t SteadyClock::nowMillis() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SteadyClock::nowMicros() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SteadyClock::wallSeconds() const
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

namespace {
SteadyClock g_steady;
std::atomic<Clock*> g_clock{&g_steady};
} // namespace

Clock& clock()
{
    return *g_clock.load();
}

void setClock(Clock* c)
{
    g_clock.store(c ? c : &g_steady);
}

// Scopes nest because each keeps the pointer it replaced, so they must end in reverse order of
// creation.
ScopedClock::ScopedClock(Clock& c)
    : m_previous(g_clock.load())
{
    setClock(&c);
}

ScopedClock::~ScopedClock()
{
    setClock(m_previous);
}

} // namespace eng
