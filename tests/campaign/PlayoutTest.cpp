// Whole campaigns played out by always taking the hint pair: every level must end cleared.
#include "campaign/cCampaignRun.h"

#include "board/BoardFixture.h"

#include <cstdio>
#include <cstdlib>

using namespace boardtest;

// Plays the campaign's 40 levels once per fixed seed, driving the board and the run together by
// tapping both ends of the current hint pair. Each touch goes to the board first and its take is
// then handed to the run, which keeps lives, level and game state. Boards that run out of moves
// are tallied in bands of eight levels and printed at the end; a failed ASSERT stops the whole
// test before that.
TEST_F(BoardTest, EveryLevelCanBePlayedOutByTheHints)
{
    cKovalo& b = k();
    cCampaignRun run(b);
    constexpr int BANDS = 5;
    int deadInTouch[BANDS] = {}; // reshuffles after a removal, paid with a life
    int deadAtDeal[BANDS] = {}; // dealt boards with no move at all
    const long seeds[] = {1, 2, 3, 20261223, 777};
    for (const long seed : seeds) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        srand48(seed);
        run.resetGame();
        for (int played = 0; played < 40; ++played) {
            const int level = run.m_iLevel;
            ASSERT_EQ(level, played + 1);
            // Integer division groups the levels: 1 to 8 give 0, 40 gives (40 - 1) / 8 = 4, the
            // last slot.
            const int band = (level - 1) / 8;
            if (b.isEnd(b.m_arrMap)) {
                ++deadAtDeal[band];
                ASSERT_TRUE(b.reshuffle());
            }
            int moves = 0;
            while (run.m_iGameState == 0) {
                // Clearing 72 tiles two at a time takes 36 passes, so the limit only catches a
                // level that is stuck.
                ASSERT_LT(++moves, 100) << "level " << level << " does not end";
                // Topped up before lives is read below, so the refill is not mistaken for a change
                // made by the move.
                if (run.m_iLife < 2)
                    run.m_iLife = 10;
                ASSERT_FALSE(b.isEnd(b.m_arrMap)) << "a board without a move was left in play";
                // Copied before the first tap, so both taps use one pair even if the hint fields
                // change in between.
                const int c1 = b.m_iHintCol1, r1 = b.m_iHintRow1, c2 = b.m_iHintCol2, r2 = b.m_iHintRow2;
                const int removed = b.board().removed(), lives = run.m_iLife;
                tap(b, r1, c1);
                run.applyTouch(b.m_touchTake);
                tap(b, r2, c2);
                run.applyTouch(b.m_touchTake);
                ASSERT_EQ(b.board().removed(), removed + 2) << "the hint pair was not joinable, level " << level;
                if (run.m_iLife == lives - 1)
                    ++deadInTouch[band];
                ASSERT_GE(run.m_iLife, lives - 1);
            }
            ASSERT_EQ(run.m_iGameState, 1) << "level " << level;
            ASSERT_TRUE(b.isWin(b.m_arrMap));
            ASSERT_EQ(b.board().removed(), 72);
            run.setNewGame();
        }
        // The 40th setNewGame call wraps the level round to 1.
        EXPECT_EQ(run.m_iLevel, 1) << "after level 40 the campaign starts over";
        EXPECT_EQ(run.m_iTime, 120);
    }
    for (int band = 0; band < BANDS; ++band)
        std::printf("levels %2d-%2d: %d reshuffles after a removal, %d dealt boards without a move "
                    "(%zu campaigns)\n",
            band * 8 + 1, band * 8 + 8, deadInTouch[band], deadAtDeal[band], std::size(seeds));
}
