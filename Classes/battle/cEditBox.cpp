// The name-entry field.
#include "battle/cEditBox.h"

#include "toolkit/cUtils.h"

#include "engine/core/Log.h"
#include "engine/render/Sprite.h"

#include <cstdio>

namespace {

// Wraps one platform text field in a layer and passes its events on: each change goes to the log
// and then to onTextChanged, and the return key closes the editing. The shorter constructors fill
// in defaults and end in the longest one, which calls init. init creates the field and its
// handlers, and onExit drops it, after which field() gives null.
std::string describe(const void* field, const char* what)
{
    char line[96];
    std::snprintf(line, sizeof line, "editBox %p %s", field, what);
    return line;
}

} // namespace

cEditBox::cEditBox()
    : cEditBox({DEFAULT_X, DEFAULT_Y})
{
}

cEditBox::cEditBox(eng::Vec2 position)
    : cEditBox(position, {DEFAULT_WIDTH, DEFAULT_HEIGHT})
{
}

cEditBox::cEditBox(eng::Vec2 position, eng::Size size)
    : cEditBox(position, size, DEFAULT_MAX_LENGTH)
{
}

cEditBox::cEditBox(eng::Vec2 position, eng::Size size, int maxLength)
{
    init(position, size, maxLength);
}

bool cEditBox::init(eng::Vec2 position, eng::Size size, int maxLength)
{
    // A negative maximum becomes 0 before the conversion, as it would otherwise turn into a huge
    // unsigned length.
    m_pEditBox = eng::TextField::create(size, cUtils::getText(PLACEHOLDER), std::size_t(maxLength > 0 ? maxLength : 0));
    eng::TextField& f = *m_pEditBox;
    // The white background stretched under the whole field.
    if (eng::RefPtr<eng::Sprite> background = eng::Sprite::create(BACKGROUND)) {
        const eng::Size picture = background->getContentSize();
        background->setAnchorPoint({0, 0});
        // Guards the division against an empty picture. A 10 x 10 picture under a 300 x 30 field
        // is scaled by 30 across and 3 up.
        if (picture.width > 0 && picture.height > 0)
            background->setScale(size.width / picture.width, size.height / picture.height);
        // The negative order draws the background behind the field.
        f.addChild(background, -1);
    }
    f.setAnchorPoint({0.5f, 0.5f});
    f.setPosition(position);
    f.setFontFile(FONT);
    f.setFontSize(FONT_SIZE);
    f.setTextColor({0, 0, 0, 255});
    f.setPlaceholderColor({0, 0, 0, 255});
    f.setOnChanged([this](const std::string& text) {
        // The start of editing is inferred from the first change after the last return, so it is
        // reported once per editing and not at all when nothing is typed.
        if (!m_bFocused) {
            m_bFocused = true;
            editBoxEditingDidBegin(m_pEditBox.get());
        }
        editBoxTextChanged(m_pEditBox.get(), text);
        if (onTextChanged)
            onTextChanged(text);
    });
    // Done on the keyboard ends the editing.
    f.setOnReturn([this](const std::string&) {
        editBoxReturn(m_pEditBox.get());
        if (m_pEditBox) {
            m_pEditBox->blur();
            // Reset so that the next change is reported as a new beginning.
            m_bFocused = false;
            editBoxEditingDidEnd(m_pEditBox.get());
        }
    });
    addChild(m_pEditBox);
    enableKeyEvents();
    return true;
}

void cEditBox::onExit()
{
    if (m_pEditBox) {
        m_pEditBox->blur();
        m_pEditBox->removeFromParent();
        // Callers must test field() for null from here on; a second onExit finds nothing left to
        // do.
        m_pEditBox = nullptr;
    }
}

void cEditBox::editBoxEditingDidBegin(eng::TextField* field)
{
    eng::logDebug(describe(field, "DidBegin !"));
}

void cEditBox::editBoxEditingDidEnd(eng::TextField* field)
{
    eng::logDebug(describe(field, "DidEnd !"));
}

void cEditBox::editBoxTextChanged(eng::TextField* field, const std::string& text)
{
    // The typed text is appended outside describe, whose 96-byte line would cut a long one short.
    eng::logDebug(describe(field, "TextChanged, text: ") + text + " ");
}

void cEditBox::editBoxReturn(eng::TextField* field)
{
    eng::logDebug(describe(field, "was returned !"));
}
