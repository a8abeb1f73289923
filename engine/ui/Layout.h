// Layout: a panel that groups widgets, with an optional background colour or picture and
// optional clipping of its children to its rectangle. ScrollView: a clipping panel whose inner
// container scrolls vertically when dragged.
#pragma once

#include "engine/render/Texture.h"
#include "engine/ui/Widget.h"

#include <optional>
#include <string_view>

namespace eng::ui {

class Layout : public Widget {
public:
    static RefPtr<Layout> create();
    /// Anchor (0, 0), like a panel of the layout editor.
    Layout();
    const char* getDescription() const override { return "Layout"; }

    void setBackgroundColor(Color3B color, uint8_t opacity = 255);
    void removeBackgroundColor();
    bool hasBackgroundColor() const { return m_background.has_value(); }
    /// A picture stretched over the panel; false (and no picture) when it cannot be loaded.
    bool setBackgroundImage(std::string_view resourcePath);
    Texture* getBackgroundImage() const { return m_backgroundImage.get(); }

    /// Children are drawn only inside the panel's rectangle, and touches outside it do not reach
    /// them.
    void setClippingEnabled(bool on) { m_clipping = on; }
    bool isClippingEnabled() const { return m_clipping; }

    void draw(Renderer& renderer, const Affine& world) override;
    void visit(Renderer& renderer, const Affine& parentWorld, uint8_t parentOpacity, Color3B parentColor) override;

private:
    struct Fill {
        Color3B color;
        uint8_t opacity = 255;
    };
    std::optional<Fill> m_background;
    RefPtr<Texture> m_backgroundImage;
    bool m_clipping = false;
};

class ScrollView : public Layout {
public:
    static RefPtr<ScrollView> create();
    /// Clipping on, touches on (a drag anywhere in the view scrolls it).
    ScrollView();
    const char* getDescription() const override { return "ScrollView"; }

    /// The scrolled container; its origin is its bottom-left corner. Content goes here.
    Layout* getInnerContainer() const { return m_inner.get(); }
    /// At least the view's own size; keeps the top of the content in view.
    void setInnerContainerSize(Size s);
    Size getInnerContainerSize() const { return m_inner->getContentSize(); }
    void setContentSize(Size s) override;

    /// Shows the top (respectively the bottom) of the content.
    void jumpToTop();
    void jumpToBottom();
    /// 0 shows the top, 100 the bottom.
    void jumpToPercentVertical(float percent);
    /// How far the content is scrolled from the top, in design units (0 at the top).
    float getScrolledFromTop() const;

protected:
    void onDragged(const Touch& t) override;
    /// Children added, found and removed through the view (as a ScrollView or as a plain
    /// Node) are the inner container's, as in the layout editor.
    Node* contentNode() override { return m_inner ? m_inner.get() : this; }

private:
    void scrollBy(float dy);
    float minInnerY() const;

    RefPtr<Layout> m_inner;
};

} // namespace eng::ui
