// SdlEvents: turns SDL events into engine input. The left mouse button is a touch (began,
// moved, ended) converted from window pixels to design coordinates; Escape, and Backspace
// while no text field is focused, are the back key (code 6); Shift+Tab is BackTab; typed text
// and the editing keys go to the focused text field, and Tab leaves it; minimising and
// restoring the window are the application's background and foreground.
//
// Gamepads come through SDL's game controller API, plugged in before or during the game: the
// D-pad and the left stick are the arrow keys, A is Enter, B is the back key and Start is the
// pause key. A stick held over half-way presses its arrow, and back under a quarter releases
// it; unplugging a pad releases whatever it held.
#pragma once

#include "engine/core/Input.h"

#include <cstdint>
#include <map>
#include <utility>

union SDL_Event;
struct _SDL_GameController;

namespace eng {

class Application;

class SdlEvents {
public:
    /// `app` receives the lifecycle calls; may be nullptr.
    /// Starts SDL's game controller part (pads already plugged in then arrive as events).
    explicit SdlEvents(Application* app);
    ~SdlEvents();
    SdlEvents(const SdlEvents&) = delete;
    SdlEvents& operator=(const SdlEvents&) = delete;

    void handle(const SDL_Event& event);

    /// The window was closed (or the process asked to quit).
    bool quitRequested() const { return m_quit; }
    bool isInBackground() const { return m_background; }

    /// Engine key for an SDL key code; KeyCode::None for keys the engine does not name.
    static KeyCode keyCodeFor(int sdlKey);
    /// Engine key for a game controller button (SDL_GameControllerButton); None when unused.
    static KeyCode keyCodeForPadButton(int button);
    /// Gamepads open now.
    int padCount() const { return static_cast<int>(m_pads.size()); }

private:
    void onKey(const SDL_Event& event, bool pressed);
    void enterBackground();
    void enterForeground();
    void padAdded(int deviceIndex);
    void padRemoved(int32_t instance);
    void padAxis(int32_t instance, int axis, int value);
    /// Presses or releases `key` for one source (a pad's button or stick direction); a key held
    /// by several sources goes down with the first and up with the last.
    void padKey(int32_t instance, int source, KeyCode key, bool pressed);

    Application* m_app;
    bool m_quit = false;
    bool m_background = false;
    bool m_mouseDown = false;
    float m_lastX = 0, m_lastY = 0;
    /// Whether the Backspace being held went out as the back key (its release must follow it).
    bool m_backspaceIsBack = false;
    /// Whether the Tab being held went out as BackTab.
    bool m_tabIsBackTab = false;
    bool m_controllerStarted = false;
    /// Open pads by joystick instance id.
    std::map<int32_t, _SDL_GameController*> m_pads;
    /// Held pad inputs: (instance, source) -> key. Sources are buttons, or 100 + 2 * axis
    /// (+1 for the positive side) for the stick.
    std::map<std::pair<int32_t, int>, KeyCode> m_padHeld;
};

} // namespace eng
