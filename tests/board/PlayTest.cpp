// The rules of play: touches, selections, pairs, slides and dead boards. What a pair is worth to
// the campaign and to a battle, and their clocks, are tested with the campaign and the battle.
#include "BoardFixture.h"

using namespace boardtest;

namespace {

// Drives the board through touches, update() and direct calls, then checks its fields and the
// sounds and saves recorded by host. setBoard takes six strings with the top row first, so the
// last string is row 1 and its first character is column 1. One tap selects a tile; the second
// does all the work of a pair in a single call: path, removal, score, shift, then the check for a
// won or dead board. A campaign level is won inside that touch but lost at the next update(). The
// timer tests install a ManualClock before they set m_iLastTick, so the elapsed time is exact.
const std::array<const char*, 6> DEAD_SQUARE_AND_PAIR
    = {"..........ZZ", "............", "............", "CAB.........", "BCA.........", "ABC........."};

using Sounds = std::vector<std::string>;

} // namespace

TEST_F(BoardTest, TouchesOffTheTilesChangeNothing)
{
    cKovalo& b = k();
    struct Case {
        int col, row;
        bool result;
    };
    const Case cases[] = {
        {0, 3, true}, // the ring column 0
        {-1, 3, true}, // left of the grid
        {3, 0, true}, {14, 3, false}, // beyond the last column
        {3, 8, false}, // beyond the last row
        {3, -1, true}, // below the grid
        {13, 7, true}, // the ring corner
        {5, 4, true}, // an empty playing cell
    };
    setBoard(b, {"............", "............", "............", "............", "............", "AA.........."});
    for (const Case& c : cases) {
        const auto before = boardText(b);
        EXPECT_EQ(b.onTouchBegan({c.row, c.col}), c.result) << c.col << "," << c.row;
        EXPECT_EQ(b.m_iTouchCol, c.col);
        EXPECT_EQ(b.m_iTouchRow, c.row);
        EXPECT_EQ(b.m_iSel1Col, -1);
        EXPECT_EQ(boardText(b), before);
    }
    EXPECT_TRUE(host.sounds.empty());
}

TEST_F(BoardTest, SelectingAndDeselectingATile)
{
    cKovalo& b = k();
    setBoard(b, {"............", "............", "............", "............", ".....B......", "A.A........."});
    EXPECT_TRUE(tap(b, 1, 3));
    EXPECT_EQ(b.m_arrMap[1][3]->m_iState, cCell::STATE_SELECTED);
    EXPECT_EQ(b.m_iSel1Col, 3);
    EXPECT_EQ(b.m_iSel1Row, 1);
    EXPECT_EQ(host.sounds, Sounds{"sounds/sfxSelectCard.wav"});

    tap(b, 4, 4); // an empty cell keeps the selection
    EXPECT_EQ(b.m_iSel1Col, 3);
    EXPECT_EQ(b.m_arrMap[1][3]->m_iState, cCell::STATE_SELECTED);

    tap(b, 1, 3); // the selected tile again: deselected without a sound
    EXPECT_EQ(b.m_arrMap[1][3]->m_iState, cCell::STATE_TILE);
    EXPECT_EQ(b.m_iSel1Col, -1);
    EXPECT_EQ(b.m_iSel1Row, -1);
    EXPECT_EQ(host.sounds.size(), 1u);
}

TEST_F(BoardTest, AWrongPairClearsBoth)
{
    cKovalo& b = k();
    setBoard(b, {"............", "............", "............", "............", ".....B......", "A.A..B......"});
    tap(b, 1, 1);
    tap(b, 2, 6);
    EXPECT_EQ(host.sounds, (Sounds{"sounds/sfxSelectCard.wav", "sounds/sfxWrong.wav"}));
    EXPECT_EQ(b.m_arrMap[1][1]->m_iState, cCell::STATE_TILE);
    EXPECT_EQ(b.m_arrMap[2][6]->m_iState, cCell::STATE_TILE);
    EXPECT_EQ(b.m_iSel1Col, -1);
    EXPECT_EQ(b.m_iSel2Col, -1);
    EXPECT_EQ(b.m_pPath, nullptr);
    ASSERT_TRUE(b.m_touchTake);
    EXPECT_FALSE(b.m_touchTake->taken);
    EXPECT_FALSE(b.m_touchTake->reshuffled);
    EXPECT_EQ(b.board().removed(), 72 - 4);
}

TEST_F(BoardTest, AMatchedPairIsRemovedAndDrawn)
{
    cKovalo& b = k();
    setBoard(b, {"A...........", "............", "............", "............", "............", "A..B.......B"});
    b.m_bHintShown = true;
    tap(b, 6, 1);
    tap(b, 1, 1);
    EXPECT_EQ(b.m_arrMap[6][1]->m_iState, cCell::STATE_EMPTY);
    EXPECT_EQ(b.m_arrMap[1][1]->m_iState, cCell::STATE_EMPTY);
    EXPECT_EQ(b.m_iPairCol1, 1);
    EXPECT_EQ(b.m_iPairRow1, 6);
    EXPECT_EQ(b.m_iPairCol2, 1);
    EXPECT_EQ(b.m_iPairRow2, 1);
    ASSERT_TRUE(b.m_touchTake);
    EXPECT_TRUE(b.m_touchTake->taken);
    EXPECT_EQ(b.m_touchTake->pair, (cPair{{6, 1}, {1, 1}})) << "the tiles the scene's bursts play on";
    EXPECT_EQ(b.m_iSel1Col, -1);
    EXPECT_EQ(b.m_iSel2Col, -1);
    EXPECT_EQ(b.board().removed(), 70);
    EXPECT_FALSE(b.m_bHintShown);
    ASSERT_NE(b.m_pPath, nullptr);
    EXPECT_EQ(b.m_iPathCount, 2);
    EXPECT_EQ(host.sounds, (Sounds{"sounds/sfxSelectCard.wav", "sounds/sfxEat.wav"}));
    // The remaining pair is the next hint.
    EXPECT_EQ(b.m_iHintCol1, 4);
    EXPECT_EQ(b.m_iHintCol2, 12);
}

TEST_F(BoardTest, ThePathDrawnIsTheOneFoundBeforeTheTilesSlid)
{
    cKovalo& b = k();
    setBoard(b, {"............", "............", "............", "............", "............", "A.A.B.....B."});
    b.board().setRule(2); // all slide right
    tap(b, 1, 1);
    tap(b, 1, 3);
    ASSERT_NE(b.m_pPath, nullptr);
    EXPECT_EQ(b.m_pPath[0].m_iCol, 3);
    EXPECT_EQ(b.m_pPath[1].m_iCol, 1);
    // The pair is reported where its tiles were, not where the row slid to, with the slide.
    ASSERT_TRUE(b.m_touchTake);
    EXPECT_EQ(b.m_touchTake->pair, (cPair{{1, 1}, {1, 3}}));
    EXPECT_EQ(b.m_touchTake->moveCount, 2);
    EXPECT_EQ(boardText(b)[5], "..........BB");
    EXPECT_FALSE(b.m_touchTake->cleared);
    tap(b, 1, 11);
    tap(b, 1, 12);
    ASSERT_TRUE(b.m_touchTake);
    EXPECT_TRUE(b.m_touchTake->cleared) << "the last pair clears the board after the shift";
    EXPECT_TRUE(b.isWin(b.m_arrMap));
}

TEST_F(BoardTest, OnlyRulesAboveOneShiftAfterARemoval)
{
    // Rule numbers 1 and below never reach the shift rules, although the rule table would
    // close in vertically for 0 or a negative number.
    struct Case {
        int level;
        const char* column5; // rows 1..6 after the pair at the top right is removed
    };
    const Case cases[] = {{1, "A.A..."}, {0, "A.A..."}, {-3, "A.A..."}, {33, "A.A..."}, {4, "AA...."}, {41, "..AA.."}};
    for (const Case& c : cases) {
        cKovalo& b = k();
        setBoard(b, {"..........ZZ", "............", "............", "....A.......", "............", "....A......."});
        b.board().setRule(c.level);
        tap(b, 6, 11);
        tap(b, 6, 12);
        ASSERT_EQ(b.board().removed(), 70) << "level " << c.level;
        std::string column;
        for (int r = 1; r <= 6; ++r)
            column += b.m_arrMap[r][5]->isOccupied() ? letterOf(b.m_arrMap[r][5]->m_iType) : '.';
        EXPECT_EQ(column, c.column5) << "level " << c.level;
    }
}

TEST_F(BoardTest, ADeadBoardIsReshuffledInTheSameTouch)
{
    // The campaign's life for it is counted from the take (tests/campaign, tests/battle).
    cKovalo& b = k();
    setBoard(b, DEAD_SQUARE_AND_PAIR);
    srand48(3);
    tap(b, 6, 11);
    tap(b, 6, 12);
    ASSERT_TRUE(b.m_touchTake);
    EXPECT_TRUE(b.m_touchTake->taken);
    EXPECT_TRUE(b.m_touchTake->reshuffled);
    EXPECT_FALSE(b.isEnd(b.m_arrMap)) << "reshuffled to a board with a move";
    EXPECT_EQ(host.sounds, (Sounds{"sounds/sfxSelectCard.wav", "sounds/sfxEat.wav"}));
}

TEST_F(BoardTest, StaleSelectionsNeverStickATile)
{
    cKovalo& b = k();
    setBoard(b, {"............", "............", "............", "............", "C...........", "A.B........."});
    // Two tiles selected at once: a third touch keeps only the new one.
    b.m_arrMap[1][1]->m_iState = cCell::STATE_SELECTED;
    b.m_arrMap[1][3]->m_iState = cCell::STATE_SELECTED;
    // Set by hand, because taps do not leave two tiles selected: a second tile is matched, refused
    // or deselected within its own touch.
    b.m_iSel1Col = 1, b.m_iSel1Row = 1, b.m_iSel2Col = 3, b.m_iSel2Row = 1;
    tap(b, 2, 1);
    EXPECT_EQ(b.m_arrMap[1][1]->m_iState, cCell::STATE_TILE);
    EXPECT_EQ(b.m_arrMap[1][3]->m_iState, cCell::STATE_TILE);
    EXPECT_EQ(b.m_arrMap[2][1]->m_iState, cCell::STATE_SELECTED);
    EXPECT_EQ(b.m_iSel1Col, 1);
    EXPECT_EQ(b.m_iSel1Row, 2);
    EXPECT_EQ(b.m_iSel2Col, -1);
    // A tile restored as selected from a saved board, with no selection recorded, is freed by
    // a touch instead of staying unplayable.
    tap(b, 2, 1);
    b.m_arrMap[1][3]->m_iState = cCell::STATE_SELECTED;
    // The state of the tile and the record disagree here, as m_iSel1Col is -1. This touch only
    // frees the tile, and the next one selects it in the normal way.
    tap(b, 1, 3);
    EXPECT_EQ(b.m_arrMap[1][3]->m_iState, cCell::STATE_TILE);
    tap(b, 1, 3);
    EXPECT_EQ(b.m_arrMap[1][3]->m_iState, cCell::STATE_SELECTED);
    EXPECT_EQ(b.m_iSel1Col, 3);
}
