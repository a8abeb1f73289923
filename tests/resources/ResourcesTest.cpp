// Checks the packaged data files: every picture, font and sound the game names is there and
// loads, the eleven themes have their 36 tiles in both sizes, the bitmap fonts parse and cover
// Vietnamese, and the sounds have sane headers, lengths and levels.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRes = KOVALO_RESOURCES_DIR;

// Lets the unique_ptr release a picture through SDL, so a surface is freed even when a failed
// ASSERT leaves the test in the middle.
struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Gives an empty pointer when the file is missing or can't be decoded, with the reason left in
// IMG_GetError. Callers test the pointer before reading the size.
Surface loadPicture(const std::string& name)
{
    return Surface(IMG_Load((kRes / name).string().c_str()));
}

// A file that can't be opened gives an empty vector instead of an exception; readWav then refuses
// it at its length check.
std::vector<unsigned char> readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

class Resources : public ::testing::Test {
protected:
    // Runs once for the suite. SDL_Init(0) starts no subsystem: decoding into surfaces and reading
    // WAV files need neither a window nor an audio device.
    static void SetUpTestSuite()
    {
        ASSERT_EQ(SDL_Init(0), 0) << SDL_GetError();
        // IMG_Init returns a mask of the formats that are ready, so the PNG bit is picked out of
        // it.
        ASSERT_NE(IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG, 0) << IMG_GetError();
        ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    }
    static void TearDownTestSuite()
    {
        TTF_Quit();
        IMG_Quit();
        SDL_Quit();
    }
};

// --- pictures ----------------------------------------------------------------------------

struct Picture {
    const char* name;
    // A zero here turns off the height check as well, since the test looks at width alone to
    // decide whether to compare.
    int width; ///< 0: any size
    int height;
};

// Pictures the code names, and the style pieces the screens are built from.
const Picture kPictures[] = {
    {"selected.png", 64, 64},
    {"icon_coin.png", 48, 48},
    {"button_music.png", 64, 64},
    {"button_music_off.png", 64, 64},
    {"button_sound.png", 64, 64},
    {"button_sound_off.png", 64, 64},
    {"button_blue.png", 180, 56},
    {"button_yellow.png", 180, 56},
    {"whiteDot.png", 16, 16},
    {"harlix_logo.png", 0, 0},
    {"gfx/localize/imgTitle_en.png", 0, 0},
    {"gfx/localize/imgTitle_vi.png", 0, 0},
    {"bg_menu.png", 800, 480},
    {"bg_play.png", 800, 480},
    {"bg_battle.png", 800, 480},
    {"bg_dialog.png", 800, 480},
    {"bg_logo.png", 800, 480},
    {"panel.png", 0, 0},
    {"dialog_frame.png", 0, 0},
    {"dialog_confirm.png", 0, 0},
    {"btn_blue.png", 240, 72},
    {"btn_blue_pressed.png", 240, 72},
    {"timer_frame.png", 420, 32},
    {"timer_fill.png", 412, 24},
    {"score_panel.png", 0, 0},
    {"top_bar.png", 800, 64},
    {"board_panel.png", 744, 384},
    {"panel_heart.png", 160, 48},
    {"frame_theme.png", 340, 220},
    {"icon_bot.png", 0, 0},
    {"icon_slow_link.png", 0, 0},
    {"banner_ribbon.png", 0, 0},
};

TEST_F(Resources, NamedPicturesDecodeWithTheirSizes)
{
    for (const Picture& p : kPictures) {
        SCOPED_TRACE(p.name);
        Surface s = loadPicture(p.name);
        // ASSERT leaves the test at the first picture that fails, which keeps the size checks
        // below from reading a null surface.
        ASSERT_TRUE(s) << IMG_GetError();
        if (p.width > 0) {
            EXPECT_EQ(s->w, p.width);
            EXPECT_EQ(s->h, p.height);
        }
    }
}

// A button's pressed picture must match its normal one, or the button jumps when touched.
TEST_F(Resources, EveryPressedPictureHasItsNormalTwinOfTheSameSize)
{
    int pairs = 0;
    // This iterator doesn't enter subfolders, so only pictures lying directly in the resources
    // folder are paired.
    for (const auto& e : fs::directory_iterator(kRes)) {
        std::string name = e.path().filename().string();
        const std::string suffix = "_pressed.png";
        // The length test comes first so that the subtraction can't wrap below zero. A file named
        // just "_pressed.png" is skipped too, as nothing would be left for the normal name.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // "btn_blue_pressed.png" becomes "btn_blue.png".
        std::string normal = name.substr(0, name.size() - suffix.size()) + ".png";
        SCOPED_TRACE(name);
        Surface a = loadPicture(name), b = loadPicture(normal);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->w, b->w);
        EXPECT_EQ(a->h, b->h);
        ++pairs;
    }
    // Without a minimum the test would pass on a folder where no name matched the suffix.
    EXPECT_GT(pairs, 10);
}

TEST_F(Resources, EveryLocalisedPictureExistsInBothLanguages)
{
    std::set<std::string> en, vi;
    for (const auto& e : fs::directory_iterator(kRes / "gfx" / "localize")) {
        std::string name = e.path().filename().string();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        ASSERT_TRUE(name.rfind("img", 0) == 0) << name;
        // 7 is the length of "_en.png". "imgTitle_en.png" has 15 characters and splits into the
        // stem "imgTitle" and the tail "_en.png". A shorter name keeps itself as tail and ends in
        // the failure branch.
        const std::string stem = name.size() > 7 ? name.substr(0, name.size() - 7) : "";
        const std::string tail = name.size() > 7 ? name.substr(name.size() - 7) : name;
        if (tail == "_en.png") {
            en.insert(stem);
        } else if (tail == "_vi.png") {
            vi.insert(stem);
        } else {
            ADD_FAILURE() << "no language code: " << name;
        }
        EXPECT_TRUE(loadPicture("gfx/localize/" + name)) << name;
    }
    // Comparing the stems as sets finds a picture missing on either side. The next check stops two
    // empty sets from counting as equal.
    EXPECT_EQ(en, vi);
    EXPECT_TRUE(en.count("imgTitle"));
}

TEST_F(Resources, AnimationFramesDecodeAndShareOneSize)
{
    for (const char* folder : {"matching_effect", "starEffect", "animWait"}) {
        SCOPED_TRACE(folder);
        int frames = 0, w = -1, h = -1;
        // Frames are numbered from 0 without gaps: the first missing number ends the loop, so a
        // frame after a gap is not looked at. The first name tried is
        // "starEffect/starEffect_0.png" for that folder.
        for (int k = 0;; ++k) {
            std::string name = std::string(folder) + "/" + folder + "_" + std::to_string(k) + ".png";
            if (!fs::exists(kRes / name))
                break;
            Surface s = loadPicture(name);
            ASSERT_TRUE(s) << name;
            // The first frame sets the size that the others must have.
            if (w < 0) {
                w = s->w;
                h = s->h;
            }
            EXPECT_EQ(s->w, w) << name;
            EXPECT_EQ(s->h, h) << name;
            ++frames;
        }
        // A missing folder or a wrong first number shows up here as zero frames.
        EXPECT_GE(frames, 4);
    }
}

// Every theme folder 1..11 holds a1..a36 at 60 x 60 and a<k>@2x at 120 x 120, and no two
// tiles of a theme are the same picture (the board would show pairs that do not match).
TEST_F(Resources, EveryThemeHasThirtySixDistinctTilesInBothSizes)
{
    for (int theme = 1; theme <= 11; ++theme) {
        // Holds the pixels of the tiles met so far. It starts empty for each theme, so two themes
        // may share a picture.
        std::set<std::vector<unsigned char>> seen;
        for (int k = 1; k <= 36; ++k) {
            for (int scale : {1, 2}) {
                std::string name
                    = std::to_string(theme) + "/a" + std::to_string(k) + (scale == 2 ? "@2x" : "") + ".png";
                SCOPED_TRACE(name);
                Surface s = loadPicture(name);
                ASSERT_TRUE(s) << IMG_GetError();
                EXPECT_EQ(s->w, 60 * scale);
                EXPECT_EQ(s->h, 60 * scale);
                // Only the small tiles are compared with each other; the @2x ones are checked for
                // loading and size.
                if (scale == 1) {
                    // PNG files can decode to different pixel formats, palettes included.
                    // Converting all of them to RGBA makes equal pictures equal byte for byte,
                    // whatever way each file was stored.
                    Surface rgba(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_RGBA32, 0));
                    ASSERT_TRUE(rgba);
                    const auto* px = static_cast<const unsigned char*>(rgba->pixels);
                    std::vector<unsigned char> bytes(px, px + rgba->pitch * rgba->h);
                    // insert reports false when the same bytes are already in the set.
                    EXPECT_TRUE(seen.insert(bytes).second) << "same picture as another tile";
                }
            }
        }
        // Tile 37 must be absent, so that the folder ends at the 36 tiles checked above.
        EXPECT_FALSE(fs::exists(kRes / std::to_string(theme) / "a37.png"));
    }
}

// --- bitmap fonts ------------------------------------------------------------------------

struct Glyph {
    int x = 0, y = 0, width = 0, height = 0, xadvance = 0;
};

struct BMFont {
    std::map<std::string, int> common;
    std::string page;
    // -1 stands for a file without a "chars" line. It can't equal the size of the map, so such a
    // file fails the count check.
    int declared = -1;
    std::map<std::uint32_t, Glyph> chars;
    std::string error;
};

// Reads the rest of a line whose tag the caller has already taken from the stream. "id=65 x=0"
// gives id -> "65" and x -> "0"; words without '=' are dropped, and a repeated key keeps its last
// value.
std::map<std::string, std::string> fields(std::istringstream& in)
{
    std::map<std::string, std::string> out;
    std::string part;
    while (in >> part) {
        auto eq = part.find('=');
        if (eq == std::string::npos)
            continue;
        std::string value = part.substr(eq + 1);
        // The length test keeps a lone quote from being taken as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        out[part.substr(0, eq)] = value;
    }
    return out;
}

// Handles each line by its first word and passes over tags it doesn't know. A missing number reads
// as 0, because the map lookup gives an empty text and atoi turns that into 0. Faults don't stop
// the reading; error keeps the last one set, and the result is usable only when it is empty.
BMFont parseFnt(const fs::path& path)
{
    BMFont f;
    std::ifstream in(path);
    if (!in) {
        f.error = "cannot open";
        return f;
    }
    std::string line;
    bool sawInfo = false;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        if (tag == "info") {
            sawInfo = fields(ls).count("size") == 1;
        } else if (tag == "common") {
            for (auto& [k, v] : fields(ls))
                f.common[k] = std::atoi(v.c_str());
        } else if (tag == "page") {
            auto fl = fields(ls);
            // A page line without an id is refused here too, as its lookup gives an empty text.
            if (fl["id"] != "0")
                f.error = "only page 0 expected";
            f.page = fl["file"];
        } else if (tag == "chars") {
            f.declared = std::atoi(fields(ls)["count"].c_str());
        } else if (tag == "char") {
            auto fl = fields(ls);
            Glyph g{std::atoi(fl["x"].c_str()), std::atoi(fl["y"].c_str()), std::atoi(fl["width"].c_str()),
                std::atoi(fl["height"].c_str()), std::atoi(fl["xadvance"].c_str())};
            auto id = static_cast<std::uint32_t>(std::strtoul(fl["id"].c_str(), nullptr, 10));
            // emplace keeps the first glyph of an id and reports the second, which would otherwise
            // vanish in the map.
            if (!f.chars.emplace(id, g).second)
                f.error = "char listed twice: " + fl["id"];
        }
    }
    // An empty file ends up here, since no line was there to set the flag.
    if (!sawInfo)
        f.error = "no info line with a size";
    return f;
}

// Every precomposed letter Vietnamese writes with, both cases.
std::vector<std::uint32_t> vietnameseLetters()
{
    std::vector<std::uint32_t> out = {0xC0, 0xC1, 0xC2, 0xC3, 0xC8, 0xC9, 0xCA, 0xCC, 0xCD, 0xD2, 0xD3, 0xD4, 0xD5,
        0xD9, 0xDA, 0xDD, 0xE0, 0xE1, 0xE2, 0xE3, 0xE8, 0xE9, 0xEA, 0xEC, 0xED, 0xF2, 0xF3, 0xF4, 0xF5, 0xF9, 0xFA,
        0xFD, 0x102, 0x103, 0x110, 0x111, 0x128, 0x129, 0x168, 0x169, 0x1A0, 0x1A1, 0x1AF, 0x1B0};
    // This run holds 90 letters, capitals and small ones alternating. With the 44 listed above it
    // makes 134.
    for (std::uint32_t c = 0x1EA0; c <= 0x1EF9; ++c)
        out.push_back(c);
    return out;
}

TEST_F(Resources, BitmapFontsParseAndCoverAsciiAndVietnamese)
{
    for (const char* name : {"fonts/pony.fnt", "fonts/title.fnt", "fonts/body.fnt"}) {
        SCOPED_TRACE(name);
        BMFont f = parseFnt(kRes / name);
        ASSERT_TRUE(f.error.empty()) << f.error;
        ASSERT_FALSE(f.page.empty());
        // The count the file announces must match the glyphs really read, which shows up lost or
        // cut-off lines.
        EXPECT_EQ(f.declared, static_cast<int>(f.chars.size()));
        EXPECT_EQ(f.common["pages"], 1);
        EXPECT_GT(f.common["lineHeight"], 0);
        EXPECT_GT(f.common["base"], 0);
        // The base is the distance from the top of a line to its baseline, so it must lie within
        // the line height.
        EXPECT_LE(f.common["base"], f.common["lineHeight"]);
        // The page name is relative to the folder of the .fnt file, so "fonts" is put in front of
        // it again.
        Surface page = loadPicture((fs::path(name).parent_path() / f.page).string());
        ASSERT_TRUE(page) << IMG_GetError();
        // Glyph positions are given in pixels of a page of this declared size; a rescaled picture
        // would shift them all.
        EXPECT_EQ(page->w, f.common["scaleW"]);
        EXPECT_EQ(page->h, f.common["scaleH"]);
        for (const auto& [id, g] : f.chars) {
            // The right and bottom edges are exclusive: on a page 256 wide, x = 250 with width 6
            // still fits and width 7 does not.
            EXPECT_TRUE(g.x >= 0 && g.y >= 0 && g.x + g.width <= page->w && g.y + g.height <= page->h)
                << "glyph " << id << " lies outside the page";
            EXPECT_GT(g.xadvance, 0) << "glyph " << id;
        }
        std::vector<std::uint32_t> needed = vietnameseLetters();
        // Printable ASCII runs from the space to 0x7E; 0x7F is a control character and is left
        // out.
        for (std::uint32_t c = 0x20; c < 0x7F; ++c)
            needed.push_back(c);
        for (std::uint32_t c : needed) {
            auto it = f.chars.find(c);
            ASSERT_NE(it, f.chars.end()) << "missing U+" << std::hex << c;
            // A space must be listed for its advance but has nothing to draw, so its picture may
            // be empty.
            if (c != 0x20) {
                EXPECT_GT(it->second.width * it->second.height, 0) << "empty glyph U+" << std::hex << c;
            }
        }
    }
}

TEST_F(Resources, TextFieldFontOpensAndHasVietnameseGlyphs)
{
    TTF_Font* font = TTF_OpenFont((kRes / "fonts/arial.ttf").string().c_str(), 24);
    ASSERT_NE(font, nullptr) << TTF_GetError();
    // EXPECT lets the loop go on after a missing letter, so all gaps are reported and the font is
    // still closed below.
    for (std::uint32_t c : vietnameseLetters())
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, c)) << std::hex << c;
    TTF_CloseFont(font);
}

// --- sounds ------------------------------------------------------------------------------

struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<std::int16_t> samples; ///< interleaved
    std::string error;
    // samples counts every channel: 88,200 samples in stereo at 44,100 Hz last one second. A
    // header that was not read has zeros and gives 0 instead of a division by zero.
    double seconds() const { return channels && rate ? double(samples.size()) / channels / rate : 0.0; }
};

// Builds the number byte by byte, so the result doesn't depend on the byte order of the machine.
// The caller must have checked that four bytes are there. The top byte is made unsigned before its
// shift, to keep it out of the sign bit of an int.
std::uint32_t le32(const unsigned char* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

// Walks the chunks of the file in order and fills the format, then the samples. When error is set
// the other fields may be partly filled, so callers check it first.
Wav readWav(const fs::path& path)
{
    Wav w;
    std::vector<unsigned char> b = readFile(path);
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF"
        || std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
        w.error = "not a RIFF WAVE file";
        return w;
    }
    // The stored size leaves out the 8 bytes of the "RIFF" mark and the size itself: a file of
    // 1,044 bytes stores 1,036. Reading goes on after a mismatch, but the error stays.
    if (le32(&b[4]) + 8 != b.size())
        w.error = "RIFF size does not match the file";
    bool haveFmt = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::string id(b.begin() + at, b.begin() + at + 4);
        std::uint32_t size = le32(&b[at + 4]);
        // Everything read through p below relies on this check that the whole chunk lies inside
        // the file.
        if (at + 8 + size > b.size()) {
            w.error = "chunk " + id + " runs past the end";
            return w;
        }
        const unsigned char* p = &b[at + 8];
        if (id == "fmt " && size >= 16) {
            w.format = le16(p);
            w.channels = le16(p + 2);
            w.rate = int(le32(p + 4));
            w.bits = le16(p + 14);
            haveFmt = true;
        } else if (id == "data") {
            // Samples can't be interpreted before their width is known, so the format chunk must
            // come first.
            if (!haveFmt || w.bits != 16) {
                w.error = "data before fmt or not 16-bit";
                return w;
            }
            for (std::uint32_t i = 0; i + 1 < size; i += 2)
                w.samples.push_back(std::int16_t(le16(p + i)));
        }
        // RIFF chunks start at even offsets: a chunk of 5 bytes is followed by one padding byte,
        // so the step is 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    if (!haveFmt)
        w.error = "no fmt chunk";
    return w;
}

int peak(const Wav& w)
{
    int m = 0;
    // Widened to int first, because the positive of -32768 doesn't fit in 16 bits. Such a sample
    // gives 32768, which the clipping check refuses.
    for (std::int16_t s : w.samples)
        m = std::max(m, std::abs(int(s)));
    return m;
}

struct Sound {
    const char* name;
    double minSeconds, maxSeconds;
    bool loops;
};

const Sound kSounds[] = {
    {"sounds/musTitle.wav", 15, 30, true},
    {"sounds/musTitle1.wav", 15, 30, true},
    {"sounds/musTitle2.wav", 15, 30, true},
    {"sounds/musTitle3.wav", 15, 30, true},
    {"sounds/musWin.wav", 1.5, 6, false},
    {"sounds/musLose.wav", 1.5, 6, false},
    {"sounds/sfxSelectCard.wav", 0.03, 0.5, false},
    {"sounds/sfxEat.wav", 0.03, 0.5, false},
    {"sounds/sfxWrong.wav", 0.03, 0.5, false},
    {"sounds/sfxLoseLife.wav", 0.03, 0.5, false},
    {"sounds/sfxCoin.wav", 0.03, 0.5, false},
    {"sounds/sfxTimer.wav", 0.03, 0.5, false},
    {"sounds/sfxFirework.wav", 0.03, 0.5, false},
};

TEST_F(Resources, SoundsHaveValidHeadersLengthsAndLevels)
{
    // Both start beyond the possible peaks, at most 32768, so the first effect and the first music
    // track replace them.
    int quietestEffect = 1 << 16, loudestMusic = 0;
    for (const Sound& s : kSounds) {
        SCOPED_TRACE(s.name);
        Wav w = readWav(kRes / s.name);
        ASSERT_TRUE(w.error.empty()) << w.error;
        EXPECT_EQ(w.format, 1); // PCM
        EXPECT_TRUE(w.channels == 1 || w.channels == 2);
        EXPECT_TRUE(w.rate == 22050 || w.rate == 44100);
        EXPECT_GE(w.seconds(), s.minSeconds);
        EXPECT_LE(w.seconds(), s.maxSeconds);
        int p = peak(w);
        EXPECT_LT(p, 32767) << "clips";
        EXPECT_GT(p, 3000) << "nearly silent";
        // The file name decides the group: whatever lacks "/sfx" counts as music, the win and lose
        // tunes included.
        if (std::string(s.name).find("/sfx") != std::string::npos)
            quietestEffect = std::min(quietestEffect, p);
        else
            loudestMusic = std::max(loudestMusic, p);

        // SDL reads the same header the same way.
        SDL_AudioSpec decoded;
        Uint8* buf = nullptr;
        Uint32 len = 0;
        ASSERT_NE(SDL_LoadWAV((kRes / s.name).string().c_str(), &decoded, &buf, &len), nullptr) << SDL_GetError();
        EXPECT_EQ(decoded.freq, w.rate);
        // SDL gives the length in bytes, and a 16-bit sample takes two.
        EXPECT_EQ(len, w.samples.size() * 2);
        // SDL allocated the buffer, so SDL must free it.
        SDL_FreeWAV(buf);
    }
    EXPECT_GT(quietestEffect, loudestMusic) << "effects must sit above the music";
}

// A title track loops: the step from its last sample back to its first must be no larger
// than an ordinary step inside the track, or the loop clicks.
TEST_F(Resources, TitleTracksLoopWithoutAStep)
{
    for (const Sound& s : kSounds) {
        if (!s.loops)
            continue;
        SCOPED_TRACE(s.name);
        Wav w = readWav(kRes / s.name);
        // The minimum length makes sure that there are steps to rank and a first and last sample
        // to compare.
        ASSERT_TRUE(w.error.empty() && w.channels >= 1 && w.samples.size() > 1000u);
        const std::size_t ch = std::size_t(w.channels);
        for (std::size_t c = 0; c < ch; ++c) {
            std::vector<int> steps;
            // Samples are interleaved, so neighbours of one channel lie ch apart. For the second
            // stereo channel the pairs are 3 and 1, 5 and 3, and so on.
            for (std::size_t i = c + ch; i < w.samples.size(); i += ch)
                steps.push_back(std::abs(w.samples[i] - w.samples[i - ch]));
            // Puts the 99th percentile in its place without sorting everything: of 1,000 steps,
            // the one at index 990. Using it instead of the maximum keeps a few sharp attacks from
            // hiding a click.
            std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
            int typical = steps[steps.size() * 99 / 100];
            // With 2,000 stereo samples, the second channel compares index 1 with index 1999.
            int seam = std::abs(w.samples[c] - w.samples[w.samples.size() - ch + c]);
            EXPECT_LE(seam, typical) << "channel " << c;
        }
    }
}

} // namespace
