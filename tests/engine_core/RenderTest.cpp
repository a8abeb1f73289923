// Sprites, draw nodes and the renderers: what is recorded, the texture cache over packaged
// files, and an offscreen frame written as PNG and read back.
#include "EngineFixture.h"

#include "engine/backend/headless/OffscreenRenderer.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/DrawNode.h"

#include <SDL.h>
#include <SDL_image.h>

using namespace eng;
using enginetest::EngineTest;
using enginetest::solidTexture;

namespace {

// Compares what nodes submit with what ends up in pixels. Tests on the fixture's RecordingRenderer
// read back quads and segments after a frame. The offscreen tests put their own renderer in the
// Director, run a frame, and sample colours from the saved PNG or from the renderer itself.
// Picture files are generated in the temporary folder, which also serves as the resources folder.
// Design y runs up while picture rows run down, so expected rows are counted from the bottom edge.
class RenderTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base set-up creates the temporary folder, so it has to run before that folder is
        // handed to FileUtils.
        EngineTest::SetUp();
        FileUtils::getInstance().setResourcesFolder(tmp());
    }
    /// Writes a w x h PNG of one colour into the temporary resources folder.
    void writePng(const std::string& name, int w, int h, Color4B c)
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        // An ASSERT in a helper returns only from the helper. The failure is recorded, but the
        // calling test goes on.
        ASSERT_NE(s, nullptr);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, c.r, c.g, c.b, c.a));
        ASSERT_EQ(IMG_SavePNG(s, (tmp() / name).c_str()), 0);
        SDL_FreeSurface(s);
    }
};

TEST_F(RenderTest, SpritesComeFromPackagedPicturesAndMissingOnesGiveNone)
{
    // Saving a PNG does not create folders, so the subfolder has to exist first.
    std::filesystem::create_directories(tmp() / "1");
    writePng("1/tile.png", 60, 60, {10, 20, 30, 255});
    auto tile = Sprite::create("1/tile.png");
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->getContentSize(), Size(60, 60));
    EXPECT_EQ(tile->getTexture()->pixel(3, 3), (Color4B{10, 20, 30, 255}));
    // Both sprites hold the same texture pointer, so the second request was served from the cache.
    EXPECT_EQ(Sprite::create("1/tile.png")->getTexture(), tile->getTexture()) << "loaded once";

    LogCapture log;
    EXPECT_EQ(Sprite::create("1/missing.png"), nullptr);
    // Asking again for the same missing picture logs nothing more: the count below is 1 after two
    // requests.
    EXPECT_EQ(Sprite::create("1/missing.png"), nullptr);
    EXPECT_EQ(log.count("1/missing.png"), 1);
    EXPECT_EQ(Sprite::create("../outside.png"), nullptr);
    EXPECT_EQ(Sprite::create((tmp() / "1/tile.png").string()), nullptr) << "absolute paths from data are refused";
    EXPECT_EQ(log.count("refused"), 2);
}

TEST_F(RenderTest, RecordsWhichPictureWhereWithFlipsAndColour)
{
    auto scene = Scene::create();
    auto s = Sprite::createWithTexture(solidTexture("card", 60, 60));
    // With the anchor at the bottom-left corner the position is that corner, so the recorded
    // rectangle is (120, 60, 60, 60).
    s->setAnchorPoint({0, 0});
    s->setPosition(120, 60);
    s->setColor({255, 0, 0});
    s->setOpacity(200);
    s->setFlippedX(true);
    scene->addChild(s);
    // Takes the right half of a 64 x 32 picture. This sprite keeps its default centre anchor, so
    // its rectangle starts at 400 - 16 = 384 and 240 - 16 = 224.
    auto part = Sprite::createWithTexture(solidTexture("sheet", 64, 32), Rect(32, 0, 32, 32));
    part->setPosition(400, 240);
    scene->addChild(part);
    director().runWithScene(scene);
    frames(1);

    auto cards = renderer.quadsOf("card");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].rect, Rect(120, 60, 60, 60));
    EXPECT_EQ(cards[0].color, (Color4B{255, 0, 0, 200}));
    EXPECT_GT(cards[0].dest.bl.x, cards[0].dest.br.x) << "flipped: the picture's left edge is on the right";
    auto sheet = renderer.quadsOf("sheet");
    ASSERT_EQ(sheet.size(), 1u);
    EXPECT_EQ(sheet[0].source, Rect(32, 0, 32, 32));
    EXPECT_EQ(sheet[0].rect, Rect(384, 224, 32, 32));
}

TEST_F(RenderTest, DrawNodeSegmentsInWorldCoordinatesAndClear)
{
    auto scene = Scene::create();
    auto layer = Node::create();
    // The offset of the layer is added to the path's own points: x 0 becomes 100 and x 60 becomes
    // 160 in the recorded segments.
    layer->setPosition(100, 0);
    auto path = DrawNode::create();
    path->drawSegment({0, 0}, {60, 0}, 2, {0, 1, 0, 1});
    path->drawSegment({60, 0}, {60, 120}, 2, {1, 1, 0, 1});
    layer->addChild(path, 10, 2222);
    scene->addChild(layer);
    director().runWithScene(scene);
    frames(1);
    auto segs = renderer.segments();
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].from, Vec2(100, 0));
    EXPECT_EQ(segs[0].to, Vec2(160, 0));
    EXPECT_FLOAT_EQ(segs[0].radius, 2);
    EXPECT_EQ(segs[0].segmentColor, (Color4F{0, 1, 0, 1}));
    EXPECT_EQ(segs[1].segmentColor, (Color4F{1, 1, 0, 1}));
    path->clear();
    // The list is empty after this frame, so the recorder keeps the last frame's content and does
    // not add frames up.
    frames(1);
    EXPECT_TRUE(renderer.segments().empty());
}

TEST_F(RenderTest, OffscreenFrameIsWrittenAsPngStretchedToItsSize)
{
    OffscreenRenderer off(400, 240); // half the design size on each axis
    ASSERT_TRUE(off.isValid());
    director().setRenderer(&off);
    auto scene = Scene::create();
    auto red = Sprite::createWithTexture(solidTexture("red", 100, 100, {255, 0, 0, 255}));
    red->setAnchorPoint({0, 0});
    scene->addChild(red);
    auto tinted = Sprite::createWithTexture(solidTexture("white", 100, 100));
    // The sprite's colour multiplies the texture, so white tinted with pure blue gives pure blue.
    tinted->setAnchorPoint({0, 0});
    tinted->setPosition(600, 300);
    tinted->setColor({0, 0, 255});
    scene->addChild(tinted);
    auto half = Sprite::createWithTexture(solidTexture("white", 100, 100));
    half->setAnchorPoint({0, 0});
    half->setPosition(300, 300);
    half->setOpacity(128);
    scene->addChild(half);
    auto path = DrawNode::create();
    path->drawSegment({400, 100}, {700, 100}, 10, {0, 1, 0, 1});
    scene->addChild(path);
    director().runWithScene(scene);
    frames(1);

    const auto file = tmp() / "frame.png";
    ASSERT_TRUE(off.savePng(file));
    SDL_Surface* loaded = IMG_Load(file.c_str());
    ASSERT_NE(loaded, nullptr);
    // The loader may pick another pixel layout. RGBA32 puts the bytes in the order red, green,
    // blue, alpha, which the reader below depends on.
    SDL_Surface* png = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->w, 400);
    EXPECT_EQ(png->h, 240);
    auto at = [&](int x, int y) {
        // Rows are stepped by the pitch, in bytes, because a row may be padded beyond width x 4.
        const uint8_t* p = static_cast<const uint8_t*>(png->pixels) + y * png->pitch + x * 4;
        return Color4B{p[0], p[1], p[2], p[3]};
    };
    // Design (0,0)-(100,100) is the bottom-left 50 x 50 pixels of the picture.
    EXPECT_EQ(at(10, 230), (Color4B{255, 0, 0, 255}));
    // The square covers columns 0 to 49 and rows 190 to 239, so this samples its last column, one
    // row below its top edge.
    EXPECT_EQ(at(49, 191), (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(at(55, 230), (Color4B{0, 0, 0, 255})) << "cleared background";
    // Design (600, 300) to (700, 400) lands on columns 300 to 349 and rows 40 to 89.
    EXPECT_EQ(at(325, 60), (Color4B{0, 0, 255, 255})) << "colour modulation";
    const Color4B grey = at(175, 60);
    // White at opacity 128 over black gives 255 x 128 / 255 = 128. The tolerance allows for
    // rounding in the blend.
    EXPECT_NEAR(grey.r, 128, 3) << "half opacity over black";
    // Design y 100 is row 240 - 50 = 190. The radius of 10 shrinks to 5 pixels, so row 200 is
    // already outside.
    EXPECT_EQ(at(275, 190), (Color4B{0, 255, 0, 255})) << "segment";
    EXPECT_EQ(at(275, 200), (Color4B{0, 0, 0, 255})) << "outside the segment's radius";
    SDL_FreeSurface(png);
    // The Director was given the address of a local renderer, so the fixture's renderer goes back
    // in before that local is destroyed.
    director().setRenderer(&renderer);
}

/// Clips its children to its content rectangle (what a scroll view does).
class ClipNode : public Node {
public:
    void visit(Renderer& r, const Affine& parentWorld, uint8_t opacity, Color3B color) override
    {
        // The content rectangle is carried into world space with the node's own transform
        // included. Node::visit() below still gets the plain parent transform, since it applies
        // the node's own one itself.
        r.pushClip((parentWorld * getNodeToParentTransform()).applyToRect(Rect({0, 0}, getContentSize())));
        Node::visit(r, parentWorld, opacity, color);
        // Each push needs its pop, or the clip would also cut the nodes drawn after this one.
        r.popClip();
    }
};

TEST_F(RenderTest, OffscreenClipsAndRotatedPictures)
{
    OffscreenRenderer off(800, 480);
    ASSERT_TRUE(off.isValid());
    director().setRenderer(&off);
    auto scene = Scene::create();
    auto clip = makeRef<ClipNode>();
    clip->setContentSize({100, 100});
    clip->setPosition(50, 50);
    // At 300 x 300 the picture is far larger than the clip, which leaves only design (50, 50) to
    // (150, 150) visible.
    auto big = Sprite::createWithTexture(solidTexture("red", 300, 300, {255, 0, 0, 255}));
    big->setAnchorPoint({0, 0});
    clip->addChild(big);
    scene->addChild(clip);

    // A picture with a green left half and a blue right half, turned 90 degrees clockwise about
    // its centre: the left half ends up on top.
    std::vector<uint8_t> px(40 * 20 * 4);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Four bytes per pixel, row after row: pixel (x, y) starts at (y x 40 + x) x 4.
            uint8_t* p = &px[(std::size_t(y) * 40 + x) * 4];
            p[0] = 0;
            p[1] = x < 20 ? 255 : 0;
            p[2] = x < 20 ? 0 : 255;
            p[3] = 255;
        }
    }
    auto halves = Texture::fromRgba(40, 20, px.data(), "halves");
    auto turned = Sprite::createWithTexture(halves);
    turned->setPosition(600, 240);
    // The turn swaps the sides, so the 40 x 20 picture covers x 590 to 610 and y 220 to 260. The
    // sample at x 615 therefore hits the background.
    turned->setRotation(90);
    scene->addChild(turned);
    auto mirrored = Sprite::createWithTexture(halves);
    mirrored->setPosition(300, 400);
    // The mirrored picture spans x 280 to 320, so x 290 lies in its left half, where blue now
    // appears.
    mirrored->setFlippedX(true);
    scene->addChild(mirrored);
    director().runWithScene(scene);
    frames(1);

    // The renderer has the design size, so one unit is one pixel and only y has to be turned over.
    const int h = 480;
    EXPECT_EQ(off.pixel(60, h - 60), (Color4B{255, 0, 0, 255})) << "inside the clip";
    EXPECT_EQ(off.pixel(160, h - 60), (Color4B{0, 0, 0, 255})) << "right of the clip";
    EXPECT_EQ(off.pixel(60, h - 160), (Color4B{0, 0, 0, 255})) << "above the clip";
    EXPECT_EQ(off.pixel(600, h - 250), (Color4B{0, 255, 0, 255})) << "left half now on top";
    EXPECT_EQ(off.pixel(600, h - 230), (Color4B{0, 0, 255, 255})) << "right half now below";
    EXPECT_EQ(off.pixel(615, h - 240), (Color4B{0, 0, 0, 255})) << "turned: only 20 wide";
    EXPECT_EQ(off.pixel(290, h - 400), (Color4B{0, 0, 255, 255})) << "mirrored: right half on the left";
    EXPECT_EQ(off.pixel(310, h - 400), (Color4B{0, 255, 0, 255}));
    director().setRenderer(&renderer);
}

} // namespace
