// Parsing of desktop input scripts.
#include "engine/backend/sdl/DesktopScript.h"

#include <gtest/gtest.h>

namespace {

using K = eng::ScriptStep::Kind;

TEST(DesktopScript, ParsesEveryCommandAndOrdersByFrame)
{
    // Frame 30 comes first and a carriage return ends one line, so the parser has to sort the
    // steps and strip line endings; the comment line and the blank line yield no step.
    const char* text = "# a comment\n"
                       "\n"
                       "30 quit\n"
                       "5 tap 640 260   # the Play button\n"
                       "5 click 10.5 20\r\n"
                       "6 down 1 2\n6 move 3 4\n6 up 5 6\n"
                       "7 key back\n"
                       "8 text Tên # not a comment\n"
                       "9 screenshot out dir/shot.png\n"
                       "10 action hint-pair\n";
    std::string error;
    auto s = eng::DesktopScript::parse(text, &error);
    ASSERT_TRUE(s) << error;
    ASSERT_EQ(s->steps.size(), 10u);
    // Steps on the same frame keep their written order: tap before click on frame 5, then down,
    // move, up on frame 6. An unstable sort could lift the finger before it went down.
    const K kinds[] = {K::Tap, K::Click, K::Down, K::Move, K::Up, K::Key, K::Text, K::Screenshot, K::Action, K::Quit};
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(s->steps[i].kind, kinds[i]) << i;
    EXPECT_EQ(s->steps[0].frame, 5);
    EXPECT_FLOAT_EQ(s->steps[0].x, 640);
    EXPECT_FLOAT_EQ(s->steps[1].x, 10.5f);
    EXPECT_EQ(s->steps[5].text, "back");
    // A text step keeps the rest of its line, "#" included, whereas the "#" after the tap on frame
    // 5 starts a comment.
    EXPECT_EQ(s->steps[6].text, "Tên # not a comment");
    EXPECT_EQ(s->steps[7].text, "out dir/shot.png");
    EXPECT_EQ(s->steps[8].text, "hint-pair");
    EXPECT_EQ(s->lastFrame(), 30);
}

TEST(DesktopScript, MalformedLinesNameTheLine)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // Line numbers count from 1, and one bad line fails the whole script: "1 quit\n2 tap 1" gives
    // no result even though its first line parses.
    const Case cases[] = {
        {"tap 1 2", "line 1: a step starts with a frame number"},
        {"-1 quit", "line 1: a step starts with a frame number"},
        {"1 quit\n2 tap 1", "line 2: tap needs X and Y"},
        {"1 click x 2", "line 1: click needs X and Y"},
        {"1 key", "line 1: key needs a key name"},
        {"1 screenshot", "line 1: screenshot needs a path"},
        {"1 jump", "line 1: unknown command \"jump\""},
        {"1 quit now", "line 1: unexpected \"now\""},
        {"1 action", "line 1: action needs a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(eng::DesktopScript::parse(c.text, &error));
        EXPECT_EQ(error, c.error);
    }
    // For an unreadable file only the presence of a message is checked, not its wording.
    std::string error;
    EXPECT_FALSE(eng::DesktopScript::load("/nonexistent/script.txt", &error));
    EXPECT_FALSE(error.empty());
}

} // namespace
