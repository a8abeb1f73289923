// Desktop platform shell (Linux and other POSIX systems).
#include "engine/platform/DesktopPlatformShell.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>
#include <utility>

// Answers the platform queries from locale variables, the network interfaces and an id file, and
// hands links to an external opener program. Link requests all pass through open(), which checks
// the link before the launcher gets it. The constructor fills in a missing environment reader or
// launcher, so later code calls both without testing for empty. The device id file and the
// analytics log share the data folder, and both writers create it on demand. An id is cached in
// m_deviceId only after it has been read from disk.
extern char** environ;

namespace eng {

namespace {

// Accepts exactly 32 hex digits of either case, the length newDeviceId() builds from four groups
// of eight. The empty line that a missing file gives fails here too, so getPhoneUID() handles
// missing and damaged files alike.
bool isHexId(std::string_view s)
{
    if (s.size() != 32)
        return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string newDeviceId()
{
    std::random_device rd;
    std::string id;
    for (int i = 0; i < 4; ++i) {
        // Eight digits and the terminating null. The zero padding matters: 0x2a becomes
        // "0000002a", so the id always passes isHexId().
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(rd()));
        id += part;
    }
    return id;
}

std::string readFirstLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    if (in)
        std::getline(in, line);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    return line;
}

/// Analytics fields are free text from the game: tabs, line breaks and other control
/// characters become spaces so that one event stays one line of the log.
std::string oneLine(std::string_view s)
{
    std::string out(s);
    // Compared as unsigned, because UTF-8 bytes from 0x80 up are negative in a signed char and
    // would otherwise be replaced as well.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return out;
}

std::string findInPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    // With "/usr/bin:/bin" (size 13) the entries start at 0 and 9; the last one ends at 13, which
    // sets start to 14 and ends the loop.
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string dir = dirs.substr(start, end - start);
        // An empty entry traditionally means the current directory; skipping it keeps such entries
        // from starting a program out of the working folder.
        if (!dir.empty()) {
            std::string candidate = dir + "/" + program;
            if (access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

} // namespace

DesktopPlatformShell::DesktopPlatformShell(Options options)
    : m_options(std::move(options))
{
    if (!m_options.env)
        m_options.env = [](const char* name) -> const char* { return std::getenv(name); };
    if (!m_options.launcher)
        m_options.launcher = &DesktopPlatformShell::spawnDetached;
}

std::string DesktopPlatformShell::languageOfLocale(std::string_view locale)
{
    // Without a separator, end is npos and the whole value is taken. "pt-BR" is cut to "pt", and
    // "C.UTF-8" to "c", which the test below maps to English.
    std::size_t end = locale.find_first_of("_.@-");
    std::string lang(locale.substr(0, end));
    for (char& c : lang)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lang == "c" || lang == "posix")
        return "en";
    if (lang.size() < 2 || lang.size() > 3)
        return {};
    for (char c : lang)
        if (c < 'a' || c > 'z')
            return {};
    return lang;
}

std::string DesktopPlatformShell::getPhoneLanguage()
{
    // The same precedence as the C library: LC_ALL over LC_MESSAGES over LANG.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = m_options.env(name);
        if (!value || !*value)
            continue;
        // A value that yields no language does not end the search: LC_ALL "x1" is passed over, and
        // LANG "de_DE" then gives "de".
        std::string lang = languageOfLocale(value);
        if (!lang.empty())
            return lang;
    }
    return "en";
}

std::string DesktopPlatformShell::getPhoneUID()
{
    if (!m_deviceId.empty())
        return m_deviceId;
    const std::filesystem::path file = m_options.dataDir / kDeviceIdFile;
    std::string stored = readFirstLine(file);
    if (isHexId(stored)) {
        m_deviceId = stored;
        return m_deviceId;
    }

    std::error_code ec;
    std::filesystem::create_directories(m_options.dataDir, ec);
    const std::string id = newDeviceId();
    // The process id keeps two starting processes from writing the same temporary file. It lies in
    // the data folder because link() and rename() work only within one file system.
    const std::filesystem::path tmp
        = m_options.dataDir / (std::string(kDeviceIdFile) + ".tmp." + std::to_string(getpid()));
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << id << '\n';
        // Flushing brings out a write error, such as a full disk, before the file gets its final
        // name.
        if (!out.flush()) {
            logOnce("desktop-shell-device-id", LogLevel::Warn,
                "device id: cannot write into " + m_options.dataDir.string() + ", the device has no id");
            std::filesystem::remove(tmp, ec);
            return {};
        }
    }
    // A damaged file is replaced. link() fails when the file exists, so when two processes
    // start together the first id written wins and both go on with it.
    if (std::filesystem::exists(file, ec) && !isHexId(readFirstLine(file)))
        std::filesystem::remove(file, ec);
    if (link(tmp.c_str(), file.c_str()) != 0 && errno != EEXIST)
        std::filesystem::rename(tmp, file, ec); // a file system without hard links
    // After link() this drops only the second name of the same file; after a rename there is
    // nothing left to remove.
    std::filesystem::remove(tmp, ec);
    // Read back instead of using id, since another process may have stored its own first. On
    // failure m_deviceId stays empty, so the next call tries again.
    std::string kept = readFirstLine(file);
    if (!isHexId(kept)) {
        logOnce("desktop-shell-device-id", LogLevel::Warn,
            "device id: cannot keep it in " + m_options.dataDir.string() + ", the device has no id");
        return {};
    }
    m_deviceId = kept;
    return m_deviceId;
}

bool DesktopPlatformShell::hasUsableInterface(const ifaddrs* list)
{
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        // ifa_addr may be null for an interface without an address, so it is tested before
        // sa_family is read.
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const int family = a->ifa_addr->sa_family;
        if (family == AF_INET || family == AF_INET6)
            return true;
    }
    return false;
}

bool DesktopPlatformShell::checkNetworkConnection()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    const bool up = hasUsableInterface(list);
    freeifaddrs(list);
    return up;
}

bool DesktopPlatformShell::isOpenableLink(std::string_view link, bool allowStore)
{
    return eng::isOpenableLink(link, allowStore);
}

// The link comes in unchecked, so a refused one goes through oneLine() to keep its control
// characters out of the log.
void DesktopPlatformShell::open(std::string_view link, bool allowStore)
{
    if (!isOpenableLink(link, allowStore)) {
        logWarn("platform shell: refused to open the link \"" + oneLine(link) + "\"");
        return;
    }
    if (!m_options.launcher({m_options.opener, std::string(link)}))
        logWarn("platform shell: could not start " + m_options.opener);
}

void DesktopPlatformShell::openLink(std::string_view link)
{
    open(link, false);
}

void DesktopPlatformShell::openMarketLink(std::string_view link)
{
    open(link, true);
}

void DesktopPlatformShell::ratingUs()
{
    open(m_options.ratingLink, true);
}

// Appends one line of four tab-separated fields. Since oneLine() turns tabs in the texts into
// spaces, an action "buy\tgem" still fills one field.
void DesktopPlatformShell::flurryCall(std::string_view category, std::string_view action, std::string_view label)
{
    std::error_code ec;
    std::filesystem::create_directories(m_options.dataDir, ec);
    std::ofstream out(m_options.dataDir / kAnalyticsFile, std::ios::app);
    out << clock().wallSeconds() << '\t' << oneLine(category) << '\t' << oneLine(action) << '\t' << oneLine(label)
        << '\n';
    if (!out.flush())
        logOnce(
            "desktop-shell-analytics", LogLevel::Warn, "analytics: cannot write into " + m_options.dataDir.string());
}

bool DesktopPlatformShell::spawnDetached(const std::vector<std::string>& argv)
{
    if (argv.empty())
        return false;
    const std::string path = findInPath(argv[0]);
    if (path.empty())
        return false;

    // Everything the children need is prepared before fork: after it, only calls that are
    // safe in a child of a threaded process.
    std::vector<char*> args;
    // The pointers refer to the strings in argv, which stay alive through the call; the extra slot
    // holds the null that execve needs at the end.
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Close-on-exec drops this descriptor in the started program, while the dup2 copies on
    // standard input and output stay open.
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);

    const pid_t child = fork();
    if (child < 0) {
        if (devNull >= 0)
            close(devNull);
        return false;
    }
    if (child == 0) {
        // The child exits at once and is reaped below, so the grandchild passes to a system
        // process that reaps it later.
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            // A new session cuts the program off from the terminal, so Ctrl+C there does not reach
            // it.
            setsid();
            if (devNull >= 0) {
                dup2(devNull, STDIN_FILENO);
                dup2(devNull, STDOUT_FILENO);
            }
            execve(path.c_str(), args.data(), environ);
            // Reached only when execve fails. _exit skips the exit handlers and stream buffers
            // copied from the parent, which would otherwise run or be written twice.
            _exit(127);
        }
        _exit(grandchild < 0 ? 1 : 0);
    }
    if (devNull >= 0)
        close(devNull);
    int status = 0;
    // A signal can interrupt the wait; without the retry, the child would stay unreaped and status
    // would keep its initial 0.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace eng
