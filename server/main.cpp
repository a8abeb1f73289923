// kovalo-server: reads the settings, raises the descriptor limit, serves until SIGINT/SIGTERM.
#include "server/net/Server.h"

#include "engine/core/Log.h"

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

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
    // Every connection is a descriptor: take all that the system allows this process.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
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
