// The campaign under way.
#include "campaign/cCampaignRun.h"

#include <cstdint>
#include <limits>

namespace {

/// The campaign as a new process finds it: level 1 with its full time, counted from now.
cCampaignRun freshRun()
{
    cCampaignRun run(*cKovalo::getInstance());
    run.m_iTime = cCampaignRun::levelSeconds(run.m_iLevel);
    run.m_iDealTime = run.m_iLastTick = run.m_iLastMatchTime = cKovalo::nowMillis();
    return run;
}

} // namespace

cCampaignRun* cCampaignRun::getInstance()
{
    static cCampaignRun instance = freshRun();
    return &instance;
}

void cCampaignRun::resetInstance()
{
    *getInstance() = freshRun();
}

cCampaignRun::cCampaignRun(cKovalo& board)
    : m_pBoard(&board)
{
}

int cCampaignRun::levelSeconds(int level)
{
    return cBoard::levelSeconds(level);
}

void cCampaignRun::setNewGame()
{
    if (m_iGameState == 1) {
        if (m_iLevel % 2 == 0 && m_iLife <= 9)
            ++m_iLife;
        m_iLevel = cKovalo::addSaturated(m_iLevel, 1);
        m_iScore = cKovalo::addSaturated(m_iScore, m_iTime);
    } else {
        m_iLife = START_LIVES;
        m_iLevel = 1;
        m_iScore = 0;
        m_bContinue = false;
        m_pBoard->m_bHintShown = false;
    }
    dealLevel(m_iLevel);
}

void cCampaignRun::dealLevel(int level)
{
    const int now = cKovalo::nowMillis();
    m_iDealTime = m_iLastTick = m_iLastMatchTime = now;
    m_iLevel = m_pBoard->dealLevel(level);
    m_iTime = levelSeconds(m_iLevel);
    m_iGameState = 0;
    m_bHudDirty = true;
}

void cCampaignRun::resetGame()
{
    m_iGameState = 0;
    setNewGame();
}

void cCampaignRun::restartLevel()
{
    dealLevel(m_iLevel);
    m_pBoard->m_bHintShown = false;
    m_bContinue = true;
}

void cCampaignRun::applyTouch(const std::optional<cTake>& take)
{
    if (!take)
        return;
    if (take->taken) {
        m_iScore = cKovalo::addSaturated(m_iScore, PAIR_POINTS);
        m_bHudDirty = true;
        m_bContinue = true;
    }
    if (take->cleared) {
        m_iGameState = 1;
    } else if (take->reshuffled) {
        m_iLife = cKovalo::addSaturated(m_iLife, -1);
        m_pBoard->host().playSound(LIFE_LOST_SOUND);
        m_bHudDirty = true;
    }
}

void cCampaignRun::update()
{
    const int elapsed = cKovalo::millisSince(m_iLastTick);
    if (elapsed >= 1000) {
        // The time left comes from the settings; a damaged value at the bottom of the int range
        // stays there instead of overflowing (the level is lost anyway).
        if (m_iTime > std::numeric_limits<int>::min())
            --m_iTime;
        if (m_iTime >= 1 && m_iTime <= 10)
            m_pBoard->host().playSound(TIMER_SOUND);
        if (m_iTime <= 0)
            m_iGameState = 2;
        // The rest of the frame counts toward the next second. A frame two seconds late (the
        // loop stood still) counts one second and the next starts afresh.
        m_iLastTick
            = elapsed < 2000 ? static_cast<int>(static_cast<uint32_t>(m_iLastTick) + 1000u) : cKovalo::nowMillis();
    }
    if (m_iLife < 0)
        m_iGameState = 2;
}

void cCampaignRun::useTimeItem()
{
    // Only the forty levels have a band to refill to; above them the time stays as it is.
    if (m_iLevel < 1 || m_iLevel > cKovalo::LEVEL_COUNT)
        return;
    m_iTime = levelSeconds(m_iLevel);
}
