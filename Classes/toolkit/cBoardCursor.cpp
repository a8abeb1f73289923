// The board cursor.
#include "toolkit/cBoardCursor.h"

#include "board/cKovalo.h"

#include "engine/core/Clock.h"
#include "engine/core/Director.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Widget.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

// Lets keys play the board by turning them into injected touches, so the screen's touch handling
// also serves the keyboard. attach puts the cursor among the tiles and registers it as the key
// focus's area, whose callbacks then move it, press cells or tap buttons. A held cell is
// remembered in m_eTouchKey: key release or loss of focus, whichever comes first, ends the touch
// and clears it, and the other then finds nothing to do. Drawing reads the same row and column,
// and only while the focus is on this area.
eng::RefPtr<cBoardCursor> cBoardCursor::attach(
    cScreen* screen, const cBoardView& view, eng::Node* boardLayer, std::string hintButton, std::string pauseButton)
{
    if (!screen || !screen->keyFocus())
        return nullptr;
    eng::RefPtr<eng::ui::KeyFocus> focus(screen->keyFocus());
    auto cursor = eng::makeRef<cBoardCursor>(focus, view, std::move(hintButton), std::move(pauseButton));
    // Among the tiles' siblings, so that the markers above them are above the cursor too.
    (boardLayer ? boardLayer : screen)->addChild(cursor, Z);
    // The focus is handed a bare pointer here, which is why the destructor has to withdraw it.
    focus->setArea(cursor.get());
    return cursor;
}

// Keeps the view's address rather than a copy, so the cursor follows when the screen places its
// view again.
cBoardCursor::cBoardCursor(
    eng::RefPtr<eng::ui::KeyFocus> focus, const cBoardView& view, std::string hintButton, std::string pauseButton)
    : m_pFocus(std::move(focus))
    , m_pView(&view)
    , m_strHintButton(std::move(hintButton))
    , m_strPauseButton(std::move(pauseButton))
    , m_iRow(cKovalo::ROWS - 2) // the top-left cell of the playing area
    , m_iCol(1)
{
}

cBoardCursor::~cBoardCursor()
{
    // Members are destroyed after this body, so the focus still exists here even if the cursor
    // holds its last reference.
    if (m_pFocus)
        m_pFocus->removeArea(this);
}

// Clamps instead of wrapping: Left on column 0 stays on column 0.
void cBoardCursor::moveTo(int row, int col)
{
    m_iRow = std::clamp(row, 0, cKovalo::ROWS - 1);
    m_iCol = std::clamp(col, 0, cKovalo::COLS - 1);
}

bool cBoardCursor::isShown() const
{
    return m_pFocus && m_pFocus->getArea() == this && m_pFocus->isAreaFocused() && m_pFocus->isShowing();
}

eng::Vec2 cBoardCursor::cellCentre(int row, int col) const
{
    return {float(m_pView->centreX(col)), float(m_pView->centreY(row))};
}

eng::Vec2 cBoardCursor::areaCentre() const
{
    // Multiplying before halving keeps the half cell of an odd count: 7 columns would give 210,
    // not 180.
    return convertToWorldSpace({float(m_pView->originX() + cBoardView::CELL * cKovalo::COLS / 2),
        float(m_pView->originY() + cBoardView::CELL * cKovalo::ROWS / 2)});
}

void cBoardCursor::onAreaFocus(bool focused)
{
    // The key is cleared before the touch is injected, so its later release no longer matches and
    // cannot send a second end.
    if (!focused && m_eTouchKey != eng::KeyCode::None) {
        // Tab while a cell is held: the touch still ends where it began.
        m_eTouchKey = eng::KeyCode::None;
        eng::Director::getInstance().injectTouch(
            eng::TouchPhase::Ended, m_touchAt.x, m_touchAt.y, eng::ui::KeyFocus::TOUCH_ID);
    }
}

void cBoardCursor::onAreaKey(eng::KeyCode key, bool pressed)
{
    using eng::KeyCode;
    eng::Director& director = eng::Director::getInstance();
    if (key == KeyCode::Enter || key == KeyCode::Space) {
        // While one key holds a cell, repeated presses and the other key are ignored; only the key
        // that began the touch can end it.
        if (pressed && m_eTouchKey == KeyCode::None) {
            m_eTouchKey = key;
            // Stored in world space, because the arrows may move the cursor before the release and
            // the touch must end where it began.
            m_touchAt = convertToWorldSpace(cellCentre(m_iRow, m_iCol));
            director.injectTouch(eng::TouchPhase::Began, m_touchAt.x, m_touchAt.y, eng::ui::KeyFocus::TOUCH_ID);
        } else if (!pressed && key == m_eTouchKey) {
            m_eTouchKey = KeyCode::None;
            director.injectTouch(eng::TouchPhase::Ended, m_touchAt.x, m_touchAt.y, eng::ui::KeyFocus::TOUCH_ID);
        }
        return;
    }
    if (!pressed)
        return;
    switch (key) {
    case KeyCode::Left:
        moveTo(m_iRow, m_iCol - 1);
        break;
    case KeyCode::Right:
        moveTo(m_iRow, m_iCol + 1);
        break;
    case KeyCode::Up:
        // Rows count from the bottom, so Up adds one.
        moveTo(m_iRow + 1, m_iCol);
        break;
    case KeyCode::Down:
        moveTo(m_iRow - 1, m_iCol);
        break;
    default:
        break;
    }
}

void cBoardCursor::onShortcutKey(eng::KeyCode key, bool pressed)
{
    if (!pressed)
        return;
    if (key == eng::KeyCode::H)
        tapButton(m_strHintButton);
    else if (key == eng::KeyCode::P || key == eng::KeyCode::Pause)
        tapButton(m_strPauseButton);
}

void cBoardCursor::tapButton(const std::string& name)
{
    if (name.empty() || !m_pFocus)
        return;
    // Only what a finger could tap now: not a button under a dialog, nor a disabled one.
    for (eng::Node* n : m_pFocus->reachable()) {
        if (n->getName() != name)
            continue;
        // Size and centre are read before the first touch goes out, since that touch runs the
        // screen's own code.
        const eng::Size& s = n->getContentSize();
        const eng::Vec2 c = n->convertToWorldSpace({s.width / 2, s.height / 2});
        eng::Director& director = eng::Director::getInstance();
        director.injectTouch(eng::TouchPhase::Began, c.x, c.y, eng::ui::KeyFocus::TOUCH_ID);
        director.injectTouch(eng::TouchPhase::Ended, c.x, c.y, eng::ui::KeyFocus::TOUCH_ID);
        return;
    }
}

void cBoardCursor::draw(eng::Renderer& renderer, const eng::Affine& world)
{
    if (!isShown())
        return;
    // Four corner brackets just outside the cell: beyond the 64-pixel selection frame, so the
    // frame and the hint blink stay whole; bright white over a dark rim, glowing softly blue.
    const eng::Vec2 c = cellCentre(m_iRow, m_iCol);
    // With 60-pixel cells this is 36, and each arm runs from there back to 20 pixels from the
    // centre.
    const float half = cBoardView::CELL / 2.f + 6;
    const float arm = 16;
    const double seconds = static_cast<double>(eng::clock().nowMicros()) / 1e6;
    // Maps the sine to 0..1 over a 1.2 second cycle: 0 gives a white line, 1 gives red 0.55 and
    // green 0.86 with full blue.
    const float glow = 0.5f + 0.5f * static_cast<float>(std::sin(seconds * 2 * std::numbers::pi / 1.2));
    const eng::Color4F rim{40 / 255.f, 28 / 255.f, 20 / 255.f, 1};
    const eng::Color4F line{1 - 0.45f * glow, 1 - 0.14f * glow, 1, 1};
    // The rim pass covers all corners before the line pass; otherwise the second arm's rim would
    // paint over the first arm's line where they meet.
    for (const auto& [radius, colour] : {std::pair{4.5f, rim}, std::pair{2.5f, line}})
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) {
                const eng::Vec2 corner{c.x + sx * half, c.y + sy * half};
                renderer.drawSegment(world.apply(corner), world.apply({corner.x - sx * arm, corner.y}), radius, colour);
                renderer.drawSegment(world.apply(corner), world.apply({corner.x, corner.y - sy * arm}), radius, colour);
            }
}
