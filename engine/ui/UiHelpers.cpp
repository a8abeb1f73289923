// Widget helpers by name.
#include "engine/ui/UiHelpers.h"

#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"

namespace eng::ui {

// Each helper resolves the name once through findByName and acts on that single widget. setText
// and setPicture then try the kinds they support in turn; a missing widget is null, every cast of
// it gives null, and it ends in the same false as an unsupported kind.
bool setText(Node* root, std::string_view name, std::string_view text)
{
    Widget* w = findByName(root, name);
    if (auto* bml = dynamic_cast<TextBMFont*>(w)) {
        bml->setString(text);
        return true;
    }
    if (auto* t = dynamic_cast<Text*>(w)) {
        t->setString(text);
        return true;
    }
    if (auto* b = dynamic_cast<Button*>(w)) {
        b->setTitleText(text);
        return true;
    }
    return false;
}

bool setVisible(Node* root, std::string_view name, bool visible)
{
    Widget* w = findByName(root, name);
    if (!w)
        return false;
    w->setVisible(visible);
    return true;
}

bool setPicture(Node* root, std::string_view name, std::string_view resourcePath)
{
    // The search stops at the first widget with the name, so one of another kind gives false even
    // if an ImageView of that name follows.
    Widget* w = findByName(root, name);
    if (auto* image = dynamic_cast<ImageView*>(w)) {
        image->loadTexture(resourcePath);
        return true;
    }
    if (auto* button = dynamic_cast<Button*>(w)) {
        button->loadTextureNormal(resourcePath);
        return true;
    }
    if (auto* bar = dynamic_cast<LoadingBar*>(w)) {
        bar->loadTexture(resourcePath);
        return true;
    }
    return false;
}

} // namespace eng::ui
