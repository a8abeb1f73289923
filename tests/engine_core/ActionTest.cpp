// Actions: exact timing of delays and sequences, tweens, repeats, and cancellation when the node
// leaves the running scene.
#include "EngineFixture.h"

#include "engine/core/Action.h"
#include "engine/core/Scene.h"

#include <gmock/gmock.h>

using namespace eng;
using enginetest::EngineTest;
using ::testing::ElementsAre;

namespace {

// Time moves only when a test asks for it: frames(n) runs n frames of 1/60 s, while
// director().step(t) runs a single frame of t seconds. The expected values below follow from that
// arithmetic, so changing a duration means recounting the frames.
class ActionTest : public EngineTest {
protected:
    /// A running scene with one node on it.
    RefPtr<Node> runningNode()
    {
        auto scene = Scene::create();
        auto node = Node::create();
        scene->addChild(node);
        director().runWithScene(scene);
        // Tests that call this more than once, such as the loop over tween cases, get here with
        // the previous scene still running. A step of zero seconds completes the switch without
        // advancing any action.
        if (director().getRunningScene() != scene.get()) {
            director().step(0); // a scene was already running: the replacement lands now
        }
        return node;
    }
};

TEST_F(ActionTest, DelayThenCallFiresOnTheFrameTheDelayEnds)
{
    auto node = runningNode();
    int calls = 0;
    node->runAction(delayThenCall(0.5f, [&] { ++calls; }));
    // 29 frames are about 0.483 s, just short of the 0.5 s delay.
    frames(29);
    EXPECT_EQ(calls, 0);
    frames(1); // 30 frames of 1/60 s: float sums must not leave it one frame short
    EXPECT_EQ(calls, 1);
    frames(60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionTest, SequenceHandsLeftoverTimeToTheNextAction)
{
    auto node = runningNode();
    std::vector<std::string> order;
    node->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] { order.push_back("a"); }),
        DelayTime::create(0.1f), CallFunc::create([&] { order.push_back("b"); }), DelayTime::create(1.f),
        CallFunc::create([&] { order.push_back("c"); })}));
    // One long step has to cross two delays: "a" is due at 0.1 s and "b" at 0.2 s, which leaves
    // 0.05 s for the third delay. If each action started afresh on the next frame, only "a" would
    // be recorded here.
    director().step(0.25f);
    EXPECT_THAT(order, ElementsAre("a", "b"));
    director().step(0.8f);
    EXPECT_THAT(order, ElementsAre("a", "b"));
    director().step(0.15f); // 0.05 left over from the first step + 0.8 + 0.15 = the 1 s delay
    EXPECT_THAT(order, ElementsAre("a", "b", "c"));
}

TEST_F(ActionTest, TweensReachTheirTargetsExactly)
{
    struct Case {
        const char* name;
        RefPtr<FiniteTimeAction> action;
        std::function<float(Node&)> read;
        // Values at 0.5 s and at 1 s, counted from x = 20, scale 1 and full opacity. MoveTo goes
        // from 20 to 100, so it is at 60 halfway; MoveBy adds -20, so it passes 10 and ends at 0.
        float half;
        float end;
    };
    const std::vector<Case> cases = {
        {"MoveTo", MoveTo::create(1, {100, 0}), [](Node& n) { return n.getPositionX(); }, 60, 100},
        {"MoveBy", MoveBy::create(1, {-20, 0}), [](Node& n) { return n.getPositionX(); }, 10, 0},
        {"ScaleTo", ScaleTo::create(1, 3), [](Node& n) { return n.getScaleY(); }, 2, 3},
        {"RotateBy", RotateBy::create(1, 90), [](Node& n) { return n.getRotation(); }, 45, 90},
        {"FadeOut", FadeOut::create(1), [](Node& n) { return float(n.getOpacity()); }, 128, 0},
        {"FadeTo", FadeTo::create(1, 55), [](Node& n) { return float(n.getOpacity()); }, 155, 55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = runningNode();
        node->setPosition(20, 0);
        node->runAction(c.action);
        director().step(0.5f);
        // Opacity is a whole number, and FadeOut is at 127.5 halfway, so the tolerance accepts
        // rounding either way. The end value below gets no such slack.
        EXPECT_NEAR(c.read(*node), c.half, 0.6f);
        director().step(0.5f);
        EXPECT_FLOAT_EQ(c.read(*node), c.end);
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    }
}

TEST_F(ActionTest, SpawnRepeatAndRepeatForever)
{
    auto node = runningNode();
    // The two halves differ in length: the move is done at 0.5 s and must hold its target while
    // the fade runs on to 1 s.
    node->runAction(Spawn::create({MoveTo::create(0.5f, {10, 10}), FadeOut::create(1)}));
    int repeated = 0, forever = 0, everyFrame = 0;
    node->runAction(Repeat::create(delayThenCall(0.25f, [&] { ++repeated; }), 3));
    node->runAction(RepeatForever::create(delayThenCall(0.1f, [&] { ++forever; })));
    node->runAction(RepeatForever::create(CallFunc::create([&] { ++everyFrame; })));
    frames(60);
    EXPECT_EQ(node->getPosition(), Vec2(10, 10));
    EXPECT_EQ(node->getOpacity(), 0);
    // Three rounds of 0.25 s end at 0.75 s, so the last quarter second would expose a fourth.
    EXPECT_EQ(repeated, 3);
    // Each round takes 6 frames, so the tenth call falls exactly on frame 60.
    EXPECT_EQ(forever, 10);
    EXPECT_EQ(everyFrame, 60) << "an instant action repeats once per frame, not forever within one";
    // Only the two RepeatForever actions remain; the spawn and the counted repeat have finished.
    EXPECT_EQ(node->getNumberOfRunningActions(), 2u);
}

TEST_F(ActionTest, ActionsAreCancelledWhenTheirNodeLeaves)
{
    auto node = runningNode();
    Node* scene = node->getParent();
    int fired = 0;
    node->runAction(delayThenCall(0.5f, [&] { ++fired; }));
    node->runAction(MoveTo::create(1, {100, 100}));
    frames(10);
    // The local reference keeps the node alive, so the actions end because it left the scene, not
    // because it was destroyed.
    node->removeFromParent();
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    scene->addChild(node); // coming back does not revive them
    frames(120);
    EXPECT_EQ(fired, 0);
    // The move had run for 10 of its 60 frames, and the 120 frames after the return would have
    // been enough to finish it.
    EXPECT_LT(node->getPositionX(), 100);
}

TEST_F(ActionTest, ActionsOfAReplacedSceneNeverFire)
{
    auto node = runningNode();
    int fired = 0;
    node->scheduleOnce([&] { ++fired; }, 0.2f);
    director().replaceScene(Scene::create());
    // The replacement lands during this frame, well before the 12 frames that the 0.2 s callback
    // needs. The test still holds the old node, so its destruction cannot explain the silence.
    frames(1);
    frames(60);
    EXPECT_EQ(fired, 0);
}

TEST_F(ActionTest, ActionOnANodeNotYetRunningStartsWhenItEnters)
{
    auto scene = Scene::create();
    auto node = Node::create();
    int fired = 0;
    node->scheduleOnce([&] { ++fired; }, 0.1f);
    scene->addChild(node);
    frames(20); // no running scene: time does not count for it
    EXPECT_EQ(fired, 0);
    director().runWithScene(scene);
    // 0.1 s is 6 frames, counted from entering the scene: nothing after five, the call on the
    // sixth. Had the 20 earlier frames counted, it would have been overdue already.
    frames(5);
    EXPECT_EQ(fired, 0);
    frames(1);
    EXPECT_EQ(fired, 1);
}

TEST_F(ActionTest, ADelayAskedForDuringAFrameCountsFromTheNextFrame)
{
    auto node = runningNode();
    int firedAt = -1;
    bool asked = false;
    node->schedule(
        [&](float) {
            // The scheduled function runs every frame, so the flag limits it to one request;
            // otherwise later requests would overwrite firedAt.
            if (!asked) {
                asked = true;
                node->scheduleOnce([&] { firedAt = static_cast<int>(director().getTotalFrames()); }, 2 / 60.f);
            }
        },
        "once");
    frames(5);
    EXPECT_EQ(firedAt, 3) << "asked in frame 1, two frames of time pass in frames 2 and 3";
}

TEST_F(ActionTest, CallbacksMayRemoveTheirNodeOrStopTheirOwnSequence)
{
    auto node = runningNode();
    Node* scene = node->getParent();
    std::vector<std::string> order;
    auto victim = Node::create();
    scene->addChild(victim);
    // RemoveSelf sits in the middle so that the sequence loses its node while it still has a step
    // to run; that last step must not be reached.
    victim->runAction(Sequence::create({CallFunc::create([&] { order.push_back("remove"); }), RemoveSelf::create(),
        CallFunc::create([&] { order.push_back("after removal"); })}));
    victim.reset(); // the scene holds the last reference; removal destroys it mid-sequence
    node->runAction(Sequence::create({DelayTime::create(0.1f), CallFunc::create([&] {
                                          order.push_back("stop");
                                          node->stopAllActions();
                                      }),
        CallFunc::create([&] { order.push_back("after stop"); })}));
    // A second action on the same node, far from finished after 30 frames (0.5 s of 10 s). Its tag
    // can no longer be found at the end because stopAllActions, called from inside the other
    // sequence, cancels it too.
    auto tagged = node->runAction(DelayTime::create(10));
    tagged->setTag(5);
    frames(30);
    EXPECT_THAT(order, ElementsAre("remove", "stop"));
    EXPECT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(node->getActionByTag(5), nullptr);
}

TEST_F(ActionTest, StopActionByTag)
{
    auto node = runningNode();
    int fired = 0;
    // Two equal delays on one node, told apart only by the tag. Both would fire within the 10
    // frames, so a count of 1 shows that stopping by tag spares the untagged one.
    node->runAction(delayThenCall(0.1f, [&] { ++fired; }))->setTag(3);
    node->runAction(delayThenCall(0.1f, [&] { ++fired; }));
    ASSERT_NE(node->getActionByTag(3), nullptr);
    node->stopActionByTag(3);
    frames(10);
    EXPECT_EQ(fired, 1);
}

} // namespace
