// The level-complete screen: the result of a won level with fireworks, the campaign result sent
// to the server, now and then a request to rate the game, and the next level (or, after the
// last one, the campaign leaderboard).
#pragma once

#include "app/cScreen.h"

#include <string>
#include <string_view>

class Scene_LevelComplete : public cScreenOf<Scene_LevelComplete> {
public:
    static constexpr const char* LAYOUT = "uiLevelComplete.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"imgBackground", cWidgetUse::Image},
        {"pnBoard", cWidgetUse::Panel},
        {"imgTopBar", cWidgetUse::Image},
        {"imgLife", cWidgetUse::Image},
        {"imgCoin", cWidgetUse::Image},
        {"pnRating", cWidgetUse::Panel},
        {"imgWinBanner", cWidgetUse::Image},
        {"btnYes", cWidgetUse::Button},
        {"btnRatingYes", cWidgetUse::Button},
        {"btnRatingNo", cWidgetUse::Button},
        {"bmlWinLevelValue", cWidgetUse::BitmapLabel},
        {"bmlScoreValue", cWidgetUse::BitmapLabel},
        {"bmlBonusValue", cWidgetUse::BitmapLabel},
        {"bmlTotalScoreValue", cWidgetUse::BitmapLabel},
        {"bmlLevel", cWidgetUse::BitmapLabel},
        {"bmlScore", cWidgetUse::BitmapLabel},
        {"bmlLife", cWidgetUse::BitmapLabel},
        {"bmlCoin", cWidgetUse::BitmapLabel},
    };
    /// The stars of the fireworks.
    static constexpr std::string_view ANIMATIONS[] = {"starEffect/starEffect.ExportJson"};
    static constexpr int FIREWORKS_WITH_MUSIC = 17;
    static constexpr int FIREWORKS_WITHOUT_MUSIC = 10;
    static constexpr int AD_DELAY_MS = 300;
    static constexpr int RATING_REWARD = 50;

    bool init() override;
    void onEnter() override;

    /// "btnYes" and the back key: the rating request when it is due, else the next level.
    void activeNextAction();
    /// The next level, or the campaign leaderboard after the last one.
    void activeNextLevel();
    /// Shows (true) or hides the rating dialog in place of the result.
    void activeDialogRating(bool show);

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;
    void onFrame(float dt) override;

private:
    int64_t m_iEntryTime = 0;
    bool m_bAdRequested = false;
};
