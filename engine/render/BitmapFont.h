// Bitmap fonts in the BMFont text format (.fnt beside its page pictures): parsing, UTF-8
// decoding and glyph layout. Pure code with no scene graph, so the label node and the tests
// share one layout.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace eng {

/// One glyph: where it sits on its page and how it is placed on the line (BMFont units:
/// pixels, y down from the top of the line).
struct BitmapGlyph {
    char32_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int xoffset = 0, yoffset = 0, xadvance = 0;
    int page = 0;
};

struct BitmapFontData {
    std::string face;
    int size = 0;
    int lineHeight = 0;
    /// Distance from the top of a line to the baseline.
    int base = 0;
    int scaleW = 0, scaleH = 0;
    /// Page picture file names as written in the file, indexed by page id.
    std::vector<std::string> pages;
    std::unordered_map<char32_t, BitmapGlyph> glyphs;
    std::map<std::pair<char32_t, char32_t>, int> kerning;

    const BitmapGlyph* glyph(char32_t cp) const;
    int kerningBetween(char32_t first, char32_t second) const;
};

/// Parses the text form of a BMFont file. On failure returns nothing and sets `error` to a
/// short reason with the line number. Unknown line kinds and keys are ignored.
std::optional<BitmapFontData> parseBitmapFont(std::string_view text, std::string& error);

/// Decodes UTF-8 with the engine's decoder (engine/core/Utf8.h): every malformed, overlong or
/// surrogate sequence becomes one U+FFFD per byte and decoding resumes at the next byte, so
/// hostile text never derails the rest of the line.
std::u32string decodeUtf8(std::string_view text);

enum class TextAlign { Left, Center, Right };

/// A glyph quad placed by layoutText, in a box whose origin is its top-left corner, y down.
struct PlacedGlyph {
    char32_t id = 0;
    int page = 0;
    /// Source rectangle on the page picture, in pixels.
    int srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    /// Destination rectangle in the text box.
    float x = 0, y = 0, w = 0, h = 0;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    float width = 0;
    float height = 0;
    int lines = 0;
    /// Code points that the font has no glyph for (skipped).
    int missing = 0;
};

/// Lays out UTF-8 text line by line ("\n" breaks, "\r" is ignored). Each line is aligned
/// within the widest line. Code points without a glyph are skipped and counted.
TextLayout layoutText(const BitmapFontData& font, std::string_view utf8, TextAlign align = TextAlign::Left);

} // namespace eng
