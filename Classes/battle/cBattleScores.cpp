// The battle's two scores and the computer's time budgets.
#include "battle/cBattleScores.h"

cBattleScores* cBattleScores::getInstance()
{
    static cBattleScores instance;
    return &instance;
}

void cBattleScores::start()
{
    *this = cBattleScores();
}
