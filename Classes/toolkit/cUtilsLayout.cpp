// Localising, fitting and wiring the widgets of a loaded layout.
#include "toolkit/cUtils.h"

#include "engine/core/Node.h"
#include "engine/core/Utf8.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Visits parents before children, depth first. A null root fails the cast as well and ends the
// walk at once, so both localising functions accept null.
template <class Visit> void walkWidgets(eng::Node* node, const Visit& visit)
{
    auto* widget = dynamic_cast<eng::ui::Widget*>(node);
    if (!widget)
        return; // a node that is not a widget is skipped together with its subtree
    visit(widget);
    // A copy: a visit may not change the children, but a label's text may rebuild its glyphs.
    const std::vector<eng::RefPtr<eng::Node>> children = widget->getChildren();
    // The copied list holds a reference to each child, so a child stays alive until its own
    // subtree has been walked.
    for (const auto& child : children)
        walkWidgets(child.get(), visit);
}

} // namespace

void cUtils::localizeScene(eng::Node* root)
{
    walkWidgets(root, [](eng::ui::Widget* widget) {
        const std::string& name = widget->getName();
        // A name shorter than three characters gives a shorter prefix, which matches neither
        // branch.
        const std::string prefix = name.substr(0, 3);
        if (prefix == "TXT") {
            // The whole name is the table id, prefix included. A missing entry comes back as the
            // empty mark, so the label is emptied, where setLocalize would leave it alone.
            const char* text = getText(name.c_str());
            if (auto* bml = dynamic_cast<eng::ui::TextBMFont*>(widget))
                bml->setString(text);
            else if (auto* label = dynamic_cast<eng::ui::Text*>(widget))
                label->setString(text);
        } else if (prefix == "[i]") {
            if (auto* image = dynamic_cast<eng::ui::ImageView*>(widget)) {
                // With language 1, "[i]title" loads "gfx/localize/imgtitle_vi.png".
                const std::string path
                    = "gfx/localize/img" + name.substr(3) + "_" + getLanguageName(getCurrentLanguage()) + ".png";
                image->loadTexture(path);
            }
        }
    });
}

void cUtils::setLocalize(eng::Node* root)
{
    walkWidgets(root, [](eng::ui::Widget* widget) {
        auto* bml = dynamic_cast<eng::ui::TextBMFont*>(widget);
        if (!bml)
            return;
        const char* text = getText(bml->getName().c_str());
        // An entry that is present but empty passes this test and empties the label; only the mark
        // keeps the layout's text.
        if (!isNotFound(text))
            bml->setString(text);
    });
}

// Works from the widget's current position, taken as a design-area one, so a second call shifts it
// again whenever the two sizes differ.
void cUtils::alignment(eng::Node* widget, int horizontal, int vertical, eng::Size visibleSize, eng::Size designSize)
{
    if (!widget)
        return;
    float x = widget->getPositionX();
    float y = widget->getPositionY();
    switch (horizontal) {
    case 5:
        // For a design width of 640 and a visible width of 800, x = 100 lies 220 left of the
        // centre and becomes 400 - 220 = 180.
        x = visibleSize.width * 0.5f - (designSize.width * 0.5f - x);
        break;
    case 6:
        x = visibleSize.width - (designSize.width - x);
        break;
    default:
        break; // 4 keeps the distance to the left edge
    }
    switch (vertical) {
    case 1:
        y = visibleSize.height - (designSize.height - y);
        break;
    case 2:
        y = visibleSize.height * 0.5f - (designSize.height * 0.5f - y);
        break;
    default:
        break; // 3 keeps the distance to the bottom edge
    }
    widget->setPosition(x, y);
}

void cUtils::backgroundResize(eng::Node* widget, eng::Size visibleSize, eng::Size designSize)
{
    if (!widget)
        return;
    const float sx = visibleSize.width / designSize.width;
    const float sy = visibleSize.height / designSize.height;
    // The larger factor leaves no gap: 960 x 640 over a design of 800 x 480 gives 1.2 and 1.33, so
    // 1.33 is used and the width overflows. The scale is set, not multiplied, so repeating the
    // call changes nothing.
    widget->setScale(std::max(sx, sy));
    widget->setPosition(visibleSize.width * 0.5f, visibleSize.height * 0.5f);
}

void cUtils::panelResize(eng::Node* widget, eng::Size visibleSize, eng::Size designSize)
{
    if (!widget)
        return;
    const float s = std::max(visibleSize.width / designSize.width, visibleSize.height / designSize.height);
    const eng::Size size = widget->getContentSize();
    // Grows the content size, not the scale, from its current value: a repeated call enlarges the
    // panel again.
    widget->setContentSize(eng::Size(s * size.width, s * size.height));
}

// Unlike walkWidgets, this goes through nodes that are not widgets too, so buttons below a plain
// node are also wired.
void cUtils::registerTouchHandle(eng::Node* root, const eng::ui::Widget::TouchCallback& handler)
{
    if (!root)
        return;
    if (auto* button = dynamic_cast<eng::ui::Button*>(root))
        button->addTouchEventListener(handler);
    for (const auto& child : root->getChildren())
        registerTouchHandle(child.get(), handler);
}

std::string cUtils::charactersLeftText(std::string_view text, std::size_t maxLength)
{
    const std::size_t used = eng::utf8::length(text);
    // Both numbers are unsigned, so a text over the limit must be caught before subtracting: 12
    // used of 10 gives 0, not a huge count.
    const std::size_t left = used < maxLength ? maxLength - used : 0;
    std::string out = getText("TXT_NAME_LEFT");
    // Just the first "{n}" is filled in. A text without it, or the empty not-found mark, is
    // returned as it is.
    if (const auto at = out.find("{n}"); at != std::string::npos)
        out.replace(at, 3, std::to_string(left));
    return out;
}
