// Touch and key dispatch: front-most first, claiming, swallowing, hidden nodes, the back key.
#include "EngineFixture.h"

#include "engine/core/Scene.h"

#include <gmock/gmock.h>

using namespace eng;
using enginetest::EngineTest;
using ::testing::ElementsAre;

namespace {

// Feeds touches and keys to the Director and compares the log that the listeners write. Injected
// input waits in a queue until frames() runs, so a whole gesture can be delivered in one frame.
// target() builds full-screen nodes that differ only in name, claiming, swallowing and place in
// the tree, so the order of the log shows who was asked and who received the later phases. The
// nodes go into the scene that the fixture member points to at that moment.
class InputTest : public EngineTest {
protected:
    void SetUp() override
    {
        // The base set-up resets the Director, so it has to come before a scene is run.
        EngineTest::SetUp();
        scene = Scene::create();
        director().runWithScene(scene);
    }

    /// A full-screen node whose listener logs every phase under `name`.
    RefPtr<Node> target(const std::string& name, bool claims, bool swallows, Node* parent = nullptr, int z = 0)
    {
        auto n = Node::create();
        n->setContentSize({800, 480});
        auto l = TouchListener::create();
        l->setSwallowTouches(swallows);
        // The name and the claim flag are captured by value because the listener outlives this
        // call. The return value decides whether this node gets the moved, ended and cancelled
        // phases.
        l->onTouchBegan = [this, name, claims](const Touch&) {
            log.push_back(name + " began");
            return claims;
        };
        l->onTouchMoved = [this, name](const Touch&) { log.push_back(name + " moved"); };
        l->onTouchEnded = [this, name](const Touch&) { log.push_back(name + " ended"); };
        l->onTouchCancelled = [this, name](const Touch&) { log.push_back(name + " cancelled"); };
        n->addTouchListener(l);
        (parent ? parent : scene.get())->addChild(n, z);
        return n;
    }

    void tap(float x = 100, float y = 100)
    {
        director().injectTouch(TouchPhase::Began, x, y);
        director().injectTouch(TouchPhase::Moved, x + 5, y);
        // Ends where the move ended. All three phases are queued first and then delivered in order
        // within the single frame below.
        director().injectTouch(TouchPhase::Ended, x + 5, y);
        frames(1);
    }

    RefPtr<Scene> scene;
    std::vector<std::string> log;
};

TEST_F(InputTest, FrontMostFirstByGlobalDrawingOrder)
{
    // Drawing order: low (z 1) with its child, then high (z 2), then late (z 2, added later).
    auto low = target("low", false, false, nullptr, 1);
    // Local z only ranks siblings. A z of 100 puts this node in front of "low" but still behind
    // "high", because the whole "low" subtree is drawn at z 1.
    target("lowChild", false, false, low.get(), 100);
    target("high", false, false, nullptr, 2);
    target("late", false, false, nullptr, 2);
    target("behindParent", false, false, low.get(), -5);
    // No target claims the touch, so each one is asked in turn, and neither the move nor the end
    // is logged.
    tap();
    EXPECT_THAT(log, ElementsAre("late began", "high began", "lowChild began", "low began", "behindParent began"));
}

TEST_F(InputTest, ASwallowingClaimHidesTheTouchFromEveryoneBehind)
{
    // This target would claim the touch as well, but it is not even asked once "front" has claimed
    // and swallowed it.
    target("back", true, false);
    target("front", true, true);
    tap();
    EXPECT_THAT(log, ElementsAre("front began", "front moved", "front ended"));
}

TEST_F(InputTest, ClaimsWithoutSwallowingShareTheLaterPhases)
{
    target("back", true, false);
    // Declining does not stop the search. This target sees the beginning and nothing more, while
    // the touch goes on to "back".
    target("middle", false, false);
    target("front", true, false);
    tap();
    EXPECT_THAT(log,
        ElementsAre(
            "front began", "middle began", "back began", "front moved", "back moved", "front ended", "back ended"));
}

TEST_F(InputTest, HiddenOrDisabledListenersAreSkipped)
{
    auto back = target("back", true, true);
    auto hiddenParent = Node::create();
    scene->addChild(hiddenParent, 10);
    target("insideHidden", true, true, hiddenParent.get());
    hiddenParent->setVisible(false);
    auto disabled = target("disabled", true, true, nullptr, 20);
    // Index 0 exists because target() adds exactly one listener. Both this node (z 20) and the
    // hidden parent (z 10) lie in front of "back" and would swallow the touch if they were asked.
    disabled->getTouchListeners()[0]->setEnabled(false);
    tap();
    EXPECT_THAT(log, ElementsAre("back began", "back moved", "back ended"));
}

TEST_F(InputTest, AClaimerThatLeavesTheSceneGetsNoMorePhases)
{
    auto front = target("front", true, true);
    director().injectTouch(TouchPhase::Began, 10, 10);
    frames(1);
    front->removeFromParent();
    // Drops the test's own reference too, so the end of the touch arrives when the node that
    // claimed it may no longer exist.
    front.reset();
    director().injectTouch(TouchPhase::Ended, 10, 10);
    frames(1);
    EXPECT_THAT(log, ElementsAre("front began"));
}

TEST_F(InputTest, ATouchThatBeganOnTheOldSceneDoesNotEndOnTheNewOne)
{
    // The test keeps this reference, so the old node is still alive later on. It stops getting
    // phases because its scene was left, not because it was destroyed.
    auto front = target("old", true, true);
    director().injectTouch(TouchPhase::Began, 10, 10);
    frames(1);
    auto next = Scene::create();
    director().replaceScene(next);
    frames(1);
    // target() adds to this member, so it must point to the new scene before the next target is
    // made.
    scene = next;
    target("new", true, true);
    // "new" has not claimed a beginning, so neither of these two phases is delivered to it.
    director().injectTouch(TouchPhase::Moved, 12, 10);
    director().injectTouch(TouchPhase::Ended, 12, 10);
    frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"old began"}));
}

TEST_F(InputTest, ABeganWithoutTheEndOfThePreviousTouchCancelsIt)
{
    target("front", true, true);
    director().injectTouch(TouchPhase::Began, 10, 10);
    // The first touch is still open here. Its claimer is told of the cancellation before it is
    // offered the new beginning.
    director().injectTouch(TouchPhase::Began, 20, 20);
    director().injectTouch(TouchPhase::Ended, 20, 20);
    frames(1);
    EXPECT_THAT(log, ElementsAre("front began", "front cancelled", "front began", "front ended"));
}

TEST_F(InputTest, TouchCarriesDesignCoordinatesAndItsStart)
{
    auto n = Node::create();
    n->setContentSize({800, 480});
    std::vector<Touch> seen;
    auto l = TouchListener::create();
    l->onTouchBegan = [&](const Touch& t) {
        seen.push_back(t);
        return true;
    };
    l->onTouchEnded = [&](const Touch& t) { seen.push_back(t); };
    n->addTouchListener(l);
    scene->addChild(n);
    director().setFrameSize(1600, 960);
    // The window is twice the design size, so (200, 960) becomes x = 200 / 2 = 100 and y = (960 -
    // 960) / 2 = 0. injectTouch() below takes design units directly.
    director().injectTouchInFrame(TouchPhase::Began, 200, 960); // bottom-left region of the window
    director().injectTouch(TouchPhase::Ended, 130, 40);
    frames(1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].location, Vec2(100, 0));
    EXPECT_EQ(seen[1].location, Vec2(130, 40));
    EXPECT_EQ(seen[1].startLocation, Vec2(100, 0));
    // With no move in between, the delta runs from the start: (130 - 100, 40 - 0) = (30, 40).
    EXPECT_EQ(seen[1].getDelta(), Vec2(30, 40));
}

class BackKeyLayer : public Layer {
public:
    BackKeyLayer() { enableKeyEvents(); }
    void onKeyPressed(KeyCode k) override { pressed.push_back(toInt(k)); }
    void onKeyReleased(KeyCode k) override { released.push_back(toInt(k)); }
    std::vector<int> pressed;
    std::vector<int> released;
};

TEST_F(InputTest, TheBackKeyArrivesAsCodeSix)
{
    static_assert(toInt(KeyCode::Back) == 6);
    auto layer = makeRef<BackKeyLayer>();
    scene->addChild(layer);
    director().injectKey(KeyCode::Back, true);
    // The raw code 6 and the enumerator reach the same handler. The Enter release below has no
    // press before it and is delivered all the same.
    director().injectKey(6, false);
    director().injectKey(KeyCode::Enter, false);
    frames(1);
    EXPECT_THAT(layer->pressed, ElementsAre(6));
    EXPECT_THAT(layer->released, ElementsAre(6, toInt(KeyCode::Enter)));

    layer->disableKeyEvents();
    // The layer is still in the scene, so only the switched-off key events keep the count at 2.
    director().injectKey(KeyCode::Back, false);
    frames(1);
    EXPECT_EQ(layer->released.size(), 2u);
}

} // namespace
