// Widget touch handling, states and lookup by name.
#include "engine/ui/Widget.h"

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Layout.h"

namespace eng::ui {

// Turns the touches its listener receives into a pressed look and callbacks, and holds the sizing
// and name lookup that the widget kinds share. A touch accepted by touchBegan goes on to
// touchMoved and finishes in touchEnded or touchCancelled; these update m_highlighted first, then
// run the subclass hooks, and call the user's callback last. Sizes come either from the content or
// from a caller, and m_customSize records which.
RefPtr<Widget> Widget::create()
{
    return makeRef<Widget>();
}

Widget::Widget()
{
    setAnchorPoint({0.5f, 0.5f});
    m_listener = TouchListener::create();
    m_listener->setSwallowTouches(true);
    // The listener belongs to this node, so capturing `this` cannot outlive it.
    m_listener->onTouchBegan = [this](const Touch& t) { return touchBegan(t); };
    m_listener->onTouchMoved = [this](const Touch& t) { touchMoved(t); };
    m_listener->onTouchEnded = [this](const Touch& t) { touchEnded(t); };
    m_listener->onTouchCancelled = [this](const Touch& t) { touchCancelled(t); };
    // A widget that takes touches also takes the pointer, disabled or not, so that nothing
    // behind it looks as if it could be pressed.
    m_listener->onHover = [this](Vec2 p) { return m_touchEnabled && hitTestWorld(p); };
    addTouchListener(m_listener);
}

bool Widget::isHovered() const
{
    return Director::getInstance().getHoveredNode() == this;
}

void Widget::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    // Brightness follows the enabled state, overriding an earlier setBright. Because of the early
    // return above, enabling an already enabled widget does not make it bright again.
    m_enabled = on;
    m_bright = on;
    if (!on)
        m_highlighted = false;
    onStateChanged();
}

void Widget::setBright(bool on)
{
    if (m_bright == on)
        return;
    m_bright = on;
    onStateChanged();
}

void Widget::setSwallowTouches(bool on)
{
    m_listener->setSwallowTouches(on);
}
bool Widget::isSwallowTouches() const
{
    return m_listener->isSwallowTouches();
}

void Widget::setContentSize(Size s)
{
    // A size set from outside counts as forced and stops natural sizing; one coming from
    // refreshNaturalSize does not.
    if (!m_settingNatural)
        m_customSize = true;
    Node::setContentSize(s);
}

void Widget::ignoreContentAdaptWithSize(bool ignore)
{
    // Passing false freezes the present size, since the refresh below then returns at once.
    m_customSize = !ignore;
    refreshNaturalSize();
}

void Widget::refreshNaturalSize()
{
    if (m_customSize)
        return;
    // setContentSize is virtual, so the flag carries through overrides; without it the first
    // natural size would be taken as forced and later content changes would no longer resize the
    // widget.
    m_settingNatural = true;
    setContentSize(naturalSize());
    m_settingNatural = false;
}

bool Widget::hitTestWorld(Vec2 worldPoint) const
{
    if (!hitTest(worldPoint))
        return false;
    // Visibility is checked from the widget up to the root, clipping only on its ancestors. A
    // button scrolled half out of a clipping panel is therefore hit only on the half inside the
    // panel.
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible())
            return false;
        if (n != this) {
            auto* panel = dynamic_cast<const Layout*>(n);
            if (panel && panel->isClippingEnabled() && !panel->hitTest(worldPoint))
                return false;
        }
    }
    return true;
}

void Widget::notify(TouchEventType type)
{
    if (!m_callback)
        return;
    // The handler may remove the widget from its parent, which could drop the last other reference
    // while the call is still running.
    RefPtr<Widget> keep(this);
    TouchCallback callback = m_callback; // the handler may replace the listener
    callback(this, type);
}

bool Widget::touchBegan(const Touch& t)
{
    // Returning false leaves the touch unclaimed, so no state changes and no callback is made.
    if (!m_touchEnabled || !m_enabled || !hitTestWorld(t.location))
        return false;
    m_highlighted = true;
    onStateChanged();
    notify(TouchEventType::Began);
    return true;
}

void Widget::touchMoved(const Touch& t)
{
    bool inside = hitTest(t.location);
    // The look changes only when the touch crosses the widget's edge, while the drag hook and the
    // callback run on every move.
    if (inside != m_highlighted) {
        m_highlighted = inside;
        onStateChanged();
    }
    onDragged(t);
    notify(TouchEventType::Moved);
}

void Widget::touchEnded(const Touch& t)
{
    // The hooks below can be overridden and may release the widget before notify takes its own
    // reference.
    RefPtr<Widget> keep(this);
    // A widget disabled while held gets Canceled even when the touch is released over it.
    bool inside = m_enabled && hitTest(t.location);
    m_highlighted = false;
    onStateChanged();
    if (inside) {
        onReleasedInside();
        notify(TouchEventType::Ended);
    } else {
        notify(TouchEventType::Canceled);
    }
}

void Widget::touchCancelled(const Touch&)
{
    m_highlighted = false;
    onStateChanged();
    notify(TouchEventType::Canceled);
}

void Widget::drawPicture(
    Renderer& renderer, const Affine& world, const Texture* texture, const Rect& source, const Rect& dest) const
{
    if (!texture || dest.size.width <= 0 || dest.size.height <= 0 || m_displayedOpacity == 0)
        return;
    TexturedQuad q;
    q.texture = texture;
    q.source = source;
    // Each corner is transformed separately, so a rotated or skewed widget keeps its shape. The
    // order is the one Tooltip uses for its quads: bottom left, bottom right, top right, top left.
    q.dest = {world.apply(dest.origin), world.apply({dest.maxX(), dest.minY()}),
        world.apply({dest.maxX(), dest.maxY()}), world.apply({dest.minX(), dest.maxY()})};
    q.color = {m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity};
    renderer.drawTexturedQuad(q);
}

void Widget::onExit()
{
    if (m_highlighted) {
        m_highlighted = false;
        onStateChanged();
    }
}

Widget* Widget::findByName(std::string_view name)
{
    return ui::findByName(this, name);
}

namespace {

// Tests a node before its children, so a parent wins over a descendant that also matches. A null
// root finds nothing.
template <class Match> Node* depthFirst(Node* n, const Match& match)
{
    if (!n)
        return nullptr;
    if (match(n))
        return n;
    for (const RefPtr<Node>& child : n->getChildren())
        if (Node* found = depthFirst(child.get(), match))
            return found;
    return nullptr;
}

} // namespace

Widget* findByName(Node* root, std::string_view name)
{
    if (name.empty()) // unnamed widgets are not addressable
        return nullptr;
    // The cast is sound because the match accepts widgets only. A plain node of the same name is
    // passed over, and the search goes on into its children.
    return static_cast<Widget*>(
        depthFirst(root, [name](Node* n) { return n->getName() == name && dynamic_cast<Widget*>(n) != nullptr; }));
}

Node* findNodeByName(Node* root, std::string_view name)
{
    if (name.empty())
        return nullptr;
    return depthFirst(root, [name](Node* n) { return n->getName() == name; });
}

} // namespace eng::ui
