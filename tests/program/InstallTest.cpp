// cmake --install into a temporary prefix, the prefix moved elsewhere, and the installed game
// run from an unrelated folder while the source and build trees are hidden: it finds its
// resources, its server and the server's data sheets relative to itself.
#include "ProgramFixture.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

using namespace program;
namespace fs = std::filesystem;

TEST(InstallTest, InstalledCopyRunsFromAnywhereWithoutTheSourceTree)
{
    testutil::TempDir dir("install");
    const Result install = run(
        {"/usr/bin/env", "cmake", "--install", KOVALO_BINARY_DIR, "--prefix", dir.file("prefix")}, dir.path(), {}, 120);
    ASSERT_EQ(install.exitCode, 0) << install.out;

    // What a desktop and a packager expect, where they expect it.
    for (const char* f : {"bin/kovalo", "bin/kovalo-server", "share/kovalo/fonts/arial.ttf",
             "share/kovalo/uiMainMenu.json", "share/kovalo/icons/kovalo-64.png", "share/kovalo-server/sheets.json",
             "etc/kovalo-server/kovalo-server.conf", "share/applications/example.kovalo.Kovalo.desktop",
             "share/metainfo/example.kovalo.Kovalo.metainfo.xml", "share/icons/hicolor/16x16/apps/kovalo.png",
             "share/icons/hicolor/256x256/apps/kovalo.png", "share/man/man6/kovalo.6", "share/man/man8/kovalo-server.8",
             "share/doc/kovalo/examples/kovalo-server.service", "share/doc/kovalo/LICENSE"})
        EXPECT_TRUE(fs::exists(dir.path() / "prefix" / f)) << f;
    const std::string unit = readFile(dir.path() / "prefix/share/doc/kovalo/examples/kovalo-server.service");
    // The unit names the paths of the prefix the build was configured for (what a package uses).
    EXPECT_NE(unit.find("/bin/kovalo-server --config /"), std::string::npos) << unit;
    EXPECT_EQ(unit.find("@CMAKE_"), std::string::npos) << unit;
    // The installed configuration names the installed data sheets (it lives apart from them).
    const std::string conf = readFile(dir.path() / "prefix/etc/kovalo-server/kovalo-server.conf");
    EXPECT_NE(conf.find("\nsheets = " KOVALO_INSTALL_DATADIR "/kovalo-server/sheets.json\n"), std::string::npos)
        << conf;

    // The desktop entry and the AppStream metadata pass their validators, where installed.
    if (access("/usr/bin/desktop-file-validate", X_OK) == 0) {
        const Result v = run(
            {"/usr/bin/desktop-file-validate", dir.file("prefix/share/applications/example.kovalo.Kovalo.desktop")},
            dir.path());
        EXPECT_EQ(v.exitCode, 0) << v.out;
    }
    if (access("/usr/bin/appstreamcli", X_OK) == 0) {
        const Result v = run({"/usr/bin/appstreamcli", "validate", "--no-net",
                                 dir.file("prefix/share/metainfo/example.kovalo.Kovalo.metainfo.xml")},
            dir.path());
        EXPECT_EQ(v.exitCode, 0) << v.out;
    }

    // The prefix moves (a relocated package): nothing points back at where it was built.
    fs::rename(dir.path() / "prefix", dir.path() / "moved");
    fs::create_directories(dir.path() / "elsewhere");
    const int port = freePort();
    writeSettings(dir.path() / "data", {{"server_links", "127.0.0.1:" + std::to_string(port)}});

    // In a mount namespace of its own, the source tree (and the build folder inside or beside
    // it) is covered by an empty file system, as if it had been moved away.
    const pid_t child = fork();
    if (child == 0) {
        // Which step failed and why, for the skip message (EPERM without root, EINVAL in a
        // chroot).
        const char* step = nullptr;
        if (unshare(CLONE_NEWNS) != 0)
            step = "unshare(CLONE_NEWNS)";
        else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            step = "making / private";
        else if (mount("tmpfs", KOVALO_BINARY_DIR, "tmpfs", 0, "size=1m") != 0
            || mount("tmpfs", KOVALO_SOURCE_DIR, "tmpfs", 0, "size=1m") != 0)
            step = "mounting a tmpfs over the tree";
        if (step) {
            const int err = errno;
            std::ofstream(dir.path() / "run.txt") << step << ": " << std::strerror(err);
            _exit(77);
        }
        if (fs::exists(KOVALO_SOURCE_DIR "/CMakeLists.txt"))
            _exit(78);
        const Result r = run({dir.file("moved/bin/kovalo"), "--offscreen", "--frames", "20", "--data", dir.file("data"),
                                 "--screenshot", dir.file("menu.png")},
            dir.path() / "elsewhere", {}, 60);
        std::ofstream(dir.path() / "run.txt") << r.out;
        _exit(r.exitCode);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (code == 77)
        GTEST_SKIP() << "the source tree cannot be hidden in a mount namespace here: "
                     << readFile(dir.path() / "run.txt");
    ASSERT_NE(code, 78) << "the source tree is still visible";
    const std::string out = readFile(dir.path() / "run.txt");
    EXPECT_EQ(code, 0) << out;
    EXPECT_TRUE(fs::exists(dir.path() / "menu.png")) << out;
    EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
    // Its own server came from the moved prefix, with the data sheets beside it.
    EXPECT_NE(out.find("local server: kovalo-server (pid"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(dir.path() / "data/server.db"));
    EXPECT_EQ(readFile(dir.path() / "data/server.log").find("sheets"), std::string::npos)
        << readFile(dir.path() / "data/server.log"); // no complaint about the sheets file
}

} // namespace
