// The battle search screen.
#include "battle/Scene_Search.h"

#include "app/cScreenNames.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "kdx/kdxUtils.h"
#include "network/cGameUser.h"
#include "toolkit/cUtils.h"

#include "engine/platform/PlatformShell.h"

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
    eng::anim::ArmatureDataManager::getInstance().addFile(ANIMATIONS[0]);
    m_pWaiting = eng::anim::Armature::create(WAIT_ARMATURE);
    if (m_pWaiting) {
        m_pWaiting->getAnimation()->play(WAIT_MOVEMENT, eng::anim::Loop::Forever);
        m_pWaiting->setAnchorPoint({0.5f, 0.5f});
        m_pWaiting->setPosition(visible.width / 2, visible.height / 2);
        m_pWaiting->setVisible(false);
        addChild(m_pWaiting, 68);
    }
    align("imgBoardInput", 5, 2);
    // The field's layer sits below and left of the board's origin, so that the field's centre
    // (400, 320 in its layer) falls on (250, 120) of the board.
    m_pEditBox = eng::makeRef<cEditBox>();
    m_pEditBox->setPosition(-150, -200);
    m_pEditBox->setVisible(true);
    const std::string& name = cProfiler::getInstance()->m_strUserName;
    if (m_pEditBox->field())
        m_pEditBox->field()->setText(name);
    if (eng::ui::Widget* board = find("imgBoardInput"))
        board->addChild(m_pEditBox, 99999);
    return true;
}

void Scene_Search::onEnter()
{
    if (!checkConnection())
        return;
    if (!cProfiler::getInstance()->m_strUserName.empty())
        startSearch();
    else
        kdx::kdxUtils::setObjectLayoutVisible(getRoot(), "pnInput", true);
}

void Scene_Search::startSearch()
{
    kdx::kdxUtils::setObjectLayoutVisible(getRoot(), "pnInput", false);
    if (m_pWaiting)
        m_pWaiting->setVisible(true);
    cGameUser::getInstance()->handleBattleJoin();
    executeInvitePlayer();
    executeRequestBot();
}

bool Scene_Search::checkConnection()
{
    if (cGameUser::getInstance()->link().connected)
        return true;
    if (m_pWaiting)
        m_pWaiting->setVisible(false);
    kdx::kdxUtils::setObjectBitmapText(getRoot(), "bmlSearching", cUtils::getText("TXT_LEADERBOARD_CONNECT_ERROR"));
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
    executeInvitePlayer();
}

void Scene_Search::executeRequestBot()
{
    if (!checkConnection())
        return;
    scheduleOnce([this] { handleRequestBot(); }, BOT_SECONDS);
}

void Scene_Search::handleRequestBot()
{
    cGameUser::getInstance()->handleBattlePlayWithBot();
    executeRequestBot();
}

bool Scene_Search::onButton(const std::string& name)
{
    cGameUser* session = cGameUser::getInstance();
    if (name == "btnBack") {
        openScreen(screens::MAIN_MENU);
        session->handleRoomQuit();
    } else if (name == "btnStart") {
        session->handleBattlePlay();
    } else if (name == "btnDialogOK") {
        const eng::TextField* field = m_pEditBox ? m_pEditBox->field() : nullptr;
        const std::string typed = field ? field->getText() : std::string();
        if (!typed.empty()) {
            cProfiler::getInstance()->m_strUserName = typed;
            cSavedProgress::getInstance()->saveConfig();
            session->handleChangeUserName(typed);
            startSearch();
        }
    } else if (name == "btnDialogBack") {
        openScreen(screens::MAIN_MENU);
    }
    return true;
}

void Scene_Search::onBackKey()
{
    openScreen(screens::MAIN_MENU);
    cGameUser::getInstance()->handleRoomQuit();
    kdx::kdxUtils::playSoundFeedback();
}
