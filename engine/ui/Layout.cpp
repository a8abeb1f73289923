// Panels and the vertical scroll view.
#include "engine/ui/Layout.h"

#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>

namespace eng::ui {

namespace {
/// Inner-container y between its lowest allowed value and 0, whatever order they come in.
float clampInnerY(float y, float lowest)
{
    // Capping the lower bound at 0 keeps the bounds in order. With lowest -300, a y of -350 gives
    // -300 and 20 gives 0; with lowest 50, every y gives 0.
    return std::min(0.f, std::max(y, std::min(lowest, 0.f)));
}
} // namespace

RefPtr<Layout> Layout::create()
{
    return makeRef<Layout>();
}

Layout::Layout()
{
    setAnchorPoint({0, 0});
}

void Layout::setBackgroundColor(Color3B color, uint8_t opacity)
{
    m_background = Fill{color, opacity};
}

void Layout::removeBackgroundColor()
{
    m_background.reset();
}

bool Layout::setBackgroundImage(std::string_view resourcePath)
{
    m_backgroundImage = TextureCache::getInstance().get(resourcePath);
    return static_cast<bool>(m_backgroundImage);
}

void Layout::draw(Renderer& renderer, const Affine& world)
{
    const Size& s = getContentSize();
    Rect r(0, 0, s.width, s.height);
    if (m_background && s.width > 0 && s.height > 0) {
        // Each corner is transformed on its own, so the fill follows a rotated or scaled panel.
        Quad q{world.apply(r.origin), world.apply({r.maxX(), 0}), world.apply({r.maxX(), r.maxY()}),
            world.apply({0, r.maxY()})};
        // Multiplying before dividing keeps the fraction: opacity 128 under a displayed opacity of
        // 128 gives 64.
        auto alpha = static_cast<uint8_t>(m_background->opacity * m_displayedOpacity / 255);
        Color3B c = m_background->color;
        renderer.drawFilledQuad(q,
            {static_cast<uint8_t>(c.r * m_displayedColor.r / 255), static_cast<uint8_t>(c.g * m_displayedColor.g / 255),
                static_cast<uint8_t>(c.b * m_displayedColor.b / 255), alpha});
    }
    if (m_backgroundImage)
        drawPicture(renderer, world, m_backgroundImage.get(), Rect({0, 0}, m_backgroundImage->getSize()), r);
}

void Layout::visit(Renderer& renderer, const Affine& parentWorld, uint8_t parentOpacity, Color3B parentColor)
{
    if (!m_clipping || !isVisible()) {
        Widget::visit(renderer, parentWorld, parentOpacity, parentColor);
        return;
    }
    const Size& s = getContentSize();
    // This transform serves only the clip rectangle; the base visit still starts from parentWorld.
    Affine world = parentWorld * getNodeToParentTransform();
    renderer.pushClip(world.applyToRect(Rect(0, 0, s.width, s.height)));
    Widget::visit(renderer, parentWorld, parentOpacity, parentColor);
    renderer.popClip();
}

RefPtr<ScrollView> ScrollView::create()
{
    return makeRef<ScrollView>();
}

ScrollView::ScrollView()
{
    setClippingEnabled(true);
    setTouchEnabled(true);
    // Lines inside the list may be tapped; the view itself lets nothing through.
    m_inner = Layout::create();
    // With m_inner set, contentNode sends ordinary children into the container, so the container
    // itself has to be attached to the view this way.
    addOwnChild(m_inner, 0);
}

void ScrollView::setContentSize(Size s)
{
    Layout::setContentSize(s);
    if (m_inner)
        setInnerContainerSize(m_inner->getContentSize());
}

void ScrollView::setInnerContainerSize(Size s)
{
    const Size& view = getContentSize();
    Size inner(std::max(s.width, view.width), std::max(s.height, view.height));
    // Read before the container is resized, because it depends on the old height. In a view 100
    // high, content of 300 at y -150 is 50 from the top; grown to 500, it moves to 100 - 500 + 50
    // = -350, still 50 from the top.
    float fromTop = getScrolledFromTop();
    m_inner->setContentSize(inner);
    m_inner->setPosition(0, clampInnerY(view.height - inner.height + fromTop, minInnerY()));
}

float ScrollView::minInnerY() const
{
    // At this y the content's top meets the view's top, and at 0 the bottoms meet. A view of 100
    // with content of 300 gives -200.
    return getContentSize().height - m_inner->getContentSize().height;
}

float ScrollView::getScrolledFromTop() const
{
    return m_inner->getPositionY() - minInnerY();
}

void ScrollView::jumpToTop()
{
    m_inner->setPositionY(minInnerY());
}

void ScrollView::jumpToBottom()
{
    m_inner->setPositionY(0);
}

void ScrollView::jumpToPercentVertical(float percent)
{
    // NaN compares false with both limits and would pass through std::clamp unchanged, so it is
    // taken as 0.
    float p = std::isnan(percent) ? 0.f : std::clamp(percent, 0.f, 100.f) / 100.f;
    // With a lowest y of -200, 25 percent gives -150, which is 50 down from the top.
    m_inner->setPositionY(minInnerY() * (1 - p));
}

void ScrollView::onDragged(const Touch& t)
{
    // The content follows the finger: dragging up shows what lies further down.
    scrollBy(convertToNodeSpace(t.location).y - convertToNodeSpace(t.previousLocation).y);
}

void ScrollView::scrollBy(float dy)
{
    // The clamp stops a drag at either end: from -20, a dy of 50 ends at 0.
    m_inner->setPositionY(clampInnerY(m_inner->getPositionY() + dy, minInnerY()));
}

} // namespace eng::ui
