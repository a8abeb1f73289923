// The one source of time for the engine and the game. Production code reads a monotonic clock,
// so a change of the wall clock never stops or races a timer; tests install a ManualClock and
// move time by hand.
#pragma once

#include <atomic>
#include <cstdint>

namespace eng {

class Clock {
public:
    virtual ~Clock() = default;
    /// Milliseconds on a monotonic scale with an arbitrary origin; only differences matter.
    virtual int64_t nowMillis() const = 0;
    /// Microseconds on the same scale as nowMillis.
    virtual int64_t nowMicros() const = 0;
    /// Whole seconds of the wall clock since the Unix epoch (seeding random generators, dates).
    virtual int64_t wallSeconds() const = 0;
};

/// std::chrono::steady_clock for the monotonic reads, the system clock for wallSeconds.
class SteadyClock final : public Clock {
public:
    int64_t nowMillis() const override;
    int64_t nowMicros() const override;
    int64_t wallSeconds() const override;
};

/// Time that moves only when told to. Thread-safe reads, so worker threads may look at it.
class ManualClock final : public Clock {
public:
    explicit ManualClock(int64_t startMillis = 1'000'000, int64_t wallSeconds = 1'767'225'600)
        : m_micros(startMillis * 1000)
        , m_wallBase(wallSeconds)
        , m_wallBaseMicros(startMillis * 1000)
    {
    }

    int64_t nowMillis() const override { return m_micros.load() / 1000; }
    int64_t nowMicros() const override { return m_micros.load(); }
    /// The wall clock moves with the monotonic time, from the value last set.
    int64_t wallSeconds() const override
    {
        return m_wallBase.load() + (m_micros.load() - m_wallBaseMicros.load()) / 1'000'000;
    }

    void advanceMillis(int64_t ms) { m_micros += ms * 1000; }
    void advanceMicros(int64_t us) { m_micros += us; }
    /// Sets the wall clock (the monotonic time is not affected).
    void setWallSeconds(int64_t s)
    {
        m_wallBaseMicros = m_micros.load();
        m_wallBase = s;
    }

private:
    std::atomic<int64_t> m_micros;
    std::atomic<int64_t> m_wallBase;
    std::atomic<int64_t> m_wallBaseMicros;
};

/// The process-wide clock: a SteadyClock unless a test installed another.
Clock& clock();
/// Installs `c` as the process-wide clock (nullptr restores the SteadyClock). The caller keeps
/// ownership and must restore before destroying it.
void setClock(Clock* c);

/// Installs a clock for the lifetime of a scope, then puts back the previous one.
class ScopedClock {
public:
    explicit ScopedClock(Clock& c);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_previous;
};

} // namespace eng
