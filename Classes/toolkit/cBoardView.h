// Where a board stands on screen and what a play scene draws over its tiles: the board's origin
// (centred on the visible area), the cells' corners and centres, the cell under a touch, the
// selection markers on the cells the board engine holds selected, and the paths of the pairs
// taken (the player's and the opponent's), each with the one lifetime every path has. Pixels
// only: the scenes draw what it gives; the board's rules know nothing of it.
#pragma once

#include "board/cBoard.h"

#include <array>
#include <span>

class cKovalo;

/// Where the cells of a board stand on screen. Both play scenes hold one, placed when they open.
class cBoardView {
public:
    static constexpr int CELL = 60; ///< pixels per cell side
    /// Pixels a path segment in the ring is pulled toward the board.
    static constexpr int RING_PULL = 8;
    /// Pixels the board stands above the middle of the visible area.
    static constexpr int RAISE = 15;

    /// A selection marker: the centre of the selected cell on screen, shown while it is selected.
    struct Marker {
        int x = -1;
        int y = -1;
        bool shown = false;
        bool operator==(const Marker&) const = default;
    };

    /// A view of a board placed on the 800 x 480 design screen.
    cBoardView() { placeOnScreen(800, 480); }

    /// Centres the board on a visible area of `width` x `height` design pixels (their fractions
    /// dropped), RAISE pixels up; a play scene calls it when it opens, since the window may have
    /// changed shape since the board was dealt.
    void placeOnScreen(float width, float height);

    /// Screen x of the left edge of column 0, and screen y of the bottom edge of row 0.
    int originX() const { return m_iOriginX; }
    int originY() const { return m_iOriginY; }
    /// The lower left corner of a cell on screen, where its tile's picture stands.
    int cornerX(int col) const { return m_iOriginX + CELL * col; }
    int cornerY(int row) const { return m_iOriginY + CELL * row; }
    /// The centre of a cell on screen.
    int centreX(int col) const { return cornerX(col) + CELL / 2; }
    int centreY(int row) const { return cornerY(row) + CELL / 2; }

    /// The cell under the screen point (x, y): the offset from the origin in whole pixels
    /// (toward zero), divided by the cell size (toward zero), so up to a cell's width left of or
    /// below the board still counts as column or row 0. The cell may lie off the grid.
    cCellAt cellAt(float x, float y) const;

    /// The markers of the board engine's two selected cells.
    std::array<Marker, 2> selectionMarkers(const cKovalo& board) const;

    /// The view of the board on show: the board screen of the running scene's, else a view
    /// placed on the visible area now, as a play scene opening now would place it.
    static cBoardView onShow();

private:
    int m_iOriginX = 0;
    int m_iOriginY = 0;
};

/// One segment of a drawn path, in screen pixels.
struct cPathSegment {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const cPathSegment&) const = default;
};

/// A path on screen: the segments of the last pair's path and the frames it has been shown.
class cPathLines {
public:
    /// A path goes once it has been shown for this many frames.
    static constexpr int LIFETIME_FRAMES = 21;

    /// Shows the path of `points` (2..4 points, the second tile first, as cBoard::path gives
    /// them) over the board where `view` places it: segment k joins point k and point k + 1
    /// through the cell centres. A segment along the ring is pulled toward the board so that it
    /// is not drawn on the screen's edge. The frames keep counting: a path shown over one still
    /// on screen goes when the first one would.
    void show(std::span<const cPathPoint> points, const cBoardView& view);
    /// Counts the frames from now, as for a path shown for the first time.
    void restart() { m_frames = 0; }
    void hide()
    {
        m_count = 0;
        m_frames = 0;
    }
    bool shown() const { return m_count > 0; }
    std::span<const cPathSegment> segments() const { return {m_segments.data(), static_cast<size_t>(m_count)}; }
    /// One frame passed: true when the path has now lived out its lifetime (it is hidden then).
    bool tick();

private:
    std::array<cPathSegment, 3> m_segments{};
    int m_count = 0;
    int m_frames = 0;
};

/// A screen that shows a board (both play scenes): the view that places it. Whatever finds the
/// screen on show (the board cursor, scripted play, tests) reaches the board's cells through it.
class cBoardScreen {
public:
    virtual ~cBoardScreen() = default;
    virtual const cBoardView& boardView() const = 0;
};
