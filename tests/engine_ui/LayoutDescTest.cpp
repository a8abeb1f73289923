// Layout documents parsed into description trees.
#include "engine/ui/LayoutDesc.h"

#include <gtest/gtest.h>

namespace {

using eng::ui::WidgetKind;

// Feeds JSON text to eng::ui::parseLayout and inspects the description tree or the message that
// comes back; no widget is built and no file is read. A result that tests false means the text was
// refused, and the reason is then in the string passed by reference. The first test walks one
// accepted tree by child index, so the order of the widgets in its JSON matters. The other two
// check that refused input gives a message that helps to find the fault: a text offset, a widget
// path or a word about nesting.
TEST(LayoutDesc, ReadsEveryKindWithItsKeysAndDefaults)
{
    const char* json = R"({
      "version": 1, "designSize": [800, 480],
      "root": { "type": "Layout", "name": "root", "size": [800, 480], "backgroundColor": [10, 20, 30],
                "clipping": true, "children": [
        { "type": "Button", "name": "btnPlay", "normal": "n.png", "pressed": "p.png", "position": [400, 200],
          "scale": [2, 3], "zOrder": 5, "tag": 7, "title": "Play", "titleFont": "f.fnt" },
        { "type": "TextBMFont", "name": "bmlScore", "font": "f.fnt", "text": "B\u1ea3ng", "align": "right",
          "anchor": [1, 0.5], "color": [0, 255, 0], "opacity": 128, "visible": false },
        { "type": "LoadingBar", "name": "processBar", "image": "bar.png", "percent": 75, "direction": "right" },
        { "type": "ScrollView", "name": "sv", "size": [100, 50], "innerSize": [100, 500],
          "children": [ { "type": "ImageView", "name": "img", "image": "i.png", "rotation": 45 } ] },
        { "type": "CheckBox", "name": "cb", "box": "b.png", "cross": "c.png", "selected": true },
        { "type": "Text", "name": "txt", "text": "x", "fontSize": 24, "someFutureKey": {"a": 1} }
      ] } })";
    std::string error;
    auto layout = eng::ui::parseLayout(json, error);
    // The last child carries "someFutureKey", so success here also shows that an unknown key is
    // passed over. An unknown widget type is an error instead, as the "Slider" case of the next
    // test shows.
    ASSERT_TRUE(layout) << error;
    const auto& root = layout->root;
    EXPECT_EQ(root.kind, WidgetKind::Layout);
    EXPECT_EQ(root.backgroundColor, (eng::ui::Rgb{10, 20, 30}));
    EXPECT_EQ(root.clipping, true);
    ASSERT_EQ(root.children.size(), 6u);

    const auto& btn = root.children[0];
    EXPECT_EQ(btn.kind, WidgetKind::Button);
    EXPECT_EQ(btn.name, "btnPlay");
    EXPECT_EQ(btn.pressed, "p.png");
    EXPECT_FLOAT_EQ(btn.x, 400);
    EXPECT_FLOAT_EQ(btn.scaleY, 3);
    EXPECT_EQ(btn.zOrder, 5);
    EXPECT_EQ(btn.tag, 7);
    EXPECT_FALSE(btn.anchor); // left to the kind's default
    EXPECT_FALSE(btn.touchEnabled);

    const auto& bml = root.children[1];
    // The raw literal leaves the escape for U+1EA3 to the parser, which must turn it into the
    // three UTF-8 bytes E1 BA A3.
    EXPECT_EQ(bml.text, "B\xE1\xBA\xA3ng");
    EXPECT_EQ(bml.align, "right");
    EXPECT_EQ(bml.color, (eng::ui::Rgb{0, 255, 0}));
    EXPECT_EQ(bml.opacity, 128);
    EXPECT_FALSE(bml.visible);

    EXPECT_FLOAT_EQ(root.children[2].percent, 75);
    EXPECT_TRUE(root.children[2].fillFromRight);
    ASSERT_EQ(root.children[3].children.size(), 1u);
    EXPECT_FLOAT_EQ(root.children[3].children[0].rotation, 45);
    EXPECT_EQ((*root.children[3].innerSize)[1], 500);
    EXPECT_TRUE(root.children[4].selected);
    EXPECT_FLOAT_EQ(root.children[5].fontSize, 24);
}

TEST(LayoutDesc, ErrorsNameTheOffsetOrTheWidgetPath)
{
    // The first input is 41 characters long and stops after a comma, so offset 41 is the end of
    // the text. Faults inside a widget are reported under the names from the root down, joined by
    // slashes, as in root/pnIGM/btnResume.
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"version": 1, "root": {"type": "Layout",)", "offset 41"},
        {R"([1, 2])", "must be an object"},
        {R"({"root": {"type": "Layout"}})", "version"},
        {R"({"version": 2, "root": {"type": "Layout"}})", "unsupported version 2"},
        {R"({"version": 1})", "missing \"root\""},
        {R"({"version": 1, "root": {"type": "Layout", "name": "root", "children": [{"type": "Slider", "name": "s"}]}})",
            "root/s: unknown type \"Slider\""},
        {R"({"version": 1, "root": {"type": "Layout", "name": "root", "children": [
            {"type": "Layout", "name": "pnIGM", "children": [{"type": "Button", "name": "btnResume", "position": [1]}]}]}})",
            "root/pnIGM/btnResume: \"position\" must be [x, y]"},
        {R"({"version": 1, "root": {"type": "TextBMFont", "name": "b", "text": 5}})", "b: \"text\" must be a string"},
        {R"({"version": 1, "root": {"type": "Widget", "name": "w", "opacity": 300}})",
            "\"opacity\" must be an integer 0..255"},
        {R"({"version": 1, "root": {"type": "Widget", "name": "w", "color": [1, 2]}})", "\"color\" must be [r, g, b]"},
        {R"({"version": 1, "root": {"type": "LoadingBar", "name": "l", "direction": "up"}})", "\"direction\""},
        {R"({"version": 1, "root": {"type": "Widget", "children": {}}})", "\"children\" must be an array"},
        {R"({"version": 1, "root": {"name": "x"}})", "x: missing \"type\""},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(eng::ui::parseLayout(c.json, error)) << c.json;
        // Only a part of the message is matched, so the wording around it may change without
        // breaking the table.
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << "\n gave: " << error;
    }
}

TEST(LayoutDesc, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // A damaged file of a million open brackets, and a well-formed tree far too deep.
    std::string brackets = "{\"version\": 1, \"root\": " + std::string(1'000'000, '[');
    std::string deep = "{\"version\": 1, \"root\": ";
    // Each pass opens one widget and its children array. With the leaf added below that makes 201
    // widgets inside one another, and the second loop closes the same 200 pairs, so depth is the
    // only reason to refuse this text.
    for (int i = 0; i < 200; ++i)
        deep += "{\"type\": \"Widget\", \"children\": [";
    deep += "{\"type\": \"Widget\"}";
    for (int i = 0; i < 200; ++i)
        deep += "]}";
    deep += "}";
    std::string error;
    EXPECT_FALSE(eng::ui::parseLayout(brackets, error));
    EXPECT_NE(error.find("offset"), std::string::npos) << error;
    EXPECT_FALSE(eng::ui::parseLayout(deep, error));
    EXPECT_NE(error.find("nested"), std::string::npos) << error;
}

} // namespace
