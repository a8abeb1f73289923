// The check box.
#include "engine/ui/CheckBox.h"

namespace eng::ui {

// The box is drawn first and the cross over it while selected, both stretched to the content size.
// A release inside flips m_selected before the listener runs, so isSelected already gives the new
// state there. The natural size is the box's, or the cross's when there is no box.
RefPtr<CheckBox> CheckBox::create()
{
    return makeRef<CheckBox>();
}

RefPtr<CheckBox> CheckBox::create(std::string_view box, std::string_view cross)
{
    RefPtr<CheckBox> c = makeRef<CheckBox>();
    c->loadTextures(box, cross);
    return c;
}

CheckBox::CheckBox()
{
    setTouchEnabled(true);
}

bool CheckBox::loadTextures(std::string_view box, std::string_view cross)
{
    bool ok = true;
    if (!box.empty()) {
        m_box = TextureCache::getInstance().get(box);
        ok &= static_cast<bool>(m_box);
    }
    if (!cross.empty()) {
        m_cross = TextureCache::getInstance().get(cross);
        ok &= static_cast<bool>(m_cross);
    }
    refreshNaturalSize();
    return ok;
}

Size CheckBox::naturalSize() const
{
    if (m_box)
        return m_box->getSize();
    return m_cross ? m_cross->getSize() : Size();
}

void CheckBox::onReleasedInside()
{
    m_selected = !m_selected;
    if (m_event) {
        // The listener may drop the last other reference to this check box or replace m_event, so
        // the extra reference and the copied callback keep both alive until the call returns.
        RefPtr<CheckBox> keep(this);
        EventCallback callback = m_event;
        callback(this, m_selected ? CheckBoxEventType::Selected : CheckBoxEventType::Unselected);
    }
}

void CheckBox::draw(Renderer& renderer, const Affine& world)
{
    const Size& s = getContentSize();
    Rect dest(0, 0, s.width, s.height);
    if (m_box)
        drawPicture(renderer, world, m_box.get(), Rect({0, 0}, m_box->getSize()), dest);
    if (m_selected && m_cross)
        drawPicture(renderer, world, m_cross.get(), Rect({0, 0}, m_cross->getSize()), dest);
}

} // namespace eng::ui
