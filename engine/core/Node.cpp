// The scene-graph node: tree, transform, colour, scheduling, actions and drawing order.
#include "engine/core/Node.h"

#include "engine/core/Action.h"
#include "engine/core/Director.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eng {

namespace {

// Process-wide counter that orders siblings of equal z: the later arrival gets the higher number
// and draws later. insertChild and setLocalZOrder advance it.
uint64_t g_arrival = 0;

// Whether sibling `a`, which arrived at aArrival, draws before a node with the given z and
// arrival. Lower z wins, then earlier arrival: z 0 arrived 3 comes before z 0 arrived 7, but z 1
// arrived 3 does not.
bool drawsBefore(const RefPtr<Node>& a, int z, uint64_t arrival, uint64_t aArrival)
{
    return a->getLocalZOrder() < z || (a->getLocalZOrder() == z && aArrival < arrival);
}

} // namespace

RefPtr<Node> Node::create()
{
    return makeRef<Node>();
}

Node::Node() = default;

// Children may outlive this node through other references, so their raw parent pointers are
// cleared.
Node::~Node()
{
    for (auto& child : m_children) {
        child->m_parent = nullptr;
    }
    if (m_inScheduler) {
        scheduler().remove(this);
    }
}

// --- Tree ------------------------------------------------------------------------------------

void Node::addChild(RefPtr<Node> child)
{
    if (child) {
        // Read before the call, because std::move(child) in the same argument list could empty the
        // pointer first.
        const int z = child->m_localZOrder;
        contentNode()->insertChild(std::move(child), z);
    }
}

void Node::addChild(RefPtr<Node> child, int localZOrder)
{
    contentNode()->insertChild(std::move(child), localZOrder);
}

void Node::addChild(RefPtr<Node> child, int localZOrder, int tag)
{
    if (child) {
        // Set before the insert: under a running parent the insert runs onEnter, which can then
        // already see the tag.
        child->m_tag = tag;
    }
    contentNode()->insertChild(std::move(child), localZOrder);
}

void Node::addChild(RefPtr<Node> child, int localZOrder, std::string_view name)
{
    if (child) {
        child->m_name = name;
    }
    contentNode()->insertChild(std::move(child), localZOrder);
}

// The one place where children are linked in. It keeps m_children sorted by z, then arrival, which
// visit and setLocalZOrder rely on. A rejected child is logged and left unlinked.
void Node::insertChild(RefPtr<Node> child, int z)
{
    if (!child) {
        logError("Node::addChild: null child");
        return;
    }
    if (child->m_parent) {
        logError("Node::addChild: the child already has a parent");
        return;
    }
    // Walks from this node up to the root. Without the check a root could be hung below its own
    // descendant, and loops that climb m_parent, such as getScene, would never end.
    for (const Node* n = this; n; n = n->m_parent) {
        if (n == child.get()) {
            logError("Node::addChild: a node cannot be added below itself");
            return;
        }
    }
    child->m_localZOrder = z;
    child->m_arrival = ++g_arrival;
    // Finds the first sibling that does not draw before the child. The child has the newest
    // arrival, so it lands behind its equals: adding z 0 to siblings with z 0, 0, 5 gives index 2.
    auto pos = std::find_if(m_children.begin(), m_children.end(),
        [&](const RefPtr<Node>& c) { return !drawsBefore(c, z, child->m_arrival, c->m_arrival); });
    child->m_parent = this;
    Node* raw = child.get();
    m_children.insert(pos, std::move(child));
    // Entering comes last, when parent and sibling list are both in place for the hooks that run
    // now. In a tree that is not running, the child enters later, together with its parent.
    if (m_running) {
        raw->enterTree();
    }
}

void Node::detachChildAt(std::size_t index)
{
    // Keeps the child alive through the erase and the write to m_parent below, even if the list
    // held the last reference. It exits while still attached, so onExit can still reach its parent
    // and scene.
    RefPtr<Node> keep = m_children[index];
    if (keep->m_running) {
        keep->exitTree();
    }
    // Exit hooks may have changed the children: find it again.
    auto it = std::find(m_children.begin(), m_children.end(), keep);
    if (it != m_children.end()) {
        m_children.erase(it);
    }
    keep->m_parent = nullptr;
}

bool Node::removeChild(Node* child)
{
    // A node that is not a direct child is looked for in the content node, where addChild puts
    // children. Direct children are removed right here, even when contentNode() is another node.
    if (child && child->m_parent != this && contentNode() != this) {
        return contentNode()->removeChild(child);
    }
    if (!child || child->m_parent != this) {
        return false;
    }
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == child) {
            detachChildAt(i);
            return true;
        }
    }
    return false;
}

bool Node::removeChildByTag(int tag)
{
    // Removes just the first match in drawing order. No match gives a null pointer, for which
    // removeChild returns false.
    return removeChild(getChildByTag(tag));
}

int Node::removeChildrenByTag(int tag)
{
    if (contentNode() != this) {
        return contentNode()->removeChildrenByTag(tag);
    }
    std::vector<Node*> doomed;
    for (auto& c : m_children) {
        if (c->m_tag == tag) {
            doomed.push_back(c.get());
        }
    }
    int removed = 0;
    for (Node* n : doomed) {
        removed += removeChild(n) ? 1 : 0;
    }
    return removed;
}

bool Node::removeChildByName(std::string_view name)
{
    return removeChild(getChildByName(name));
}

void Node::removeAllChildren()
{
    if (contentNode() != this) {
        contentNode()->removeAllChildren();
        return;
    }
    // Takes children from the back, so nothing has to shift, and reads the size anew each round
    // because exit hooks may change the list.
    while (!m_children.empty()) {
        detachChildAt(m_children.size() - 1);
    }
}

// If the parent held the last reference, this node is destroyed before the call returns. The
// caller must not touch it afterwards without a RefPtr of its own.
void Node::removeFromParent()
{
    if (m_parent) {
        m_parent->removeChild(this);
    }
}

Node* Node::getChildByTag(int tag) const
{
    if (contentNode() != this) {
        return contentNode()->getChildByTag(tag);
    }
    // Looks at direct children only, in drawing order, so with duplicate tags the one drawn first
    // is returned.
    for (const auto& c : m_children) {
        if (c->m_tag == tag) {
            return c.get();
        }
    }
    return nullptr;
}

Node* Node::getChildByName(std::string_view name) const
{
    if (contentNode() != this) {
        return contentNode()->getChildByName(name);
    }
    for (const auto& c : m_children) {
        if (c->m_name == name) {
            return c.get();
        }
    }
    return nullptr;
}

// Climbs to the root and returns nullptr when that is not a Scene, as in a subtree that has not
// been added to one.
Scene* Node::getScene() const
{
    const Node* n = this;
    while (n->m_parent) {
        n = n->m_parent;
    }
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// Takes the node out of its siblings and inserts it again with a new arrival number. Even an
// unchanged z therefore moves it in front of its equals: for a, b, c with z 0, 0, 1, setting a to
// 0 gives b, a, c.
void Node::setLocalZOrder(int z)
{
    if (!m_parent) {
        m_localZOrder = z;
        return;
    }
    Node* parent = m_parent;
    auto& siblings = parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const RefPtr<Node>& c) { return c.get() == this; });
    if (it == siblings.end()) {
        return;
    }
    // The sibling list may own the only reference, and the erase would then destroy this node in
    // the middle of the method.
    RefPtr<Node> self = *it;
    siblings.erase(it);
    m_localZOrder = z;
    m_arrival = ++g_arrival;
    auto pos = std::find_if(siblings.begin(), siblings.end(),
        [&](const RefPtr<Node>& c) { return !drawsBefore(c, z, m_arrival, c->m_arrival); });
    siblings.insert(pos, std::move(self));
}

// --- Transform -------------------------------------------------------------------------------

void Node::setPosition(Vec2 p)
{
    m_position = p;
}

void Node::setAnchorPoint(Vec2 a)
{
    m_anchor = a;
}

void Node::setContentSize(Size s)
{
    m_contentSize = s;
}

void Node::setScale(float sx, float sy)
{
    m_scaleX = sx;
    m_scaleY = sy;
}

void Node::setRotation(float degrees)
{
    m_rotation = degrees;
}

Affine Node::getNodeToParentTransform() const
{
    float cs = 1, sn = 0;
    if (m_rotation != 0) {
        const float rad = m_rotation * std::numbers::pi_v<float> / 180.f;
        cs = std::cos(rad);
        sn = std::sin(rad);
    }
    // Clockwise on screen with y up: x' = x cos + y sin, y' = -x sin + y cos.
    Affine t;
    t.a = cs * m_scaleX;
    t.b = -sn * m_scaleX;
    t.c = sn * m_scaleY;
    t.d = cs * m_scaleY;
    // The translation is chosen so that the anchor lands on m_position after scaling and rotating.
    // With position (100, 50), size 40 x 20, anchor (0.5, 0.5), scale 2 and no rotation, ax, ay is
    // (20, 10) and tx, ty is (60, 30); the centre (20, 10) then maps to (100, 50).
    const float ax = m_anchor.x * m_contentSize.width;
    const float ay = m_anchor.y * m_contentSize.height;
    t.tx = m_position.x - (t.a * ax + t.c * ay);
    t.ty = m_position.y - (t.b * ax + t.d * ay);
    return t;
}

Affine Node::getNodeToWorldTransform() const
{
    Affine t = getNodeToParentTransform();
    for (const Node* p = m_parent; p; p = p->m_parent) {
        // Each ancestor is multiplied on the left, so a point passes through the node's own
        // transform first and the root's last.
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

Affine Node::getWorldToNodeTransform() const
{
    return getNodeToWorldTransform().inverted();
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const
{
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const
{
    return getNodeToWorldTransform().apply(nodePoint);
}

Rect Node::getBoundingBox() const
{
    return getNodeToParentTransform().applyToRect(Rect({0, 0}, m_contentSize));
}

Rect Node::getWorldBoundingBox() const
{
    return getNodeToWorldTransform().applyToRect(Rect({0, 0}, m_contentSize));
}

// Takes the point into the node's own space and tests the plain content rectangle there, so
// rotation and scale of the node and its ancestors are accounted for. Visibility plays no part.
bool Node::hitTest(Vec2 worldPoint) const
{
    return Rect({0, 0}, m_contentSize).contains(convertToNodeSpace(worldPoint));
}

// --- Colour ----------------------------------------------------------------------------------

uint8_t Node::getDisplayedOpacity() const
{
    unsigned o = m_opacity;
    for (const Node* p = m_parent; p; p = p->m_parent) {
        if (p->m_cascadeOpacity) {
            // Integer division rounds down at each level: 128 below a cascading parent of 128
            // gives 16384 / 255 = 64.
            o = o * p->m_opacity / 255;
        }
    }
    return static_cast<uint8_t>(o);
}

Color3B Node::getDisplayedColor() const
{
    Color3B c = m_color;
    for (const Node* p = m_parent; p; p = p->m_parent) {
        if (p->m_cascadeColor) {
            c = {static_cast<uint8_t>(c.r * p->m_color.r / 255), static_cast<uint8_t>(c.g * p->m_color.g / 255),
                static_cast<uint8_t>(c.b * p->m_color.b / 255)};
        }
    }
    return c;
}

// --- Lifecycle -------------------------------------------------------------------------------

void Node::enterTree()
{
    if (m_running) {
        return;
    }
    // Set before any hook runs: a child or action added by a hook is then started at once by
    // insertChild or runAction.
    m_running = true;
    startPendingActions();
    if (hasScheduleWork() && !m_inScheduler) {
        scheduler().add(this);
    }
    RefPtr<Node> self(this);
    // Hooks may add or remove children, so the loop runs over a copy that also keeps them alive.
    // The parent check skips those removed in the meantime.
    const auto children = m_children;
    for (const auto& c : children) {
        if (c->m_parent == this) {
            c->enterTree();
        }
    }
    // A child's hook may have taken this node out of the tree again, in which case onEnter must
    // not run.
    if (m_running) {
        onEnter();
    }
}

// Mirrors enterTree: onExit runs first, with the node still running and its children still
// entered. Actions are stopped and dropped, but m_schedules is kept, so callbacks are still
// registered if the node enters again.
void Node::exitTree()
{
    if (!m_running) {
        return;
    }
    RefPtr<Node> self(this);
    onExit();
    const auto children = m_children;
    for (const auto& c : children) {
        if (c->m_parent == this) {
            c->exitTree();
        }
    }
    m_running = false;
    stopAllActions();
    if (m_inScheduler) {
        scheduler().remove(this);
    }
}

void Node::scheduleUpdate()
{
    // Uses the ordinary key "update", so calling schedule() with that key replaces this entry.
    schedule([this](float dt) { update(dt); }, "update", 0);
}

void Node::unscheduleUpdate()
{
    unschedule("update");
}

bool Node::isUpdateScheduled() const
{
    return isScheduled("update");
}

void Node::update(float) { }

// Keeps one entry per key: a known key has its entry replaced, and an empty function removes it. A
// negative interval counts as 0. On a node that is not running the entry waits until enterTree
// adds the node to the scheduler.
void Node::schedule(std::function<void(float)> fn, std::string_view key, float interval)
{
    if (!fn) {
        unschedule(key);
        return;
    }
    ScheduleEntry entry{std::string(key), std::move(fn), std::max(0.f, interval), 0, Director::getInstance().m_frames};
    auto it
        = std::find_if(m_schedules.begin(), m_schedules.end(), [&](const ScheduleEntry& e) { return e.key == key; });
    if (it != m_schedules.end()) {
        *it = std::move(entry);
    } else {
        m_schedules.push_back(std::move(entry));
    }
    if (m_running && !m_inScheduler) {
        scheduler().add(this);
    }
}

void Node::unschedule(std::string_view key)
{
    std::erase_if(m_schedules, [&](const ScheduleEntry& e) { return e.key == key; });
}

bool Node::isScheduled(std::string_view key) const
{
    return std::any_of(m_schedules.begin(), m_schedules.end(), [&](const ScheduleEntry& e) { return e.key == key; });
}

void Node::unscheduleAll()
{
    m_schedules.clear();
}

// --- Actions ---------------------------------------------------------------------------------

Action* Node::runAction(RefPtr<Action> action)
{
    if (!action) {
        return nullptr;
    }
    Action* raw = action.get();
    m_actions.push_back(std::move(action));
    if (m_running) {
        raw->m_startFrame = Director::getInstance().m_frames;
        // Marked before startWithTarget, so a startPendingActions triggered from inside it does
        // not start the action twice.
        raw->m_started = true;
        raw->startWithTarget(this);
        if (!m_inScheduler) {
            scheduler().add(this);
        }
    }
    return raw;
}

void Node::startPendingActions()
{
    const uint64_t frame = Director::getInstance().m_frames;
    // Starting an action may change m_actions, so the loop walks a copy that holds its own
    // references.
    const auto actions = m_actions;
    for (const auto& a : actions) {
        if (!a->m_started && !a->isStopped()) {
            a->m_started = true;
            a->m_startFrame = frame;
            a->startWithTarget(this);
        }
    }
}

void Node::removeFinishedActions()
{
    // isDone is asked only of started actions, so one still waiting for the node to enter is kept.
    std::erase_if(m_actions, [](const RefPtr<Action>& a) { return a->isStopped() || (a->m_started && a->isDone()); });
}

void Node::stopAllActions()
{
    // The list is emptied before any stop() runs, so an action that reaches back into this node
    // cannot disturb the loop. The clear() is there because a moved-from vector has no guaranteed
    // content.
    auto actions = std::move(m_actions);
    m_actions.clear();
    for (auto& a : actions) {
        a->stop();
    }
}

void Node::stopAction(Action* action)
{
    auto it = std::find(m_actions.begin(), m_actions.end(), action);
    if (it != m_actions.end()) {
        // Holds the action through the erase so that stop() still has a live object. A pointer
        // that is not in the list, null included, is ignored.
        RefPtr<Action> keep = *it;
        m_actions.erase(it);
        keep->stop();
    }
}

void Node::stopActionByTag(int tag)
{
    stopAction(getActionByTag(tag));
}

Action* Node::getActionByTag(int tag) const
{
    for (const auto& a : m_actions) {
        // Stopped actions can stay in the list until removeFinishedActions runs, so they are
        // passed over here.
        if (a->getTag() == tag && !a->isStopped()) {
            return a.get();
        }
    }
    return nullptr;
}

std::size_t Node::getNumberOfRunningActions() const
{
    // Actions waiting for the node to enter are counted too; stopped and finished ones are not,
    // even while still in the list.
    return static_cast<std::size_t>(std::count_if(m_actions.begin(), m_actions.end(),
        [](const RefPtr<Action>& a) { return !a->isStopped() && !(a->m_started && a->isDone()); }));
}

Action* Node::scheduleOnce(std::function<void()> fn, float seconds)
{
    // The delayed call is an action like the others: it waits while the node is not running, and
    // stopAllActions or leaving the tree cancels it.
    return runAction(delayThenCall(seconds, std::move(fn)));
}

// --- Input -----------------------------------------------------------------------------------

void Node::addTouchListener(RefPtr<TouchListener> listener)
{
    // Null and already registered listeners are ignored, so a listener is held at most once per
    // node.
    if (listener && std::find(m_touchListeners.begin(), m_touchListeners.end(), listener) == m_touchListeners.end()) {
        m_touchListeners.push_back(std::move(listener));
    }
}

void Node::removeTouchListener(TouchListener* listener)
{
    std::erase_if(m_touchListeners, [&](const RefPtr<TouchListener>& l) { return l.get() == listener; });
}

void Node::addKeyListener(RefPtr<KeyListener> listener)
{
    if (listener && std::find(m_keyListeners.begin(), m_keyListeners.end(), listener) == m_keyListeners.end()) {
        m_keyListeners.push_back(std::move(listener));
    }
}

void Node::removeKeyListener(KeyListener* listener)
{
    std::erase_if(m_keyListeners, [&](const RefPtr<KeyListener>& l) { return l.get() == listener; });
}

void Node::removeAllListeners()
{
    m_touchListeners.clear();
    m_keyListeners.clear();
}

// --- Drawing ---------------------------------------------------------------------------------

void Node::draw(Renderer&, const Affine&) { }

// Draws the subtree back to front, handing transform, opacity and colour down. An invisible node
// returns early, which hides its descendants too and leaves its stored displayed values as they
// were.
void Node::visit(Renderer& renderer, const Affine& parentWorld, uint8_t parentOpacity, Color3B parentColor)
{
    if (!m_visible) {
        return;
    }
    m_displayedOpacity = static_cast<uint8_t>(unsigned(m_opacity) * parentOpacity / 255);
    m_displayedColor = {static_cast<uint8_t>(m_color.r * parentColor.r / 255),
        static_cast<uint8_t>(m_color.g * parentColor.g / 255), static_cast<uint8_t>(m_color.b * parentColor.b / 255)};
    const Affine world = parentWorld * getNodeToParentTransform();
    // 255 and white are the neutral factors: multiplying by 255 and dividing by 255 leaves a
    // child's own value unchanged.
    const uint8_t childOpacity = m_cascadeOpacity ? m_displayedOpacity : 255;
    const Color3B childColor = m_cascadeColor ? m_displayedColor : Color3B::white();

    // One counter shared by the whole traversal, restarted at a node without a parent, so the
    // numbers give the drawing order within one tree.
    static uint32_t order = 0;
    if (!m_parent) {
        order = 0;
    }
    // Sorting by z puts negative children at the front, so one index serves both loops: those
    // below 0 are drawn behind this node, the rest over it. With children at z -1 and 0, the order
    // numbers are 1 for the first child, 2 for this node and 3 for the second child.
    std::size_t i = 0;
    for (; i < m_children.size() && m_children[i]->m_localZOrder < 0; ++i) {
        m_children[i]->visit(renderer, world, childOpacity, childColor);
    }
    m_orderOfArrival = ++order;
    draw(renderer, world);
    for (; i < m_children.size(); ++i) {
        m_children[i]->visit(renderer, world, childOpacity, childColor);
    }
}

Scheduler& Node::scheduler()
{
    return *Director::getInstance().m_scheduler;
}

} // namespace eng
