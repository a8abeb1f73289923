// cBoardCursor: the board played with keys or a gamepad. A cell of the board (the empty ring
// included, so every tile can be reached) is the cursor's; the arrow keys move it one cell at a
// time, and Enter or Space touches that cell exactly as a click there does (its press and release
// become a touch's began and ended at the cell's centre). H uses the hint item and P or the pause
// key (a gamepad's Start) pauses, both by tapping the screen's own buttons, so the screen's code
// runs as for a tap; Escape already pauses through the screen's back key.
//
// A play scene only wires it: cBoardCursor::attach(this, m_view) in its init (the battle scene
// names the layer its tiles are on, and has no hint item). The cursor is the key
// focus's area (KeyFocus::Area): it holds the keys when the screen opens, Tab takes the focus on
// to the screen's buttons and round again to the board. It is drawn as four bright corners just
// outside the cell, over the tiles and under the selection and hint markers, so it never hides
// them; like every focus mark it shows only while the player uses keys.
#pragma once

#include "app/cScreen.h"
#include "toolkit/cBoardView.h"

#include "engine/core/Input.h"
#include "engine/core/Node.h"
#include "engine/ui/KeyFocus.h"

#include <string>

class cBoardCursor : public eng::Node, public eng::ui::KeyFocus::Area {
public:
    /// Over the tiles (z up to 98), under the markers and effects (z 100).
    static constexpr int Z = 99;

    /// Adds a cursor over the board that `view` places (the screen's own view, which must
    /// outlive the cursor) and makes it the area of the screen's key focus. `boardLayer` is the
    /// node the tiles are children of (the screen itself when nullptr); the cursor joins it at z Z. `hintButton` and
    /// `pauseButton` name the buttons that H and P tap; an empty name leaves the key unused. nullptr when the screen
    /// has no key focus.
    static eng::RefPtr<cBoardCursor> attach(cScreen* screen, const cBoardView& view, eng::Node* boardLayer = nullptr,
        std::string hintButton = "btnHintItem", std::string pauseButton = "btnPause");
    ~cBoardCursor() override;

    /// The cell under the cursor: row 0 at the bottom, column 0 at the left, ring included.
    int getRow() const { return m_iRow; }
    int getCol() const { return m_iCol; }
    /// Puts the cursor on a cell (clamped to the board).
    void moveTo(int row, int col);
    /// Whether the cursor is drawn now.
    bool isShown() const;

    void onAreaFocus(bool focused) override;
    void onAreaKey(eng::KeyCode key, bool pressed) override;
    void onShortcutKey(eng::KeyCode key, bool pressed) override;
    /// The middle of the board: a dialog over it takes the keys while shown.
    eng::Vec2 areaCentre() const override;

    void draw(eng::Renderer& renderer, const eng::Affine& world) override;

private:
public:
    /// Use attach.
    cBoardCursor(
        eng::RefPtr<eng::ui::KeyFocus> focus, const cBoardView& view, std::string hintButton, std::string pauseButton);

private:
    /// The centre of a cell in the board layer's space (where the tiles are placed).
    eng::Vec2 cellCentre(int row, int col) const;
    /// Taps a button of the screen by name, as a finger would; nothing when it is not reachable.
    void tapButton(const std::string& name);

    /// Kept alive with the cursor, which must take itself out of it when it goes.
    eng::RefPtr<eng::ui::KeyFocus> m_pFocus;
    const cBoardView* m_pView;
    std::string m_strHintButton;
    std::string m_strPauseButton;
    int m_iRow;
    int m_iCol;
    /// The key holding a cell down, and the cell's centre where its touch went down.
    eng::KeyCode m_eTouchKey = eng::KeyCode::None;
    eng::Vec2 m_touchAt;
};
