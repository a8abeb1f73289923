// kovalo-server: reads the settings, raises the descriptor limit, serves until SIGINT/SIGTERM.
#include "server/net/Server.h"

#include "engine/core/Log.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

/// Descriptors the server needs besides its WebSocket and web service connections: the
/// listeners, the database and its journal, the event loop's own, and some to spare.
constexpr rlim_t DESCRIPTORS_OF_ITS_OWN = 76;

} // namespace

int main(int argc, char** argv)
{
    const auto parsed = srv::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.action == srv::ConfigResult::Action::Help) {
        std::fputs(srv::helpText().c_str(), stdout);
        return 0;
    }
    if (parsed.action == srv::ConfigResult::Action::Version) {
        std::fputs(srv::versionText().c_str(), stdout);
        return 0;
    }
    if (parsed.action == srv::ConfigResult::Action::Error) {
        std::fprintf(stderr, "kovalo-server: %s\n%s", parsed.error.c_str(), srv::usageText().c_str());
        return 2;
    }
    // The default database lives in a folder of its own that may not exist yet.
    if (parsed.config.database == srv::defaultDatabasePath()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(parsed.config.database).parent_path(), ec);
    }
    // Every connection is a descriptor: take all that the system allows this process, and say
    // so when that is fewer than the connection limits need.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        if (limit.rlim_cur < limit.rlim_max) {
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_NOFILE, &limit);
            getrlimit(RLIMIT_NOFILE, &limit);
        }
        const rlim_t besides = rlim_t(std::max(parsed.config.maxWebConnections, 0)) + DESCRIPTORS_OF_ITS_OWN;
        const rlim_t needed = rlim_t(parsed.config.maxConnections) + besides;
        if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed)
            eng::logWarn("the descriptor limit is " + std::to_string(limit.rlim_cur) + ", max-connections "
                + std::to_string(parsed.config.maxConnections) + " with max-web-connections "
                + std::to_string(parsed.config.maxWebConnections) + " needs " + std::to_string(needed)
                + ": connections beyond about "
                + std::to_string(limit.rlim_cur > besides ? limit.rlim_cur - besides : 0)
                + " fail at accept (raise the hard limit: ulimit -Hn, LimitNOFILE)");
        // The descriptor table grown to its full size now, while the process has one thread:
        // grown later by accept, with the store's thread running, each doubling waits for the
        // kernel (an RCU grace period, milliseconds) and every battle of the instance with it.
        const rlim_t usable = limit.rlim_cur == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_cur);
        if (usable > 3 && usable <= rlim_t(INT_MAX)) {
            if (const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC); probe >= 0) {
                if (const int top = ::fcntl(probe, F_DUPFD_CLOEXEC, int(usable - 1)); top >= 0)
                    ::close(top);
                ::close(probe);
            }
        }
    }
    srv::Server server(parsed.config);
    // Before start: from the moment it listens, a SIGTERM must give the clean stop.
    server.handleSignals();
    std::string error;
    if (!server.start(error)) {
        eng::logError("kovalo-server: " + error);
        return 1;
    }
    server.run(true);
    return 0;
}
