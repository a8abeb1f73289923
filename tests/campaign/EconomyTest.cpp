// The campaign's coins: every change is saved, only a gain sounds, and the sums stop at the int
// limits instead of wrapping (the coins come from the settings file).
#include "campaign/cCampaignEconomy.h"

#include "board/cKovalo.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

class RecordingHost : public cKovaloHost {
public:
    void playSound(const char* file) override { sounds.emplace_back(file); }
    void saveProgress() override { ++saves; }

    std::vector<std::string> sounds;
    int saves = 0;
};

using Sounds = std::vector<std::string>;

} // namespace

TEST(CampaignEconomy, CoinChangesAreSaved)
{
    RecordingHost host;
    cCampaignEconomy e;
    EXPECT_EQ(e.m_iCoin, 50);
    e.decreaseCoin(10); // without a host nothing is saved or heard
    EXPECT_EQ(e.m_iCoin, 40);

    e.setHost(&host);
    e.m_iCoin = 5;
    e.decreaseCoin(10); // callers check the balance, not the economy
    EXPECT_EQ(e.m_iCoin, -5);
    EXPECT_EQ(host.saves, 1);
    EXPECT_TRUE(host.sounds.empty());
    e.increaseCoin(50);
    EXPECT_EQ(e.m_iCoin, 45);
    EXPECT_EQ(host.saves, 2);
    EXPECT_EQ(host.sounds, Sounds{"sounds/sfxCoin.wav"});
}

TEST(CampaignEconomy, CoinsSaturateAtTheIntLimits)
{
    constexpr int MAX = std::numeric_limits<int>::max(), MIN = std::numeric_limits<int>::min();
    cCampaignEconomy e;
    e.m_iCoin = MAX - 1;
    e.increaseCoin(50);
    EXPECT_EQ(e.m_iCoin, MAX);
    e.m_iCoin = MIN + 1;
    e.decreaseCoin(50);
    EXPECT_EQ(e.m_iCoin, MIN);
    e.m_iCoin = 0;
    e.decreaseCoin(MIN);
    EXPECT_EQ(e.m_iCoin, MAX);
}

TEST(CampaignEconomy, ResetKeepsTheHost)
{
    RecordingHost host;
    cCampaignEconomy* e = cCampaignEconomy::getInstance();
    e->setHost(&host);
    e->m_iCoin = 7;
    cCampaignEconomy::resetInstance();
    EXPECT_EQ(e->m_iCoin, cCampaignEconomy::START_COINS);
    e->increaseCoin(1);
    EXPECT_EQ(host.saves, 1);
    e->setHost(nullptr);
    cCampaignEconomy::resetInstance();
}
