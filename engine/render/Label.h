// Bitmap-font labels: a loaded font (its BMFont description and page pictures, shared through a
// cache) and the Label node that draws UTF-8 text as glyph quads, tinted by its colour.
#pragma once

#include "engine/core/Node.h"
#include "engine/render/BitmapFont.h"
#include "engine/render/Texture.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace eng {

class BitmapFont : public Ref {
public:
    /// The font of a packaged .fnt file (path relative to the resources folder; its pages are
    /// looked up beside it), loaded once. nullptr, and one log line per path, when the file is
    /// missing or damaged or a page picture cannot be loaded. At a content scale of 2 the
    /// double-size face "name@2x.fnt" is read instead where it exists.
    static RefPtr<BitmapFont> get(std::string_view resourcePath);
    /// Forgets every loaded font (tests).
    static void clearCache();
    /// 1 or 2 (see Director::getContentScale): loaded fonts change face in place, so labels
    /// holding them only lay out again.
    static void setContentScale(float scale);

    /// A font from parsed data and its page textures (one per page, same order).
    static RefPtr<BitmapFont> create(BitmapFontData data, std::vector<RefPtr<Texture>> pages, std::string name);

    const BitmapFontData& data() const { return m_data; }
    const Texture* page(int index) const;
    const std::string& getName() const { return m_name; }
    /// Font units per design unit: 2 for a double-size face, else 1.
    float getScale() const { return m_scale; }
    /// Bumped whenever the face changes in place.
    uint32_t getGeneration() const { return m_generation; }

private:
    BitmapFont() = default;
    template <class T, class... A> friend RefPtr<T> makeRef(A&&...);

    BitmapFontData m_data;
    std::vector<RefPtr<Texture>> m_pages;
    std::string m_name;
    float m_scale = 1;
    uint32_t m_generation = 0;
};

class Label : public Node {
public:
    /// A label in the font of a packaged .fnt file. A missing font still gives a label (empty,
    /// size 0), so a screen with a broken font stays usable; the font cache logs the problem.
    static RefPtr<Label> createWithBMFont(
        std::string_view fontPath, std::string_view text, TextAlign align = TextAlign::Left);
    /// Anchor (0.5, 0.5).
    Label();

    void setString(std::string_view text);
    const std::string& getString() const { return m_text; }
    /// false (and the old font kept) when the font cannot be loaded.
    bool setBMFontFilePath(std::string_view fontPath);
    const std::string& getBMFontFilePath() const { return m_fontPath; }
    void setFont(RefPtr<BitmapFont> font);
    BitmapFont* getFont() const { return m_font.get(); }
    void setAlignment(TextAlign align);
    TextAlign getAlignment() const { return m_align; }

    /// The laid-out glyphs (box origin top-left, y down, in font units: design units times the
    /// font's scale), for tests and tools.
    const TextLayout& getTextLayout() const { return m_layout; }

    void draw(Renderer& renderer, const Affine& world) override;
    void onEnter() override;
    void onContentScaleChanged() override;

private:
    void relayout();
    uint32_t m_layoutGeneration = 0;

    RefPtr<BitmapFont> m_font;
    std::string m_fontPath;
    std::string m_text;
    TextAlign m_align = TextAlign::Left;
    TextLayout m_layout;
};

} // namespace eng
