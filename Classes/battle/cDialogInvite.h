// The invitation dialog: another player asks for a battle. The socket client's per-frame step
// puts it over whatever screen is showing; accepting opens the search screen (which joins the
// inviter), declining tells the server, and unticking "receive invitations" first asks it to
// send no more.
#pragma once

#include "app/cLayoutCatalog.h"

#include "engine/core/Node.h"
#include "engine/ui/Widget.h"

#include <string>
#include <string_view>

class cDialogInvite : public eng::Node {
public:
    static constexpr const char* LAYOUT = "uiDialogInvite.json";
    static constexpr cWidgetUse WIDGETS[] = {
        {"pnDialogInvite", cWidgetUse::Panel},
        {"bmlInvite3", cWidgetUse::BitmapLabel},
        {"cbReceiveInvite", cWidgetUse::CheckBox},
        {"btnAccept", cWidgetUse::Button},
        {"btnCancel", cWidgetUse::Button},
    };

    /// The dialog for an invitation from `inviterName`; marks the invitation as shown.
    explicit cDialogInvite(const std::string& inviterName);

    void touchEvent(eng::ui::Widget* sender, eng::ui::TouchEventType type);
    /// A dialog that leaves with its screen, unanswered, is no longer open: later invitations
    /// are shown again.
    void onExit() override;
    /// Nothing to do per frame.
    void update(float dt) override { (void)dt; }

    /// The root of the dialog's layout.
    eng::ui::Widget* getRoot() const { return m_pLayout.get(); }

private:
    eng::RefPtr<eng::ui::Widget> m_pLayout;
    bool m_bAnswered = false;
};
