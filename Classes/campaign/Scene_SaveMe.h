// The continue screen after a lost level: more time or more lives for coins, coins for rating
// the game, or giving up (to the campaign leaderboard). A player short of coins for more time
// is offered coins for watching an advertisement where the shell can show one, else a small
// gift of coins once a day.
#pragma once

#include "app/cScreen.h"

#include <cstdint>
#include <string>

class Scene_SaveMe : public cScreenOf<Scene_SaveMe> {
public:
    static constexpr const char* LAYOUT = "uiSaveMe.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"imgTopBar", cWidgetUse::Image},
        {"imgLife", cWidgetUse::Image},
        {"imgCoin", cWidgetUse::Image},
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
        {"TXT_ADS_OFFER", cWidgetUse::BitmapLabel},
        {"TXT_GIFT_OFFER", cWidgetUse::BitmapLabel},
        {"TXT_GIFT_USED", cWidgetUse::BitmapLabel},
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
    /// The daily gift (the text "TXT_GIFT_OFFER" names the amount).
    static constexpr int GIFT_COINS = 20;

    bool init() override;

    /// The time offer (true) or the lives offer (false).
    void activeAddTimePanel(bool time);
    /// Shows (true) or hides the rating dialog in place of the offer.
    void activeDialogRating(bool show);
    /// Shows (true) or hides the "Not enough coins" dialog in place of the offer: coins for an
    /// advertisement, the daily gift, or the word that today's gift is taken.
    void activeDialogAds(bool show);
    /// Whether today's gift (a UTC day) has not been taken yet.
    static bool isGiftAvailable();
    static int64_t today();

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;

private:
    /// Buys what the lost level needs when the coins are there; the level then goes on.
    void buyAndContinue();
    void giveUp();

    float m_fNoButtonX = -1; ///< where the layout puts "No" beside "Yes"
};
