// The invitation dialog.
#include "battle/cDialogInvite.h"

#include "app/cScreen.h"
#include "app/cScreenNames.h"
#include "board/cKovalo.h"
#include "campaign/cCampaignRun.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/cGameKit.h"
#include "network/cGameUser.h"
#include "toolkit/cUtils.h"

#include "engine/core/Log.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/LayoutReader.h"

// Builds the dialog from its layout and turns the player's one answer into a screen change or a
// decline message. The shared flag cGameUser::m_bInviteShown is raised here and lowered once,
// either by touchEvent on an answer or by onExit when none was given; m_bAnswered records which of
// the two has done it.
cDialogInvite::cDialogInvite(const std::string& inviterName)
{
    m_pLayout = eng::ui::LayoutReader::loadFile(LAYOUT);
    if (m_pLayout) {
        addChild(m_pLayout);
        // Mismatches are only logged; the dialog is still shown with the widgets it has.
        for (const std::string& problem : cLayoutCatalog::mismatches(m_pLayout.get(), WIDGETS))
            eng::logError(std::string("dialog: ") + LAYOUT + ": " + problem);
        cUtils::alignment(eng::ui::findByName(m_pLayout.get(), "pnDialogInvite"), 5, 2, cScreen::visibleSize(),
            cScreen::designSize());
        cUtils::setLocalize(m_pLayout.get());
        gamekit::cGameKit::setObjectBitmapText(m_pLayout.get(), "bmlInvite3", inviterName);
        // The dialog lives inside its own node, so the handler never outlives its target.
        cUtils::registerTouchHandle(m_pLayout.get(),
            [this](eng::ui::Widget* sender, eng::ui::TouchEventType type) { touchEvent(sender, type); });
    } else {
        eng::logError(std::string("dialog: cannot load its layout ") + LAYOUT);
    }
    scheduleUpdate();
    cGameUser::getInstance()->m_bInviteShown = true;
    // Starts ticked, so declining without touching the box passes true.
    if (auto* box = eng::ui::findByName<eng::ui::CheckBox>(m_pLayout.get(), "cbReceiveInvite"))
        box->setSelected(true);
    gamekit::cGameKit::playSoundFeedback();
}

void cDialogInvite::touchEvent(eng::ui::Widget* sender, eng::ui::TouchEventType type)
{
    // Only the end of a touch counts, so one tap does not answer several times.
    if (type != eng::ui::TouchEventType::Ended || !sender)
        return;
    const std::string& name = sender->getName();
    if (name == "btnAccept") {
        // A campaign level under way is kept before the battle takes its place.
        if (cCampaignRun::getInstance()->m_bContinue)
            cSavedProgress::getInstance()->save();
        cScreen::openScreen(screens::SEARCH);
    } else if (name == "btnCancel") {
        // The dialog is hidden, not removed, so onExit still runs for it later.
        setVisible(false);
        const auto* box = eng::ui::findByName<eng::ui::CheckBox>(m_pLayout.get(), "cbReceiveInvite");
        // A missing box counts as ticked: no box or a ticked one passes true, only an unticked one
        // passes false.
        cGameUser::getInstance()->handleDeclineInvitation(!box || box->isSelected());
    }
    m_bAnswered = true;
    cGameUser::getInstance()->m_bInviteShown = false;
    gamekit::cGameKit::playSoundFeedback();
}

void cDialogInvite::onExit()
{
    // After an answer the flag is already down, and a newer dialog may have raised it again;
    // clearing it here would mark that one as closed.
    if (!m_bAnswered)
        cGameUser::getInstance()->m_bInviteShown = false;
}
