// Scene: the root of what is on screen (exactly one runs at a time). Layer: a full-screen node
// that a screen builds its content on, with shortcuts for touch and key handling.
#pragma once

#include "engine/core/Input.h"
#include "engine/core/Node.h"

namespace eng {

/// A scene covers the design area: its content size is the design size at creation, its anchor
/// and position are 0,0.
class Scene : public Node {
public:
    static RefPtr<Scene> create();
    Scene();
};

/// A layer also covers the design area. Its enable* helpers install listeners that forward to
/// the virtual handlers below, so a screen just overrides them.
class Layer : public Node {
public:
    static RefPtr<Layer> create();
    Layer();

    /// Installs (once) a one-by-one touch listener on this layer forwarding to onTouchBegan etc.
    /// The listener claims every touch for which onTouchBegan returns true.
    void enableTouches(bool swallow = true);
    void disableTouches();
    /// Installs (once) a key listener forwarding to onKeyPressed / onKeyReleased.
    void enableKeyEvents();
    void disableKeyEvents();

    virtual bool onTouchBegan(const Touch&) { return false; }
    virtual void onTouchMoved(const Touch&) { }
    virtual void onTouchEnded(const Touch&) { }
    virtual void onTouchCancelled(const Touch&) { }
    virtual void onKeyPressed(KeyCode) { }
    virtual void onKeyReleased(KeyCode) { }

    TouchListener* getTouchListener() const { return m_touch.get(); }

private:
    RefPtr<TouchListener> m_touch;
    RefPtr<KeyListener> m_keys;
};

/// A layer filled with one colour (dialog backdrops).
class LayerColor : public Layer {
public:
    static RefPtr<LayerColor> create(Color4B color);
    explicit LayerColor(Color4B color);
    void draw(Renderer& renderer, const Affine& world) override;
};

} // namespace eng
