// The battle's clock.
#include "battle/cBattleClock.h"

#include "board/cKovalo.h"

#include <cstdint>
#include <limits>
#include <optional>

cBattleClock* cBattleClock::getInstance()
{
    static cBattleClock instance;
    return &instance;
}

void cBattleClock::start(int seconds)
{
    m_iStartTime = m_iLastTick = cKovalo::nowMillis();
    m_iBattleState = 0;
    m_iBattleTime = m_iBattleTimeMax = seconds;
}

void cBattleClock::applyTouch(const cKovalo& board)
{
    const std::optional<cTake>& take = board.m_touchTake;
    if (!take)
        return;
    if (take->cleared) {
        if (board.m_bBattle && board.host().isBotOpponent())
            m_iBattleState = 1;
    } else if (take->reshuffled) {
        board.host().playSound(RESHUFFLE_SOUND);
    }
}

int cBattleClock::elapsedMillis() const
{
    return cKovalo::millisSince(m_iStartTime);
}

void cBattleClock::update(cKovaloHost& host)
{
    const int elapsed = cKovalo::millisSince(m_iLastTick);
    if (elapsed < 1000)
        return;
    // The time left comes from the server; a damaged value at the bottom of the int range stays
    // there instead of overflowing.
    if (m_iBattleTime > std::numeric_limits<int>::min())
        --m_iBattleTime;
    if (m_iBattleTime >= 1 && m_iBattleTime <= 10)
        host.playSound(TIMER_SOUND);
    if (m_iBattleTime <= 0)
        m_iBattleState = 2;
    // The rest of the frame counts toward the next second, so that the seconds are as long as
    // the server's. A frame two seconds late counts one second and the next starts afresh.
    m_iLastTick = elapsed < 2000 ? static_cast<int>(static_cast<uint32_t>(m_iLastTick) + 1000u) : cKovalo::nowMillis();
}
