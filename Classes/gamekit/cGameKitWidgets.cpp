// Widget setters of cGameKit: change a widget of a loaded layout found by its name.
#include "gamekit/cGameKit.h"

#include "engine/ui/Button.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"

namespace gamekit {

// Each setter looks a widget up by name and type under the given root and changes it only when the
// search finds one, so a layout without that widget needs no check by the caller. The number and
// by-name forms hand over to the text and button forms, which do the work.
void cGameKit::setObjectBitmapText(eng::Node* root, std::string_view name, std::string_view text)
{
    if (auto* label = eng::ui::findByName<eng::ui::TextBMFont>(root, name))
        label->setString(text);
}

void cGameKit::setObjectBitmapText(eng::Node* root, std::string_view name, int number)
{
    // The string made here lives until the call returns, long enough for the view passed on.
    setObjectBitmapText(root, name, std::to_string(number));
}

void cGameKit::setObjectBitmapVisible(eng::Node* root, std::string_view name, bool visible)
{
    if (auto* label = eng::ui::findByName<eng::ui::TextBMFont>(root, name))
        label->setVisible(visible);
}

void cGameKit::setObjectLayoutVisible(eng::Node* root, std::string_view name, bool visible)
{
    if (auto* panel = eng::ui::findByName<eng::ui::Layout>(root, name))
        panel->setVisible(visible);
}

void cGameKit::setTextureButton(
    eng::ui::Button* button, std::string_view normal, std::string_view pressed, std::string_view disabled)
{
    // This check also serves the by-name form, which passes on the search's result unchecked.
    if (!button)
        return;
    // Unlike the other two, the normal picture is loaded even when its name is empty.
    button->loadTextureNormal(normal);
    if (!pressed.empty())
        button->loadTexturePressed(pressed);
    if (!disabled.empty())
        button->loadTextureDisabled(disabled);
}

void cGameKit::setTextureButton(eng::Node* root, std::string_view name, std::string_view normal,
    std::string_view pressed, std::string_view disabled)
{
    setTextureButton(eng::ui::findByName<eng::ui::Button>(root, name), normal, pressed, disabled);
}

} // namespace gamekit
