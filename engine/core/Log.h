// The log: one line per event on stderr, or into a sink that a test installs.
// Thread-safe. "Log once" keeps a damaged file or a hostile peer from flooding the log.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

enum class LogLevel { Debug, Info, Warn, Error };

void log(LogLevel level, std::string_view message);
inline void logDebug(std::string_view m)
{
    log(LogLevel::Debug, m);
}
inline void logInfo(std::string_view m)
{
    log(LogLevel::Info, m);
}
inline void logWarn(std::string_view m)
{
    log(LogLevel::Warn, m);
}
inline void logError(std::string_view m)
{
    log(LogLevel::Error, m);
}

/// Logs `message` the first time `key` is seen in this process; returns whether it logged.
bool logOnce(std::string_view key, LogLevel level, std::string_view message);
/// Forgets the keys of logOnce (tests).
void resetLogOnce();

/// Lines below this level are dropped (default Info; KOVALO_LOG=debug lowers it).
void setLogLevel(LogLevel level);
/// Whether a line of this level would be written: busy code asks before it builds the line.
bool logShown(LogLevel level);

using LogSink = std::function<void(LogLevel, std::string_view)>;
/// Replaces the stderr sink; an empty sink restores it.
void setLogSink(LogSink sink);

/// Collects every line logged while it lives (tests), then restores the previous sink.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::pair<LogLevel, std::string>> lines() const;
    /// Number of captured lines that contain `needle`.
    int count(std::string_view needle) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace eng
