// The campaign under way: what a touch's pair is worth (points, a life, the level won), the
// deals of the next level, a new campaign and a restart, the level's clock, the time item and
// the sums at the int limits.
#include "campaign/cCampaignRun.h"

#include "battle/cBattleClock.h"
#include "board/BoardFixture.h"
#include "common/ClockCases.h"

#include "engine/core/Clock.h"

#include <climits>
#include <limits>
#include <optional>
#include <utility>

using namespace boardtest;

namespace {

const std::array<const char*, 6> DEAD_SQUARE_AND_PAIR
    = {"..........ZZ", "............", "............", "CAB.........", "BCA.........", "ABC........."};

using Sounds = std::vector<std::string>;

/// A board engine with a recording host and the campaign over it, on the fixture's manual
/// clock. A level's board starts as the board engine dealt it (level 1).
class CampaignRunTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        m_run.emplace(k());
    }
    cCampaignRun& run() { return *m_run; }
    /// A touch on a cell, and what its pair did counted for the campaign, as the play scene does.
    void touch(int row, int col)
    {
        tap(k(), row, col);
        m_run->applyTouch(k().m_touchTake);
    }

private:
    std::optional<cCampaignRun> m_run;
};

} // namespace

TEST(CampaignRun, ANewProcessStartsAtLevelOneWithFullLivesAndTime)
{
    eng::ManualClock clock(5000);
    eng::ScopedClock scoped(clock);
    cCampaignRun::resetInstance();
    const cCampaignRun& run = *cCampaignRun::getInstance();
    EXPECT_EQ(&run.board(), cKovalo::getInstance());
    EXPECT_EQ(run.m_iLevel, 1);
    EXPECT_EQ(run.m_iLife, 10);
    EXPECT_EQ(run.m_iScore, 0);
    EXPECT_EQ(run.m_iTime, 120);
    EXPECT_EQ(run.m_iGameState, 0);
    EXPECT_FALSE(run.m_bContinue);
    EXPECT_TRUE(run.m_bHudDirty);
    EXPECT_EQ(run.m_iDealTime, 5000);
    EXPECT_EQ(run.m_iLastTick, 5000);
}

TEST_F(CampaignRunTest, APairTakenScoresTenAndAWrongOneNothing)
{
    setBoard(k(), {"A...........", "............", "............", "............", ".....B......", "A.A..B.....B"});
    run().m_bHudDirty = false;
    touch(1, 1);
    touch(2, 6); // a wrong pair
    EXPECT_EQ(run().m_iLife, 10);
    EXPECT_EQ(run().m_iScore, 0);
    EXPECT_FALSE(run().m_bHudDirty);
    EXPECT_FALSE(run().m_bContinue);

    k().m_bHintShown = true;
    touch(6, 1);
    touch(1, 1);
    EXPECT_EQ(k().board().removed(), 68);
    EXPECT_EQ(run().m_iScore, 10);
    EXPECT_TRUE(run().m_bHudDirty);
    EXPECT_FALSE(k().m_bHintShown);
    EXPECT_TRUE(run().m_bContinue);
    EXPECT_EQ(run().m_iGameState, 0);
    EXPECT_EQ(host.sounds,
        (Sounds{"sounds/sfxSelectCard.wav", "sounds/sfxWrong.wav", "sounds/sfxSelectCard.wav", "sounds/sfxEat.wav"}));
}

TEST_F(CampaignRunTest, TheLastPairWinsTheLevelAfterTheSlide)
{
    setBoard(k(), {"............", "............", "............", "............", "............", "A.A.B.....B."});
    k().board().setRule(2); // all slide right
    touch(1, 1);
    touch(1, 3);
    EXPECT_EQ(boardText(k())[5], "..........BB");
    EXPECT_EQ(run().m_iGameState, 0);
    touch(1, 11);
    touch(1, 12);
    EXPECT_EQ(run().m_iGameState, 1) << "the last pair wins the level after the shift";
    EXPECT_EQ(run().m_iScore, 20);
    EXPECT_TRUE(k().isWin(k().m_arrMap));
}

TEST_F(CampaignRunTest, ADeadBoardCostsALifeAndIsReshuffledInTheSameTouch)
{
    for (const int lives : {5, 0}) {
        setBoard(k(), DEAD_SQUARE_AND_PAIR);
        run().m_iLife = lives;
        run().m_iGameState = 0;
        run().m_bHudDirty = false;
        host.sounds.clear();
        srand48(3);
        touch(6, 11);
        touch(6, 12);
        EXPECT_EQ(run().m_iLife, lives - 1);
        EXPECT_TRUE(run().m_bHudDirty);
        EXPECT_FALSE(k().isEnd(k().m_arrMap)) << "reshuffled to a board with a move";
        EXPECT_EQ(host.sounds, (Sounds{"sounds/sfxSelectCard.wav", "sounds/sfxEat.wav", "sounds/sfxLoseLife.wav"}));
        EXPECT_EQ(run().m_iGameState, 0) << "the touch itself does not end the level";
        run().update();
        EXPECT_EQ(run().m_iGameState, lives == 0 ? 2 : 0);
    }
}

TEST_F(CampaignRunTest, AWrongPairOnABoardLeftDeadReshufflesItForALife)
{
    // A board restored without a move (or one no reshuffle could mend) is mended after a
    // refused pair too, and that costs the life.
    setBoard(k(), {"............", "............", "............", "CAB.........", "BCA.........", "ABC........."});
    srand48(3);
    touch(1, 1);
    touch(1, 2);
    EXPECT_EQ(run().m_iLife, 9);
    EXPECT_EQ(run().m_iScore, 0);
    ASSERT_TRUE(k().m_touchTake);
    EXPECT_FALSE(k().m_touchTake->taken);
    EXPECT_TRUE(k().m_touchTake->reshuffled);
    EXPECT_FALSE(k().isEnd(k().m_arrMap));
    EXPECT_EQ(host.sounds, (Sounds{"sounds/sfxSelectCard.wav", "sounds/sfxWrong.wav", "sounds/sfxLoseLife.wav"}));
}

TEST_F(CampaignRunTest, DealAfterWonOrLostLevel)
{
    struct Case {
        int gameState, level, lives, timeLeft, score;
        int wantLevel, wantLives, wantScore, wantTime;
    };
    const Case cases[] = {
        {1, 2, 5, 37, 100, 3, 6, 137, 120}, // an even level won with few lives gives one
        {1, 3, 5, 37, 100, 4, 5, 137, 120}, // an odd one gives none
        {1, 4, 10, 0, 100, 5, 10, 100, 120}, // nor an even one with ten lives
        {1, 4, 9, 1, 0, 5, 10, 1, 120}, {1, 8, 3, 12, 50, 9, 4, 62, 150}, // the next band is longer
        {1, 40, 2, 15, 900, 1, 3, 915, 120}, // after level 40 the campaign starts over
        {1, 39, 2, 15, 900, 40, 2, 915, 240}, {2, 17, 0, 0, 700, 1, 10, 0, 120}, // a lost level starts a new campaign
        {0, 25, 4, 50, 300, 1, 10, 0, 120},
        {1, 0, 4, 5, 10, 1, 5, 15, 120}, // a damaged saved level 0 is won into level 1
        {1, -7, 4, 5, 10, 1, 4, 15, 120}, // and a negative one starts over too
    };
    for (const Case& c : cases) {
        cCampaignRun& r = run();
        r.m_iGameState = c.gameState;
        r.m_iLevel = c.level;
        r.m_iLife = c.lives;
        r.m_iTime = c.timeLeft;
        r.m_iScore = c.score;
        r.m_bContinue = true;
        r.setNewGame();
        SCOPED_TRACE(testing::Message() << "state " << c.gameState << " level " << c.level);
        EXPECT_EQ(r.m_iLevel, c.wantLevel);
        EXPECT_EQ(k().board().rule(), c.wantLevel) << "the board slides by the level dealt";
        EXPECT_EQ(r.m_iLife, c.wantLives);
        EXPECT_EQ(r.m_iScore, c.wantScore);
        EXPECT_EQ(r.m_iTime, c.wantTime);
        EXPECT_EQ(r.m_iGameState, 0);
        EXPECT_EQ(r.m_bContinue, c.gameState == 1);
    }
}

TEST_F(CampaignRunTest, EachLevelIsDealtWithItsBandsTime)
{
    for (const int level : {1, 8, 9, 16, 17, 24, 25, 32, 33, 40}) {
        run().m_iTime = 3;
        run().dealLevel(level);
        EXPECT_EQ(run().m_iLevel, level);
        EXPECT_EQ(run().m_iTime, cCampaignRun::levelSeconds(level)) << "level " << level;
    }
}

TEST_F(CampaignRunTest, ResetGameAlwaysStartsOver)
{
    run().m_iGameState = 1;
    run().m_iLevel = 12;
    run().m_iLife = 3;
    run().m_iScore = 500;
    k().board().setRemoved(30);
    k().m_iSel1Col = 4;
    run().resetGame();
    EXPECT_EQ(run().m_iLevel, 1);
    EXPECT_EQ(run().m_iLife, 10);
    EXPECT_EQ(run().m_iScore, 0);
    EXPECT_EQ(k().board().removed(), 0);
    EXPECT_EQ(k().m_iSel1Col, -1);
    EXPECT_EQ(k().m_pPath, nullptr);
}

TEST_F(CampaignRunTest, ARestartDealsTheLevelAgainAndKeepsTheNumbers)
{
    run().dealLevel(7);
    run().m_iLife = 4;
    run().m_iScore = 230;
    run().m_iTime = 12;
    k().m_bHintShown = true;
    k().board().setRemoved(30);
    run().restartLevel();
    EXPECT_EQ(run().m_iLevel, 7);
    EXPECT_EQ(run().m_iTime, 120);
    EXPECT_EQ(run().m_iLife, 4) << "the caller takes the life";
    EXPECT_EQ(run().m_iScore, 230);
    EXPECT_TRUE(run().m_bContinue);
    EXPECT_FALSE(k().m_bHintShown);
    EXPECT_EQ(k().board().removed(), 0);
}

TEST_F(CampaignRunTest, DealsStampTheClock)
{
    // Every deal restarts the second being counted, the wait of the automatic hint and the
    // deal time, so time spent before the deal (menus, a previous board) costs nothing.
    using Deal = void (*)(cCampaignRun&);
    const std::pair<const char*, Deal> deals[] = {
        {"next level",
            [](cCampaignRun& r) {
                r.m_iGameState = 1;
                r.setNewGame();
            }},
        {"new campaign", [](cCampaignRun& r) { r.resetGame(); }},
        {"restart", [](cCampaignRun& r) { r.restartLevel(); }},
    };
    for (const auto& [name, deal] : deals) {
        SCOPED_TRACE(name);
        cCampaignRun& r = run();
        r.m_iDealTime = r.m_iLastTick = r.m_iLastMatchTime = 0;
        manualClock.advanceMillis(90'000);
        deal(r);
        const int now = cKovalo::nowMillis();
        EXPECT_EQ(r.m_iDealTime, now);
        EXPECT_EQ(r.m_iLastTick, now);
        EXPECT_EQ(r.m_iLastMatchTime, now);
        const int full = r.m_iTime;
        manualClock.advanceMillis(999);
        r.update();
        EXPECT_EQ(r.m_iTime, full);
        manualClock.advanceMillis(1);
        r.update();
        EXPECT_EQ(r.m_iTime, full - 1);
    }
}

TEST_F(CampaignRunTest, EveryDealMarksTheNumbersAndOnlyANewCampaignHidesTheHint)
{
    using Deal = void (*)(cCampaignRun&);
    struct Case {
        const char* name;
        Deal deal;
        bool hintStays;
    };
    const Case cases[] = {
        {"next level",
            [](cCampaignRun& r) {
                r.m_iGameState = 1;
                r.setNewGame();
            },
            true},
        {"new campaign", [](cCampaignRun& r) { r.resetGame(); }, false},
        {"level", [](cCampaignRun& r) { r.dealLevel(5); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run().m_bHudDirty = false;
        k().m_bHintShown = true;
        c.deal(run());
        EXPECT_TRUE(run().m_bHudDirty);
        EXPECT_EQ(k().m_bHintShown, c.hintStays);
    }
}

TEST_F(CampaignRunTest, ABattleBoardLeavesTheCampaignNumbers)
{
    run().m_iLife = 4;
    run().m_iScore = 120;
    run().m_iGameState = 2;
    run().m_iLevel = 9;
    ASSERT_TRUE(k().setNewBattleGame(std::vector<uint8_t>(448, 2), 38));
    EXPECT_EQ(run().m_iLife, 4);
    EXPECT_EQ(run().m_iScore, 120);
    EXPECT_EQ(run().m_iGameState, 2);
    EXPECT_EQ(run().m_iLevel, 9);
}

TEST_F(CampaignRunTest, TimerCountsASecondEach1000Ms)
{
    // The level's clock and the battle's are two: ticking one leaves the other alone.
    cBattleClock& battle = *cBattleClock::getInstance();
    for (const clocktest::Case& c : clocktest::CASES) {
        SCOPED_TRACE(c.name);
        cCampaignRun& r = run();
        r.m_iGameState = 0;
        r.m_iLife = 3;
        r.m_iTime = c.startTime;
        r.m_iLastTick = cKovalo::nowMillis();
        battle.m_iBattleTime = 77;
        battle.m_iBattleState = 0;
        for (const clocktest::Step& s : c.steps) {
            host.sounds.clear();
            manualClock.advanceMillis(s.advanceMs);
            r.update();
            EXPECT_EQ(r.m_iTime, s.wantTime);
            EXPECT_EQ(host.sounds, s.timerSound ? Sounds{"sounds/sfxTimer.wav"} : Sounds{});
            EXPECT_EQ(r.m_iGameState, s.wantState);
            EXPECT_EQ(battle.m_iBattleTime, 77);
            EXPECT_EQ(battle.m_iBattleState, 0);
        }
    }
    cBattleClock::resetInstance();
}

TEST_F(CampaignRunTest, TwoMinutesOfFramesAreTwoMinutesOfTimer)
{
    // The desktop loop's fixed step at 60 Hz: 16,667 us a frame, so that a frame's surplus over
    // the second (16 or 17 ms) matters every second.
    cCampaignRun& r = run();
    r.m_iGameState = 0;
    r.m_iLife = 3;
    r.m_iTime = 120;
    r.m_iLastTick = cKovalo::nowMillis();
    int frames = 0;
    while (r.m_iTime > 0 && frames < 10'000) {
        manualClock.advanceMicros(16'667);
        ++frames;
        r.update();
    }
    EXPECT_EQ(r.m_iTime, 0);
    EXPECT_EQ(frames, 7200); // 120.002 s; counted each 61 frames it would take 122 s
}

TEST_F(CampaignRunTest, LivesBelowZeroEndTheLevelWithoutASecondPassing)
{
    run().m_iTime = 50;
    run().m_iLife = -1;
    run().m_iLastTick = cKovalo::nowMillis();
    run().update();
    EXPECT_EQ(run().m_iTime, 50);
    EXPECT_EQ(run().m_iGameState, 2);
}

TEST(CampaignRunClock, TimerRunsOnAcrossTheWrapOfTheMillisecondField)
{
    eng::ManualClock clock(int64_t{INT_MAX} - 500);
    eng::ScopedClock scoped(clock);
    cKovalo board{cRand48()};
    cCampaignRun run(board);
    run.m_iTime = 20;
    run.m_iLastTick = cKovalo::nowMillis();
    clock.advanceMillis(600);
    run.update();
    EXPECT_EQ(run.m_iTime, 20);
    clock.advanceMillis(600);
    run.update();
    EXPECT_EQ(run.m_iTime, 19);
    EXPECT_EQ(cKovalo::millisSince(run.m_iLastTick), 200); // the surplus, across the wrap too
}

TEST_F(CampaignRunTest, TimeItemRefillsToTheBand)
{
    struct Case {
        int level, want;
    };
    const Case cases[] = {{1, 120}, {8, 120}, {9, 150}, {16, 150}, {17, 180}, {24, 180}, {25, 210}, {32, 210},
        {33, 240}, {40, 240}, {41, 7}, {0, 7}};
    for (const Case& c : cases) {
        run().m_iLevel = c.level;
        run().m_iTime = 7;
        run().useTimeItem();
        EXPECT_EQ(run().m_iTime, c.want) << "level " << c.level;
    }
}

TEST_F(CampaignRunTest, NumbersAtTheIntLimitsSaturateWhereTheRulesAdd)
{
    constexpr int MAX = std::numeric_limits<int>::max(), MIN = std::numeric_limits<int>::min();
    // A pair at the top of the score range, then a dead board at the bottom of the lives.
    setBoard(k(), DEAD_SQUARE_AND_PAIR);
    run().m_iScore = MAX - 3;
    run().m_iLife = MIN;
    srand48(3);
    touch(6, 11);
    touch(6, 12);
    EXPECT_EQ(run().m_iScore, MAX);
    EXPECT_EQ(run().m_iLife, MIN);

    // The deal after a won level adds the time bonus and moves on a level.
    run().m_iGameState = 1;
    run().m_iLevel = MAX;
    run().m_iScore = MAX - 10;
    run().m_iTime = MAX;
    run().setNewGame();
    EXPECT_EQ(run().m_iScore, MAX);
    EXPECT_EQ(run().m_iLevel, 1); // past the last level: level 1 again
    EXPECT_EQ(run().m_iTime, 120);
}

TEST(CampaignRunDeals, TheLevelAfterAWonOneIsTheBoardsDealOfIt)
{
    eng::ManualClock clock;
    eng::ScopedClock scoped{clock};
    for (const int level : {1, 2, 9, 17, 33, 40}) {
        cKovalo k{cRand48(level * 7)};
        cCampaignRun run(k);
        run.m_iGameState = 1;
        run.m_iLevel = level - 1;
        run.setNewGame();
        cBoard b{cRand48(level * 7)};
        b.deal(level);
        EXPECT_EQ(run.m_iLevel, level);
        EXPECT_EQ(b.map(), k.board().map()) << "level " << level;
        EXPECT_EQ(b.generator(), k.generator()) << "level " << level;
    }
}
