// The Director runs the frame loop: one running scene, the design resolution, input injection,
// per-frame updates and actions, and drawing through the current Renderer.
//
// One frame (step):
//   1. drain eng::mainQueue() (network and HTTP completions),
//   2. dispatch the input queued since the last frame (touches, keys), in order,
//   3. scheduled callbacks (update and schedule), then actions,
//   4. a pending scene replacement: the old scene leaves, the new one enters,
//   5. draw the running scene through the renderer.
// A scene change is therefore deferred to the end of the frame, so any handler may replace its
// own scene. Everything happens on the thread that calls step(); nothing here is thread-safe
// except what goes through eng::mainQueue().
//
// A headless run is: install an eng::ManualClock, set a RecordingRenderer, runWithScene, then
// advance the clock and call step(1/60.f) per frame.
#pragma once

#include "engine/core/Input.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/core/Types.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace eng {

class Renderer;
class Scheduler;
class EventDispatcher;

/// How the design area maps onto the window.
enum class ResolutionPolicy {
    /// Each axis is scaled on its own, nothing is cut off, no bars; the visible size equals the
    /// design size (pictures stretch with the window).
    StretchToFill,
    /// One scale for both axes, the largest at which the design area fits the window; the
    /// visible size grows on the window's longer axis (origin still at 0, 0), so pictures keep
    /// their proportions and a screen places its widgets by the visible size. A window of the
    /// design's own proportions maps exactly as under stretch-to-fill.
    KeepProportions,
};

class Director {
public:
    static Director& getInstance();

    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // --- Screen ------------------------------------------------------------------------------

    void setDesignResolution(float width, float height, ResolutionPolicy policy = ResolutionPolicy::StretchToFill);
    Size getDesignSize() const { return m_designSize; }
    ResolutionPolicy getResolutionPolicy() const { return m_policy; }
    /// The design area as the window shows it now: the design size under stretch-to-fill;
    /// under keep-proportions at least the design size, larger on the window's longer axis.
    /// A new scene takes it as its size.
    Size getVisibleSize() const { return m_visibleSize; }
    /// Always (0, 0): the visible area starts at the design area's lower-left corner.
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    /// Size of the window (or offscreen surface) in pixels; the backend sets it. It decides the
    /// content and text scales below.
    void setFrameSize(float width, float height);
    Size getFrameSize() const { return m_frameSize; }

    /// Pixels per design unit of the pictures: 2 when the frame is at least 1.5 times the design
    /// size on both axes, else 1. At 2 pictures are read from their double-size files where
    /// those exist ("a1@2x.png" for "a1.png") and bitmap fonts from their double-size faces,
    /// drawn at their design size. A change reloads what is loaded in place and tells every
    /// node of the running and the waiting scene (Node::onContentScaleChanged).
    float getContentScale() const { return m_contentScale; }
    /// How finely text is rendered: from 1.5 up, the frame's own scale (the smaller axis, at
    /// most 4); else 1.
    float getTextScale() const { return m_textScale; }
    /// Off: pictures and text stay at the design resolution whatever the frame (on by default).
    void setHighResolution(bool allowed);
    bool isHighResolution() const { return m_highResolution; }
    /// Window pixels (origin top-left, y down) to the running scene's coordinates (origin
    /// bottom-left, y up), and back. A scene made for another window size (the window was
    /// resized under it) is shown whole and centred, at one scale, until the next scene.
    Vec2 frameToDesign(Vec2 pixel) const;
    Vec2 designToFrame(Vec2 design) const;
    /// What the renderer is given as its area (the window's proportions under
    /// keep-proportions) and where a scene of `sceneSize` sits in it, lower-left corner.
    struct View {
        Size area;
        Vec2 offset;
    };
    View viewFor(Size sceneSize) const;

    /// Background colour the frame is cleared to.
    void setClearColor(Color4B c) { m_clearColor = c; }

    // --- Scenes ------------------------------------------------------------------------------

    /// Starts the first scene. With no running scene and outside a frame it enters at once;
    /// otherwise it behaves as replaceScene.
    void runWithScene(RefPtr<Scene> scene);
    /// Replaces the running scene at the end of the current (or next) frame. The last request
    /// of a frame wins.
    void replaceScene(RefPtr<Scene> scene);
    Scene* getRunningScene() const { return m_running.get(); }
    /// The scene waiting to replace the running one, or nullptr.
    Scene* getPendingScene() const { return m_pending.get(); }

    // --- Frame loop --------------------------------------------------------------------------

    /// Stops the frame loop: until startAnimation, step() and drawFrame() do nothing at all
    /// (no queue drain, no input, no updates, no drawing). Used when the app goes to the
    /// background.
    void stopAnimation() { m_animating = false; }
    void startAnimation();
    bool isAnimating() const { return m_animating; }

    /// Seconds between frames (1/60 by default); the backend's loop paces itself with it.
    void setAnimationInterval(double seconds) { m_interval = seconds > 0 ? seconds : 1.0 / 60; }
    double getAnimationInterval() const { return m_interval; }

    /// Runs one frame with the given dt (seconds). Does nothing while stopped.
    void step(float dt);
    /// Runs one frame with dt measured on eng::clock() since the previous drawFrame (the first
    /// frame, and the first after startAnimation, use the animation interval). dt is capped at
    /// 0.25 s so that a stall does not make timers jump.
    void drawFrame();
    /// Frames run since start (or reset).
    uint64_t getTotalFrames() const { return m_frames; }
    /// dt of the last frame.
    float getDeltaTime() const { return m_lastDt; }
    /// Whether a step is in progress (handlers run inside one).
    bool isInFrame() const { return m_inFrame; }

    /// Where frames are drawn; not owned (the backend or the test keeps it alive). nullptr: the
    /// frame is not drawn.
    void setRenderer(Renderer* renderer) { m_renderer = renderer; }
    Renderer* getRenderer() const { return m_renderer; }

    // --- Input -------------------------------------------------------------------------------

    /// Queues a touch in design coordinates (origin bottom-left); dispatched in the next step.
    /// The backend converts window pixels with frameToDesign (or uses injectTouchInFrame).
    void injectTouch(TouchPhase phase, float x, float y, int touchId = 0);
    /// Queues a touch given in window pixels (origin top-left).
    void injectTouchInFrame(TouchPhase phase, float px, float py, int touchId = 0);
    /// Queues a key press or release; dispatched in the next step.
    void injectKey(KeyCode code, bool pressed);
    void injectKey(int code, bool pressed) { injectKey(static_cast<KeyCode>(code), pressed); }

    /// The mouse pointer resting over the window (no button held), in window pixels; it makes
    /// the node under it the hovered one from the next frame. pointerLeft: it left the window.
    void injectPointerInFrame(float px, float py);
    void injectPointerLeft();
    /// The node the pointer rests on (a button shows its hover look, an icon button its
    /// caption after a moment), or nullptr: no pointer, a touch held, or nothing under it.
    Node* getHoveredNode() const { return m_hovered.get(); }
    /// Seconds the hovered node has been under the pointer.
    float getHoverSeconds() const { return m_hoverSeconds; }

    /// Whether the player is working the screens with keys or a gamepad right now: the key
    /// focus sets it on a navigation key and clears it on a touch, and shows its marks only
    /// while it is set, so mouse users see nothing new. It lasts across scene changes.
    void setKeyboardNavigation(bool on) { m_keyboardNavigation = on; }
    bool isKeyboardNavigation() const { return m_keyboardNavigation; }

    // --- End ---------------------------------------------------------------------------------

    /// Asks the loop to finish: at the end of the current (or next) frame the running scene
    /// leaves and the end callbacks run; then hasEnded() is true and the loop should quit.
    void end();
    bool hasEnded() const { return m_ended; }
    /// Called once when the Director ends (the game tears down its long-lived services here).
    void addEndCallback(std::function<void()> fn) { m_endCallbacks.push_back(std::move(fn)); }

    /// Back to a fresh state (tests): the running and pending scenes leave without end
    /// callbacks, queued input and claimed touches are dropped, the clock of drawFrame, frame
    /// count, loop state, design size (800 x 480) and policy (stretch-to-fill) are reset. The renderer is unset.
    void reset();

private:
    Director();
    ~Director();

    struct QueuedInput {
        bool isKey = false;
        TouchPhase phase = TouchPhase::Began;
        Vec2 location;
        int touchId = 0;
        KeyCode key = KeyCode::None;
        bool pressed = false;
    };

    void dispatchInput();
    void updateHover(float dt);
    void applyPendingScene();
    void updateContentScale();
    void updateVisibleSize();
    void applyEnd();
    Size runningSceneSize() const;

    Size m_designSize{800, 480};
    Size m_visibleSize{800, 480};
    Size m_frameSize{800, 480};
    ResolutionPolicy m_policy = ResolutionPolicy::StretchToFill;
    float m_contentScale = 1;
    float m_textScale = 1;
    bool m_highResolution = true;
    Color4B m_clearColor{0, 0, 0, 255};
    RefPtr<Scene> m_running;
    RefPtr<Scene> m_pending;
    bool m_animating = true;
    bool m_inFrame = false;
    bool m_endRequested = false;
    bool m_ended = false;
    bool m_keyboardNavigation = false;
    double m_interval = 1.0 / 60;
    int64_t m_lastFrameMicros = -1;
    uint64_t m_frames = 0;
    float m_lastDt = 0;
    Renderer* m_renderer = nullptr;
    bool m_pointerInside = false;
    Vec2 m_pointerPixel;
    RefPtr<Node> m_hovered;
    float m_hoverSeconds = 0;
    std::deque<QueuedInput> m_input;
    std::vector<std::function<void()>> m_endCallbacks;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<EventDispatcher> m_dispatcher;

    friend class Node;
};

} // namespace eng
