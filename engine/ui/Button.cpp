// The three-picture button.
#include "engine/ui/Button.h"

namespace eng::ui {

// Holds up to three shared pictures and a title label, and works out from the widget's state what
// to show each time it is visited. The normal picture gives the natural size; the others only
// stand in for it while drawing. visit() turns the state into a scale and a shade and hands them
// to Widget::visit, while draw() paints the current picture. The label is made by the first title
// setter called.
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
    bool ok = true;
    // The &= does not short-circuit, so one picture failing does not stop the later ones from
    // loading.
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
    // A failed load drops the old picture and the natural size becomes an empty Size; the path is
    // kept either way.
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
    // Tested before the highlight, so a disabled or dimmed button never shows its pressed picture.
    if (!isEnabled() || !isBright())
        return m_disabled ? m_disabled.get() : m_normal.get();
    if (isHighlighted() && m_pressed)
        return m_pressed.get();
    return m_normal.get();
}

float Button::lookScale() const
{
    if (!isEnabled() || !isBright())
        return 1;
    if (isHighlighted())
        return PRESSED_SCALE;
    return isHovered() ? HOVER_SCALE : 1;
}

void Button::visit(Renderer& renderer, const Affine& parentWorld, uint8_t parentOpacity, Color3B parentColor)
{
    const float k = lookScale();
    if (k == 1) {
        Widget::visit(renderer, parentWorld, parentOpacity, parentColor);
        return;
    }
    // Scaled around the button's centre, title and children with it.
    const Affine local = getNodeToParentTransform();
    const Size s = getContentSize();
    // With k = 1.06 and a width of 100, x = 0 goes to 50 - 1.06 * 50 = -3 and x = 100 to 103.
    const Affine around = Affine::translation(s.width / 2, s.height / 2) * Affine{k, 0, 0, k, 0, 0}
        * Affine::translation(-s.width / 2, -s.height / 2);
    // Pointers are compared, so the same cached picture given for both states counts as no pressed
    // picture.
    const bool ownPressedPicture = m_pressed && m_pressed.get() != m_normal.get();
    if (!isHighlighted() || ownPressedPicture) {
        // Widget::visit applies the node's own transform again; the trailing inverse cancels it,
        // and the node's stored scale stays untouched.
        Widget::visit(renderer, parentWorld * local * around * local.inverted(), parentOpacity, parentColor);
        return;
    }
    // The press shows on a button with one picture: darker, its icon and title with it.
    constexpr int shade = 185; // of 255
    // Integer division rounds down: a channel of 200 becomes 200 * 185 / 255 = 145.
    const Color3B dark{static_cast<uint8_t>(parentColor.r * shade / 255),
        static_cast<uint8_t>(parentColor.g * shade / 255), static_cast<uint8_t>(parentColor.b * shade / 255)};
    // The shade reaches the title and children through the colour cascade, so it is forced on for
    // this visit and then restored.
    const bool cascade = isCascadeColorEnabled();
    setCascadeColorEnabled(true);
    Widget::visit(renderer, parentWorld * local * around * local.inverted(), parentOpacity, dark);
    setCascadeColorEnabled(cascade);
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
    // The title has a fixed position, so a resize must centre it again.
    placeTitle();
}

void Button::draw(Renderer& renderer, const Affine& world)
{
    Texture* tex = getCurrentTexture();
    if (!tex)
        return;
    const Size& s = getContentSize();
    // The source rectangle is in design units, not pixels, so a double-size picture is still
    // covered whole.
    drawPicture(renderer, world, tex, Rect({0, 0}, tex->getSize()), Rect(0, 0, s.width, s.height));
}

} // namespace eng::ui
