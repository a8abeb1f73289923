// The desktop frame loop: SDL set-up, a window (or an offscreen surface), SDL2_mixer audio and
// SDL text input installed as the engine's, then one frame after another: scripted input,
// SDL events, a Director step, screenshots, present, pacing. F11 and Alt+Enter switch full
// screen. The desktop shell calls runDesktopLoop with its Application.
#pragma once

#include "engine/backend/sdl/DesktopScript.h"

#include "engine/core/Types.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace eng {

class Application;

struct DesktopOptions {
    std::string title = "Kovalo";
    /// Window (or offscreen surface) size in pixels; the 800 x 480 design area is stretched
    /// over it.
    int width = 800;
    int height = 480;
    /// Draw with SDL's software renderer even when a hardware one exists.
    bool software = false;
    /// Start full screen (the desktop's mode).
    bool fullscreen = false;
    /// PNG set as the window's icon.
    std::filesystem::path icon;
    /// No window: draw into an offscreen surface (works without a display).
    bool offscreen = false;
    /// Deterministic time: a manual clock moves one frame interval per frame and the loop runs
    /// as fast as it can (scripted runs and comparisons). Otherwise the real clock, paced to
    /// the Director's animation interval.
    bool fixedStep = false;
    /// Stop after this many frames; 0 runs until the window closes or the Director ends, or,
    /// with a script, until the frame of its last step has been drawn.
    int frames = 0;
    /// Written after the last frame drawn, when not empty.
    std::filesystem::path screenshot;
    DesktopScript script;
    /// When above 0, the times of the frames from this one on (1-based) are logged at the end:
    /// median, 99th percentile, maximum.
    int frameStatsFrom = 0;
    /// Answers a script's "action NAME" with the design points to tap, in order (none: nothing
    /// to do). The host program knows what the engine does not, such as where a tile is.
    std::function<std::vector<Vec2>(const std::string& name)> scriptAction;
};

/// The window as it was when the loop ended, for the shell to remember.
struct DesktopWindowState {
    bool valid = false; ///< false for an offscreen run or a window that never opened
    int width = 0; ///< the windowed size (not the full-screen one)
    int height = 0;
    bool fullscreen = false;
};

/// Runs `app` until the window is closed, the Director ends or the frame count is reached.
/// A request to quit (the window closed, SIGINT, SIGTERM, SIGHUP, the system ending the app, a
/// script's quit) calls the application's applicationWillTerminate before the Director ends.
/// Returns the process exit code: 0 after a normal end, 1 when SDL, the window or the
/// application's launch failed, 2 when a screenshot could not be written.
/// `finalState`, when given, receives the window's size and mode at the end.
int runDesktopLoop(Application& app, const DesktopOptions& options, DesktopWindowState* finalState = nullptr);

} // namespace eng
