// Small helpers for screens: change a widget found by name (depth first) in one call.
// Each returns false when no widget of that name (and fitting kind) is under the root.
#pragma once

#include "engine/ui/Widget.h"

#include <string_view>

namespace eng::ui {

/// Sets the text of a TextBMFont, a Text or a Button's title.
bool setText(Node* root, std::string_view name, std::string_view text);
/// Shows or hides any widget.
bool setVisible(Node* root, std::string_view name, bool visible);
/// Replaces the picture of an ImageView, the normal picture of a Button, or a LoadingBar's
/// picture. A picture that cannot be loaded leaves the widget empty (and is logged once).
bool setPicture(Node* root, std::string_view name, std::string_view resourcePath);

} // namespace eng::ui
