// The text table, the current language and the two localisation walks.
#include "toolkit/cUtils.h"

#include "engine/core/Node.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/Text.h"

#include "common/TempDir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <fstream>
#include <set>

namespace {

/// Points the packaged files at a folder of the test's own, with its own text table.
class TextTable : public ::testing::Test {
protected:
    // The resources folder, the loaded table and the language are shared by the whole process. The
    // old folder is remembered for TearDown, and the table is unloaded so that the first lookup
    // reads this test's own file.
    void SetUp() override
    {
        m_previous = eng::FileUtils::getInstance().getResourcesFolder();
        eng::FileUtils::getInstance().setResourcesFolder(m_dir.path());
        std::filesystem::create_directories(m_dir.path() / "text");
        cUtils::unloadTextTable();
        cUtils::setLanguage(0);
    }
    void TearDown() override
    {
        // Drops this test's table, so that a later test does not get texts from a folder that no
        // longer exists.
        cUtils::unloadTextTable();
        cUtils::setLanguage(0);
        eng::FileUtils::getInstance().setResourcesFolder(m_previous);
    }
    // Writing the file does not refresh a table that is already loaded. Call this before the first
    // lookup, or after unloadTextTable(). The temporary stream closes at the end of the statement,
    // so the file is complete when it is read.
    void writeTable(const std::string& xml) { std::ofstream(m_dir.path() / "text" / "text.xml") << xml; }
    std::filesystem::path tablePath() const { return m_dir.path() / "text" / "text.xml"; }

    testutil::TempDir m_dir;
    std::filesystem::path m_previous;
};

// Each entry stands for one lookup rule tested below. In TXT_LINES the character reference
// survives as a real line feed, while the raw line break is turned into a space by the XML rules
// for attribute values.
const char* kTable = R"(<?xml version="1.0" encoding="UTF-8"?>
<params>
  <text id="TXT_PLAY" en="Play" vi="Chơi"/>
  <other id="TXT_SKIPPED" en="not a text element"/>
  <text id="TXT_ONLY_EN" en="English only"/>
  <text id="TXT_EMPTY_VI" en="Empty in Vietnamese" vi=""/>
  <text id="TXT_TWICE" en="first" vi="thứ nhất"/>
  <text id="TXT_TWICE" en="second" vi="thứ hai"/>
  <text en="no id"/>
  <text id="TXT_LINES" en="one&#10;two" vi="a
b"/>
  <text id="bmlScoreTitle" en="Score" vi="Điểm"/>
  <text id="TXT_SKIPPED" en="the text element"/>
</params>)";

} // namespace

// Both languages are read in one go: the Vietnamese text is first asked for after the file has
// been deleted, so a switch needs no disk access.
TEST_F(TextTable, LanguageSwitchesWithoutReloading)
{
    writeTable(kTable);
    EXPECT_STREQ(cUtils::getText("TXT_PLAY"), "Play");
    std::filesystem::remove(tablePath()); // loaded once: the file is not needed any more
    cUtils::setLanguage(1);
    EXPECT_EQ(cUtils::getCurrentLanguage(), 1);
    EXPECT_STREQ(cUtils::getText("TXT_PLAY"), "Chơi");
    cUtils::setLanguage(0);
    EXPECT_STREQ(cUtils::getText("TXT_PLAY"), "Play");
}

TEST_F(TextTable, LookupResults)
{
    writeTable(kTable);
    struct Case {
        const char* id;
        int language;
        const char* expected; ///< nullptr: the not-found mark
    };
    const Case cases[] = {
        {"TXT_PLAY", 1, "Chơi"}, {"TXT_ONLY_EN", 0, "English only"},
        {"TXT_ONLY_EN", 1, nullptr}, // attribute absent: no entry
        {"TXT_EMPTY_VI", 1, ""}, // present but empty: an entry
        {"TXT_TWICE", 0, "first"}, // the first in the file wins
        {"TXT_TWICE", 1, "thứ nhất"}, {"TXT_SKIPPED", 0, "the text element"}, // other elements are not looked at
        {"txt_play", 0, nullptr}, // ids are case-sensitive
        {"TXT_MISSING", 0, nullptr}, {"", 0, "no id"}, // a missing id compares as the empty text
        {"TXT_LINES", 0, "one\ntwo"}, {"TXT_LINES", 1, "a b"}, // a literal line break in an attribute reads as a space
    };
    for (const Case& c : cases) {
        cUtils::setLanguage(c.language);
        const char* text = cUtils::getText(c.id);
        // The not-found mark reads as an empty string, just like the present but empty
        // TXT_EMPTY_VI. Comparing the text cannot tell them apart, so callers have to ask
        // isNotFound() about the returned pointer.
        if (!c.expected) {
            EXPECT_TRUE(cUtils::isNotFound(text)) << c.id << " in " << c.language << " gave \"" << text << '"';
            EXPECT_STREQ(text, "");
        } else {
            EXPECT_FALSE(cUtils::isNotFound(text)) << c.id;
            EXPECT_STREQ(text, c.expected) << c.id << " in " << c.language;
        }
    }
    // A null id is accepted and counts as not found, unlike the empty id, which matches the
    // element without an id.
    EXPECT_TRUE(cUtils::isNotFound(cUtils::getText(nullptr)));
}

TEST_F(TextTable, UnusableFilesGiveAnEmptyTable)
{
    const char* files[] = {
        "", // empty
        "plain words, not XML",
        "<strings><text id=\"A\" en=\"x\"/></strings>", // another root
    };
    for (const char* xml : files) {
        // Without unloading, the result of the first file would stay in use and the others would
        // never be read.
        cUtils::unloadTextTable();
        writeTable(xml);
        EXPECT_TRUE(cUtils::isNotFound(cUtils::getText("A"))) << xml;
    }
    cUtils::unloadTextTable();
    std::filesystem::remove(tablePath());
    EXPECT_TRUE(cUtils::isNotFound(cUtils::getText("A")));
}

// An id other than 0 or 1 is replaced by 0 when it is set, so getCurrentLanguage() reports 0
// rather than the number passed in.
TEST_F(TextTable, LanguageIdsOutsideTheTwoAreEnglish)
{
    writeTable(kTable);
    cUtils::setLanguage(7);
    EXPECT_EQ(cUtils::getCurrentLanguage(), 0);
    EXPECT_STREQ(cUtils::getText("TXT_PLAY"), "Play");
    cUtils::setLanguage(-1);
    EXPECT_EQ(cUtils::getCurrentLanguage(), 0);
    EXPECT_STREQ(cUtils::getLanguageName(0), "en");
    EXPECT_STREQ(cUtils::getLanguageName(1), "vi");
}

namespace {

// TXT_PLAY appears twice, first as a bitmap label and then as a nested plain label, so the tests
// can see which kinds of widget a walk changes. Names starting with "[i]" are given to pictures
// and to one label that must not be treated as a picture.
const char* kLayout = R"({
  "version": 1,
  "root": { "type": "Layout", "name": "root", "size": [800, 480], "children": [
    { "type": "TextBMFont", "name": "Score", "text": "layout score" },
    { "type": "TextBMFont", "name": "TXT_SCORE", "text": "layout TXT score" },
    { "type": "TextBMFont", "name": "TXT_PLAY", "text": "layout play" },
    { "type": "TextBMFont", "name": "TXT_ONLY_EN", "text": "layout only en" },
    { "type": "TextBMFont", "name": "TXT_EMPTY_VI", "text": "layout empty vi" },
    { "type": "TextBMFont", "name": "bmlScoreTitle", "text": "layout title" },
    { "type": "Text", "name": "TXT_PLAY_TEXT", "text": "plain text" },
    { "type": "Layout", "name": "pnInner", "children": [
      { "type": "Text", "name": "TXT_PLAY", "text": "nested plain" },
      { "type": "ImageView", "name": "[i]Banner" },
      { "type": "ImageView", "name": "[i]" },
      { "type": "TextBMFont", "name": "[i]NotAPicture", "text": "keep" }
    ]}
  ]}
})";

// Keeps the loaded tree alive and reads back what a widget shows, by name. A name that is not
// found gives "<missing>", which differs from a label that was emptied.
struct Walked {
    eng::RefPtr<eng::ui::Widget> root;
    std::string text(const char* name, int nth = 0) const
    {
        int seen = 0;
        std::string found = "<missing>";
        walk(root.get(), name, nth, seen, found);
        return found;
    }
    // Visits a node before its children, in order, so nth counts equal names from the top of the
    // layout down. The counter is shared by reference across the recursion and rises only on a
    // name match; it passes nth once, so later nodes cannot overwrite the result. For a picture
    // the texture path is returned.
    static void walk(eng::Node* n, const char* name, int nth, int& seen, std::string& found)
    {
        if (n->getName() == name && seen++ == nth) {
            if (auto* b = dynamic_cast<eng::ui::TextBMFont*>(n))
                found = b->getString();
            else if (auto* t = dynamic_cast<eng::ui::Text*>(n))
                found = t->getString();
            else if (auto* i = dynamic_cast<eng::ui::ImageView*>(n))
                found = i->getTexturePath();
        }
        for (const auto& c : n->getChildren())
            walk(c.get(), name, nth, seen, found);
    }
};

// Builds a new tree on each call, so a test starts with the layout's own texts. Callers must check
// root first, because walk() dereferences it.
Walked loadLayout()
{
    Walked w{eng::ui::LayoutReader::loadFromString(kLayout, "test layout")};
    return w;
}

} // namespace

// This walk uses the name of a bitmap label as the id and sets the text only when the table has an
// entry. Without one the layout's text stays, unlike in the full walk, which empties the label.
TEST_F(TextTable, LightWalkChangesOnlyBitmapLabelsWithAnEntry)
{
    writeTable(kTable);
    cUtils::setLanguage(1);
    Walked w = loadLayout();
    ASSERT_TRUE(w.root);
    cUtils::setLocalize(w.root.get());
    EXPECT_EQ(w.text("Score"), "layout score"); // no entry: the layout's own text
    EXPECT_EQ(w.text("TXT_SCORE"), "layout TXT score"); // no entry, whatever the prefix
    EXPECT_EQ(w.text("TXT_PLAY"), "Chơi");
    EXPECT_EQ(w.text("TXT_ONLY_EN"), "layout only en"); // no "vi" attribute
    EXPECT_EQ(w.text("TXT_EMPTY_VI"), ""); // an empty entry is an entry
    EXPECT_EQ(w.text("bmlScoreTitle"), "Điểm"); // any name that is an id
    EXPECT_EQ(w.text("TXT_PLAY", 1), "nested plain"); // plain text labels are never touched
    EXPECT_EQ(w.text("[i]Banner"), ""); // nor pictures

    cUtils::setLanguage(0);
    // The lookup goes by name and not by the text shown, so a label emptied in Vietnamese gets its
    // English text back.
    cUtils::setLocalize(w.root.get()); // the options screen re-runs it after a switch
    EXPECT_EQ(w.text("TXT_PLAY"), "Play");
    EXPECT_EQ(w.text("TXT_EMPTY_VI"), "Empty in Vietnamese");
}

// This walk selects labels by the TXT prefix, bitmap or plain, so bmlScoreTitle keeps its layout
// text although the table has an entry for it.
TEST_F(TextTable, FullWalkLabelsTxtWidgetsAndLoadsLocalisedPictures)
{
    writeTable(kTable);
    cUtils::setLanguage(1);
    Walked w = loadLayout();
    ASSERT_TRUE(w.root);
    cUtils::localizeScene(w.root.get());
    EXPECT_EQ(w.text("Score"), "layout score"); // not a TXT name
    EXPECT_EQ(w.text("TXT_SCORE"), ""); // no entry: emptied
    EXPECT_EQ(w.text("TXT_ONLY_EN"), "");
    EXPECT_EQ(w.text("TXT_PLAY"), "Chơi");
    EXPECT_EQ(w.text("TXT_PLAY", 1), "Chơi"); // plain text labels too
    EXPECT_EQ(w.text("bmlScoreTitle"), "layout title");
    // The path is built from the part after "[i]" and the language name: "Banner" with "vi"
    // becomes imgBanner_vi.png. A bare "[i]" leaves that part empty and gives img_vi.png.
    EXPECT_EQ(w.text("[i]Banner"), "gfx/localize/imgBanner_vi.png");
    EXPECT_EQ(w.text("[i]"), "gfx/localize/img_vi.png");
    EXPECT_EQ(w.text("[i]NotAPicture"), "keep");

    cUtils::setLanguage(0);
    cUtils::localizeScene(w.root.get());
    // The name keeps its "[i]" form, so running the walk again after a switch can build the path
    // for the new language.
    EXPECT_EQ(w.text("[i]Banner"), "gfx/localize/imgBanner_en.png");
}

TEST_F(TextTable, WalksSkipNodesThatAreNotWidgetsAndNullRoots)
{
    writeTable(kTable);
    auto root = eng::ui::Layout::create();
    auto plain = eng::makeRef<eng::Node>();
    auto hidden = eng::ui::TextBMFont::create();
    hidden->setString("under a plain node");
    // The name has an entry and the widget is a bitmap label, so either walk would change it if it
    // got there. It stays as it is because neither goes below a child that is not a widget.
    hidden->setName("TXT_PLAY");
    plain->addChild(hidden);
    root->addChild(plain);
    cUtils::localizeScene(root.get());
    cUtils::setLocalize(root.get());
    EXPECT_EQ(hidden->getString(), "under a plain node");

    // A null root must simply be ignored; there is nothing to check afterwards except that both
    // calls return.
    cUtils::localizeScene(nullptr);
    cUtils::setLocalize(nullptr);
}

// Checks the game's real table, read directly with pugixml instead of through cUtils, so
// duplicates and gaps that a lookup would hide become visible.
TEST(GameTextTable, HasEveryIdTheCodeAsksForInBothLanguages)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(KOVALO_RESOURCES_DIR "/text/text.xml"));
    const pugi::xml_node params = doc.child("params");
    ASSERT_TRUE(params);
    std::set<std::string> ids;
    for (pugi::xml_node t = params.child("text"); t; t = t.next_sibling("text")) {
        const std::string id = t.attribute("id").value();
        // In a lookup the first of two equal ids wins and the second is silently unused. insert()
        // reports false for it, which makes the duplicate a failure here.
        EXPECT_TRUE(ids.insert(id).second) << "duplicate id " << id;
        // The attribute must exist and its first character must not be the terminator, so an empty
        // translation fails as well as an absent one.
        EXPECT_TRUE(t.attribute("en") && *t.attribute("en").value()) << id;
        EXPECT_TRUE(t.attribute("vi") && *t.attribute("vi").value()) << id;
    }
    // This list is kept by hand. An id newly used in the code is covered by this check only after
    // it is added here.
    for (const char* id : {"TXT_INPUT_NAME", "TXT_LEADERBOARD_CONNECT_ERROR", "bmlResultWin", "bmlResultLose",
             "bmlResultEqual", "bmlResultQuit", "TXT_LEADERBOARD_DAILY", "TXT_LEADERBOARD_WEEKLY",
             "TXT_LEADERBOARD_MONTHLY", "TXT_LEADERBOARD_ALL"})
        EXPECT_TRUE(ids.count(id)) << id;
}
