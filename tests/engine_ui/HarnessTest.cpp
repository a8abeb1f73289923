// The harness as a screen test uses it: tap by name, keys, stepping time, looking at what was
// drawn and played, and screenshots.
#include "engine/backend/headless/Harness.h"
#include "engine/audio/Audio.h"
#include "engine/core/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/DrawNode.h"
#include "engine/ui/Button.h"
#include "engine/ui/LayoutReader.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiHelpers.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

namespace {

using namespace eng;
using namespace eng::ui;

/// A small screen: the demo layout on a layer that counts back keys and plays a click per tap.
class DemoLayer : public Layer {
public:
    RefPtr<Widget> root;
    int backs = 0;
    int otherKeys = 0;
    float elapsed = 0;

    DemoLayer()
    {
        root = LayoutReader::loadFile("demo/uiDemo.json");
        addChild(root);
        findByName<Button>(root.get(), "btnPlay")->addTouchEventListener([this](Widget* sender, TouchEventType type) {
            if (type != TouchEventType::Ended)
                return;
            setText(root.get(), "bmlPercent", sender->getName());
            audio().playEffect("sounds/sfxSelectCard.wav");
        });
        enableKeyEvents();
        scheduleUpdate();
    }
    void onKeyReleased(KeyCode k) override { (k == KeyCode::Back ? backs : otherKeys)++; }
    void update(float dt) override { elapsed += dt; }
};

TEST(Harness, ASessionTapsStepsAndLooks)
{
    Harness h;
    RefPtr<Scene> scene = Scene::create();
    RefPtr<DemoLayer> layer = makeRef<DemoLayer>();
    scene->addChild(layer);
    h.runScene(scene);
    EXPECT_EQ(h.renderer().framesDrawn(), 1);
    EXPECT_EQ(h.find<TextBMFont>("bmlPercent")->getString(), "60%");
    EXPECT_TRUE(h.isShown("cbSound"));
    h.find("pnControls")->setVisible(false);
    EXPECT_FALSE(h.isShown("cbSound")); // hidden with its panel
    EXPECT_FALSE(h.tap("btnPlay"));
    EXPECT_FALSE(h.isShown("nothing"));
    h.find("pnControls")->setVisible(true);

    EXPECT_TRUE(h.tap("btnPlay"));
    EXPECT_EQ(h.find<TextBMFont>("bmlPercent")->getString(), "btnPlay");
    EXPECT_EQ(h.audio().effectsPlayed(), std::vector<std::string>{"sounds/sfxSelectCard.wav"});

    h.key(6);
    h.key(KeyCode::Enter);
    EXPECT_EQ(layer->backs, 1);
    EXPECT_EQ(layer->otherKeys, 1);

    // Time: each step is 1/60 s on the clock and in dt; advance covers whole milliseconds.
    const int64_t start = h.clock().nowMillis();
    const float before = layer->elapsed;
    h.step(60);
    EXPECT_EQ(h.clock().nowMillis() - start, 1000);
    EXPECT_NEAR(layer->elapsed - before, 1.0, 1e-4);
    h.advance(250);
    EXPECT_EQ(h.clock().nowMillis() - start, 1250);

    // The data folder is a fresh temporary one, removed with the harness.
    EXPECT_TRUE(std::filesystem::is_directory(h.dataFolder()));
    EXPECT_EQ(FileUtils::getInstance().getDataFolder(), h.dataFolder());
}

TEST(Harness, ScreenshotIsAPngOfTheScene)
{
    std::filesystem::path png;
    {
        Harness h;
        RefPtr<Scene> scene = Scene::create();
        RefPtr<Widget> root = LayoutReader::loadFile("demo/uiDemo.json");
        ASSERT_TRUE(root);
        scene->addChild(root);
        RefPtr<DrawNode> line = DrawNode::create();
        line->drawSegment({100, 300}, {300, 300}, 4, {0, 1, 0, 1});
        scene->addChild(line);
        h.runScene(scene);
        png = h.dataFolder() / "shot.png";
        ASSERT_TRUE(h.screenshot(png));

        SDL_Surface* raw = IMG_Load(png.string().c_str());
        ASSERT_NE(raw, nullptr) << IMG_GetError();
        SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(raw);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 800);
        EXPECT_EQ(s->h, 480);
        auto pixel = [&](int x, int y) {
            const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
            return Color4B{p[0], p[1], p[2], p[3]};
        };
        // Screen y grows downwards: design y 300 is row 180; design y 60 is row 420.
        Color4B green = pixel(200, 180);
        EXPECT_GT(green.g, 200);
        EXPECT_LT(green.r, 60);
        Color4B background = pixel(20, 20);
        EXPECT_EQ(background, (Color4B{24, 32, 56, 255}));
        // The bar is 60% full: drawn at x 250 (inside), not at x 550 (past 200 + 0.6 * 400).
        EXPECT_NE(pixel(250, 420), background);
        EXPECT_EQ(pixel(550, 420), background);
        SDL_FreeSurface(s);
    }
    EXPECT_FALSE(std::filesystem::exists(png)); // went with the data folder
}

} // namespace
