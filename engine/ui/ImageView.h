// ImageView: a widget that shows one picture, stretched to the widget's size when the layout
// gives one.
#pragma once

#include "engine/render/Texture.h"
#include "engine/ui/Widget.h"

#include <string>
#include <string_view>

namespace eng::ui {

class ImageView : public Widget {
public:
    static RefPtr<ImageView> create();
    /// An image of a packaged picture; a missing picture gives an empty image (logged once).
    static RefPtr<ImageView> create(std::string_view resourcePath);
    const char* getDescription() const override { return "ImageView"; }

    /// Replaces the picture; false when it cannot be loaded (the widget is then empty).
    bool loadTexture(std::string_view resourcePath);
    void setTexture(RefPtr<Texture> texture);
    Texture* getTexture() const { return m_texture.get(); }
    /// Path last given to loadTexture.
    const std::string& getTexturePath() const { return m_path; }

    void draw(Renderer& renderer, const Affine& world) override;

protected:
    Size naturalSize() const override;

private:
    RefPtr<Texture> m_texture;
    std::string m_path;
};

} // namespace eng::ui
