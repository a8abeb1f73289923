// Scene, Layer and LayerColor.
#include "engine/core/Scene.h"

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"

namespace eng {

RefPtr<Scene> Scene::create()
{
    return makeRef<Scene>();
}

Scene::Scene()
{
    setContentSize(Director::getInstance().getVisibleSize());
}

RefPtr<Layer> Layer::create()
{
    return makeRef<Layer>();
}

Layer::Layer()
{
    setContentSize(Director::getInstance().getVisibleSize());
}

void Layer::enableTouches(bool swallow)
{
    if (!m_touch) {
        m_touch = TouchListener::create();
        // The listener lives on this layer, which outlives it: plain `this` is safe.
        m_touch->onTouchBegan = [this](const Touch& t) { return onTouchBegan(t); };
        m_touch->onTouchMoved = [this](const Touch& t) { onTouchMoved(t); };
        m_touch->onTouchEnded = [this](const Touch& t) { onTouchEnded(t); };
        m_touch->onTouchCancelled = [this](const Touch& t) { onTouchCancelled(t); };
        addTouchListener(m_touch);
    }
    m_touch->setSwallowTouches(swallow);
    // A layer that keeps every touch from what lies behind keeps the pointer from it too.
    m_touch->onHover = [swallow](Vec2) { return swallow; };
}

void Layer::disableTouches()
{
    if (m_touch) {
        // m_touch still holds a reference here, so the raw pointer stays valid during removal; the
        // reset afterwards lets enableTouches build a new listener.
        removeTouchListener(m_touch.get());
        m_touch.reset();
    }
}

void Layer::enableKeyEvents()
{
    // Without this check a second call would register another listener and forward each key twice.
    if (!m_keys) {
        m_keys = KeyListener::create();
        m_keys->onKeyPressed = [this](KeyCode k) { onKeyPressed(k); };
        m_keys->onKeyReleased = [this](KeyCode k) { onKeyReleased(k); };
        addKeyListener(m_keys);
    }
}

void Layer::disableKeyEvents()
{
    if (m_keys) {
        removeKeyListener(m_keys.get());
        m_keys.reset();
    }
}

RefPtr<LayerColor> LayerColor::create(Color4B color)
{
    return makeRef<LayerColor>(color);
}

LayerColor::LayerColor(Color4B color)
{
    // Alpha becomes the node's opacity, so {0, 0, 0, 128} is black at opacity 128 and later
    // setOpacity calls replace that 128.
    setColor({color.r, color.g, color.b});
    setOpacity(color.a);
}

void LayerColor::draw(Renderer& renderer, const Affine& world)
{
    const Color3B c = m_displayedColor;
    const Size s = getContentSize();
    // Each corner is transformed separately, counter-clockwise from the lower left in node space,
    // so a rotated layer fills a rotated quad rather than its bounds.
    Quad q{
        world.apply({0, 0}), world.apply({s.width, 0}), world.apply({s.width, s.height}), world.apply({0, s.height})};
    renderer.drawFilledQuad(q, {c.r, c.g, c.b, m_displayedOpacity});
}

} // namespace eng
