// The battle's clock: the seconds left of the battle's length, counted down once a second while
// the battle scene runs, and whether the battle goes on, its board was cleared or its time ran
// out. Started when a battle's board arrives, kept apart from the board the battle is played on.
#pragma once

class cKovalo;
class cKovaloHost;

class cBattleClock {
public:
    static constexpr const char* TIMER_SOUND = "sounds/sfxTimer.wav";
    static constexpr const char* RESHUFFLE_SOUND = "sounds/sfxLoseLife.wav";

    /// The clock of the process.
    static cBattleClock* getInstance();
    /// Puts the process-wide clock back to its state at creation (tests).
    static void resetInstance() { *getInstance() = cBattleClock(); }

    /// A battle of `seconds` starts now.
    void start(int seconds);
    /// Once per frame: a second off the time each 1000 ms, the part of a frame beyond the second
    /// carried to the next; the timer sound (through `host`) in the last ten seconds; time up at 0.
    void update(cKovaloHost& host);
    /// What the player's own pair on `board` did (its m_touchTake): against the computer a
    /// cleared board ends the battle (against a person the server says so), and the reshuffle
    /// of a board it left without a pair sounds.
    void applyTouch(const cKovalo& board);
    /// Milliseconds since the battle started (right across the wrap of the 32-bit clock).
    int elapsedMillis() const;

    int m_iBattleState = 0; ///< 0 playing, 1 board cleared, 2 time up
    int m_iBattleTime = 60; ///< seconds left in the battle
    int m_iBattleTimeMax = 60; ///< the battle's length
    int m_iLastTick = 0; ///< ms at which the running second began
    int m_iStartTime = 0; ///< ms at which the battle's board arrived
};
