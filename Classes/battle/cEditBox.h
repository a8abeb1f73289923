// The name-entry field of the search screen: a layer holding the platform's single-line text
// field, with a plain white background, black text in fonts/arial.ttf, a localised
// placeholder and a maximum length. Screens read the text straight from the held field.
#pragma once

#include "engine/core/Scene.h"
#include "engine/core/Types.h"
#include "engine/platform/TextField.h"

#include <functional>
#include <string>

class cEditBox : public eng::Layer {
public:
    static constexpr float DEFAULT_X = 400;
    static constexpr float DEFAULT_Y = 320;
    static constexpr float DEFAULT_WIDTH = 300;
    static constexpr float DEFAULT_HEIGHT = 30;
    /// Names are at most this many characters.
    static constexpr int DEFAULT_MAX_LENGTH = 9;
    static constexpr const char* BACKGROUND = "whiteDot.png";
    static constexpr const char* FONT = "fonts/arial.ttf";
    static constexpr float FONT_SIZE = 24;
    static constexpr const char* PLACEHOLDER = "TXT_INPUT_NAME";

    /// At (400, 320), 300 x 30, 9 characters.
    cEditBox();
    explicit cEditBox(eng::Vec2 position);
    cEditBox(eng::Vec2 position, eng::Size size);
    cEditBox(eng::Vec2 position, eng::Size size, int maxLength);

    /// Makes the field (centred on `position`) and adds it to this layer.
    bool init(eng::Vec2 position, eng::Size size, int maxLength);

    /// Leaving the screen takes the field away with it.
    void onExit() override;

    /// The held field; null once the layer has left its screen.
    eng::TextField* field() const { return m_pEditBox.get(); }

    // What the field reports; only written to the log.
    void editBoxEditingDidBegin(eng::TextField* field);
    void editBoxEditingDidEnd(eng::TextField* field);
    void editBoxTextChanged(eng::TextField* field, const std::string& text);
    void editBoxReturn(eng::TextField* field);

    eng::RefPtr<eng::TextField> m_pEditBox; ///< the field, held for the layer's lifetime
    /// Called after every change of the text (the screen shows how many characters are left).
    std::function<void(const std::string&)> onTextChanged;

private:
    bool m_bFocused = false;
};
