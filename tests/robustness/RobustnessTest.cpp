// Every data-file parser fed damaged copies of valid inputs: each parse must end with a result or
// a clean refusal (with its reason), never a crash, an out-of-bounds read (the sanitizers watch),
// a hang or a runaway allocation. Faults found this way keep a named reproducer below the loops.
#include "Mutator.h"

#include "common/TempDir.h"

#include "board/cKovalo.h"
#include "campaign/cCampaignEconomy.h"
#include "campaign/cCampaignRun.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "toolkit/cUtils.h"

#include "engine/anim/AnimationData.h"
#include "engine/anim/Armature.h"
#include "engine/backend/sdl/DesktopScript.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/BitmapFont.h"
#include "engine/render/Label.h"
#include "engine/render/Texture.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/LayoutDesc.h"
#include "engine/ui/LayoutReader.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// A single allocation this large means a size came straight from the input: stop there.
extern "C" const char* __asan_default_options()
{
    // The sanitizer runtime calls this hook at start-up, before main, so it can only hand back a
    // constant string. Anything set in ASAN_OPTIONS is read afterwards and overrides it.
    return "max_allocation_size_mb=512";
}
#endif

namespace {

namespace fs = std::filesystem;

using testutil::TempDir;

// Binary mode keeps line endings and zero bytes as they are on disk. A file that cannot be opened
// gives an empty string, not an error.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, std::string_view bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement. Callers
    // can therefore open the same path at once and see every byte. Truncation matters because the
    // loops reuse one path for inputs of different lengths.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Returns the contents, not the names, of every matching file below the resources. The directory
// order is unspecified, so the position of a seed, and with it the mutation it meets, can differ
// between machines. The result may be empty, which is why callers add a seed of their own.
std::vector<std::string> resourceFiles(std::string_view extension)
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(KOVALO_RESOURCES_DIR))
        if (e.is_regular_file() && e.path().extension() == extension)
            out.push_back(readFile(e.path()));
    return out;
}

/// How one parser's loop went.
struct Tally {
    // Every input ends up in exactly one of the two counters below, so inputs equals accepted plus
    // refused once a loop is done.
    int inputs = 0;
    int accepted = 0;
    int refused = 0;
};

// Sets the amount of work for one call of runLoop. Tests whose parser goes through a file or
// builds objects lower these numbers to keep the run short.
struct Budget {
    int mutations = 1000; ///< random mutations, spread over the seeds
    /// Extra mutations that swap one JSON value for one of another type (JSON formats only).
    int jsonValues = 0;
    // The limit is inclusive. Cutting at every length costs the square of the size: a seed of 4096
    // bytes already means about 8 MB of text to parse.
    std::size_t truncateAll = 4096; ///< seeds up to this size are cut at every length
    int truncateSamples = 300; ///< cut points for larger seeds
    /// Nesting tokens for formats that nest, empty when they do not.
    std::string_view open, close;
    // Has no effect while `open` is empty.
    int depth = 100000;
};

/// Runs `parse` (true when the input was accepted) over every seed, every truncation and the
/// random mutations; prints the counts for the report.
Tally runLoop(const char* name, const std::vector<std::string>& seeds, const Budget& budget, uint32_t seed,
    const std::function<bool(const std::string&)>& parse)
{
    Tally t;
    auto one = [&](const std::string& input) {
        ++t.inputs;
        (parse(input) ? t.accepted : t.refused)++;
    };
    // One generator serves the whole loop, so each mutation depends on the draws before it.
    // Changing a budget or the order of the seeds changes the inputs that follow.
    robust::Mutator m(seed);
    {
        // Refusals may log a line each, thousands in one loop. The capture lives in this inner
        // block so that it has ended before the summary is printed.
        eng::LogCapture quiet;
        for (const std::string& s : seeds) {
            // The undamaged seed goes first, so the loop also covers the valid input.
            one(s);
            if (s.size() <= budget.truncateAll) {
                // Starts with the empty input and stops one byte short of the seed, which has
                // already run whole. A seed of 3 bytes is cut to 0, 1 and 2 bytes.
                for (std::size_t len = 0; len < s.size(); ++len)
                    one(s.substr(0, len));
            } else {
                // Spreads the cuts evenly, multiplying before dividing so that no step is lost to
                // rounding. For 9000 bytes and 300 samples the cuts fall at 0, 30, 60 and so on up
                // to 8970.
                for (int k = 0; k < budget.truncateSamples; ++k)
                    one(s.substr(
                        0, s.size() * static_cast<std::size_t>(k) / static_cast<std::size_t>(budget.truncateSamples)));
            }
        }
        for (int i = 0; i < budget.mutations; ++i) {
            // Seeds take turns, so each gets its share whatever its size: 1000 mutations over 3
            // seeds give 334, 333 and 333.
            const std::string& s = seeds[static_cast<std::size_t>(i) % seeds.size()];
            std::string input = m.mutate(s);
            // Now and then damage the damage: faults often need two changes.
            if (i % 4 == 3)
                input = m.mutate(input);
            one(input);
        }
        for (int i = 0; i < budget.jsonValues; ++i) {
            std::string input = m.mutateJsonValue(seeds[static_cast<std::size_t>(i) % seeds.size()]);
            // Swaps 0, 1 or 2 more values on top of the first, so the inputs cycle through one,
            // two and three changes: i = 0 has one, i = 1 two, i = 2 three.
            for (int k = i % 3; k > 0; --k)
                input = m.mutateJsonValue(input);
            one(input);
        }
        // Each seed runs twice here, once for either value of the last flag of nest. Deep nesting
        // aims at parsers that recurse once per level and could run out of stack.
        if (!budget.open.empty())
            for (const std::string& s : seeds) {
                one(m.nest(s, budget.open, budget.close, budget.depth, true));
                one(m.nest(s, budget.open, budget.close, budget.depth, false));
            }
    }
    std::cout << "[robust] " << name << ": " << t.inputs << " inputs, " << t.accepted << " accepted, " << t.refused
              << " refused\n";
    return t;
}

/// Points the packaged files at a folder for the loop and back afterwards.
class ResourcesAt {
public:
    // The initializer list saves the old folder before the body replaces it. Swapping that order
    // would save the new folder and never bring the old one back.
    explicit ResourcesAt(const fs::path& folder)
        : m_previous(eng::FileUtils::getInstance().getResourcesFolder())
    {
        eng::FileUtils::getInstance().setResourcesFolder(folder);
    }
    // Runs on every way out of the test, including a failed ASSERT, so later tests find the folder
    // they expect. Where a TempDir is declared before this object, the folder setting is restored
    // before that directory object is destroyed.
    ~ResourcesAt() { eng::FileUtils::getInstance().setResourcesFolder(m_previous); }

private:
    fs::path m_previous;
};

// --- Layout files -----------------------------------------------------------------------------

const char* kSmallLayout = R"({"version":1,"designWidth":800,"designHeight":480,
"root":{"type":"Layout","name":"root","size":[800,480],"backgroundColor":[10,20,30],"children":[
 {"type":"ImageView","name":"img","image":"demo/pictures/star.png","position":[10,-5],"anchor":[0.5,0.5],"opacity":128},
 {"type":"Button","name":"btn","normal":"demo/pictures/button.png","pressed":"demo/pictures/button_pressed.png",
  "title":"Chơi","titleColor":[1,2,3],"tag":7,"zOrder":-3,"scale":[2,0.5],"rotation":45},
 {"type":"Text","name":"t","text":"héllo\nwörld","fontSize":24,"align":"center","color":[255,0,0]},
 {"type":"TextBMFont","name":"bm","text":"123","font":"demo/fonts/demo.fnt"},
 {"type":"LoadingBar","name":"bar","image":"demo/pictures/bar.png","percent":50,"direction":"right","scale":3},
 {"type":"ScrollView","name":"sv","innerSize":[100,900],"clipping":true,"children":[{"type":"Widget","name":"w"}]},
 {"type":"CheckBox","name":"cb","box":"demo/pictures/box.png","cross":"demo/pictures/tick.png","selected":true}
]}})";

TEST(Robustness, LayoutFilesEndInAResultOrAReason)
{
    // Has to outlive both loops below, since the widgets built from accepted layouts look up their
    // pictures and fonts by name in this folder.
    ResourcesAt res(KOVALO_RESOURCES_DIR);
    std::vector<std::string> seeds = resourceFiles(".json");
    // Guarantees a seed even if the resources hold no layout, and brings several widget types
    // together in one small text that is cheap to cut at every length.
    seeds.push_back(kSmallLayout);
    Budget b;
    b.mutations = 1500;
    b.jsonValues = 1500;
    // Each level adds an object and an array, so the depth set below means twice as many open JSON
    // containers. The closing text has to end them in reverse order, array first.
    b.open = "{\"type\":\"Widget\",\"children\":[";
    b.close = "]}";
    b.depth = 20000;
    // Counts accepted layouts across all inputs, so the first, the ninth, the seventeenth and so
    // on are built.
    int built = 0;
    runLoop("layout", seeds, b, 1001, [&](const std::string& json) {
        std::string error;
        auto desc = eng::ui::parseLayout(json, error);
        // Ties the two outputs together: a result comes with an empty error, a refusal with a
        // reason. It has to be EXPECT, because the ASSERT macros return without a value and cannot
        // be used in a lambda that returns bool.
        EXPECT_EQ(desc.has_value(), error.empty()) << error;
        // Build a sample of the accepted ones: the widgets read every picture and font named.
        if (desc && (built++ % 8) == 0) {
            EXPECT_TRUE(eng::ui::LayoutReader::build(desc->root));
        }
        return desc.has_value();
    });
    // The same budget is reused with bare arrays, which stress the JSON reader itself and not the
    // widget tree. The 1500 JSON value swaps set above still apply.
    b.mutations = 200;
    b.open = "[";
    b.close = "]";
    b.depth = 200000;
    // Takes the route from text to finished widgets in one call, so accepted here means that a
    // widget came back, not merely that the text parsed.
    runLoop("layout (raw nesting)", seeds, b, 1002, [&](const std::string& json) {
        return eng::ui::LayoutReader::loadFromString(json, "mutated.json") != nullptr;
    });
}

// --- Animation files --------------------------------------------------------------------------

const char* kSmallAnimation = R"({"frameRate":30,"armatures":[{"name":"a","frameRate":24,
"bones":[{"name":"root","displays":["demo/pictures/star.png"]},{"name":"kid","parent":"root","z":2,"displays":["x.png","y.png"]}],
"movements":[{"name":"m","duration":10,"loop":false,"tracks":[
 {"bone":"root","frames":[{"frame":0,"x":1,"y":2,"scaleX":1.5,"rotation":90,"opacity":0,"display":0},{"frame":10,"display":-1}]},
 {"bone":"kid","frames":[{"frame":3,"display":1}]}]}]}]})";

TEST(Robustness, AnimationFilesEndInAResultOrAReason)
{
    std::vector<std::string> seeds = resourceFiles(".ExportJson");
    // Keeps the seeds from being empty. This sample has a parent bone, a movement that does not
    // loop, and a display index of -1.
    seeds.push_back(kSmallAnimation);
    Budget b;
    b.mutations = 2000;
    b.jsonValues = 2000;
    b.open = "[";
    b.close = "]";
    b.depth = 200000;
    ResourcesAt res(KOVALO_RESOURCES_DIR);
    int built = 0;
    runLoop("animation", seeds, b, 2001, [&](const std::string& json) {
        std::string error;
        auto file = eng::anim::parseAnimationFile(json, error);
        // The same pact as for layouts: either a file or a reason, never both and never neither.
        EXPECT_EQ(file.has_value(), error.empty()) << error;
        if (!file)
            return false;
        // What was accepted must be playable: sample every track and run every movement.
        for (const auto& arm : file->armatures)
            for (const auto& mov : arm.movements) {
                for (const auto& track : mov.tracks) {
                    // The cast also catches negative indexes: -1 turns into the largest size_t and
                    // fails the comparison.
                    EXPECT_LT(static_cast<std::size_t>(track.bone), arm.bones.size());
                    EXPECT_FALSE(track.frames.empty());
                    // Covers the places where a lookup between frames can go wrong: before the
                    // start, on it, between two frames, in the middle, on the last frame and past
                    // it. A duration of 10 gives -1, 0, 0.5, 5, 10 and 13.
                    for (double f : {-1.0, 0.0, 0.5, mov.duration / 2.0, double(mov.duration), mov.duration + 3.0})
                        (void)eng::anim::sampleTrack(track, f);
                }
                eng::anim::MovementClock clock;
                clock.start(mov, arm.frameRate, eng::anim::Loop::Default);
                for (int i = 0; i < 4; ++i)
                    clock.advance(0.25);
            }
        // And a sample as nodes: bones with their pictures, every movement played a little.
        if (built++ % 4 == 0)
            for (const auto& arm : file->armatures) {
                // The node gets its own shared copy of the armature data, so it does not point
                // into `file`, which is gone when this call returns.
                auto node = eng::makeRef<eng::anim::Armature>(std::make_shared<const eng::anim::ArmatureData>(arm));
                for (int i = 0; i < static_cast<int>(arm.movements.size()); ++i) {
                    // Even movements loop and odd ones play once, so both ways of reaching the end
                    // get used. Playing must succeed for every index the accepted file lists.
                    EXPECT_TRUE(node->getAnimation()->playWithIndex(
                        i, i % 2 ? eng::anim::Loop::Once : eng::anim::Loop::Forever));
                    for (int k = 0; k < 3; ++k)
                        node->update(0.2f);
                }
            }
        return true;
    });
}

// --- Bitmap fonts -----------------------------------------------------------------------------

const char* kSmallFont = "info face=\"Tiny\" size=16\n"
                         "common lineHeight=18 base=14 scaleW=64 scaleH=64 pages=2\n"
                         "page id=0 file=\"tiny_0.png\"\npage id=1 file=\"tiny 1.png\"\n"
                         "chars count=3\n"
                         "char id=65 x=0 y=0 width=8 height=10 xoffset=0 yoffset=2 xadvance=9 page=0\n"
                         "char id=7885 x=8 y=0 width=8 height=12 xoffset=-1 yoffset=0 xadvance=9 page=1\n"
                         "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=4 page=0\n"
                         "kernings count=1\nkerning first=65 second=7885 amount=-2\n";

TEST(Robustness, BitmapFontsEndInAResultOrAReason)
{
    std::vector<std::string> seeds = resourceFiles(".fnt");
    seeds.push_back(kSmallFont);
    Budget b;
    b.mutations = 2000;
    b.truncateSamples = 200;
    // Holds a stray byte, an overlong form and an encoded surrogate, none of them valid UTF-8,
    // beside ordinary text and both kinds of line break. The literal is split because a hex escape
    // takes in every hex digit after it: written in one piece, the digits 123 would become part of
    // the last escape.
    const std::string sample = "AỆ \xff\xc0\x80 A\nthe quick\r\n\xed\xa0\x80"
                               "123";
    runLoop("bitmap font", seeds, b, 3001, [&](const std::string& text) {
        std::string error;
        auto font = eng::parseBitmapFont(text, error);
        EXPECT_EQ(font.has_value(), error.empty()) << error;
        if (!font)
            return false;
        // Every glyph an accepted font places points into one of its pages.
        const eng::TextLayout layout = eng::layoutText(*font, sample, eng::TextAlign::Center);
        // As with the bone index, the cast makes a negative page number fail the check too.
        for (const auto& g : layout.glyphs)
            EXPECT_LT(static_cast<std::size_t>(g.page), font->pages.size());
        return true;
    });
    // The decoder on its own: arbitrary bytes in, one code point per position or a U+FFFD.
    robust::Mutator m(3002);
    for (int i = 0; i < 2000; ++i) {
        const std::string bytes = m.mutate(sample);
        const std::u32string cps = eng::decodeUtf8(bytes);
        // Every code point uses up at least one byte, so there can never be more of them than
        // bytes. A three-byte letter such as Ệ counts as one.
        EXPECT_LE(cps.size(), bytes.size());
        for (char32_t c : cps)
            EXPECT_TRUE(c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF));
    }
}

TEST(Robustness, BitmapFontFilesGiveALabelOrARefusal)
{
    // Through the label: the font file read from the resources, its pages loaded beside it.
    TempDir dir;
    fs::create_directories(dir.path() / "fonts");
    // The page picture is a true copy beside the fonts, so a font whose page line survived the
    // damage can load completely and be laid out.
    fs::copy_file(
        fs::path(KOVALO_RESOURCES_DIR) / "demo" / "fonts" / "demo_0.png", dir.path() / "fonts" / "demo_0.png");
    ResourcesAt res(dir.path());
    // Read through the fixed resources path, since the packaged folder now points at the temporary
    // one. The added page names a path that climbs two levels up from the fonts folder.
    const std::string seed = readFile(fs::path(KOVALO_RESOURCES_DIR) / "demo" / "fonts" / "demo.fnt")
        + "page id=1 file=\"../../outside.png\"\n";
    robust::Mutator m(3003);
    int loaded = 0;
    {
        eng::LogCapture quiet;
        for (int i = 0; i < 300; ++i) {
            // A new name each time: the font cache keeps what it read under a name.
            const std::string name = "fonts/f" + std::to_string(i) + ".fnt";
            // Odd rounds damage the font with the extra page line and even rounds the plain one,
            // 150 of each.
            writeFile(dir.path() / name,
                i % 2 ? m.mutate(seed)
                      : m.mutate(readFile(fs::path(KOVALO_RESOURCES_DIR) / "demo" / "fonts" / "demo.fnt")));
            auto label = eng::Label::createWithBMFont(name, "Xin chào \xff 123\nline");
            // A label is expected even when its font is refused; a null getFont below is what
            // marks the refusal. ASSERT is possible here because the test body returns void, and
            // it stops before the pointer is used.
            ASSERT_TRUE(label);
            if (label->getFont())
                ++loaded;
            // Runs with and without a font. The text is one long line with no place to break,
            // ending in the first two bytes of a three-byte character.
            label->setString(std::string(5000, 'W') + "\xe1\xbb");
        }
    }
    std::cout << "[robust] bitmap font files: 300 inputs, " << loaded << " loaded\n";
}

// --- Settings file ----------------------------------------------------------------------------

const char* kSmallSettings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"1\">\n"
                             "  <entry key=\"RMS_LEVEL\" type=\"int\">3</entry>\n"
                             "  <entry key=\"RMS_SCORE\" type=\"int\">-9223372036854775808</entry>\n"
                             "  <entry key=\"RMS_SOUND\" type=\"bool\">true</entry>\n"
                             "  <entry key=\"RMS_USER_NAME\" type=\"string\"> Minh\n  Tú </entry>\n"
                             "  <entry key=\"RMS_LEVEL_MAP\" type=\"string\">0,0,0,2~0,0,1,2~</entry>\n"
                             "</settings>\n";

TEST(Robustness, SettingsFilesEndInAResultOrAReason)
{
    TempDir dir;
    const fs::path file = dir.path() / "settings.xml";
    Budget b;
    b.mutations = 1200;
    // The seed is shorter than this, so it is cut at every length.
    b.truncateAll = 400;
    b.truncateSamples = 200;
    b.open = "<entry key=\"k\" type=\"string\">";
    b.close = "</entry>";
    b.depth = 50000;
    int n = 0;
    runLoop("settings", {kSmallSettings}, b, 4001, [&](const std::string& xml) {
        writeFile(file, xml);
        // A fresh store for each input, so no value read from an earlier file can hide a failure
        // in this one.
        eng::SettingsStore store;
        const bool ok = store.open(file);
        (void)store.getInt("RMS_LEVEL", 1);
        (void)store.getInt64("RMS_SCORE");
        (void)store.getBool("RMS_SOUND", true);
        (void)store.getString("RMS_USER_NAME");
        // Sometimes write back: a damaged file is kept aside, the new one must read again.
        if (++n % 50 == 0) {
            // The write goes to the path the damaged input was read from; the next round
            // overwrites it, so nothing carries over.
            store.setInt("RMS_LEVEL", 4);
            EXPECT_TRUE(store.flush());
            // A second store reads the file from disk. Asking the first one would only show what
            // it still holds in memory.
            eng::SettingsStore again(file);
            EXPECT_EQ(again.getInt("RMS_LEVEL"), 4);
        }
        // A file that opens but yields no entry counts as refused, so the tally shows how many
        // inputs kept some data.
        return ok && store.size() > 0;
    });
}

TEST(Robustness, SettingsTextsOfAnyBytesComeBackUnchanged)
{
    // What the game stores (names typed by players, a board map, server texts) is written and
    // read back byte for byte, whatever bytes the text holds.
    TempDir dir;
    const fs::path file = dir.path() / "settings.xml";
    robust::Mutator m(4002);
    // Gathers what an XML writer has to escape or a reader might normalise: blanks at both ends,
    // line breaks, markup, an entity, quotes, control bytes and invalid UTF-8.
    const std::string base = " Minh\r\n\tTú ]]> <x> &amp; \"'\x01\x1f\x7f\xff\xc0\x80 ";
    int differing = 0;
    std::string firstDiff;
    {
        eng::LogCapture quiet;
        for (int i = 0; i < 300; ++i) {
            std::string value = m.mutate(base);
            std::erase(value, '\0'); // element texts cannot hold a NUL
            // Two keys in three get a damaged tail, while multiples of 3 stay plain, such as "k0"
            // and "k3". The leading k also keeps a key from ever matching the second entry, "n".
            std::string key = "k" + std::to_string(i) + (i % 3 ? m.mutate("\xe1\xbb\x87<&\"") : "");
            std::erase(key, '\0');
            eng::SettingsStore store;
            store.open(file);
            // The file still holds the entries of the round before; clearing leaves just the two
            // written here.
            store.clear();
            store.setString(key, value);
            // A neighbour for the odd text: if the text broke the file's structure, this number
            // would be lost or changed as well.
            store.setInt("n", -i);
            ASSERT_TRUE(store.flush());
            eng::SettingsStore again(file);
            // The fallbacks differ from what was stored, so a lost entry shows up. The number is 0
            // or below in every round, hence 1 as its default.
            if (again.getString(key, "<missing>") != value || again.getInt("n", 1) != -i) {
                // Counts every mismatch but keeps the text of the first, so one failure message
                // stands for the whole loop.
                if (differing++ == 0)
                    firstDiff = key + " = " + value;
            }
        }
    }
    EXPECT_EQ(differing, 0) << "first: " << firstDiff;
}

// --- Text table -------------------------------------------------------------------------------

TEST(Robustness, TextTablesEndInAResultOrAReason)
{
    TempDir dir;
    fs::create_directories(dir.path() / "text");
    ResourcesAt res(dir.path());
    // The shipped table comes from the fixed path, because the packaged folder already points at
    // the temporary one, where no table exists yet.
    std::vector<std::string> seeds = {readFile(fs::path(KOVALO_RESOURCES_DIR) / "text" / "text.xml"),
        "<params><text id=\"a\" en=\"A\" vi=\"Á\"/><text id=\"b\" en=\"&lt;&#x1F600;\"/></params>"};
    Budget b;
    b.mutations = 800;
    b.truncateAll = 200;
    b.truncateSamples = 150;
    b.open = "<params>";
    b.close = "</params>";
    runLoop("text table", seeds, b, 5001, [&](const std::string& xml) {
        writeFile(dir.path() / "text" / "text.xml", xml);
        // The table is global and stays loaded between calls. Without this, lookups would keep
        // answering from the previous input.
        cUtils::unloadTextTable();
        bool found = false;
        for (int lang : {0, 1}) {
            cUtils::setLanguage(lang);
            for (const char* id : {"a", "b", "TXT_PLAY", ""}) {
                const char* t = cUtils::getText(id);
                // An unknown id must still give a usable string, since callers pass it on as text;
                // isNotFound tells such an answer from a real one.
                EXPECT_NE(t, nullptr);
                // One hit among the eight lookups, four ids in two languages, is enough to count
                // the table as accepted.
                found = found || !cUtils::isNotFound(t);
            }
        }
        return found;
    });
    // Table and language are shared by the whole process, so the last damaged table must not reach
    // the tests that run after this one.
    cUtils::unloadTextTable();
    cUtils::setLanguage(0);
}

// --- Desktop scripts --------------------------------------------------------------------------

const char* kSmallScript = "# a walk through the menus\n"
                           "0 tap 400 240\n2 click 10 20\n3 down 1 1\n3 move 5.5 6\n3 up 9 9\n"
                           "5 key back\n5 key Space\n6 text xin chào  bạn\n10 screenshot out/shot 1.png\n"
                           "  12   tap   -3 1e3  # trailing comment\n20 quit\n";

TEST(Robustness, DesktopScriptsEndInAResultOrAReason)
{
    Budget b;
    b.mutations = 3000;
    runLoop("desktop script", {kSmallScript}, b, 6001, [](const std::string& text) {
        std::string error;
        auto script = eng::DesktopScript::parse(text, &error);
        EXPECT_EQ(script.has_value(), error.empty()) << error;
        if (!script)
            return false;
        // Starting at 1 keeps i - 1 from wrapping and skips scripts with no step or one. Equal
        // frames are allowed: the seed has down, move and up all on frame 3.
        for (std::size_t i = 1; i < script->steps.size(); ++i)
            EXPECT_LE(script->steps[i - 1].frame, script->steps[i].frame);
        return true;
    });
}

// --- Saved board map --------------------------------------------------------------------------

std::string validMapText()
{
    std::string text;
    int tile = 0;
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c) {
            const bool ring = r == 0 || c == 0 || r == cKovalo::ROWS - 1 || c == cKovalo::COLS - 1;
            // Inner cells get kinds in neighbouring pairs: tiles 0 and 1 are kind 0, tiles 2 and 3
            // kind 1, and after tile 71 the kinds start again at 0. The increment comes after use.
            const int kind = ring ? 0 : (tile++ / 2) % 36;
            // `tile` has already moved on, so the test for 5 counts from one: the first inner cell
            // is written as "0,1,1,0~", and every fifth inner cell gets state 1.
            text += std::to_string(kind) + "," + std::to_string(r) + "," + std::to_string(c) + ","
                + (ring ? "2" : (tile % 5 == 0 ? "1" : "0")) + "~";
        }
    return text;
}

TEST(Robustness, SavedBoardMapsEndInAResultOrAReason)
{
    const std::string valid = validMapText();
    cSavedProgress::Cells cells;
    // If the seed itself were refused, the loop would test little but refusals, so the test stops
    // here.
    ASSERT_TRUE(cSavedProgress::parseMapText(valid, cells));
    Budget b;
    b.mutations = 4000;
    b.truncateAll = 2000;
    runLoop("board map", {valid}, b, 7001, [&](const std::string& text) {
        cSavedProgress::Cells out;
        if (!cSavedProgress::parseMapText(text, out))
            return false;
        // An accepted board has its cells in place and nothing selected.
        for (int i = 0; i < cKovalo::CELLS; ++i) {
            // Cells are stored row by row. With 14 columns, index 15 must be row 1, column 1,
            // whatever the text claimed.
            EXPECT_EQ(out[static_cast<std::size_t>(i)].m_iRow, i / cKovalo::COLS);
            EXPECT_EQ(out[static_cast<std::size_t>(i)].m_iCol, i % cKovalo::COLS);
            EXPECT_NE(out[static_cast<std::size_t>(i)].m_iState, cCell::STATE_SELECTED);
        }
        return true;
    });
}

TEST(Robustness, DamagedSavedProgressLoadsIntoAPlayableBoard)
{
    // The whole saved progress as the game reads it at start: the settings file, then the
    // numbers and the board of the level under way.
    TempDir dir;
    const fs::path file = dir.path() / "settings.xml";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"1\">\n";
    // Values go in without escaping, which works because none of those passed below contains
    // markup characters.
    auto entry = [&](const char* key, const char* type, const std::string& value) {
        xml += std::string("  <entry key=\"") + key + "\" type=\"" + type + "\">" + value + "</entry>\n";
    };
    entry(cSavedProgress::KEY_LEVEL_STATUS, "int", "1");
    entry(cSavedProgress::KEY_LEVEL, "int", "7");
    entry(cSavedProgress::KEY_SCORE, "int", "1200");
    entry(cSavedProgress::KEY_COIN, "int", "40");
    entry(cSavedProgress::KEY_LIFE, "int", "3");
    entry(cSavedProgress::KEY_TIME, "int", "88");
    entry(cSavedProgress::KEY_CONTINUE, "bool", "true");
    entry(cSavedProgress::KEY_LEVEL_MAP, "string", validMapText());
    entry(cSavedProgress::KEY_LANGUAGE, "int", "1");
    entry(cSavedProgress::KEY_THEME_ID, "int", "11");
    entry(cSavedProgress::KEY_USER_NAME, "string", "Minh");
    xml += "</settings>\n";

    // Board, run, economy and profile live through all inputs. Each load therefore starts from
    // what the one before left behind and has to bring them into a consistent state by itself.
    cKovalo board;
    cCampaignRun run(board);
    cCampaignEconomy economy;
    (void)board.random(0, 2); // the first draw seeds from the clock; fix the sequence after it
    srand48(7);
    cProfiler& profile = *cProfiler::getInstance();
    profile.resetToDefaults();
    Budget b;
    b.mutations = 600;
    // Zero turns off cutting at every length, so the text is cut at 100 even points: 1 + 100 + 600
    // = 701 inputs.
    b.truncateAll = 0;
    b.truncateSamples = 100;
    runLoop("saved progress", {xml}, b, 7002, [&](const std::string& text) {
        writeFile(file, text);
        eng::SettingsStore store(file);
        cSavedProgress rms(profile, board, run, economy, store);
        rms.load();
        rms.loadConfig();
        const int tiles = board.countTiles();
        // Tiles go in pairs, so an odd count would leave one without a partner and a board that
        // cannot be finished.
        EXPECT_EQ(tiles % 2, 0);
        // The board's own count of removed tiles has to agree with what is on it: 70 tiles left of
        // 72 playing cells means 2 removed.
        EXPECT_EQ(board.board().removed(), cKovalo::PLAYING_CELLS - tiles);
        EXPECT_TRUE(cUtils::getCurrentLanguage() == 0 || cUtils::getCurrentLanguage() == 1);
        // Accepted here means that a campaign can still be continued after loading. The checks
        // above hold for refused inputs too.
        return run.m_bContinue;
    });
    // Language and profile are global, so the values of the last damaged input are cleared for
    // later tests.
    cUtils::setLanguage(0);
    profile.resetToDefaults();
}

// --- Pictures ---------------------------------------------------------------------------------

std::string be32(uint32_t v)
{
    // PNG stores numbers with the highest byte first: 1000000 becomes 00 0F 42 40. The braces
    // build exactly four characters, zeros included.
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

/// One PNG chunk with its length and CRC.
std::string chunk(std::string_view type, std::string_view body)
{
    // The checksum covers the type and the body but not the length, so these two are joined first.
    // An empty body still makes a chunk of 12 bytes.
    std::string typed = std::string(type) + std::string(body);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return be32(static_cast<uint32_t>(body.size())) + typed + be32(static_cast<uint32_t>(crc));
}

struct PngChunk {
    std::size_t at = 0; ///< offset of the length field
    std::size_t length = 0; ///< body length
};

std::vector<PngChunk> pngChunks(const std::string& png)
{
    std::vector<PngChunk> out;
    // Skips the 8 signature bytes that come before the first chunk.
    std::size_t at = 8;
    // Twelve bytes are the least a chunk can take: length, type and checksum, four each. A shorter
    // rest ends the walk.
    while (at + 12 <= png.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        // Bytes are read unsigned and widened before shifting; otherwise a high first byte could
        // turn negative or overflow an int.
        const std::size_t len = (std::size_t(p[0]) << 24) | (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
        // A chunk that claims more than the file holds is left out, so every entry returned can be
        // cut out of the text without a range check. A 13-byte header body at offset 8 puts the
        // next chunk at 33.
        if (at + 12 + len > png.size())
            break;
        out.push_back({at, len});
        at += 12 + len;
    }
    return out;
}

TEST(Robustness, PicturesEndInAPictureOrARefusal)
{
    TempDir dir;
    std::vector<std::string> seeds;
    for (const char* name : {"demo/pictures/star.png", "demo/pictures/tick.png", "dim.png"})
        seeds.push_back(readFile(fs::path(KOVALO_RESOURCES_DIR) / name));
    Budget b;
    b.mutations = 400;
    b.truncateAll = 0;
    b.truncateSamples = 40;
    const fs::path file = dir.path() / "p.png";
    runLoop("png", seeds, b, 8001, [&](const std::string& bytes) {
        writeFile(file, bytes);
        auto t = eng::Texture::loadFile(file);
        if (!t)
            return false;
        // The size is checked first because the read of the last pixel below depends on it. That
        // read shows the sanitizers a pixel buffer smaller than the stated size.
        EXPECT_GT(t->getWidth(), 0);
        EXPECT_GT(t->getHeight(), 0);
        (void)t->pixel(t->getWidth() - 1, t->getHeight() - 1);
        return true;
    });
    // Damage that gets past the checksums: mutate inside one chunk, then write its CRC again so
    // the decoder reads the damaged fields instead of stopping at the first CRC error.
    robust::Mutator m(8002);
    int accepted = 0, refused = 0;
    {
        eng::LogCapture quiet;
        for (int i = 0; i < 400; ++i) {
            // A copy, since the picture is rebuilt below and the seed has to stay intact for its
            // next turn.
            std::string png = seeds[static_cast<std::size_t>(i) % seeds.size()];
            auto chunks = pngChunks(png);
            if (chunks.empty())
                continue;
            // IHDR (the sizes and the colour type) a quarter of the time, else any chunk.
            const PngChunk c = (i % 4 == 0) ? chunks.front() : chunks[m.next(static_cast<uint32_t>(chunks.size()))];
            std::string body = m.mutate(png.substr(c.at + 8, c.length));
            // Puts the file together again from what came before the chunk, the chunk under its
            // old type, and what followed its old checksum. The length is written anew from the
            // mutated body, so the chunks after it stay in step even when the body grew or shrank.
            png = png.substr(0, c.at) + chunk(png.substr(c.at + 4, 4), body) + png.substr(c.at + 12 + c.length);
            writeFile(file, png);
            auto t = eng::Texture::loadFile(file);
            (t ? accepted : refused)++;
        }
    }
    std::cout << "[robust] png (checksums kept): 400 inputs, " << accepted << " accepted, " << refused << " refused\n";
}

TEST(Robustness, PictureWithHugeDeclaredSizeIsRefused)
{
    // A valid header for a picture of 1,000,000 x 1,000,000 pixels (the largest the decoder
    // allows) followed by a tiny image stream: 4 TB of pixels must not be asked for.
    TempDir dir;
    const fs::path file = dir.path() / "huge.png";
    std::string png = "\x89PNG\r\n\x1a\n";
    // The explicit length is needed because the literal contains zero bytes and would otherwise
    // end at the first one. With the two sizes it makes 4 + 4 + 5 = 13 bytes.
    png += chunk("IHDR", be32(1000000) + be32(1000000) + std::string("\x08\x06\x00\x00\x00", 5));
    png += chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    png += chunk("IEND", "");
    writeFile(file, png);
    eng::LogCapture log;
    EXPECT_EQ(eng::Texture::loadFile(file), nullptr);
    // A refusal has to leave exactly one log line that names the file.
    EXPECT_EQ(log.count("huge.png"), 1);
    // The same file as a packaged picture, the way layouts and fonts reach pictures.
    ResourcesAt res(dir.path());
    EXPECT_EQ(eng::TextureCache::getInstance().get("huge.png"), nullptr);
    // The capture still holds the line from the direct load, so the total of 2 means one more for
    // this attempt.
    EXPECT_EQ(log.count("huge.png"), 2);
}

} // namespace

namespace {

// --- Reproducers of faults the loops found ------------------------------------------------------

TEST(RobustnessCases, LayoutNumbersBeyondFloatAreRefused)
{
    // Finite as a double, infinite once stored as the float the widgets use.
    for (const char* key : {"scale", "rotation", "fontSize", "percent"}) {
        // 1e300 lies below the double limit of about 1.8e308 but far above the float limit of
        // about 3.4e38, so the JSON number itself reads without trouble.
        const std::string json = std::string(R"({"version":1,"root":{"type":"Text",")") + key + R"(":1e300}})";
        std::string error;
        EXPECT_FALSE(eng::ui::parseLayout(json, error)) << key;
        // The reason has to name the key, so that whoever edits a layout can find the bad value.
        EXPECT_NE(error.find(key), std::string::npos) << error;
    }
}

TEST(RobustnessCases, LayoutPairsBeyondFloatAreRefused)
{
    std::string error;
    for (const char* key : {"size", "position", "scale", "anchor", "innerSize"}) {
        // The first number is fine and the second is large and negative, so a check of the first
        // alone, or of the upper limit alone, would miss it.
        const std::string json
            = std::string(R"({"version":1,"root":{"type":"ScrollView",")") + key + R"(":[1,-1e300]}})";
        EXPECT_FALSE(eng::ui::parseLayout(json, error)) << key;
        EXPECT_NE(error.find(key), std::string::npos) << error;
    }
    // The largest floats themselves still read.
    EXPECT_TRUE(eng::ui::parseLayout(R"({"version":1,"root":{"type":"Widget","size":[3.4e38,-3.4e38]}})", error))
        << error;
}

TEST(RobustnessCases, AnimationNumbersBeyondFloatAreRefused)
{
    const std::string valid = kSmallAnimation;
    for (const char* key : {"\"x\":1", "\"rotation\":90", "\"scaleX\":1.5"}) {
        // Starts from the intact text each time, so a refusal can be put down to this one value.
        std::string json = valid;
        const std::string k(key);
        // Keeps the key up to its colon and swaps the number, so "x":1 becomes "x":1e300. Each key
        // must occur in the sample exactly as spelled above: a failed find would make replace
        // throw.
        json.replace(json.find(k), k.size(), k.substr(0, k.find(':') + 1) + "1e300");
        std::string error;
        EXPECT_FALSE(eng::anim::parseAnimationFile(json, error)) << key;
        EXPECT_FALSE(error.empty());
    }
}

TEST(RobustnessCases, HugeTextInALayoutStaysBounded)
{
    ResourcesAt res(KOVALO_RESOURCES_DIR);
    // At this font size the unbroken line would be tens of millions of pixels wide, far too much
    // to draw into one picture.
    const std::string json
        = R"({"version":1,"root":{"type":"Text","fontSize":512,"text":")" + std::string(100000, 'W') + R"("}})";
    eng::LogCapture log;
    // The oversized text must still give a widget and not a refusal. In builds with the address
    // sanitizer, the allocation limit at the top of the file is what catches a picture sized from
    // the text.
    EXPECT_TRUE(eng::ui::LayoutReader::loadFromString(json, "huge-text.json"));
}

} // namespace
