/*
 * Filters log lines by level and writes them to stderr, or to a sink when one is installed.
 * Logging and changing the settings take g_mutex, so lines from several threads come out one after
 * another; emitLocked does the writing and expects the lock to be held. LogCapture swaps in its
 * own sink and the Debug level, and puts back what it found when it is destroyed.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string_view>

namespace eng {

namespace {

std::mutex g_mutex;
LogSink g_sink;
std::set<std::string, std::less<>> g_onceKeys;

LogLevel initialLevel()
{
    const char* env = std::getenv("KOVALO_LOG");
    return env && std::string_view(env) == "debug" ? LogLevel::Debug : LogLevel::Info;
}
/// Read without the lock by logShown; written under it.
std::atomic<LogLevel> g_level{initialLevel()};

const char* levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warn:
        return "warn";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

void emitLocked(LogLevel level, std::string_view message)
{
    if (level < g_level) {
        return;
    }
    if (g_sink) {
        // The sink runs with g_mutex held. It must not call log() or any other function here that
        // locks, since std::mutex is not recursive.
        g_sink(level, message);
        return;
    }
    // A string_view need not end in a zero byte, so the length goes along as the precision.
    std::fprintf(stderr, "[%s] %.*s\n", levelName(level), static_cast<int>(message.size()), message.data());
}

} // namespace

void log(LogLevel level, std::string_view message)
{
    std::lock_guard lock(g_mutex);
    emitLocked(level, message);
}

bool logOnce(std::string_view key, LogLevel level, std::string_view message)
{
    std::lock_guard lock(g_mutex);
    if (!g_onceKeys.emplace(key).second) {
        return false;
    }
    emitLocked(level, message);
    return true;
}

void resetLogOnce()
{
    std::lock_guard lock(g_mutex);
    g_onceKeys.clear();
}

bool logShown(LogLevel level)
{
    return level >= g_level.load(std::memory_order_relaxed);
}

void setLogLevel(LogLevel level)
{
    std::lock_guard lock(g_mutex);
    g_level = level;
}

void setLogSink(LogSink sink)
{
    std::lock_guard lock(g_mutex);
    g_sink = std::move(sink);
}

struct LogCapture::State {
    LogSink previous;
    LogLevel previousLevel;
    std::vector<std::pair<LogLevel, std::string>> lines;
};

LogCapture::LogCapture()
    : m_state(std::make_unique<State>())
{
    std::lock_guard lock(g_mutex);
    m_state->previous = g_sink;
    m_state->previousLevel = g_level.load();
    g_level = LogLevel::Debug;
    // The sink keeps a bare pointer to the heap-allocated State, which stays put for the capture's
    // lifetime.
    State* state = m_state.get();
    g_sink = [state](LogLevel level, std::string_view message) { state->lines.emplace_back(level, message); };
}

// Restores the sink before m_state is freed, so no line reaches a dead State. Nested captures must
// end in reverse order, or an older sink comes back.
LogCapture::~LogCapture()
{
    {
        std::lock_guard lock(g_mutex);
        g_sink = m_state->previous;
        g_level = m_state->previousLevel;
    }
}

std::vector<std::pair<LogLevel, std::string>> LogCapture::lines() const
{
    std::lock_guard lock(g_mutex);
    return m_state->lines;
}

int LogCapture::count(std::string_view needle) const
{
    std::lock_guard lock(g_mutex);
    int n = 0;
    for (const auto& line : m_state->lines) {
        n += line.second.find(needle) != std::string::npos ? 1 : 0;
    }
    return n;
}

} // namespace eng
