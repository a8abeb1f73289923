// LoadingBar: a picture drawn only up to a percentage of its width, filling from the left or
// from the right.
#pragma once

#include "engine/render/Texture.h"
#include "engine/ui/Widget.h"

#include <string_view>

namespace eng::ui {

class LoadingBar : public Widget {
public:
    enum class Direction { Left, Right };

    static RefPtr<LoadingBar> create();
    static RefPtr<LoadingBar> create(std::string_view resourcePath, float percent = 100);
    const char* getDescription() const override { return "LoadingBar"; }

    bool loadTexture(std::string_view resourcePath);
    Texture* getTexture() const { return m_texture.get(); }
    /// Clamped to 0..100; anything that is not a number counts as 0.
    void setPercent(float percent);
    float getPercent() const { return m_percent; }
    /// Left: the bar grows from its left edge; Right: from its right edge.
    void setDirection(Direction d) { m_direction = d; }
    Direction getDirection() const { return m_direction; }

    void draw(Renderer& renderer, const Affine& world) override;

protected:
    Size naturalSize() const override;

private:
    RefPtr<Texture> m_texture;
    float m_percent = 100;
    Direction m_direction = Direction::Left;
};

} // namespace eng::ui
