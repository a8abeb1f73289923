// Bitmap font parsing, UTF-8 decoding and glyph layout.
#include "engine/render/BitmapFont.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Three glyphs, A and V kerned, "B" on a second line.
constexpr const char* kFont = R"(info face="Tiny" size=10 bold=0
common lineHeight=12 base=9 scaleW=64 scaleH=64 pages=1 packed=0
page id=0 file="tiny.png"
chars count=4
char id=65 x=0 y=0 width=8 height=10 xoffset=1 yoffset=0 xadvance=9 page=0 chnl=15
char id=86 x=10 y=0 width=8 height=10 xoffset=0 yoffset=0 xadvance=8 page=0
char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=4 page=0
char id=7843 x=20 y=0 width=6 height=12 xoffset=0 yoffset=-2 xadvance=7 page=0
kernings count=1
kerning first=65 second=86 amount=-2
)";

// A parse failure is recorded with its message, and an empty font is returned in place of reading
// an empty optional.
eng::BitmapFontData tiny()
{
    std::string error;
    auto font = eng::parseBitmapFont(kFont, error);
    EXPECT_TRUE(font) << error;
    return font.value_or(eng::BitmapFontData{});
}

TEST(BitmapFont, ParsesInfoCommonPagesCharsAndKerning)
{
    eng::BitmapFontData f = tiny();
    EXPECT_EQ(f.face, "Tiny");
    EXPECT_EQ(f.lineHeight, 12);
    EXPECT_EQ(f.base, 9);
    ASSERT_EQ(f.pages.size(), 1u);
    EXPECT_EQ(f.pages[0], "tiny.png");
    // Fatal, because the next line dereferences the result, and a character without a glyph gives
    // null.
    ASSERT_NE(f.glyph(U'V'), nullptr);
    EXPECT_EQ(f.glyph(U'V')->x, 10);
    // The same character as id 7843 in the font text, which is 0x1EA3.
    EXPECT_EQ(f.glyph(U'\u1EA3')->height, 12);
    EXPECT_EQ(f.kerningBetween(U'A', U'V'), -2);
    // Kerning depends on the order: the pair is listed only as A before V, and a pair that is not
    // listed gives 0.
    EXPECT_EQ(f.kerningBetween(U'V', U'A'), 0);
    EXPECT_EQ(f.glyph(U'z'), nullptr);
}

TEST(BitmapFont, RejectsDamagedFilesWithTheLine)
{
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"info face=x\npage id=0 file=\"a.png\"\n", "common"},
        {"common lineHeight=10 base=8 pages=1\n", "page"},
        {"common lineHeight=10 pages=1\npage id=0 file=\"a.png\"\nchar id=65 x=abc\n", "line 3"},
        {"common lineHeight=10 pages=1\npage id=0 file=\"a.png\"\nchar id=65 page=3\n", "page 3"},
        {"common lineHeight=10 pages=2\npage id=0 file=\"a.png\"\n", "declares 2"},
        {"common lineHeight=-4 pages=1\npage id=0 file=\"a.png\"\n", "line 1"},
        {"common lineHeight=10 pages=1\npage id=0 file=\"a.png\"\nchar id=65 width=99999999999\n", "line 3"},
    };
    for (const Case& c : cases) {
        // Starts empty for each case, so an old message cannot match.
        std::string error;
        EXPECT_FALSE(eng::parseBitmapFont(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.text << " gave: " << error;
    }
}

TEST(BitmapFont, AcceptsWindowsLineEndsAndUnknownLines)
{
    std::string error;
    // The carriage return must not stick to the last value of a line, or "5\r" would not read as
    // 5. The quoted name keeps its space, and the unknown "fancy" line is passed over.
    auto f = eng::parseBitmapFont("common lineHeight=10 pages=1\r\npage id=0 file=\"a b.png\"\r\nfancy x=1\r\n"
                                  "char id=66 width=3 height=3 xadvance=5\r\n",
        error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->pages[0], "a b.png");
    EXPECT_EQ(f->glyph(U'B')->xadvance, 5);
}

TEST(BitmapFont, DecodesUtf8AndReplacesMalformedBytes)
{
    // The replacement goes by byte and not by sequence: the three bytes of a surrogate give three
    // U+FFFD, and the two left of a letter cut short give two. Limits that count characters depend
    // on this.
    struct Case {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"B\xE1\xBA\xA3ng", U"B\u1EA3ng"}, // ả, three bytes
        {"\xF0\x9F\x98\x80", U"\U0001F600"}, // four bytes
        {"a\xFF"
         "b",
            U"a\uFFFDb"}, // invalid lead byte
        {"\xC0\xAF", U"\uFFFD\uFFFD"}, // overlong '/'
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}, // surrogate
        {"x\xE1\xBA", U"x\uFFFD\uFFFD"}, // cut short at the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(eng::decodeUtf8(c.in), c.out) << c.in;
}

TEST(BitmapFont, LayoutAppliesOffsetsKerningLinesAndSkipsMissingGlyphs)
{
    eng::BitmapFontData f = tiny();
    // The "?" has no glyph in this font. It is counted as missing, yields no glyph and moves
    // nothing.
    eng::TextLayout l = eng::layoutText(f, "AV?\n\xE1\xBA\xA3");
    EXPECT_EQ(l.missing, 1);
    EXPECT_EQ(l.lines, 2);
    ASSERT_EQ(l.glyphs.size(), 3u);
    EXPECT_FLOAT_EQ(l.glyphs[0].x, 1); // xoffset
    // A moves the pen to 9 and the kerning pulls V back to 7.
    EXPECT_FLOAT_EQ(l.glyphs[1].x, 9 - 2); // advance of A, kerned
    // y grows downwards: the second line starts at 12, and the offset of -2 raises the glyph to
    // 10.
    EXPECT_FLOAT_EQ(l.glyphs[2].y, 12 - 2); // second line, yoffset -2
    // The position in the picture shows that the three bytes were decoded to the one accented
    // letter.
    EXPECT_EQ(l.glyphs[2].srcX, 20);
    // The wider first line decides: V starts at 7 and advances 8, which makes 15.
    EXPECT_FLOAT_EQ(l.width, 9 - 2 + 8);
    EXPECT_FLOAT_EQ(l.height, 24);
}

TEST(BitmapFont, AlignmentShiftsShortLines)
{
    eng::BitmapFontData f = tiny();
    // "AV" is 15 wide, "A" 9: the second line moves by the difference, or half of it.
    struct Case {
        eng::TextAlign align;
        // Where the A of the second line should be. The 1 is its own offset, and the rest is its
        // share of the 6 units the line is short: none, half or all.
        float x;
    } cases[] = {{eng::TextAlign::Left, 1}, {eng::TextAlign::Center, 1 + 3}, {eng::TextAlign::Right, 1 + 6}};
    for (const Case& c : cases) {
        eng::TextLayout l = eng::layoutText(f, "AV\nA", c.align);
        ASSERT_EQ(l.glyphs.size(), 3u);
        // Index 2 is that A, since the line break makes no glyph.
        EXPECT_FLOAT_EQ(l.glyphs[2].x, c.x);
    }
}

TEST(BitmapFont, DemoFontCoversTheVietnameseTitle)
{
    // The macro has to be a string literal, as it is joined to the rest of the path at compile
    // time.
    std::ifstream in(KOVALO_RESOURCES_DIR "/demo/fonts/demo.fnt", std::ios::binary);
    // Checked apart from the parsing, so that a file that cannot be opened is not taken for a
    // damaged font.
    ASSERT_TRUE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    auto f = eng::parseBitmapFont(ss.str(), error);
    ASSERT_TRUE(f) << error;
    // The escapes need no split here, because the letters after them, "n" and "p", are not hex
    // digits.
    eng::TextLayout l = eng::layoutText(*f, "B\xE1\xBA\xA3ng x\xE1\xBA\xBFp h\xE1\xBA\xA1ng");
    EXPECT_EQ(l.missing, 0);
    EXPECT_EQ(l.glyphs.size(), 11u); // 13 code points, two spaces draw nothing
}

} // namespace
