// The campaign under way: its level, score, lives, the level's clock and whether the level is
// being played, won or lost, kept apart from the board engine that holds the level's board. The
// rules change them through what a touch's pair did (applyTouch): a pair taken is worth 10
// points, a board left without a pair and reshuffled costs a life, a cleared board wins the
// level; the clock at 0 or the lives below 0 lose it. Saved by cSavedProgress under the keys it
// always had.
#pragma once

#include "board/cKovalo.h"

#include <optional>

class cCampaignRun {
public:
    static constexpr int START_LIVES = 10;
    static constexpr int PAIR_POINTS = 10;
    static constexpr const char* TIMER_SOUND = "sounds/sfxTimer.wav";
    static constexpr const char* LIFE_LOST_SOUND = "sounds/sfxLoseLife.wav";

    /// The campaign of the process over the process-wide board engine: level 1, its full time.
    static cCampaignRun* getInstance();
    /// Puts the process-wide campaign back to its state at creation (tests); the board engine is
    /// left as it is.
    static void resetInstance();

    /// A campaign over `board` (tests, and the daily game's board as its play scene shows it):
    /// level 1 with a minute, nothing dealt.
    explicit cCampaignRun(cKovalo& board);

    cKovalo& board() const { return *m_pBoard; }

    /// Deals a campaign board: the next level after a won one (an extra life after an even
    /// level while there are fewer than ten, the seconds left as points), else level 1 of a
    /// new campaign.
    void setNewGame();
    /// Deals campaign level `level` (1..40; anything else deals level 1) with its full time:
    /// lives, coins and score stay as they are.
    void dealLevel(int level);
    /// Always a new campaign from level 1.
    void resetGame();
    /// A new deal of the current level: its full time, the score, lives and coins as they are
    /// (the caller takes the life a restart costs).
    void restartLevel();

    /// What the last touch's pair did (the board's m_touchTake; nothing when it tested none).
    void applyTouch(const std::optional<cTake>& take);
    /// The level's clock, once per frame: a second off the time each 1000 ms, the part of a
    /// frame beyond the second carried to the next; the timer sound in the last ten seconds.
    void update();
    /// Refills the level time to the full time of the level band.
    void useTimeItem();

    /// Seconds of a campaign level (120..240 by band), 120 above level 40, 0 below level 1.
    static int levelSeconds(int level);

    int m_iLastTick = 0; ///< ms at which the running second began
    int m_iGameState = 0; ///< 0 playing, 1 level won, 2 level lost
    int m_iLevel = 1; ///< 1..40
    int m_iScore = 0;
    int m_iLife = START_LIVES;
    int m_iTime = 60; ///< seconds left in the level
    bool m_bContinue = false; ///< a campaign is under way and worth saving
    bool m_bHudDirty = true; ///< level, score, lives or coins changed since they were shown
    int m_iLastMatchTime = 0; ///< ms of the deal or of the last match
    int m_iDealTime = 0; ///< ms at which the level was dealt

private:
    cKovalo* m_pBoard;
};
