// Touch and key input: the events, the key codes and the listeners a node carries.
// Touches are dispatched one by one: listeners are asked front-most first; a listener whose
// onTouchBegan returns true claims the touch and gets its later phases; if it also swallows,
// no listener behind it sees the touch at all.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

#include <functional>

namespace eng {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

/// One finger (or the mouse). Locations are in design coordinates (origin bottom-left).
struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 previousLocation;
    /// Where the touch began.
    Vec2 startLocation;

    Vec2 getLocation() const { return location; }
    Vec2 getDelta() const { return location - previousLocation; }
};

/// Key codes. The back key (Android back, Escape on the desktop, a gamepad's B) is 6.
enum class KeyCode : int {
    None = 0,
    Menu = 5,
    Back = 6,
    Backspace = 7,
    Tab = 8,
    Enter = 9,
    Delete = 10,
    /// Shift+Tab: the focus moves backwards.
    BackTab = 11,
    /// The pause key, and a gamepad's Start: play scenes pause on it.
    Pause = 12,
    Space = 32,
    Digit0 = 48,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    A = 65,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Left = 200,
    Right = 201,
    Up = 202,
    Down = 203,
    Home = 204,
    End = 205,
    F1 = 210,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

constexpr int toInt(KeyCode k)
{
    return static_cast<int>(k);
}

class TouchListener : public Ref {
public:
    static RefPtr<TouchListener> create() { return makeRef<TouchListener>(); }

    /// Return true to claim the touch (and get moved/ended/cancelled).
    std::function<bool(const Touch&)> onTouchBegan;
    std::function<void(const Touch&)> onTouchMoved;
    std::function<void(const Touch&)> onTouchEnded;
    std::function<void(const Touch&)> onTouchCancelled;
    /// Whether a mouse pointer resting at this design point is over the node: the front-most
    /// node whose listener says so is the hovered one (Director::getHoveredNode). Unset: the
    /// pointer passes through.
    std::function<bool(Vec2)> onHover;

    /// A swallowing listener that claims a touch hides it from every listener behind it.
    void setSwallowTouches(bool on) { m_swallow = on; }
    bool isSwallowTouches() const { return m_swallow; }
    /// A disabled listener is skipped (its claimed touches still finish).
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

private:
    bool m_swallow = false;
    bool m_enabled = true;
};

class KeyListener : public Ref {
public:
    static RefPtr<KeyListener> create() { return makeRef<KeyListener>(); }

    std::function<void(KeyCode)> onKeyPressed;
    std::function<void(KeyCode)> onKeyReleased;

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

private:
    bool m_enabled = true;
};

} // namespace eng
