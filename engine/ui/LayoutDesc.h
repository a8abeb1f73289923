// The layout file format parsed into a plain description tree (no nodes, no pictures loaded).
// LayoutReader turns a description into widgets; tests and tools can read layouts without a
// scene graph. The format is documented in docs/layout-format.md.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::ui {

enum class WidgetKind { Widget, Layout, ImageView, Button, TextBMFont, Text, LoadingBar, ScrollView, CheckBox };

/// The kind for a "type" value of the file, if it is one.
std::optional<WidgetKind> widgetKindFromName(std::string_view type);
const char* widgetKindName(WidgetKind kind);

struct Rgb {
    uint8_t r = 255, g = 255, b = 255;
    bool operator==(const Rgb&) const = default;
};

/// One widget of a layout file. Optional members are absent when the file leaves them out, so
/// the reader can apply per-kind defaults.
struct WidgetDesc {
    WidgetKind kind = WidgetKind::Widget;
    std::string name;
    int tag = -1;
    float x = 0, y = 0;
    std::optional<std::array<float, 2>> anchor;
    std::optional<std::array<float, 2>> size;
    float scaleX = 1, scaleY = 1;
    float rotation = 0;
    bool visible = true;
    int zOrder = 0;
    uint8_t opacity = 255;
    Rgb color;
    std::optional<bool> touchEnabled;
    bool enabled = true;

    // Pictures: "image" (ImageView, LoadingBar), "normal"/"pressed"/"disabled" (Button),
    // "backgroundImage" (Layout, ScrollView), "box"/"cross" (CheckBox).
    std::string image;
    std::string normal, pressed, disabled;
    std::string backgroundImage;
    std::string box, cross;

    std::string text;
    std::string font;
    float fontSize = 20;
    std::string align; ///< "left", "center", "right" or empty
    std::string title, titleFont;
    Rgb titleColor;

    std::optional<Rgb> backgroundColor;
    uint8_t backgroundOpacity = 255;
    std::optional<bool> clipping;
    float percent = 100;
    bool fillFromRight = false;
    std::optional<std::array<float, 2>> innerSize;
    bool selected = false;

    std::vector<WidgetDesc> children;
};

struct LayoutDesc {
    int version = 1;
    float designWidth = 800, designHeight = 480;
    WidgetDesc root;
};

/// Parses a layout document. On failure returns nothing and sets `error` to what is wrong: the
/// JSON error with its byte offset, or the widget path and key.
std::optional<LayoutDesc> parseLayout(std::string_view json, std::string& error);

} // namespace eng::ui
