// The help pages: two pages, flipped with two arrows, whose example boards are made of real
// tiles of the current theme with the path lines of a pair drawn on the first page and a hint's
// two markers on the second. On the very first play the main menu sends the player here, and
// leaving starts the first campaign.
#pragma once

#include "app/cScreen.h"

#include "engine/core/Types.h"

#include <initializer_list>
#include <string_view>

class Scene_Help : public cScreenOf<Scene_Help> {
public:
    static constexpr const char* LAYOUT = "uiHelp.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"pnPage_01", cWidgetUse::Panel},
        {"pnPage_02", cWidgetUse::Panel},
        {"btnLeft", cWidgetUse::Button},
        {"btnRight", cWidgetUse::Button},
        {"btnBack", cWidgetUse::Button},
    };
    /// Distance between the centres of two cells of an example board.
    static constexpr int PITCH = 63;
    /// Tag of the path lines.
    static constexpr int PATH_TAG = 2222;

    bool init() override;
    /// Shows the panel of the current page and hides the other.
    void setHelpContentImage();

protected:
    bool onButton(const std::string& name) override;
    void onBackKey() override;

private:
    /// One example board on `page`: `rows` from top to bottom, tile names separated by spaces,
    /// "-" for an empty cell. Sprites are named cards<letter>_<row>_<column>.
    void placeBoard(eng::Node* page, char letter, int x0, int y0, std::initializer_list<std::string_view> rows);
    /// The path of a pair: from the centre of sprite `from` through the `corners` to the centre
    /// of sprite `to`, one drawing node per segment. Nothing when an end sprite is missing.
    void drawPath(
        eng::Node* page, std::string_view from, std::initializer_list<eng::Vec2> corners, std::string_view to);
    /// A selection marker on the centre of a sprite.
    void placeMarker(eng::Node* page, std::string_view sprite);
    void leave();

    int m_iPage = 1;
    int m_iTheme = 11;
};
