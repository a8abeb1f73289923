// The Director: deferred scene replacement, the frame's order of work, the task queue, stopping
// and restarting the frame loop, the clock-driven frame and the end of the game.
#include "EngineFixture.h"

#include "engine/core/Action.h"
#include "engine/core/Scene.h"
#include "engine/core/TaskQueue.h"

#include <gmock/gmock.h>

#include <thread>

using namespace eng;
using enginetest::EngineTest;
using ::testing::ElementsAre;

namespace {

// Drives the Director by hand, so a frame runs only when a test asks for one. Scenes, posted tasks
// and injected input go in first, and the effects are read after the frame that handles them.
// frames() advances the manual clock and passes a fixed 1/60 to step(), while drawFrame() takes
// its delta from the clock, so the tests of measured time and of the restart use the latter. The
// Director is a process-wide instance that the fixture resets around each test.
class DirectorTest : public EngineTest { };

/// A screen whose handlers replace the screen they belong to, then keep using themselves.
class SelfReplacingLayer : public Layer {
public:
    explicit SelfReplacingLayer(std::vector<std::string>* log)
        : m_log(log)
    {
        enableTouches();
        enableKeyEvents();
    }
    bool onTouchBegan(const Touch&) override
    {
        // In the test the Director holds the only reference to the scene, and the scene holds this
        // layer. A swap done on the spot would destroy the layer while its own handler is still
        // running.
        Director::getInstance().replaceScene(nextScene());
        // Still on screen until the end of the frame; our members must still be valid.
        m_log->push_back(std::string("touch handled, running: ") + (isRunning() ? "yes" : "no"));
        return true;
    }
    void onKeyReleased(KeyCode) override { Director::getInstance().replaceScene(nextScene()); }
    void onExit() override { m_log->push_back("old layer exits"); }

    RefPtr<Scene> nextScene()
    {
        auto s = Scene::create();
        // The counter goes up before it is used, so the first replacement is named "next1", which
        // the test checks after one touch.
        s->setName("next" + std::to_string(++m_made));
        return s;
    }

private:
    // Borrowed, not owned. The vector must outlive the layer, because onExit() still writes to it
    // when the scene is replaced.
    std::vector<std::string>* m_log;
    int m_made = 0;
};

TEST_F(DirectorTest, AHandlerReplacesItsOwnSceneAtTheEndOfTheFrame)
{
    std::vector<std::string> log;
    auto scene = Scene::create();
    scene->addChild(makeRef<SelfReplacingLayer>(&log));
    director().runWithScene(scene);
    Scene* raw = scene.get();
    scene.reset(); // the Director holds the only reference

    // The touch is only queued here. The handler runs inside the frame below and the swap comes
    // later in that same frame, which fixes the order of the two log entries.
    director().injectTouch(TouchPhase::Began, 10, 10);
    frames(1);
    EXPECT_THAT(log, ElementsAre("touch handled, running: yes", "old layer exits"));
    ASSERT_NE(director().getRunningScene(), nullptr);
    // The old scene may be gone by now, so its address is compared and not followed. The new scene
    // was allocated while the old one was alive, so the two addresses cannot coincide.
    EXPECT_NE(director().getRunningScene(), raw);
    EXPECT_EQ(director().getRunningScene()->getName(), "next1");
    EXPECT_EQ(director().getPendingScene(), nullptr);
}

TEST_F(DirectorTest, LastReplacementOfAFrameWinsAndNothingChangesBeforeTheFrameEnds)
{
    auto first = Scene::create();
    director().runWithScene(first);
    EXPECT_EQ(director().getRunningScene(), first.get()) << "the first scene enters at once";
    auto a = Scene::create();
    auto b = Scene::create();
    director().replaceScene(a);
    // The second call displaces the first pending scene, so `a` is dropped without becoming the
    // running scene.
    director().replaceScene(b);
    EXPECT_EQ(director().getRunningScene(), first.get());
    frames(1);
    EXPECT_EQ(director().getRunningScene(), b.get());
    EXPECT_FALSE(a->isRunning());
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(b->isRunning());
}

TEST_F(DirectorTest, OneFrameDrainsTheQueueThenInputThenUpdatesThenDraws)
{
    std::vector<std::string> order;
    auto scene = Scene::create();
    auto layer = Layer::create();
    auto listener = TouchListener::create();
    listener->onTouchBegan = [&](const Touch&) {
        order.push_back("touch");
        return true;
    };
    layer->addTouchListener(listener);
    layer->schedule([&](float) { order.push_back("update"); }, "u");
    // The action counts as part of the update phase but runs after the scheduled callbacks, hence
    // "update" before "action" below.
    layer->runAction(CallFunc::create([&] { order.push_back("action"); }));
    scene->addChild(layer);
    director().runWithScene(scene);

    // Posts from a second thread and joins it, so this empty task is in the queue before the next
    // one. A pending count of 0 after the frame shows that both were taken out.
    std::thread worker([] { mainQueue().post([] {}); });
    worker.join();
    mainQueue().post([&] { order.push_back("task"); });
    director().injectTouch(TouchPhase::Began, 1, 1);
    frames(1);
    EXPECT_THAT(order, ElementsAre("task", "touch", "update", "action"));
    EXPECT_EQ(mainQueue().pending(), 0u);
    EXPECT_EQ(renderer.framesDrawn(), 1);
}

TEST_F(DirectorTest, AStoppedLoopDoesNothingUntilRestarted)
{
    auto scene = Scene::create();
    auto node = Node::create();
    int updates = 0, taps = 0, fired = 0;
    node->schedule([&](float) { ++updates; }, "u");
    node->scheduleOnce([&] { ++fired; }, 0.05f);
    node->setContentSize({800, 480});
    auto listener = TouchListener::create();
    // The count is at least 1 after the increment, so the listener claims each touch it counts.
    listener->onTouchBegan = [&](const Touch&) { return ++taps > 0; };
    node->addTouchListener(listener);
    scene->addChild(node);
    director().runWithScene(scene);

    director().stopAnimation();
    int tasks = 0;
    mainQueue().post([&] { ++tasks; });
    director().injectTouch(TouchPhase::Began, 5, 5);
    // Thirty frames are half a second, ten times the 0.05 s delay of the one-shot timer, so a
    // timer that was still running would have fired. drawFrame() is tried as well because it is a
    // separate way into the loop.
    frames(30);
    director().drawFrame();
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(tasks, 0);
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(renderer.framesDrawn(), 0);
    EXPECT_EQ(director().getTotalFrames(), 0u);

    // Restarted after a long absence: the first frame does not make timers jump.
    clock.advanceMillis(60'000);
    director().startAnimation();
    director().drawFrame();
    // The clock has moved by more than a minute, yet the delta is one frame interval, about 0.017
    // s. That is below the 0.05 s delay, so the one-shot timer stays unfired.
    EXPECT_FLOAT_EQ(director().getDeltaTime(), 1.f / 60);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(tasks, 1);
    EXPECT_EQ(taps, 1) << "input queued while stopped is delivered after the restart";
    EXPECT_EQ(fired, 0);
    // The queued tasks capture locals by reference, so none may be left in the shared queue when
    // this scope ends.
    mainQueue().drain();
}

TEST_F(DirectorTest, DrawFrameMeasuresDtOnTheClockAndCapsStalls)
{
    director().runWithScene(Scene::create());
    director().drawFrame();
    EXPECT_FLOAT_EQ(director().getDeltaTime(), 1.f / 60) << "first frame uses the interval";
    clock.advanceMillis(20);
    director().drawFrame();
    EXPECT_FLOAT_EQ(director().getDeltaTime(), 0.02f);
    clock.advanceMillis(5000);
    director().drawFrame();
    // The stall lasted 5 s, but the frame reports the cap of 0.25 s.
    EXPECT_FLOAT_EQ(director().getDeltaTime(), 0.25f);
}

TEST_F(DirectorTest, StretchToFillMapsWindowPixelsToDesignUnits)
{
    director().setDesignResolution(800, 480);
    // The axes scale separately: 1600 / 800 = 2 across and 720 / 480 = 1.5 up, so the whole design
    // area stays visible.
    director().setFrameSize(1600, 720);
    EXPECT_EQ(director().getVisibleSize(), Size(800, 480));
    EXPECT_EQ(director().getVisibleOrigin(), Vec2(0, 0));
    EXPECT_EQ(director().frameToDesign({0, 720}), Vec2(0, 0));
    EXPECT_EQ(director().frameToDesign({1600, 0}), Vec2(800, 480));
    // Window y runs down and design y runs up: x = 400 / 2 = 200 and y = (720 - 180) / 1.5 = 360.
    EXPECT_EQ(director().frameToDesign({400, 180}), Vec2(200, 360));
    EXPECT_EQ(director().designToFrame({200, 360}), Vec2(400, 180));
}

TEST_F(DirectorTest, EndLeavesTheSceneAndRunsEndCallbacksOnce)
{
    bool exited = false;
    int callbacks = 0;
    struct Exiting : Scene {
        bool* flag;
        explicit Exiting(bool* f)
            : flag(f)
        {
        }
        void onExit() override { *flag = true; }
    };
    director().runWithScene(makeRef<Exiting>(&exited));
    director().addEndCallback([&] { ++callbacks; });
    auto node = Node::create();
    // end() is called in the middle of the update phase. The scene has exited and been let go by
    // the time that same frame returns.
    node->schedule([&](float) { director().end(); }, "quit");
    director().getRunningScene()->addChild(node);
    frames(1);
    EXPECT_TRUE(director().hasEnded());
    EXPECT_TRUE(exited);
    EXPECT_EQ(director().getRunningScene(), nullptr);
    // Further frames after the end must not run the callback again.
    frames(3);
    EXPECT_EQ(callbacks, 1);
}

} // namespace
