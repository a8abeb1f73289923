// DesktopScript: scripted input for the desktop loop, so that a window can be driven without a
// person (tests under a virtual display). One step per line, "<frame> <command> [arguments]";
// "#" starts a comment. Steps of a frame run in file order before that frame is stepped; input
// steps become real SDL events and go through the same path as a mouse or a keyboard.
//
//   <f> tap X Y        press and release at design point (X, Y) (origin bottom-left)
//   <f> click X Y      press and release at window pixel (X, Y) (origin top-left)
//   <f> down X Y | move X Y | up X Y     single mouse phases, window pixels
//   <f> key NAME       press and release: back, escape, backspace, enter, left, right, home,
//                      end, delete, or any SDL key name ("A", "Space")
//   <f> text WORDS     types the rest of the line (UTF-8) into the focused text field
//   <f> screenshot P   writes the frame as drawn at <f> to the PNG file P
//   <f> quit           closes the window
//   <f> action NAME    asks the host program for design points to tap (DesktopOptions::
//                      scriptAction), e.g. where the tiles of the board's hint pair are
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct ScriptStep {
    enum class Kind { Tap, Click, Down, Move, Up, Key, Text, Screenshot, Quit, Action };
    int frame = 0;
    Kind kind = Kind::Quit;
    float x = 0, y = 0;
    /// Key name, text, path or action name.
    std::string text;
};

struct DesktopScript {
    std::vector<ScriptStep> steps; ///< sorted by frame, file order within a frame

    /// Parses a script; none (and `error` set to "line N: why") when a line is malformed.
    static std::optional<DesktopScript> parse(std::string_view text, std::string* error = nullptr);
    /// Reads and parses a file.
    static std::optional<DesktopScript> load(const std::string& path, std::string* error = nullptr);
    /// The last frame any step names (-1 when empty).
    int lastFrame() const;
};

} // namespace eng
