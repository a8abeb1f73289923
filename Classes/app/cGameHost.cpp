// The board engine's host in the game.
#include "app/cGameHost.h"
#include "campaign/cCampaignEconomy.h"

#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/cGameKit.h"

// Passes the board engine's sounds, saves and opponent question on to the toolkit and the campaign
// singletons; install hands the same static host to both cKovalo and cCampaignEconomy.
void cGameHost::playSound(const char* file)
{
    // A null file name plays nothing.
    if (file)
        gamekit::cGameKit::playSound(file);
}

void cGameHost::saveProgress()
{
    cSavedProgress::getInstance()->save();
}

bool cGameHost::isBotOpponent() const
{
    return cProfiler::getInstance()->m_bBotOpponent;
}

cGameHost& cGameHost::getInstance()
{
    static cGameHost host;
    return host;
}

void cGameHost::install()
{
    cKovalo::getInstance()->setHost(&getInstance());
    cCampaignEconomy::getInstance()->setHost(&getInstance());
}
