// Pictures and text on a large window: double-size tile pictures drawn at their design size,
// bitmap fonts from their double-size faces, TrueType text at the window's resolution; and
// nothing changes where no double-size picture exists or the window is small.
#include "common/ScreenFixture.h"

#include "engine/backend/headless/Harness.h"
#include "engine/backend/headless/OffscreenRenderer.h"
#include "engine/core/Director.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace eng;

/// A row of twelve different tiles across the middle of the design area (bottom-left corners on
/// whole design units), a plain button under them, and two labels.
class HighResolutionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RefPtr<Scene> scene = Scene::create();
        for (int i = 0; i < 12; ++i) {
            RefPtr<Sprite> tile = Sprite::create("11/a" + std::to_string(i + 1) + ".png");
            ASSERT_TRUE(tile);
            tile->setPosition(70.f + 60 * i, 240);
            scene->addChild(tile);
        }
        m_button = ui::Button::create("btn_green.png");
        m_button->setPosition(400, 100);
        scene->addChild(m_button);
        m_label = ui::TextBMFont::create("Chơi tiếp 123", "fonts/pony.fnt");
        m_label->setPosition(400, 400);
        scene->addChild(m_label);
        m_text = ui::Text::create("Bảng xếp hạng", "", 24);
        m_text->setPosition(400, 440);
        scene->addChild(m_text);
        h.runScene(scene);
    }

    /// The tile quads of the last frame.
    std::vector<RecordingRenderer::Call> tiles()
    {
        std::vector<RecordingRenderer::Call> out;
        for (const auto& c : h.renderer().calls())
            if (c.kind == RecordingRenderer::Call::Kind::Quad && c.texture.rfind("11/a", 0) == 0)
                out.push_back(c);
        return out;
    }

    /// Draws the scene into an offscreen picture of `w` x `h` pixels.
    std::unique_ptr<OffscreenRenderer> render(int w, int height)
    {
        auto out = std::make_unique<OffscreenRenderer>(w, height);
        out->beginFrame(Director::getInstance().getDesignSize(), {0, 0, 0, 255});
        h.scene()->visit(*out, Affine::identity());
        out->endFrame();
        return out;
    }

    Harness h;
    RefPtr<ui::Button> m_button;
    RefPtr<ui::TextBMFont> m_label;
    RefPtr<ui::Text> m_text;
};

/// Detail at the finest scale of a 1600 x 960 picture of the tile row: the colour steps between
/// the two pixels inside each 2 x 2 block, against the steps between blocks. A picture scaled up
/// from 800 x 480 (each pixel a block) has no steps inside its blocks (0); one drawn at its own
/// resolution has about as many inside as between (near 1).
/// `top` and `bottom` bound the rows of pixels looked at; the tiles lie across x 80..1520.
double finestDetail(const std::function<Color4B(int, int)>& pixel, int top = 420, int bottom = 540)
{
    double inside = 0, between = 0;
    auto step = [](Color4B a, Color4B b) {
        const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
        return dr * dr + dg * dg + db * db;
    };
    // The tiles cover design x 40..760, y 210..270: pixels 80..1520 across, 420..540 down.
    for (int y = top; y < bottom; ++y)
        for (int x = 80; x < 1519; ++x) {
            const double s = step(pixel(x, y), pixel(x + 1, y));
            (x % 2 == 0 ? inside : between) += s;
        }
    return between > 0 ? inside / between : 0;
}

TEST_F(HighResolutionTest, TilesComeFromTheirDoubleSizePicturesOnAWindowOfTwiceTheDesignSize)
{
    struct Case {
        int width, height;
        float pixels; // of each tile picture drawn
    } cases[] = {
        {800, 480, 60}, {1600, 960, 120}, {1200, 720, 120}, // 1.5 times: double size
        {1190, 720, 60}, // under 1.5 times on one axis
        {1920, 1080, 120}, {800, 480, 60}, // and back
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        h.setWindowSize(c.width, c.height);
        h.step(1);
        const auto drawn = tiles();
        ASSERT_EQ(drawn.size(), 12u);
        for (const auto& q : drawn) {
            EXPECT_EQ(q.texturePixels, Size(c.pixels, c.pixels)) << q.texture;
            EXPECT_EQ(
                q.textureFile, c.pixels == 120 ? q.texture.substr(0, q.texture.size() - 4) + "@2x.png" : q.texture);
            // Drawn at the design size whatever the picture.
            EXPECT_NEAR(q.rect.size.width, 60, 1e-3);
            EXPECT_NEAR(q.rect.size.height, 60, 1e-3);
        }
        // A picture without a double-size file is drawn as it always is.
        EXPECT_EQ(h.renderer().quadsOf("btn_green.png").at(0).texturePixels, Size(240, 72));
        EXPECT_EQ(m_button->getContentSize(), Size(240, 72));
    }

    // A sprite made on a large window gets the double-size picture at once; with high resolution
    // switched off everything goes back to the plain pictures.
    h.setWindowSize(1600, 960);
    RefPtr<Sprite> late = Sprite::create("11/a20.png");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->getTexture()->getWidth(), 120);
    EXPECT_EQ(late->getContentSize(), Size(60, 60));
    Director::getInstance().setHighResolution(false);
    EXPECT_EQ(late->getTexture()->getWidth(), 60);
    h.step(1);
    EXPECT_EQ(tiles().at(0).texturePixels, Size(60, 60));
}

TEST_F(HighResolutionTest, TextIsRenderedAtTheWindowsResolutionAndMeasuresTheSame)
{
    const Size labelSize = m_label->getContentSize();
    const Size textSize = m_text->getContentSize();
    ASSERT_EQ(m_text->getTexture()->getWidth(), static_cast<int>(textSize.width));

    h.setWindowSize(1600, 960);
    h.step(1);
    // The bitmap label now draws from the double-size face: its glyphs come from its page.
    int doubleGlyphs = 0, plainGlyphs = 0;
    for (const auto& c : h.renderer().calls()) {
        doubleGlyphs += c.texture == "fonts/pony_2x.png";
        plainGlyphs += c.texture == "fonts/pony.png";
    }
    EXPECT_EQ(plainGlyphs, 0);
    EXPECT_GE(doubleGlyphs, 10);
    EXPECT_NEAR(m_label->getContentSize().width, labelSize.width, 1);
    EXPECT_NEAR(m_label->getContentSize().height, labelSize.height, 1);
    // The TrueType text has twice the pixels for the same place (within what hinting at another
    // size moves a line: a few per cent).
    const float hinting = 0.03f * textSize.width + 1;
    EXPECT_NEAR(m_text->getTexture()->getWidth(), 2 * textSize.width, 2 * hinting);
    EXPECT_NEAR(m_text->getContentSize().width, textSize.width, hinting);

    // At 2.25 times the text follows the window; the pictures stay double-size.
    h.setWindowSize(1800, 1080);
    EXPECT_EQ(Director::getInstance().getTextScale(), 2.25f);
    EXPECT_EQ(Director::getInstance().getContentScale(), 2.f);
    EXPECT_NEAR(m_text->getTexture()->getWidth(), 2.25 * textSize.width, 2.25 * hinting);

    h.setWindowSize(800, 480);
    h.step(1);
    EXPECT_EQ(m_label->getContentSize(), labelSize);
    EXPECT_EQ(m_text->getContentSize(), textSize);
    EXPECT_EQ(h.renderer().quadsOf("fonts/pony_2x.png").size(), 0u);
}

TEST_F(HighResolutionTest, AScreenshotAtTwiceTheSizeHasSharperTilesThanOneScaledUp)
{
    auto small = render(800, 480);
    h.setWindowSize(1600, 960);
    auto large = render(1600, 960);
    Director::getInstance().setHighResolution(false);
    auto stretched = render(1600, 960); // the renderer stretching the plain pictures

    const double upscaled = finestDetail([&](int x, int y) { return small->pixel(x / 2, y / 2); });
    const double sharp = finestDetail([&](int x, int y) { return large->pixel(x, y); });
    const double plain = finestDetail([&](int x, int y) { return stretched->pixel(x, y); });
    EXPECT_LT(upscaled, 0.05);
    EXPECT_LT(plain, 0.05);
    EXPECT_GT(sharp, 0.5);
    EXPECT_GT(sharp, 10 * std::max(upscaled, plain));
}

/// The campaign board itself on a large window.
class PlaySceneHighResolutionTest : public screentest::ScreenTest {
protected:
    void beforeLaunch(eng::SettingsStore& settings) override
    {
        settings.setBool(cSavedProgress::KEY_FIRST_PLAY, false); // played before: straight into the level
    }
    std::unique_ptr<OffscreenRenderer> render(int w, int height)
    {
        auto out = std::make_unique<OffscreenRenderer>(w, height);
        out->beginFrame(Director::getInstance().getDesignSize(), {0, 0, 0, 255});
        h().scene()->visit(*out, Affine::identity());
        out->endFrame();
        return out;
    }
};

TEST_F(PlaySceneHighResolutionTest, TheBoardIsDrawnFromTheDoubleSizeTilesAndIsSharper)
{
    ASSERT_TRUE(tap("btnPlay"));
    ASSERT_EQ(layout(), "uiClassicMode.json");
    auto small = render(800, 480);
    int tiles = 0;
    for (const auto& c : h().renderer().calls())
        if (c.texture.find("/a") != std::string::npos && c.texture.rfind(".png") != std::string::npos) {
            ++tiles;
            EXPECT_EQ(c.texturePixels, Size(60, 60)) << c.texture;
        }
    EXPECT_EQ(tiles, cKovalo::PLAYING_CELLS);

    h().setWindowSize(1600, 960);
    step();
    tiles = 0;
    for (const auto& c : h().renderer().calls())
        if (c.texture.find("/a") != std::string::npos && c.texture.rfind(".png") != std::string::npos) {
            ++tiles;
            EXPECT_EQ(c.texturePixels, Size(120, 120)) << c.texture;
            EXPECT_NEAR(c.rect.size.width, 60, 1e-3);
        }
    EXPECT_EQ(tiles, cKovalo::PLAYING_CELLS);
    auto large = render(1600, 960);
    shot("hires_classic_mode_1600x960");

    // The playing area: design y 75..435, pixel rows 90..810 of the large picture.
    const double upscaled = finestDetail([&](int x, int y) { return small->pixel(x / 2, y / 2); }, 90, 810);
    const double sharp = finestDetail([&](int x, int y) { return large->pixel(x, y); }, 90, 810);
    EXPECT_LT(upscaled, 0.05);
    EXPECT_GT(sharp, 10 * std::max(upscaled, 0.02));
}

} // namespace
