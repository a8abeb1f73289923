// Windows of every shape under the keep-proportions policy: one scale for both axes, the visible
// area grown on the window's longer axis, a round button drawn round; a window of the design's
// own proportions maps exactly as stretch-to-fill did; a scene made for an earlier window is
// shown whole and centred.
#include "engine/backend/headless/Harness.h"
#include "engine/backend/headless/OffscreenRenderer.h"
#include "engine/core/Director.h"
#include "engine/ui/Button.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace eng;

/// The scene of the running harness drawn into a picture of the window's size, as a
/// screenshot is.
std::unique_ptr<OffscreenRenderer> render(Harness& h, int w, int height)
{
    auto out = std::make_unique<OffscreenRenderer>(w, height);
    const Director::View view = Director::getInstance().viewFor(h.scene()->getContentSize());
    out->beginFrame(view.area, {0, 0, 0, 255});
    h.scene()->visit(*out, Affine::translation(view.offset.x, view.offset.y));
    out->endFrame();
    return out;
}

/// How many pixels of a straight run through (x, y) are not the black background, along a row
/// (dx 1) or a column (dy 1).
int runLength(const OffscreenRenderer& out, int x, int y, int dx, int dy)
{
    auto lit = [&](int px, int py) {
        const Color4B c = out.pixel(px, py);
        return c.r + c.g + c.b > 60;
    };
    int n = 0;
    for (int px = x, py = y; lit(px, py); px -= dx, py -= dy)
        ++n;
    for (int px = x + dx, py = y + dy; lit(px, py); px += dx, py += dy)
        ++n;
    return n;
}

TEST(WindowShape, OneScaleOnEveryWindowAndARoundButtonStaysRound)
{
    // The button as the design window shows it: its picture's own width and height (a glossy
    // round button with its shadow), to which every other window must keep.
    int designAcross = 0, designUp = 0;
    struct Case {
        int width, height;
        Size visible;
    };
    const Case cases[] = {
        {800, 480, {800, 480}}, // the design's proportions: as before (and the reference)
        {700, 780, {800, 800.f * 780 / 700}}, // tall: the visible area grows upwards
        {1100, 500, {480.f * 1100 / 500, 480}}, // wide
        {1920, 1080, {480.f * 1920 / 1080, 480}}, // a full-HD screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Harness h;
        Director& d = Director::getInstance();
        d.setDesignResolution(800, 480, ResolutionPolicy::KeepProportions);
        h.setWindowSize(c.width, c.height);
        EXPECT_NEAR(d.getVisibleSize().width, c.visible.width, 0.01);
        EXPECT_NEAR(d.getVisibleSize().height, c.visible.height, 0.01);
        EXPECT_EQ(d.getVisibleOrigin(), Vec2(0, 0));

        RefPtr<Scene> scene = Scene::create();
        EXPECT_EQ(scene->getContentSize(), d.getVisibleSize()) << "a new scene covers the visible area";
        RefPtr<ui::Button> round = ui::Button::create("btn_round_pause.png");
        ASSERT_TRUE(round);
        const Vec2 centre(d.getVisibleSize().width / 2, d.getVisibleSize().height / 2);
        round->setPosition(centre);
        scene->addChild(round);
        h.runScene(scene);

        // The window's corners are the visible area's, and a design unit is as many pixels
        // across as up.
        const Vec2 topRight = d.frameToDesign({float(c.width), 0});
        EXPECT_NEAR(topRight.x, c.visible.width, 0.01);
        EXPECT_NEAR(topRight.y, c.visible.height, 0.01);
        const Vec2 a = d.designToFrame({0, 0}), b = d.designToFrame({100, 100});
        EXPECT_NEAR(b.x - a.x, a.y - b.y, 0.01);

        auto out = render(h, c.width, c.height);
        ASSERT_TRUE(out->isValid());
        const Vec2 px = d.designToFrame(centre);
        const int across = runLength(*out, int(px.x), int(px.y), 1, 0);
        const int up = runLength(*out, int(px.x), int(px.y), 0, 1);
        ASSERT_GT(across, 0);
        ASSERT_GT(up, 0);
        if (designAcross == 0) {
            designAcross = across, designUp = up;
            EXPECT_NEAR(double(across) / up, 1.0, 0.1) << "a round button";
            continue;
        }
        const double scale = std::min(c.width / 800.0, c.height / 480.0);
        EXPECT_NEAR(across, designAcross * scale, 2.5) << "one scale: the width grows with the window";
        EXPECT_NEAR(up, designUp * scale, 2.5) << "and the height by as much";
        EXPECT_NEAR(double(across) / up, double(designAcross) / designUp, 0.04)
            << across << " x " << up << " pixels against " << designAcross << " x " << designUp;
    }
}

TEST(WindowShape, StretchToFillStaysAsItWas)
{
    Harness h;
    Director& d = Director::getInstance();
    d.setDesignResolution(800, 480, ResolutionPolicy::StretchToFill);
    h.setWindowSize(1600, 720);
    EXPECT_EQ(d.getVisibleSize(), Size(800, 480));
    EXPECT_EQ(d.frameToDesign({400, 180}), Vec2(200, 360));
    EXPECT_EQ(d.designToFrame({200, 360}), Vec2(400, 180));
}

TEST(WindowShape, ASceneMadeForAnEarlierWindowIsShownWholeAndCentred)
{
    Harness h;
    Director& d = Director::getInstance();
    d.setDesignResolution(800, 480, ResolutionPolicy::KeepProportions);
    h.setWindowSize(800, 480);
    h.runScene(Scene::create()); // laid out for 800 x 480
    h.setWindowSize(1100, 500); // the player widens the window

    const Director::View view = d.viewFor(h.scene()->getContentSize());
    EXPECT_NEAR(view.area.width, 1056, 0.01);
    EXPECT_NEAR(view.offset.x, 128, 0.01) << "bars of equal width left and right";
    EXPECT_NEAR(view.offset.y, 0, 0.01);
    const Vec2 middle = d.frameToDesign({550, 250});
    EXPECT_NEAR(middle.x, 400, 0.01);
    EXPECT_NEAR(middle.y, 240, 0.01);

    // The next scene takes the new window's shape.
    h.runScene(Scene::create());
    EXPECT_NEAR(h.scene()->getContentSize().width, 1056, 0.01);
    EXPECT_NEAR(d.viewFor(h.scene()->getContentSize()).offset.x, 0, 0.01);
}

} // namespace
