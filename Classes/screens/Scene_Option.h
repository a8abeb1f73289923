// The options screen: music and sound switches, the language, the rating page and the maker's
// page, the help pages, and the player's online id while connected. Every change is saved at
// once.
#pragma once

#include "app/cScreen.h"

class Scene_Option : public cScreenOf<Scene_Option> {
public:
    static constexpr const char* LAYOUT = "uiOption.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"imgBackground", cWidgetUse::Image},
        {"imgBanner", cWidgetUse::Image},
        {"btnBack", cWidgetUse::Button},
        {"btnMusic", cWidgetUse::Button},
        {"btnSound", cWidgetUse::Button},
        {"btnLanguage", cWidgetUse::Button},
        {"btnRating", cWidgetUse::Button},
        {"btnAbout", cWidgetUse::Button},
        {"btnHelp", cWidgetUse::Button},
        {"bmlID", cWidgetUse::BitmapLabel},
    };

    bool init() override;
    /// The pictures of the two switches from the current settings.
    void updateSoundButtonState();

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;
};
