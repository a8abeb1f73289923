// The theme selection: the player browses the eleven tile themes, each shown by a sample of
// fifteen different tiles, and confirms one; the play scenes and the help pages then draw
// their tiles from it.
#pragma once

#include "app/cScreen.h"

class Scene_Theme : public cScreenOf<Scene_Theme> {
public:
    static constexpr const char* LAYOUT = "uiTheme.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"imgBoard", cWidgetUse::Image},
        {"bmlType", cWidgetUse::BitmapLabel},
        {"btnLeft", cWidgetUse::Button},
        {"btnRight", cWidgetUse::Button},
        {"btnYes", cWidgetUse::Button},
        {"btnBack", cWidgetUse::Button},
    };
    static constexpr int THEMES = 11;
    static constexpr int ROWS = 3;
    static constexpr int COLUMNS = 5;
    static constexpr int CELL = 60;

    bool init() override;
    /// Fills the sample grid with fifteen distinct tiles of the browsed theme, in random
    /// order, and shows the theme's number.
    void paintCards();

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;

private:
    int m_iTheme = THEMES; ///< the theme being looked at
};
