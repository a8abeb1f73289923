// The daily game's play scene.
#include "daily/Scene_DailyMode.h"

#include "app/cScreenNames.h"
#include "campaign/Scene_InGameMenu.h"
#include "daily/cDailyRun.h"
#include "gamekit/cGameKit.h"

#include "engine/core/Scene.h"

eng::RefPtr<Scene_DailyMode> Scene_DailyMode::create()
{
    eng::RefPtr<Scene_DailyMode> layer = eng::makeRef<Scene_DailyMode>();
    if (!layer->init())
        return nullptr;
    return layer;
}

eng::RefPtr<eng::Scene> Scene_DailyMode::createScene()
{
    eng::RefPtr<eng::Scene> scene = eng::Scene::create();
    // If the layer cannot be built, the caller still gets a scene, just without the layer in it.
    if (eng::RefPtr<Scene_DailyMode> layer = create())
        scene->addChild(layer);
    return scene;
}

bool Scene_DailyMode::init()
{
    cDailyRun& run = cDailyRun::instance();
    // playBoard dereferences the run's game, so one has to exist before the base class sets itself
    // up. A game already in the run is kept and shown again instead of being replaced.
    if (!run.game())
        run.start();
    if (!Scene_ClassicMode::init())
        return false;
    // Counterpart of pauseClock in pause(). It comes last, so a failed base init leaves the clock
    // as it was.
    run.resumeClock();
    return true;
}

cKovalo* Scene_DailyMode::playBoard()
{
    return &cDailyRun::instance().game()->board();
}

cCampaignRun* Scene_DailyMode::playRun()
{
    return cDailyRun::instance().shown();
}

void Scene_DailyMode::applyTouch(const std::optional<cTake>& take)
{
    (void)take; // the game reads it from its own board
    cDailyRun::instance().applyTouch();
}

int Scene_DailyMode::fullSeconds() const
{
    return daily::cDailyGame::SECONDS;
}

void Scene_DailyMode::tickBoard()
{
    cDailyRun::instance().tick();
}

bool Scene_DailyMode::onTouchBegan(const eng::Touch& touch)
{
    cDailyRun& run = cDailyRun::instance();
    // The clock first: a touch after the time ran out takes nothing.
    if (run.tick())
        return leaveWhenOver();
    // The tile count before and after the base handler shows whether this touch removed a pair: 40
    // then 38 calls notePair, 40 then 40 does not.
    const int before = m_pBoard->countTiles();
    Scene_ClassicMode::onTouchBegan(touch);
    if (m_pBoard->countTiles() < before)
        run.notePair();
    return true;
}

bool Scene_DailyMode::useHint()
{
    // A refusal returns before any text, sound or hint is touched, so the screen changes only for
    // an accepted item.
    if (cDailyRun::instance().useItem(daily::Move::Hint) != daily::Refusal::None)
        return false;
    updateText();
    gamekit::cGameKit::playSound("sounds/sfxCoin.wav");
    updateHint();
    return true;
}

bool Scene_DailyMode::useTime()
{
    if (cDailyRun::instance().useItem(daily::Move::Time) != daily::Refusal::None)
        return false;
    updateText();
    gamekit::cGameKit::playSound("sounds/sfxCoin.wav");
    updateTimer();
    return true;
}

bool Scene_DailyMode::useSwap()
{
    if (cDailyRun::instance().useItem(daily::Move::Swap) != daily::Refusal::None)
        return false;
    // Unlike the other two items, a swap also has its selection markers and tiles drawn anew.
    placeSelectionMarkers();
    redrawTiles();
    updateText();
    gamekit::cGameKit::playSound("sounds/sfxLoseLife.wav");
    return true;
}

void Scene_DailyMode::pause()
{
    cDailyRun::instance().pauseClock();
    Scene_InGameMenu::resumeWith(screens::DAILY_MODE, m_pBoard);
    openScreen(screens::IN_GAME_MENU);
}

bool Scene_DailyMode::leaveWhenOver()
{
    cDailyRun& run = cDailyRun::instance();
    if (run.running())
        return false;
    // The run is finished before the result screen opens, because that screen reads the run's last
    // result in its init.
    run.finish();
    openScreen(screens::DAILY_RESULT);
    return true;
}
