// The board engine's host in the game.
#include "app/cGameHost.h"
#include "campaign/cCampaignEconomy.h"

#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/cGameKit.h"

#include "engine/core/Director.h"

void cGameHost::playSound(const char* file)
{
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

cKovaloHost::Size cGameHost::visibleSize() const
{
    const eng::Size s = eng::Director::getInstance().getVisibleSize();
    return {s.width, s.height};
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
