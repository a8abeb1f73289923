// The campaign's coins.
#include "campaign/cCampaignEconomy.h"

#include "board/cKovalo.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// Keeps the one coin balance of the process and, while a host is installed, has it save after
// every change made through the two methods.
cCampaignEconomy* cCampaignEconomy::getInstance()
{
    static cCampaignEconomy instance;
    return &instance;
}

void cCampaignEconomy::resetInstance()
{
    cCampaignEconomy* economy = getInstance();
    // Kept aside because the assignment below sets the host to null as well.
    cKovaloHost* host = economy->m_pHost;
    *economy = cCampaignEconomy();
    economy->setHost(host);
}

void cCampaignEconomy::decreaseCoin(int n)
{
    // Negated as a 64-bit value: -INT_MIN does not fit an int.
    m_iCoin = static_cast<int>(
        std::clamp<int64_t>(int64_t(m_iCoin) - n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    if (m_pHost)
        m_pHost->saveProgress();
}

void cCampaignEconomy::increaseCoin(int n)
{
    // Stops at the int limit instead of wrapping round to a negative balance.
    m_iCoin = cKovalo::addSaturated(m_iCoin, n);
    if (m_pHost) {
        m_pHost->saveProgress();
        m_pHost->playSound("sounds/sfxCoin.wav");
    }
}
