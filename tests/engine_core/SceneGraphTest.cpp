// Scene graph: drawing order, tags and names, transforms and hit tests, cascading opacity,
// enter/exit and per-frame updates.
#include "EngineFixture.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include <gmock/gmock.h>

using namespace eng;
using enginetest::EngineTest;
using enginetest::sprite;
using ::testing::ElementsAre;

namespace {

// Builds small node trees and checks their structure directly, or runs them in a scene and reads
// the recorded drawing order, colours and update counts. Parents own their children through
// reference counts, while tests keep raw pointers or extra references to watch lifetimes. Enter
// and exit hooks follow a node's membership in the running scene, and its schedules advance only
// while it is there. Tests that depend on time step the Director with fixed 1/60 s frames.
class SceneGraphTest : public EngineTest { };

TEST_F(SceneGraphTest, DrawsByLocalZThenInsertionWithNegativeZBehindTheParent)
{
    auto scene = Scene::create();
    auto parent = sprite("parent");
    scene->addChild(parent);
    parent->addChild(sprite("a"), 5);
    parent->addChild(sprite("behind"), -1);
    parent->addChild(sprite("b"), 5); // same z as "a": drawn after it
    parent->addChild(sprite("c"), 0);
    auto hidden = sprite("hidden");
    hidden->addChild(sprite("childOfHidden"));
    // Hiding the node removes its whole subtree, so its visible child is missing from the drawing
    // order too.
    hidden->setVisible(false);
    parent->addChild(hidden, 9);
    director().runWithScene(scene);
    frames(1);
    EXPECT_THAT(renderer.textureOrder(), ElementsAre("behind", "parent", "c", "a", "b"));

    // Re-ordering: a node moved to an existing z goes after the nodes already there.
    Node* a = parent->getChildren()[2].get();
    // The child list is in drawing order: "behind", "c", "a", "b", "hidden". So index 1 is "c" and
    // index 2 is "a". The raw pointers stay valid because the parent owns the nodes.
    Node* c = parent->getChildren()[1].get();
    // The value is already 5, yet setting it again still moves "a" behind the nodes that share
    // that z in the list, so it is drawn after "b".
    a->setLocalZOrder(5);
    frames(1);
    EXPECT_THAT(renderer.textureOrder(), ElementsAre("behind", "parent", "c", "b", "a"));
    c->setLocalZOrder(5);
    frames(1);
    EXPECT_THAT(renderer.textureOrder(), ElementsAre("behind", "parent", "b", "a", "c"));
}

TEST_F(SceneGraphTest, ChildrenByTagAndName)
{
    auto root = Node::create();
    auto first = Node::create();
    auto second = Node::create();
    // Added first but with the higher z. Both nodes share tag 2222, so the lookup below shows that
    // drawing order decides, not insertion.
    root->addChild(second, 10, 2222);
    root->addChild(first, 1, 2222);
    // The explicit string_view selects the overload that takes a name, where the lines around it
    // pass an integer tag.
    root->addChild(Node::create(), 0, std::string_view("btnPlay"));
    root->addChild(Node::create(), 0, 7);

    EXPECT_EQ(root->getChildByTag(2222), first.get()) << "first in drawing order";
    EXPECT_EQ(root->getChildByTag(99), nullptr);
    ASSERT_NE(root->getChildByName("btnPlay"), nullptr);
    EXPECT_EQ(root->getChildByName("btnPlay")->getName(), "btnPlay");
    EXPECT_EQ(root->getChildByName("missing"), nullptr);

    EXPECT_TRUE(root->removeChildByTag(7));
    EXPECT_FALSE(root->removeChildByTag(7));
    EXPECT_EQ(root->removeChildrenByTag(2222), 2);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(root->getChildrenCount(), 1u);
    EXPECT_TRUE(root->removeChildByName("btnPlay"));
    EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(SceneGraphTest, RefusesSecondParentsAndCycles)
{
    LogCapture log;
    auto a = Node::create();
    auto b = Node::create();
    auto child = Node::create();
    a->addChild(child);
    // The child already has a parent, so the call is refused and `a` keeps it.
    b->addChild(child);
    EXPECT_EQ(child->getParent(), a.get());
    // `a` already contains `child`, so this would close a loop. Adding `a` to itself below is
    // refused as well, which makes three logged refusals.
    child->addChild(a);
    EXPECT_EQ(a->getParent(), nullptr);
    a->addChild(a);
    EXPECT_EQ(a->getChildrenCount(), 1u);
    EXPECT_EQ(log.count("Node::addChild"), 3);
}

TEST_F(SceneGraphTest, ParentKeepsChildrenAliveAndRemovalReleasesThem)
{
    auto root = Node::create();
    Node* raw = nullptr;
    {
        auto child = Node::create();
        raw = child.get();
        root->addChild(child);
    }
    // The local reference ended with the block, so the one that remains belongs to the parent.
    EXPECT_EQ(raw->referenceCount(), 1);
    // Takes a second reference, which keeps the node readable once the parent has released its
    // own.
    RefPtr<Node> kept(raw);
    root->removeAllChildren();
    EXPECT_EQ(kept->referenceCount(), 1);
    EXPECT_EQ(kept->getParent(), nullptr);
}

TEST_F(SceneGraphTest, TransformsAnchorScaleAndRotation)
{
    auto parent = Node::create();
    parent->setPosition(100, 50);
    parent->setScale(2);
    auto child = Node::create();
    child->setContentSize({10, 20});
    child->setAnchorPoint({0.5f, 0.5f});
    child->setPosition(10, 10);
    parent->addChild(child);

    // The anchor lands on the position: the child's centre is at parent (10,10) = world (120,70).
    const Vec2 centre = child->convertToWorldSpace({5, 10});
    // World x = 100 + 2 x 10 = 120, and y = 50 + 2 x 10 = 70 in the same way.
    EXPECT_FLOAT_EQ(centre.x, 120);
    EXPECT_FLOAT_EQ(centre.y, 70);
    // In the parent's units the corner is the position minus half the size: (10 - 5, 10 - 10).
    EXPECT_EQ(child->getBoundingBox(), Rect(5, 0, 10, 20));
    // The same box through the parent: corner (100 + 2 x 5, 50 + 2 x 0) and doubled sides.
    EXPECT_EQ(child->getWorldBoundingBox(), Rect(110, 50, 20, 40));
    // The lower-left corner itself counts as a hit. The right and top edges are at 130 and 90, so
    // (129, 89) is just inside.
    EXPECT_TRUE(child->hitTest({110, 50}));
    EXPECT_TRUE(child->hitTest({129, 89}));
    EXPECT_FALSE(child->hitTest({131, 70}));
    const Vec2 back = child->convertToNodeSpace({120, 70});
    EXPECT_NEAR(back.x, 5, 1e-4);
    EXPECT_NEAR(back.y, 10, 1e-4);

    // 90 degrees clockwise about the anchor: the node's right edge now points down.
    auto rotated = Node::create();
    rotated->setContentSize({10, 10});
    rotated->setRotation(90);
    // A plain node has its anchor at (0, 0), so it turns about its lower-left corner and (10, 0)
    // swings to (0, -10).
    const Vec2 right = rotated->convertToWorldSpace({10, 0});
    EXPECT_NEAR(right.x, 0, 1e-4);
    EXPECT_NEAR(right.y, -10, 1e-4);

    // A node scaled to 0 has no inverse: conversions must not produce NaN.
    auto flat = Node::create();
    flat->setScale(0);
    const Vec2 p = flat->convertToNodeSpace({3, 4});
    EXPECT_FALSE(std::isnan(p.x));
}

TEST_F(SceneGraphTest, OpacityCascadesToChildrenAndColourOnlyWhenAsked)
{
    auto scene = Scene::create();
    auto layer = Layer::create();
    auto tile = sprite("tile");
    layer->addChild(tile);
    scene->addChild(layer);
    layer->setOpacity(128);
    layer->setColor({255, 0, 0});
    tile->setOpacity(128);
    director().runWithScene(scene);
    frames(1);
    auto quads = renderer.quadsOf("tile");
    ASSERT_EQ(quads.size(), 1u);
    // The two opacities multiply: 128 x 128 / 255 is about 64.
    EXPECT_EQ(quads[0].color.a, 64);
    EXPECT_EQ(quads[0].color, (Color4B{255, 255, 255, 64})) << "colour does not cascade by default";
    EXPECT_EQ(tile->getDisplayedOpacity(), 64);

    layer->setCascadeColorEnabled(true);
    // With the opacity cascade off the tile keeps its own 128, while the red of the layer now
    // multiplies the white tile.
    layer->setCascadeOpacityEnabled(false);
    frames(1);
    quads = renderer.quadsOf("tile");
    EXPECT_EQ(quads[0].color, (Color4B{255, 0, 0, 128}));
}

/// Records the order of enter/exit hooks and the updates it gets.
class Probe : public Node {
public:
    // The log is borrowed and has to outlive the probe, since the exit hook writes to it.
    explicit Probe(std::string n, std::vector<std::string>* log)
        : m_log(log)
    {
        setName(n);
    }
    void onEnter() override { m_log->push_back("enter " + getName()); }
    void onExit() override { m_log->push_back("exit " + getName()); }
    void update(float dt) override
    {
        ++updates;
        lastDt = dt;
    }
    int updates = 0;
    float lastDt = 0;

private:
    std::vector<std::string>* m_log;
};

TEST_F(SceneGraphTest, EnterAndExitHooksAndUpdatesOnlyWhileRunning)
{
    std::vector<std::string> log;
    auto scene = Scene::create();
    auto parent = makeRef<Probe>("parent", &log);
    auto child = makeRef<Probe>("child", &log);
    parent->addChild(child);
    // Scheduling is allowed before the node is in a scene. The updates start once it runs.
    child->scheduleUpdate();
    scene->addChild(parent);

    frames(2); // not running yet
    EXPECT_EQ(child->updates, 0);
    director().runWithScene(scene);
    // The hooks run at once, without a frame, and a child enters before its parent.
    EXPECT_THAT(log, ElementsAre("enter child", "enter parent"));
    frames(3);
    EXPECT_EQ(child->updates, 3);
    EXPECT_FLOAT_EQ(child->lastDt, 1.f / 60);

    // The exit hook fires during the removal itself. The local reference keeps the probe alive, so
    // it can be added again later.
    parent->removeChild(child.get());
    EXPECT_THAT(log, ElementsAre("enter child", "enter parent", "exit child"));
    frames(2);
    EXPECT_EQ(child->updates, 3);

    // The schedule survives leaving: back in the scene, updates resume.
    parent->addChild(child);
    frames(2);
    EXPECT_EQ(child->updates, 5);
    child->unscheduleUpdate();
    frames(1);
    EXPECT_EQ(child->updates, 5);
    director().reset(); // the probes' exit hooks write into `log`
}

TEST_F(SceneGraphTest, IntervalScheduleAndSelfRemovalInsideUpdate)
{
    auto scene = Scene::create();
    auto node = Node::create();
    scene->addChild(node);
    int ticks = 0;
    float lastDt = 0;
    // Twelve frames of 1/60 s are 0.2 s, which is two intervals of 0.1 s. The callback is given
    // the time since its last call, about 0.1 s, not the frame's delta.
    node->schedule(
        [&](float dt) {
            ++ticks;
            lastDt = dt;
        },
        "tick", 0.1f);
    auto doomed = Node::create();
    scene->addChild(doomed);
    Node* raw = doomed.get();
    // The callback captures a raw pointer. A counted reference would make the node own itself
    // through its own schedule, and it would not be destroyed on removal.
    doomed->schedule([raw](float) { raw->removeFromParent(); }, "suicide");
    doomed.reset(); // only the scene holds it: removal inside its own callback destroys it
    director().runWithScene(scene);
    frames(12);
    EXPECT_EQ(ticks, 2);
    EXPECT_NEAR(lastDt, 0.1f, 1e-4);
    // Only the ticking node is left, and its tick count shows that removing a sibling during the
    // update did not disturb it.
    EXPECT_EQ(scene->getChildrenCount(), 1u);
}

} // namespace
