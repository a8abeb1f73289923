// The help pages.
#include "screens/Scene_Help.h"

#include "app/cScreenNames.h"
#include "board/cKovalo.h"
#include "campaign/cCampaignRun.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/cGameKit.h"

#include "engine/platform/PlatformShell.h"
#include "engine/render/DrawNode.h"
#include "engine/render/Sprite.h"

#include <string>
#include <vector>

bool Scene_Help::init()
{
    m_iPage = 1;
    // The pages are drawn for the design screen and stay centred on a window of another shape.
    if (!initScreen(LAYOUT, Localize::Full))
        return false;
    // The title and the way back keep to the top; the rest stays centred.
    align("imgBanner", 5, 1);
    align("btnBack", 6, 1);
    eng::platformShell().hideBanner();
    m_iTheme = cProfiler::getInstance()->m_iThemeId;

    if (eng::Node* page = find("pnPage_01")) {
        page->setVisible(true);
        placeBoard(page, 'A', 145, 360, {"a1 a1 a2", "a3 a4 a5"});
        placeBoard(page, 'B', 530, 360, {"a1 a2 a1", "a3 a4 a5"});
        placeBoard(page, 'C', 145, 200, {"a4 a2 a1", "a1 - -", "a3 a4 a5"});
        placeBoard(page, 'D', 530, 200, {"a1 a2 a5", "- - -", "a3 a4 a1"});
        drawPath(page, "cardsA_0_0", {}, "cardsA_0_1");
        drawPath(page, "cardsB_0_0", {{530, 423}, {656, 423}}, "cardsB_0_2"); // over the top row
        drawPath(page, "cardsC_0_2", {{271, 137}}, "cardsC_1_0");
        drawPath(page, "cardsD_0_0", {{530, 137}, {656, 137}}, "cardsD_2_2"); // through the empty row
    }
    if (eng::Node* page = find("pnPage_02")) {
        // A and B: one board before and after a reshuffle; C and D: a board and its hint.
        placeBoard(page, 'A', 105, 296, {"a1 a2 a3", "a3 a4 a1"});
        placeBoard(page, 'B', 570, 296, {"a1 a2 a1", "a4 a3 a3"});
        placeBoard(page, 'C', 105, 147, {"a1 a2 a1", "a4 a3 -"});
        placeBoard(page, 'D', 570, 147, {"a1 a2 a1", "a4 a3 -"});
        placeMarker(page, "cardsD_0_0");
        placeMarker(page, "cardsD_0_2");
    }
    setHelpContentImage();
    return true;
}

void Scene_Help::placeBoard(eng::Node* page, char letter, int x0, int y0, std::initializer_list<std::string_view> rows)
{
    int r = 0;
    for (std::string_view row : rows) {
        int c = 0;
        for (const std::string& tile : gamekit::cGameKit::split(row, ' ')) {
            if (tile != "-") {
                const std::string name
                    = std::string("cards") + letter + "_" + std::to_string(r) + "_" + std::to_string(c);
                if (eng::RefPtr<eng::Sprite> sprite
                    = eng::Sprite::create(std::to_string(m_iTheme) + "/" + tile + ".png")) {
                    sprite->setPosition(float(x0 + PITCH * c), float(y0 - PITCH * r));
                    page->addChild(sprite, 10, name);
                }
            }
            ++c;
        }
        ++r;
    }
}

void Scene_Help::drawPath(
    eng::Node* page, std::string_view from, std::initializer_list<eng::Vec2> corners, std::string_view to)
{
    const eng::Node* start = page->getChildByName(from);
    const eng::Node* end = page->getChildByName(to);
    if (!start || !end)
        return;
    auto centre
        = [](const eng::Node* n) { return eng::Vec2(float(int(n->getPositionX())), float(int(n->getPositionY()))); };
    std::vector<eng::Vec2> points{centre(start)};
    points.insert(points.end(), corners.begin(), corners.end());
    points.push_back(centre(end));
    // Neighbouring points are joined, so two corners make four points and three segments, and no
    // corners make one.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        eng::RefPtr<eng::DrawNode> line = eng::DrawNode::create();
        line->drawSegment(points[i], points[i + 1], 2, eng::Color4F{0, 1, 0, 1});
        page->addChild(line, 10, PATH_TAG);
    }
}

void Scene_Help::placeMarker(eng::Node* page, std::string_view sprite)
{
    const eng::Node* tile = page->getChildByName(sprite);
    if (!tile)
        return;
    if (eng::RefPtr<eng::Sprite> marker = eng::Sprite::create("selected.png")) {
        marker->setPosition(tile->getPosition());
        page->addChild(marker, 10);
    }
}

void Scene_Help::setHelpContentImage()
{
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnPage_01", m_iPage == 1);
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnPage_02", m_iPage != 1);
}

bool Scene_Help::onButton(const std::string& name)
{
    if (name == "btnBack") {
        leave();
    } else if (name == "btnLeft") {
        // The pages wrap round: left from page 1 gives page 2, and right from page 2 gives page 1.
        m_iPage = m_iPage == 1 ? 2 : m_iPage - 1;
        setHelpContentImage();
    } else if (name == "btnRight") {
        m_iPage = m_iPage == 2 ? 1 : m_iPage + 1;
        setHelpContentImage();
    }
    return true;
}

void Scene_Help::onBackKey()
{
    leave();
    gamekit::cGameKit::playSoundFeedback();
}

void Scene_Help::leave()
{
    if (gamekit::cGameKit::bInActionPhase) {
        // The first play came through here: from now on the play button plays.
        cProfiler::getInstance()->m_bFirstPlay = false;
        cSavedProgress::getInstance()->saveConfig();
        cCampaignRun::getInstance()->resetGame();
        openScreen(screens::CLASSIC_MODE);
    } else {
        openScreen(screens::OPTION);
    }
}
