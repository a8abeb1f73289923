// The desktop game's command line.
#include "CommandLine.h"

#include <charconv>
#include <string_view>

#ifndef KOVALO_VERSION
// Stands in only when the build sets no version. A value from the build has to be a quoted string
// as well, because gameVersionText() appends it to a std::string.
#define KOVALO_VERSION "0"
#endif

namespace desktop {

namespace {

// Accepts `s` only when the whole of it is a decimal number from min to max. from_chars skips no
// spaces and takes no plus sign, so "12px", " 12", "+12" and "" all fail. `out` keeps its old
// value on failure.
bool toInt(std::string_view s, int& out, int min, int max)
{
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // A number too large for int sets r.ec, so it is refused here and never wraps round; the r.ptr
    // test refuses text left over after the digits.
    if (r.ec != std::errc{} || r.ptr != s.data() + s.size() || v < min || v > max)
        return false;
    out = v;
    return true;
}

} // namespace

// Reads the arguments once from left to right and returns at the first error, help or version
// request, so "--help --bogus" gives Help while "--bogus --help" gives Error. When an option is
// repeated, the last value stays. The program's own name must not be in `args`, since a plain word
// is refused as an unexpected argument.
CommandLineResult parseGameCommandLine(const std::vector<std::string>& args)
{
    CommandLineResult result;
    GameOptions& o = result.options;
    // Returns a copy of `result`, so `return error(...)` ends the parse in one step. Options read
    // before the error are still filled in, which is why a caller has to look at `action` before
    // using them.
    auto error = [&](std::string message) {
        result.action = CommandLineResult::Action::Error;
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool hasValue = false;
        // Splits at the first '=' only, so "--data=a=b" gives the name "--data" and the value
        // "a=b". A single-dash argument is not split: "-h=1" stays whole and ends as an unknown
        // option.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        // Flags take no value.
        bool* flag = name == "--fullscreen" ? &o.fullscreen
            : name == "--windowed"          ? &o.windowed
            : name == "--offscreen"         ? &o.offscreen
            : name == "--software"          ? &o.software
            : name == "--real-time"         ? &o.realTime
            : name == "--no-local-server"   ? &o.noLocalServer
                                            : nullptr;
        // Testing hasValue and not the text itself makes "--fullscreen=" an error just like
        // "--fullscreen=1".
        if (name == "--help" || name == "-h" || name == "--version" || flag) {
            if (hasValue)
                return error(name + " takes no value");
            if (name == "--help" || name == "-h") {
                result.action = CommandLineResult::Action::Help;
                return result;
            }
            if (name == "--version") {
                result.action = CommandLineResult::Action::Version;
                return result;
            }
            *flag = true;
            continue;
        }
        // At most one of `number` and `text` is set, and it points into result.options, so storing
        // through it below fills the result directly. A new option with a value needs a row in one
        // of these two tables.
        int* number = name == "--width" ? &o.width
            : name == "--height"        ? &o.height
            : name == "--frames"        ? &o.frames
            : name == "--frame-stats"   ? &o.frameStatsFrom
                                        : nullptr;
        std::string* text = name == "--screenshot" ? &o.screenshot
            : name == "--script"                   ? &o.script
            : name == "--resources"                ? &o.resources
            : name == "--data"                     ? &o.data
            : name == "--web-service"              ? &o.webService
                                                   : nullptr;
        if (!number && !text) {
            // rfind with position 0 is a prefix test, so a lone "-" is also reported as an unknown
            // option.
            if (name.rfind("-", 0) == 0)
                return error("unknown option " + name);
            return error("unexpected argument '" + name + "'");
        }
        // An attached value, even an empty one, keeps the next argument from being consumed.
        // Otherwise the next argument is taken whatever it looks like, and ++i keeps the loop from
        // reading it again as an option.
        if (!hasValue) {
            if (i + 1 >= args.size())
                return error(name + " needs a value");
            value = args[++i];
        }
        if (number) {
            // The lower limit is 1 because 0 in these fields means that the option was not given.
            if (!toInt(value, *number, 1, 100'000))
                return error(name + ": bad value '" + value + "' (a whole number from 1 to 100000)");
        } else {
            // An empty string means "not given" in GameOptions, so "--data=" is refused here and
            // cannot pass for the default.
            if (value.empty())
                return error(name + " needs a value");
            *text = value;
        }
    }
    // Conflicts are checked after the loop, so the order of the two flags does not matter.
    if (o.fullscreen && o.windowed)
        return error("--fullscreen and --windowed exclude each other");
    // Only full screen clashes with offscreen drawing; --offscreen together with --windowed is
    // accepted.
    if (o.offscreen && o.fullscreen)
        return error("--fullscreen needs a window, not --offscreen");
    return result;
}

std::string gameUsageText()
{
    return "usage: kovalo [OPTION]...   (kovalo --help lists the options)\n";
}

// The text is written by hand and not built from the tables in parseGameCommandLine(), so an added
// option or a changed default has to be entered here too.
std::string gameHelpText()
{
    return R"(kovalo: the Kovalo tile-connecting puzzle game.

Usage: kovalo [OPTION]...   (--option VALUE or --option=VALUE)

Window:
  --width W             window width in pixels (default: the size of the last run, else 800)
  --height H            window height in pixels (default: the size of the last run, else 480)
  --fullscreen          start full screen (default: the "fullscreen" setting; F11 or
                        Alt+Enter switches while playing and remembers the choice)
  --windowed            start in a window, whatever the setting says
  --software            draw with the software renderer (default: hardware when there is one)

Files:
  --data DIR            progress and settings (default: $XDG_DATA_HOME/kovalo, else
                        ~/.local/share/kovalo); logs go to $XDG_STATE_HOME/kovalo, else
                        ~/.local/state/kovalo
  --resources DIR       the game's pictures and sounds (default: share/kovalo beside the
                        program's bin folder, else the install prefix's share/kovalo)

Server:
  --no-local-server     never start the local game server (default: when the server list is
                        the built-in 127.0.0.1:50001 and nothing answers there, the game starts
                        kovalo-server on 127.0.0.1 and stops it on leaving; the setting
                        "local_server" = 0 turns this off too)
  --web-service URL     the web service's base address for this run (default: the setting
                        "web_service_url", else the local server's, http://127.0.0.1:50002/)

Runs without a person (tests, screenshots):
  --offscreen           draw into an offscreen picture: no window, no display needed
  --frames N            stop after N frames (default: until the window closes; an offscreen
                        run or a script ends after its last step, an offscreen run without a
                        script after one frame)
  --screenshot PATH     write the last frame as PNG
  --script FILE         scripted input, one step a line: "<frame> tap X Y" (design units),
                        "<frame> click|down|move|up X Y" (window pixels), "<frame> key NAME",
                        "<frame> text ...", "<frame> screenshot PATH", "<frame> quit"
  --real-time           keep the real clock in a scripted run (default: fixed 1/60 s steps)
  --frame-stats N       log the time of the frames from frame N on at the end (median,
                        99th percentile, maximum; default: not measured)

  --help                print this text and stop
  --version             print the version and stop

Exit status: 0 after a normal end, 1 when the game cannot start (no display, no data folder,
no resources), 2 for a bad command line or an unwritable screenshot.
)";
}

std::string gameVersionText()
{
    return std::string("kovalo ") + KOVALO_VERSION + "\n";
}

} // namespace desktop
