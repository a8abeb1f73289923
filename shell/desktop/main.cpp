// kovalo: the desktop program. `kovalo --help` lists the options (CommandLine.cpp).
//
// Start-up order: the command line; a display (or --offscreen); the data folder, proven
// writable; the log folder; the resources; the settings; the local game server when the
// server list wants one; then the application frame in the desktop loop. On leaving, the
// window's size and mode are remembered and the local server is stopped.
#include "CommandLine.h"
#include "DemoScene.h"
#include "Folders.h"
#include "LocalServer.h"
#include "battle/cBattleClock.h"
#include "battle/cBattleScores.h"
#include "campaign/cCampaignEconomy.h"
#include "campaign/cCampaignRun.h"

#include "app/AppDelegate.h"
#include "app/cGameScreens.h"
#include "app/cScreenNames.h"
#include "app/cScreenRegistry.h"
#include "board/cKovalo.h"
#include "campaign/cSavedProgress.h"
#include "daily/cDailyRun.h"
#include "network/cWebSocket.h"
#include "online/cWebService.h"
#include "toolkit/cBoardView.h"

#include "engine/backend/sdl/DesktopLoop.h"
#include "engine/core/Log.h"
#include "engine/platform/DesktopPlatformShell.h"
#include "engine/platform/FileUtils.h"
#include "engine/storage/SettingsStore.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#ifndef KOVALO_DATA_FROM_BIN
#define KOVALO_DATA_FROM_BIN "../share"
#endif
#ifndef KOVALO_INSTALL_DATADIR
#define KOVALO_INSTALL_DATADIR "/usr/local/share"
#endif

namespace fs = std::filesystem;

namespace {

/// Settings of the desktop shell, beside the game's own keys in settings.xml.
constexpr const char* kLocalServerKey = "local_server";
constexpr const char* kFullscreenKey = "fullscreen";
constexpr const char* kWidthKey = "window_width";
constexpr const char* kHeightKey = "window_height";

/// A file every complete copy of the resources holds.
constexpr const char* kResourcesMarker = "fonts/arial.ttf";

int fail(const std::string& message)
{
    std::fprintf(stderr, "kovalo: %s\n", message.c_str());
    return 1;
}

int badCommandLine(const std::string& message)
{
    std::fprintf(stderr, "kovalo: %s\n%s", message.c_str(), desktop::gameUsageText().c_str());
    return 2;
}

/// Every log line goes to stderr as before and also into the log file of this run.
void logToFile(const fs::path& file)
{
    auto out = std::make_shared<std::ofstream>(file, std::ios::trunc);
    if (!*out) {
        eng::logWarn("log: cannot write " + file.string() + "; logging to stderr only");
        return;
    }
    eng::setLogSink([out](eng::LogLevel level, std::string_view message) {
        static const char* const names[] = {"debug", "info", "warn", "error"};
        const char* name = names[static_cast<int>(level)];
        std::fprintf(stderr, "[%s] %.*s\n", name, static_cast<int>(message.size()), message.data());
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        *out << stamp << " [" << name << "] " << message << '\n';
        out->flush();
    });
}

fs::path packagedFolder(const std::string& name, const std::string& marker)
{
    const fs::path exe = desktop::executablePath();
    return desktop::findPackagedFolder(
        desktop::packagedFolderCandidates(exe.parent_path(), KOVALO_DATA_FROM_BIN, KOVALO_INSTALL_DATADIR, name),
        marker);
}

/// kovalo-server beside this program (the build folder's bin/, an installed bin/), else the
/// first one in PATH, else where it was to be installed (a package puts the game into games/).
fs::path serverProgram()
{
    const fs::path beside = desktop::executablePath().parent_path() / "kovalo-server";
    std::error_code ec;
    if (fs::exists(beside, ec))
        return beside;
    if (const char* path = std::getenv("PATH")) {
        std::string dirs = path;
        std::size_t start = 0;
        while (start <= dirs.size()) {
            const std::size_t end = std::min(dirs.find(':', start), dirs.size());
            const fs::path candidate = fs::path(dirs.substr(start, end - start)) / "kovalo-server";
            if (end > start && access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
    }
#ifdef KOVALO_INSTALLED_SERVER
    if (access(KOVALO_INSTALLED_SERVER, X_OK) == 0)
        return KOVALO_INSTALLED_SERVER;
#endif
    return beside;
}

/// Starts the local server when the settings and the server list ask for one.
void startLocalServer(
    desktop::LocalServer& server, const desktop::GameOptions& options, const fs::path& data, const fs::path& logs)
{
    eng::SettingsStore& settings = eng::SettingsStore::getInstance();
    // The setting may be written by hand: 0, false, no or off, as text, number or bool.
    const std::string text = settings.getString(kLocalServerKey, "1");
    if (options.noLocalServer || !settings.getBool(kLocalServerKey, true) || text == "0" || text == "false"
        || text == "no" || text == "off")
        return;
    std::string list = settings.getString(cWebSocket::KEY_SERVER_LINKS, "-1");
    if (list == "-1")
        list = cWebSocket::DEFAULT_SERVERS; // what the socket client stores on the first start
    const int port = desktop::LocalServer::localPortOf(list);
    if (port == 0)
        return; // the list points elsewhere
    if (desktop::LocalServer::answers(port, 300)) {
        eng::logInfo("local server: a server answers on 127.0.0.1:" + std::to_string(port) + ", using it");
        return;
    }
    desktop::LocalServer::Options o;
    o.program = serverProgram();
    o.port = port;
    // The built-in list has the country web service on the next port; any other local port
    // (tests) lets the kernel choose, so that the two never collide with another server.
    o.httpPort = port == 50001 ? 50002 : 0;
    o.database = data / "server.db";
    const fs::path serverData = packagedFolder("kovalo-server", "sheets.json");
    if (!serverData.empty())
        o.sheets = serverData / "sheets.json";
    if (!logs.empty())
        o.log = logs / "server.log";
    o.portFile = data / "server.ports";
    std::string error;
    if (!server.start(o, error)) {
        eng::logWarn("local server: " + error + "; playing without a server");
        return;
    }
    // The port of the list was taken: the game opens the one the server took instead.
    if (server.running() && server.port() != port)
        cWebSocket::redirectLocalPort(port, server.port());
    // The country lookup goes to this server's web service when nothing else was named and the
    // kernel chose its port.
    if (server.running() && server.httpPort() > 0 && server.httpPort() != 50002 && options.webService.empty()
        && !settings.contains(cWebService::KEY_BASE))
        cWebService::setBaseOverride("http://127.0.0.1:" + std::to_string(server.httpPort()) + "/");
}

/// The script actions of the game (`<frame> action NAME`):
///   hint-pair  taps the two tiles of the board's hint pair (what the hint item would show), on
///              the daily board while a daily game runs
///   state      logs the campaign's level, tiles removed, game state, lives, coins, score and
///              seconds left
///   board      logs the board as the saved progress writes it
///   battle     logs whether a battle is on, its state and both scores
std::vector<eng::Vec2> scriptAction(const std::string& name)
{
    cKovalo* board = cKovalo::getInstance();
    if (name == "hint-pair") {
        if (cDailyRun& daily = cDailyRun::instance(); daily.running())
            board = &daily.game()->board();
        // The rules leave the hint fields current only where they run the dead-board test
        // themselves (the campaign, a battle against the computer): ask the board now.
        if (board->isEnd(board->m_arrMap) || board->m_iHintCol1 < 0 || board->m_iHintCol2 < 0) {
            eng::logWarn("script: the board has no hint pair");
            return {};
        }
        const cBoardView view = cBoardView::onShow();
        auto centre = [&](int col, int row) {
            return eng::Vec2{static_cast<float>(view.centreX(col)), static_cast<float>(view.centreY(row))};
        };
        eng::logInfo("script: hint pair (" + std::to_string(board->m_iHintRow1) + ", "
            + std::to_string(board->m_iHintCol1) + ") (" + std::to_string(board->m_iHintRow2) + ", "
            + std::to_string(board->m_iHintCol2) + ")");
        return {centre(board->m_iHintCol1, board->m_iHintRow1), centre(board->m_iHintCol2, board->m_iHintRow2)};
    }
    if (name == "state") {
        const cCampaignRun* run = cCampaignRun::getInstance();
        eng::logInfo("script: level " + std::to_string(run->m_iLevel) + ", removed "
            + std::to_string(board->board().removed()) + ", game state " + std::to_string(run->m_iGameState)
            + ", lives " + std::to_string(run->m_iLife) + ", coins "
            + std::to_string(cCampaignEconomy::getInstance()->m_iCoin) + ", score " + std::to_string(run->m_iScore)
            + ", time " + std::to_string(run->m_iTime));
        return {};
    }
    if (name == "board") {
        eng::logInfo("script: board " + cSavedProgress::buildMapText(board->m_arrMap));
        return {};
    }
    if (name == "battle") {
        eng::logInfo(std::string("script: battle ") + (board->m_bBattle ? "on" : "off") + ", state "
            + std::to_string(cBattleClock::getInstance()->m_iBattleState) + ", removed "
            + std::to_string(board->board().removed()) + ", score "
            + std::to_string(cBattleScores::getInstance()->m_iBattleScore) + ", rival "
            + std::to_string(cBattleScores::getInstance()->m_iRivalScore));
        return {};
    }
    eng::logWarn("script: unknown action \"" + name + "\"");
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    const auto parsed = desktop::parseGameCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (parsed.action) {
    case desktop::CommandLineResult::Action::Help:
        std::fputs(desktop::gameHelpText().c_str(), stdout);
        return 0;
    case desktop::CommandLineResult::Action::Version:
        std::fputs(desktop::gameVersionText().c_str(), stdout);
        return 0;
    case desktop::CommandLineResult::Action::Error:
        return badCommandLine(parsed.error);
    case desktop::CommandLineResult::Action::Run:
        break;
    }
    const desktop::GameOptions& opt = parsed.options;

    if (!opt.webService.empty() && !cWebService::setBaseOverride(opt.webService))
        return badCommandLine("--web-service: bad value '" + opt.webService + "' (an http:// or https:// address)");

    eng::DesktopOptions options;
    if (!opt.script.empty()) {
        std::string error;
        auto script = eng::DesktopScript::load(opt.script, &error);
        if (!script)
            return badCommandLine("--script " + opt.script + ": " + error);
        options.script = std::move(*script);
    }

    // Without a display SDL would fail with a driver message, or, with a dummy driver set by
    // someone else, run invisibly: say what is missing instead.
    const auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v && *v;
    };
    if (!opt.offscreen && !set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER"))
        return fail("no display: neither DISPLAY nor WAYLAND_DISPLAY is set. Start the game from a desktop "
                    "session, or draw without a window with --offscreen.");

    const desktop::EnvReader env = desktop::processEnv();
    const fs::path data = opt.data.empty() ? desktop::dataFolder(env) : fs::path(opt.data);
    if (const std::string why = desktop::prepareWritableFolder(data); !why.empty())
        return fail("the data folder for progress and settings is not usable: " + why
            + ". Nothing was changed; free the folder or name another with --data DIR.");
    fs::path logs = opt.data.empty() ? desktop::stateFolder(env) : data;
    if (const std::string why = desktop::prepareWritableFolder(logs); !why.empty()) {
        eng::logWarn("log: " + why + "; logging to stderr only");
        logs.clear();
    }
    if (!logs.empty())
        logToFile(logs / "kovalo.log");

    const fs::path resources
        = opt.resources.empty() ? packagedFolder("kovalo", kResourcesMarker) : fs::path(opt.resources);
    if (resources.empty())
        return fail(
            std::string("the game's resources are not found (looked for share/kovalo beside the program and in ")
            + KOVALO_INSTALL_DATADIR + "/kovalo); name them with --resources DIR");
    eng::FileUtils::getInstance().setResourcesFolder(resources);
    if (!eng::FileUtils::getInstance().setDataFolder(data))
        return 1;

    eng::SettingsStore& settings = eng::SettingsStore::getInstance();
    settings.open(data / AppDelegate::SETTINGS_FILE);

    // The window: the command line, else what the last run left, else the design size.
    options.width = opt.width > 0 ? opt.width : std::clamp(settings.getInt(kWidthKey, 800), 200, 16384);
    options.height = opt.height > 0 ? opt.height : std::clamp(settings.getInt(kHeightKey, 480), 120, 16384);
    options.fullscreen = !opt.offscreen && (opt.fullscreen || (!opt.windowed && settings.getBool(kFullscreenKey)));
    options.offscreen = opt.offscreen;
    options.software = opt.software;
    options.frames = opt.frames > 0 ? opt.frames : (opt.offscreen && opt.script.empty() ? 1 : 0);
    options.screenshot = opt.screenshot;
    options.frameStatsFrom = opt.frameStatsFrom;
    options.scriptAction = &scriptAction;
    options.fixedStep = !opt.realTime && (opt.frames > 0 || !opt.script.empty() || opt.offscreen);
    // The game's own name: the application frame's default title is for hosts without a shell.
    options.title = "Kovalo";
    options.icon = resources / "icons/kovalo-64.png";

    desktop::LocalServer localServer;
    startLocalServer(localServer, opt, data, logs);

    eng::DesktopPlatformShell::Options shellOptions;
    shellOptions.dataDir = data;
    // The game's rating page is a setting like its other pages (the web service's own page by
    // default), so the level-complete screen's rating request opens a page that exists.
    shellOptions.ratingLink = cWebService::ratingLink();
    eng::DesktopPlatformShell shell(std::move(shellOptions));
    eng::ScopedPlatformShell scopedShell(shell);

    registerGameScreens();
    // Until the main menu is part of the build, the application frame runs the engine's demo.
    if (!cScreenRegistry::has(screens::MAIN_MENU)) {
        if (!desktop::createDemoScene())
            return fail("the demo layout cannot be loaded from " + resources.string());
        cScreenRegistry::add("Demo", &desktop::createDemoScene);
    } else if (!eng::FileUtils::getInstance().exists("uiMainMenu.json")) {
        return fail("the game's files are not in " + resources.string());
    }
    AppDelegate app;
    eng::DesktopWindowState window;
    const int code = eng::runDesktopLoop(app, options, &window);

    // The window's size and mode are remembered, except a size or mode that only the command
    // line asked for and the player left as it was.
    if (window.valid) {
        const bool sized = window.width != options.width || window.height != options.height;
        if (sized || (opt.width <= 0 && opt.height <= 0)) {
            settings.setInt(kWidthKey, window.width);
            settings.setInt(kHeightKey, window.height);
        }
        if (window.fullscreen != options.fullscreen || (!opt.fullscreen && !opt.windowed))
            settings.setBool(kFullscreenKey, window.fullscreen);
        settings.flush();
    }
    localServer.stop();
    eng::setLogSink({});
    return code;
}
