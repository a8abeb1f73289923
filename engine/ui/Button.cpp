// The three-picture button.
#include "engine/ui/Button.h"

namespace eng::ui {

// Pictures come from the shared TextureCache, and draw asks getCurrentTexture which one fits the
// widget's state before stretching it over the content size. The normal picture alone gives the
// natural size, so loading it also refreshes the size and recentres the title. The title label is
// made when a title setter first needs it, and placeTitle puts it back in the middle whenever
// setContentSize runs.
RefPtr<Button> Button::create()
{
    return makeRef<Button>();
}

RefPtr<Button> Button::create(std::string_view normal, std::string_view pressed, std::string_view disabled)
{
    RefPtr<Button> b = makeRef<Button>();
    b->loadTextures(normal, pressed, disabled);
    return b;
}

Button::Button()
{
    setTouchEnabled(true);
}

bool Button::loadTextures(std::string_view normal, std::string_view pressed, std::string_view disabled)
{
    // Every named picture is tried even after an earlier one failed, because &= does not skip the
    // call on its right.
    bool ok = true;
    if (!normal.empty())
        ok &= loadTextureNormal(normal);
    if (!pressed.empty())
        ok &= loadTexturePressed(pressed);
    if (!disabled.empty())
        ok &= loadTextureDisabled(disabled);
    return ok;
}

bool Button::loadTextureNormal(std::string_view path)
{
    m_normalPath = path;
    m_normal = TextureCache::getInstance().get(path);
    refreshNaturalSize();
    placeTitle();
    return static_cast<bool>(m_normal);
}

bool Button::loadTexturePressed(std::string_view path)
{
    m_pressed = TextureCache::getInstance().get(path);
    return static_cast<bool>(m_pressed);
}

bool Button::loadTextureDisabled(std::string_view path)
{
    m_disabled = TextureCache::getInstance().get(path);
    return static_cast<bool>(m_disabled);
}

Texture* Button::getCurrentTexture() const
{
    // This test comes first, so a disabled or dimmed button never shows the pressed picture, even
    // while highlighted.
    if (!isEnabled() || !isBright())
        return m_disabled ? m_disabled.get() : m_normal.get();
    if (isHighlighted() && m_pressed)
        return m_pressed.get();
    return m_normal.get();
}

Size Button::naturalSize() const
{
    return m_normal ? m_normal->getSize() : Size();
}

Label& Button::title()
{
    if (!m_title) {
        m_title = makeRef<Label>();
        Node::addChild(m_title, 1);
        // A size set before the label existed had nothing to place, so the new label is centred
        // here.
        placeTitle();
    }
    return *m_title;
}

void Button::placeTitle()
{
    if (m_title)
        m_title->setPosition(getContentSize().width / 2, getContentSize().height / 2);
}

void Button::setTitleText(std::string_view text)
{
    title().setString(text);
    // title() above has made the label if it was missing, so m_title is not null here.
    m_title->setVisible(!text.empty());
}

std::string Button::getTitleText() const
{
    return m_title ? m_title->getString() : std::string();
}

bool Button::setTitleFontName(std::string_view fontPath)
{
    return title().setBMFontFilePath(fontPath);
}

void Button::setTitleColor(Color3B color)
{
    title().setColor(color);
}

void Button::setContentSize(Size s)
{
    Widget::setContentSize(s);
    placeTitle();
}

void Button::draw(Renderer& renderer, const Affine& world)
{
    Texture* tex = getCurrentTexture();
    if (!tex)
        return;
    const Size& s = getContentSize();
    drawPicture(renderer, world, tex, Rect({0, 0}, tex->getSize()), Rect(0, 0, s.width, s.height));
}

} // namespace eng::ui
