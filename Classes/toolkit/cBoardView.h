// What a play scene draws over a board besides its tiles: the centres of the cells on screen and
// the paths of the pairs taken (the player's and the opponent's), each with the one lifetime
// every path has. Pixels only: the scenes draw the segments it gives; the board's rules know
// nothing of it.
#pragma once

#include "board/cBoard.h"

#include <array>
#include <span>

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
    /// them) over a board whose cell (0, 0) has its bottom-left corner at (originX, originY):
    /// segment k joins point k and point k + 1 through the cell centres. A segment along the
    /// ring is pulled toward the board so that it is not drawn on the screen's edge. The frames
    /// keep counting: a path shown over one still on screen goes when the first one would.
    void show(std::span<const cPathPoint> points, int originX, int originY);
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

/// Where the cells of a board stand on screen.
struct cBoardView {
    static constexpr int CELL = 60; ///< pixels per cell side
    /// Pixels a path segment in the ring is pulled toward the board.
    static constexpr int RING_PULL = 8;

    /// The centre of column `col`, row `row` on a board whose cell (0, 0) has its bottom-left
    /// corner at (originX, originY).
    static int centreX(int originX, int col) { return originX + CELL * col + CELL / 2; }
    static int centreY(int originY, int row) { return originY + CELL * row + CELL / 2; }
};
