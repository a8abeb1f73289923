// Engine internals: the per-frame scheduler and the input dispatcher owned by the Director.
// Game code uses Node::scheduleUpdate / runAction / addTouchListener instead.
#pragma once

#include "engine/core/Input.h"
#include "engine/core/Node.h"

#include <map>
#include <vector>

namespace eng {

/// Running nodes that have scheduled callbacks or actions. Each frame it calls every scheduled
/// callback, then advances every action, over a snapshot so that callbacks may add, remove or
/// destroy nodes freely.
class Scheduler {
public:
    void add(Node* node);
    void remove(Node* node);
    void tick(float dt, uint64_t frame);
    void clear();
    std::size_t size() const { return m_nodes.size(); }

private:
    std::vector<Node*> m_nodes; ///< not owned; a node removes itself when it leaves
};

/// One-by-one touch dispatch with claiming and swallowing, and key dispatch.
class EventDispatcher {
public:
    void dispatchTouch(Scene* scene, TouchPhase phase, Vec2 location, int id);
    void dispatchKey(Scene* scene, KeyCode code, bool pressed);
    /// Forgets claimed touches (scene change, reset).
    void clear() { m_touches.clear(); }
    /// Whether some touch is held down (claimed and not ended).
    bool isTouchHeld() const { return !m_touches.empty(); }
    /// The front-most node under `point` whose listener takes the hover, or nullptr.
    static Node* hoverTarget(Scene* scene, Vec2 point);

    /// Nodes with listeners under `root`, front-most first (the reverse of drawing order),
    /// hidden subtrees left out.
    static std::vector<RefPtr<Node>> frontToBack(Node* root);

private:
    struct Claim {
        RefPtr<TouchListener> listener;
        RefPtr<Node> node;
    };
    struct Active {
        Touch touch;
        std::vector<Claim> claims;
    };
    std::map<int, Active> m_touches;
};

} // namespace eng
