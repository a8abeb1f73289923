// The engine's one UTF-8 decoder. The text field counts, cuts and filters characters with it
// and the bitmap font draws with it, so a text has the same characters everywhere: a
// well-formed sequence is one character; every other byte (a stray or cut-off byte, an overlong
// form, a surrogate, a code point above U+10FFFF) is a character of its own, U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace eng::utf8 {

inline constexpr char32_t REPLACEMENT = U'\uFFFD';

/// One decoded character: a code point and the bytes it took. An invalid byte gives
/// REPLACEMENT, one byte, valid false.
struct Decoded {
    char32_t codePoint = REPLACEMENT;
    std::size_t length = 1;
    bool valid = false;
};

/// Decodes the character starting at byte `i` (i < text.size()).
constexpr Decoded decodeAt(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return {c, 1, true};
    std::size_t len;
    char32_t cp;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return {};
    }
    if (len > text.size() - i)
        return {};
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80)
            return {};
        cp = (cp << 6) | (cc & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {};
    return {cp, len, true};
}

/// Characters in `text`, each invalid byte counted as one.
constexpr std::size_t length(std::string_view text)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++n)
        i += decodeAt(text, i).length;
    return n;
}

/// The bytes of the first `maxChars` characters of `text`.
constexpr std::string_view prefix(std::string_view text, std::size_t maxChars)
{
    std::size_t i = 0;
    for (std::size_t n = 0; i < text.size() && n < maxChars; ++n)
        i += decodeAt(text, i).length;
    return text.substr(0, i);
}

/// Every character of `text` as a code point.
inline std::u32string decode(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Decoded d = decodeAt(text, i);
        out.push_back(d.codePoint);
        i += d.length;
    }
    return out;
}

} // namespace eng::utf8
