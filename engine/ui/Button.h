// Button: a widget with normal, pressed and disabled pictures and an optional title. It reports
// the touch phases to its listener and acts ("Ended") only when released inside. Under the
// mouse pointer it grows a little (its hover look); pressed it shows its pressed picture, or,
// when it has none of its own, a darker, slightly smaller normal one.
#pragma once

#include "engine/render/Label.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widget.h"

#include <string>
#include <string_view>

namespace eng::ui {

class Button : public Widget {
public:
    static RefPtr<Button> create();
    /// A button with its pictures (empty names: none). Missing pictures leave that state empty.
    static RefPtr<Button> create(
        std::string_view normal, std::string_view pressed = {}, std::string_view disabled = {});
    /// Touches on.
    Button();
    const char* getDescription() const override { return "Button"; }

    /// Loads the three pictures; an empty name leaves that state's picture as it was. Returns
    /// false when a named picture could not be loaded.
    bool loadTextures(std::string_view normal, std::string_view pressed, std::string_view disabled);
    bool loadTextureNormal(std::string_view path);
    bool loadTexturePressed(std::string_view path);
    bool loadTextureDisabled(std::string_view path);
    Texture* getNormalTexture() const { return m_normal.get(); }
    Texture* getPressedTexture() const { return m_pressed.get(); }
    Texture* getDisabledTexture() const { return m_disabled.get(); }
    const std::string& getNormalTexturePath() const { return m_normalPath; }
    /// The picture drawn in the current state (pressed and disabled fall back to normal).
    Texture* getCurrentTexture() const;

    /// Title text in a bitmap font, centred on the button; an empty text hides it.
    void setTitleText(std::string_view text);
    std::string getTitleText() const;
    bool setTitleFontName(std::string_view fontPath);
    void setTitleColor(Color3B color);
    Label* getTitleRenderer() const { return m_title.get(); }

    void setContentSize(Size s) override;
    void draw(Renderer& renderer, const Affine& world) override;
    void visit(Renderer& renderer, const Affine& parentWorld, uint8_t parentOpacity = 255,
        Color3B parentColor = Color3B::white()) override;

    /// Scale of the hover look, and of the pressed look (both around the centre).
    static constexpr float HOVER_SCALE = 1.06f;
    static constexpr float PRESSED_SCALE = 0.94f;
    /// The scale the button is drawn at now (1, HOVER_SCALE or PRESSED_SCALE).
    float lookScale() const;

protected:
    Size naturalSize() const override;

private:
    Label& title();
    void placeTitle();

    RefPtr<Texture> m_normal, m_pressed, m_disabled;
    std::string m_normalPath;
    RefPtr<Label> m_title;
};

} // namespace eng::ui
