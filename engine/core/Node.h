// The scene-graph node: a transform, a colour and opacity, children ordered by z, a tag and a
// name, per-frame callbacks, actions and input listeners. Everything on screen is a Node.
//
// Rules:
// - A parent owns its children (RefPtr); game code never deletes a node.
// - A node is "running" while it is part of the Director's running scene. Only running nodes get
//   update() calls, run actions or receive input. Leaving the running scene cancels the node's
//   actions (they are dropped, not paused); scheduled callbacks stay registered and resume when
//   the node enters a running scene again.
// - Children draw in ascending local z-order; children with equal z draw in insertion order.
//   Children with z < 0 draw before their parent, the others after it.
// - The anchor point (0..1 of the content size) is the point of the node placed at its position,
//   and the centre of its scale and rotation.
#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Action;
class Renderer;
class Scene;
class TouchListener;
class KeyListener;
class Scheduler;
class EventDispatcher;

/// Tag of a node that has none.
inline constexpr int kInvalidTag = -1;

class Node : public Ref {
public:
    static RefPtr<Node> create();

    Node();
    ~Node() override;

    // --- Tree --------------------------------------------------------------------------------

    /// Adds `child` (which must have no parent) with z 0 and its own tag and name.
    void addChild(RefPtr<Node> child);
    void addChild(RefPtr<Node> child, int localZOrder);
    /// Also sets the child's tag.
    void addChild(RefPtr<Node> child, int localZOrder, int tag);
    /// Also sets the child's name.
    void addChild(RefPtr<Node> child, int localZOrder, std::string_view name);

    /// Detaches `child`; returns false when it is not a child of this node. The child leaves the
    /// running scene (its actions are cancelled) and is destroyed if nothing else holds it.
    bool removeChild(Node* child);
    /// Removes the first child with `tag` (in drawing order); false when there is none.
    bool removeChildByTag(int tag);
    /// Removes every child with `tag`; returns how many were removed.
    int removeChildrenByTag(int tag);
    bool removeChildByName(std::string_view name);
    void removeAllChildren();
    /// Detaches this node from its parent (no-op without a parent).
    void removeFromParent();

    /// First direct child with the tag or name, in drawing order; nullptr when there is none.
    Node* getChildByTag(int tag) const;
    Node* getChildByName(std::string_view name) const;
    template <class T> T* getChildByTag(int tag) const { return dynamic_cast<T*>(getChildByTag(tag)); }
    template <class T> T* getChildByName(std::string_view name) const { return dynamic_cast<T*>(getChildByName(name)); }

    /// Children in drawing order (ascending z, then insertion order).
    const std::vector<RefPtr<Node>>& getChildren() const { return m_children; }
    std::size_t getChildrenCount() const { return m_children.size(); }
    Node* getParent() const { return m_parent; }
    /// The scene this node is attached to (walking up), or nullptr.
    Scene* getScene() const;

    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const std::string& getName() const { return m_name; }
    void setName(std::string_view name) { m_name = name; }

    int getLocalZOrder() const { return m_localZOrder; }
    /// Moves the node among its siblings; among equal z it goes after those already there.
    void setLocalZOrder(int z);

    // --- Transform ---------------------------------------------------------------------------

    const Vec2& getPosition() const { return m_position; }
    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    float getPositionX() const { return m_position.x; }
    float getPositionY() const { return m_position.y; }
    void setPositionX(float x) { setPosition(Vec2(x, m_position.y)); }
    void setPositionY(float y) { setPosition(Vec2(m_position.x, y)); }

    /// Normalised (0,0 = lower-left corner, 1,1 = upper-right). Default (0,0) for a Node.
    const Vec2& getAnchorPoint() const { return m_anchor; }
    void setAnchorPoint(Vec2 a);

    const Size& getContentSize() const { return m_contentSize; }
    virtual void setContentSize(Size s);

    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    /// The x scale (use getScaleX/Y when they differ).
    float getScale() const { return m_scaleX; }
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy);
    void setScaleX(float sx) { setScale(sx, m_scaleY); }
    void setScaleY(float sy) { setScale(m_scaleX, sy); }

    /// Degrees, clockwise on screen, about the anchor point.
    float getRotation() const { return m_rotation; }
    void setRotation(float degrees);

    bool isVisible() const { return m_visible; }
    /// A hidden node draws nothing, nor do its children, and its input listeners get nothing.
    virtual void setVisible(bool v) { m_visible = v; }

    /// Parent space ← node space.
    Affine getNodeToParentTransform() const;
    /// World (scene / design coordinates) ← node space.
    Affine getNodeToWorldTransform() const;
    Affine getWorldToNodeTransform() const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    /// The content rectangle in the parent's coordinates (axis-aligned bounds).
    Rect getBoundingBox() const;
    /// The content rectangle in world coordinates (axis-aligned bounds).
    Rect getWorldBoundingBox() const;
    /// Whether a world point lies inside the content rectangle (edges included).
    bool hitTest(Vec2 worldPoint) const;

    // --- Colour and opacity ------------------------------------------------------------------

    const Color3B& getColor() const { return m_color; }
    void setColor(Color3B c) { m_color = c; }
    uint8_t getOpacity() const { return m_opacity; }
    void setOpacity(uint8_t o) { m_opacity = o; }
    /// When on (the default), the node's opacity multiplies into its children's, so fading a
    /// layer fades everything on it.
    void setCascadeOpacityEnabled(bool on) { m_cascadeOpacity = on; }
    bool isCascadeOpacityEnabled() const { return m_cascadeOpacity; }
    /// When on (off by default), the node's colour tints its children.
    void setCascadeColorEnabled(bool on) { m_cascadeColor = on; }
    bool isCascadeColorEnabled() const { return m_cascadeColor; }
    /// Opacity and colour as drawn, after cascading from the ancestors (valid once drawn, and
    /// recomputed on each call).
    uint8_t getDisplayedOpacity() const;
    Color3B getDisplayedColor() const;

    // --- Lifecycle and per-frame callbacks ---------------------------------------------------

    /// Whether the node is part of the running scene.
    bool isRunning() const { return m_running; }
    /// Called when the node has entered the running scene (its children have entered just
    /// before). The engine does its own bookkeeping outside these hooks, so overrides need not
    /// call the base.
    virtual void onEnter() { }
    /// Called when the node is about to leave the running scene (before its children leave;
    /// its actions are cancelled right after).
    virtual void onExit() { }
    /// Called on every node of the running and the waiting scene, children first, when the
    /// Director's content or text scale changes (the window grew or shrank past 1.5 times the
    /// design size): nodes that render text or measure pictures do it again.
    virtual void onContentScaleChanged() { }

    /// Calls update(dt) every frame while the node is running.
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isUpdateScheduled() const;
    /// The per-frame hook for scheduleUpdate; dt in seconds.
    virtual void update(float dt);

    /// Calls `fn(dt)` every `interval` seconds (0 = every frame) while the node is running;
    /// dt is the time since the previous call. A second schedule with the same key replaces the
    /// first.
    void schedule(std::function<void(float)> fn, std::string_view key, float interval = 0);
    void unschedule(std::string_view key);
    bool isScheduled(std::string_view key) const;
    void unscheduleAll();

    // --- Actions -----------------------------------------------------------------------------

    /// Starts `action` on this node; returns it. If the node is not running yet, the action
    /// starts when it enters the running scene.
    Action* runAction(RefPtr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    /// Actions started and not yet finished or stopped.
    std::size_t getNumberOfRunningActions() const;
    /// Delay-then-call: runs `fn` once after `seconds`, as an action of this node (so it is
    /// cancelled with the node's actions).
    Action* scheduleOnce(std::function<void()> fn, float seconds);

    // --- Input -------------------------------------------------------------------------------

    /// Listeners are served while the node is running and visible; their priority follows the
    /// drawing order (front-most node first).
    void addTouchListener(RefPtr<TouchListener> listener);
    void removeTouchListener(TouchListener* listener);
    void addKeyListener(RefPtr<KeyListener> listener);
    void removeKeyListener(KeyListener* listener);
    void removeAllListeners();
    const std::vector<RefPtr<TouchListener>>& getTouchListeners() const { return m_touchListeners; }
    const std::vector<RefPtr<KeyListener>>& getKeyListeners() const { return m_keyListeners; }

    // --- Drawing -----------------------------------------------------------------------------

    /// Draws this node alone (not its children). `world` maps node space to design space.
    /// Drawing changes no state of the scene.
    virtual void draw(Renderer& renderer, const Affine& world);
    /// Draws the node and its subtree in order. `parentOpacity` and `parentColor` are what the
    /// parent cascades (255 and white at the root).
    virtual void visit(Renderer& renderer, const Affine& parentWorld, uint8_t parentOpacity = 255,
        Color3B parentColor = Color3B::white());

    /// Draw-order sequence number given by the last frame drawn (higher is more in front);
    /// the input dispatch uses its own fresh walk, so this is for diagnostics and tests.
    uint32_t getOrderOfArrival() const { return m_orderOfArrival; }

protected:
    /// The node that receives the children added, found and removed through the public tree
    /// calls: the node itself, or an inner container (a scroll view's scrolled content), so
    /// that a caller holding a plain Node* reaches the same children as one holding the
    /// derived type.
    virtual Node* contentNode() { return this; }
    const Node* contentNode() const { return const_cast<Node*>(this)->contentNode(); }
    /// Adds a child to this node itself, bypassing contentNode (a container's own parts).
    void addOwnChild(RefPtr<Node> child, int localZOrder) { insertChild(std::move(child), localZOrder); }

    /// Opacity and colour computed for the current visit, for draw() implementations.
    uint8_t m_displayedOpacity = 255;
    Color3B m_displayedColor;

private:
    friend class Director;
    friend class Scheduler;
    friend class EventDispatcher;

    struct ScheduleEntry {
        std::string key;
        std::function<void(float)> fn;
        float interval = 0;
        double elapsed = 0;
        uint64_t startFrame = 0; ///< first called in the frame after it was scheduled
    };

    static Scheduler& scheduler();
    void insertChild(RefPtr<Node> child, int z);
    void detachChildAt(std::size_t index);
    void enterTree();
    void exitTree();
    void startPendingActions();
    void removeFinishedActions();
    bool hasScheduleWork() const { return !m_schedules.empty() || !m_actions.empty(); }

    std::vector<RefPtr<Node>> m_children;
    Node* m_parent = nullptr;
    int m_tag = kInvalidTag;
    std::string m_name;
    int m_localZOrder = 0;
    uint64_t m_arrival = 0; ///< insertion stamp, breaks ties between equal z
    uint32_t m_orderOfArrival = 0;

    Vec2 m_position;
    Vec2 m_anchor;
    Size m_contentSize;
    float m_scaleX = 1;
    float m_scaleY = 1;
    float m_rotation = 0;
    bool m_visible = true;

    Color3B m_color;
    uint8_t m_opacity = 255;
    bool m_cascadeOpacity = true;
    bool m_cascadeColor = false;

    bool m_running = false;
    bool m_inScheduler = false; ///< registered with the Director's scheduler
    std::vector<ScheduleEntry> m_schedules;
    std::vector<RefPtr<Action>> m_actions;

    std::vector<RefPtr<TouchListener>> m_touchListeners;
    std::vector<RefPtr<KeyListener>> m_keyListeners;
};

} // namespace eng
