// The desktop game's command line: values in both spellings, flags, and every kind of error
// naming the option.
#include "CommandLine.h"

#include <gtest/gtest.h>

namespace {

using desktop::CommandLineResult;
using desktop::parseGameCommandLine;

// Each option is checked through the parsed result, so the test depends on the field an option
// sets, not on how the parser walks the list.
TEST(CommandLineTest, ValuesInBothSpellingsAndFlags)
{
    // Width takes its value from the next argument and height from after the equals sign. Flags
    // stand between valued options, so a flag that swallowed its neighbour would lose "--frames"
    // or its 30.
    const auto r = parseGameCommandLine({"--width", "1024", "--height=600", "--script=s.txt", "--data", "/d",
        "--offscreen", "--software", "--no-local-server", "--frames", "30", "--screenshot", "x.png", "--real-time"});
    ASSERT_EQ(r.action, CommandLineResult::Action::Run) << r.error;
    EXPECT_EQ(r.options.width, 1024);
    EXPECT_EQ(r.options.height, 600);
    EXPECT_EQ(r.options.script, "s.txt");
    EXPECT_EQ(r.options.data, "/d");
    EXPECT_EQ(r.options.frames, 30);
    EXPECT_EQ(r.options.screenshot, "x.png");
    EXPECT_TRUE(r.options.offscreen && r.options.software && r.options.noLocalServer && r.options.realTime);
    // The one flag here that was not passed, so it must keep its default.
    EXPECT_FALSE(r.options.fullscreen);

    // An empty list is a valid start, not an error.
    const auto none = parseGameCommandLine({});
    ASSERT_EQ(none.action, CommandLineResult::Action::Run);
    EXPECT_EQ(none.options.width, 0); // the remembered size decides
    EXPECT_EQ(none.options.frames, 0);
}

TEST(CommandLineTest, HelpAndVersionStopWhateverFollows)
{
    // "--bogus" alone is an error, as the first case of ErrorsNameTheOption shows, so getting Help
    // here proves that it no longer counts after "--help".
    EXPECT_EQ(parseGameCommandLine({"--help", "--bogus"}).action, CommandLineResult::Action::Help);
    EXPECT_EQ(parseGameCommandLine({"-h"}).action, CommandLineResult::Action::Help);
    EXPECT_EQ(parseGameCommandLine({"--version"}).action, CommandLineResult::Action::Version);
    EXPECT_NE(desktop::gameVersionText().find("kovalo "), std::string::npos);
    // Every option is in the help with its default.
    const std::string help = desktop::gameHelpText();
    // A plain substring search: it proves that the name appears, while only the two defaults below
    // are checked by their wording.
    for (const char* o : {"--width", "--height", "--fullscreen", "--windowed", "--software", "--data", "--resources",
             "--no-local-server", "--offscreen", "--frames", "--screenshot", "--script", "--real-time", "--frame-stats",
             "--help", "--version"})
        EXPECT_NE(help.find(o), std::string::npos) << o;
    EXPECT_NE(help.find("default: the size of the last run, else 800"), std::string::npos);
    EXPECT_NE(help.find("~/.local/share/kovalo"), std::string::npos);
}

TEST(CommandLineTest, ErrorsNameTheOption)
{
    // `needle` is a part of the expected message, so the text around it may change freely.
    struct Case {
        std::vector<std::string> args;
        const char* needle;
    };
    // An explicit width of 0 is refused, although 0 is what the field holds when no width is
    // given. "12px" shows that digits with a tail are not cut down to 12, and 99999999999 is
    // beyond a 32-bit int (at most 2147483647). An empty value after "=" counts as a missing one.
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--width"}, "--width needs a value"},
        {{"--width", "0"}, "--width: bad value '0'"},
        {{"--width", "12px"}, "--width: bad value '12px'"},
        {{"--frames=-3"}, "--frames: bad value '-3'"},
        {{"--height", "99999999999"}, "--height: bad value"},
        {{"--data="}, "--data needs a value"},
        {{"--offscreen=1"}, "--offscreen takes no value"},
        {{"--fullscreen", "--windowed"}, "exclude each other"},
        {{"--offscreen", "--fullscreen"}, "--fullscreen needs a window"},
    };
    for (const Case& c : cases) {
        const auto r = parseGameCommandLine(c.args);
        // `front()` needs at least one argument, so an empty list cannot be a case here.
        EXPECT_EQ(r.action, CommandLineResult::Action::Error) << c.args.front();
        EXPECT_NE(r.error.find(c.needle), std::string::npos) << r.error;
    }
}

} // namespace
