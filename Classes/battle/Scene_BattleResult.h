// The battle result: both players ranked by their battle scores with the reward points of the
// outcome, fireworks for a win, the outcome reported to the server, and three ways on: the main
// menu, a new search, or the leaderboard's battle board. Every way out leaves the battle.
#pragma once

#include "app/cScreen.h"
#include "board/cKovalo.h"

#include <cstdint>
#include <string_view>

class Scene_BattleResult : public cScreenOf<Scene_BattleResult> {
public:
    static constexpr const char* LAYOUT = "uiResult.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"imgBackground", cWidgetUse::Image},
        {"imgBanner", cWidgetUse::Image},
        {"imgBoarBG", cWidgetUse::Image},
        {"btnBack", cWidgetUse::Button},
        {"btnLeaderBoard", cWidgetUse::Button},
        {"btnFight", cWidgetUse::Button},
        {"bmlResult", cWidgetUse::BitmapLabel},
        {"bmlPosition1", cWidgetUse::BitmapLabel},
        {"bmlPosition2", cWidgetUse::BitmapLabel},
        {"bmlName1", cWidgetUse::BitmapLabel},
        {"bmlName2", cWidgetUse::BitmapLabel},
        {"bmlPlayerScore1", cWidgetUse::BitmapLabel},
        {"bmlPlayerScore2", cWidgetUse::BitmapLabel},
        {"bmlReward1", cWidgetUse::BitmapLabel},
        {"bmlReward2", cWidgetUse::BitmapLabel},
    };
    static constexpr std::string_view TEXTS[] = {"bmlResultWin", "bmlResultLose", "bmlResultEqual", "bmlResultQuit"};
    static constexpr std::string_view ANIMATIONS[] = {"starEffect/starEffect.ExportJson"};
    static constexpr const char* MUSIC = "sounds/musWin.wav";
    /// The leaderboard opens on this board from here (the battle board).
    static constexpr int LEADERBOARD_BATTLE = 2;
    /// Width of the reward column: the quit text is narrowed to it.
    static constexpr float REWARD_WIDTH = 130;
    /// The interstitial advertisement is asked for this long after entering.
    static constexpr int64_t AD_DELAY_MS = 300;

    /// Hides the advertising banner, then the screen's own scene.
    static eng::RefPtr<eng::Scene> createScene();

    bool init() override;
    /// Fireworks for a win; reports the outcome (nothing when the player scored nothing or the
    /// battle could not go on).
    void onEnter() override;

protected:
    void onFrame(float dt) override;
    bool onButton(const std::string& name) override;
    void onBackKey() override;

private:
    eng::ui::Widget* m_pLayout = nullptr;
    cKovalo* m_pBoard = nullptr;
    bool m_bAdShown = false;
    int64_t m_iEnterTime = 0;
};
