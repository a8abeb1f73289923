// Font cache and the bitmap-font label node.
#include "engine/render/Label.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"

#include <optional>

namespace eng {

namespace {

/// Loaded fonts by the path asked for, and the face scale new fonts get.
struct FontCache {
    std::unordered_map<std::string, RefPtr<BitmapFont>> fonts;
    float scale = 1;
};

FontCache& fontCache()
{
    static FontCache cache;
    return cache;
}

struct FontFace {
    BitmapFontData data;
    std::vector<RefPtr<Texture>> pages;
};

/// Reads one .fnt file and its pages; none, and one log line per path, when it cannot.
std::optional<FontFace> loadFace(std::string_view path)
{
    auto fail = [&](const std::string& why) {
        logOnce("bmfont:" + std::string(path), LogLevel::Error, "bitmap font \"" + std::string(path) + "\": " + why);
        return std::optional<FontFace>();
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
    FontFace face;
    for (const std::string& page : data->pages) {
        // Page names come from the file: they must stay inside the resources folder.
        if (!FileUtils::isSafeRelativePath(page))
            return fail("page \"" + page + "\" is not a plain relative path");
        RefPtr<Texture> tex = TextureCache::getInstance().get(folder + page);
        if (!tex)
            return fail("page \"" + page + "\" cannot be loaded");
        face.pages.push_back(std::move(tex));
    }
    face.data = std::move(*data);
    return face;
}

/// The face of `path` at `scale`: its double-size file when asked for and present, else the
/// plain one; the scale the face has.
std::optional<FontFace> loadFaceAt(std::string_view path, float scale, float& faceScale)
{
    if (scale >= 2) {
        const std::string twice = TextureCache::doubleSizeName(path);
        if (FileUtils::getInstance().exists(twice)) {
            if (auto face = loadFace(twice)) {
                faceScale = 2;
                return face;
            }
        }
    }
    faceScale = 1;
    return loadFace(path);
}

} // namespace

RefPtr<BitmapFont> BitmapFont::get(std::string_view resourcePath)
{
    auto& cache = fontCache();
    std::string key(resourcePath);
    if (auto it = cache.fonts.find(key); it != cache.fonts.end())
        return it->second;
    float faceScale = 1;
    auto face = loadFaceAt(resourcePath, cache.scale, faceScale);
    if (!face)
        return nullptr;
    RefPtr<BitmapFont> font = create(std::move(face->data), std::move(face->pages), key);
    font->m_scale = faceScale;
    cache.fonts.emplace(key, font);
    return font;
}

void BitmapFont::clearCache()
{
    fontCache().fonts.clear();
}

void BitmapFont::setContentScale(float scale)
{
    auto& cache = fontCache();
    cache.scale = scale >= 1.5f ? 2.f : 1.f;
    for (auto& [key, font] : cache.fonts) {
        const bool twice = cache.scale >= 2 && FileUtils::getInstance().exists(TextureCache::doubleSizeName(key));
        if ((font->m_scale == 2) == twice)
            continue;
        float faceScale = 1;
        auto face = loadFaceAt(key, cache.scale, faceScale);
        if (!face)
            continue; // keeps the face it has
        font->m_data = std::move(face->data);
        font->m_pages = std::move(face->pages);
        font->m_scale = faceScale;
        ++font->m_generation;
    }
}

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

Label::Label()
{
    setAnchorPoint({0.5f, 0.5f});
}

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
    m_layoutGeneration = m_font->getGeneration();
    // An empty label keeps the height of one line, so anchors stay put when the text is cleared.
    const float k = m_font->getScale();
    float height = m_text.empty() ? static_cast<float>(m_font->data().lineHeight) : m_layout.height;
    setContentSize({m_layout.width / k, height / k});
}

void Label::onEnter()
{
    // The face may have changed while the label was off the screen.
    if (m_font && m_font->getGeneration() != m_layoutGeneration)
        relayout();
}

void Label::onContentScaleChanged()
{
    if (m_font && m_font->getGeneration() != m_layoutGeneration)
        relayout();
}

void Label::draw(Renderer& renderer, const Affine& world)
{
    if (!m_font || m_displayedOpacity == 0)
        return;
    if (m_font->getGeneration() != m_layoutGeneration)
        return; // laid out for a face that is gone: the next layout draws it
    const float height = getContentSize().height;
    const float k = m_font->getScale();
    const Color4B color{m_displayedColor.r, m_displayedColor.g, m_displayedColor.b, m_displayedOpacity};
    for (const PlacedGlyph& g : m_layout.glyphs) {
        const Texture* page = m_font->page(g.page);
        if (!page)
            continue;
        // The layout box is y-down from the top; the node's space is y-up from the bottom. A
        // double-size face lays out in its own units: half of them make a design unit.
        const float x = g.x / k, w = g.w / k;
        const float top = height - g.y / k;
        const float bottom = top - g.h / k;
        TexturedQuad q;
        q.texture = page;
        q.source = Rect(static_cast<float>(g.srcX), static_cast<float>(g.srcY), static_cast<float>(g.srcW),
            static_cast<float>(g.srcH));
        q.dest = {
            world.apply({x, bottom}), world.apply({x + w, bottom}), world.apply({x + w, top}), world.apply({x, top})};
        q.color = color;
        renderer.drawTexturedQuad(q);
    }
}

} // namespace eng
