// What the code expects of each layout file: the widgets it finds by name (with their kind), the
// text ids it asks for, and the animation files it plays. Screens and dialogs declare theirs
// next to their code; registering them here lets one check load every layout and compare, and
// lets a screen report at run time a layout that does not match its code.
//
//   static constexpr cWidgetUse WIDGETS[] = {{"btnPlay", cWidgetUse::Button}, ...};
#pragma once

#include "engine/ui/LayoutDesc.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Node;
}

/// One widget a screen's code finds by name.
struct cWidgetUse {
    using Kind = eng::ui::WidgetKind;
    static constexpr Kind Widget = Kind::Widget;
    static constexpr Kind Panel = Kind::Layout; ///< "pn..." panels
    static constexpr Kind Image = Kind::ImageView;
    static constexpr Kind Button = Kind::Button;
    static constexpr Kind BitmapLabel = Kind::TextBMFont;
    static constexpr Kind Text = Kind::Text;
    static constexpr Kind LoadingBar = Kind::LoadingBar;
    static constexpr Kind ScrollView = Kind::ScrollView;
    static constexpr Kind CheckBox = Kind::CheckBox;

    std::string_view name;
    Kind kind;
};

/// A layout file and what the code uses of it.
struct cLayoutUse {
    std::string_view file; ///< "uiMainMenu.json"
    std::span<const cWidgetUse> widgets; ///< widgets found by name
    std::span<const std::string_view> texts; ///< text ids the code asks for (besides label names)
    std::span<const std::string_view> animations; ///< ".ExportJson" files the code plays
};

class cLayoutCatalog {
public:
    /// Adds (or replaces, by file name) what the code uses of a layout.
    static void add(const cLayoutUse& use);
    /// Every registered layout, in registration order.
    static const std::vector<cLayoutUse>& all();
    /// The entry of a layout file; nullptr when none is registered.
    static const cLayoutUse* find(std::string_view file);

    /// What is wrong with a loaded layout against the widgets the code uses: one line per
    /// widget that is missing or of another kind ("btnPlay: missing", "bmlScore: is an
    /// ImageView, the code needs a TextBMFont"). Empty when it matches.
    static std::vector<std::string> mismatches(eng::Node* root, std::span<const cWidgetUse> widgets);
};
