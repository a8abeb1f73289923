// Tooltip: the caption of the widget the mouse pointer rests on. Added on top of a screen, it
// shows the hovered widget's tooltip text (Widget::setTooltip) in a small dark box once the
// pointer has rested there for DELAY seconds, above the widget (below it when there is no room),
// always inside the visible area; it goes as soon as the pointer moves off, a touch begins or
// the widget goes.
#pragma once

#include "engine/core/Node.h"
#include "engine/render/Label.h"

#include <string>
#include <string_view>

namespace eng::ui {

class Tooltip : public Node {
public:
    /// Seconds the pointer rests on a widget before its caption shows.
    static constexpr float DELAY = 0.6f;

    /// A tooltip whose text is drawn in the bitmap font `fontPath` at `textScale`.
    static RefPtr<Tooltip> create(std::string_view fontPath, float textScale = 1);
    Tooltip() = default;

    /// The caption on show now; empty when none shows.
    const std::string& getShownText() const { return m_shown; }
    /// The box on show, in the parent's coordinates (empty when none shows).
    const Rect& getBox() const { return m_box; }

    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& world) override;

private:
    RefPtr<Label> m_label;
    float m_textScale = 1;
    std::string m_shown;
    Rect m_box;
};

} // namespace eng::ui
