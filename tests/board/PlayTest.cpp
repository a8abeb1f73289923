// The rules of play: touches, pairs, dead boards, the level and battle timers, coins and time.
#include "BoardFixture.h"

#include "engine/core/Clock.h"

#include <climits>
#include <limits>

using namespace boardtest;

namespace {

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

TEST_F(BoardTest, AWrongPairClearsBothAndCostsNothing)
{
    cKovalo& b = k();
    setBoard(b, {"............", "............", "............", "............", ".....B......", "A.A..B......"});
    const int lives = b.m_iLife, score = b.m_iScore;
    tap(b, 1, 1);
    tap(b, 2, 6);
    EXPECT_EQ(host.sounds, (Sounds{"sounds/sfxSelectCard.wav", "sounds/sfxWrong.wav"}));
    EXPECT_EQ(b.m_arrMap[1][1]->m_iState, cCell::STATE_TILE);
    EXPECT_EQ(b.m_arrMap[2][6]->m_iState, cCell::STATE_TILE);
    EXPECT_EQ(b.m_iSel1Col, -1);
    EXPECT_EQ(b.m_iSel2Col, -1);
    EXPECT_EQ(b.m_pPath, nullptr);
    EXPECT_EQ(b.m_iLife, lives);
    EXPECT_EQ(b.m_iScore, score);
    EXPECT_EQ(b.board().removed(), 72 - 4);
}

TEST_F(BoardTest, AMatchedPairIsRemovedScoredAndDrawn)
{
    cKovalo& b = k();
    setBoard(b, {"A...........", "............", "............", "............", "............", "A..B.......B"});
    b.m_bHintShown = true;
    b.m_bHudDirty = false;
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
    EXPECT_EQ(b.m_iScore, 10);
    EXPECT_TRUE(b.m_bHudDirty);
    EXPECT_FALSE(b.m_bHintShown);
    EXPECT_TRUE(b.m_bContinue);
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
    b.m_iLevel = 2; // all slide right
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
    EXPECT_EQ(b.m_iGameState, 0);
    tap(b, 1, 11);
    tap(b, 1, 12);
    EXPECT_EQ(b.m_iGameState, 1) << "the last pair wins the level after the shift";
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
        b.m_iLevel = c.level;
        tap(b, 6, 11);
        tap(b, 6, 12);
        ASSERT_EQ(b.board().removed(), 70) << "level " << c.level;
        std::string column;
        for (int r = 1; r <= 6; ++r)
            column += b.m_arrMap[r][5]->isOccupied() ? letterOf(b.m_arrMap[r][5]->m_iType) : '.';
        EXPECT_EQ(column, c.column5) << "level " << c.level;
    }
}

TEST_F(BoardTest, ADeadBoardCostsALifeAndIsReshuffledInTheSameTouch)
{
    cKovalo& b = k();
    for (const int lives : {5, 0}) {
        setBoard(b, DEAD_SQUARE_AND_PAIR);
        b.m_iLife = lives;
        b.m_iGameState = 0;
        host.sounds.clear();
        srand48(3);
        tap(b, 6, 11);
        tap(b, 6, 12);
        EXPECT_EQ(b.m_iLife, lives - 1);
        EXPECT_FALSE(b.isEnd(b.m_arrMap)) << "reshuffled to a board with a move";
        EXPECT_EQ(host.sounds, (Sounds{"sounds/sfxSelectCard.wav", "sounds/sfxEat.wav", "sounds/sfxLoseLife.wav"}));
        EXPECT_EQ(b.m_iGameState, 0) << "the touch itself does not end the level";
        b.update();
        EXPECT_EQ(b.m_iGameState, lives == 0 ? 2 : 0);
    }
}

TEST_F(BoardTest, BattleBoardsScoreNothingAndReshuffleOnlyAgainstTheComputer)
{
    cKovalo& b = k();
    struct Case {
        bool bot;
        int wantLife; // after the removal that leaves a dead board
        bool reshuffled;
    };
    for (const Case c : {Case{false, 7, false}, Case{true, 6, true}}) {
        SCOPED_TRACE(c.bot ? "computer" : "person");
        host.bot = c.bot;
        b.m_bBattle = true;
        b.m_bContinue = false;
        b.m_iBattleState = 0;
        b.m_iGameState = 0;
        b.m_iLevel = 33; // a battle rule without movement
        b.m_iLife = 7;
        b.m_iScore = 40;
        setBoard(b, DEAD_SQUARE_AND_PAIR);
        tap(b, 6, 11);
        tap(b, 6, 12);
        EXPECT_EQ(b.m_iScore, 40);
        EXPECT_FALSE(b.m_bContinue);
        EXPECT_EQ(b.m_iLife, c.wantLife);
        EXPECT_EQ(b.isEnd(b.m_arrMap), !c.reshuffled);

        setBoard(b, {"............", "............", "............", "............", "............", "..........ZZ"});
        tap(b, 1, 11);
        tap(b, 1, 12);
        EXPECT_TRUE(b.isWin(b.m_arrMap));
        EXPECT_EQ(b.m_iBattleState, c.bot ? 1 : 0) << "against a person the server ends it";
        EXPECT_EQ(b.m_iGameState, 0);
    }
}

TEST_F(BoardTest, StaleSelectionsNeverStickATile)
{
    cKovalo& b = k();
    setBoard(b, {"............", "............", "............", "............", "C...........", "A.B........."});
    // Two tiles selected at once: a third touch keeps only the new one.
    b.m_arrMap[1][1]->m_iState = cCell::STATE_SELECTED;
    b.m_arrMap[1][3]->m_iState = cCell::STATE_SELECTED;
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
    tap(b, 1, 3);
    EXPECT_EQ(b.m_arrMap[1][3]->m_iState, cCell::STATE_TILE);
    tap(b, 1, 3);
    EXPECT_EQ(b.m_arrMap[1][3]->m_iState, cCell::STATE_SELECTED);
    EXPECT_EQ(b.m_iSel1Col, 3);
}

TEST_F(BoardTest, TimerCountsASecondEach1000Ms)
{
    eng::ManualClock clock;
    eng::ScopedClock scoped(clock);
    cKovalo& b = k();
    struct Step {
        int advanceMs;
        int wantTime;
        bool timerSound;
        int wantState;
    };
    struct Case {
        const char* name;
        int startTime;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a second is 1000 ms", 50, {{999, 50, false, 0}, {1, 49, false, 0}, {1000, 48, false, 0}}},
        {"the warning starts at 10", 11, {{1000, 10, true, 0}, {1000, 9, true, 0}}},
        {"the last second loses the level", 1, {{1500, 0, false, 2}}},
        {"a frame's surplus counts toward the next second", 30,
            {{1900, 29, false, 0}, {99, 29, false, 0}, {1, 28, false, 0}}},
        {"a stall of two seconds or more counts one and starts afresh", 30,
            {{60000, 29, false, 0}, {999, 29, false, 0}, {1, 28, false, 0}}},
        {"a damaged time at the bottom of the range stays there", std::numeric_limits<int>::min(),
            {{1001, std::numeric_limits<int>::min(), false, 2}}},
    };
    // The same seconds drive the level timer in the campaign and the battle timer in a battle;
    // each mode leaves the other's timer and state alone.
    for (const bool battle : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (battle ? "battle: " : "campaign: ") << c.name);
            b.m_bBattle = battle;
            b.m_iGameState = 0;
            b.m_iBattleState = 0;
            b.m_iLife = 3;
            int& timer = battle ? b.m_iBattleTime : b.m_iTime;
            int& otherTimer = battle ? b.m_iTime : b.m_iBattleTime;
            const int& state = battle ? b.m_iBattleState : b.m_iGameState;
            const int& otherState = battle ? b.m_iGameState : b.m_iBattleState;
            timer = c.startTime;
            otherTimer = 77;
            b.m_iLastTick = cKovalo::nowMillis();
            for (const Step& s : c.steps) {
                host.sounds.clear();
                clock.advanceMillis(s.advanceMs);
                b.update();
                EXPECT_EQ(timer, s.wantTime);
                EXPECT_EQ(host.sounds, s.timerSound ? Sounds{"sounds/sfxTimer.wav"} : Sounds{});
                EXPECT_EQ(state, s.wantState);
                EXPECT_EQ(otherTimer, 77);
                EXPECT_EQ(otherState, 0);
            }
        }
}

TEST_F(BoardTest, TwoMinutesOfFramesAreTwoMinutesOfTimer)
{
    // The desktop loop's fixed step at 60 Hz: 16,667 us a frame, so that a frame's surplus over
    // the second (16 or 17 ms) matters every second. The battle's clock must keep the server's
    // seconds as the level's does.
    for (const bool battle : {false, true}) {
        SCOPED_TRACE(battle ? "battle" : "campaign");
        eng::ManualClock clock;
        eng::ScopedClock scoped(clock);
        cKovalo& b = k();
        b.m_bBattle = battle;
        b.m_iGameState = b.m_iBattleState = 0;
        b.m_iLife = 3;
        int& timer = battle ? b.m_iBattleTime : b.m_iTime;
        timer = 120;
        b.m_iLastTick = cKovalo::nowMillis();
        int frames = 0;
        while (timer > 0 && frames < 10'000) {
            clock.advanceMicros(16'667);
            ++frames;
            b.update();
        }
        EXPECT_EQ(timer, 0);
        EXPECT_EQ(frames, 7200); // 120.002 s; counted each 61 frames it would take 122 s
    }
}

TEST_F(BoardTest, BattleTimerAndLivesBelowZero)
{
    eng::ManualClock clock;
    eng::ScopedClock scoped(clock);
    cKovalo& b = k();
    b.m_bBattle = true;
    b.m_iTime = 50;
    b.m_iBattleTime = 2;
    b.m_iLife = -1; // does not end a battle
    b.m_iLastTick = cKovalo::nowMillis();
    clock.advanceMillis(1001);
    b.update();
    EXPECT_EQ(b.m_iBattleTime, 1);
    EXPECT_EQ(b.m_iTime, 50);
    EXPECT_EQ(b.m_iBattleState, 0);
    EXPECT_EQ(b.m_iGameState, 0);
    clock.advanceMillis(1001);
    b.update();
    EXPECT_EQ(b.m_iBattleTime, 0);
    EXPECT_EQ(b.m_iBattleState, 2);

    b.m_bBattle = false;
    b.m_iGameState = 0;
    b.update(); // no second has passed: the lives alone end the level
    EXPECT_EQ(b.m_iTime, 50);
    EXPECT_EQ(b.m_iGameState, 2);
}

TEST_F(BoardTest, TimerRunsOnAcrossTheWrapOfTheMillisecondField)
{
    eng::ManualClock clock(int64_t{INT_MAX} - 500);
    eng::ScopedClock scoped(clock);
    cKovalo& b = k();
    b.m_bBattle = false;
    b.m_iTime = 20;
    b.m_iLastTick = cKovalo::nowMillis();
    clock.advanceMillis(600);
    b.update();
    EXPECT_EQ(b.m_iTime, 20);
    clock.advanceMillis(600);
    b.update();
    EXPECT_EQ(b.m_iTime, 19);
    EXPECT_EQ(cKovalo::millisSince(b.m_iLastTick), 200); // the surplus, across the wrap too
}

TEST_F(BoardTest, TimeItemRefillsToTheBand)
{
    struct Case {
        int level, want;
    };
    const Case cases[] = {{1, 120}, {8, 120}, {9, 150}, {16, 150}, {17, 180}, {24, 180}, {25, 210}, {32, 210},
        {33, 240}, {40, 240}, {41, 7}, {0, 7}};
    for (const Case& c : cases) {
        k().m_iLevel = c.level;
        k().m_iTime = 7;
        k().useTimeItem();
        EXPECT_EQ(k().m_iTime, c.want) << "level " << c.level;
    }
}

TEST_F(BoardTest, NumbersAtTheIntLimitsSaturateWhereTheRulesAdd)
{
    cKovalo& b = k();
    constexpr int MAX = std::numeric_limits<int>::max(), MIN = std::numeric_limits<int>::min();
    // A pair at the top of the score range, then a dead board at the bottom of the lives.
    setBoard(b, DEAD_SQUARE_AND_PAIR);
    b.m_iScore = MAX - 3;
    b.m_iLife = MIN;
    srand48(3);
    tap(b, 6, 11);
    tap(b, 6, 12);
    EXPECT_EQ(b.m_iScore, MAX);
    EXPECT_EQ(b.m_iLife, MIN);

    // The deal after a won level adds the time bonus and moves on a level.
    b.m_iGameState = 1;
    b.m_iLevel = MAX;
    b.m_iScore = MAX - 10;
    b.m_iTime = MAX;
    b.setNewGame();
    EXPECT_EQ(b.m_iScore, MAX);
    EXPECT_EQ(b.m_iLevel, 1); // past the last level: level 1 again
    EXPECT_EQ(b.m_iTime, 120);
}
