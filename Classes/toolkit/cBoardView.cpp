// The segments of a drawn path and its lifetime.
#include "toolkit/cBoardView.h"

#include <algorithm>

namespace {

/// The pull of a segment end in the ring toward the board: +8 on the low edge (row or column 0),
/// -8 on the high one, none inside.
int pull(int value, int high)
{
    return value == 0 ? cBoardView::RING_PULL : (value == high ? -cBoardView::RING_PULL : 0);
}

} // namespace

void cPathLines::show(std::span<const cPathPoint> points, int originX, int originY)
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
        m_segments[static_cast<size_t>(k)]
            = cPathSegment{cBoardView::centreX(originX, a.m_iCol) + dx, cBoardView::centreY(originY, a.m_iRow) + dy,
                cBoardView::centreX(originX, b.m_iCol) + dx, cBoardView::centreY(originY, b.m_iRow) + dy};
    }
}

bool cPathLines::tick()
{
    if (!shown() || ++m_frames <= LIFETIME_FRAMES)
        return false;
    hide();
    return true;
}
