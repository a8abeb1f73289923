// The real game played as a person plays it: in a window under a virtual display, from the
// start-up logo to the main menu, level 1 played by mouse clicks on the tiles of the hint pair
// to the level-complete screen, then quit; started again, it continues the campaign where it
// was left. Then ten levels in a row offscreen (on the sanitizer build: no leak, no report).
// The game talks to the local server it starts itself, on a port the kernel chose.
#include "ProgramFixture.h"

#include "engine/storage/SettingsStore.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <sstream>

namespace {

using namespace program;
namespace fs = std::filesystem;

// Design points of the buttons (origin bottom-left) on the 800 x 480 design screen.
constexpr const char* kPlay = "400 228"; // main menu: Play
constexpr const char* kContinue = "305 179"; // main menu's question: Continue
constexpr const char* kNext = "400 43"; // level complete: Next
constexpr const char* kLater = "495 129"; // the rating request: Later
constexpr const char* kBattle = "272 146"; // main menu: Battle
constexpr const char* kDaily = "528 146"; // main menu: Daily
constexpr const char* kDailyAgain = "210 40"; // daily result: Play again
constexpr const char* kNameField = "400 200"; // battle search: the name field
constexpr const char* kNameOk = "285 131"; // battle search: OK
constexpr int kMenuFrame = 200; // the start-up logo has led to the main menu

/// Script lines that play the level on show: the tiles of the hint pair, `pairs` times, one
/// pair every `spacing` frames from `frame` on. Returns the frame after the last.
int playLevel(std::ostringstream& script, int frame, int pairs, int spacing)
{
    for (int i = 0; i < pairs; ++i, frame += spacing)
        script << frame << " action hint-pair\n";
    return frame;
}

/// The "script: level L, removed R, game state S, lives V, coins C, score N, time T" lines.
struct State {
    int level = -1, removed = -1, gameState = -1, lives = -1, coins = -1, score = -1, time = -1;
};
std::vector<State> states(const std::string& out)
{
    // sscanf rather than <regex>: GCC 12 warns inside <regex> on the sanitizer build.
    std::vector<State> all;
    for (std::size_t at = out.find("script: level "); at != std::string::npos;
         at = out.find("script: level ", at + 1)) {
        State st;
        if (std::sscanf(out.c_str() + at,
                "script: level %d, removed %d, game state %d, lives %d, coins %d, score %d, time %d", &st.level,
                &st.removed, &st.gameState, &st.lives, &st.coins, &st.score, &st.time)
            == 7)
            all.push_back(st);
    }
    return all;
}

/// The boards of the "script: board MAP" lines, as the saved progress writes them.
std::vector<std::string> boards(const std::string& out)
{
    static const std::string prefix = "script: board ";
    std::vector<std::string> all;
    for (std::size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix, at + 1)) {
        const std::size_t from = at + prefix.size();
        all.push_back(out.substr(from, out.find('\n', from) - from));
    }
    return all;
}

/// The battle lines "script: battle on|off, state S, removed R, score A, rival B".
struct BattleState {
    int state = -1, removed = -1, score = -1, rival = -1;
};
std::vector<BattleState> battleStates(const std::string& out)
{
    std::vector<BattleState> all;
    for (std::size_t at = out.find("script: battle "); at != std::string::npos;
         at = out.find("script: battle ", at + 1)) {
        BattleState b;
        if (std::sscanf(out.c_str() + at, "script: battle %*s state %d, removed %d, score %d, rival %d", &b.state,
                &b.removed, &b.score, &b.rival)
            == 4)
            all.push_back(b);
    }
    return all;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<Uint8> rgba;
    long difference(const Picture& o) const
    {
        long d = 0;
        for (std::size_t i = 0; i < rgba.size() && i < o.rgba.size(); ++i)
            d += std::abs(int(rgba[i]) - int(o.rgba[i]));
        return d / std::max<long>(1, w * h);
    }
};
Picture load(const fs::path& file)
{
    Picture p;
    if (SDL_Surface* raw = IMG_Load(file.c_str())) {
        if (SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0)) {
            p.w = s->w;
            p.h = s->h;
            for (int y = 0; y < s->h; ++y) {
                const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
                p.rgba.insert(p.rgba.end(), row, row + s->w * 4);
            }
            SDL_FreeSurface(s);
        }
        SDL_FreeSurface(raw);
    }
    return p;
}

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port = freePort();
        writeSettings(dir.path() / "data", {{"server_links", "127.0.0.1:" + std::to_string(port)}});
    }

    /// The game with `script`, in a window under xvfb-run or offscreen.
    Result game(const std::string& script, bool window, double seconds = 120)
    {
        dir.write("script.txt", script);
        std::vector<std::string> argv;
        std::map<std::string, std::optional<std::string>> env;
        if (window) {
            argv = xvfbCommand();
            env = xvfbEnvironment();
        }
        argv.insert(argv.end(), {kGame, "--data", dir.file("data"), "--script", dir.file("script.txt")});
        if (!window)
            argv.push_back("--offscreen");
        return run(argv, dir.path(), env, seconds);
    }

    testutil::TempDir dir{"play"};
    int port = 0;
};

TEST_F(PlayTest, WindowPlaysLevelOneByMouseQuitsAndContinuesAfterRestart)
{
    if (!haveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed: no virtual display";
    std::ostringstream first;
    first << kMenuFrame << " screenshot " << dir.file("menu.png") << "\n"
          << kMenuFrame + 5 << " tap " << kPlay << "   # the very first play shows the help pages\n"
          << kMenuFrame + 40 << " screenshot " << dir.file("help.png") << "\n"
          << kMenuFrame + 45 << " key back             # leaving them starts level 1\n"
          << kMenuFrame + 100 << " screenshot " << dir.file("level1.png") << "\n"
          << kMenuFrame + 100 << " action state\n";
    int f = playLevel(first, kMenuFrame + 110, 36, 6) + 60;
    first << f << " screenshot " << dir.file("complete.png") << "\n"
          << f << " action state\n"
          << f + 5 << " tap " << kNext << "\n"
          << f + 60 << " action state\n"
          << f + 65 << " quit\n";
    const Result one = game(first.str(), true);
    ASSERT_EQ(one.exitCode, 0) << one.out;
    EXPECT_EQ(one.out.find("[error]"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("renderer "), std::string::npos) << one.out; // a real window
    EXPECT_NE(one.out.find("local server: kovalo-server (pid"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("websocket: connected to 127.0.0.1:" + std::to_string(port)), std::string::npos) << one.out;

    const auto s1 = states(one.out);
    ASSERT_EQ(s1.size(), 3u) << one.out;
    EXPECT_EQ(s1[0].level, 1);
    EXPECT_EQ(s1[0].removed, 0);
    EXPECT_EQ(s1[1].level, 1);
    EXPECT_EQ(s1[1].removed, 72); // every tile, by clicks
    EXPECT_EQ(s1[1].gameState, 1); // won
    EXPECT_EQ(s1[1].score, 360); // ten points a pair
    EXPECT_EQ(s1[2].level, 2);
    EXPECT_GT(s1[2].score, 360); // and the time bonus

    // The screenshots show four different screens of the window's size.
    const Picture menu = load(dir.path() / "menu.png"), help = load(dir.path() / "help.png"),
                  level = load(dir.path() / "level1.png"), complete = load(dir.path() / "complete.png");
    for (const Picture* p : {&menu, &help, &level, &complete}) {
        EXPECT_EQ(p->w, 800);
        EXPECT_EQ(p->h, 480);
    }
    EXPECT_GT(menu.difference(help), 10);
    EXPECT_GT(help.difference(level), 10);
    EXPECT_GT(level.difference(complete), 10);

    // Started again: the menu asks whether to continue, and the campaign goes on at level 2
    // with the score it had.
    std::ostringstream second;
    second << kMenuFrame + 5 << " tap " << kPlay << "\n"
           << kMenuFrame + 40 << " screenshot " << dir.file("asked.png") << "\n"
           << kMenuFrame + 45 << " tap " << kContinue << "\n"
           << kMenuFrame + 100 << " action state\n"
           << kMenuFrame + 100 << " screenshot " << dir.file("continued.png") << "\n";
    const Result two = game(second.str(), true);
    ASSERT_EQ(two.exitCode, 0) << two.out;
    const auto s2 = states(two.out);
    ASSERT_EQ(s2.size(), 1u) << two.out;
    EXPECT_EQ(s2[0].level, 2);
    EXPECT_EQ(s2[0].gameState, 0);
    EXPECT_EQ(s2[0].score, s1[2].score);
    // Its own server ended with each run.
    EXPECT_FALSE(answers(port));
}

TEST_F(PlayTest, WindowPlaysTheDailyBoardByMouseToAResultTheServerReplaysAndRanks)
{
    if (!haveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed: no virtual display";
    // In real time: the server takes results of its own day only, by its own clock.
    std::ostringstream script;
    script << kMenuFrame << " action state\n" << kMenuFrame + 5 << " tap " << kDaily << "\n";
    int f = playLevel(script, kMenuFrame + 60, 36, 8) + 120;
    script << f << " tap " << kDailyAgain << "   # a second try, cut short through the pause menu\n";
    f = playLevel(script, f + 60, 3, 8);
    script << f + 10 << " key back\n"
           << f + 40 << " tap 400 188   # the pause menu: Main menu\n"
           << f + 80 << " action state\n"
           << f + 85 << " quit\n";
    dir.write("script.txt", script.str());
    std::vector<std::string> argv = xvfbCommand();
    argv.insert(argv.end(), {kGame, "--data", dir.file("data"), "--script", dir.file("script.txt"), "--real-time"});
    const Result r = run(argv, dir.path(), xvfbEnvironment(), 120);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("[error]"), std::string::npos) << r.out;
    // The device sent the whole game; the server replayed it to the same result and ranked it.
    EXPECT_NE(r.out.find("after 36 moves; sent"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("daily: the server answered status 0, place 1"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("daily result refused"), std::string::npos) << r.out;
    // The campaign is as it was: level 1, nothing removed, no score.
    const auto s = states(r.out);
    ASSERT_EQ(s.size(), 2u) << r.out;
    for (const State& st : s) {
        EXPECT_EQ(st.level, 1);
        EXPECT_EQ(st.removed, 0);
        EXPECT_EQ(st.score, 0);
    }
    std::size_t sent = 0;
    for (std::size_t at = r.out.find("; sent"); at != std::string::npos; at = r.out.find("; sent", at + 1))
        ++sent;
    EXPECT_EQ(sent, 1u) << "the try cut short is not sent\n" << r.out;
}

TEST_F(PlayTest, WindowBattleAgainstTheComputerThroughTheLocalServer)
{
    if (!haveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed: no virtual display";
    // Battle, a name typed into the field, the search; nobody else is there, so after 15 s of
    // game time the device asks for the computer. The board is cleared by clicks on the hint
    // pair's tiles, faster than the computer plays.
    std::ostringstream script;
    script << kMenuFrame + 5 << " tap " << kBattle << "\n"
           << kMenuFrame + 40 << " tap " << kNameField << "\n"
           << kMenuFrame + 45 << " text Tester\n"
           << kMenuFrame + 50 << " screenshot " << dir.file("name.png") << "\n"
           << kMenuFrame + 55 << " tap " << kNameOk << "\n"
           << kMenuFrame + 1050 << " screenshot " << dir.file("battle.png") << "\n"
           << kMenuFrame + 1050 << " action battle\n";
    const int f = playLevel(script, kMenuFrame + 1060, 45, 6) + 60;
    script << f << " action battle\n" << f << " screenshot " << dir.file("result.png") << "\n" << f + 5 << " quit\n";
    const Result r = game(script.str(), true);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out.find("[error]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("script: battle on, state 0, removed 0"), std::string::npos) << r.out;
    const auto b = battleStates(r.out);
    ASSERT_EQ(b.size(), 2u) << r.out;
    EXPECT_EQ(b[1].state, 1); // the board cleared
    EXPECT_EQ(b[1].removed, 72);
    EXPECT_GT(b[1].score, b[1].rival); // the clicks won
    // The server that the game started played the computer's side and counted the result.
    const std::string server = readFile(dir.path() / "data/server.log");
    EXPECT_NE(server.find("battle against the computer"), std::string::npos) << server;
    EXPECT_NE(server.find("ended (result against the computer)"), std::string::npos) << server;
    const Picture name = load(dir.path() / "name.png"), battle = load(dir.path() / "battle.png"),
                  result = load(dir.path() / "result.png");
    EXPECT_GT(name.difference(battle), 10);
    EXPECT_GT(battle.difference(result), 10);
}

TEST_F(PlayTest, TenLevelsInARowOffscreen)
{
    std::ostringstream script;
    script << kMenuFrame + 5 << " tap " << kPlay << "\n" << kMenuFrame + 45 << " key back\n";
    int f = kMenuFrame + 110;
    for (int level = 1; level <= 10; ++level) {
        // More clicks than pairs: a dead board reshuffles and the level goes on.
        f = playLevel(script, f, 40, 5) + 60;
        script << f << " action state\n" << f + 5 << " tap " << kNext << "\n";
        f += 60;
        // A player who has not rated the game is asked on the 4th, 7th, 10th completed level.
        if (level % 3 == 1 && level > 1) {
            script << f << " tap " << kLater << "\n";
            f += 60;
        }
    }
    script << f << " action state\n";
    const Result r = game(script.str(), false, 240);
    ASSERT_EQ(r.exitCode, 0) << r.out.substr(r.out.size() > 20000 ? r.out.size() - 20000 : 0);
    EXPECT_EQ(r.out.find("runtime error"), std::string::npos); // UndefinedBehaviorSanitizer
    EXPECT_EQ(r.out.find("AddressSanitizer"), std::string::npos);
    EXPECT_EQ(r.out.find("LeakSanitizer"), std::string::npos);
    const auto s = states(r.out);
    std::string trace;
    for (const State& st : s)
        trace += "level " + std::to_string(st.level) + " removed " + std::to_string(st.removed) + "; ";
    SCOPED_TRACE(trace);
    ASSERT_EQ(s.size(), 11u);
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(s[level - 1].level, level);
        EXPECT_EQ(s[level - 1].gameState, 1);
        EXPECT_EQ(s[level - 1].removed, 72);
    }
    EXPECT_EQ(s[10].level, 11);
}

/// The campaign as settings.xml holds it.
struct Saved {
    int level, lives, score, time;
    bool underWay;
    std::string board;
};
Saved savedIn(const fs::path& dataDir)
{
    eng::SettingsStore store(dataDir / "settings.xml");
    return {store.getInt("RMS_LEVEL", -1), store.getInt("RMS_LIFE", -1), store.getInt("RMS_SCORE", -1),
        store.getInt("RMS_TIME", -1), store.getBool("RMS_CONTINUE", false), store.getString("RMS_LEVEL_MAP")};
}

TEST_F(PlayTest, ALevelLeftByClosingTheWindowSigtermOrSighupIsContinuedAfterRestart)
{
    if (!haveXvfb())
        GTEST_SKIP() << "xvfb-run is not installed: no virtual display";
    writeSettings(dir.path() / "data", {{"server_links", ""}}); // no server: nothing else to wait for
    // A first play: the help pages, level 1, three pairs, two seconds, then the window closed
    // (the close reaches the game as SDL's quit event, which the script's quit sends).
    std::ostringstream first;
    first << kMenuFrame + 5 << " tap " << kPlay << "\n" << kMenuFrame + 45 << " key back\n";
    int f = playLevel(first, kMenuFrame + 110, 3, 6) + 120;
    first << f << " action state\n" << f << " action board\n" << f << " quit\n";
    const Result closed = game(first.str(), true);
    ASSERT_EQ(closed.exitCode, 0) << closed.out;
    auto s = states(closed.out);
    auto b = boards(closed.out);
    ASSERT_EQ(s.size(), 1u) << closed.out;
    ASSERT_EQ(b.size(), 1u) << closed.out;
    EXPECT_EQ(s[0].removed, 6);
    EXPECT_EQ(s[0].score, 30);
    EXPECT_LT(s[0].time, 120);
    State last = s[0];
    std::string lastBoard = b[0];

    // Then twice: Continue shows that level as it was left; two more pairs; the game is told to
    // end by a signal while it runs on the real clock.
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
        const Saved saved = savedIn(dir.path() / "data");
        EXPECT_TRUE(saved.underWay);
        EXPECT_EQ(saved.board, lastBoard);
        EXPECT_EQ(saved.score, last.score);
        EXPECT_EQ(saved.lives, last.lives);
        EXPECT_LE(saved.time, last.time);
        EXPECT_GE(saved.time, last.time - 3); // the moments between the line and the signal

        std::ostringstream script;
        script << kMenuFrame + 5 << " tap " << kPlay << "\n"
               << kMenuFrame + 45 << " tap " << kContinue << "\n"
               << kMenuFrame + 55 << " action state\n"
               << kMenuFrame + 55 << " action board\n";
        f = playLevel(script, kMenuFrame + 60, 2, 6) + 30;
        script << f << " action state\n" << f << " action board\n" << f + 100'000 << " action state\n";
        dir.write("script.txt", script.str());
        const fs::path output = dir.path() / "signalled.txt";
        Process p({kGame, "--data", dir.file("data"), "--script", dir.file("script.txt"), "--offscreen", "--real-time"},
            dir.path(), {}, output);
        ASSERT_TRUE(waitFor(60, [&] { return boards(readFile(output)).size() >= 2; })) << readFile(output);
        p.kill(signal);
        ASSERT_EQ(p.wait(30), 0) << readFile(output);
        const std::string out = readFile(output);
        s = states(out);
        b = boards(out);
        ASSERT_EQ(s.size(), 2u) << out;
        ASSERT_EQ(b.size(), 2u) << out;
        EXPECT_EQ(b[0], saved.board);
        EXPECT_EQ(s[0].level, saved.level);
        EXPECT_EQ(s[0].score, saved.score);
        EXPECT_EQ(s[0].lives, saved.lives);
        EXPECT_EQ(s[0].time, saved.time) << "a continue takes no second";
        EXPECT_EQ(s[1].removed, s[0].removed + 4);
        EXPECT_EQ(s[1].score, s[0].score + 20);
        last = s[1];
        lastBoard = b[1];
    }
    const Saved end = savedIn(dir.path() / "data");
    EXPECT_TRUE(end.underWay);
    EXPECT_EQ(end.board, lastBoard);
    EXPECT_EQ(end.score, 30 + 20 + 20);
}

} // namespace
