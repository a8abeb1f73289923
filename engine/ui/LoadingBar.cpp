// The percentage bar.
#include "engine/ui/LoadingBar.h"

#include <algorithm>
#include <cmath>

namespace eng::ui {

// Reveals a share of one picture by cutting the source and the target rectangle by the same
// fraction, so the visible part keeps its scale. The setters store state that draw() reads afresh,
// and a new texture also refreshes the natural size.
RefPtr<LoadingBar> LoadingBar::create()
{
    return makeRef<LoadingBar>();
}

RefPtr<LoadingBar> LoadingBar::create(std::string_view resourcePath, float percent)
{
    RefPtr<LoadingBar> bar = makeRef<LoadingBar>();
    bar->loadTexture(resourcePath);
    bar->setPercent(percent);
    return bar;
}

bool LoadingBar::loadTexture(std::string_view resourcePath)
{
    // Replaces the old texture even when the new one cannot be had; the bar then has an empty
    // natural size and draws nothing.
    m_texture = TextureCache::getInstance().get(resourcePath);
    refreshNaturalSize();
    return static_cast<bool>(m_texture);
}

void LoadingBar::setPercent(float percent)
{
    // NaN is caught first because clamp() would return it unchanged. Infinity clamps to 100.
    m_percent = std::isnan(percent) ? 0.f : std::clamp(percent, 0.f, 100.f);
}

Size LoadingBar::naturalSize() const
{
    return m_texture ? m_texture->getSize() : Size();
}

void LoadingBar::draw(Renderer& renderer, const Affine& world)
{
    if (!m_texture || m_percent <= 0)
        return;
    const Size& s = getContentSize();
    const float part = m_percent / 100;
    const Size tex = m_texture->getSize();
    Rect source(0, 0, tex.width * part, tex.height);
    Rect dest(0, 0, s.width * part, s.height);
    // Both rectangles move to the right edge. A 200-wide texture in a 100-wide bar at 25% takes
    // source x 150..200 and fills x 75..100.
    if (m_direction == Direction::Right) {
        source.origin.x = tex.width - source.size.width;
        dest.origin.x = s.width - dest.size.width;
    }
    drawPicture(renderer, world, m_texture.get(), source, dest);
}

} // namespace eng::ui
