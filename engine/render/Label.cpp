// Font cache and the bitmap-font label node.
#include "engine/render/Label.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"

namespace eng {

namespace {

/// Loaded fonts, and the paths that failed (so a broken font is reported once, not per label).
struct FontCache {
    std::unordered_map<std::string, RefPtr<BitmapFont>> fonts;
};

FontCache& fontCache()
{
    static FontCache cache;
    return cache;
}

RefPtr<BitmapFont> loadFont(std::string_view path)
{
    auto fail = [&](const std::string& why) {
        logOnce("bmfont:" + std::string(path), LogLevel::Error, "bitmap font \"" + std::string(path) + "\": " + why);
        return RefPtr<BitmapFont>();
    };
    auto text = FileUtils::getInstance().readText(path);
    if (!text)
        return fail("cannot read the file");
    std::string error;
    auto data = parseBitmapFont(*text, error);
    if (!data)
        return fail(error);
    std::string folder;
    if (auto slash = path.rfind('/'); slash != std::string_view::npos)
        folder = std::string(path.substr(0, slash + 1));
    std::vector<RefPtr<Texture>> pages;
    for (const std::string& page : data->pages) {
        // Page names come from the file: they must stay inside the resources folder.
        if (!FileUtils::isSafeRelativePath(page))
            return fail("page \"" + page + "\" is not a plain relative path");
        RefPtr<Texture> tex = TextureCache::getInstance().get(folder + page);
        if (!tex)
            return fail("page \"" + page + "\" cannot be loaded");
        pages.push_back(std::move(tex));
    }
    return BitmapFont::create(std::move(*data), std::move(pages), std::string(path));
}

} // namespace

RefPtr<BitmapFont> BitmapFont::get(std::string_view resourcePath)
{
    auto& cache = fontCache().fonts;
    std::string key(resourcePath);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    RefPtr<BitmapFont> font = loadFont(resourcePath);
    if (font)
        cache.emplace(key, font);
    return font;
}

void BitmapFont::clearCache() { fontCache().fonts.clear(); }

RefPtr<BitmapFont> BitmapFont::create(BitmapFontData data, std::vector<RefPtr<Texture>> pages, std::string name)
{
    RefPtr<BitmapFont> font = makeRef<BitmapFont>();
    font->m_data = std::move(data);
    font->m_pages = std::move(pages);
    font->m_name = std::move(name);
    return font;
}

const Texture* BitmapFont::page(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_pages.size())
        return nullptr;
    return m_pages[static_cast<std::size_t>(index)].get();
}

RefPtr<Label> Label::createWithBMFont(std::string_view fontPath, std::string_view text, TextAlign align)
{
    RefPtr<Label> label = makeRef<Label>();
    label->m_align = align;
    label->setBMFontFilePath(fontPath);
    label->setString(text);
    return label;
}

Label::Label() { setAnchorPoint({0.5f, 0.5f}); }

void Label::setString(std::string_view text)
{
    if (text == m_text)
        return;
    m_text = text;
    relayout();
}

bool Label::setBMFontFilePath(std::string_view fontPath)
{
    RefPtr<BitmapFont> font = BitmapFont::get(fontPath);
    if (!font)
        return false;
    m_fontPath = fontPath;
    setFont(std::move(font));
    return true;
}

void Label::setFont(RefPtr<BitmapFont> font)
{
    m_font = std::move(font);
    relayout();
}

void Label::setAlignment(TextAlign align)
{
    if (align == m_align)
        return;
    m_align = align;
    relayout();
}

void Label::relayout()
{
    if (!m_font) {
        m_layout = {};
        setContentSize({0, 0});
        return;
    }
    m_layout = layoutText(m_font->data(), m_text, m_align);
    if (m_layout.missing > 0)
        logOnce("bmfont-missing:" + m_font->getName(), LogLevel::Warn,
                "bitmap font \"" + m_font->getName() + "\" lacks glyphs for some characters; they are skipped");
    // An empty label keeps the height of one line, so anchors stay put when the text is cleared.
    float height = m_text.empty() ? static_cast<float>(m_font->data().lineHeight) : m_layout.height;
    setContentSize({m_layout.width, height});
}

void Label::draw(Renderer& renderer, const Affine& world)
{
    if (!m_font || m_displayedOpacity == 0)
        return;
    const float height = getContentSize().height;
    const Color4B color{m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity};
    for (const PlacedGlyph& g : m_layout.glyphs) {
        const Texture* page = m_font->page(g.page);
        if (!page)
            continue;
        // The layout box is y-down from the top; the node's space is y-up from the bottom.
        float top = height - g.y;
        float bottom = top - g.h;
        TexturedQuad q;
        q.texture = page;
        q.source = Rect(static_cast<float>(g.srcX), static_cast<float>(g.srcY), static_cast<float>(g.srcW),
                        static_cast<float>(g.srcH));
        q.dest = {world.apply({g.x, bottom}), world.apply({g.x + g.w, bottom}), world.apply({g.x + g.w, top}),
                  world.apply({g.x, top})};
        q.color = color;
        renderer.drawTexturedQuad(q);
    }
}

} // namespace eng
