// The daily game's play scene: the campaign's play scene on the day's board, with its clock of
// play, its items paid through the daily rules and its result screen instead of the
// campaign's. It never touches the campaign's board or its saved progress, only its coins.
#pragma once

#include "campaign/Scene_ClassicMode.h"

class Scene_DailyMode : public Scene_ClassicMode {
public:
    static eng::RefPtr<Scene_DailyMode> create();
    static eng::RefPtr<eng::Scene> createScene();

    bool init() override;
    bool onTouchBegan(const eng::Touch& touch) override;

protected:
    cKovalo* playBoard() override;
    /// The day's game as the scene shows it (cDailyRun::shown).
    cCampaignRun* playRun() override;
    void tickBoard() override;
    /// The day's game counts the pair by its own rules.
    void applyTouch(const std::optional<cTake>& take) override;
    int fullSeconds() const override;
    /// The day's game runs on its own clock from its first frame: no level card.
    bool showsLevelCard() const override { return false; }
    bool useHint() override;
    bool useTime() override;
    bool useSwap() override;
    void pause() override;
    bool leaveWhenOver() override;
};
