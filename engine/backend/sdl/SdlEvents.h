// SdlEvents: turns SDL events into engine input. The left mouse button is a touch (began,
// moved, ended) converted from window pixels to design coordinates; Escape, and Backspace
// while no text field is focused, are the back key (code 6); typed text and the editing keys
// go to the focused text field; minimising and restoring the window are the application's
// background and foreground.
#pragma once

#include "engine/core/Input.h"

union SDL_Event;

namespace eng {

class Application;

class SdlEvents {
public:
    /// `app` receives the lifecycle calls; may be nullptr.
    explicit SdlEvents(Application* app)
        : m_app(app)
    {
    }

    void handle(const SDL_Event& event);

    /// The window was closed (or the process asked to quit).
    bool quitRequested() const { return m_quit; }
    bool isInBackground() const { return m_background; }

    /// Engine key for an SDL key code; KeyCode::None for keys the engine does not name.
    static KeyCode keyCodeFor(int sdlKey);

private:
    void onKey(const SDL_Event& event, bool pressed);
    void enterBackground();
    void enterForeground();

    Application* m_app;
    bool m_quit = false;
    bool m_background = false;
    bool m_mouseDown = false;
    float m_lastX = 0, m_lastY = 0;
    /// Whether the Backspace being held went out as the back key (its release must follow it).
    bool m_backspaceIsBack = false;
};

} // namespace eng
