// Widgets: the nodes that layout files are made of. A Widget is a Node with touch handling
// (enabled, bright and highlighted states, a listener called with the touch phase) and lookup by
// name. Every kind of the layout format is a subclass (Button, ImageView, TextBMFont, Text,
// Layout, LoadingBar, ScrollView, CheckBox).
#pragma once

#include "engine/core/Input.h"
#include "engine/core/Node.h"

#include <functional>
#include <string>
#include <string_view>

namespace eng {
class Texture;
}

namespace eng::ui {

enum class TouchEventType { Began, Moved, Ended, Canceled };

class Widget : public Node {
public:
    /// Called with the widget and the phase. "Ended" only when the touch is released inside
    /// the widget; released outside (or cut off by the dispatcher) it is "Canceled".
    using TouchCallback = std::function<void(Widget* sender, TouchEventType type)>;

    static RefPtr<Widget> create();
    /// Anchor (0.5, 0.5); touches off.
    Widget();

    /// Whether the widget takes touches at all (off by default except for buttons and boxes).
    void setTouchEnabled(bool on) { m_touchEnabled = on; }
    bool isTouchEnabled() const { return m_touchEnabled; }
    /// A disabled widget takes no touches and shows its disabled look; enabling also makes it
    /// bright again.
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
    /// Bright is the normal look; not bright is the disabled look of a still-enabled widget.
    void setBright(bool on);
    bool isBright() const { return m_bright; }
    /// True while a touch that began on the widget is held over it.
    bool isHighlighted() const { return m_highlighted; }
    /// True while the mouse pointer rests on the widget (touch-enabled widgets only, the
    /// front-most one under the pointer, no button held).
    bool isHovered() const;
    /// A short caption shown beside the widget after the pointer rests on it a moment (see
    /// Tooltip); empty: none.
    void setTooltip(std::string text) { m_tooltip = std::move(text); }
    const std::string& getTooltip() const { return m_tooltip; }
    /// On by default: a touch the widget takes is not seen by anything behind it.
    void setSwallowTouches(bool on);
    bool isSwallowTouches() const;

    /// Replaces the touch listener (one per widget, as the screens wire it).
    void addTouchEventListener(TouchCallback callback) { m_callback = std::move(callback); }
    bool hasTouchEventListener() const { return static_cast<bool>(m_callback); }

    /// The kind name as in layout files ("Button", "ImageView", ...).
    virtual const char* getDescription() const { return "Widget"; }

    /// When the layout gives a size, pictures are stretched to it instead of sizing the widget.
    void setContentSize(Size s) override;
    /// Back to sizing by the content (the picture or the text).
    void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return !m_customSize; }

    /// Whether a design point hits the widget: inside its rectangle and inside every clipping
    /// ancestor, with the widget and its ancestors visible.
    bool hitTestWorld(Vec2 worldPoint) const;

    /// A widget taken off the screen while pressed comes back unpressed.
    void onExit() override;

    /// Depth-first search of this widget's subtree (itself first, then the children in drawing
    /// order); the first widget with the name wins.
    Widget* findByName(std::string_view name);

protected:
    /// Called when highlighted, bright or enabled change, so the look can follow.
    virtual void onStateChanged() { }
    /// Called on a touch released inside, before the listener ("Ended").
    virtual void onReleasedInside() { }
    /// Called for every move of a touch the widget took, before the listener ("Moved").
    virtual void onDragged(const Touch&) { }
    /// Size the widget has when no size is forced (the picture's or the text's).
    virtual Size naturalSize() const { return getContentSize(); }
    /// Sets the content size from naturalSize() unless a size was forced.
    void refreshNaturalSize();
    bool hasCustomSize() const { return m_customSize; }

    /// Draws `source` of `texture` stretched over `dest` (node space), with the displayed colour
    /// and opacity.
    void drawPicture(
        Renderer& renderer, const Affine& world, const Texture* texture, const Rect& source, const Rect& dest) const;

    /// Fires the listener (a sender kept alive for the call, even if the handler removes it).
    void notify(TouchEventType type);

private:
    bool touchBegan(const Touch& t);
    void touchMoved(const Touch& t);
    void touchEnded(const Touch& t);
    void touchCancelled(const Touch& t);

    RefPtr<TouchListener> m_listener;
    TouchCallback m_callback;
    std::string m_tooltip;
    bool m_touchEnabled = false;
    bool m_enabled = true;
    bool m_bright = true;
    bool m_highlighted = false;
    bool m_customSize = false;
    bool m_settingNatural = false;
};

/// Depth-first search from `root` (root included) for the first widget named `name`; an empty
/// name finds nothing.
Widget* findByName(Node* root, std::string_view name);
template <class T> T* findByName(Node* root, std::string_view name)
{
    return dynamic_cast<T*>(findByName(root, name));
}

/// Depth-first search for any node (widget or not) named `name`.
Node* findNodeByName(Node* root, std::string_view name);

} // namespace eng::ui
