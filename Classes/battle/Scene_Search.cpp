// The battle search screen.
#include "battle/Scene_Search.h"

#include "app/cScreenNames.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/System.h"
#include "gamekit/cGameKit.h"
#include "network/cGameUser.h"
#include "toolkit/cUtils.h"

#include "engine/platform/PlatformShell.h"
#include "engine/ui/UiHelpers.h"

#include <algorithm>
#include <string>

// Runs the search as two self-renewing one-shot timers on top of a single join request. init
// builds the hidden waiting animation and the name field; onEnter then either goes straight to
// startSearch or shows the name panel, whose OK button leads there too. startSearch joins and arms
// both timers, and each timer's handler sends its request and arms itself again for as long as
// checkConnection succeeds. onFrame only reads state: the room held by cGameUser for the start
// button, and m_iBotDueMillis for the countdown.
eng::RefPtr<eng::Scene> Scene_Search::createScene()
{
    eng::platformShell().hideBanner();
    return cScreenOf<Scene_Search>::createScene();
}

bool Scene_Search::init()
{
    if (!initScreen(LAYOUT))
        return false;
    const eng::Size visible = visibleSize();
    // The armature is created by name from this data, so the file has to be added first.
    eng::anim::ArmatureDataManager::getInstance().addFile(ANIMATIONS[0]);
    m_pWaiting = eng::anim::Armature::create(WAIT_ARMATURE);
    if (m_pWaiting) {
        m_pWaiting->getAnimation()->play(WAIT_MOVEMENT, eng::anim::Loop::Forever);
        m_pWaiting->setAnchorPoint({0.5f, 0.5f});
        m_pWaiting->setPosition(visible.width / 2, visible.height / 2);
        // Stays hidden while the name is being asked for; startSearch shows it.
        m_pWaiting->setVisible(false);
        addChild(m_pWaiting, 68);
    }
    align("imgBoardInput", 5, 2);
    align("imgTitle", 5, 1);
    align("btnBack", 4, 1);
    // The field's layer sits below and left of the board's origin, so that the field's centre
    // (400, 320 in its layer) falls on (250, 120) of the board.
    m_pEditBox = eng::makeRef<cEditBox>();
    m_pEditBox->setPosition(-150, -200);
    m_pEditBox->setVisible(true);
    const std::string& name = cProfiler::getInstance()->m_strUserName;
    // The hint under the field counts down the characters left as the player types.
    m_pEditBox->onTextChanged = [this](const std::string& text) { showCharactersLeft(text); };
    if (m_pEditBox->field())
        m_pEditBox->field()->setText(name);
    // Called directly as well, so the hint is right for the stored name before the player has
    // typed anything.
    showCharactersLeft(name);
    if (eng::ui::Widget* board = find("imgBoardInput"))
        board->addChild(m_pEditBox, 99999);
    return true;
}

void Scene_Search::showCharactersLeft(const std::string& text)
{
    eng::ui::setText(getRoot(), "TXT_NAME_HINT", cUtils::charactersLeftText(text, cEditBox::DEFAULT_MAX_LENGTH));
}

void Scene_Search::onEnter()
{
    // With no connection neither the name panel nor a timer is started; checkConnection has
    // already put the message on the screen.
    if (!checkConnection())
        return;
    if (!cProfiler::getInstance()->m_strUserName.empty())
        startSearch();
    else
        gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnInput", true);
}

void Scene_Search::startSearch()
{
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnInput", false);
    if (m_pWaiting)
        m_pWaiting->setVisible(true);
    cGameUser::getInstance()->handleBattleJoin();
    // Both calls test the connection again themselves, so either one may end without arming its
    // timer.
    executeInvitePlayer();
    executeRequestBot();
}

bool Scene_Search::checkConnection()
{
    if (cGameUser::getInstance()->link().connected)
        return true;
    if (m_pWaiting)
        m_pWaiting->setVisible(false);
    // A negative due time makes botCountdownSeconds return -1, and onFrame then hides the
    // countdown label.
    m_iBotDueMillis = -1; // nothing is asked for, so nothing is counted down
    gamekit::cGameKit::setObjectBitmapText(getRoot(), "bmlSearching", cUtils::getText("TXT_LEADERBOARD_CONNECT_ERROR"));
    return false;
}

void Scene_Search::executeInvitePlayer()
{
    if (!checkConnection())
        return;
    // An action of this layer: it ends when the screen goes away.
    scheduleOnce([this] { handleInvitePlayer(); }, INVITE_SECONDS);
}

void Scene_Search::handleInvitePlayer()
{
    cGameUser::getInstance()->handleFindOpponent();
    // scheduleOnce fires a single time, so the next request exists only because it is armed here.
    // The first failed connection check ends this chain, and the timer itself does not bring it
    // back.
    executeInvitePlayer();
}

void Scene_Search::executeRequestBot()
{
    if (!checkConnection()) {
        m_iBotDueMillis = -1;
        return;
    }
    // Taken with the same delay as the timer below, so label and request agree: 15 s gives a due
    // time 15000 ms from now.
    m_iBotDueMillis = gamekit::System::currentTimeMillis() + static_cast<int64_t>(BOT_SECONDS * 1000);
    scheduleOnce([this] { handleRequestBot(); }, BOT_SECONDS);
}

int Scene_Search::botCountdownSeconds() const
{
    if (m_iBotDueMillis < 0)
        return -1;
    // At least 1 while the request is on its way: the computer comes "in 1 s", never "in 0 s".
    const int64_t left = std::max<int64_t>(1, m_iBotDueMillis - gamekit::System::currentTimeMillis());
    // Rounds up to whole seconds: 15000 ms left gives 15, 14001 still gives 15, 14000 gives 14,
    // and the minimum of 1 ms gives 1.
    return static_cast<int>((left + 999) / 1000);
}

bool Scene_Search::canStart()
{
    const cGameUser* session = cGameUser::getInstance();
    const cRoom* room = session->m_pRoom.get();
    // No room yet counts as "cannot start"; the null test must come first because the other two
    // read the room.
    return room && room->m_iHostId == session->m_iUserId && room->isFull();
}

void Scene_Search::onFrame(float)
{
    eng::Node* root = getRoot();
    eng::ui::setVisible(root, "btnStart", canStart());
    const int seconds = botCountdownSeconds();
    eng::ui::setVisible(root, "bmlBotCountdown", seconds >= 0);
    // The text is looked up and rebuilt only when the whole second changes, not on every frame.
    if (seconds >= 0 && seconds != m_iShownSeconds) {
        m_iShownSeconds = seconds;
        std::string text = cUtils::getText("TXT_BOT_COUNTDOWN");
        // Replaces the first three-character mark with the number; a translation without the mark
        // is shown unchanged.
        if (const auto at = text.find("{s}"); at != std::string::npos)
            text.replace(at, 3, std::to_string(seconds));
        eng::ui::setText(root, "bmlBotCountdown", text);
    }
}

void Scene_Search::handleRequestBot()
{
    cGameUser::getInstance()->handleBattlePlayWithBot();
    // Moves the due time on by another full interval, so the countdown jumps from 1 back to 15.
    executeRequestBot();
}

bool Scene_Search::onButton(const std::string& name)
{
    cGameUser* session = cGameUser::getInstance();
    if (name == "btnBack") {
        openScreen(screens::MAIN_MENU);
        session->handleRoomQuit();
    } else if (name == "btnStart") {
        // Tested again at the press, since the button's visibility dates from the last frame and
        // the room may have changed since.
        if (canStart())
            session->handleBattlePlay();
    } else if (name == "btnDialogOK") {
        const eng::TextField* field = m_pEditBox ? m_pEditBox->field() : nullptr;
        const std::string typed = field ? field->getText() : std::string();
        // An empty name is ignored and the panel stays open. A typed one goes into the profile, so
        // the next onEnter skips the panel.
        if (!typed.empty()) {
            cProfiler::getInstance()->m_strUserName = typed;
            cSavedProgress::getInstance()->saveConfig();
            session->handleChangeUserName(typed);
            startSearch();
        }
    } else if (name == "btnDialogBack") {
        // startSearch hides this panel, so this way out is taken before the screen has joined
        // anything and no room is quit.
        openScreen(screens::MAIN_MENU);
    }
    return true;
}

void Scene_Search::onBackKey()
{
    openScreen(screens::MAIN_MENU);
    cGameUser::getInstance()->handleRoomQuit();
    gamekit::cGameKit::playSoundFeedback();
}
