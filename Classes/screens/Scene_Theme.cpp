// The theme selection.
#include "screens/Scene_Theme.h"

#include "app/cScreenNames.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/cGameKit.h"

#include "engine/platform/PlatformShell.h"
#include "engine/render/Sprite.h"

#include <algorithm>
#include <string>
#include <vector>

bool Scene_Theme::init()
{
    if (!initScreen(LAYOUT))
        return false;
    // The title and the way back keep to the top; the rest stays centred.
    align("imgBanner", 5, 1);
    align("btnBack", 6, 1);
    eng::platformShell().hideBanner();
    m_iTheme = cProfiler::getInstance()->m_iThemeId;
    paintCards();
    return true;
}

void Scene_Theme::paintCards()
{
    eng::Node* board = find("imgBoard");
    if (!board)
        return;
    const eng::Size frame = board->getContentSize();
    std::vector<std::string> used;
    for (int r = 0; r < ROWS; ++r) {
        for (int c = 0; c < COLUMNS; ++c) {
            const int tag = COLUMNS * r + c;
            board->removeChildByTag(tag);
            std::string name;
            do {
                name = std::to_string(m_iTheme) + "/a" + std::to_string(gamekit::cGameKit::getRandom(1, 36)) + ".png";
            } while (std::find(used.begin(), used.end(), name) != used.end());
            used.push_back(name);
            eng::RefPtr<eng::Sprite> tile = eng::Sprite::create(name);
            if (!tile)
                continue; // a missing picture leaves its cell empty
            tile->setAnchorPoint({0, 0});
            tile->setPosition(float(int(CELL * c + (frame.width - CELL * COLUMNS) * 0.5f)),
                float(int(CELL * r + (frame.height - CELL * ROWS) * 0.5f)));
            // Of two overlapping tiles the lower one, and in a row the right one, is on top.
            board->addChild(tile, 100 + c - COLUMNS * r, tag);
        }
    }
    gamekit::cGameKit::setObjectBitmapText(
        getRoot(), "bmlType", std::to_string(m_iTheme) + "/" + std::to_string(THEMES));
}

bool Scene_Theme::onButton(const std::string& name)
{
    if (name == "btnBack") {
        openScreen(screens::MAIN_MENU);
    } else if (name == "btnYes") {
        cProfiler::getInstance()->m_iThemeId = m_iTheme;
        cSavedProgress::getInstance()->saveConfig();
        openScreen(screens::MAIN_MENU);
    } else if (name == "btnLeft") {
        m_iTheme = m_iTheme <= 1 ? THEMES : m_iTheme - 1;
        paintCards();
    } else if (name == "btnRight") {
        m_iTheme = m_iTheme >= THEMES ? 1 : m_iTheme + 1;
        paintCards();
    }
    return true;
}

void Scene_Theme::onBackKey()
{
    openScreen(screens::MAIN_MENU);
    gamekit::cGameKit::playSoundFeedback();
}
