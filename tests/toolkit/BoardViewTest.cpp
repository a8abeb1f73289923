// The board view's pixels: the segments of a drawn path (through the cell centres, pulled off
// the screen's edge where they run along the ring) and the one lifetime of a path on screen.
#include "toolkit/cBoardView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The board's origin on an 800 x 480 screen: 840 x 480 pixels of cells, centred, 15 up.
constexpr int OX = -20, OY = 15;

int cx(int col)
{
    return OX + 60 * col + 30;
}
int cy(int row)
{
    return OY + 60 * row + 30;
}

} // namespace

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
        lines.show(c.points, OX, OY);
        EXPECT_EQ(lines.shown(), !c.want.empty());
        EXPECT_EQ(std::vector<cPathSegment>(lines.segments().begin(), lines.segments().end()), c.want);
    }
}

TEST(BoardView, APathLivesTwentyOneFramesAndAReplacingOneKeepsTheFirstOnesTime)
{
    const std::vector<cPathPoint> first{{2, 1}, {1, 1}}, second{{5, 3}, {5, 4}};
    cPathLines lines;
    EXPECT_FALSE(lines.tick()) << "nothing shown, nothing to end";
    lines.show(first, OX, OY);
    for (int frame = 1; frame <= cPathLines::LIFETIME_FRAMES; ++frame) {
        ASSERT_FALSE(lines.tick()) << "frame " << frame;
        if (frame == 10)
            lines.show(second, OX, OY); // a second pair within the first one's time
    }
    EXPECT_EQ(lines.segments().front(), (cPathSegment{cx(5), cy(3), cx(5), cy(4)}));
    EXPECT_TRUE(lines.tick()) << "gone after its 21 frames";
    EXPECT_FALSE(lines.shown());

    // The opponent's path starts its time afresh with each pair.
    lines.show(first, OX, OY);
    for (int frame = 1; frame <= 15; ++frame)
        lines.tick();
    lines.show(second, OX, OY);
    lines.restart();
    for (int frame = 1; frame <= cPathLines::LIFETIME_FRAMES; ++frame)
        ASSERT_FALSE(lines.tick()) << "frame " << frame;
    EXPECT_TRUE(lines.tick());
}
