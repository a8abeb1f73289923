// Parsing of desktop input scripts.
#include "engine/backend/sdl/DesktopScript.h"

#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace eng {

namespace {

// Strips '\r' along with blanks, so scripts with CRLF line ends parse like LF ones. '\n' needs no
// handling because parse has already cut the text there. An all-blank input comes back empty.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

/// Cuts the first word off `s`.
std::string_view word(std::string_view& s)
{
    s = trim(s);
    // With no blank left, end is npos: substr then takes the whole of s, and s becomes empty. For
    // " tap 10 20" the result is "tap" and s keeps " 10 20", whose leading blank the next call
    // trims.
    const std::size_t end = s.find_first_of(" \t");
    std::string_view w = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view{} : s.substr(end);
    return w;
}

// Accepts a word only when the number uses all of it, so "12.5" passes and "12px" fails.
// from_chars also reads "inf" and "nan"; isfinite keeps those out of the coordinates.
bool toFloat(std::string_view w, float& out)
{
    if (w.empty())
        return false;
    const auto r = std::from_chars(w.data(), w.data() + w.size(), out);
    return r.ec == std::errc{} && r.ptr == w.data() + w.size() && std::isfinite(out);
}

} // namespace

std::optional<DesktopScript> DesktopScript::parse(std::string_view text, std::string* error)
{
    DesktopScript script;
    int lineNo = 0;
    // Captures lineNo by reference, so the message names the line being parsed at the time of the
    // call, and a caller that passed no error string still gets the empty result.
    auto fail = [&](const std::string& why) -> std::optional<DesktopScript> {
        if (error)
            *error = "line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    while (!text.empty()) {
        // Counted before blank and comment lines are skipped, so reported numbers match the file
        // as an editor shows it.
        ++lineNo;
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        std::string_view rest = line;
        std::string_view frameWord = word(rest);
        if (frameWord.empty() || frameWord.front() == '#')
            continue;
        ScriptStep step;
        const auto r = std::from_chars(frameWord.data(), frameWord.data() + frameWord.size(), step.frame);
        // Rejects a partly numeric word such as "12a", a value too large for int, and negative
        // frames. lastFrame relies on the last of these to use -1 for an empty script.
        if (r.ec != std::errc{} || r.ptr != frameWord.data() + frameWord.size() || step.frame < 0)
            return fail("a step starts with a frame number");
        const std::string_view command = word(rest);
        // "#" starts a comment, except inside the words of a text step.
        if (command != "text")
            rest = rest.substr(0, rest.find('#'));
        using K = ScriptStep::Kind;
        static const std::pair<std::string_view, K> pointers[]
            = {{"tap", K::Tap}, {"click", K::Click}, {"down", K::Down}, {"move", K::Move}, {"up", K::Up}};
        bool isPointer = false;
        for (const auto& [name, kind] : pointers) {
            if (command != name)
                continue;
            isPointer = true;
            step.kind = kind;
            // The || evaluates left to right, so the first word taken from rest is X and the
            // second is Y; a missing word comes back empty and fails in toFloat.
            if (!toFloat(word(rest), step.x) || !toFloat(word(rest), step.y))
                return fail(std::string(name) + " needs X and Y");
        }
        if (isPointer) {
            // nothing more
        } else if (command == "key") {
            step.kind = K::Key;
            step.text = std::string(word(rest));
            if (step.text.empty())
                return fail("key needs a key name");
        } else if (command == "text") {
            // Takes the whole remainder, inner blanks and '#' included, with the ends trimmed.
            // Empty text is accepted here, unlike the key, screenshot and action arguments.
            step.kind = K::Text;
            rest = trim(rest);
            step.text = std::string(rest);
            rest = {};
        } else if (command == "screenshot") {
            step.kind = K::Screenshot;
            // The path is the rest of the line rather than one word, so it may contain blanks, but
            // a '#' has already ended it.
            step.text = std::string(trim(rest));
            rest = {};
            if (step.text.empty())
                return fail("screenshot needs a path");
        } else if (command == "quit") {
            step.kind = K::Quit;
        } else if (command == "action") {
            step.kind = K::Action;
            step.text = std::string(word(rest));
            if (step.text.empty())
                return fail("action needs a name");
        } else {
            return fail("unknown command \"" + std::string(command) + "\"");
        }
        // Catches surplus arguments: "5 tap 10 20 30" leaves " 30" and fails. Text and screenshot
        // empty rest themselves because they use the whole line.
        if (!trim(rest).empty())
            return fail("unexpected \"" + std::string(trim(rest)) + "\"");
        script.steps.push_back(std::move(step));
    }
    // The sort must be stable: a down and an up on the same frame have to keep their file order.
    std::stable_sort(script.steps.begin(), script.steps.end(),
        [](const ScriptStep& a, const ScriptStep& b) { return a.frame < b.frame; });
    return script;
}

std::optional<DesktopScript> DesktopScript::load(const std::string& path, std::string* error)
{
    auto text = FileUtils::readTextAt(path);
    if (!text) {
        if (error)
            *error = "cannot read " + path;
        return std::nullopt;
    }
    return parse(*text, error);
}

int DesktopScript::lastFrame() const
{
    // Reads the back element as the maximum, which holds while steps stays sorted the way parse
    // leaves it.
    return steps.empty() ? -1 : steps.back().frame;
}

} // namespace eng
