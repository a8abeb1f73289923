// The picture widget.
#include "engine/ui/ImageView.h"

namespace eng::ui {

// One texture, fetched by path or handed in directly, is drawn whole over the content size. Both
// routes go through setTexture, which refreshes the natural size. Without a texture that size is
// empty and draw does nothing.
RefPtr<ImageView> ImageView::create()
{
    return makeRef<ImageView>();
}

RefPtr<ImageView> ImageView::create(std::string_view resourcePath)
{
    RefPtr<ImageView> image = makeRef<ImageView>();
    image->loadTexture(resourcePath);
    return image;
}

bool ImageView::loadTexture(std::string_view resourcePath)
{
    // Stored before the load, so the path names the last request even when it fails.
    m_path = resourcePath;
    setTexture(TextureCache::getInstance().get(resourcePath));
    return static_cast<bool>(m_texture);
}

void ImageView::setTexture(RefPtr<Texture> texture)
{
    m_texture = std::move(texture);
    refreshNaturalSize();
}

Size ImageView::naturalSize() const
{
    return m_texture ? m_texture->getSize() : Size();
}

void ImageView::draw(Renderer& renderer, const Affine& world)
{
    if (!m_texture)
        return;
    const Size& s = getContentSize();
    drawPicture(renderer, world, m_texture.get(), Rect({0, 0}, m_texture->getSize()), Rect(0, 0, s.width, s.height));
}

} // namespace eng::ui
