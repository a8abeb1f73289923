// SDL events to engine input.
#include "engine/backend/sdl/SdlEvents.h"

#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/platform/TextField.h"

#include <SDL.h>

namespace eng {

KeyCode SdlEvents::keyCodeFor(int key)
{
    if (key >= SDLK_a && key <= SDLK_z)
        return static_cast<KeyCode>(toInt(KeyCode::A) + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9)
        return static_cast<KeyCode>(toInt(KeyCode::Digit0) + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return static_cast<KeyCode>(toInt(KeyCode::F1) + (key - SDLK_F1));
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
        return KeyCode::Back;
    case SDLK_MENU:
    case SDLK_APPLICATION:
        return KeyCode::Menu;
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return KeyCode::Enter;
    case SDLK_DELETE:
        return KeyCode::Delete;
    case SDLK_SPACE:
        return KeyCode::Space;
    case SDLK_LEFT:
        return KeyCode::Left;
    case SDLK_RIGHT:
        return KeyCode::Right;
    case SDLK_UP:
        return KeyCode::Up;
    case SDLK_DOWN:
        return KeyCode::Down;
    case SDLK_HOME:
        return KeyCode::Home;
    case SDLK_END:
        return KeyCode::End;
    default:
        return KeyCode::None;
    }
}

void SdlEvents::handle(const SDL_Event& e)
{
    Director& director = Director::getInstance();
    switch (e.type) {
    case SDL_QUIT:
        m_quit = true;
        break;

    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button != SDL_BUTTON_LEFT || m_mouseDown)
            break;
        m_mouseDown = true;
        m_lastX = static_cast<float>(e.button.x);
        m_lastY = static_cast<float>(e.button.y);
        director.injectTouchInFrame(TouchPhase::Began, m_lastX, m_lastY);
        break;
    case SDL_MOUSEMOTION:
        if (!m_mouseDown)
            break;
        m_lastX = static_cast<float>(e.motion.x);
        m_lastY = static_cast<float>(e.motion.y);
        director.injectTouchInFrame(TouchPhase::Moved, m_lastX, m_lastY);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button != SDL_BUTTON_LEFT || !m_mouseDown)
            break;
        m_mouseDown = false;
        director.injectTouchInFrame(TouchPhase::Ended, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        break;

    case SDL_KEYDOWN:
        onKey(e, true);
        break;
    case SDL_KEYUP:
        onKey(e, false);
        break;
    case SDL_TEXTINPUT:
        if (TextField* field = TextField::focused())
            field->insertText(e.text.text);
        break;

    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            director.setFrameSize(static_cast<float>(e.window.data1), static_cast<float>(e.window.data2));
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            enterBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            enterForeground();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // A press the window will never see released (another window took the input).
            if (m_mouseDown) {
                m_mouseDown = false;
                director.injectTouchInFrame(TouchPhase::Cancelled, m_lastX, m_lastY);
            }
            break;
        default:
            break;
        }
        break;
    case SDL_APP_DIDENTERBACKGROUND:
        enterBackground();
        break;
    case SDL_APP_WILLENTERFOREGROUND:
        enterForeground();
        break;
    default:
        break;
    }
}

void SdlEvents::onKey(const SDL_Event& e, bool pressed)
{
    const SDL_Keycode key = e.key.keysym.sym;
    TextField* field = TextField::focused();
    const bool backspaceRelease = !pressed && key == SDLK_BACKSPACE && m_backspaceIsBack;
    if (field && key != SDLK_ESCAPE && key != SDLK_AC_BACK && !backspaceRelease) {
        // While a field has the focus the editing keys edit it and reach no screen.
        if (!pressed)
            return;
        switch (key) {
        case SDLK_BACKSPACE:
            field->deleteBackward();
            return;
        case SDLK_DELETE:
            field->deleteForward();
            return;
        case SDLK_LEFT:
            field->moveCursor(-1);
            return;
        case SDLK_RIGHT:
            field->moveCursor(1);
            return;
        case SDLK_HOME:
            field->moveCursorHome();
            return;
        case SDLK_END:
            field->moveCursorEnd();
            return;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            field->submit();
            return;
        default:
            break;
        }
        if (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) {
            if (key == SDLK_v && SDL_HasClipboardText()) {
                char* text = SDL_GetClipboardText();
                field->insertText(text ? text : "");
                SDL_free(text);
            }
            return;
        }
        return; // printable keys arrive as SDL_TEXTINPUT
    }
    if (e.key.repeat)
        return; // a held key is one press
    KeyCode code = keyCodeFor(key);
    if (key == SDLK_BACKSPACE) {
        if (pressed)
            m_backspaceIsBack = true;
        else if (!m_backspaceIsBack)
            return;
        else
            m_backspaceIsBack = false;
        code = KeyCode::Back;
    }
    if (code == KeyCode::None)
        return;
    Director::getInstance().injectKey(code, pressed);
}

void SdlEvents::enterBackground()
{
    if (m_background)
        return;
    m_background = true;
    if (m_app)
        m_app->applicationDidEnterBackground();
}

void SdlEvents::enterForeground()
{
    if (!m_background)
        return;
    m_background = false;
    if (m_app)
        m_app->applicationWillEnterForeground();
}

} // namespace eng
