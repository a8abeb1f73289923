// The key focus of the engine: which buttons keys reach, Tab and arrow moves, Enter and Space
// pressing exactly as a tap, a dialog panel taking the focus, the mark, and an area (the board
// cursor's place) in the Tab order.
#include "engine/ui/KeyFocus.h"
#include "engine/backend/headless/Harness.h"
#include "engine/core/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/LayoutReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace eng;
using namespace eng::ui;

// Three live buttons in a column and one at the bottom left, a disabled and a hidden one, a
// check box, and a hidden dialog panel that swallows touches, with two buttons of its own.
constexpr const char* kLayout = R"({"version": 1, "root": {"type": "Layout", "name": "root", "size": [800, 480],
  "children": [
    {"type": "Button", "name": "btnA", "normal": "btn_small_green.png", "position": [400, 330]},
    {"type": "Button", "name": "btnB", "normal": "btn_small_blue.png", "position": [400, 230]},
    {"type": "Button", "name": "btnOff", "normal": "btn_small_red.png", "position": [400, 130], "enabled": false},
    {"type": "Button", "name": "btnHidden", "normal": "btn_small_red.png", "position": [600, 130], "visible": false},
    {"type": "Button", "name": "btnC", "normal": "btn_round_back.png", "position": [120, 50]},
    {"type": "CheckBox", "name": "cbSound", "box": "button_sound_off.png", "cross": "button_sound.png",
     "position": [700, 50]},
    {"type": "Layout", "name": "pnDialog", "size": [800, 480], "touchEnabled": true, "visible": false,
     "backgroundColor": [0, 0, 0], "backgroundOpacity": 150, "zOrder": 10,
     "children": [
       {"type": "Button", "name": "btnYes", "normal": "btn_small_green.png", "position": [300, 150]},
       {"type": "Button", "name": "btnNo", "normal": "btn_small_red.png", "position": [500, 150]}]}]}})";

/// Records what an area is told.
struct FakeArea : KeyFocus::Area {
    std::vector<std::string> seen;
    void onAreaFocus(bool focused) override { seen.push_back(focused ? "focus" : "blur"); }
    void onAreaKey(KeyCode key, bool pressed) override
    {
        seen.push_back((pressed ? "+" : "-") + std::to_string(toInt(key)));
    }
    void onShortcutKey(KeyCode key, bool pressed) override
    {
        if (pressed)
            seen.push_back("shortcut " + std::to_string(toInt(key)));
    }
    Vec2 areaCentre() const override { return {200, 420}; } // clear of the buttons
};

class KeyFocusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = LayoutReader::loadFromString(kLayout, "keys.json");
        ASSERT_TRUE(m_root);
        RefPtr<Scene> scene = Scene::create();
        scene->addChild(m_root);
        m_focus = KeyFocus::create();
        scene->addChild(m_focus, 100000);
        for (const char* name : {"btnA", "btnB", "btnC", "btnYes", "btnNo"})
            findByName(m_root.get(), name)->addTouchEventListener([this](Widget* w, TouchEventType t) {
                if (t == TouchEventType::Ended)
                    pressed.push_back(w->getName());
            });
        h.runScene(scene);
    }
    void TearDown() override
    {
        if (m_focus)
            m_focus->removeArea(m_focus->getArea()); // the test's area is gone already
    }

    /// A key pressed and released, and the frame in which the touch it makes is dispatched.
    void key(KeyCode k)
    {
        h.key(k);
        h.step(1);
    }
    std::string focusedName() const
    {
        const Node* n = m_focus->focused();
        return n ? n->getName() : "(none)";
    }
    std::vector<std::string> reachableNames() const
    {
        std::vector<std::string> names;
        for (const Node* n : m_focus->reachable())
            names.push_back(n->getName());
        return names;
    }
    Widget* widget(const char* name) const { return findByName(m_root.get(), name); }
    /// Bounds of the segments drawn in the last frame (the mark), or an empty rect.
    Rect markBounds()
    {
        const auto segments = h.renderer().segments();
        if (segments.empty())
            return {};
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const auto& s : segments)
            for (Vec2 p : {s.from, s.to}) {
                x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
            }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    Harness h;
    RefPtr<Widget> m_root;
    RefPtr<KeyFocus> m_focus;
    std::vector<std::string> pressed;
};

TEST_F(KeyFocusTest, TabGoesRoundTheReachableButtonsInLayoutOrder)
{
    EXPECT_EQ(reachableNames(), (std::vector<std::string>{"btnA", "btnB", "btnC", "cbSound"}));
    EXPECT_FALSE(Director::getInstance().isKeyboardNavigation());

    key(KeyCode::Tab); // the first key only shows where the focus is
    EXPECT_TRUE(Director::getInstance().isKeyboardNavigation());
    EXPECT_EQ(focusedName(), "btnA");
    std::vector<std::string> visited;
    for (int i = 0; i < 4; ++i) {
        key(KeyCode::Tab);
        visited.push_back(focusedName());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"btnB", "btnC", "cbSound", "btnA"}));
    key(KeyCode::BackTab);
    EXPECT_EQ(focusedName(), "cbSound");

    // A button that becomes disabled drops out; the focus on it goes to the first.
    key(KeyCode::BackTab);
    key(KeyCode::BackTab);
    EXPECT_EQ(focusedName(), "btnB");
    widget("btnB")->setEnabled(false);
    EXPECT_EQ(focusedName(), "btnA");
    EXPECT_TRUE(pressed.empty()); // moving presses nothing
}

TEST_F(KeyFocusTest, ArrowsGoToTheNearestButtonThatWayElseOnInTabOrder)
{
    key(KeyCode::Down); // shows btnA
    struct Step {
        KeyCode key;
        const char* to;
    } steps[] = {
        {KeyCode::Down, "btnB"}, // straight below
        {KeyCode::Down, "btnC"}, // the only one lower, far to the side
        {KeyCode::Right, "cbSound"}, // across the bottom
        {KeyCode::Up, "btnB"}, // up and to the left: the nearer of the two
        {KeyCode::Up, "btnA"}, {KeyCode::Up, "cbSound"}, // nothing above: back one in Tab order, round the start
        {KeyCode::Right, "btnA"}, // nothing to the right: on one, round the end
        {KeyCode::Left, "btnC"}, // down and to the left is all there is
    };
    for (const Step& s : steps) {
        key(s.key);
        EXPECT_EQ(focusedName(), s.to) << toInt(s.key);
    }
}

TEST_F(KeyFocusTest, EnterAndSpacePressTheFocusedButtonAsATapDoes)
{
    std::vector<TouchEventType> phases;
    widget("btnB")->addTouchEventListener([&](Widget*, TouchEventType t) { phases.push_back(t); });
    key(KeyCode::Tab);
    key(KeyCode::Tab);
    ASSERT_EQ(focusedName(), "btnB");

    // Held down, the button shows pressed; released, it acts.
    Director::getInstance().injectKey(KeyCode::Enter, true);
    h.step(2);
    EXPECT_TRUE(widget("btnB")->isHighlighted());
    Director::getInstance().injectKey(KeyCode::Enter, false);
    h.step(2);
    EXPECT_FALSE(widget("btnB")->isHighlighted());
    EXPECT_EQ(phases, (std::vector<TouchEventType>{TouchEventType::Began, TouchEventType::Ended}));

    // A check box toggles with Space as with a tap; the key's touch keeps keyboard navigation on.
    auto* box = findByName<CheckBox>(m_root.get(), "cbSound");
    const bool before = box->isSelected();
    key(KeyCode::Tab);
    key(KeyCode::Tab);
    ASSERT_EQ(focusedName(), "cbSound");
    key(KeyCode::Space);
    EXPECT_NE(box->isSelected(), before);
    EXPECT_TRUE(Director::getInstance().isKeyboardNavigation());

    // Keys that are not the focus's reach nothing.
    key(KeyCode::H);
    key(KeyCode::Back);
    EXPECT_TRUE(pressed.empty());
}

TEST_F(KeyFocusTest, ADialogPanelTakesTheFocusAndGivesItBack)
{
    key(KeyCode::Tab);
    key(KeyCode::Tab);
    ASSERT_EQ(focusedName(), "btnB");

    widget("pnDialog")->setVisible(true);
    EXPECT_EQ(reachableNames(), (std::vector<std::string>{"btnYes", "btnNo"}));
    EXPECT_EQ(focusedName(), "btnYes");
    key(KeyCode::Right);
    EXPECT_EQ(focusedName(), "btnNo");
    key(KeyCode::Enter);
    EXPECT_EQ(pressed, (std::vector<std::string>{"btnNo"}));

    widget("pnDialog")->setVisible(false);
    EXPECT_EQ(focusedName(), "btnB");
    key(KeyCode::Tab);
    EXPECT_EQ(focusedName(), "btnC");
}

TEST_F(KeyFocusTest, TheMarkShowsOnlyAfterAKeyAndGoesWithATouch)
{
    h.step(1);
    EXPECT_TRUE(h.renderer().segments().empty()); // a mouse player sees nothing new

    key(KeyCode::Tab);
    const Rect box = widget("btnA")->getWorldBoundingBox();
    const Rect mark = markBounds();
    EXPECT_NEAR(mark.minX(), box.minX() - 6, 1);
    EXPECT_NEAR(mark.maxX(), box.maxX() + 6, 1);
    EXPECT_NEAR(mark.minY(), box.minY() - 6, 1);
    EXPECT_NEAR(mark.maxY(), box.maxY() + 6, 1);

    // A touch ends keyboard navigation, and still does what it touched.
    ASSERT_TRUE(h.tap("btnC"));
    EXPECT_FALSE(Director::getInstance().isKeyboardNavigation());
    EXPECT_TRUE(h.renderer().segments().empty());
    EXPECT_EQ(pressed, (std::vector<std::string>{"btnC"}));

    // A disabled focus takes no keys.
    m_focus->setEnabled(false);
    key(KeyCode::Tab);
    EXPECT_FALSE(Director::getInstance().isKeyboardNavigation());
}

TEST_F(KeyFocusTest, AnAreaComesFirstInTheTabOrderAndTakesTheArrowsWhileFocused)
{
    FakeArea area;
    m_focus->setArea(&area);
    EXPECT_TRUE(m_focus->isAreaFocused());
    EXPECT_EQ(m_focus->focused(), nullptr);

    key(KeyCode::Left); // shows: nothing moves
    key(KeyCode::Left);
    key(KeyCode::Enter);
    key(KeyCode::H); // a shortcut reaches the area wherever the focus is
    key(KeyCode::Tab); // on to the first button
    EXPECT_EQ(focusedName(), "btnA");
    key(KeyCode::Down);
    EXPECT_EQ(focusedName(), "btnB");
    key(KeyCode::H);
    key(KeyCode::Tab);
    key(KeyCode::Tab);
    key(KeyCode::Tab); // past the last button: back to the area
    EXPECT_TRUE(m_focus->isAreaFocused());
    key(KeyCode::BackTab);
    EXPECT_EQ(focusedName(), "cbSound");
    EXPECT_EQ(area.seen,
        (std::vector<std::string>{
            "focus", "+200", "-200", "+9", "-9", "shortcut 72", "blur", "shortcut 72", "focus", "blur"}));
    EXPECT_TRUE(pressed.empty());
}

TEST_F(KeyFocusTest, ADialogOverTheAreaTakesTheKeysUntilItGoes)
{
    FakeArea area;
    m_focus->setArea(&area);
    key(KeyCode::Tab); // shows; the area has the focus
    widget("pnDialog")->setVisible(true);
    EXPECT_TRUE(m_focus->isAreaCovered());
    EXPECT_FALSE(m_focus->isAreaFocused());
    EXPECT_EQ(focusedName(), "btnYes");
    key(KeyCode::Tab); // round the dialog's two buttons only
    EXPECT_EQ(focusedName(), "btnNo");
    key(KeyCode::Tab);
    EXPECT_EQ(focusedName(), "btnYes");
    key(KeyCode::Left); // the arrows work the dialog, not the area
    key(KeyCode::Enter);
    EXPECT_EQ(pressed, (std::vector<std::string>{"btnNo"}));

    widget("pnDialog")->setVisible(false);
    EXPECT_TRUE(m_focus->isAreaFocused());
    key(KeyCode::Left);
    EXPECT_EQ(area.seen, (std::vector<std::string>{"focus", "+200", "-200"}));
}

} // namespace
