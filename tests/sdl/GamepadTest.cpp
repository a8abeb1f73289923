// Gamepads through SDL's game controller events: buttons and the left stick as engine keys, and
// a pad plugged in and pulled out while the game runs (an SDL virtual pad, so the events come
// from SDL itself).
#include "engine/backend/sdl/SdlEvents.h"

#include "engine/core/Director.h"
#include "engine/core/Scene.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        events = std::make_unique<eng::SdlEvents>(nullptr);
        auto& d = eng::Director::getInstance();
        d.reset();
        auto scene = eng::Scene::create();
        auto keys = eng::KeyListener::create();
        keys->onKeyPressed = [this](eng::KeyCode k) { seen.push_back("+" + std::to_string(eng::toInt(k))); };
        keys->onKeyReleased = [this](eng::KeyCode k) { seen.push_back("-" + std::to_string(eng::toInt(k))); };
        scene->addKeyListener(keys);
        d.runWithScene(scene);
        d.step(1 / 60.f);
        pump();
        seen.clear();
    }
    void TearDown() override
    {
        events.reset();
        eng::Director::getInstance().reset();
        SDL_Quit();
    }

    /// Hands every queued SDL event to the game, as the desktop loop does, and runs a frame.
    void pump()
    {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            events->handle(e);
        eng::Director::getInstance().step(1 / 60.f);
    }
    static void pushButton(Uint8 button, bool down, SDL_JoystickID pad = 7)
    {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.which = pad;
        e.cbutton.button = button;
        e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void pushAxis(Uint8 axis, Sint16 value, SDL_JoystickID pad = 7)
    {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.which = pad;
        e.caxis.axis = axis;
        e.caxis.value = value;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    std::unique_ptr<eng::SdlEvents> events;
    std::vector<std::string> seen;
};

TEST_F(GamepadTest, ButtonsAreTheArrowsEnterBackAndPause)
{
    struct Case {
        Uint8 button;
        const char* key; // "" for a button the game does not use
    } cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "202"},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "203"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "200"},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "201"},
        {SDL_CONTROLLER_BUTTON_A, "9"},
        {SDL_CONTROLLER_BUTTON_B, "6"},
        {SDL_CONTROLLER_BUTTON_START, "12"},
        {SDL_CONTROLLER_BUTTON_X, ""},
        {SDL_CONTROLLER_BUTTON_GUIDE, ""},
    };
    for (const Case& c : cases) {
        seen.clear();
        pushButton(c.button, true);
        pushButton(c.button, false);
        pump();
        const std::string key = c.key;
        std::vector<std::string> expected;
        if (!key.empty())
            expected = {"+" + key, "-" + key};
        EXPECT_EQ(seen, expected) << int(c.button);
    }

    // The same key held from the D-pad of two pads goes up only when both let go.
    seen.clear();
    pushButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true, 1);
    pushButton(SDL_CONTROLLER_BUTTON_DPAD_UP, true, 2);
    pushButton(SDL_CONTROLLER_BUTTON_DPAD_UP, false, 1);
    pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"+202"}));
    pushButton(SDL_CONTROLLER_BUTTON_DPAD_UP, false, 2);
    pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"+202", "-202"}));
}

TEST_F(GamepadTest, TheLeftStickPressesAnArrowPastHalfWayAndReleasesItNearTheMiddle)
{
    struct Step {
        Uint8 axis;
        Sint16 value;
        std::vector<std::string> keys;
    } steps[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 10000, {}}, // a little: nothing
        {SDL_CONTROLLER_AXIS_LEFTX, 20000, {"+201"}}, // over half-way: right
        {SDL_CONTROLLER_AXIS_LEFTX, 12000, {}}, // easing off: still held
        {SDL_CONTROLLER_AXIS_LEFTX, 30000, {}}, // no second press
        {SDL_CONTROLLER_AXIS_LEFTX, -32768, {"-201", "+200"}}, // flung across: right up, left down
        {SDL_CONTROLLER_AXIS_LEFTX, -3000, {"-200"}}, // back near the middle
        {SDL_CONTROLLER_AXIS_LEFTY, -25000, {"+202"}}, // pushed up reads negative
        {SDL_CONTROLLER_AXIS_LEFTY, 0, {"-202"}}, {SDL_CONTROLLER_AXIS_LEFTY, 32767, {"+203"}},
        {SDL_CONTROLLER_AXIS_LEFTY, 100, {"-203"}},
        {SDL_CONTROLLER_AXIS_RIGHTX, 32767, {}}, // the other stick and the triggers
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, {}}, // are not arrows
    };
    for (const Step& s : steps) {
        seen.clear();
        pushAxis(s.axis, s.value);
        pump();
        EXPECT_EQ(seen, s.keys) << int(s.axis) << " " << s.value;
    }
}

TEST_F(GamepadTest, APadPluggedInWhilePlayingWorksAndUnpluggingReleasesWhatItHeld)
{
    EXPECT_EQ(events->padCount(), 0);
    const int device = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    pump();
    ASSERT_EQ(events->padCount(), 1);

    SDL_Joystick* stick = SDL_JoystickOpen(device); // the test's own hand on the same pad
    ASSERT_TRUE(stick) << SDL_GetError();
    const SDL_JoystickID instance = SDL_JoystickInstanceID(stick);
    ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1), 0);
    pump();
    ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0), 0);
    pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"+9", "-9"}));

    // Pulled out with the D-pad and the stick held: both arrows come up.
    seen.clear();
    ASSERT_EQ(SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 32767), 0);
    pump();
    std::sort(seen.begin(), seen.end()); // SDL reports axes before buttons
    EXPECT_EQ(seen, (std::vector<std::string>{"+200", "+203"}));
    SDL_JoystickClose(stick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
    pump();
    EXPECT_EQ(events->padCount(), 0);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"+200", "+203", "-200", "-203"}));

    // A stray event of the gone pad changes nothing.
    seen.clear();
    pushButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false, instance);
    pump();
    EXPECT_TRUE(seen.empty());
}

} // namespace
