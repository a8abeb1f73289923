// Harness: drives the engine headless for screen tests and tools. It installs a ManualClock,
// points the files at a resources folder and a fresh temporary data folder, draws through a
// RecordingRenderer and plays into a RecordingAudio, and offers a player's gestures:
//
//   eng::Harness h;
//   h.runScene(Scene_MainMenu::createScene());
//   h.tap("btnPlay");
//   h.step(60);
//   EXPECT_TRUE(h.find("pnContinue")->isVisible());
//
// One Harness at a time: it takes over the process-wide Director, clock, files and audio, and
// gives them back when destroyed.
#pragma once

#include "engine/backend/headless/RecordingAudio.h"
#include "engine/backend/headless/RecordingRenderer.h"
#include "engine/core/Clock.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/ui/Widget.h"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace eng {

class Harness {
public:
    struct Options {
        /// The packaged files; empty: KOVALO_RESOURCES_DIR when the including code defines it.
        std::filesystem::path resources;
        /// Size of screenshots in pixels (the design area stays 800 x 480).
        int screenshotWidth = 800;
        int screenshotHeight = 480;
    };

    Harness()
        : Harness(Options{})
    {
    }
    explicit Harness(Options options) { start(withDefaults(std::move(options))); }
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    ManualClock& clock() { return m_clock; }
    RecordingRenderer& renderer() { return m_renderer; }
    RecordingAudio& audio() { return m_audio; }
    /// The temporary data folder (removed with the harness).
    const std::filesystem::path& dataFolder() const { return m_data; }

    /// Runs `scene` as the running scene (replacing any) and steps one frame, so it has entered
    /// and been drawn once.
    void runScene(RefPtr<Scene> scene);
    Scene* scene() const;
    /// The first widget of that name in the running scene, depth first; nullptr when none.
    ui::Widget* find(std::string_view name) const;
    template <class T> T* find(std::string_view name) const { return dynamic_cast<T*>(find(name)); }
    /// Whether the named widget exists and it and all its ancestors are visible.
    bool isShown(std::string_view name) const;

    /// Touches the centre of the named widget (began, then ended) and steps one frame. False,
    /// and no touch, when the widget is missing or hidden, or its centre is clipped away.
    bool tap(std::string_view name);
    /// Touches a design point (began, then ended) and steps one frame.
    void touch(float x, float y);
    /// Presses at (x0, y0), moves in `moves` equal steps to (x1, y1) and releases there; one frame
    /// per phase.
    void drag(float x0, float y0, float x1, float y1, int moves = 4);
    /// Single phases, for drags; each steps one frame.
    void touchDown(float x, float y);
    void touchMove(float x, float y);
    void touchUp(float x, float y);
    /// The mouse pointer comes to rest on a design point (no button held), or leaves the
    /// window; each steps one frame.
    void pointer(float x, float y);
    void pointerLeft();
    /// Presses and releases a key (6 is back) and steps one frame.
    void key(int code);
    void key(KeyCode code) { key(toInt(code)); }

    /// Runs `frames` frames of 1/60 s, moving the clock with them.
    void step(int frames = 1);
    /// Moves time on by `ms` milliseconds in frames of 1/60 s (the last one shorter).
    void advance(int64_t ms);
    /// Frames stepped since the harness started.
    int64_t framesStepped() const { return m_frames; }

    /// Draws the running scene as it is now into a PNG (without stepping); false when it
    /// cannot be drawn or written.
    bool screenshot(const std::filesystem::path& path);
    /// Plays on a window of `width` x `height` pixels from now on: the Director's frame size (and
    /// with it the content scale of pictures and text) and the size of screenshots.
    void setWindowSize(int width, int height);

private:
    // Resolved in the caller's code, where tests define KOVALO_RESOURCES_DIR.
    static Options withDefaults(Options o)
    {
        if (o.resources.empty()) {
#ifdef KOVALO_RESOURCES_DIR
            o.resources = KOVALO_RESOURCES_DIR;
#else
            o.resources = "Resources";
#endif
        }
        return o;
    }
    void start(Options options);
    void frame(int64_t micros);

    ManualClock m_clock;
    ScopedClock m_scopedClock{m_clock};
    RecordingRenderer m_renderer;
    RecordingAudio m_audio;
    Options m_options;
    std::filesystem::path m_data;
    std::filesystem::path m_previousResources;
    std::filesystem::path m_previousData;
    int64_t m_frames = 0;
    /// Whole microseconds of Director time given out so far; frames of 1/60 s are rounded so
    /// that their sum never drifts from frames / 60.
    int64_t m_micros = 0;
};

} // namespace eng
