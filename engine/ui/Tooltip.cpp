// The hover caption.
#include "engine/ui/Tooltip.h"

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Widget.h"

#include <algorithm>

namespace eng::ui {

namespace {
// Works out on every update which hovered widget's caption to show and where its box goes, then
// paints that box when drawn. update leaves its result in m_shown and m_box, and draw reads only
// those, so an empty m_shown is what marks the tooltip as hidden. The text itself is a child label
// that update moves and toggles along with the box.
constexpr float kPadX = 10;
constexpr float kPadY = 6;
constexpr float kGap = 6; ///< between the widget and the box
constexpr float kMargin = 4; ///< between the box and the window's edge
} // namespace

RefPtr<Tooltip> Tooltip::create(std::string_view fontPath, float textScale)
{
    RefPtr<Tooltip> t = makeRef<Tooltip>();
    t->m_textScale = textScale;
    t->m_label = Label::createWithBMFont(fontPath, "", TextAlign::Center);
    t->m_label->setScale(textScale);
    t->m_label->setVisible(false);
    t->addChild(t->m_label);
    t->scheduleUpdate();
    return t;
}

void Tooltip::update(float)
{
    Director& director = Director::getInstance();
    const auto* widget = dynamic_cast<const Widget*>(director.getHoveredNode());
    const bool show = widget && !widget->getTooltip().empty() && director.getHoverSeconds() >= DELAY;
    if (!show) {
        if (!m_shown.empty()) {
            m_shown.clear();
            m_box = {};
            m_label->setVisible(false);
        }
        return;
    }
    if (m_shown != widget->getTooltip())
        m_label->setString(widget->getTooltip());
    m_shown = widget->getTooltip();
    m_label->setVisible(true);

    // The widget's rectangle in this node's space.
    const Size ws = widget->getContentSize();
    const Rect target
        = (getWorldToNodeTransform() * widget->getNodeToWorldTransform()).applyToRect(Rect(0, 0, ws.width, ws.height));
    // The label's content size does not include its scale, so the scale is applied here: a 100 by
    // 20 label at scale 0.5 gives a box of 70 by 22.
    const Size ls = m_label->getContentSize();
    const float w = ls.width * m_textScale + 2 * kPadX;
    const float h = ls.height * m_textScale + 2 * kPadY;
    const Size visible = director.getVisibleSize();
    float x = target.midX() - w / 2;
    float y = target.maxY() + kGap;
    // On a 480 high area a 32 high box over a widget whose top is at 450 would reach 488, past
    // 476, so it goes below the widget.
    if (y + h > visible.height - kMargin)
        y = target.minY() - kGap - h;
    // std::clamp needs its upper bound to be no less than the lower; std::max ensures that when
    // the box is wider than the area, which then starts at the left margin.
    x = std::clamp(x, kMargin, std::max(kMargin, visible.width - kMargin - w));
    y = std::clamp(y, kMargin, std::max(kMargin, visible.height - kMargin - h));
    m_box = Rect(x, y, w, h);
    m_label->setPosition(x + w / 2, y + h / 2);
}

void Tooltip::draw(Renderer& renderer, const Affine& world)
{
    if (m_shown.empty())
        return;
    const Quad frame = Quad::fromRect(m_box);
    renderer.drawFilledQuad(
        {world.apply(frame.bl), world.apply(frame.br), world.apply(frame.tr), world.apply(frame.tl)},
        {255, 236, 170, 255});
    const Rect inner(m_box.minX() + 2, m_box.minY() + 2, m_box.size.width - 4, m_box.size.height - 4);
    const Quad fill = Quad::fromRect(inner);
    renderer.drawFilledQuad(
        {world.apply(fill.bl), world.apply(fill.br), world.apply(fill.tr), world.apply(fill.tl)}, {40, 28, 20, 235});
}

} // namespace eng::ui
