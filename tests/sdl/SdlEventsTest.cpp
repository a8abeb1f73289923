// SDL events to engine input: the mouse as touches in design coordinates, the back key, text
// editing in a focused field, and the window's lifecycle.
#include "engine/backend/sdl/SdlEvents.h"

#include "engine/backend/sdl/SdlTextInput.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/Scene.h"
#include "engine/platform/TextField.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Touches and keys go to separate lists, so a test can check the order within each list but not
// between the two.
struct Seen {
    std::vector<std::string> touches; ///< "began 100,430"
    std::vector<std::string> keys; ///< "+6" pressed, "-6" released
};

// Rounds to the nearest whole number, so a scaled coordinate such as 199.9999 still reads 200
// where a plain cast would give 199.
std::string at(const char* phase, const eng::Touch& t)
{
    return std::string(phase) + " " + std::to_string(static_cast<int>(std::lround(t.location.x))) + ","
        + std::to_string(static_cast<int>(std::lround(t.location.y)));
}

// Counts the lifecycle calls so that a test can tell one notification from a repeated one.
class CountingApp : public eng::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { ++background; }
    void applicationWillEnterForeground() override { ++foreground; }
    int background = 0;
    int foreground = 0;
};

class SdlEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        eng::setTextInput(&m_textInput);
        auto& d = eng::Director::getInstance();
        d.reset();
        // A window point is halved and its y axis flipped: (200, 100) becomes x 100 and y (960 -
        // 100) / 2 = 430.
        d.setFrameSize(1600, 960); // twice the design size on each axis
        auto scene = eng::Scene::create();
        auto touch = eng::TouchListener::create();
        touch->onTouchBegan = [this](const eng::Touch& t) {
            seen.touches.push_back(at("began", t));
            return true;
        };
        touch->onTouchMoved = [this](const eng::Touch& t) { seen.touches.push_back(at("moved", t)); };
        touch->onTouchEnded = [this](const eng::Touch& t) { seen.touches.push_back(at("ended", t)); };
        touch->onTouchCancelled = [this](const eng::Touch& t) { seen.touches.push_back(at("cancelled", t)); };
        scene->addTouchListener(touch);
        auto keys = eng::KeyListener::create();
        keys->onKeyPressed = [this](eng::KeyCode k) { seen.keys.push_back("+" + std::to_string(eng::toInt(k))); };
        keys->onKeyReleased = [this](eng::KeyCode k) { seen.keys.push_back("-" + std::to_string(eng::toInt(k))); };
        scene->addKeyListener(keys);
        m_scene = scene;
        d.runWithScene(scene);
        d.step(1 / 60.f);
    }
    // The field is blurred while the text input is still registered. The global pointer to
    // m_textInput is then cleared before the fixture that owns it is destroyed, and SDL shuts down
    // last. m_field is null in tests that never call field().
    void TearDown() override
    {
        if (m_field)
            m_field->blur();
        eng::Director::getInstance().reset();
        eng::setTextInput(nullptr);
        SDL_Quit();
    }

    // Each event gets a frame of its own, so its effects can be checked as soon as this returns.
    void send(const SDL_Event& e)
    {
        events.handle(e);
        eng::Director::getInstance().step(1 / 60.f);
    }
    // Here "which" is the mouse button; SDL's own field of that name is the mouse id and stays 0.
    static SDL_Event button(Uint32 type, int x, int y, Uint8 which = SDL_BUTTON_LEFT)
    {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event motion(int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    // A nonzero repeat marks a key-down that the keyboard repeats while the key is held.
    static SDL_Event key(Uint32 type, SDL_Keycode k, Uint8 repeat = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.repeat = repeat;
        return e;
    }
    void tapKey(SDL_Keycode k)
    {
        send(key(SDL_KEYDOWN, k));
        send(key(SDL_KEYUP, k));
    }
    // SDL's text buffer has a fixed size, so a longer string would be cut short here; keep the
    // test strings small.
    static SDL_Event text(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        return e;
    }
    static SDL_Event window(Uint8 what, int a = 0, int b = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.data1 = a;
        e.window.data2 = b;
        return e;
    }
    // m_field owns the field, so the returned reference holds until another call replaces it or
    // the fixture goes away.
    eng::TextField& field(std::size_t maxLength = 0)
    {
        m_field = eng::TextField::create({200, 40}, "Your name", maxLength);
        m_scene->addChild(m_field);
        m_field->focus();
        return *m_field;
    }

    CountingApp app;
    // Declared after app because it keeps a pointer to it: members are destroyed in reverse order,
    // so app outlives it. It is built with the fixture, before SetUp calls SDL_Init.
    eng::SdlEvents events{&app};
    Seen seen;

private:
    eng::SdlTextInput m_textInput;
    eng::RefPtr<eng::Scene> m_scene;
    eng::RefPtr<eng::TextField> m_field;
};

TEST_F(SdlEventsTest, LeftMouseIsOneTouchInDesignCoordinates)
{
    send(motion(10, 10)); // hovering is no touch
    send(button(SDL_MOUSEBUTTONUP, 10, 10)); // nor a release never pressed
    send(button(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT));
    send(button(SDL_MOUSEBUTTONDOWN, 200, 100));
    send(button(SDL_MOUSEBUTTONDOWN, 300, 100)); // a second press while held
    send(motion(400, 300));
    send(button(SDL_MOUSEBUTTONUP, 400, 300));
    // The exact list also proves that the hover, the stray release, the right button and the
    // second press added nothing. The move to (400, 300) gives x 200 and y (960 - 300) / 2 = 330.
    EXPECT_EQ(seen.touches, (std::vector<std::string>{"began 100,430", "moved 200,330", "ended 200,330"}));

    // The design area follows the window when it is resized.
    send(window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 480));
    // At 800 by 480 the scale is 1, so the top right corner reads 800,480; with the old frame size
    // x would have been 400.
    send(button(SDL_MOUSEBUTTONDOWN, 800, 0));
    send(window(SDL_WINDOWEVENT_FOCUS_LOST)); // the release will never come
    EXPECT_EQ(seen.touches.at(3), "began 800,480");
    EXPECT_EQ(seen.touches.at(4), "cancelled 800,480");
}

TEST_F(SdlEventsTest, EscapeAndBackspaceAreTheBackKey)
{
    tapKey(SDLK_ESCAPE);
    tapKey(SDLK_BACKSPACE);
    send(key(SDL_KEYDOWN, SDLK_ESCAPE));
    send(key(SDL_KEYDOWN, SDLK_ESCAPE, 1)); // held: no second press
    send(key(SDL_KEYUP, SDLK_ESCAPE));
    tapKey(SDLK_a);
    tapKey(SDLK_CAPSLOCK); // not named by the engine
    // Four back-key presses were sent but only three "+6" appear, because the repeated one is
    // dropped. Caps Lock leaves no entry at all.
    EXPECT_EQ(seen.keys, (std::vector<std::string>{"+6", "-6", "+6", "-6", "+6", "-6", "+65", "-65"}));
}

TEST_F(SdlEventsTest, ShiftTabIsBackTabAndThePauseKeyIsPause)
{
    SDL_Event down = key(SDL_KEYDOWN, SDLK_TAB);
    // The helper leaves the modifiers at zero, so Shift is set by hand on the press alone.
    down.key.keysym.mod = KMOD_LSHIFT;
    send(down);
    send(key(SDL_KEYUP, SDLK_TAB)); // Shift let go first: the release still matches the press
    tapKey(SDLK_TAB);
    tapKey(SDLK_PAUSE);
    // The release repeats the code of its press, 11, although its own event carries no Shift.
    // Translating it afresh would send "-8" and leave 11 held down.
    EXPECT_EQ(seen.keys, (std::vector<std::string>{"+11", "-11", "+8", "-8", "+12", "-12"}));
}

TEST_F(SdlEventsTest, TabLeavesAFocusedFieldAndMovesOn)
{
    eng::TextField& f = field();
    tapKey(SDLK_TAB);
    EXPECT_FALSE(f.isFocused());
    EXPECT_FALSE(SDL_IsTextInputActive());
    // Unlike the editing keys, Tab also reaches the scene's listener after taking the focus away.
    EXPECT_EQ(seen.keys, (std::vector<std::string>{"+8", "-8"}));
}

TEST_F(SdlEventsTest, FocusedFieldTakesTextAndEditingKeys)
{
    eng::TextField& f = field();
    send(text("Tên"));
    // The cursor moves by characters, not bytes: one step left of the end of "Tên" puts the x
    // before the n.
    tapKey(SDLK_LEFT);
    send(text("x"));
    EXPECT_EQ(f.getText(), "Têxn");
    // From "Têxn", Home and Delete remove the T, then End and Backspace remove the n, leaving
    // "êx".
    tapKey(SDLK_HOME);
    tapKey(SDLK_DELETE);
    tapKey(SDLK_END);
    tapKey(SDLK_BACKSPACE); // edits the field: not the back key
    EXPECT_EQ(f.getText(), "êx");
    EXPECT_TRUE(seen.keys.empty());
    EXPECT_TRUE(SDL_IsTextInputActive());

    std::string submitted;
    f.setOnReturn([&](const std::string& t) { submitted = t; });
    tapKey(SDLK_RETURN);
    EXPECT_EQ(submitted, "êx");

    tapKey(SDLK_ESCAPE); // still leaves the screen
    EXPECT_EQ(seen.keys, (std::vector<std::string>{"+6", "-6"}));

    f.blur();
    EXPECT_FALSE(SDL_IsTextInputActive());
    // Without focus, text is dropped and Backspace is the back key again, adding two entries to
    // the two from Escape.
    send(text("ignored"));
    tapKey(SDLK_BACKSPACE);
    EXPECT_EQ(f.getText(), "êx");
    EXPECT_EQ(seen.keys.size(), 4u);
}

TEST_F(SdlEventsTest, MaximumLengthCountsCharacters)
{
    eng::TextField& f = field(4);
    // "Việt" is four characters but six bytes in UTF-8, so a limit counted in bytes would cut
    // inside the ệ.
    send(text("Việt Nam"));
    EXPECT_EQ(f.getText(), "Việt");
    send(text("!"));
    EXPECT_EQ(f.getText(), "Việt");
}

TEST_F(SdlEventsTest, MinimiseAndRestoreAreBackgroundAndForeground)
{
    send(window(SDL_WINDOWEVENT_RESTORED)); // not in the background: nothing
    send(window(SDL_WINDOWEVENT_MINIMIZED));
    send(window(SDL_WINDOWEVENT_MINIMIZED));
    EXPECT_TRUE(events.isInBackground());
    send(window(SDL_WINDOWEVENT_RESTORED));
    // The restore has already ended the background state, so this event must not count as a second
    // return. Likewise the repeated minimise counts once.
    send(window(SDL_WINDOWEVENT_SHOWN));
    EXPECT_EQ(app.background, 1);
    EXPECT_EQ(app.foreground, 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(events.quitRequested());
    // A quit event only raises a flag that the caller reads.
    send(quit);
    EXPECT_TRUE(events.quitRequested());
}

} // namespace
