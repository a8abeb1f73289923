// SDL events to engine input.
#include "engine/backend/sdl/SdlEvents.h"

#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/TextField.h"

#include <SDL.h>

namespace eng {

namespace {
/// Stick travel (of 32767) that presses an arrow, and the travel under which it is released
/// again; the gap keeps a stick resting near the threshold from chattering.
constexpr int kStickPress = 16384;
// A stick pushed right to 20000 presses the arrow, keeps it held while it falls back to 10000, and
// releases it once it reads below 8192.
constexpr int kStickRelease = 8192;
// Added to axis numbers so that a stick direction never shares a source number with a pad button
// in m_padHeld; the left stick takes 100 to 103.
constexpr int kStickSource = 100;
} // namespace

// A null app is accepted: the background and foreground calls are then skipped. Failing to start
// the controller subsystem is logged and not fatal, so mouse and keyboard still work.
SdlEvents::SdlEvents(Application* app)
    : m_app(app)
{
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0)
        m_controllerStarted = true;
    else
        logInfo(std::string("gamepad: SDL's game controllers are not available: ") + SDL_GetError());
}

SdlEvents::~SdlEvents()
{
    // After SDL_Quit the pads are already gone with SDL.
    if (!m_controllerStarted || !SDL_WasInit(SDL_INIT_GAMECONTROLLER))
        return;
    // The pads are closed while the subsystem that owns them is still running; quitting it first
    // would leave these pointers dangling.
    for (auto& [instance, pad] : m_pads)
        SDL_GameControllerClose(pad);
    m_pads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// The D-pad gives the same key codes as the left stick, and padKey merges the two. None tells
// handle to drop the button.
KeyCode SdlEvents::keyCodeForPadButton(int button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return KeyCode::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return KeyCode::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return KeyCode::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return KeyCode::Right;
    case SDL_CONTROLLER_BUTTON_A:
        return KeyCode::Enter;
    case SDL_CONTROLLER_BUTTON_B:
        return KeyCode::Back;
    case SDL_CONTROLLER_BUTTON_START:
        return KeyCode::Pause;
    default:
        return KeyCode::None;
    }
}

void SdlEvents::padAdded(int deviceIndex)
{
    SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
    if (!pad) {
        logWarn(std::string("gamepad: cannot open a plugged-in pad: ") + SDL_GetError());
        return;
    }
    // The device index serves to open the pad and can shift as devices come and go. Later events
    // name the pad by its instance id, so the map is keyed by that.
    const int32_t instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    // SDL counts opens of the same controller, so this close gives back just the extra reference
    // and the stored pointer stays valid.
    if (m_pads.count(instance)) {
        SDL_GameControllerClose(pad); // announced twice: keep the one already open
        return;
    }
    m_pads[instance] = pad;
    const char* name = SDL_GameControllerName(pad);
    logInfo(std::string("gamepad: connected ") + (name ? name : "(unnamed)"));
}

// Releases the pad's keys first, then closes it. A key is let go once no remaining entry holds it:
// if D-pad left and stick left were both held, erasing the first still finds the second, and
// erasing the second sends the single release.
void SdlEvents::padRemoved(int32_t instance)
{
    // Whatever the pad held must not stay pressed.
    for (auto it = m_padHeld.begin(); it != m_padHeld.end();) {
        if (it->first.first == instance) {
            const KeyCode key = it->second;
            it = m_padHeld.erase(it);
            bool stillHeld = false;
            for (const auto& [source, k] : m_padHeld)
                stillHeld |= k == key;
            if (!stillHeld)
                Director::getInstance().injectKey(key, false);
        } else {
            ++it;
        }
    }
    auto pad = m_pads.find(instance);
    if (pad == m_pads.end())
        return;
    SDL_GameControllerClose(pad->second);
    m_pads.erase(pad);
    logInfo("gamepad: disconnected");
}

// Several sources, even on different pads, can hold one key, and the Director sees one press and
// one release. With D-pad left down, pushing the stick left is recorded silently; letting go of
// the D-pad is silent too, and the release goes out when the stick returns.
void SdlEvents::padKey(int32_t instance, int source, KeyCode key, bool pressed)
{
    const auto id = std::make_pair(instance, source);
    const bool held = m_padHeld.count(id) != 0;
    // padAxis asks for a press on each motion event beyond the threshold, so a state that has not
    // changed must stop here or the key would be injected again and again.
    if (pressed == held)
        return;
    auto heldElsewhere = [&] {
        for (const auto& [other, k] : m_padHeld)
            if (k == key && other != id)
                return true;
        return false;
    };
    const bool other = heldElsewhere();
    if (pressed)
        m_padHeld[id] = key;
    else
        m_padHeld.erase(id);
    if (!other)
        Director::getInstance().injectKey(key, pressed);
}

// Treats each half of an axis as a button of its own. Releases come before presses because one
// event can cross the whole range: from -32768 to 32767, Left is released and then Right is
// pressed. Between the two thresholds nothing changes.
void SdlEvents::padAxis(int32_t instance, int axis, int value)
{
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY)
        return;
    // SDL's y axis points down: a stick pushed up reads negative.
    const KeyCode negative = axis == SDL_CONTROLLER_AXIS_LEFTX ? KeyCode::Left : KeyCode::Up;
    const KeyCode positive = axis == SDL_CONTROLLER_AXIS_LEFTX ? KeyCode::Right : KeyCode::Down;
    // The X axis is 0 and gives sources 100 (left) and 101 (right); the Y axis is 1 and gives 102
    // (up) and 103 (down).
    const int negSource = kStickSource + 2 * axis, posSource = negSource + 1;
    const bool negHeld = m_padHeld.count({instance, negSource}) != 0;
    const bool posHeld = m_padHeld.count({instance, posSource}) != 0;
    if (negHeld && value > -kStickRelease)
        padKey(instance, negSource, negative, false);
    if (posHeld && value < kStickRelease)
        padKey(instance, posSource, positive, false);
    if (value <= -kStickPress)
        padKey(instance, negSource, negative, true);
    if (value >= kStickPress)
        padKey(instance, posSource, positive, true);
}

// The three ranges are mapped by offset, so KeyCode must keep its letters, digits and F1 to F12
// consecutive and in SDL's order. SDLK_c is 2 past SDLK_a and becomes the value of KeyCode::A plus
// 2.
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
    // onKey replaces this code with Back when no text field takes the key.
    case SDLK_BACKSPACE:
        return KeyCode::Backspace;
    case SDLK_TAB:
        return KeyCode::Tab;
    case SDLK_PAUSE:
        return KeyCode::Pause;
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
    case SDL_APP_TERMINATING:
        // Just a flag: runDesktopLoop reads quitRequested after draining the event queue and runs
        // the shutdown there, once.
        m_quit = true;
        break;

    case SDL_MOUSEBUTTONDOWN:
        // The left button acts as a single touch. A second press without a release between is
        // ignored, so Began and Ended stay paired.
        if (e.button.button != SDL_BUTTON_LEFT || m_mouseDown)
            break;
        m_mouseDown = true;
        m_lastX = static_cast<float>(e.button.x);
        m_lastY = static_cast<float>(e.button.y);
        director.injectTouchInFrame(TouchPhase::Began, m_lastX, m_lastY);
        break;
    case SDL_MOUSEMOTION:
        // The pointer position is reported with or without a button held; the touch moves only
        // during a press.
        director.injectPointerInFrame(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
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
        director.injectPointerInFrame(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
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

    // For this event `which` is a device index, while for the removal below it is an instance id.
    // The two must not be swapped.
    case SDL_CONTROLLERDEVICEADDED:
        padAdded(e.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        padRemoved(e.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const KeyCode code = keyCodeForPadButton(e.cbutton.button);
        if (code != KeyCode::None)
            padKey(e.cbutton.which, e.cbutton.button, code, e.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    }
    case SDL_CONTROLLERAXISMOTION:
        padAxis(e.caxis.which, e.caxis.axis, e.caxis.value);
        break;

    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            director.setFrameSize(static_cast<float>(e.window.data1), static_cast<float>(e.window.data2));
            break;
        case SDL_WINDOWEVENT_LEAVE:
            director.injectPointerLeft();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            enterBackground();
            break;
        // One return to the window can raise more than one of these, and SHOWN can come without an
        // earlier minimise. enterForeground acts only if the app was in the background.
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
            enterForeground();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            // A press the window will never see released (another window took the input).
            if (m_mouseDown) {
                // Clearing the flag makes a late button release be ignored, so the touch ends as
                // Cancelled and gets no Ended after it. The event has no coordinates, hence the
                // remembered position.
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

// A focused field gets the key first; Escape and the system back key pass it by and reach the
// Director. Repeats are filtered after the field's part, so holding Backspace or an arrow keeps
// editing while a screen sees one press.
void SdlEvents::onKey(const SDL_Event& e, bool pressed)
{
    const SDL_Keycode key = e.key.keysym.sym;
    TextField* field = TextField::focused();
    if (field && key == SDLK_TAB && pressed) {
        // Tab leaves the field (closing its keyboard), and goes on to move the key focus.
        field->blur();
        // With the local pointer cleared, this Tab skips the editing block and is injected below.
        field = nullptr;
    }
    // Covers a Backspace pressed as Back with no field focused, when a field gains the focus
    // before the key is let go. The release must still pass the field, or Back would stay pressed.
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
        // With Ctrl or the GUI key held, V pastes and other combinations are swallowed without
        // reaching a screen.
        if (e.key.keysym.mod & (KMOD_CTRL | KMOD_GUI)) {
            if (key == SDLK_v && SDL_HasClipboardText()) {
                // SDL hands over a copy that the caller must release with SDL_free.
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
    // Outside a field Backspace means Back. The flag ties a release to its press: if the press
    // deleted a character in a field that then lost the focus, the flag is false and the release
    // is dropped, so no screen gets a Back release without its press.
    if (key == SDLK_BACKSPACE) {
        if (pressed)
            m_backspaceIsBack = true;
        else if (!m_backspaceIsBack)
            return;
        else
            m_backspaceIsBack = false;
        code = KeyCode::Back;
    }
    if (key == SDLK_TAB) {
        // Shift is sampled at the press and remembered, so the release carries the same code even
        // if Shift was lifted first.
        if (pressed)
            m_tabIsBackTab = (e.key.keysym.mod & KMOD_SHIFT) != 0;
        code = m_tabIsBackTab ? KeyCode::BackTab : KeyCode::Tab;
    }
    if (code == KeyCode::None)
        return;
    Director::getInstance().injectKey(code, pressed);
}

// Minimising and the system's own background event both lead here; the flag lets the application
// hear of it once until enterForeground clears it.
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
