// CheckBox: a box picture with a tick drawn over it while selected; a tap (released inside)
// toggles it and reports the new state.
#pragma once

#include "engine/render/Texture.h"
#include "engine/ui/Widget.h"

#include <functional>
#include <string_view>

namespace eng::ui {

enum class CheckBoxEventType { Selected, Unselected };

class CheckBox : public Widget {
public:
    using EventCallback = std::function<void(class CheckBox* sender, CheckBoxEventType type)>;

    static RefPtr<CheckBox> create();
    static RefPtr<CheckBox> create(std::string_view box, std::string_view cross);
    /// Touches on, not selected.
    CheckBox();
    const char* getDescription() const override { return "CheckBox"; }

    bool loadTextures(std::string_view box, std::string_view cross);
    /// Changes the state without calling the event listener.
    void setSelected(bool on) { m_selected = on; }
    bool isSelected() const { return m_selected; }
    /// Called after a tap toggled the state.
    void addEventListener(EventCallback callback) { m_event = std::move(callback); }

    void draw(Renderer& renderer, const Affine& world) override;

protected:
    Size naturalSize() const override;
    void onReleasedInside() override;

private:
    RefPtr<Texture> m_box, m_cross;
    bool m_selected = false;
    EventCallback m_event;
};

} // namespace eng::ui
