// Text labels. TextBMFont draws UTF-8 text in a bitmap font (the game's labels, "bml…");
// Text draws it with a TrueType font through SDL2_ttf (shaped, so Vietnamese tone marks sit
// right), rendered once into a texture whenever the text, font, size or the Director's text
// scale changes: on a large window at the window's resolution, with the same design size.
#pragma once

#include "engine/render/Label.h"
#include "engine/render/Texture.h"
#include "engine/ui/Widget.h"

#include <string>
#include <string_view>

namespace eng::ui {

class TextBMFont : public Widget {
public:
    static RefPtr<TextBMFont> create();
    static RefPtr<TextBMFont> create(std::string_view text, std::string_view fontPath);
    /// Colour cascades to the glyphs, so setColor colours the text.
    TextBMFont();
    const char* getDescription() const override { return "TextBMFont"; }

    void setString(std::string_view text);
    const std::string& getString() const { return m_label->getString(); }
    /// false (and the old font kept) when the font cannot be loaded.
    bool setFntFile(std::string_view fontPath);
    const std::string& getFntFile() const { return m_label->getBMFontFilePath(); }
    void setAlignment(TextAlign align);
    Label* getRenderer() const { return m_label.get(); }

    void setContentSize(Size s) override;
    void onEnter() override;
    void onContentScaleChanged() override;

protected:
    Size naturalSize() const override;

private:
    void placeLabel();
    RefPtr<Label> m_label;
};

class Text : public Widget {
public:
    /// The font the game ships (relative to the resources folder), used when none is given or
    /// the given one is missing.
    static constexpr const char* kShippedFont = "fonts/arial.ttf";
    /// The system's font, when the resources hold no font (tools, tests without resources).
    static constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    /// The file of the default font: the shipped one when present, else the system's.
    static std::string defaultFontFile();

    static RefPtr<Text> create();
    /// `fontPath` is a packaged .ttf (relative to the resources folder) or empty for the default.
    static RefPtr<Text> create(std::string_view text, std::string_view fontPath, float fontSize);
    Text();
    const char* getDescription() const override { return "Text"; }

    void setString(std::string_view text);
    const std::string& getString() const { return m_text; }
    void setFontName(std::string_view fontPath);
    const std::string& getFontName() const { return m_fontPath; }
    void setFontSize(float size);
    float getFontSize() const { return m_fontSize; }
    /// The rendered text (white, tinted when drawn), or nullptr for an empty text.
    Texture* getTexture() const { return m_texture.get(); }

    void draw(Renderer& renderer, const Affine& world) override;
    void onEnter() override;
    /// Renders again at the Director's new text scale.
    void onContentScaleChanged() override;

protected:
    Size naturalSize() const override;

private:
    void render();

    std::string m_text;
    std::string m_fontPath;
    float m_fontSize = 20;
    /// The text scale the texture was rendered at.
    float m_renderScale = 1;
    RefPtr<Texture> m_texture;
};

} // namespace eng::ui
