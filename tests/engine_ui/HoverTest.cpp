// The mouse pointer: the front-most widget under it is hovered (a dialog in front keeps it from
// the buttons behind, a held press takes it away), a button grows under it and shows a press on a
// button with one picture, and a tooltip shows the caption after a moment, inside the window.
#include "engine/backend/headless/Harness.h"
#include "engine/core/Director.h"
#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Tooltip.h"

#include <gtest/gtest.h>

namespace {

using namespace eng;
using namespace eng::ui;

class HoverTest : public ::testing::Test {
protected:
    HoverTest()
    {
        scene = Scene::create();
        button = Button::create("demo/pictures/button.png"); // one picture: 120 x 48
        button->setPosition(400, 240);
        button->setTooltip("Options");
        scene->addChild(button);
        edge = Button::create("demo/pictures/button.png");
        edge->setPosition(60, 24); // in the bottom-left corner
        edge->setTooltip("A caption much longer than the button it belongs to");
        scene->addChild(edge);
        tooltip = Tooltip::create("fonts/body.fnt", 0.75f);
        scene->addChild(tooltip, 100);
        h.runScene(scene);
    }
    /// The drawn size of the button's picture in the last frame.
    Size drawnSize()
    {
        const auto quads = h.renderer().quadsOf("demo/pictures/button.png");
        for (const auto& q : quads)
            if (q.rect.contains({400, 240}))
                return q.rect.size;
        return {};
    }
    Harness h;
    RefPtr<Scene> scene;
    RefPtr<Button> button, edge;
    RefPtr<Tooltip> tooltip;
};

TEST_F(HoverTest, TheButtonUnderThePointerGrowsAndShowsItsCaptionAfterAMoment)
{
    h.step();
    EXPECT_EQ(drawnSize(), Size(120, 48));
    h.pointer(420, 250);
    EXPECT_TRUE(button->isHovered());
    EXPECT_FALSE(edge->isHovered());
    h.step();
    EXPECT_NEAR(drawnSize().width, 120 * Button::HOVER_SCALE, 0.01);
    EXPECT_EQ(tooltip->getShownText(), "") << "not at once";
    h.advance(static_cast<int64_t>(Tooltip::DELAY * 1000) + 50);
    EXPECT_EQ(tooltip->getShownText(), "Options");
    EXPECT_GT(tooltip->getBox().minY(), 264) << "above the button";

    // Off the button: the look and the caption go.
    h.pointer(700, 400);
    h.step();
    EXPECT_FALSE(button->isHovered());
    EXPECT_EQ(drawnSize(), Size(120, 48));
    EXPECT_EQ(tooltip->getShownText(), "");

    // Leaving the window does the same.
    h.pointer(420, 250);
    h.pointerLeft();
    EXPECT_EQ(Director::getInstance().getHoveredNode(), nullptr);
}

TEST_F(HoverTest, APressShowsOnAOnePictureButtonAndTakesTheHover)
{
    h.pointer(400, 240);
    h.touchDown(400, 240);
    EXPECT_FALSE(button->isHovered()) << "a held press is no hover";
    EXPECT_NEAR(drawnSize().width, 120 * Button::PRESSED_SCALE, 0.01);
    const auto quads = h.renderer().quadsOf("demo/pictures/button.png");
    ASSERT_FALSE(quads.empty());
    bool darker = false;
    for (const auto& q : quads)
        darker |= q.rect.contains({400, 240}) && q.color.r < 255;
    EXPECT_TRUE(darker) << "a button without a pressed picture of its own is drawn darker";
    h.touchUp(400, 240);
    h.step();
    EXPECT_TRUE(button->isHovered()) << "the pointer rests on it again";
}

TEST_F(HoverTest, APanelInFrontKeepsThePointerFromTheButtonsBehind)
{
    RefPtr<Layout> dialog = Layout::create();
    dialog->setContentSize({800, 480});
    dialog->setTouchEnabled(true);
    scene->addChild(dialog, 10);
    h.pointer(400, 240);
    EXPECT_FALSE(button->isHovered());
    EXPECT_EQ(Director::getInstance().getHoveredNode(), dialog.get());
    dialog->setVisible(false);
    h.step();
    EXPECT_TRUE(button->isHovered());
}

TEST_F(HoverTest, ACaptionAtTheEdgeStaysInsideTheWindow)
{
    h.pointer(20, 10);
    ASSERT_TRUE(edge->isHovered());
    h.advance(1000);
    ASSERT_FALSE(tooltip->getShownText().empty());
    const Rect box = tooltip->getBox();
    EXPECT_GE(box.minX(), 0);
    EXPECT_GE(box.minY(), 48) << "above the button, which sits on the bottom edge";
    EXPECT_LE(box.maxX(), 800);
    EXPECT_LE(box.maxY(), 480);
}

} // namespace
