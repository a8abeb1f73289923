// Layout description → widgets.
#include "engine/ui/LayoutReader.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"

namespace eng::ui {

namespace {

// Turns a parsed description into live widgets in two stages. makeWidget() picks the class and
// sets what is special to its kind; build() then applies the properties shared by all kinds,
// attaches the children recursively and returns the root. loadFile() reads the text and hands it
// to loadFromString(), which parses it before anything is built, so a malformed layout creates no
// widgets. Optional values absent from the description are skipped, leaving the widget's own
// setting in force.
Color3B toColor(Rgb c)
{
    return {c.r, c.g, c.b};
}

TextAlign toAlign(const std::string& a)
{
    if (a == "center")
        return TextAlign::Center;
    if (a == "right")
        return TextAlign::Right;
    // Takes in "left", the empty string of an absent key, and other text in a description that did
    // not come from the parser.
    return TextAlign::Left;
}

// Shared by Layout and ScrollView, which can be passed as a Layout. The background opacity has an
// effect here only together with a colour.
void applyPanel(Layout& panel, const WidgetDesc& d)
{
    if (d.backgroundColor)
        panel.setBackgroundColor(toColor(*d.backgroundColor), d.backgroundOpacity);
    if (!d.backgroundImage.empty())
        panel.setBackgroundImage(d.backgroundImage);
    if (d.clipping)
        panel.setClippingEnabled(*d.clipping);
}

RefPtr<Widget> makeWidget(const WidgetDesc& d)
{
    switch (d.kind) {
    case WidgetKind::Widget:
        return Widget::create();
    case WidgetKind::Layout: {
        RefPtr<Layout> w = Layout::create();
        applyPanel(*w, d);
        return w;
    }
    case WidgetKind::ScrollView: {
        RefPtr<ScrollView> w = ScrollView::create();
        applyPanel(*w, d);
        return w;
    }
    case WidgetKind::ImageView: {
        RefPtr<ImageView> w = ImageView::create();
        if (!d.image.empty())
            w->loadTexture(d.image);
        return w;
    }
    case WidgetKind::Button: {
        RefPtr<Button> w = Button::create();
        w->loadTextures(d.normal, d.pressed, d.disabled);
        if (!d.titleFont.empty())
            w->setTitleFontName(d.titleFont);
        // The title colour is applied along with a title; a colour given without one is ignored.
        if (!d.title.empty()) {
            w->setTitleText(d.title);
            w->setTitleColor(toColor(d.titleColor));
        }
        return w;
    }
    case WidgetKind::TextBMFont: {
        RefPtr<TextBMFont> w = TextBMFont::create();
        if (!d.font.empty())
            w->setFntFile(d.font);
        w->setAlignment(toAlign(d.align));
        w->setString(d.text);
        return w;
    }
    case WidgetKind::Text:
        // Text, font and size go in together so that the text is rendered once, not again for each
        // setter.
        return Text::create(d.text, d.font, d.fontSize);
    case WidgetKind::LoadingBar: {
        RefPtr<LoadingBar> w = LoadingBar::create();
        if (!d.image.empty())
            w->loadTexture(d.image);
        w->setPercent(d.percent);
        w->setDirection(d.fillFromRight ? LoadingBar::Direction::Right : LoadingBar::Direction::Left);
        return w;
    }
    case WidgetKind::CheckBox: {
        RefPtr<CheckBox> w = CheckBox::create();
        w->loadTextures(d.box, d.cross);
        w->setSelected(d.selected);
        return w;
    }
    }
    // Fallback for a kind value outside the enum's names; the cases above return for the named
    // ones.
    return Widget::create();
}

} // namespace

RefPtr<Widget> LayoutReader::build(const WidgetDesc& d)
{
    // The kind-specific content comes first, so an explicit size from the file is set after the
    // pictures and text and has the last word.
    RefPtr<Widget> w = makeWidget(d);
    w->setName(d.name);
    w->setTag(d.tag);
    if (d.anchor)
        w->setAnchorPoint({(*d.anchor)[0], (*d.anchor)[1]});
    if (d.size)
        w->setContentSize({(*d.size)[0], (*d.size)[1]});
    w->setPosition(d.x, d.y);
    w->setScale(d.scaleX, d.scaleY);
    w->setRotation(d.rotation);
    w->setVisible(d.visible);
    w->setOpacity(d.opacity);
    w->setColor(toColor(d.color));
    if (d.touchEnabled)
        w->setTouchEnabled(*d.touchEnabled);
    w->setEnabled(d.enabled);

    // Null for other kinds, so this one test guards the inner size, the way children are added and
    // the final jump.
    auto* scroll = dynamic_cast<ScrollView*>(w.get());
    if (scroll && d.innerSize)
        scroll->setInnerContainerSize({(*d.innerSize)[0], (*d.innerSize)[1]});
    for (const WidgetDesc& child : d.children) {
        // Called through the ScrollView pointer so that lookup of addChild starts in that class,
        // not in Widget. A child's z order is applied here on attaching, so the root's own zOrder
        // is not applied by build().
        if (scroll)
            scroll->addChild(build(child), child.zOrder);
        else
            w->addChild(build(child), child.zOrder);
    }
    // Done last, when the inner size and the children that make up the content are in place.
    if (scroll)
        scroll->jumpToTop();
    return w;
}

RefPtr<Widget> LayoutReader::loadFromString(std::string_view json, std::string_view sourceName)
{
    std::string error;
    auto desc = parseLayout(json, error);
    if (!desc) {
        logError("layout \"" + std::string(sourceName) + "\": " + error);
        return nullptr;
    }
    // The root alone is passed on; the version and design size of the description are dropped
    // here.
    return build(desc->root);
}

RefPtr<Widget> LayoutReader::loadFile(std::string_view resourcePath)
{
    auto text = FileUtils::getInstance().readText(resourcePath);
    if (!text) {
        logError("layout \"" + std::string(resourcePath) + "\": cannot read the file");
        return nullptr;
    }
    return loadFromString(*text, resourcePath);
}

} // namespace eng::ui
