// The desktop frame loop.
#include "engine/backend/sdl/DesktopLoop.h"

#include "engine/backend/headless/OffscreenRenderer.h"
#include "engine/backend/sdl/SdlAudio.h"
#include "engine/backend/sdl/SdlEvents.h"
#include "engine/backend/sdl/SdlTextInput.h"
#include "engine/backend/sdl/SdlWindow.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/core/TaskQueue.h"

#include <SDL.h>

#include <dlfcn.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace eng {

namespace {

/// Set by SIGHUP: the terminal or the desktop session that started the program has gone. SDL
/// turns SIGINT and SIGTERM into a quit event itself, but not this one.
volatile sig_atomic_t g_hangUp = 0;

void onHangUp(int)
{
    g_hangUp = 1;
}

/// SIGHUP handled as a quit request while the loop runs; the handler before it comes back after.
class HangUpAsQuit {
public:
    HangUpAsQuit()
    {
        g_hangUp = 0;
        struct sigaction action { };
        action.sa_handler = &onHangUp;
        sigemptyset(&action.sa_mask);
        m_installed = sigaction(SIGHUP, &action, &m_previous) == 0;
    }
    ~HangUpAsQuit()
    {
        if (m_installed)
            sigaction(SIGHUP, &m_previous, nullptr);
    }
    HangUpAsQuit(const HangUpAsQuit&) = delete;
    HangUpAsQuit& operator=(const HangUpAsQuit&) = delete;

private:
    struct sigaction m_previous { };
    bool m_installed = false;
};

// Runs an Application on SDL, in a window or offscreen, until the Director ends or the frame count
// is reached. Script steps are pushed as SDL events, so they take the same path through SdlEvents
// as real input. Each frame applies due steps, drains events, steps and draws, saves screenshots,
// presents, then waits. runDesktopLoop installs its own local renderer, audio and text input for
// the process and must clear those slots before returning. SdlSession is created before those
// objects, so SDL_Quit runs after their destructors.
struct SdlSession {
    bool ok = false;
    SdlSession() { ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0; }
    ~SdlSession()
    {
        if (ok)
            SDL_Quit();
    }
};

// The table adds aliases such as "back" and is matched without regard to case. Other names go to
// SDL_GetKeyFromName, which gives SDLK_UNKNOWN for a name it does not know; applyStep checks for
// that.
SDL_Keycode keyForName(const std::string& name)
{
    static const std::pair<const char*, SDL_Keycode> names[]
        = {{"back", SDLK_ESCAPE}, {"escape", SDLK_ESCAPE}, {"backspace", SDLK_BACKSPACE}, {"enter", SDLK_RETURN},
            {"return", SDLK_RETURN}, {"left", SDLK_LEFT}, {"right", SDLK_RIGHT}, {"up", SDLK_UP}, {"down", SDLK_DOWN},
            {"home", SDLK_HOME}, {"end", SDLK_END}, {"delete", SDLK_DELETE}, {"space", SDLK_SPACE}, {"tab", SDLK_TAB}};
    for (const auto& [n, k] : names)
        if (SDL_strcasecmp(n, name.c_str()) == 0)
            return k;
    return SDL_GetKeyFromName(name.c_str());
}

Uint32 windowIdOf(SDL_Window* w)
{
    return w ? SDL_GetWindowID(w) : 0;
}

void pushMouseButton(Uint32 window, bool down, int x, int y)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    // SDL copies the event into its queue, so a local variable is enough here and in the other
    // push functions.
    SDL_PushEvent(&e);
}

void pushMouseMove(Uint32 window, int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    // The left button is reported as held, so the move reads as a drag between Down and Up.
    e.motion.state = SDL_BUTTON_LMASK;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void pushKey(Uint32 window, SDL_Keycode key, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    // keysym.mod stays zero, so a scripted "enter" is never taken for Alt+Enter, while a scripted
    // "F11" does match isFullscreenKey.
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
}

/// SDL carries typed text in pieces of at most 31 bytes; cut only between characters.
void pushText(Uint32 window, const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        // One byte is left for the terminating null, which the zeroed event supplies.
        std::size_t end = std::min(text.size(), at + SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to its
        // first byte. For 30 ASCII letters and a two-byte character, end goes from 31 to 30,
        // giving pieces of 30 and 2 bytes.
        while (end > at && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        // Only malformed text, a long run of continuation bytes, backs up all the way to the
        // start. Cutting at the full length then keeps the loop moving forward.
        if (end == at)
            end = std::min(text.size(), at + SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window;
        SDL_memcpy(e.text.text, text.data() + at, end - at);
        SDL_PushEvent(&e);
        at = end;
    }
}

/// F11, or Enter with Alt held, switches full screen; such a key is the window's, not the game's.
bool isFullscreenKey(const SDL_Event& e)
{
    if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP)
        return false;
    const SDL_Keycode k = e.key.keysym.sym;
    return k == SDLK_F11 || ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT));
}

// Empty on purpose: installed as ALSA's error handler, it swallows each message.
void silentAlsaError(const char*, int, const char*, int, const char*, ...) { }

/// Without a sound card, ALSA's library prints a screen of configuration errors on stderr
/// while SDL looks for a device. The game says it once in its own log instead (SdlAudio), so
/// ALSA's printing is turned off, before SDL loads the library: dlopen hands SDL the same copy.
void quietAlsa()
{
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa)
        return; // no ALSA: nothing would print
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // dlsym gives null if the library lacks the symbol, and the handler is then left as it was.
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&silentAlsaError);
    // The library stays loaded for the process, like SDL's own copy would.
}

/// One log line: how long the frames took to handle events, step, draw and present (the wait
/// for the next frame left out).
void logFrameStats(std::vector<int64_t> micros, const std::string& renderer)
{
    // Without this, size() - 1 below would wrap around and back() would have no element to return.
    if (micros.empty())
        return;
    std::sort(micros.begin(), micros.end());
    // Picks the sample at rank q * count, capped at the last index, and converts it to
    // milliseconds. With 200 samples, 0.5 reads index 100 and 0.99 reads index 198.
    auto at = [&](double q) {
        const std::size_t i
            = std::min(micros.size() - 1, static_cast<std::size_t>(q * static_cast<double>(micros.size())));
        return static_cast<double>(micros[i]) / 1000.0;
    };
    char line[200];
    std::snprintf(line, sizeof line, "desktop: %zu frames (%s), frame time median %.2f ms, p99 %.2f ms, max %.2f ms",
        micros.size(), renderer.c_str(), at(0.5), at(0.99), static_cast<double>(micros.back()) / 1000.0);
    logInfo(line);
}

int toPixel(float v)
{
    // Rounds to the nearest pixel, halves away from zero, where a plain cast would truncate: 10.6
    // becomes 11, not 10.
    return static_cast<int>(std::lround(v));
}

/// Turns the steps of one frame into SDL events; screenshot paths are collected for after the
/// frame has been drawn.
void tapDesign(Uint32 window, Vec2 design)
{
    // Mouse events carry frame pixels, so the design point is converted with the Director's
    // current mapping; setFrameSize has to come first.
    const Vec2 p = Director::getInstance().designToFrame(design);
    pushMouseButton(window, true, toPixel(p.x), toPixel(p.y));
    pushMouseButton(window, false, toPixel(p.x), toPixel(p.y));
}

void applyStep(const ScriptStep& s, Uint32 window, std::vector<std::string>& shots, const DesktopOptions& options)
{
    using K = ScriptStep::Kind;
    switch (s.kind) {
    case K::Tap:
        tapDesign(window, {s.x, s.y});
        break;
    case K::Action: {
        if (!options.scriptAction) {
            logWarn("script: no actions in this program (\"" + s.text + "\")");
            break;
        }
        // The callback runs when its step comes due, not when the script is loaded, and each point
        // it returns becomes a full tap.
        for (const Vec2& p : options.scriptAction(s.text))
            tapDesign(window, p);
        break;
    }
    // Unlike Tap, this and Down, Move and Up take frame pixels and skip the design conversion.
    case K::Click:
        pushMouseButton(window, true, toPixel(s.x), toPixel(s.y));
        pushMouseButton(window, false, toPixel(s.x), toPixel(s.y));
        break;
    case K::Down:
        pushMouseButton(window, true, toPixel(s.x), toPixel(s.y));
        break;
    case K::Move:
        pushMouseMove(window, toPixel(s.x), toPixel(s.y));
        break;
    case K::Up:
        pushMouseButton(window, false, toPixel(s.x), toPixel(s.y));
        break;
    case K::Key: {
        const SDL_Keycode key = keyForName(s.text);
        if (key == SDLK_UNKNOWN) {
            logWarn("script: unknown key \"" + s.text + "\"");
            break;
        }
        pushKey(window, key, true);
        pushKey(window, key, false);
        break;
    }
    case K::Text:
        pushText(window, s.text);
        break;
    case K::Screenshot:
        shots.push_back(s.text);
        break;
    case K::Quit: {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        break;
    }
    }
}

} // namespace

int runDesktopLoop(Application& app, const DesktopOptions& options, DesktopWindowState* finalState)
{
    if (options.offscreen && !std::getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SdlSession sdl;
    if (!sdl.ok) {
        logError(std::string("desktop: cannot start SDL: ") + SDL_GetError());
        return 1;
    }

    std::unique_ptr<SdlWindow> window;
    std::unique_ptr<OffscreenRenderer> offscreen;
    Renderer* renderer = nullptr;
    int frameW = options.width, frameH = options.height;
    if (options.offscreen) {
        offscreen = std::make_unique<OffscreenRenderer>(options.width, options.height);
        if (!offscreen->isValid())
            return 1;
        renderer = offscreen.get();
    } else {
        SdlWindow::Options w;
        w.title = options.title;
        w.width = options.width;
        w.height = options.height;
        w.software = options.software;
        w.fullscreen = options.fullscreen;
        w.icon = options.icon;
        window = std::make_unique<SdlWindow>(w);
        if (!window->isValid())
            return 1;
        renderer = window->renderer();
        window->size(frameW, frameH);
    }
    SDL_StopTextInput(); // SDL starts with text input on; only a focused field wants it

    quietAlsa();
    SdlAudio audio;
    setAudio(&audio);
    SdlTextInput textInput;
    setTextInput(&textInput);

    std::optional<ManualClock> manualClock;
    std::optional<ScopedClock> scopedClock;
    if (options.fixedStep) {
        manualClock.emplace();
        scopedClock.emplace(*manualClock);
    }

    Director& director = Director::getInstance();
    director.setFrameSize(static_cast<float>(frameW), static_cast<float>(frameH));
    director.setRenderer(renderer);
    mainQueue().bindToCurrentThread();

    SdlEvents events(&app);
    const HangUpAsQuit hangUp;
    const Uint32 windowId = window ? windowIdOf(window->sdlWindow()) : 0;
    int exitCode = 0;
    auto screenshot = [&](const std::filesystem::path& path) {
        const bool ok = window ? window->saveScreenshot(path) : offscreen->savePng(path);
        if (ok)
            logInfo("desktop: screenshot " + path.string());
        else
            exitCode = 2;
    };

    std::vector<int64_t> frameMicros;
    if (!app.applicationDidFinishLaunching()) {
        logError("desktop: the application did not start");
        exitCode = 1;
    } else {
        const auto& steps = options.script.steps;
        frameMicros.reserve(static_cast<std::size_t>(std::max(options.frames, 0)));
        std::size_t nextStep = 0;
        bool quitting = false;
        // A script without a frame count ends once the frame of its last step is drawn.
        int frames = options.frames;
        if (frames <= 0 && !steps.empty()) {
            int lastStep = 0;
            for (const ScriptStep& st : steps)
                lastStep = std::max(lastStep, st.frame);
            frames = lastStep + 1;
        }
        for (int frame = 0; frames <= 0 || frame < frames; ++frame) {
            const int64_t frameStart = clock().nowMicros();
            const auto workStart = std::chrono::steady_clock::now();
            std::vector<std::string> shots;
            for (; nextStep < steps.size() && steps[nextStep].frame <= frame; ++nextStep)
                applyStep(steps[nextStep], windowId, shots, options);

            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (window && isFullscreenKey(e)) {
                    if (e.type == SDL_KEYDOWN && !e.key.repeat)
                        window->setFullscreen(!window->isFullscreen());
                    continue;
                }
                events.handle(e);
            }
            if (window)
                window->trackWindowedSize();
            if ((events.quitRequested() || g_hangUp) && !quitting) {
                quitting = true;
                // Before the end: the screens are still there to save what is under way.
                app.applicationWillTerminate();
                director.startAnimation(); // a loop stopped in the background must still end
                director.end();
            }

            const double interval = director.getAnimationInterval();
            const bool drawn = director.isAnimating();
            if (drawn) {
                if (manualClock) {
                    manualClock->advanceMicros(static_cast<int64_t>(std::llround(interval * 1e6)));
                    director.step(static_cast<float>(interval));
                } else {
                    director.drawFrame();
                }
            }
            const bool last = director.hasEnded() || (frames > 0 && frame + 1 >= frames);
            if (drawn) {
                for (const std::string& path : shots)
                    screenshot(path);
                if (last && !options.screenshot.empty())
                    screenshot(options.screenshot);
                if (window)
                    window->present();
            }
            if (options.frameStatsFrom > 0 && frame + 1 >= options.frameStatsFrom && drawn)
                frameMicros.push_back(
                    std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - workStart)
                        .count());
            if (director.hasEnded())
                break;
            if (!manualClock) {
                const int64_t spent = clock().nowMicros() - frameStart;
                const int64_t wait = static_cast<int64_t>(interval * 1e6) - spent;
                if (wait > 1000)
                    SDL_Delay(static_cast<Uint32>(wait / 1000));
            }
        }
    }

    if (options.frameStatsFrom > 0)
        logFrameStats(frameMicros, window ? window->driverName() : std::string("offscreen"));
    if (finalState && window) {
        finalState->valid = true;
        window->windowedSize(finalState->width, finalState->height);
        finalState->fullscreen = window->isFullscreen();
    }
    if (!director.hasEnded()) {
        // Stopped by the frame count: end the Director anyway so the game's teardown runs.
        director.startAnimation();
        director.end();
        director.step(0);
    }
    director.setRenderer(nullptr);
    setTextInput(nullptr);
    setAudio(nullptr);
    return exitCode;
}

} // namespace eng
