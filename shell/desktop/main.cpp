// kovalo: the desktop program.
//
//   kovalo [--width W] [--height H] [--frames N] [--screenshot PATH] [--script FILE]
//          [--offscreen] [--software] [--real-time] [--resources DIR] [--data DIR]
//          [--web-service URL]
//
// --frames and --script run in fixed steps of 1/60 s on a manual clock, so that a scripted run
// draws the same frames every time; --real-time keeps the real clock anyway. --offscreen draws
// into an offscreen surface instead of a window (no display needed). --data names the writable
// folder for settings (default $XDG_DATA_HOME/kovalo, else ~/.local/share/kovalo).
// --web-service names the web service's base address for this run (default: the setting
// "web_service_url", else http://127.0.0.1:50002/).
#include "DemoScene.h"

#include "app/AppDelegate.h"
#include "app/cGameScreens.h"
#include "app/cScreenNames.h"
#include "app/cScreenRegistry.h"
#include "engine/backend/sdl/DesktopLoop.h"
#include "engine/core/Log.h"
#include "engine/platform/DesktopPlatformShell.h"
#include "engine/platform/FileUtils.h"
#include "online/cWebService.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

void usage(const char* argv0)
{
    std::printf("usage: %s [--width W] [--height H] [--frames N] [--screenshot PATH] [--script FILE]\n"
                "          [--offscreen] [--software] [--real-time] [--resources DIR] [--data DIR]\n"
                "          [--web-service URL]\n",
        argv0);
}

std::string defaultDataFolder()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::string(xdg) + "/kovalo";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/kovalo";
    return ".kovalo";
}

bool toInt(std::string_view s, int& out, int min)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc{} && r.ptr == s.data() + s.size() && out >= min;
}

} // namespace

int main(int argc, char** argv)
{
    eng::DesktopOptions options;
    std::string resources = KOVALO_RESOURCES_DIR;
    std::string scriptPath;
    std::string data;
    bool realTime = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        auto bad = [&] {
            std::fprintf(stderr, "kovalo: bad or missing value for %s\n", argv[i]);
            usage(argv[0]);
            return 64;
        };
        if (arg == "--help" || arg == "-h") {
            usage(argv[0]);
            return 0;
        } else if (arg == "--width") {
            if (!hasValue || !toInt(argv[++i], options.width, 1))
                return bad();
        } else if (arg == "--height") {
            if (!hasValue || !toInt(argv[++i], options.height, 1))
                return bad();
        } else if (arg == "--frames") {
            if (!hasValue || !toInt(argv[++i], options.frames, 1))
                return bad();
        } else if (arg == "--screenshot") {
            if (!hasValue)
                return bad();
            options.screenshot = argv[++i];
        } else if (arg == "--script") {
            if (!hasValue)
                return bad();
            scriptPath = argv[++i];
        } else if (arg == "--resources") {
            if (!hasValue)
                return bad();
            resources = argv[++i];
        } else if (arg == "--data") {
            if (!hasValue)
                return bad();
            data = argv[++i];
        } else if (arg == "--web-service") {
            if (!hasValue || !cWebService::setBaseOverride(argv[++i]))
                return bad();
        } else if (arg == "--offscreen") {
            options.offscreen = true;
        } else if (arg == "--software") {
            options.software = true;
        } else if (arg == "--real-time") {
            realTime = true;
        } else {
            std::fprintf(stderr, "kovalo: unknown option %s\n", argv[i]);
            usage(argv[0]);
            return 64;
        }
    }
    if (!scriptPath.empty()) {
        std::string error;
        auto script = eng::DesktopScript::load(scriptPath, &error);
        if (!script) {
            std::fprintf(stderr, "kovalo: %s: %s\n", scriptPath.c_str(), error.c_str());
            return 64;
        }
        options.script = std::move(*script);
    }
    options.fixedStep = !realTime && (options.frames > 0 || !scriptPath.empty());

    eng::FileUtils::getInstance().setResourcesFolder(resources);
    const std::string dataFolder = data.empty() ? defaultDataFolder() : data;
    if (!eng::FileUtils::getInstance().setDataFolder(dataFolder))
        return 1;
    eng::DesktopPlatformShell::Options shellOptions;
    shellOptions.dataDir = dataFolder;
    eng::DesktopPlatformShell shell(std::move(shellOptions));
    eng::ScopedPlatformShell scopedShell(shell);

    registerGameScreens();
    // Until the main menu is part of the build, the application frame runs the engine's demo.
    if (!cScreenRegistry::has(screens::MAIN_MENU)) {
        if (!desktop::createDemoScene()) {
            std::fprintf(stderr, "kovalo: the demo layout cannot be loaded from %s\n", resources.c_str());
            return 1;
        }
        cScreenRegistry::add("Demo", &desktop::createDemoScene);
        cScreenRegistry::remove(screens::LOGO); // it would lead to a main menu that is not there
    } else if (!eng::FileUtils::getInstance().exists("uiMainMenu.json")) {
        std::fprintf(stderr, "kovalo: the game's files are not in %s\n", resources.c_str());
        return 1;
    }
    options.title = AppDelegate::WINDOW_TITLE;
    AppDelegate app;
    return eng::runDesktopLoop(app, options);
}
