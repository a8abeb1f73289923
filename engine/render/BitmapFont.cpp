// BMFont text-format parser and glyph layout.
#include "engine/render/BitmapFont.h"

#include "engine/core/Utf8.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace eng {

// Parses a text font description into tables of pages, glyphs and kerning pairs, and lays out
// UTF-8 strings with them. Parsing goes line by line: a splitter yields a tag and its fields,
// range-checked readers fill the font, and checks across lines run once all lines are in. Any
// failure gives an error message and no font. Layout decodes the text, walks a pen along each line
// using the glyph and kerning lookups, and shifts the lines for alignment once the widest one is
// known. Glyph lookup gives null for an unknown character, and that pointer is good only while the
// glyph table lives unchanged.
const BitmapGlyph* BitmapFontData::glyph(char32_t cp) const
{
    auto it = glyphs.find(cp);
    return it == glyphs.end() ? nullptr : &it->second;
}

// The pair is ordered, so A followed by V is a different entry from V followed by A. Pairs without
// an entry give 0.
int BitmapFontData::kerningBetween(char32_t first, char32_t second) const
{
    if (kerning.empty())
        return 0;
    auto it = kerning.find({first, second});
    return it == kerning.end() ? 0 : it->second;
}

namespace {

// Both views point into the text being parsed, so anything kept in the font must be copied into a
// string.
struct Field {
    std::string_view key;
    std::string_view value;
};

/// Splits `tag key=value key="quoted value" ...` into the tag and its fields.
std::string_view splitLine(std::string_view line, std::vector<Field>& fields)
{
    // The caller passes the same vector for every line, so fields of the previous line must go
    // first.
    fields.clear();
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
    };
    skipSpace();
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
        ++i;
    // A blank line yields an empty tag, which the parser skips.
    std::string_view tag = line.substr(start, i - start);
    while (true) {
        skipSpace();
        if (i >= line.size())
            break;
        std::size_t keyStart = i;
        // A word without '=' becomes a field with an empty value; read as a number, it fails in
        // toInt.
        while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\t')
            ++i;
        std::string_view key = line.substr(keyStart, i - keyStart);
        std::string_view value;
        if (i < line.size() && line[i] == '=') {
            ++i;
            if (i < line.size() && line[i] == '"') {
                // Inside quotes, spaces belong to the value, so file="my font.png" stays one
                // field. There are no escapes, and a missing closing quote takes the rest of the
                // line.
                std::size_t valueStart = ++i;
                while (i < line.size() && line[i] != '"')
                    ++i;
                value = line.substr(valueStart, i - valueStart);
                // Steps over the closing quote, which would otherwise be read as the start of
                // another key.
                if (i < line.size())
                    ++i;
            } else {
                std::size_t valueStart = i;
                while (i < line.size() && line[i] != ' ' && line[i] != '\t')
                    ++i;
                value = line.substr(valueStart, i - valueStart);
            }
        }
        fields.push_back({key, value});
    }
    return tag;
}

// Accepts a decimal integer with an optional minus sign and nothing around it: "-12" passes, while
// "+12", "12px" and a number too large for long long fail.
bool toInt(std::string_view s, long long& out)
{
    if (s.empty())
        return false;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && ptr == s.data() + s.size();
}

std::string lineError(int lineNo, std::string_view what)
{
    return "line " + std::to_string(lineNo) + ": " + std::string(what);
}

} // namespace

// Fills error only on failure, so callers should test the result and not the string.
std::optional<BitmapFontData> parseBitmapFont(std::string_view text, std::string& error)
{
    BitmapFontData font;
    bool haveCommon = false;
    // -1 means that no page count was declared, which turns off the comparison at the end.
    int declaredPages = -1;
    std::vector<Field> fields;
    int lineNo = 0;
    std::size_t pos = 0;
    // Page pictures are large at most a few thousand pixels; anything beyond is a damaged file.
    constexpr long long kMaxCoord = 1 << 16;

    // With <=, text ending in a newline gives one more empty line, which is skipped. The loop ends
    // because pos becomes text.size() + 1 after the last line.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Blank lines are counted too, so error messages match the line numbers of an editor.
        ++lineNo;
        // Files with CRLF line ends would otherwise keep '\r' in the last value and fail the
        // number check.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string_view tag = splitLine(line, fields);
        if (tag.empty())
            continue;

        // Reads an integer field; a missing field keeps `fallback`, a malformed one fails.
        std::string bad;
        // The first field with a matching key wins. The limits apply to a value that is present,
        // not to the fallback, so a fallback of -1 with a range from 0 marks a missing field.
        auto num = [&](std::string_view key, long long fallback, long long lo, long long hi) -> long long {
            for (const Field& f : fields) {
                if (f.key != key)
                    continue;
                long long v = 0;
                if (!toInt(f.value, v) || v < lo || v > hi) {
                    // Keeps the first problem of the line; later reads still run, but the line is
                    // rejected at the end of the loop body.
                    if (bad.empty())
                        bad = "bad value for \"" + std::string(key) + "\"";
                    return fallback;
                }
                return v;
            }
            return fallback;
        };
        auto str = [&](std::string_view key) -> std::optional<std::string_view> {
            for (const Field& f : fields)
                if (f.key == key)
                    return f.value;
            return std::nullopt;
        };

        if (tag == "info") {
            font.face = std::string(str("face").value_or(""));
            font.size = static_cast<int>(num("size", 0, -kMaxCoord, kMaxCoord));
        } else if (tag == "common") {
            haveCommon = true;
            font.lineHeight = static_cast<int>(num("lineHeight", 0, 0, kMaxCoord));
            font.base = static_cast<int>(num("base", 0, 0, kMaxCoord));
            font.scaleW = static_cast<int>(num("scaleW", 0, 0, kMaxCoord));
            font.scaleH = static_cast<int>(num("scaleH", 0, 0, kMaxCoord));
            declaredPages = static_cast<int>(num("pages", -1, 0, 256));
        } else if (tag == "page") {
            long long id = num("id", -1, 0, 255);
            auto file = str("file");
            // Runs only if the number was well formed, so a malformed id is reported as a bad
            // value and not as missing.
            if (bad.empty() && (id < 0 || !file || file->empty()))
                bad = "page needs an id and a file";
            if (bad.empty()) {
                // Pages may come in any order. Id 2 arriving first makes three slots, with 0 and 1
                // left empty until their lines fill them; the check after the loop rejects slots
                // that stay empty.
                if (font.pages.size() <= static_cast<std::size_t>(id))
                    font.pages.resize(static_cast<std::size_t>(id) + 1);
                font.pages[static_cast<std::size_t>(id)] = std::string(*file);
            }
        } else if (tag == "char") {
            BitmapGlyph g;
            // The upper limit is the highest Unicode code point, so the later cast to char32_t
            // loses nothing.
            long long id = num("id", -1, 0, 0x10FFFF);
            g.x = static_cast<int>(num("x", 0, 0, kMaxCoord));
            g.y = static_cast<int>(num("y", 0, 0, kMaxCoord));
            g.width = static_cast<int>(num("width", 0, 0, kMaxCoord));
            g.height = static_cast<int>(num("height", 0, 0, kMaxCoord));
            g.xoffset = static_cast<int>(num("xoffset", 0, -kMaxCoord, kMaxCoord));
            g.yoffset = static_cast<int>(num("yoffset", 0, -kMaxCoord, kMaxCoord));
            g.xadvance = static_cast<int>(num("xadvance", 0, -kMaxCoord, kMaxCoord));
            g.page = static_cast<int>(num("page", 0, 0, 255));
            if (bad.empty() && id < 0)
                bad = "char without an id";
            if (bad.empty()) {
                g.id = static_cast<char32_t>(id);
                // A repeated id replaces the earlier glyph.
                font.glyphs[g.id] = g;
            }
        } else if (tag == "kerning") {
            long long first = num("first", -1, 0, 0x10FFFF);
            long long second = num("second", -1, 0, 0x10FFFF);
            long long amount = num("amount", 0, -kMaxCoord, kMaxCoord);
            if (bad.empty() && (first < 0 || second < 0))
                bad = "kerning needs first and second";
            // Zero amounts are not stored, as kerningBetween already gives 0 for an absent pair.
            if (bad.empty() && amount != 0)
                font.kerning[{static_cast<char32_t>(first), static_cast<char32_t>(second)}] = static_cast<int>(amount);
        }
        // Tags without a branch above leave bad empty, so unknown kinds of line are skipped
        // without an error.
        if (!bad.empty()) {
            error = lineError(lineNo, bad);
            return std::nullopt;
        }
    }

    if (!haveCommon) {
        error = "no \"common\" line";
        return std::nullopt;
    }
    if (font.pages.empty()
        || std::any_of(font.pages.begin(), font.pages.end(), [](const std::string& p) { return p.empty(); })) {
        error = "missing \"page\" line";
        return std::nullopt;
    }
    // pages is sized by the highest id, and the check above has ruled out gaps, so its size is the
    // number of distinct pages.
    if (declaredPages >= 0 && static_cast<std::size_t>(declaredPages) != font.pages.size()) {
        error = "\"common\" declares " + std::to_string(declaredPages) + " pages, found "
            + std::to_string(font.pages.size());
        return std::nullopt;
    }
    // Done after the loop because a char line may come before the page it names. Past this point
    // each glyph's page is a valid index into pages.
    for (const auto& [id, g] : font.glyphs) {
        if (static_cast<std::size_t>(g.page) >= font.pages.size()) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "char %u refers to page %d", static_cast<unsigned>(id), g.page);
            error = buf;
            return std::nullopt;
        }
    }
    return font;
}

std::u32string decodeUtf8(std::string_view text)
{
    return utf8::decode(text);
}

// Positions start at 0 and grow to the right and downwards. Widths come from pen advances, not
// from the drawn edges, so trailing spaces count. Empty text still makes one line, with the height
// of one line.
TextLayout layoutText(const BitmapFontData& font, std::string_view utf8, TextAlign align)
{
    TextLayout layout;
    std::u32string cps = decodeUtf8(utf8);

    struct Line {
        std::size_t first = 0; ///< index of its first glyph in layout.glyphs
        float width = 0;
    };
    std::vector<Line> lines(1);
    float penX = 0;
    char32_t previous = 0;
    for (char32_t cp : cps) {
        // Dropped before the lookup, so CRLF text neither counts a missing glyph nor breaks the
        // line twice.
        if (cp == U'\r')
            continue;
        if (cp == U'\n') {
            lines.back().width = penX;
            // The new line starts at the current glyph count, which also marks where the line
            // before it ends.
            lines.push_back({layout.glyphs.size(), 0});
            penX = 0;
            // Prevents kerning between the last character of one line and the first of the next.
            previous = 0;
            continue;
        }
        const BitmapGlyph* g = font.glyph(cp);
        // A missing character takes no space and leaves previous alone, so its neighbours are
        // kerned as if they were adjacent.
        if (!g) {
            ++layout.missing;
            continue;
        }
        if (previous)
            penX += static_cast<float>(font.kerningBetween(previous, cp));
        // Glyphs without a picture, such as a typical space, add no quad but still move the pen
        // and take part in kerning.
        if (g->width > 0 && g->height > 0) {
            PlacedGlyph p;
            p.id = cp;
            p.page = g->page;
            p.srcX = g->x;
            p.srcY = g->y;
            p.srcW = g->width;
            p.srcH = g->height;
            p.x = penX + static_cast<float>(g->xoffset);
            // The line index is the number of lines so far minus one: on the second line, with
            // lineHeight 30 and yoffset 5, y is 35.
            p.y = static_cast<float>((static_cast<int>(lines.size()) - 1) * font.lineHeight + g->yoffset);
            p.w = static_cast<float>(g->width);
            p.h = static_cast<float>(g->height);
            layout.glyphs.push_back(p);
        }
        // The offsets above shift the picture alone; the pen moves by xadvance whatever the
        // picture's width.
        penX += static_cast<float>(g->xadvance);
        previous = cp;
    }
    // The last line has no newline after it to store its width, so it is stored here.
    lines.back().width = penX;

    for (const Line& l : lines)
        layout.width = std::max(layout.width, l.width);
    if (align != TextAlign::Left) {
        for (std::size_t li = 0; li < lines.size(); ++li) {
            // With a layout 100 wide and a line of 60, the shift is 40 for right alignment and 20
            // for centred.
            float shift = layout.width - lines[li].width;
            if (align == TextAlign::Center)
                shift *= 0.5f;
            // A line's glyphs run up to the first glyph of the next line, or to the end of the
            // list for the last one. An empty line gives an empty range.
            std::size_t last = li + 1 < lines.size() ? lines[li + 1].first : layout.glyphs.size();
            for (std::size_t gi = lines[li].first; gi < last; ++gi)
                layout.glyphs[gi].x += shift;
        }
    }
    layout.lines = static_cast<int>(lines.size());
    // The height counts whole lines, so a trailing newline adds one more lineHeight.
    layout.height = static_cast<float>(layout.lines * font.lineHeight);
    return layout;
}

} // namespace eng
