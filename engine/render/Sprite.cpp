// Sprite drawing: the texture rect mapped onto the content rectangle, flips swap the corners.
#include "engine/render/Sprite.h"

#include "engine/render/Renderer.h"

namespace eng {

RefPtr<Sprite> Sprite::create(std::string_view resourcePath)
{
    // The cache hands out a shared texture, so sprites made from the same path show the same
    // pixels and follow them when they are reloaded.
    RefPtr<Texture> t = TextureCache::getInstance().get(resourcePath);
    if (!t) {
        return nullptr;
    }
    return createWithTexture(std::move(t));
}

RefPtr<Sprite> Sprite::createWithTexture(RefPtr<Texture> texture)
{
    auto s = makeRef<Sprite>();
    s->setTexture(std::move(texture));
    return s;
}

RefPtr<Sprite> Sprite::createWithTexture(RefPtr<Texture> texture, const Rect& rect)
{
    auto s = makeRef<Sprite>();
    s->setTexture(std::move(texture));
    // This must come after setTexture, which resets the rect and the content size to the whole
    // picture.
    s->setTextureRect(rect);
    return s;
}

RefPtr<Sprite> Sprite::create()
{
    return makeRef<Sprite>();
}

Sprite::Sprite()
{
    setAnchorPoint({0.5f, 0.5f});
}

void Sprite::setTexture(RefPtr<Texture> texture)
{
    m_texture = std::move(texture);
    // Uses the design size, so a 200 x 120 pixel double-size picture with a design size of 100 x
    // 60 gets a 100 x 60 rect.
    m_rect = m_texture ? Rect({0, 0}, m_texture->getSize()) : Rect();
    setContentSize(m_rect.size);
}

bool Sprite::setTexture(std::string_view resourcePath)
{
    RefPtr<Texture> t = TextureCache::getInstance().get(resourcePath);
    if (!t) {
        return false;
    }
    setTexture(std::move(t));
    return true;
}

void Sprite::setTextureRect(const Rect& rect)
{
    m_rect = rect;
    setContentSize(rect.size);
}

void Sprite::draw(Renderer& renderer, const Affine& world)
{
    if (!m_texture || m_displayedOpacity == 0) {
        return;
    }
    // Taken from the node, not from m_rect, so a content size set after the texture stretches the
    // picture.
    const Size s = getContentSize();
    float x0 = 0, x1 = s.width, y0 = 0, y1 = s.height;
    // Only the destination corners swap while the source stays put, which mirrors the picture in
    // place: at width 100, x0 becomes 100 and x1 becomes 0.
    if (m_flipX) {
        std::swap(x0, x1);
    }
    if (m_flipY) {
        std::swap(y0, y1);
    }
    TexturedQuad q;
    q.texture = m_texture.get();
    q.source = m_rect;
    q.dest = {world.apply({x0, y0}), world.apply({x1, y0}), world.apply({x1, y1}), world.apply({x0, y1})};
    q.color = {m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity};
    renderer.drawTexturedQuad(q);
}

} // namespace eng
