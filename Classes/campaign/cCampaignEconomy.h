// The campaign's coins: what the items and the rewards take and give, kept apart from the board,
// whose rules never look at them. Saved with the campaign under the "RMS_COIN" key.
#pragma once

class cKovaloHost;

class cCampaignEconomy {
public:
    static constexpr int START_COINS = 50; ///< the coins of a new player

    /// The economy of the process, at START_COINS when first asked for.
    static cCampaignEconomy* getInstance();
    /// Puts the process-wide economy back to its state at creation, keeping its host (tests).
    static void resetInstance();

    /// Installs the outside world that saves the progress and plays the coin sound; nullptr
    /// leaves both undone. The caller keeps ownership and keeps it alive while installed.
    void setHost(cKovaloHost* host) { m_pHost = host; }

    /// Takes `n` coins (callers check the balance first) and saves the progress.
    void decreaseCoin(int n);
    /// Gives `n` coins, saves the progress and plays the coin sound.
    void increaseCoin(int n);

    int m_iCoin = START_COINS;

private:
    cKovaloHost* m_pHost = nullptr;
};
