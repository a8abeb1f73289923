// The leaderboard page in a real browser: headless Chromium (Debian's, found on PATH or named by
// KOVALO_CHROMIUM) loads it from the server, the rendered document has the rows and shows a
// name with markup as text, and a screenshot of each language is saved (into
// KOVALO_SCREENSHOT_DIR when set, docs/screenshots for the project's pictures).
#include "WebFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// Runs a real Chromium against the test server and judges the leaderboard by what the browser
// makes of it. Each test looks for a browser and skips without one, fills the store, starts the
// server and then runs the browser once per result. The first run dumps the rendered document into
// a file that is read back and searched; later runs save screenshots. Every run goes through one
// helper, which forks, redirects the output to files and hands back the exit status with the
// messages. The runs of a test share a home folder inside its temporary directory.
extern char** environ;

namespace webtest {
namespace {

namespace fs = std::filesystem;

std::string findChromium()
{
    // An empty variable counts as unset. A named path is returned without looking whether it
    // exists, so a wrong one shows up later as exit status 127 and not as a skipped test.
    if (const char* named = std::getenv("KOVALO_CHROMIUM"); named && *named)
        return named;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin");
    // Folders are tried in PATH order and the three names within each, so an earlier folder wins
    // over a preferred name in a later one.
    for (std::string dir; std::getline(dirs, dir, ':');)
        for (const char* name : {"chromium", "chromium-browser", "google-chrome"})
            if (fs::exists(fs::path(dir) / name))
                return (fs::path(dir) / name).string();
    // Empty means no browser, which the tests turn into a skip.
    return {};
}

std::string slurp(const std::string& file);

/// Why Chromium cannot use its sandbox here, or empty when it can. As root it never does (it
/// refuses to); an ordinary user needs unprivileged user namespaces or the setuid helper of
/// Debian's chromium-sandbox package.
std::string whyNoSandbox()
{
    if (::geteuid() == 0)
        return "running as root, where Chromium refuses its sandbox";
    struct stat helper { };
    // The helper works only if it belongs to root and has its setuid bit, so a file that is merely
    // present is not enough.
    if (::stat("/usr/lib/chromium/chrome-sandbox", &helper) == 0 && helper.st_uid == 0 && (helper.st_mode & S_ISUID))
        return {};
    // The namespace is tried in a child because unshare would move the test process itself into
    // the new one. The child passes errno back as its exit status: EPERM, which is 1 on Linux,
    // comes back as 1 and is put into words by strerror. _exit keeps the child from running the
    // parent's exit handlers or flushing its copied buffers.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(::unshare(CLONE_NEWUSER) == 0 ? 0 : errno);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    const int err = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    return std::string("no unprivileged user namespaces (") + std::strerror(err)
        + ") and no setuid chrome-sandbox (Debian's chromium-sandbox package)";
}

/// One run of the browser: its exit status and what it wrote to stderr.
struct BrowserRun {
    // Stays -1 for a browser that did not exit by itself, for example one ended by a signal; 127
    // means it could not be started.
    int status = -1;
    std::string messages;
};

// Lets a failed expectation print the browser's own messages next to the status.
std::ostream& operator<<(std::ostream& out, const BrowserRun& run)
{
    return out << "Chromium's exit status " << run.status << ", its messages:\n" << run.messages;
}

/// Runs the browser with `args` (no shell), its standard output into `out`, with `home` as its
/// home (nothing lands in the real one: Chromium keeps crash reports under ~/.config even with
/// a profile folder of its own).
BrowserRun runBrowser(
    const std::string& browser, const std::vector<std::string>& args, const std::string& out, const fs::path& home)
{
    // The first entry serves both as the program to execute and as its argv[0], so it must remain
    // first.
    std::vector<std::string> all = {browser, "--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-breakpad",
        "--user-data-dir=" + (home / "profile").string()};
    // Being static, the probe with its fork runs once per process and its answer is kept for later
    // runs.
    static const std::string noSandbox = whyNoSandbox();
    if (!noSandbox.empty())
        all.push_back("--no-sandbox");
    all.insert(all.end(), args.begin(), args.end());
    fs::create_directories(home);
    const std::string errFile = (home / "chromium-stderr.txt").string();
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        // The old values are dropped before the new ones are added, since with two entries of one
        // name the browser might read the first. The equals sign in each prefix keeps variables
        // that merely begin alike.
        if (!kv.starts_with("HOME=") && !kv.starts_with("XDG_CONFIG_HOME=") && !kv.starts_with("XDG_CACHE_HOME=")
            && !kv.starts_with("XDG_DATA_HOME="))
            env.push_back(kv);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
    env.push_back("XDG_CACHE_HOME=" + (home / ".cache").string());
    env.push_back("XDG_DATA_HOME=" + (home / ".local/share").string());
    // These arrays point into the strings of all and env, so neither vector may change from here
    // until execve: growing one could move its strings. Each array needs the closing null, by
    // which execve finds its end.
    std::vector<char*> argv, envp;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Everything that allocates is done before the fork. The child then makes only plain system
    // calls, which stay usable even if another thread held a lock at that moment.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Truncating lets successive runs reuse a file name without leaving the tail of a longer
        // earlier output.
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o >= 0)
            ::dup2(o, 1);
        if (e >= 0)
            ::dup2(e, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    BrowserRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.messages = slurp(errFile);
    // The reason for running without the sandbox is added only when the browser has not mentioned
    // the sandbox itself.
    if (!noSandbox.empty() && run.messages.find("sandbox") == std::string::npos)
        run.messages += "(started with --no-sandbox: " + noSandbox + ")\n";
    return run;
}

// A file that cannot be opened gives an empty string, so a missing dump fails in the searches that
// follow and not here.
std::string slurp(const std::string& file)
{
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class Browser : public WebServer { };

TEST_F(Browser, RendersTheRowsAndShowsMarkupAsText)
{
    const std::string browser = findChromium();
    if (browser.empty())
        GTEST_SKIP() << "no Chromium on PATH (Debian's chromium package) and no KOVALO_CHROMIUM";

    const char* names[] = {"Ánh Dương", "<script>document.title='owned'</script>", "Bob"};
    int score = 900;
    // The score is lowered before it is passed, so the three players get 800, 700 and 600.
    for (const char* name : names)
        store().addCampaignScore(player(name), score -= 100, WEDNESDAY_NOON);
    startServer();
    const std::string base = "http://127.0.0.1:" + std::to_string(server->httpPort());

    const std::string dom = dir.file("dom.html");
    const BrowserRun load
        = runBrowser(browser, {"--dump-dom", base + "/leaderboard?lang=en"}, dom, dir.path() / "home");
    ASSERT_EQ(load.status, 0) << load;
    const std::string rendered = slurp(dom);
    // Had the name run as a script, the title would read "owned".
    EXPECT_NE(rendered.find("<title>Kovalo – Leaderboard</title>"), std::string::npos) << rendered;
    // The dump writes a less-than sign inside text as an entity, so finding this form shows that
    // the name became a text node and not an element.
    EXPECT_NE(rendered.find("&lt;script&gt;document.title='owned'&lt;/script&gt;"), std::string::npos);
    // Holds for the whole document: the page may have no script element of its own either, or this
    // would fail.
    EXPECT_EQ(rendered.find("<script"), std::string::npos);
    std::size_t rows = 0;
    // Counts rows whose first cell is a td; searching on from at + 1 keeps the same row from being
    // found twice.
    for (std::size_t at = rendered.find("<tr><td"); at != std::string::npos; at = rendered.find("<tr><td", at + 1))
        ++rows;
    EXPECT_EQ(rows, 3u);
    EXPECT_NE(rendered.find("Ánh Dương"), std::string::npos);

    fs::path shots = fs::path(KOVALO_BINARY_DIR) / "screenshots";
    if (const char* d = std::getenv("KOVALO_SCREENSHOT_DIR"); d && *d)
        shots = d;
    fs::create_directories(shots);
    struct Shot {
        const char* name;
        const char* lang;
        const char* size;
    };
    // A desktop window in both languages, and a phone's width.
    for (const Shot& shot : {Shot{"web_leaderboard_en", "en", "800,600"}, Shot{"web_leaderboard_vi", "vi", "800,600"},
             Shot{"web_leaderboard_phone_vi", "vi", "390,640"}}) {
        const fs::path png = shots / (std::string(shot.name) + ".png");
        // The folder can outlast the run, and a picture from an earlier one would satisfy the size
        // check below even if nothing was saved now.
        fs::remove(png);
        const BrowserRun shoot = runBrowser(browser,
            {std::string("--window-size=") + shot.size, "--hide-scrollbars", "--screenshot=" + png.string(),
                base + "/leaderboard?lang=" + shot.lang},
            dir.file("shot.txt"), dir.path() / "home");
        EXPECT_EQ(shoot.status, 0) << shoot;
        // A missing file counts as 0 bytes and fails the expectation, where file_size alone would
        // throw.
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 1000u) << png;
    }
}

TEST_F(Browser, TheDailyBoardOfADayWithItsTimesInBothLanguages)
{
    const std::string browser = findChromium();
    if (browser.empty())
        GTEST_SKIP() << "no Chromium on PATH (Debian's chromium package) and no KOVALO_CHROMIUM";

    // Seconds divided by 86400 give whole days since the epoch. The day written in the page's
    // address below must be this same one, or the rows would not be on it.
    const int64_t day = WEDNESDAY_NOON / 86400;
    struct Line {
        const char* name;
        int32_t score;
        int32_t ms;
    };
    for (const Line& l : {Line{"Minh", 474, 6'319}, Line{"Ánh Dương", 474, 9'870}, Line{"Bob", 390, 120'000}})
        ASSERT_TRUE(store().addDailyResult(player(l.name), day, l.score, l.ms, WEDNESDAY_NOON));
    startServer();
    const std::string page
        = "http://127.0.0.1:" + std::to_string(server->httpPort()) + "/leaderboard?board=daily&day=2026-01-07&lang=";

    const std::string dom = dir.file("dom.html");
    const BrowserRun load = runBrowser(browser, {"--dump-dom", page + "en"}, dom, dir.path() / "home");
    ASSERT_EQ(load.status, 0) << load;
    const std::string rendered = slurp(dom);
    const auto minh = rendered.find("Minh"), anh = rendered.find("Ánh Dương"), bob = rendered.find("Bob");
    // Checking Bob alone is enough. npos is the largest value, so a missing Ánh Dương fails the
    // comparison with Bob, and a missing Minh the one with Ánh Dương.
    ASSERT_NE(bob, std::string::npos) << rendered;
    EXPECT_LT(minh, anh) << "as high a score, faster";
    EXPECT_LT(anh, bob);
    // 6319 ms is 6.319 s, so the page has to contain 6.3.
    EXPECT_NE(rendered.find("6.3"), std::string::npos) << "the time in seconds";

    fs::path shots = fs::path(KOVALO_BINARY_DIR) / "screenshots";
    if (const char* d = std::getenv("KOVALO_SCREENSHOT_DIR"); d && *d)
        shots = d;
    fs::create_directories(shots);
    for (const char* lang : {"en", "vi"}) {
        const fs::path png = shots / (std::string("web_leaderboard_daily_") + lang + ".png");
        fs::remove(png);
        const BrowserRun shoot = runBrowser(browser,
            {"--window-size=800,600", "--hide-scrollbars", "--screenshot=" + png.string(), page + lang},
            dir.file("shot.txt"), dir.path() / "home");
        EXPECT_EQ(shoot.status, 0) << shoot;
        EXPECT_GT(fs::exists(png) ? fs::file_size(png) : 0, 1000u) << png;
    }
}

} // namespace
} // namespace webtest
