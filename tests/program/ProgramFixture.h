// Starting the real programs: a process with its own environment, its output in a file, its
// exit status; a free port from the kernel; the game's settings written before a run.
#pragma once

#include "common/TempDir.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace program {

extern const char* const kGame;
extern const char* const kServer;

/// A started process; the destructor kills it when it still runs.
class Process {
public:
    /// Starts `argv` in `dir` with the environment of this test changed by `env` (a value of
    /// nullopt removes the variable); stdout and stderr go to `output`.
    Process(const std::vector<std::string>& argv, const std::filesystem::path& dir,
        const std::map<std::string, std::optional<std::string>>& env, const std::filesystem::path& output);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return m_pid; }
    /// Waits up to `seconds` for the end; the exit status, or -1 on a signal or time-out (the
    /// process is killed then).
    int wait(double seconds);
    void kill(int signal);

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

struct Result {
    int exitCode = -1;
    std::string out; ///< stdout and stderr together
};

/// Runs to the end (at most `seconds`).
Result run(const std::vector<std::string>& argv, const std::filesystem::path& dir,
    const std::map<std::string, std::optional<std::string>>& env = {}, double seconds = 60);

std::string readFile(const std::filesystem::path& file);
/// A port that was free a moment ago (bound with port 0 and released).
int freePort();
/// Whether 127.0.0.1:`port` accepts a connection now.
bool answers(int port);
/// Polls `condition` every 20 ms for up to `seconds`.
bool waitFor(double seconds, const std::function<bool()>& condition);
/// Writes `values` into the game's settings file in `dataDir`.
void writeSettings(const std::filesystem::path& dataDir, const std::map<std::string, std::string>& values);
/// Whether process `pid` still exists (and is not a zombie).
bool alive(pid_t pid);

/// Whether xvfb-run can give a run a virtual display.
bool haveXvfb();
/// The start of a command line that runs a program on a virtual display of its own, and the
/// environment changes that go with it.
std::vector<std::string> xvfbCommand();
std::map<std::string, std::optional<std::string>> xvfbEnvironment();

} // namespace program
