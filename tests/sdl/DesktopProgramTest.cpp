// The desktop program end to end: a scripted session in a window under a virtual X display
// (xvfb-run) and offscreen, its exit codes, and the window's screenshot against the offscreen
// one.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

#ifdef KOVALO_DESKTOP_PROGRAM
const char* const kProgram = KOVALO_DESKTOP_PROGRAM;
#else
const char* const kProgram = nullptr;
#endif

bool onPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0)
            return true;
    return false;
}

std::string quoted(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Surface {
    std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s{nullptr, SDL_FreeSurface};
    int w() const { return s->w; }
    int h() const { return s->h; }
    SDL_Color at(int x, int y) const
    {
        const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};

Surface loadPng(const fs::path& path)
{
    Surface out;
    if (SDL_Surface* raw = IMG_Load(path.c_str())) {
        out.s.reset(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0));
        SDL_FreeSurface(raw);
    }
    return out;
}

/// Pixels of `a` with no pixel of `b` within one pixel that is within `tolerance` on every
/// colour channel. Renderers may place an edge half a pixel apart; the neighbourhood absorbs
/// that, while a changed picture still counts.
int differingPixels(const Surface& a, const Surface& b, int tolerance)
{
    int bad = 0;
    for (int y = 0; y < a.h(); ++y)
        for (int x = 0; x < a.w(); ++x) {
            const SDL_Color pa = a.at(x, y);
            bool close = false;
            for (int dy = -1; dy <= 1 && !close; ++dy)
                for (int dx = -1; dx <= 1 && !close; ++dx) {
                    const int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= b.w() || yy >= b.h())
                        continue;
                    const SDL_Color pb = b.at(xx, yy);
                    close = std::abs(pa.r - pb.r) <= tolerance && std::abs(pa.g - pb.g) <= tolerance
                        && std::abs(pa.b - pb.b) <= tolerance;
                }
            if (!close)
                ++bad;
        }
    return bad;
}

class DesktopProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!kProgram)
            GTEST_SKIP() << "the desktop program is not part of this build";
        char tmpl[] = "/tmp/kovalo-desktop-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // A player who has played before, with a campaign under way, and no server to reach.
        fs::create_directories(dir / "data");
        std::ofstream(dir / "data" / "settings.xml")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"1\">\n"
               "<entry key=\"server_links\" type=\"string\"></entry>\n"
               "<entry key=\"RMS_COUNTRY_CODE\" type=\"string\">us</entry>\n"
               "<entry key=\"RMS_FIRST_PLAY\" type=\"bool\">false</entry>\n"
               "<entry key=\"RMS_CONTINUE\" type=\"bool\">true</entry>\n"
               "<entry key=\"RMS_LEVEL_MAP\" type=\"string\">"
            << savedBoard() << "</entry>\n</settings>\n";
    }

    /// A board of a level under way as the game saves it: the ring empty, two tiles of each kind.
    static std::string savedBoard()
    {
        std::string map;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 14; ++c) {
                const bool ring = r == 0 || r == 7 || c == 0 || c == 13;
                const int kind = ring ? 0 : ((r - 1) * 12 + (c - 1)) / 2;
                map += std::to_string(kind) + "," + std::to_string(r) + "," + std::to_string(c) + ","
                    + (ring ? "2" : "0") + "~";
            }
        return map;
    }
    void TearDown() override
    {
        if (!dir.empty())
            fs::remove_all(dir);
    }

    void needDisplay()
    {
        if (!onPath("xvfb-run"))
            GTEST_SKIP() << "xvfb-run is not installed: no virtual display for the window tests";
    }

    struct Result {
        int exitCode = -1;
        std::string output;
    };

    /// Runs the program in `dir`, in a window under xvfb-run or offscreen, and collects what
    /// it logged.
    Result run(const std::vector<std::string>& args, bool window)
    {
        std::string cmd = "cd " + quoted(dir.string()) + " && ";
        if (window) {
            // The display libraries (X11 input methods, D-Bus) keep allocations for the life of
            // the process, which the leak checker would report; the offscreen runs check leaks.
            // Test programs run side by side: each window run looks for a free display number
            // from its own starting point, so two runs do not race for the same one.
            static int runs = 0;
            const int firstDisplay = 100 + (static_cast<int>(getpid()) * 7 + 13 * runs++) % 800;
            cmd += "env -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 timeout 120 xvfb-run -a "
                   "-n "
                + std::to_string(firstDisplay) + " -s '-screen 0 1024x768x24' ";
        } else {
            cmd += "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 ";
        }
        cmd += quoted(kProgram) + " --no-local-server --data " + quoted((dir / "data").string());
        for (const std::string& a : args)
            cmd += " " + quoted(a);
        cmd += " > out.txt 2>&1";
        Result r;
        const int status = std::system(cmd.c_str());
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(dir / "out.txt");
        r.output.assign(std::istreambuf_iterator<char>(in), {});
        return r;
    }

    fs::path write(const std::string& name, const std::string& text)
    {
        std::ofstream(dir / name) << text;
        return dir / name;
    }

    /// A session on the main menu: look, tap Play (a campaign is under way, so the menu asks
    /// whether to continue it over a dimmed screen), look, press back (the question closes), look.
    void scriptedSession(bool window, int width, int height)
    {
        const fs::path script = write("session.txt",
            "203 screenshot before.png   # the start-up logo has led to the main menu\n"
            "205 tap 400 228   # Play, in design coordinates\n"
            "210 screenshot asked.png\n"
            "220 key back\n"
            "230 screenshot closed.png\n");
        std::vector<std::string> args = {"--script", script.string(), "--frames", "240", "--width",
            std::to_string(width), "--height", std::to_string(height)};
        if (!window)
            args.push_back("--offscreen");
        const Result r = run(args, window);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("[warn]"), std::string::npos) << r.output;

        const Surface before = loadPng(dir / "before.png");
        const Surface asked = loadPng(dir / "asked.png");
        const Surface closed = loadPng(dir / "closed.png");
        ASSERT_TRUE(before.s && asked.s && closed.s) << r.output;
        ASSERT_EQ(asked.w(), width);
        ASSERT_EQ(asked.h(), height);
        // A point of the background beside the buttons (design 700, 300): dimmed behind the
        // question, back to itself once it is closed.
        const int x = 700 * width / 800, y = (480 - 300) * height / 480;
        auto brightness = [](SDL_Color c) { return c.r + c.g + c.b; };
        EXPECT_LT(brightness(asked.at(x, y)), brightness(before.at(x, y)) * 2 / 3);
        EXPECT_EQ(brightness(closed.at(x, y)), brightness(before.at(x, y)));
    }

    fs::path dir;
};

TEST_F(DesktopProgramTest, OffscreenSessionAnswersTapAndBackKey)
{
    scriptedSession(false, 800, 480);
}

TEST_F(DesktopProgramTest, WindowSessionAnswersTapAndBackKey)
{
    needDisplay();
    scriptedSession(true, 1000, 600); // a window larger than the design area: stretched
}

TEST_F(DesktopProgramTest, WindowScreenshotMatchesOffscreen)
{
    needDisplay();
    // After the start-up logo (3 s), on the main menu.
    const Result offscreen = run({"--frames", "230", "--screenshot", "offscreen.png", "--offscreen"}, false);
    ASSERT_EQ(offscreen.exitCode, 0) << offscreen.output;
    const fs::path clickScript = write("click.txt", "205 tap 400 228\n"); // Play: the continue question
    const Result clicked = run(
        {"--frames", "230", "--screenshot", "clicked.png", "--offscreen", "--script", clickScript.string()}, false);
    ASSERT_EQ(clicked.exitCode, 0) << clicked.output;
    const Surface o = loadPng(dir / "offscreen.png"), c = loadPng(dir / "clicked.png");
    ASSERT_TRUE(o.s && c.s);
    const int allowed = o.w() * o.h() / 400; // 0.25 %

    // The renderer the window picks (hardware where there is one) and the software fallback.
    for (bool software : {false, true}) {
        SCOPED_TRACE(software ? "software renderer" : "default renderer");
        // The display's pointer may rest over the window, on a button that then shows its hover
        // look; the script moves it to a corner with nothing under it, as the offscreen run has.
        const fs::path still = write("still.txt", "1 move 2 2\n");
        std::vector<std::string> args = {"--frames", "230", "--screenshot", "window.png", "--script", still.string()};
        if (software)
            args.push_back("--software");
        const Result window = run(args, true);
        ASSERT_EQ(window.exitCode, 0) << window.output;
        const Surface w = loadPng(dir / "window.png");
        ASSERT_TRUE(w.s);
        ASSERT_EQ(w.w(), o.w());
        ASSERT_EQ(w.h(), o.h());
        EXPECT_LE(differingPixels(w, o, 48), allowed) << "window: " << window.output;
        // The same measure tells a changed picture apart (the dimmed menu).
        EXPECT_GT(differingPixels(w, c, 48), allowed);
    }
}

TEST_F(DesktopProgramTest, ExitCodes)
{
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        {{"--frames", "2", "--offscreen"}, 0},
        {{"--frames", "0"}, 2},
        {{"--width"}, 2},
        {{"--bogus"}, 2},
        {{"--offscreen=yes"}, 2},
        {{"--script", "/nonexistent/script.txt"}, 2},
        {{"--frames", "2", "--offscreen", "--resources", "/nonexistent"}, 1}, // no game files there
        {{"--frames", "2", "--offscreen", "--screenshot", "/nonexistent/dir/x.png"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const Result r = run(c.args, false);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
    }
}

} // namespace
