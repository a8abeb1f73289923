// KeyFocus: works the buttons on screen with keys. Added on top of a screen, it keeps one of the
// buttons a tap could reach as the focus and draws a mark around it:
//
//   - Tab and Shift+Tab (BackTab) go to the next and the previous button in layout order (the
//     depth-first order of the widget tree), round at the ends;
//   - the arrow keys go to the nearest button in that direction; with none there, Down and Right
//     go on like Tab and Up and Left like Shift+Tab, so every button is reachable with any arrow;
//   - Enter and Space press the focused button: the key's press and release become a touch's
//     began and ended at the button's centre, so the button acts exactly as when tapped.
//
// Reachable means what a tap reaches: enabled, touch-enabled buttons, check boxes and text fields
// of the scene whose centre is not covered by another widget that would take the touch. A dialog
// panel that swallows touches therefore takes the focus while it is shown; when it goes, the
// button that had the focus before gets it back.
//
// The mark shows only while the Director is in keyboard navigation, which the first navigation key
// turns on and the next touch turns off, so mouse and touch players see no change.
//
// One part of a screen that is not a button may take the arrow keys instead (the board cursor of
// a play scene): it is an Area, first in the Tab order, and holds the focus when the screen opens.
#pragma once

#include "engine/core/Input.h"
#include "engine/core/Node.h"
#include "engine/core/Types.h"

#include <string>
#include <vector>

namespace eng::ui {

class KeyFocus : public Node {
public:
    /// Id of the touches the focus (and an area) make, so that they do not end keyboard
    /// navigation as a player's touch does.
    static constexpr int TOUCH_ID = 0x4b46;

    /// A part of the screen that takes the arrow keys while it has the focus.
    class Area {
    public:
        virtual ~Area() = default;
        /// The area gains (true) or loses (false) the focus.
        virtual void onAreaFocus(bool focused) = 0;
        /// An arrow, Enter or Space while the area has the focus.
        virtual void onAreaKey(KeyCode key, bool pressed) = 0;
        /// Any other key except Tab and Shift+Tab, whoever has the focus (shortcuts).
        virtual void onShortcutKey(KeyCode key, bool pressed) = 0;
        /// The middle of the area on the design area. While a widget that takes touches (a
        /// dialog panel) covers it, the buttons in front have the keys, and the area gets them
        /// back when it is uncovered.
        virtual Vec2 areaCentre() const = 0;
    };

    static RefPtr<KeyFocus> create();
    KeyFocus();

    /// A disabled focus takes no keys and draws nothing.
    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }

    /// Installs the area (not owned: it must be removed, with nullptr, before it goes away). The
    /// area gets the focus.
    void setArea(Area* area);
    Area* getArea() const { return m_area; }
    /// Forgets `area` without telling it (its destructor calls this).
    void removeArea(const Area* area)
    {
        if (m_area == area)
            m_area = nullptr, m_onArea = false;
    }
    /// Whether the area holds the focus (rather than a button) and is not covered.
    bool isAreaFocused() const;
    /// Whether a widget that takes touches covers the area's centre.
    bool isAreaCovered() const;
    /// Whether marks are to be shown now: keyboard navigation is on and the focus is enabled.
    bool isShowing() const;

    /// The buttons a key can reach now, in layout order.
    std::vector<Node*> reachable() const;
    /// The button that has the focus now (the remembered one when still reachable, else the one
    /// it had before a dialog covered it, else the first reachable); nullptr when the area has the
    /// focus or nothing is reachable.
    Node* focused() const;

    /// Names of the screen's default buttons, first choice first: the first Enter of a screen
    /// presses the first of them that is reachable, instead of only showing the mark.
    void setDefaultButtons(std::vector<std::string> names) { m_defaults = std::move(names); }
    /// The first reachable default button, or nullptr.
    Node* reachableDefault() const;

    /// Handles one key as the focus does (the key listener calls it); true when it used the key.
    bool handleKey(KeyCode key, bool pressed);

    void draw(Renderer& renderer, const Affine& world) override;

private:
    enum class Move { Next, Previous, Left, Right, Up, Down };

    void move(Move how);
    /// Gives the focus to `node`, or to the area for nullptr.
    void focusNode(Node* node);
    void press(bool pressed);
    /// Remembers a button that lost the focus to a covering dialog.
    void rememberFocus();

    RefPtr<Node> m_focused;
    /// Buttons that had the focus before a dialog covered them, latest last.
    std::vector<RefPtr<Node>> m_covered;
    Area* m_area = nullptr;
    bool m_onArea = false;
    bool m_enabled = true;
    /// The key holding a button down, and where its touch went down.
    bool m_pressing = false;
    KeyCode m_pressKey = KeyCode::None;
    /// The key whose press turned keyboard navigation on (its release does nothing).
    KeyCode m_showingKey = KeyCode::None;
    Vec2 m_pressAt;
    std::vector<std::string> m_defaults;
};

} // namespace eng::ui
