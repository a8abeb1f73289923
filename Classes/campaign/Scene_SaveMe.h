// The continue screen after a lost level: more time or more lives for coins, coins for rating
// the game or for watching an advertisement, or giving up (to the campaign leaderboard).
#pragma once

#include "app/cScreen.h"

#include <string>

class Scene_SaveMe : public cScreenOf<Scene_SaveMe> {
public:
    static constexpr const char* LAYOUT = "uiSaveMe.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"pnBoard", cWidgetUse::Panel},
        {"pnAddTime", cWidgetUse::Panel},
        {"pnAddLife", cWidgetUse::Panel},
        {"pnRating", cWidgetUse::Panel},
        {"pnAds", cWidgetUse::Panel},
        {"btnYes", cWidgetUse::Button},
        {"btnNo", cWidgetUse::Button},
        {"btnRatingYes", cWidgetUse::Button},
        {"btnRatingNo", cWidgetUse::Button},
        {"btnAdsYes", cWidgetUse::Button},
        {"btnAdsNo", cWidgetUse::Button},
        {"bmlLevel", cWidgetUse::BitmapLabel},
        {"bmlScore", cWidgetUse::BitmapLabel},
        {"bmlLife", cWidgetUse::BitmapLabel},
        {"bmlCoin", cWidgetUse::BitmapLabel},
    };
    static constexpr int TIME_PRICE = 20;
    static constexpr int LIVES_PRICE = 30;
    static constexpr int LIVES_BOUGHT = 3;
    static constexpr int RATING_REWARD = 50;
    static constexpr int ADS_REWARD = 20;

    bool init() override;

    /// The time offer (true) or the lives offer (false).
    void activeAddTimePanel(bool time);
    /// Shows (true) or hides the rating dialog in place of the offer.
    void activeDialogRating(bool show);
    /// Shows (true) or hides the advertisement offer in place of the offer.
    void activeDialogAds(bool show);

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;

private:
    /// Buys what the lost level needs when the coins are there; the level then goes on.
    void buyAndContinue();
    void giveUp();
};
