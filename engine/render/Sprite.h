// Sprite: a node that shows a picture (or a rectangle of one) at its content size.
#pragma once

#include "engine/core/Node.h"
#include "engine/render/Texture.h"

#include <string_view>

namespace eng {

class Sprite : public Node {
public:
    /// A sprite of a packaged picture (path relative to the resources folder); nullptr when the
    /// picture is missing (the texture cache logs it once).
    static RefPtr<Sprite> create(std::string_view resourcePath);
    /// A sprite showing `rect` (texture design units, origin top-left) of `texture`, or all of it.
    static RefPtr<Sprite> createWithTexture(RefPtr<Texture> texture);
    static RefPtr<Sprite> createWithTexture(RefPtr<Texture> texture, const Rect& rect);
    /// A sprite with no picture (draws nothing until given one).
    static RefPtr<Sprite> create();

    /// Anchor (0.5, 0.5), like every picture.
    Sprite();

    /// Changes the picture; the content size becomes the picture's. nullptr clears it.
    void setTexture(RefPtr<Texture> texture);
    /// Loads a packaged picture; false (and the old picture kept) when missing.
    bool setTexture(std::string_view resourcePath);
    Texture* getTexture() const { return m_texture.get(); }
    /// Shows only `rect` of the texture (design units, origin top-left); the content size
    /// becomes the rect's size.
    void setTextureRect(const Rect& rect);
    const Rect& getTextureRect() const { return m_rect; }

    void setFlippedX(bool on) { m_flipX = on; }
    void setFlippedY(bool on) { m_flipY = on; }
    bool isFlippedX() const { return m_flipX; }
    bool isFlippedY() const { return m_flipY; }

    void draw(Renderer& renderer, const Affine& world) override;

private:
    RefPtr<Texture> m_texture;
    Rect m_rect;
    bool m_flipX = false;
    bool m_flipY = false;
};

} // namespace eng
