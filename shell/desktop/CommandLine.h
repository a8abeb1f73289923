// The desktop game's command line. Both programs (kovalo and kovalo-server) follow one
// convention: --option VALUE or --option=VALUE, --help lists every option with its default,
// --version prints the version; an unknown option or a bad value names the option, prints the
// usage on stderr and ends with exit status 2.
#pragma once

#include <string>
#include <vector>

namespace desktop {

struct GameOptions {
    int width = 0; ///< 0: the size remembered from the last run, else 800
    int height = 0; ///< 0: as width, else 480
    bool fullscreen = false; ///< --fullscreen
    bool windowed = false; ///< --windowed (wins over the setting)
    bool offscreen = false;
    bool software = false;
    bool realTime = false;
    int frames = 0; ///< 0: until the window closes, the script's last step or (offscreen) one frame
    std::string screenshot;
    std::string script;
    std::string resources; ///< empty: found beside the executable or in the install prefix
    std::string data; ///< empty: the XDG data folder
    bool noLocalServer = false;
    std::string webService; ///< the web service's base address for this run; empty: the setting
    int frameStatsFrom = 0; ///< log the frame times at the end, counted from this frame (1-based); 0: no
};

struct CommandLineResult {
    enum class Action { Run, Help, Version, Error } action = Action::Run;
    GameOptions options;
    std::string error; ///< for Action::Error, naming the option
};

CommandLineResult parseGameCommandLine(const std::vector<std::string>& args);

/// The text of --help: a line per option with its default.
std::string gameHelpText();
/// The short usage printed on stderr after an error.
std::string gameUsageText();
/// "kovalo 0.1.0".
std::string gameVersionText();

} // namespace desktop
