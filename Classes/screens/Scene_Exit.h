// The exit screen: the player confirms leaving the game, or goes back to the main menu.
#pragma once

#include "app/cScreen.h"

class Scene_Exit : public cScreenOf<Scene_Exit> {
public:
    static constexpr const char* LAYOUT = "uiExit.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"btnExit", cWidgetUse::Button},
        {"btnCancel", cWidgetUse::Button},
    };

    bool init() override;
    /// Enter answers the question "Yes".
    std::vector<std::string> defaultButtons() const override { return {"btnExit"}; }

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;
};
