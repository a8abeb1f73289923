// The pause menu of a campaign level: back to the level, a new deal of it for a life, to the
// main menu, and the music and sound switches; it shows which way the level's tiles slide. The
// level's timer does not count while it is shown.
#pragma once

#include "app/cScreen.h"

class cKovalo;

#include <string>

class Scene_InGameMenu : public cScreenOf<Scene_InGameMenu> {
public:
    static constexpr const char* LAYOUT = "uiInGameMenu.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"imgBackground", cWidgetUse::Image},
        {"imgBanner", cWidgetUse::Image},
        {"btnResume", cWidgetUse::Button},
        {"btnRestart", cWidgetUse::Button},
        {"imgSlide", cWidgetUse::Image},
        {"btnMainMenu", cWidgetUse::Button},
        {"btnMusic", cWidgetUse::Button},
        {"btnSound", cWidgetUse::Button},
    };

    bool init() override;
    /// The switches' pictures from the profile.
    void updateSoundButtonState();
    /// The screen "Resume" goes back to, once, and the board it plays (its slide is shown):
    /// the next pause goes back to the campaign level again unless its screen says otherwise
    /// (the daily game's does). Only the campaign level offers a restart.
    static void resumeWith(const char* screen, const cKovalo* board = nullptr);

    static constexpr const char* REFUSAL_SOUND = "sounds/sfxWrong.wav";

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;

private:
    /// A new deal of the level for a life; without one it is refused.
    void restartLevel();
    void resume();
};
