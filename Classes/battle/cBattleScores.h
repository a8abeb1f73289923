// The battle's two scores (and whether they changed since they were shown) and the computer
// opponent's time budgets, kept apart from the board the battle is played on. A battle starts
// them afresh when its board arrives.
#pragma once

#include <array>

class cBattleScores {
public:
    /// The computer opponent's time budgets at the start of a battle, in seconds.
    static constexpr std::array<float, 3> START_BOT_BUDGET{32.4f, 46.8f, 61.2f};

    /// The scores of the process, created at the start of a battle.
    static cBattleScores* getInstance();
    /// Puts the process-wide scores back to their state at creation (tests).
    static void resetInstance() { *getInstance() = cBattleScores(); }

    /// A new battle: both scores 0, the computer's budgets full.
    void start();

    int m_iBattleScore = 0; ///< this device's player
    int m_iRivalScore = 0; ///< the opponent, a person or the computer
    std::array<float, 3> m_fBotBudget = START_BOT_BUDGET; ///< computer opponent's time budgets
    bool m_bHudDirty = true; ///< the scores changed since the battle scene showed them
};
