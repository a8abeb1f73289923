// TextField: a single-line text entry node (the player's name). The model lives here: UTF-8
// text, a cursor, a placeholder, a maximum length counted in characters (code points, not
// bytes) and a change callback. The platform part (TextInput) delivers typed text to the
// focused field: the SDL backend from SDL text input, the headless one from a test script.
#pragma once

#include "engine/core/Node.h"

#include <functional>
#include <string>
#include <string_view>

namespace eng {

class Texture;
class TextField;

/// The platform's text input: told when a field gains or loses focus (show or hide a keyboard,
/// start or stop text events). It feeds text with TextField::focused()->insertText(...).
class TextInput {
public:
    virtual ~TextInput() = default;
    virtual void start(TextField& field) = 0;
    virtual void stop(TextField& field) = 0;
};

/// The current text input (a headless one that does nothing unless one was installed).
TextInput& textInput();
/// Installs `input` (caller keeps ownership); nullptr restores the headless one.
void setTextInput(TextInput* input);

/// Characters in `text` as the engine's decoder (engine/core/Utf8.h) sees them: an invalid byte
/// counts as one.
std::size_t utf8Length(std::string_view text);
/// The first `maxChars` code points of `text`.
std::string utf8Prefix(std::string_view text, std::size_t maxChars);

class TextField : public Node {
public:
    /// A field of `size` design units; maxLength 0 means no limit.
    static RefPtr<TextField> create(Size size, std::string_view placeholder = {}, std::size_t maxLength = 0);
    TextField();
    ~TextField() override;

    const std::string& getText() const { return m_text; }
    /// Sets the text, cut to the maximum length; the cursor goes to the end. Calls the change
    /// callback when the text differs.
    void setText(std::string_view text);
    const std::string& getPlaceholder() const { return m_placeholder; }
    void setPlaceholder(std::string_view text);
    /// Maximum length in characters (0 = none); a longer text is cut.
    void setMaxLength(std::size_t chars);
    std::size_t getMaxLength() const { return m_maxLength; }
    std::size_t getLength() const { return utf8Length(m_text); }

    /// Called with the new text after every change (typing, deleting, setText).
    void setOnChanged(std::function<void(const std::string&)> fn) { m_onChanged = std::move(fn); }
    /// Called when the player presses Enter / Done.
    void setOnReturn(std::function<void(const std::string&)> fn) { m_onReturn = std::move(fn); }

    // Editing (the platform input and tests call these). The cursor counts characters.
    /// Inserts at the cursor as many characters of `text` as the maximum length allows (line
    /// breaks and other control characters are dropped); returns whether anything was inserted.
    bool insertText(std::string_view text);
    /// Deletes the character before the cursor; false when there is none.
    bool deleteBackward();
    /// Deletes the character after the cursor; false when there is none.
    bool deleteForward();
    void moveCursor(int delta);
    void moveCursorHome() { m_cursor = 0; }
    void moveCursorEnd() { m_cursor = getLength(); }
    std::size_t getCursor() const { return m_cursor; }
    void submit();

    /// Focus: the field receives typed text while focused. A tap inside focuses it, a tap
    /// elsewhere takes the focus away.
    void focus();
    void blur();
    bool isFocused() const { return focused() == this; }
    /// The focused field, or nullptr.
    static TextField* focused();

    void setFontSize(float size);
    void setTextColor(Color4B c)
    {
        m_textColor = c;
        m_dirtyTexture = true;
    }
    void setPlaceholderColor(Color4B c)
    {
        m_placeholderColor = c;
        m_dirtyTexture = true;
    }
    /// Font file (TrueType); by default DejaVu Sans from the system.
    void setFontFile(std::string path);
    /// Background fill behind the text (transparent by default).
    void setBackgroundColor(Color4B c) { m_background = c; }

    /// What is shown: the text, or the placeholder when the text is empty.
    const std::string& getDisplayText() const { return m_text.empty() ? m_placeholder : m_text; }

    void draw(Renderer& renderer, const Affine& world) override;
    void onExit() override;

private:
    void changed();
    std::size_t byteOffset(std::size_t chars) const;

    std::string m_text;
    std::string m_placeholder;
    std::size_t m_maxLength = 0;
    std::size_t m_cursor = 0;
    std::function<void(const std::string&)> m_onChanged;
    std::function<void(const std::string&)> m_onReturn;
    float m_fontSize = 20;
    std::string m_fontFile;
    Color4B m_textColor{0, 0, 0, 255};
    Color4B m_placeholderColor{128, 128, 128, 255};
    Color4B m_background{0, 0, 0, 0};
    RefPtr<Texture> m_texture; ///< rendered display text
    bool m_dirtyTexture = true;
    float m_textureScale = 1; ///< the Director's text scale the texture was rendered at
};

} // namespace eng
