// Armatures on the Director: movements advance with the frame time, once-movements complete
// exactly on their last frame, looping ones wrap, by-name and by-index play the same.
#include "engine/anim/Armature.h"
#include "engine/backend/headless/Harness.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

namespace {

using namespace eng;
using namespace eng::anim;

// Each test gets its own harness and running scene, while the armature data sits in a singleton
// that outlives them. The file is loaded before any armature is created, because creation finds
// its data by name.
class ArmatureTest : public ::testing::Test {
protected:
    ArmatureTest()
    {
        EXPECT_TRUE(ArmatureDataManager::getInstance().addFile("demo/anim/demoStar.ExportJson"));
        scene = Scene::create();
        h.runScene(scene);
    }
    RefPtr<Armature> add()
    {
        RefPtr<Armature> a = Armature::create("demoStar");
        EXPECT_TRUE(a);
        // A failed expectation does not stop the function, so a null armature has to be kept away
        // from the scene. The fatal checks cannot be used here, as they need a function returning
        // void.
        if (a)
            scene->addChild(a);
        return a;
    }
    // Declared before the scene so that it is destroyed after it: members go in reverse order.
    Harness h;
    RefPtr<Scene> scene;
};

TEST_F(ArmatureTest, OnceMovementEndsOnItsLastFrameAndCallsBackOnce)
{
    // This pointer keeps the armature alive after the callback takes it out of the scene, which
    // the checks after the last step depend on.
    RefPtr<Armature> star = add();
    int completions = 0;
    std::string finished;
    star->getAnimation()->setCompletionCallback([&](Armature* a, const std::string& movement) {
        ++completions;
        finished = movement;
        a->removeFromParent(); // a handler may drop the armature it is told about
    });
    ASSERT_TRUE(star->getAnimation()->play("zoom-in", Loop::Default)); // 12 frames at 30/s, once
    // The first pose is in place as soon as play returns, before any step. Index -1 means that the
    // bone shows no picture yet.
    EXPECT_FLOAT_EQ(star->getBone("star")->getScaleX(), 0.2f);
    EXPECT_EQ(star->getBone("spark")->getDisplayIndex(), -1);

    h.step(23); // 23/60 s = 11.5 frames
    EXPECT_TRUE(star->getAnimation()->isPlaying());
    EXPECT_EQ(completions, 0);
    // The scale grows evenly from 0.2 to 2.0 over 12 frames, which gives 1.925 at frame 11.5.
    EXPECT_NEAR(star->getBone("star")->getScaleX(), 0.2 + 1.8 * 11.5 / 12, 1e-4);

    // The 24th step reaches frame 12 exactly, so the movement completes here and not a step later.
    h.step(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(finished, "zoom-in");
    EXPECT_FALSE(star->getAnimation()->isPlaying());
    // The last pose is applied even though the callback has already removed the armature.
    EXPECT_FLOAT_EQ(star->getBone("star")->getScaleX(), 2.0f);
    EXPECT_EQ(star->getBone("star")->getOpacity(), 0);
    EXPECT_EQ(star->getParent(), nullptr);
    h.step(30);
    EXPECT_EQ(completions, 1);
}

TEST_F(ArmatureTest, LoopingWrapsAndTheCallerMayOverrideTheFileLoopFlag)
{
    RefPtr<Armature> star = add();
    int completions = 0;
    star->getAnimation()->setCompletionCallback([&](Armature*, const std::string&) { ++completions; });
    star->getAnimation()->play("spin"); // 30 frames, loops
    // 60 steps are one second, or 30 frames: one whole round, back at frame 0.
    h.step(60);
    EXPECT_TRUE(star->getAnimation()->isPlaying());
    EXPECT_NEAR(star->getAnimation()->getCurrentFrame(), 0, 1e-3);
    // 15 steps are 7.5 frames, a quarter of the movement and so a quarter turn.
    h.step(15);
    EXPECT_NEAR(star->getBone("star")->getRotation(), 90, 0.05);
    EXPECT_EQ(completions, 0);

    star->getAnimation()->play("spin", Loop::Once);
    // The same 60 steps that wrapped before now end the movement, with one callback.
    h.step(60);
    EXPECT_EQ(completions, 1);
    star->getAnimation()->play("zoom-in", Loop::Forever);
    h.step(30); // 15 frames: wrapped to 3
    EXPECT_NEAR(star->getAnimation()->getCurrentFrame(), 3, 1e-3);
}

TEST_F(ArmatureTest, ByNameAndByIndexPlayTheSamePoses)
{
    RefPtr<Armature> byName = add();
    RefPtr<Armature> byIndex = add();
    byName->getAnimation()->play("spin");
    byIndex->getAnimation()->playWithIndex(0);
    EXPECT_EQ(byIndex->getAnimation()->getCurrentMovementID(), "spin");
    // 50 steps are 25 frames, still within the first round of "spin". Comparing after each step
    // also catches a difference that has gone by the end.
    for (int i = 0; i < 50; ++i) {
        h.step(1);
        for (const char* bone : {"star", "spark"}) {
            EXPECT_FLOAT_EQ(byName->getBone(bone)->getRotation(), byIndex->getBone(bone)->getRotation());
            EXPECT_FLOAT_EQ(byName->getBone(bone)->getScaleX(), byIndex->getBone(bone)->getScaleX());
        }
    }
    // An unknown name and an index past the last movement are both refused, and the current
    // movement stays as it was.
    EXPECT_FALSE(byName->getAnimation()->play("dance"));
    EXPECT_FALSE(byName->getAnimation()->playWithIndex(2));
    EXPECT_EQ(byName->getAnimation()->getCurrentMovementID(), "spin");
}

TEST_F(ArmatureTest, TimeMovesOnlyWhileInTheRunningSceneAndNotWhilePaused)
{
    RefPtr<Armature> offstage = Armature::create("demoStar");
    offstage->getAnimation()->play("zoom-in");
    // 100 steps would be 50 frames, far beyond the 12 of this movement, yet an armature outside
    // the scene does not leave frame 0.
    h.step(100);
    EXPECT_TRUE(offstage->getAnimation()->isPlaying());
    EXPECT_DOUBLE_EQ(offstage->getAnimation()->getCurrentFrame(), 0);

    RefPtr<Armature> star = add();
    star->getAnimation()->play("zoom-in");
    star->getAnimation()->pause();
    // 30 steps would also be enough to finish, so the pause has to hold the clock fully.
    h.step(30);
    EXPECT_DOUBLE_EQ(star->getAnimation()->getCurrentFrame(), 0);
    star->getAnimation()->resume();
    // Only the 2 steps after resuming count, which make one frame; the paused time is not caught
    // up.
    h.step(2);
    EXPECT_NEAR(star->getAnimation()->getCurrentFrame(), 1, 1e-3);
}

TEST_F(ArmatureTest, DrawsItsBonesAndIsSizedByItsArt)
{
    RefPtr<Armature> star = add();
    // With the anchor at zero, the position is the corner of the art's box, so the smallest x and
    // y of the drawn quad should be near 100.
    star->setAnchorPoint({0, 0});
    star->setPosition(100, 100);
    star->getAnimation()->play("spin");
    // One step is needed for a frame to be drawn; the quads are read from it.
    h.step(1);
    // Two bones showing the star picture; the art's box starts at the node's position.
    EXPECT_EQ(h.renderer().quadsOf("demo/pictures/star.png").size(), 2u);
    EXPECT_GT(star->getContentSize().width, 16);
    Rect first = h.renderer().quadsOf("demo/pictures/star.png")[0].rect;
    EXPECT_NEAR(first.minX(), 100, 1.0);
    EXPECT_NEAR(first.minY(), 100, 1.0);
}

TEST(ArmatureData, MissingFilesAndArmaturesAreReportedNotFatal)
{
    Harness h;
    LogCapture log;
    // The singleton may already hold "demoStar" from tests run earlier, so the failing checks use
    // names that no test loads.
    auto& manager = ArmatureDataManager::getInstance();
    EXPECT_FALSE(manager.addFile("demo/anim/none.ExportJson"));
    EXPECT_EQ(log.count("none.ExportJson"), 1);
    // The second argument is the name under which the error is logged, as the text comes from no
    // file.
    EXPECT_FALSE(manager.addFileFromString("{\"version\": 1,", "broken.ExportJson"));
    EXPECT_EQ(log.count("broken.ExportJson"), 1);
    // An unknown name gives a null armature and one log message, so callers have to check the
    // result.
    EXPECT_FALSE(Armature::create("nobody"));
    EXPECT_EQ(log.count("nobody"), 1);

    EXPECT_TRUE(manager.addFile("demo/anim/demoStar.ExportJson"));
    EXPECT_TRUE(manager.addFile("demo/anim/demoStar.ExportJson")); // again: harmless
    EXPECT_TRUE(Armature::create("demoStar"));
}

} // namespace
