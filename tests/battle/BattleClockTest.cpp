// The battle's clock: its start when the board arrives, its seconds, the time running out, and
// what the player's own pair does to the battle against the computer and against a person.
#include "battle/cBattleClock.h"

#include "board/BoardFixture.h"
#include "common/ClockCases.h"

#include "engine/core/Clock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace boardtest;

namespace {

using Sounds = std::vector<std::string>;

// The first string is row 6 and the last is row 1, with columns counted from 1, so the ZZ pair
// sits at (6, 11) and (6, 12). Once it is taken, no two equal letters of the remaining square can
// be joined: the board is dead but not empty.
const std::array<const char*, 6> DEAD_SQUARE_AND_PAIR
    = {"..........ZZ", "............", "............", "CAB.........", "BCA.........", "ABC........."};

} // namespace

TEST(BattleClock, AStartSetsTheLengthAndStampsTheClock)
{
    eng::ManualClock clock(90'000);
    eng::ScopedClock scoped(clock);
    cBattleClock battle;
    // A leftover end state, so that the check for 0 below proves that the start resets it.
    battle.m_iBattleState = 2;
    battle.start(90);
    EXPECT_EQ(battle.m_iBattleState, 0);
    EXPECT_EQ(battle.m_iBattleTime, 90);
    EXPECT_EQ(battle.m_iBattleTimeMax, 90);
    EXPECT_EQ(battle.m_iStartTime, cKovalo::nowMillis());
    EXPECT_EQ(battle.m_iLastTick, cKovalo::nowMillis());
    RecordingHost host;
    // One millisecond short of a second must leave the 90 alone; the next one completes it and
    // gives 89.
    clock.advanceMillis(999);
    battle.update(host);
    EXPECT_EQ(battle.m_iBattleTime, 90);
    clock.advanceMillis(1);
    battle.update(host);
    EXPECT_EQ(battle.m_iBattleTime, 89);
    EXPECT_EQ(battle.elapsedMillis(), 1000);
}

TEST(BattleClock, TimerCountsASecondEach1000Ms)
{
    eng::ManualClock clock;
    eng::ScopedClock scoped(clock);
    RecordingHost host;
    for (const clocktest::Case& c : clocktest::CASES) {
        SCOPED_TRACE(c.name);
        cBattleClock battle;
        battle.m_iBattleTime = c.startTime;
        // The manual clock runs on from case to case, so each new battle is stamped with the
        // present moment before its first step.
        battle.m_iLastTick = cKovalo::nowMillis();
        for (const clocktest::Step& s : c.steps) {
            // Emptied at each step, so the comparison below sees this step's sounds alone.
            host.sounds.clear();
            clock.advanceMillis(s.advanceMs);
            battle.update(host);
            EXPECT_EQ(battle.m_iBattleTime, s.wantTime);
            EXPECT_EQ(host.sounds, s.timerSound ? Sounds{"sounds/sfxTimer.wav"} : Sounds{});
            EXPECT_EQ(battle.m_iBattleState, s.wantState);
        }
    }
}

TEST(BattleClock, TwoMinutesOfFramesAreTwoMinutesOfTimer)
{
    // At the desktop loop's 60 Hz the battle's clock keeps the server's seconds.
    eng::ManualClock clock;
    eng::ScopedClock scoped(clock);
    RecordingHost host;
    cBattleClock battle;
    battle.start(120);
    int frames = 0;
    // The frame limit ends the loop should the timer never reach zero.
    while (battle.m_iBattleTime > 0 && frames < 10'000) {
        clock.advanceMicros(16'667);
        ++frames;
        battle.update(host);
    }
    EXPECT_EQ(battle.m_iBattleTime, 0);
    EXPECT_EQ(battle.m_iBattleState, 2);
    // 60 frames of 16,667 microseconds make 1000.02 ms, just over a second, so 120 seconds take
    // 120 * 60 = 7200 frames; 7199 would reach only about 119,986 ms.
    EXPECT_EQ(frames, 7200);
}

TEST_F(BoardTest, APairThatClearsTheBoardEndsTheBattleOnlyAgainstTheComputer)
{
    struct Case {
        bool bot;
        bool reshuffled; // the removal that leaves a dead board
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.bot ? "computer" : "person");
        host.bot = c.bot;
        cBattleClock battle;
        battle.start(60);
        ASSERT_TRUE(k().setNewBattleGame(std::vector<uint8_t>(448, 2), 33)); // a rule without movement
        setBoard(k(), DEAD_SQUARE_AND_PAIR);
        host.sounds.clear();
        srand48(3);
        tap(k(), 6, 11);
        tap(k(), 6, 12);
        battle.applyTouch(k());
        // Against a person the board stays dead on the device; against the computer it has a pair
        // to join again, with one more sound to show for it.
        EXPECT_EQ(k().isEnd(k().m_arrMap), !c.reshuffled);
        const Sounds taken{"sounds/sfxSelectCard.wav", "sounds/sfxEat.wav"};
        const Sounds takenAndReshuffled{"sounds/sfxSelectCard.wav", "sounds/sfxEat.wav", "sounds/sfxLoseLife.wav"};
        EXPECT_EQ(host.sounds, c.reshuffled ? takenAndReshuffled : taken);
        // Running out of pairs is not an end: the state stays 0 against either opponent.
        EXPECT_EQ(battle.m_iBattleState, 0);

        // Now the pair is the whole board, this time in row 1, so taking it leaves nothing and the
        // board counts as won.
        setBoard(k(), {"............", "............", "............", "............", "............", "..........ZZ"});
        tap(k(), 1, 11);
        tap(k(), 1, 12);
        battle.applyTouch(k());
        EXPECT_TRUE(k().isWin(k().m_arrMap));
        EXPECT_EQ(battle.m_iBattleState, c.bot ? 1 : 0) << "against a person the server ends it";
    }
}
