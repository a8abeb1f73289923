// The board's place on screen, the cell under a touch, the selection markers, and the segments
// of a drawn path with its lifetime.
#include "toolkit/cBoardView.h"

#include "board/cKovalo.h"

#include "engine/core/Director.h"
#include "engine/core/Scene.h"

#include <algorithm>

namespace {

/// The pull of a segment end in the ring toward the board: +8 on the low edge (row or column 0),
/// -8 on the high one, none inside.
int pull(int value, int high)
{
    return value == 0 ? cBoardView::RING_PULL : (value == high ? -cBoardView::RING_PULL : 0);
}

} // namespace

void cBoardView::placeOnScreen(float width, float height)
{
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    m_iOriginY = ((h - CELL * cBoard::ROWS) >> 1) + RAISE;
    m_iOriginX = (w - CELL * cBoard::COLS) >> 1;
}

cCellAt cBoardView::cellAt(float x, float y) const
{
    const int dx = static_cast<int>(x - float(m_iOriginX));
    const int dy = static_cast<int>(y - float(m_iOriginY));
    return {dy / CELL, dx / CELL};
}

std::array<cBoardView::Marker, 2> cBoardView::selectionMarkers(const cKovalo& board) const
{
    const auto marker = [this](int col, int row) {
        return col == -1 ? Marker{} : Marker{centreX(col), centreY(row), true};
    };
    return {marker(board.m_iSel1Col, board.m_iSel1Row), marker(board.m_iSel2Col, board.m_iSel2Row)};
}

cBoardView cBoardView::onShow()
{
    eng::Director& director = eng::Director::getInstance();
    if (const eng::Scene* scene = director.getRunningScene())
        for (const auto& child : scene->getChildren())
            if (const auto* screen = dynamic_cast<const cBoardScreen*>(child.get()))
                return screen->boardView();
    cBoardView view;
    const eng::Size visible = director.getVisibleSize();
    view.placeOnScreen(visible.width, visible.height);
    return view;
}

void cPathLines::show(std::span<const cPathPoint> points, const cBoardView& view)
{
    constexpr int TOP = cBoard::ROWS - 1, RIGHT = cBoard::COLS - 1;
    const int count = static_cast<int>(std::min<size_t>(points.size(), 4));
    m_count = std::max(count - 1, 0);
    for (int k = 0; k < m_count; ++k) {
        const cPathPoint& a = points[static_cast<size_t>(k)];
        const cPathPoint& b = points[static_cast<size_t>(k + 1)];
        // The first and last segments run from a tile to a turn: the turn decides. The middle
        // one is in the ring only when both its turns are on the same edge.
        int dx = 0, dy = 0;
        if (k == 1) {
            dx = a.m_iCol == b.m_iCol ? pull(a.m_iCol, RIGHT) : 0;
            dy = a.m_iRow == b.m_iRow ? pull(a.m_iRow, TOP) : 0;
        } else {
            const cPathPoint& turn = k == 0 ? b : a;
            dx = pull(turn.m_iCol, RIGHT);
            dy = pull(turn.m_iRow, TOP);
        }
        m_segments[static_cast<size_t>(k)] = cPathSegment{view.centreX(a.m_iCol) + dx, view.centreY(a.m_iRow) + dy,
            view.centreX(b.m_iCol) + dx, view.centreY(b.m_iRow) + dy};
    }
}

bool cPathLines::tick()
{
    if (!shown() || ++m_frames <= LIFETIME_FRAMES)
        return false;
    hide();
    return true;
}
