// Every screen of the game in one place: registerGameScreens registers each screen by name
// (with what its code uses of its layout) and installs the screens the session opens (the
// battle scene, the invitation dialog). The desktop program and the tests call it; screens do
// not register themselves, since a screen in a static library that nothing names would be
// dropped by the linker.
#pragma once

#include "app/cLayoutCatalog.h"
#include "app/cScreenRegistry.h"
#include "network/cSessionViews.h"

#include <functional>
#include <string>

/// Registers every screen and installs the session's screen opener. Safe to call again (tests
/// do, after resetting the session).
void registerGameScreens();

/// Registers one screen class under `name`, with its layout's widget table when it has one.
template <class T> void registerScreen(const char* name)
{
    cScreenRegistry::add(name, &T::createScene);
    if constexpr (requires { T::LAYOUT; }) {
        cLayoutUse use{T::LAYOUT, {}, {}, {}};
        if constexpr (requires { T::WIDGETS; })
            use.widgets = T::WIDGETS;
        if constexpr (requires { T::TEXTS; })
            use.texts = T::TEXTS;
        if constexpr (requires { T::ANIMATIONS; })
            use.animations = T::ANIMATIONS;
        cLayoutCatalog::add(use);
    }
}

/// The screens the session opens: the battle scene by its registered name, and the invitation
/// dialog from the factory the battle screens install.
class cGameScreens final : public cSessionScreens {
public:
    using DialogFactory = std::function<eng::RefPtr<eng::Node>(const std::string& inviterName)>;

    static cGameScreens& getInstance();

    void openBattleScene() override;
    eng::RefPtr<eng::Node> createInviteDialog(const std::string& inviterName) override;

    /// The maker of the invitation dialog (none until the battle screens install one).
    void setInviteDialogFactory(DialogFactory factory) { m_inviteDialog = std::move(factory); }

private:
    DialogFactory m_inviteDialog;
};
