// The desktop frame loop: SDL set-up, a window (or an offscreen surface), SDL2_mixer audio and
// SDL text input installed as the engine's, then one frame after another: scripted input,
// SDL events, a Director step, screenshots, present, pacing. The desktop shell calls
// runDesktopLoop with its Application.
#pragma once

#include "engine/backend/sdl/DesktopScript.h"

#include <filesystem>
#include <string>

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
    /// No window: draw into an offscreen surface (works without a display).
    bool offscreen = false;
    /// Deterministic time: a manual clock moves one frame interval per frame and the loop runs
    /// as fast as it can (scripted runs and comparisons). Otherwise the real clock, paced to
    /// the Director's animation interval.
    bool fixedStep = false;
    /// Stop after this many frames; 0 runs until the window closes or the Director ends.
    int frames = 0;
    /// Written after the last frame drawn, when not empty.
    std::filesystem::path screenshot;
    DesktopScript script;
};

/// Runs `app` until the window is closed, the Director ends or the frame count is reached.
/// Returns the process exit code: 0 after a normal end, 1 when SDL, the window or the
/// application's launch failed, 2 when a screenshot could not be written.
int runDesktopLoop(Application& app, const DesktopOptions& options);

} // namespace eng
