// Both programs' command lines as a person meets them: --help with defaults, --version, and the
// one convention for mistakes (the option named, the usage on stderr, exit status 2); the game
// without a display, with an unusable data folder, and without its resources.
#include "ProgramFixture.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

namespace {

using namespace program;

TEST(ConventionsTest, HelpVersionAndMistakesAlikeInBothPrograms)
{
    testutil::TempDir dir("conventions");
    struct Program {
        const char* path;
        const char* name;
        const char* badValue; ///< an option and a value it refuses
    };
    for (const Program& p : {Program{kGame, "kovalo", "--width"}, Program{kServer, "kovalo-server", "--port"}}) {
        SCOPED_TRACE(p.name);
        const Result help = run({p.path, "--help"}, dir.path());
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_NE(help.out.find("default"), std::string::npos) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos);

        const Result version = run({p.path, "--version"}, dir.path());
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out.rfind(std::string(p.name) + " ", 0), 0u) << version.out;

        const Result unknown = run({p.path, "--bogus", "1"}, dir.path());
        EXPECT_EQ(unknown.exitCode, 2);
        EXPECT_NE(unknown.out.find(std::string(p.name) + ": unknown option --bogus"), std::string::npos) << unknown.out;
        EXPECT_NE(unknown.out.find("usage: " + std::string(p.name)), std::string::npos) << unknown.out;

        const Result bad = run({p.path, std::string(p.badValue) + "=12x"}, dir.path());
        EXPECT_EQ(bad.exitCode, 2);
        EXPECT_NE(bad.out.find(p.badValue), std::string::npos) << bad.out;
        EXPECT_NE(bad.out.find("'12x'"), std::string::npos) << bad.out;
        EXPECT_NE(bad.out.find("usage:"), std::string::npos) << bad.out;
    }
}

TEST(ConventionsTest, EachManPageListsEveryOptionOfItsHelp)
{
    testutil::TempDir dir("conventions");
    for (const auto& [program, page] :
        {std::pair{kGame, "dist/man/kovalo.6"}, std::pair{kServer, "dist/man/kovalo-server.8"}}) {
        SCOPED_TRACE(page);
        const std::string help = run({program, "--help"}, dir.path()).out;
        std::string man = readFile(std::string(KOVALO_SOURCE_DIR "/") + page);
        ASSERT_FALSE(man.empty());
        // roff writes a dash as "\-".
        for (std::size_t at; (at = man.find("\\-")) != std::string::npos;)
            man.replace(at, 2, "-");
        int options = 0;
        // Every option at the start of a --help line, "  --name ...".
        for (std::size_t at = help.find("\n  --"); at != std::string::npos; at = help.find("\n  --", at + 1)) {
            const std::size_t start = at + 3;
            const std::size_t end = help.find_first_of(" \n", start);
            const std::string option = help.substr(start, end - start);
            ++options;
            // The whole name: --port is not found in --port-file.
            bool found = false;
            for (std::size_t m = man.find(option); m != std::string::npos && !found; m = man.find(option, m + 1)) {
                const char next = m + option.size() < man.size() ? man[m + option.size()] : ' ';
                found = !std::isalnum(static_cast<unsigned char>(next)) && next != '-';
            }
            EXPECT_TRUE(found) << option << " is not in " << page;
        }
        EXPECT_GT(options, 10) << help;
    }
}

TEST(ConventionsTest, ServerDefaultsStayOnThisMachineAndOutOfTheWorkingFolder)
{
    testutil::TempDir dir("conventions");
    const Result help = run({kServer, "--help"}, dir.path(), {{"XDG_DATA_HOME", dir.file("xdg")}});
    EXPECT_NE(help.out.find("(default 127.0.0.1"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("now " + dir.file("xdg") + "/kovalo-server/kovalo.db"), std::string::npos) << help.out;

    // Started with no settings at all (but free ports), the server writes its database into the
    // XDG folder, not the folder it was started from.
    const std::string portFile = dir.file("ports");
    Process server({kServer, "--port", "0", "--http-port", "0", "--port-file", portFile}, dir.path(),
        {{"XDG_DATA_HOME", dir.file("xdg")}}, dir.path() / "server.txt");
    ASSERT_TRUE(waitFor(10, [&] { return !readFile(portFile).empty(); })) << readFile(dir.path() / "server.txt");
    server.kill(SIGTERM);
    EXPECT_EQ(server.wait(10), 0);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "xdg/kovalo-server/kovalo.db"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "kovalo.db"));
}

TEST(ConventionsTest, GameKeepsItsFilesInTheXdgFoldersNotTheWorkingFolder)
{
    testutil::TempDir dir("conventions");
    std::filesystem::create_directories(dir.path() / "work");
    // No server to reach (an empty list in the XDG data folder), a web service nobody serves.
    writeSettings(dir.path() / "xdg-data/kovalo", {{"server_links", ""}});
    const Result r
        = run({kGame, "--offscreen", "--frames", "5", "--web-service", "http://127.0.0.1:9/"}, dir.path() / "work",
            {{"XDG_DATA_HOME", dir.file("xdg-data")}, {"XDG_STATE_HOME", dir.file("xdg-state")},
                {"HOME", dir.file("home")}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "xdg-data/kovalo/device_id.txt")) << r.out;
    const std::string log = readFile(dir.path() / "xdg-state/kovalo/kovalo.log");
    EXPECT_NE(log.find("[info]"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "work"));
    // The XDG folders win over HOME (the sound libraries may keep their own files there).
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "home/.local"));
}

TEST(ConventionsTest, GameWithoutDisplaySaysSoAndStops)
{
    testutil::TempDir dir("conventions");
    const Result r = run({kGame, "--data", dir.file("data"), "--no-local-server"}, dir.path(),
        {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}}, 20);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("no display"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--offscreen"), std::string::npos) << r.out;
}

TEST(ConventionsTest, UnusableDataFolderIsAClearMessageAndNothingSavedIsTouched)
{
    testutil::TempDir dir("conventions");
    dir.write("file", "x");
    const Result notDir
        = run({kGame, "--offscreen", "--no-local-server", "--data", dir.file("file/kovalo")}, dir.path());
    EXPECT_EQ(notDir.exitCode, 1);
    EXPECT_NE(notDir.out.find("data folder"), std::string::npos) << notDir.out;
    EXPECT_NE(notDir.out.find("Not a directory"), std::string::npos) << notDir.out;

    // A full file system, where one can be mounted (root on these machines), in a mount
    // namespace of this test's own so that nothing is left mounted whatever happens.
    const std::filesystem::path full = dir.path() / "full";
    std::filesystem::create_directories(full);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no small file system to fill here: " << std::strerror(errno);
    const std::string saved = "<?xml version=\"1.0\"?>\n<settings version=\"1\"/>\n";
    std::ofstream(full / "settings.xml") << saved;
    {
        std::ofstream fill(full / "fill");
        std::string block(4096, 'x');
        while (fill.write(block.data(), block.size())) { }
    }
    const Result noSpace = run({kGame, "--offscreen", "--no-local-server", "--data", full.string()}, dir.path());
    const std::string kept = readFile(full / "settings.xml");
    umount(full.c_str());
    EXPECT_EQ(noSpace.exitCode, 1);
    EXPECT_NE(noSpace.out.find("No space left on device"), std::string::npos) << noSpace.out;
    EXPECT_EQ(kept, saved);
}

TEST(ConventionsTest, OffscreenRunEndsOnItsOwnAndScriptAfterItsLastStep)
{
    testutil::TempDir dir("conventions");
    const Result one = run(
        {kGame, "--offscreen", "--no-local-server", "--data", dir.file("data"), "--screenshot", dir.file("one.png")},
        dir.path(), {}, 30);
    EXPECT_EQ(one.exitCode, 0) << one.out;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "one.png"));

    dir.write("script.txt", "2 screenshot " + dir.file("two.png") + "\n40 screenshot " + dir.file("last.png") + "\n");
    const Result scripted = run(
        {kGame, "--offscreen", "--no-local-server", "--data", dir.file("data"), "--script", dir.file("script.txt")},
        dir.path(), {}, 30);
    EXPECT_EQ(scripted.exitCode, 0) << scripted.out;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "last.png")) << scripted.out;
}

TEST(ConventionsTest, MissingResourcesAreNamed)
{
    testutil::TempDir dir("conventions");
    // A copy of the program with no share/ beside it and an install prefix that has none either
    // (the build's prefix is not installed on these machines; skip when it is).
    if (std::filesystem::exists(KOVALO_INSTALL_DATADIR "/kovalo"))
        GTEST_SKIP() << "an installed copy exists in " KOVALO_INSTALL_DATADIR;
    std::filesystem::create_directories(dir.path() / "bin");
    std::filesystem::copy_file(kGame, dir.path() / "bin/kovalo");
    const Result r
        = run({(dir.path() / "bin/kovalo").string(), "--offscreen", "--no-local-server", "--data", dir.file("data")},
            dir.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("resources are not found"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--resources"), std::string::npos) << r.out;
}

} // namespace
