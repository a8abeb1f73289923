// The server's settings: defaults, then a configuration file, then the command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace srv {

/// The database when none is configured: $XDG_DATA_HOME/kovalo-server/kovalo.db, else
/// $HOME/.local/share/kovalo-server/kovalo.db, else /var/lib/kovalo-server/kovalo.db (a service
/// with no home). Never the working folder.
std::string defaultDatabasePath();

struct Config {
    std::string bind = "127.0.0.1"; ///< address both listeners bind to; 0.0.0.0 serves other machines
    int port = 50001; ///< WebSocket port; 0 lets the kernel choose
    int httpPort = 50002; ///< web service port; 0 lets the kernel choose, -1 turns it off
    std::string database = defaultDatabasePath(); ///< SQLite file, or a "postgresql://" address
    std::string redis; ///< "host:port" of the Redis server shared by instances; empty: alone
    std::string publicAddress; ///< this instance's "host:port" for devices; empty: bind and port
    std::string sheets; ///< data sheets file (JSON); empty: no sheets in the login reply
    std::string latestVersion = "0.0.0.1"; ///< older clients get the store link (key 4)
    std::string minVersion = "0.0.0.0"; ///< older clients get frame 7 (update required)
    std::string storeLink; ///< the link sent with key 4
    std::string servers; ///< announced server entries, "host:port;host:port"
    std::string defaultCountry = "US";
    std::string countryDb; ///< MaxMind-format country database; empty: always the default
    int webCacheMs = 1000; ///< how long a leaderboard page or JSON answer is reused; 0: never
    int idleTimeoutMs = 60'000; ///< a connection that sends no whole message for longer is closed
    int scoreCeiling = 1'000'000; ///< campaign scores above it are refused
    int maxConnections = 100'000; ///< further connections are refused at accept
    /// Game connections one address holds at once (an eighth of them, at least 8, upgrading at
    /// once); -1: max-connections / 16, at least 16; 0: no bound.
    int maxConnectionsPerAddress = -1;
    /// An upgrade request or a message, once begun, must arrive whole within this time.
    int messageTimeoutMs = 10'000;
    int maxWebConnections = 1024; ///< web service connections at once; one address gets 1/16 of them
    int battleSeconds = 120; ///< length of a battle (key 1002)
    int battleRule = 0; ///< rule number 1..40 of every battle; 0 draws one per battle
    int botWaitMs = 20'000; ///< matchmaking wait before the device is told to ask for the computer
    /// Matchmaking pairs a player with one waiting on another instance only after waiting this
    /// long without a partner on its own instance, so that the instances' battles stay on one.
    int acrossWaitMs = 2000;
    int resumeWindowMs = 30'000; ///< how long a room waits for a player who dropped or went away
    int maxRooms = 32'767; ///< battle rooms held at once (ids are shorts); beyond: status 13
    int newPlayersPerMinute = 30; ///< new players one address may create per minute; 0: no bound
    std::string portFile; ///< when set, "<ws port> <http port>" is written there once listening
    std::string logLevel = "info";
    /// Tests and benchmarks only, no setting: every battle's board generator starts as srand48(dealSeed) would
    /// set it; -1 (always outside tests) seeds each battle with 48 bits from getrandom(2).
    int64_t dealSeed = -1;
};

/// What parsing decided: run with the settings, print the help and stop, or stop on an error.
struct ConfigResult {
    enum class Action { Run, Help, Version, Error } action = Action::Run;
    Config config;
    std::string error; ///< for Action::Error: what was wrong, for the user
};

/// Applies "key = value" lines (with '#' comments) to `config`. Relative paths in the file
/// are taken relative to `baseDir`. Returns false and sets `error` on an unknown key or a bad value.
bool applyConfigText(Config& config, const std::string& text, const std::string& baseDir, std::string& error);

/// Parses the command line: --config FILE first (read before the other options, whatever their
/// order), then --key=value or --key value for every key of the file, --help and --version.
ConfigResult parseCommandLine(const std::vector<std::string>& args);

/// The text printed by --help.
std::string helpText();
/// The short usage printed on stderr after a bad command line.
std::string usageText();
/// "kovalo-server 0.1.0".
std::string versionText();

/// Compares dotted version texts numerically ("0.0.0.10" is newer than "0.0.0.9"); missing parts
/// count as 0 and a part that is not a number counts as 0. Negative when a < b.
int compareVersions(const std::string& a, const std::string& b);

} // namespace srv
