// The mutation kinds of the robustness loops.
#include "Mutator.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace robust {

namespace {

constexpr std::array<std::string_view, 14> kNumbers
    = {"2147483647", "2147483648", "-2147483648", "-2147483649", "9223372036854775807", "99999999999999999999999999",
        "-1", "-0", "1e308", "1e309", "-1e309", "0.0000001e-330", "NaN", "4294967296"};

// The NUL entry needs its length spelled out, because a view made from the bare literal would be
// empty.
constexpr std::array<std::string_view, 10> kBadUtf8 = {"\xff", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80",
    "\xe2\x82", "\xf0\x9f\x98", "\x80\x80\x80", "\xfe\xfe\xff\xff", std::string_view("\0", 1), "\xef\xbf\xbf"};

constexpr std::array<std::string_view, 12> kTokens = {"{", "}", "[", "]", "\"", ",", ":", "<", ">", "=", "\n", "~"};

} // namespace

// Works on a copy and applies one randomly chosen kind of damage; some kinds leave an empty input
// as it is. Each draw advances the shared generator, so adding or removing a next() call changes
// the later inputs of a seed. The name handed back is a string literal and needs no freeing.
std::string Mutator::mutate(std::string_view input, const char** kind)
{
    std::string s(input);
    const char* name = "";
    const std::size_t n = s.size();
    // Number replacement owns two of the eleven values and so comes up twice as often; 10 goes to
    // the default branch.
    switch (next(11)) {
    case 0:
        name = "bit flip";
        if (n)
            for (uint32_t k = 1 + next(4); k--;)
                s[next(static_cast<uint32_t>(n))] ^= static_cast<char>(1u << next(8));
        break;
    case 1:
        name = "byte insertion";
        for (uint32_t k = 1 + next(4); k--;) {
            // Half the bytes are arbitrary and half are structural marks, which reach deeper into
            // a parser than noise does.
            const char c = next(2) ? static_cast<char>(next(256)) : kTokens[next(kTokens.size())][0];
            // The + 1 allows a position after the last byte, and makes an empty text a valid
            // target.
            s.insert(s.begin() + next(static_cast<uint32_t>(s.size() + 1)), c);
        }
        break;
    case 2:
        name = "byte deletion";
        for (uint32_t k = 1 + next(4); k-- && !s.empty();)
            s.erase(next(static_cast<uint32_t>(s.size())), 1 + next(8));
        break;
    case 3:
        name = "truncation";
        s.resize(next(static_cast<uint32_t>(n + 1)));
        break;
    case 4: {
        name = "duplicated chunk";
        if (!n)
            break;
        const std::size_t at = next(static_cast<uint32_t>(n));
        // at is below n, so at least one byte remains and the chunk, at most 256 bytes, stays
        // inside the input.
        const std::size_t len = 1 + next(static_cast<uint32_t>(std::min<std::size_t>(n - at, 256)));
        const std::string chunk = s.substr(at, len);
        for (uint32_t k = 1 + next(3); k--;)
            s.insert(next(static_cast<uint32_t>(s.size() + 1)), chunk);
        break;
    }
    case 5: {
        name = "swapped chunks";
        if (n < 4)
            break;
        std::size_t a = next(static_cast<uint32_t>(n / 2));
        std::size_t b = n / 2 + next(static_cast<uint32_t>(n - n / 2));
        // The chunks must not overlap, and the second must end inside the text. With n = 10, a = 3
        // and b = 7 the limit is min(4, 3) = 3, so at most [3,6) and [7,10) are swapped.
        const std::size_t len = 1 + next(static_cast<uint32_t>(std::min<std::size_t>(b - a, n - b)));
        std::swap_ranges(s.begin() + static_cast<std::ptrdiff_t>(a), s.begin() + static_cast<std::ptrdiff_t>(a + len),
            s.begin() + static_cast<std::ptrdiff_t>(b));
        break;
    }
    case 6:
    case 7: {
        name = "number replaced";
        // Replace a run of digits (with its sign) by a huge, negative or odd number.
        std::vector<std::size_t> starts;
        // Collects the first digit of each run. "12.5" has two, the 1 and the 5, as the dot ends a
        // run here.
        for (std::size_t i = 0; i < n; ++i)
            if (std::isdigit(static_cast<unsigned char>(s[i]))
                && (i == 0 || !std::isdigit(static_cast<unsigned char>(s[i - 1]))))
                starts.push_back(i);
        if (starts.empty()) {
            s.insert(next(static_cast<uint32_t>(n + 1)), kNumbers[next(kNumbers.size())]);
            break;
        }
        std::size_t at = starts[next(static_cast<uint32_t>(starts.size()))];
        std::size_t end = at;
        // In "-12.5", starting at the 1, the end moves past the 5 and the start then steps back
        // over the sign, so all five characters go.
        while (end < s.size() && (std::isdigit(static_cast<unsigned char>(s[end])) || s[end] == '.'))
            ++end;
        if (at > 0 && s[at - 1] == '-')
            --at;
        s.replace(at, end - at, kNumbers[next(kNumbers.size())]);
        break;
    }
    case 8:
        name = "long string";
        s.insert(next(static_cast<uint32_t>(n + 1)), std::string(1000 + next(200000), next(2) ? 'a' : ' '));
        break;
    case 9:
        name = "invalid UTF-8";
        for (uint32_t k = 1 + next(3); k--;)
            s.insert(next(static_cast<uint32_t>(s.size() + 1)), kBadUtf8[next(kBadUtf8.size())]);
        break;
    default:
        name = "line or token duplicated";
        if (n) {
            // Repeat one whole line many times: lots of entries of one kind.
            std::size_t at = next(static_cast<uint32_t>(n));
            // Finds the line around a random byte: in "ab\ncd\nef" with at = 4, b becomes 3 and e
            // becomes 6, which gives "cd\n". The first and last lines have no newline on one side
            // and use the ends of the text.
            std::size_t b = s.rfind('\n', at);
            b = b == std::string::npos ? 0 : b + 1;
            std::size_t e = s.find('\n', at);
            e = e == std::string::npos ? n : e + 1;
            const std::string line = s.substr(b, e - b);
            std::string many;
            // Between 2 and 201 copies are put in front of the original line.
            for (uint32_t k = 2 + next(200); k--;)
                many += line;
            s.insert(b, many);
        }
        break;
    }
    if (kind)
        *kind = name;
    return s;
}

// Scans for marks instead of parsing, so it also takes text that is already damaged and can be
// applied to its own result. A text with no place for a value comes back unchanged.
std::string Mutator::mutateJsonValue(std::string_view json)
{
    static constexpr std::array<std::string_view, 22> kValues = {"null", "true", "false", "0", "-1", "2147483648",
        "-2147483649", "1e300", "-1e300", "3.5e38", "1e-320", "0.5", "\"\"", "\"x\"", "\"\\u0000\\ud800\"", "[]", "[1]",
        "[1,2,3]", "[1e300,1]", "{}", "[\"a\",\"b\"]", "{\"type\":\"Widget\"}"};
    std::string s(json);
    // Value starts: after ':' or '[' or ',' outside strings.
    std::vector<std::size_t> starts;
    bool inString = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == ':' || c == '[' || (c == ',' && i + 1 < s.size() && s[i + 1] != '"')) {
            starts.push_back(i + 1);
        }
    }
    if (starts.empty())
        return s;
    std::size_t at = starts[next(static_cast<uint32_t>(starts.size()))];
    while (at < s.size() && s[at] == ' ')
        ++at;
    // The end of a scalar value; containers and strings are replaced whole by a shallow scan.
    std::size_t end = at;
    if (end < s.size() && (s[end] == '[' || s[end] == '{')) {
        // Both kinds of bracket share one counter, and brackets inside strings are ignored: in
        // [1,{"a":"]"}] the scan ends after the last bracket.
        int depth = 0;
        bool str = false;
        for (; end < s.size(); ++end) {
            const char c = s[end];
            if (str) {
                if (c == '\\')
                    ++end;
                else if (c == '"')
                    str = false;
            } else if (c == '"') {
                str = true;
            } else if (c == '[' || c == '{') {
                ++depth;
            } else if ((c == ']' || c == '}') && --depth == 0) {
                ++end;
                break;
            }
        }
    } else if (end < s.size() && s[end] == '"') {
        // A backslash skips the character after it, so an escaped quote doesn't end the string.
        for (++end; end < s.size() && s[end] != '"'; ++end)
            if (s[end] == '\\')
                ++end;
        if (end < s.size())
            ++end;
    } else {
        while (end < s.size() && s[end] != ',' && s[end] != '}' && s[end] != ']')
            ++end;
    }
    // Skipping past a backslash at the very end can leave end beyond the text, hence the min.
    s.replace(at, std::min(end, s.size()) - at, kValues[next(kValues.size())]);
    return s;
}

// With "[" and "]" at depth 3 this inserts "[[[]]]", or "[[[" when not closed. depth must not be
// negative, as it is converted to an unsigned size for the reservation.
std::string Mutator::nest(std::string_view input, std::string_view open, std::string_view close, int depth, bool closed)
{
    std::string s(input);
    std::string wrap;
    wrap.reserve((open.size() + close.size()) * static_cast<std::size_t>(depth));
    for (int i = 0; i < depth; ++i)
        wrap += open;
    if (closed)
        for (int i = 0; i < depth; ++i)
            wrap += close;
    s.insert(next(static_cast<uint32_t>(s.size() + 1)), wrap);
    return s;
}

} // namespace robust
