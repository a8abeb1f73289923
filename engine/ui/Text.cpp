// Bitmap-font and TrueType text widgets.
#include "engine/ui/Text.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>

namespace eng::ui {

// Two text widgets that keep their size in step with what they show. TextBMFont delegates to a
// child Label and re-centres it after each change; Text renders its string into a texture through
// a process-wide cache of open fonts. Both end a change with refreshNaturalSize(), which must come
// after the new content is in place because naturalSize() measures it. A change of the Director's
// text scale makes Text render again, while TextBMFont measures its label anew.
RefPtr<TextBMFont> TextBMFont::create()
{
    return makeRef<TextBMFont>();
}

RefPtr<TextBMFont> TextBMFont::create(std::string_view text, std::string_view fontPath)
{
    RefPtr<TextBMFont> t = makeRef<TextBMFont>();
    t->setFntFile(fontPath);
    t->setString(text);
    return t;
}

TextBMFont::TextBMFont()
{
    setCascadeColorEnabled(true);
    m_label = makeRef<Label>();
    // Names Node's addChild explicitly, so the label is attached as a plain node and does not pass
    // through an addChild of Widget.
    Node::addChild(m_label);
}

void TextBMFont::setString(std::string_view text)
{
    // The order is fixed: the label takes the text, the widget takes its natural size from the
    // label, and the label is then centred in the resulting size.
    m_label->setString(text);
    refreshNaturalSize();
    placeLabel();
}

bool TextBMFont::setFntFile(std::string_view fontPath)
{
    bool ok = m_label->setBMFontFilePath(fontPath);
    // Run even when loading failed; the label is then measured as it stands.
    refreshNaturalSize();
    placeLabel();
    return ok;
}

void TextBMFont::setAlignment(TextAlign align)
{
    m_label->setAlignment(align);
    refreshNaturalSize();
    placeLabel();
}

void TextBMFont::setContentSize(Size s)
{
    Widget::setContentSize(s);
    // The label does not follow the size by itself; without this it would stay centred in the old
    // one.
    placeLabel();
}

Size TextBMFont::naturalSize() const
{
    return m_label ? m_label->getContentSize() : Size();
}

void TextBMFont::onEnter()
{
    refreshNaturalSize();
    placeLabel();
}

void TextBMFont::onContentScaleChanged()
{
    refreshNaturalSize();
    placeLabel();
}

// Puts the label at the middle of the widget: a size of 200 x 40 gives (100, 20).
void TextBMFont::placeLabel()
{
    if (m_label)
        m_label->setPosition(getContentSize().width / 2, getContentSize().height / 2);
}

namespace {

struct FontCloser {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};

/// Open TrueType fonts by file and pixel size, kept for the process.
TTF_Font* openFont(const std::string& file, int size)
{
    // The map owns the fonts, so callers must not close the returned pointer. Each pair of file
    // and size is a separate entry: one file at 20 and at 30 pixels is opened twice.
    static std::map<std::pair<std::string, int>, std::unique_ptr<TTF_Font, FontCloser>> fonts;
    auto key = std::make_pair(file, size);
    if (auto it = fonts.find(key); it != fonts.end())
        return it->second.get();
    // Starts SDL_ttf on the first request that needs it, unless it is already running.
    if (!TTF_WasInit() && TTF_Init() != 0) {
        logOnce("ttf-init", LogLevel::Error, std::string("SDL_ttf cannot start: ") + TTF_GetError());
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFont(file.c_str(), size);
    // A failure is not stored in the map, so a later call tries again, though the log shows it
    // once per file.
    if (!font) {
        logOnce("ttf:" + file, LogLevel::Error, "font \"" + file + "\" cannot be opened: " + TTF_GetError());
        return nullptr;
    }
    return fonts.emplace(key, std::unique_ptr<TTF_Font, FontCloser>(font)).first->second.get();
}

} // namespace

RefPtr<Text> Text::create()
{
    return makeRef<Text>();
}

RefPtr<Text> Text::create(std::string_view text, std::string_view fontPath, float fontSize)
{
    RefPtr<Text> t = makeRef<Text>();
    // The fields are set directly because setFontName() and setFontSize() would each render.
    // setString() then renders once, or not at all for an empty text.
    t->m_fontPath = fontPath;
    t->m_fontSize = fontSize;
    t->setString(text);
    return t;
}

Text::Text() = default;

void Text::setString(std::string_view text)
{
    // Screens rewrite their labels every frame; render only when the text changes.
    if (text == m_text && (m_texture || text.empty()))
        return;
    m_text = text;
    render();
}

void Text::setFontName(std::string_view fontPath)
{
    m_fontPath = fontPath;
    render();
}

void Text::setFontSize(float size)
{
    // Stored as given, so getFontSize() returns the caller's value; render() limits what is used.
    m_fontSize = size;
    render();
}

std::string Text::defaultFontFile()
{
    if (FileUtils::getInstance().exists(kShippedFont))
        if (auto full = FileUtils::getInstance().fullPath(kShippedFont))
            return full->string();
    return kDefaultFont;
}

void Text::onEnter()
{
    // The scale may have changed since the last render. Both sides come from the same getter, so
    // exact float comparison is enough.
    if (m_renderScale != Director::getInstance().getTextScale())
        render();
}

void Text::onContentScaleChanged()
{
    if (m_renderScale != Director::getInstance().getTextScale())
        render();
}

void Text::render()
{
    // Dropped first, so a failure further down leaves no picture of the old text.
    m_texture.reset();
    // Recorded even for an empty text, so that onEnter() does not render it again for nothing.
    m_renderScale = Director::getInstance().getTextScale();
    if (!m_text.empty()) {
        std::string file = defaultFontFile();
        if (!m_fontPath.empty()) {
            auto full = FileUtils::getInstance().fullPath(m_fontPath);
            // A missing font falls back to the default file, with one warning per font path.
            if (full && FileUtils::getInstance().exists(m_fontPath))
                file = full->string();
            else
                logOnce("ttf-missing:" + m_fontPath, LogLevel::Warn,
                    "font \"" + m_fontPath + "\" is missing; using " + file);
        }
        // Rendered at the window's resolution; the design size stays what it is at scale 1.
        const float fontSize = std::isfinite(m_fontSize) ? m_fontSize : 20;
        // The clamp to a million keeps the rounding and the cast to int in range; the next line
        // narrows the result to 1..512. Size 20 at scale 1.5 opens the font at 30 pixels.
        int size = static_cast<int>(std::lround(std::clamp(fontSize * m_renderScale, -1e6f, 1e6f)));
        if (TTF_Font* font = openFont(file, size < 1 ? 1 : size > 512 ? 512 : size)) {
            // White glyphs: the node's colour tints them when drawn.
            SDL_Surface* surface = m_text.find('\n') == std::string::npos
                ? TTF_RenderUTF8_Blended(font, m_text.c_str(), {255, 255, 255, 255})
                : TTF_RenderUTF8_Blended_Wrapped(font, m_text.c_str(), {255, 255, 255, 255}, 0);
            if (surface)
                m_texture = Texture::fromSurface(surface, "text:" + m_text);
            else
                logOnce(
                    "ttf-render:" + file, LogLevel::Warn, std::string("text cannot be rendered: ") + TTF_GetError());
            // Divides the scale out again, so layout does not depend on the window: 150 x 45
            // pixels at scale 1.5 count as 100 x 30. This must precede refreshNaturalSize().
            if (m_texture && m_renderScale != 1)
                m_texture->setDesignSize(
                    {m_texture->getWidth() / m_renderScale, m_texture->getHeight() / m_renderScale});
        }
    }
    // Outside the condition, so that clearing the text or failing to render also updates the
    // natural size, to an empty one.
    refreshNaturalSize();
}

Size Text::naturalSize() const
{
    return m_texture ? m_texture->getSize() : Size();
}

void Text::draw(Renderer& renderer, const Affine& world)
{
    if (!m_texture)
        return;
    const Size& s = getContentSize();
    // The whole texture is stretched over the content size, so a size that differs from the
    // natural one distorts the text.
    drawPicture(renderer, world, m_texture.get(), Rect({0, 0}, m_texture->getSize()), Rect(0, 0, s.width, s.height));
}

} // namespace eng::ui
