// The pause menu of a campaign level: back to the level, to the main menu, and the music and
// sound switches. The level's timer does not count while it is shown.
#pragma once

#include "app/cScreen.h"

#include <string>

class Scene_InGameMenu : public cScreenOf<Scene_InGameMenu> {
public:
    static constexpr const char* LAYOUT = "uiInGameMenu.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"imgBackground", cWidgetUse::Image},
        {"imgBanner", cWidgetUse::Image},
        {"btnResume", cWidgetUse::Button},
        {"btnMainMenu", cWidgetUse::Button},
        {"btnMusic", cWidgetUse::Button},
        {"btnSound", cWidgetUse::Button},
    };

    bool init() override;
    /// The switches' pictures from the profile.
    void updateSoundButtonState();
    /// The screen "Resume" goes back to, once: the next pause goes back to the campaign
    /// level again unless its screen says otherwise (the daily game's does).
    static void resumeWith(const char* screen);

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;

private:
    void resume();
};
