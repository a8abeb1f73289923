// LayoutReader: turns a layout file (docs/layout-format.md) into a widget tree.
//
//   RefPtr<eng::ui::Widget> root = eng::ui::LayoutReader::loadFile("uiMainMenu.json");
//   auto* play = eng::ui::findByName<eng::ui::Button>(root.get(), "btnPlay");
//
// A missing or malformed file gives nullptr and one error line naming the file and the fault.
// A picture or font that cannot be loaded leaves its widget empty (the caches log it once);
// the rest of the layout loads.
#pragma once

#include "engine/ui/LayoutDesc.h"
#include "engine/ui/Widget.h"

#include <string_view>

namespace eng::ui {

class LayoutReader {
public:
    /// Reads a packaged layout file (path relative to the resources folder).
    static RefPtr<Widget> loadFile(std::string_view resourcePath);
    /// Reads a layout from text; `sourceName` names it in the log.
    static RefPtr<Widget> loadFromString(std::string_view json, std::string_view sourceName);
    /// Builds the widgets of a parsed description.
    static RefPtr<Widget> build(const WidgetDesc& desc);
};

} // namespace eng::ui
