// The window as a player keeps it: the size of the last run, F11 into full screen and back to
// that size, and both remembered for the next start.
#include "ProgramFixture.h"

#include "engine/storage/SettingsStore.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

namespace {

using namespace program;
namespace fs = std::filesystem;

std::pair<int, int> pictureSize(const fs::path& file)
{
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s)
        return {0, 0};
    const std::pair<int, int> size{s->w, s->h};
    SDL_FreeSurface(s);
    return size;
}

TEST(WindowTest, FullScreenByF11AndTheSizeAreRemembered)
{
    if (!haveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed: no virtual display";
    testutil::TempDir dir("window");
    // The last run left a 640 x 400 window; no server to reach.
    writeSettings(dir.path() / "data", {{"server_links", ""}});
    {
        eng::SettingsStore store(dir.path() / "data/settings.xml");
        store.setInt("window_width", 640);
        store.setInt("window_height", 400);
        store.flush();
    }
    auto runWith = [&](const std::string& script) {
        dir.write("script.txt", script);
        std::vector<std::string> argv = xvfbCommand();
        argv.insert(argv.end(),
            {kGame, "--data", dir.file("data"), "--script", dir.file("script.txt"), "--web-service",
                "http://127.0.0.1:9/"});
        return run(argv, dir.path(), xvfbEnvironment(), 60);
    };
    const Result first = runWith(
        "10 screenshot " + dir.file("a.png") + "\n20 key F11\n40 screenshot " + dir.file("b.png") + "\n50 quit\n");
    ASSERT_EQ(first.exitCode, 0) << first.out;
    EXPECT_EQ(pictureSize(dir.path() / "a.png"), std::make_pair(640, 400)) << first.out;
    EXPECT_EQ(pictureSize(dir.path() / "b.png"), std::make_pair(1024, 768)) << first.out; // the whole screen
    {
        eng::SettingsStore store(dir.path() / "data/settings.xml");
        EXPECT_TRUE(store.getBool("fullscreen"));
        EXPECT_EQ(store.getInt("window_width"), 640); // the window's size, not the screen's
        EXPECT_EQ(store.getInt("window_height"), 400);
    }

    // The next start is full screen; F11 gives the window its size back.
    const Result second = runWith(
        "10 screenshot " + dir.file("c.png") + "\n20 key F11\n40 screenshot " + dir.file("d.png") + "\n50 quit\n");
    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_EQ(pictureSize(dir.path() / "c.png"), std::make_pair(1024, 768)) << second.out;
    EXPECT_EQ(pictureSize(dir.path() / "d.png"), std::make_pair(640, 400)) << second.out;
    eng::SettingsStore store(dir.path() / "data/settings.xml");
    EXPECT_FALSE(store.getBool("fullscreen"));
    EXPECT_EQ(store.getInt("window_width"), 640);
}

} // namespace
