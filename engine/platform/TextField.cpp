// The text field: the editing model (UTF-8 with a character cursor and limit), focus, and
// drawing with SDL2_ttf.
#include "engine/platform/TextField.h"

#include "engine/backend/headless/HeadlessTextInput.h"
#include "engine/core/Director.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/platform/FileUtils.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace eng {

namespace {

// Edits a line of UTF-8 text at a cursor counted in characters, tracks which field has the focus,
// and renders the text into a cached texture. Edits that alter the text go through changed(),
// which marks the texture stale and then tells the owner; draw() rebuilds it on the next frame.
// Focus is one global pointer shared by all fields, and moving it stops the text input for the old
// field before starting it for the new one. Both globals are plain pointers that own nothing.
TextInput* g_input = nullptr;
TextField* g_focused = nullptr;

// Returns a font shared by all fields that use the same file and pixel size; callers must not
// close it. The map is allocated once and never freed, so the fonts stay open until the process
// ends.
TTF_Font* font(const std::string& file, int size)
{
    static std::map<std::pair<std::string, int>, TTF_Font*>* fonts
        = new std::map<std::pair<std::string, int>, TTF_Font*>();
    const auto key = std::make_pair(file, size);
    // A failed open is cached as null too, so a missing font file is not tried again at that size.
    // A failed TTF_Init returns before the cache is written and is retried on the next call.
    if (auto it = fonts->find(key); it != fonts->end()) {
        return it->second;
    }
    if (!TTF_WasInit() && TTF_Init() != 0) {
        logOnce("ttf-init", LogLevel::Error, std::string("TextField: cannot start SDL2_ttf: ") + TTF_GetError());
        return nullptr;
    }
    TTF_Font* f = TTF_OpenFont(file.c_str(), size);
    if (!f) {
        logOnce("ttf-open:" + file, LogLevel::Warn, "TextField: cannot open font " + file + ": " + TTF_GetError());
    }
    (*fonts)[key] = f;
    return f;
}

} // namespace

TextInput& textInput()
{
    return g_input ? *g_input : headlessTextInput();
}

void setTextInput(TextInput* input)
{
    g_input = input;
}

std::size_t utf8Length(std::string_view text)
{
    return utf8::length(text);
}

std::string utf8Prefix(std::string_view text, std::size_t maxChars)
{
    return std::string(utf8::prefix(text, maxChars));
}

RefPtr<TextField> TextField::create(Size size, std::string_view placeholder, std::size_t maxLength)
{
    auto f = makeRef<TextField>();
    f->setContentSize(size);
    f->setPlaceholder(placeholder);
    f->setMaxLength(maxLength);
    return f;
}

TextField::TextField()
{
    setContentSize({300, 30});
    auto listener = TouchListener::create();
    listener->setSwallowTouches(true);
    // The lambda holds a plain this, so the listener must not be called after the field is
    // destroyed.
    listener->onTouchBegan = [this](const Touch& t) {
        if (hitTest(t.location)) {
            focus();
            return true;
        }
        if (isFocused()) {
            blur(); // a tap elsewhere closes the keyboard, and still reaches what is there
        }
        return false;
    };
    addTouchListener(listener);
}

TextField::~TextField()
{
    // Without this, focused() would go on returning a destroyed field and typed text would be sent
    // to it.
    if (g_focused == this) {
        g_focused = nullptr;
    }
}

void TextField::changed()
{
    m_dirtyTexture = true;
    if (m_onChanged) {
        // Calling a copy keeps the function alive while it runs, even if the callback replaces
        // itself through setOnChanged.
        auto fn = m_onChanged;
        fn(m_text);
    }
}

// Turns a character index into a byte index by measuring the prefix. In "né" the second letter
// takes two bytes, so byteOffset(2) is 3. An index past the end gives the full size.
std::size_t TextField::byteOffset(std::size_t chars) const
{
    return utf8Prefix(m_text, chars).size();
}

void TextField::setText(std::string_view text)
{
    // The text is built as a separate string first, so passing a view of m_text itself, as
    // setMaxLength does, works.
    std::string next = m_maxLength > 0 ? utf8Prefix(text, m_maxLength) : std::string(text);
    // The cursor moves to the end even when the text is unchanged and no callback follows.
    m_cursor = utf8Length(next);
    if (next != m_text) {
        m_text = std::move(next);
        changed();
    }
}

void TextField::setPlaceholder(std::string_view text)
{
    // The placeholder is not cut to the maximum length, which applies to m_text alone.
    m_placeholder = text;
    m_dirtyTexture = true;
}

void TextField::setMaxLength(std::size_t chars)
{
    m_maxLength = chars;
    // Cutting goes through setText, so it also moves the cursor to the end and calls the change
    // callback.
    if (m_maxLength > 0 && getLength() > m_maxLength) {
        setText(m_text);
    }
}

bool TextField::insertText(std::string_view text)
{
    std::string clean;
    // Characters still allowed: with a limit of 10 and 8 present, room is 2 and "abc" goes in as
    // "ab". The inner comparison keeps the unsigned subtraction from wrapping.
    std::size_t room = m_maxLength > 0 ? (m_maxLength > getLength() ? m_maxLength - getLength() : 0) : SIZE_MAX;
    for (std::size_t i = 0; i < text.size() && room > 0;) {
        const utf8::Decoded d = utf8::decodeAt(text, i);
        const std::size_t len = d.length;
        // Skipping a single byte lets decoding pick up again at the next valid character. Dropped
        // bytes and control characters use up no room.
        if (!d.valid) {
            ++i; // not UTF-8: dropped
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        // Multi-byte characters are accepted as they are; the control test applies to single
        // bytes, where 0x7F is DEL.
        if (len > 1 || (c >= 0x20 && c != 0x7F)) {
            clean.append(text.substr(i, len));
            --room;
        }
        i += len;
    }
    if (clean.empty()) {
        return false;
    }
    // The offset must be taken before the insertion, while m_cursor still matches m_text.
    const std::size_t at = byteOffset(m_cursor);
    m_text.insert(at, clean);
    m_cursor += utf8Length(clean);
    changed();
    return true;
}

bool TextField::deleteBackward()
{
    if (m_cursor == 0) {
        return false;
    }
    // Both offsets are measured before erasing, so a whole character goes at once: with the cursor
    // at 2 in "né", bytes 1 and 2 are removed.
    const std::size_t from = byteOffset(m_cursor - 1);
    const std::size_t to = byteOffset(m_cursor);
    m_text.erase(from, to - from);
    --m_cursor;
    changed();
    return true;
}

bool TextField::deleteForward()
{
    if (m_cursor >= getLength()) {
        return false;
    }
    // The cursor stays put, because the following character moves into its place.
    const std::size_t from = byteOffset(m_cursor);
    const std::size_t to = byteOffset(m_cursor + 1);
    m_text.erase(from, to - from);
    changed();
    return true;
}

void TextField::moveCursor(int delta)
{
    // Signed arithmetic lets a move past the start go negative and be clamped: cursor 1 with delta
    // -5 gives -4, then 0.
    const long long next = static_cast<long long>(m_cursor) + delta;
    m_cursor = static_cast<std::size_t>(std::clamp<long long>(next, 0, static_cast<long long>(getLength())));
}

void TextField::submit()
{
    if (m_onReturn) {
        // Copied for the same reason as in changed(): the handler may replace itself while
        // running.
        auto fn = m_onReturn;
        fn(m_text);
    }
}

void TextField::focus()
{
    if (g_focused == this) {
        return;
    }
    // The old field is blurred before g_focused changes, since blur() does nothing for a field
    // that is not the focused one.
    if (g_focused) {
        g_focused->blur();
    }
    g_focused = this;
    textInput().start(*this);
}

void TextField::blur()
{
    if (g_focused != this) {
        return;
    }
    // Cleared before stop(), so the text input already sees no focused field and a nested blur()
    // returns at once.
    g_focused = nullptr;
    textInput().stop(*this);
}

TextField* TextField::focused()
{
    return g_focused;
}

void TextField::onExit()
{
    // A field that leaves the scene gives up the focus, so typed text no longer goes to it.
    blur();
}

void TextField::setFontSize(float size)
{
    m_fontSize = size > 1 ? size : 1;
    m_dirtyTexture = true;
}

void TextField::setFontFile(std::string path)
{
    m_fontFile = std::move(path);
    m_dirtyTexture = true;
}

void TextField::draw(Renderer& renderer, const Affine& world)
{
    const Size size = getContentSize();
    // The corners are transformed one by one, so the box follows any rotation or scale in world.
    const Quad box{world.apply({0, 0}), world.apply({size.width, 0}), world.apply({size.width, size.height}),
        world.apply({0, size.height})};
    if (m_background.a > 0) {
        renderer.drawFilledQuad(box,
            {m_background.r, m_background.g, m_background.b,
                static_cast<uint8_t>(m_background.a * m_displayedOpacity / 255)});
    }
    const float textScale = Director::getInstance().getTextScale();
    // The flag is cleared before rendering, so a failed render leaves no texture and is not
    // repeated each frame; a later change or a new text scale triggers another attempt.
    if (m_dirtyTexture || textScale != m_textureScale) {
        m_dirtyTexture = false;
        m_textureScale = textScale; // rendered at the window's resolution
        m_texture.reset();
        const std::string& shown = getDisplayText();
        if (!shown.empty()) {
            std::string file = m_fontFile.empty() ? ui::Text::defaultFontFile() : m_fontFile;
            // A custom path that passes this check is looked up through FileUtils. Other paths,
            // and those the lookup does not find, go to the font loader unchanged.
            if (!m_fontFile.empty() && FileUtils::isSafeRelativePath(m_fontFile)) {
                if (auto full = FileUtils::getInstance().fullPath(m_fontFile)) {
                    file = full->string();
                }
            }
            if (TTF_Font* f = font(file, static_cast<int>(std::lround(m_fontSize * textScale)))) {
                const Color4B c = m_text.empty() ? m_placeholderColor : m_textColor;
                SDL_Surface* s = TTF_RenderUTF8_Blended(f, shown.c_str(), SDL_Color{c.r, c.g, c.b, c.a});
                if (s) {
                    m_texture = Texture::fromSurface(s, "textfield");
                }
                if (m_texture && textScale != 1) {
                    // The glyphs were rendered textScale times larger, so the size is divided back
                    // to design units: 200 pixels at scale 2 become 100 units.
                    m_texture->setDesignSize({m_texture->getWidth() / textScale, m_texture->getHeight() / textScale});
                }
            }
        }
    }
    // Text wider than the field is cut at its bounds; the matching popClip must run on every path
    // out of draw().
    renderer.pushClip(box.bounds());
    float textRight = 2;
    if (m_texture) {
        // In a field 100 wide, text 150 wide starts at min(2, 100 - 2 - 150) = -52 and so ends at
        // 98, while text 40 wide starts at the margin of 2.
        const float w = m_texture->getSize().width;
        const float h = m_texture->getSize().height;
        // Long text scrolls so that its end (where typing happens) stays in view.
        const float x0 = std::min(2.f, size.width - 2 - w);
        const float y0 = (size.height - h) / 2;
        TexturedQuad q;
        q.texture = m_texture.get();
        q.source = {0, 0, w, h};
        q.dest = {
            world.apply({x0, y0}), world.apply({x0 + w, y0}), world.apply({x0 + w, y0 + h}), world.apply({x0, y0 + h})};
        // White leaves the texture's colours as they are, because the text colour is already
        // rendered into it. That is why the colour setters mark the texture stale.
        q.color = {255, 255, 255, m_displayedOpacity};
        renderer.drawTexturedQuad(q);
        // While the placeholder is shown, the caret stays at the left margin instead of following
        // the hint.
        textRight = m_text.empty() ? 2 : x0 + w;
    }
    if (isFocused()) {
        const float h = m_fontSize;
        const float y0 = (size.height - h) / 2;
        const Quad caret{world.apply({textRight, y0}), world.apply({textRight + 1.5f, y0}),
            world.apply({textRight + 1.5f, y0 + h}), world.apply({textRight, y0 + h})};
        renderer.drawFilledQuad(caret, {m_textColor.r, m_textColor.g, m_textColor.b, m_displayedOpacity});
    }
    renderer.popClip();
}

} // namespace eng
