// Settings from the configuration file and the command line.
#include "server/core/Config.h"

#include "server/core/Store.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef KOVALO_VERSION
// Turns the server's settings into a Config, from "key = value" text and from command-line
// arguments, and supplies the help, usage and version texts. Both sources end in applyOne, which
// holds the table of keys, checks each value and writes the field. parseCommandLine splits the
// arguments into pairs, runs the files named by --config through applyConfigText, then applies the
// other options, so the command line wins. Errors travel upwards as text, each level putting its
// own place in front. compareVersions stands apart and orders dotted version texts. The fallback
// here holds when the build defines no KOVALO_VERSION.
#define KOVALO_VERSION "0"
#endif

namespace srv {

// Takes the first usable environment variable and builds the path from it. It neither creates the
// folder nor checks that it exists.
std::string defaultDatabasePath()
{
    // A relative or empty XDG_DATA_HOME is passed over, since it would put the database under the
    // working folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/kovalo-server/kovalo.db";
    // HOME set to just "/" counts as no home, so such a process gets the /var/lib path and not
    // "//.local/share/...".
    if (const char* home = std::getenv("HOME"); home && home[0] == '/' && home[1] != '\0')
        return std::string(home) + "/.local/share/kovalo-server/kovalo.db";
    return "/var/lib/kovalo-server/kovalo.db";
}

namespace {

// Strips blanks at both ends and keeps those inside: for "  a b \r" b is 2 and e is 4, so
// substr(2, 3) gives "a b". Including \r lets files with Windows line ends work.
std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    // A text of blanks alone has no first character to keep. Returning here also guarantees that
    // the search for the last one below finds something.
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Reads a whole decimal number within min..max, both ends included. On any failure `out` keeps its
// old value, so a bad setting leaves the field as it was.
bool parseInt(const std::string& text, int& out, int min, int max)
{
    int v = 0;
    const auto* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    // from_chars stops at the first character that does not fit, so the test of r.ptr refuses
    // "80x". Its error code covers empty text, a leading blank or '+', and numbers too large for
    // an int.
    if (r.ec != std::errc{} || r.ptr != end || v < min || v > max)
        return false;
    out = v;
    return true;
}

std::string resolve(const std::string& path, const std::string& baseDir)
{
    // An empty path stays empty because for several settings that means "none"; joining it to the
    // folder would turn it into a real path. With an empty baseDir the path stays relative to the
    // working folder.
    if (path.empty() || path[0] == '/' || baseDir.empty())
        return path;
    return baseDir + "/" + path;
}

/// One setting by its key; paths are resolved against baseDir.
bool applyOne(
    Config& c, const std::string& key, const std::string& value, const std::string& baseDir, std::string& error)
{
    // Each numeric key returns this result directly, so a failure leaves applyOne with the error
    // already set. The range of max-connections-per-address starts at 0, so its default of -1
    // (derive it from max-connections) holds only while the key is not given.
    auto intValue = [&](int& field, int min, int max) {
        if (!parseInt(value, field, min, max)) {
            error = "bad value for " + key + ": '" + value + "' (expected " + std::to_string(min) + ".."
                + std::to_string(max) + ")";
            return false;
        }
        return true;
    };
    if (key == "bind")
        c.bind = value;
    else if (key == "port")
        return intValue(c.port, 0, 65535);
    else if (key == "http-port")
        return intValue(c.httpPort, -1, 65535);
    else if (key == "database")
        c.database = isPostgresAddress(value) ? value : resolve(value, baseDir);
    else if (key == "redis")
        c.redis = value;
    else if (key == "public-address")
        c.publicAddress = value;
    else if (key == "sheets")
        c.sheets = resolve(value, baseDir);
    else if (key == "latest-version")
        c.latestVersion = value;
    else if (key == "min-version")
        c.minVersion = value;
    else if (key == "store-link")
        c.storeLink = value;
    else if (key == "servers")
        c.servers = value;
    else if (key == "default-country") {
        // The length is tested first so that value[0] and value[1] exist. The casts matter because
        // isalpha is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes.
        if (value.size() != 2 || !std::isalpha(static_cast<unsigned char>(value[0]))
            || !std::isalpha(static_cast<unsigned char>(value[1]))) {
            error = "default-country must be a two-letter code";
            return false;
        }
        // Stored as written; upper and lower case are not changed here.
        c.defaultCountry = value;
    } else if (key == "country-db")
        c.countryDb = resolve(value, baseDir);
    else if (key == "idle-timeout-ms")
        return intValue(c.idleTimeoutMs, 10, 86'400'000);
    else if (key == "web-cache-ms")
        return intValue(c.webCacheMs, 0, 1000);
    else if (key == "score-ceiling")
        return intValue(c.scoreCeiling, 1, 2'147'483'647);
    else if (key == "max-connections")
        return intValue(c.maxConnections, 1, 1'000'000);
    else if (key == "max-connections-per-address")
        return intValue(c.maxConnectionsPerAddress, 0, 1'000'000);
    else if (key == "message-timeout-ms")
        return intValue(c.messageTimeoutMs, 10, 600'000);
    else if (key == "max-web-connections")
        return intValue(c.maxWebConnections, 1, 100'000);
    else if (key == "battle-seconds")
        return intValue(c.battleSeconds, 10, 3600);
    else if (key == "battle-rule")
        return intValue(c.battleRule, 0, 40);
    else if (key == "bot-wait-ms")
        return intValue(c.botWaitMs, 0, 600'000);
    else if (key == "across-wait-ms")
        return intValue(c.acrossWaitMs, 0, 600'000);
    else if (key == "resume-window-ms")
        return intValue(c.resumeWindowMs, 0, 600'000);
    else if (key == "max-rooms")
        return intValue(c.maxRooms, 1, 32'767);
    else if (key == "new-players-per-minute")
        return intValue(c.newPlayersPerMinute, 0, 1'000'000);
    else if (key == "port-file")
        c.portFile = value;
    else if (key == "log-level") {
        // Only these exact lower-case words pass: "INFO" is refused.
        if (value != "debug" && value != "info" && value != "warn" && value != "error") {
            error = "log-level must be debug, info, warn or error";
            return false;
        }
        c.logLevel = value;
    } else {
        // isKnownKey recognises an unknown key by the beginning of this message, so the words
        // "unknown setting" must stay the same in both places. "config" also ends here, so a
        // configuration file cannot name another one.
        error = "unknown setting '" + key + "'";
        return false;
    }
    return true;
}

/// Whether applyOne knows `key` (or it is "config"): an unknown option is named as such, before
/// its value is looked for. Asked of applyOne itself, so that a new setting needs no second list.
bool isKnownKey(const std::string& key)
{
    if (key == "config")
        return true;
    // The trial runs on a throwaway Config with an empty value. For "port" it fails with "bad
    // value for port...", for "redis" it succeeds; both count as known, since only the "unknown
    // setting" message says otherwise.
    Config scratch;
    std::string error;
    applyOne(scratch, key, "", "", error);
    return error.rfind("unknown setting", 0) != 0;
}

} // namespace

// Applies the lines in order and stops at the first bad one, so a later line overrides an earlier
// one with the same key. On failure the settings of the lines before it are already in `config`.
bool applyConfigText(Config& config, const std::string& text, const std::string& baseDir, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so that the number in an error matches the one
        // an editor shows.
        ++number;
        const auto hash = line.find('#');
        // A '#' starts a comment anywhere in the line, so a value in the file cannot contain one.
        // The same value given on the command line is not cut.
        if (hash != std::string::npos)
            line.erase(hash);
        line = trim(line);
        if (line.empty())
            continue;
        // Only the first '=' separates, so a value may contain more of them. Nothing after it
        // gives an empty value: "redis =" clears the setting, while "port =" is a bad number.
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            error = "line " + std::to_string(number) + ": expected key = value";
            return false;
        }
        std::string why;
        if (!applyOne(config, trim(line.substr(0, eq)), trim(line.substr(eq + 1)), baseDir, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

// Collects all options before applying any. --help and --version return as soon as the scan
// reaches them, before a file is opened, but a bad argument further left is reported first.
ConfigResult parseCommandLine(const std::vector<std::string>& args)
{
    ConfigResult result;
    // Split into (key, value) pairs first, so that --config can be applied before the rest.
    std::vector<std::pair<std::string, std::string>> options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            result.action = ConfigResult::Action::Help;
            return result;
        }
        if (a == "--version") {
            result.action = ConfigResult::Action::Version;
            return result;
        }
        // rfind with position 0 looks only at the start of the text, so this is a test for the
        // "--" prefix.
        if (a.rfind("--", 0) != 0) {
            result.action = ConfigResult::Action::Error;
            result.error = "unexpected argument '" + a + "'";
            return result;
        }
        const auto eq = a.find('=');
        // The key is checked before its value is sought, so a mistyped last option is reported as
        // unknown and not as lacking a value. In "--port=80" eq is 6, and substr(2, 4) gives
        // "port".
        if (!isKnownKey(a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2))) {
            result.action = ConfigResult::Action::Error;
            result.error = "unknown option " + a.substr(0, eq);
            return result;
        }
        if (eq != std::string::npos) {
            options.emplace_back(a.substr(2, eq - 2), a.substr(eq + 1));
        } else if (i + 1 < args.size()) {
            // The next argument is the value whatever it looks like, so negative numbers work
            // ("--http-port -1"). Skipping it below keeps it from being read as an option.
            options.emplace_back(a.substr(2), args[i + 1]);
            ++i;
        } else {
            result.action = ConfigResult::Action::Error;
            result.error = "option " + a + " needs a value";
            return result;
        }
    }
    // Several --config files are applied in the order given, each over the last.
    for (const auto& [key, value] : options) {
        if (key != "config")
            continue;
        std::ifstream file(value, std::ios::binary);
        if (!file) {
            result.action = ConfigResult::Action::Error;
            result.error = "cannot read the configuration file " + value;
            return result;
        }
        std::stringstream text;
        text << file.rdbuf();
        const auto slash = value.rfind('/');
        // "conf/server.conf" gives "conf", so "sheets = a.json" in it becomes "conf/a.json". A
        // bare "server.conf" gives an empty folder, and its paths stay relative to the working
        // folder, where the file is.
        const std::string baseDir = slash == std::string::npos ? std::string() : value.substr(0, slash);
        if (!applyConfigText(result.config, text.str(), baseDir, result.error)) {
            result.action = ConfigResult::Action::Error;
            result.error = value + ": " + result.error;
            return result;
        }
    }
    for (const auto& [key, value] : options) {
        if (key == "config")
            continue;
        std::string why;
        // The empty baseDir keeps relative paths on the command line relative to the working
        // folder, unlike those in a file. Of a repeated option the last one wins.
        if (!applyOne(result.config, key, value, std::string(), why)) {
            result.action = ConfigResult::Action::Error;
            result.error = "--" + key + ": " + why;
            return result;
        }
    }
    return result;
}

// The literal is split in two so that the database path for the present environment can be put in
// at run time. Defaults and ranges are written out by hand: a change in Config or applyOne needs
// the same change here.
std::string helpText()
{
    return R"(kovalo-server: the Kovalo game server (WebSocket) and its country web service (HTTP).

Usage: kovalo-server [--config FILE] [--KEY VALUE | --KEY=VALUE]...

Every KEY may also stand in the configuration file as "KEY = VALUE" (one per line, # comments);
the command line wins over the file. Relative paths in the file are relative to the file.

  --config FILE           read settings from FILE first
  --bind ADDRESS          address to listen on (default 127.0.0.1; 0.0.0.0 serves other machines)
  --port N                WebSocket port (default 50001; 0: any free port)
  --http-port N           web service port (default 50002; 0: any free port; -1: off)
  --database PATH|URL     SQLite database file (default $XDG_DATA_HOME/kovalo-server/kovalo.db,
                          else ~/.local/share/kovalo-server/kovalo.db, else
                          /var/lib/kovalo-server/kovalo.db; now )"
        + defaultDatabasePath() + R"(),
                          or a PostgreSQL server as postgresql://USER@HOST:PORT/DB (password
                          from ~/.pgpass or PGPASSWORD)
  --redis HOST:PORT       Redis server shared with the other instances (default none: alone)
  --public-address H:P    this instance's entry for devices (default: bind address and port)
  --sheets PATH           data sheets sent at login (JSON; default none)
  --latest-version V      clients older than V get the store link (default 0.0.0.1)
  --min-version V         clients older than V are told to update (default 0.0.0.0)
  --store-link URL        the store link for older clients
  --servers LIST          server entries announced to clients, "host:port;host:port"
  --default-country CC    country answered when the database has none (default US)
  --country-db PATH       MaxMind-format country database (default none)
  --idle-timeout-ms N     close a connection that sends no whole message for longer (default
                          60000)
  --web-cache-ms N        reuse a web leaderboard answer for N ms, 0..1000 (default 1000)
  --score-ceiling N       refuse campaign scores above N (default 1000000)
  --max-connections N     refuse connections beyond N (default 100000)
  --max-connections-per-address N  connections one address holds, 0: any (default 1/16 of
                          max-connections, at least 16); an eighth of them may be upgrading
  --message-timeout-ms N  an upgrade request or a message, once begun, must be whole within
                          N ms (default 10000)
  --max-web-connections N web service connections at once, 1/16 of them per address (default 1024)
  --battle-seconds N      length of a battle (default 120)
  --battle-rule N         rule number 1..40 of every battle; 0 draws one (default 0)
  --bot-wait-ms N         matchmaking wait before offering the computer (default 20000)
  --across-wait-ms N      matchmaking wait before pairing across instances (default 2000)
  --resume-window-ms N    how long a room waits for a dropped player (default 30000)
  --max-rooms N           battle rooms held at once, 1..32767; more are refused (default 32767)
  --new-players-per-minute N  new players one address may create a minute; 0: any (default 30)
  --port-file PATH        write "<ws port> <http port>" there once listening
  --log-level LEVEL       debug, info, warn or error (default info)
  --help                  print this text and stop
  --version               print the version and stop

SIGINT or SIGTERM stops the server cleanly (exit status 0). Exit status 1: the server cannot
start; 2: a bad command line or configuration file.
)";
}

std::string usageText()
{
    return "usage: kovalo-server [--config FILE] [--KEY VALUE | --KEY=VALUE]...   (kovalo-server --help lists the "
           "keys)\n";
}

std::string versionText()
{
    return std::string("kovalo-server ") + KOVALO_VERSION + "\n";
}

// Splits both texts at the dots and compares part by part, so the first difference decides: "1.10"
// is newer than "1.9" because 10 > 9.
int compareVersions(const std::string& a, const std::string& b)
{
    auto parts = [](const std::string& s) {
        std::vector<long> out;
        std::size_t start = 0;
        while (start <= s.size()) {
            auto dot = s.find('.', start);
            if (dot == std::string::npos)
                dot = s.size();
            long v = 0;
            const auto r = std::from_chars(s.data() + start, s.data() + dot, v);
            // A part counts only when all of it is a number that fits a long: "2b" and an empty
            // part become 0.
            out.push_back(r.ec == std::errc{} && r.ptr == s.data() + dot ? v : 0);
            start = dot + 1;
        }
        return out;
    };
    const auto pa = parts(a), pb = parts(b);
    for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        // The shorter version is filled up with zeros, so "1.2" and "1.2.0" are equal.
        const long x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace srv
