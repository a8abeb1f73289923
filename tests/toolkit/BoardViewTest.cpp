// The board view's pixels: where the board stands on the visible area, the cell under a touch,
// the selection markers on the board engine's selected cells, the segments of a drawn path
// (through the cell centres, pulled off the screen's edge where they run along the ring) and the
// one lifetime of a path on screen.
#include "toolkit/cBoardView.h"

#include "board/cKovalo.h"
#include "common/BoardText.h"

#include "engine/core/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The board's origin on an 800 x 480 screen: 840 x 480 pixels of cells, centred, 15 up.
constexpr int OX = -20, OY = 15;

/// The screen point `offset` pixels from the origin, as a finger touches it.
float atX(float offset)
{
    return float(OX) + offset;
}
float atY(float offset)
{
    return float(OY) + offset;
}

using boardtext::setTiles;

int cx(int col)
{
    return OX + 60 * col + 30;
}
int cy(int row)
{
    return OY + 60 * row + 30;
}

} // namespace

TEST(BoardView, TheBoardIsCentredOnTheVisibleAreaFifteenPixelsUp)
{
    struct Case {
        float width, height;
        int originX, originY;
    };
    const Case cases[] = {
        {800, 480, -20, 15}, // the design screen: 20 px of the ring off each side
        {960.9f, 540.5f, (960 - 840) >> 1, ((540 - 480) >> 1) + 15}, // fractions of a pixel dropped
        {700, 780, -70, 165},
        {1920, 1080, 540, 315},
    };
    for (const Case& c : cases) {
        cBoardView view;
        view.placeOnScreen(c.width, c.height);
        EXPECT_EQ(view.originX(), c.originX) << c.width;
        EXPECT_EQ(view.originY(), c.originY) << c.height;
        EXPECT_EQ(view.cornerX(3), c.originX + 180);
        EXPECT_EQ(view.centreY(2), c.originY + 150);
    }
    const cBoardView design;
    EXPECT_EQ(design.originX(), OX) << "a view not placed yet stands on the design screen";
    EXPECT_EQ(design.originY(), OY);
}

TEST(BoardView, ATouchFindsTheCellUnderItAsFarAsACellOffTheBoard)
{
    struct Case {
        float x, y; ///< pixels from the origin
        int row, col;
    };
    const Case cases[] = {
        {210, 90, 1, 3}, // the centre of a cell
        {180, 60, 1, 3}, // its lower left corner
        {239.9f, 119.9f, 1, 3}, // just inside its upper right one
        {-10, 210, 3, 0}, // 10 px left of the origin is still the ring column 0
        {-59.9f, 210, 3, 0}, {-70, 210, 3, -1}, // left of the grid
        {210, -5, 0, 3}, // below the origin: row 0
        {840, 210, 3, 14}, // beyond the last column
        {210, 480, 8, 3}, // beyond the last row
        {810, 450, 7, 13}, // the ring corner
    };
    const cBoardView view;
    for (const Case& c : cases) {
        const cCellAt cell = view.cellAt(atX(c.x), atY(c.y));
        EXPECT_EQ(cell, (cCellAt{c.row, c.col})) << c.x << ", " << c.y;
    }
    cBoardView wide;
    wide.placeOnScreen(1100, 500);
    EXPECT_EQ(wide.cellAt(float(wide.centreX(5)), float(wide.centreY(4))), (cCellAt{4, 5}));
}

TEST(BoardView, TheMarkersStandOnTheSelectedCellsWhileTheyAreSelected)
{
    eng::ManualClock clock;
    eng::ScopedClock scoped{clock};
    cKovalo k{cRand48(3)};
    k.dealLevel(1);
    const cBoardView view;
    using Marker = cBoardView::Marker;
    const Marker none{};
    const Marker onCell13{OX + 60 * 3 + 30, OY + 60 * 1 + 30, true};

    setTiles(k, {"............", "............", "............", "............", ".....B......", "A.A..B......"});
    EXPECT_EQ(view.selectionMarkers(k), (std::array<Marker, 2>{none, none}));
    k.onTouchBegan({1, 3}); // the first tile
    EXPECT_EQ(view.selectionMarkers(k), (std::array<Marker, 2>{onCell13, none}));
    k.onTouchBegan({4, 4}); // an empty cell keeps it
    EXPECT_EQ(view.selectionMarkers(k), (std::array<Marker, 2>{onCell13, none}));
    k.onTouchBegan({1, 3}); // the selected tile again unselects it
    EXPECT_EQ(view.selectionMarkers(k), (std::array<Marker, 2>{none, none}));

    k.onTouchBegan({1, 1});
    EXPECT_TRUE(view.selectionMarkers(k)[0].shown);
    k.onTouchBegan({2, 6}); // a wrong pair: both go
    EXPECT_EQ(view.selectionMarkers(k), (std::array<Marker, 2>{none, none}));
    k.onTouchBegan({1, 1});
    k.onTouchBegan({1, 3}); // a pair taken: both go
    ASSERT_TRUE(k.m_touchTake && k.m_touchTake->taken);
    EXPECT_EQ(view.selectionMarkers(k), (std::array<Marker, 2>{none, none}));

    // A deal leaves no marker of the last board on the new one.
    k.onTouchBegan({1, 6});
    ASSERT_TRUE(view.selectionMarkers(k)[0].shown);
    k.m_iSel2Col = k.m_iSel2Row = 4;
    k.dealLevel(2);
    EXPECT_EQ(view.selectionMarkers(k), (std::array<Marker, 2>{none, none}));
}

TEST(BoardView, PathSegmentsJoinTheCellCentresAndKeepOffTheRing)
{
    struct Case {
        const char* name;
        std::vector<cPathPoint> points; ///< (column, row), the second tile first
        std::vector<cPathSegment> want;
    };
    const Case cases[] = {
        {"one segment inside", {{2, 1}, {1, 1}}, {{cx(2), cy(1), cx(1), cy(1)}}},
        {"one turn inside", {{6, 5}, {6, 2}, {3, 2}}, {{cx(6), cy(5), cx(6), cy(2)}, {cx(6), cy(2), cx(3), cy(2)}}},
        {"along row 7", {{12, 6}, {12, 7}, {1, 7}, {1, 6}},
            {{cx(12), cy(6) - 8, cx(12), cy(7) - 8}, {cx(12), cy(7) - 8, cx(1), cy(7) - 8},
                {cx(1), cy(7) - 8, cx(1), cy(6) - 8}}},
        {"along row 0", {{12, 1}, {12, 0}, {1, 0}, {1, 1}},
            {{cx(12), cy(1) + 8, cx(12), cy(0) + 8}, {cx(12), cy(0) + 8, cx(1), cy(0) + 8},
                {cx(1), cy(0) + 8, cx(1), cy(1) + 8}}},
        {"along column 13", {{12, 6}, {13, 6}, {13, 1}, {12, 1}},
            {{cx(12) - 8, cy(6), cx(13) - 8, cy(6)}, {cx(13) - 8, cy(6), cx(13) - 8, cy(1)},
                {cx(13) - 8, cy(1), cx(12) - 8, cy(1)}}},
        {"along column 0", {{1, 6}, {0, 6}, {0, 1}, {1, 1}},
            {{cx(1) + 8, cy(6), cx(0) + 8, cy(6)}, {cx(0) + 8, cy(6), cx(0) + 8, cy(1)},
                {cx(0) + 8, cy(1), cx(1) + 8, cy(1)}}},
        {"a turn at the ring corner (a battle map)", {{1, 0}, {0, 0}, {0, 1}},
            {{cx(1) + 8, cy(0) + 8, cx(0) + 8, cy(0) + 8}, {cx(0) + 8, cy(0), cx(0) + 8, cy(1)}}},
        {"no path", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cPathLines lines;
        lines.show(c.points, cBoardView());
        EXPECT_EQ(lines.shown(), !c.want.empty());
        EXPECT_EQ(std::vector<cPathSegment>(lines.segments().begin(), lines.segments().end()), c.want);
    }
}

TEST(BoardView, APathLivesTwentyOneFramesAndAReplacingOneKeepsTheFirstOnesTime)
{
    const std::vector<cPathPoint> first{{2, 1}, {1, 1}}, second{{5, 3}, {5, 4}};
    const cBoardView view;
    cPathLines lines;
    EXPECT_FALSE(lines.tick()) << "nothing shown, nothing to end";
    lines.show(first, view);
    for (int frame = 1; frame <= cPathLines::LIFETIME_FRAMES; ++frame) {
        ASSERT_FALSE(lines.tick()) << "frame " << frame;
        if (frame == 10)
            lines.show(second, view); // a second pair within the first one's time
    }
    EXPECT_EQ(lines.segments().front(), (cPathSegment{cx(5), cy(3), cx(5), cy(4)}));
    EXPECT_TRUE(lines.tick()) << "gone after its 21 frames";
    EXPECT_FALSE(lines.shown());

    // The opponent's path starts its time afresh with each pair.
    lines.show(first, view);
    for (int frame = 1; frame <= 15; ++frame)
        lines.tick();
    lines.show(second, view);
    lines.restart();
    for (int frame = 1; frame <= cPathLines::LIFETIME_FRAMES; ++frame)
        ASSERT_FALSE(lines.tick()) << "frame " << frame;
    EXPECT_TRUE(lines.tick());
}
