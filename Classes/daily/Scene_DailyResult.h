// The daily game's result: its score and time, what the server made of it (counted and
// ranked, refused, not sent), the streak, and the way to play again, to the day board or back
// to the menu.
#pragma once

#include "app/cScreen.h"

#include <string>
#include <string_view>

class Scene_DailyResult : public cScreenOf<Scene_DailyResult> {
public:
    static constexpr const char* LAYOUT = "uiDailyResult.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"imgBackground", cWidgetUse::Image},
        {"pnBoard", cWidgetUse::Panel},
        {"imgTopBar", cWidgetUse::Image},
        {"imgLife", cWidgetUse::Image},
        {"imgCoin", cWidgetUse::Image},
        {"btnAgain", cWidgetUse::Button},
        {"btnBoard", cWidgetUse::Button},
        {"btnMenu", cWidgetUse::Button},
        {"bmlScoreValue", cWidgetUse::BitmapLabel},
        {"bmlTimeValue", cWidgetUse::BitmapLabel},
        {"bmlAnswer", cWidgetUse::BitmapLabel},
        {"bmlDailyStreak", cWidgetUse::BitmapLabel},
        {"bmlLevel", cWidgetUse::BitmapLabel},
        {"bmlScore", cWidgetUse::BitmapLabel},
        {"bmlLife", cWidgetUse::BitmapLabel},
        {"bmlCoin", cWidgetUse::BitmapLabel},
    };
    static constexpr std::string_view TEXTS[] = {"TXT_DAILY_KEPT", "TXT_DAILY_WAITING", "TXT_DAILY_REFUSED",
        "TXT_DAILY_WRONG_DAY", "TXT_DAILY_OFFLINE", "TXT_DAILY_FAILED", "TXT_DAILY_CLOSED", "TXT_DAILY_STREAK"};

    bool init() override;

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;
    void onFrame(float dt) override;

private:
    /// The server's answer and the streak as they are now.
    void showAnswer();
    int m_iShownAnswer = -1;
};
