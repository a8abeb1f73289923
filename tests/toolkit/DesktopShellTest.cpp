// The desktop platform shell: language from the environment, a stable device id, network
// state from the interface list, links started without a shell, analytics in a local file.
#include "engine/core/Log.h"
#include "engine/platform/DesktopPlatformShell.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

using eng::DesktopPlatformShell;

namespace {

// Checks the desktop shell's decisions against supplied inputs: a map in place of the environment,
// a recording launcher or a small script in place of the real opener, and hand-built interface
// lists. The shells start from the options built here, with their data folder in a temporary
// directory. Tests of stored data build a second shell on the same folder or read the file
// directly, so they see what was written and not what one instance remembers.
DesktopPlatformShell::Options optionsWithEnv(const std::filesystem::path& dir, std::map<std::string, std::string> env)
{
    DesktopPlatformShell::Options o;
    o.dataDir = dir;
    // Shared ownership keeps the map alive for the lookup and its copies after this function
    // returns; the character pointers handed out point into that map.
    auto values = std::make_shared<std::map<std::string, std::string>>(std::move(env));
    o.env = [values](const char* name) -> const char* {
        auto it = values->find(name);
        // A missing variable gives null, as getenv does, while one set to nothing gives an empty
        // string; the language cases use both.
        return it == values->end() ? nullptr : it->second.c_str();
    };
    return o;
}

// A file that cannot be opened gives an empty string, so its absence shows up as a failed
// comparison in the caller.
std::string readAll(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

// Only the leading language part counts: vi_VN.UTF-8 gives vi and de_DE@euro gives de. When no
// variable names a language the answer is en.
TEST(DesktopShell, LanguageFromEnvironment)
{
    testutil::TempDir dir;
    struct Case {
        std::map<std::string, std::string> env;
        std::string expected;
    };
    // An empty variable counts as unset: with LC_ALL empty and LC_MESSAGES vi_VN the answer is vi,
    // although LANG says en_US.
    const Case cases[] = {
        {{{"LANG", "vi_VN.UTF-8"}}, "vi"},
        {{{"LANG", "en_GB.UTF-8"}}, "en"},
        {{{"LANG", "de_DE@euro"}}, "de"},
        {{{"LANG", "C"}}, "en"},
        {{{"LANG", "POSIX"}}, "en"},
        {{}, "en"},
        {{{"LANG", ""}}, "en"},
        // LC_ALL wins over LC_MESSAGES, which wins over LANG.
        {{{"LC_ALL", "vi_VN.UTF-8"}, {"LC_MESSAGES", "fr_FR"}, {"LANG", "en_US"}}, "vi"},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "vi_VN"}, {"LANG", "en_US"}}, "vi"},
        {{{"LC_MESSAGES", "en_US"}, {"LANG", "vi_VN"}}, "en"},
        // A value that names no language falls through to the next variable.
        {{{"LC_ALL", "1234"}, {"LANG", "vi"}}, "vi"},
    };
    for (const Case& c : cases) {
        DesktopPlatformShell shell(optionsWithEnv(dir.path(), c.env));
        std::string where;
        // Names the variables of a failing case; the map lists them alphabetically, not in order
        // of precedence.
        for (const auto& [k, v] : c.env)
            where += k + "=" + v + " ";
        EXPECT_EQ(shell.getPhoneLanguage(), c.expected) << where;
    }
}

TEST(DesktopShell, DeviceIdIsCreatedOnceAndKeptAcrossInstances)
{
    testutil::TempDir dir;
    std::string first;
    {
        // The data folder does not exist yet, so the shell has to create it. This instance is gone
        // before the next is built, which leaves the folder as the only place the id can come
        // from.
        DesktopPlatformShell shell(optionsWithEnv(dir.path() / "data", {}));
        first = shell.getPhoneUID();
        EXPECT_EQ(shell.getPhoneUID(), first);
    }
    ASSERT_EQ(first.size(), 32u);
    // Finding no character outside this set means that all 32 are lower-case hex digits.
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;

    DesktopPlatformShell again(optionsWithEnv(dir.path() / "data", {}));
    EXPECT_EQ(again.getPhoneUID(), first);

    // Another data folder is another device.
    DesktopPlatformShell other(optionsWithEnv(dir.path() / "other", {}));
    EXPECT_NE(other.getPhoneUID(), first);
}

TEST(DesktopShell, DamagedDeviceIdFileIsReplaced)
{
    testutil::TempDir dir;
    std::ofstream(dir.path() / DesktopPlatformShell::kDeviceIdFile) << "not an id\n";
    DesktopPlatformShell shell(optionsWithEnv(dir.path(), {}));
    const std::string id = shell.getPhoneUID();
    ASSERT_EQ(id.size(), 32u);
    // Reading the same id through a second shell shows that the replacement was written over the
    // damaged file and not merely returned.
    DesktopPlatformShell again(optionsWithEnv(dir.path(), {}));
    EXPECT_EQ(again.getPhoneUID(), id);
}

TEST(DesktopShell, DeviceIdIsEmptyWhenItCannotBeKept)
{
    // A data folder below a plain file cannot be created, not even by root.
    testutil::TempDir dir;
    std::ofstream(dir.path() / "plain") << "x";
    // Comes before the capture, so that a once-only message already logged by an earlier test can
    // appear again and be counted.
    eng::resetLogOnce();
    eng::LogCapture log;
    DesktopPlatformShell shell(optionsWithEnv(dir.path() / "plain" / "data", {}));
    EXPECT_EQ(shell.getPhoneUID(), "");
    EXPECT_EQ(shell.getPhoneUID(), "");
    // Two failed calls, one message: the failure is not logged again on each request.
    EXPECT_EQ(log.count("device id"), 1);
}

TEST(DesktopShell, LinksAreCheckedAndHandedOverAsOneArgument)
{
    testutil::TempDir dir;
    std::vector<std::vector<std::string>> started;
    auto options = optionsWithEnv(dir.path(), {});
    // Records the arguments and reports success without starting anything. It holds a reference to
    // started, which therefore has to outlive the shell.
    options.launcher = [&](const std::vector<std::string>& argv) {
        started.push_back(argv);
        return true;
    };
    options.ratingLink = "https://rate.example/kovalo";
    DesktopPlatformShell shell(options);
    eng::LogCapture log;

    const char* refused[] = {
        "file:///etc/passwd", "; rm -rf ~",
        "https://example.com/; rm -rf ~", // white space
        "https://example.com/\nrm", // control character
        "javascript:alert(1)", "-h", "https://", "",
        "market://details?id=x", // a store link is not a web link
    };
    for (const char* link : refused)
        shell.openLink(link);
    EXPECT_TRUE(started.empty());
    // Compared with the size of the array, so each refused link has to be logged once and a new
    // entry needs no other change.
    EXPECT_EQ(log.count("refused"), static_cast<int>(std::size(refused)));

    // The characters &, $( ) and ; have to survive unchanged, since the link travels as a single
    // argument.
    shell.openLink("https://example.com/page?a=1&b=$(id);x");
    // The scheme is matched without regard to case, and the link is handed on as written.
    shell.openLink("HTTP://example.com/");
    shell.openMarketLink("market://details?id=org.kovalo");
    // Refused here too, so five calls start four programs and started[3] is the rating link.
    shell.openMarketLink("file:///etc/passwd");
    shell.ratingUs();
    ASSERT_EQ(started.size(), 4u);
    EXPECT_EQ(started[0], (std::vector<std::string>{"xdg-open", "https://example.com/page?a=1&b=$(id);x"}));
    EXPECT_EQ(started[1][1], "HTTP://example.com/");
    EXPECT_EQ(started[2][1], "market://details?id=org.kovalo");
    EXPECT_EQ(started[3][1], "https://rate.example/kovalo");
}

TEST(DesktopShell, OpenerIsStartedDirectlyWithoutAShell)
{
    // A stand-in opener that writes its arguments, one per line, into a file. A shell between
    // us and it would have expanded $(...) or split at the semicolon.
    testutil::TempDir dir;
    const auto opener = dir.path() / "fake-opener";
    const auto out = dir.path() / "args.txt";
    {
        // The enclosing block closes the script before it is run; Linux refuses to execute a file
        // that is still open for writing.
        std::ofstream script(opener);
        // Writes under a temporary name and renames at the end, so args.txt appears only when
        // complete; the wait below takes its existence as the signal.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string() << ".tmp'\nmv '"
               << out.string() << ".tmp' '" << out.string() << "'\n";
    }
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);

    auto options = optionsWithEnv(dir.path(), {});
    options.opener = opener.string();
    DesktopPlatformShell shell(options);
    // Holds two forms of command substitution and a separator. If a shell read the link, the file
    // checked for at the end would be created.
    const std::string link = "https://example.com/?q=$(touch${IFS}" + (dir.path() / "pwned").string() + ");echo`id`";
    shell.openLink(link);

    // The opener runs detached; wait for its file (bounded, not a timing assertion).
    for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The final newline comes from the script's printf. If the opener never ran, the text read is
    // empty and the check fails.
    EXPECT_EQ(readAll(out), link + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
}

// A failed start has to come back to the caller as false, and so does an empty argument list,
// which names no program.
TEST(DesktopShell, SpawnReportsAMissingProgram)
{
    EXPECT_FALSE(DesktopPlatformShell::spawnDetached({"kovalo-no-such-program-here"}));
    EXPECT_FALSE(DesktopPlatformShell::spawnDetached({}));
}

TEST(DesktopShell, NetworkNeedsAnInterfaceThatIsUpWithAnAddress)
{
    sockaddr_in v4{};
    v4.sin_family = AF_INET;
    sockaddr_in6 v6{};
    v6.sin6_family = AF_INET6;
    // An address that is neither IPv4 nor IPv6 and so must not count as a usable one.
    sockaddr packet{};
    packet.sa_family = AF_UNSPEC;

    // Leaves ifa_next null, because entries are still copied into their vectors after this. Name
    // and address are borrowed pointers, so the addresses above have to outlive the lists.
    auto entry = [](const char* name, unsigned flags, sockaddr* addr) {
        ifaddrs a{};
        a.ifa_name = const_cast<char*>(name);
        a.ifa_flags = flags;
        a.ifa_addr = addr;
        return a;
    };
    struct Case {
        std::vector<ifaddrs> list;
        bool expected;
    };
    // Each false case lacks one condition: an entry at all, a non-loopback interface, the up flag,
    // an address, or an IP family. The last case needs the search to go on past lo.
    std::vector<Case> cases = {
        {{}, false},
        {{entry("lo", IFF_UP | IFF_LOOPBACK, reinterpret_cast<sockaddr*>(&v4))}, false},
        {{entry("eth0", 0, reinterpret_cast<sockaddr*>(&v4))}, false},
        {{entry("eth0", IFF_UP, nullptr)}, false},
        {{entry("eth0", IFF_UP, &packet)}, false},
        {{entry("eth0", IFF_UP, reinterpret_cast<sockaddr*>(&v4))}, true},
        {{entry("lo", IFF_UP | IFF_LOOPBACK, reinterpret_cast<sockaddr*>(&v6)),
             entry("wlan0", IFF_UP, reinterpret_cast<sockaddr*>(&v6))},
            true},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto& list = cases[i].list;
        // Links the entries where they finally lie; growing a vector afterwards would leave the
        // links dangling. Writing k + 1 < size() also copes with the empty list, where size() - 1
        // would wrap around.
        for (std::size_t k = 0; k + 1 < list.size(); ++k)
            list[k].ifa_next = &list[k + 1];
        EXPECT_EQ(DesktopPlatformShell::hasUsableInterface(list.empty() ? nullptr : list.data()), cases[i].expected)
            << "case " << i;
    }
}

TEST(DesktopShell, AnalyticsEventsAreAppendedOneLineEach)
{
    testutil::TempDir dir;
    DesktopPlatformShell shell(optionsWithEnv(dir.path() / "data", {}));
    // The empty first value keeps its column, which is why two tabs in a row are expected before
    // the name.
    shell.flurryCall("", "Kovalo Online", "Start");
    // Tabs separate columns and line breaks separate events, so inside a value both have to become
    // spaces.
    shell.flurryCall("a\tb", "line\nbreak", "x");
    std::istringstream lines(readAll(dir.path() / "data" / DesktopPlatformShell::kAnalyticsFile));
    std::string first, second, third;
    std::getline(lines, first);
    std::getline(lines, second);
    // A third line would mean that the break inside the second event had split it.
    EXPECT_FALSE(std::getline(lines, third));
    EXPECT_NE(first.find("\t\tKovalo Online\tStart"), std::string::npos) << first;
    EXPECT_NE(second.find("\ta b\tline break\tx"), std::string::npos) << second;
}
