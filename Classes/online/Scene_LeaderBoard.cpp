// The leaderboard.
#include "online/Scene_LeaderBoard.h"

#include "app/cScreenNames.h"
#include "board/cDaily.h"
#include "campaign/cProfiler.h"
#include "gamekit/System.h"
#include "gamekit/cGameKit.h"
#include "network/cGameUser.h"
#include "network/cUser.h"
#include "toolkit/cUtils.h"

#include "engine/core/Clock.h"
#include "engine/platform/PlatformShell.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiHelpers.h"

namespace {

// Shows one ranked list at a time and lets the player change the name they are listed under.
// Choosing a tab, a period or a day goes through activeLeaderBoard, which marks a request as
// pending and tries to send it; onFrame sends it later if the login is not finished yet. The
// session hands the answer to loadUserList, which refills a fixed set of labels. What is on show
// follows from a few flags (pending, awaiting, no answer, empty list) that showState turns into
// spinner, notices and visibility, so it is called after those flags change.
constexpr eng::Color3B WHITE{255, 255, 255};
constexpr eng::Color3B BROWN{132, 86, 0};
constexpr eng::Color3B GREEN{0, 255, 0};
constexpr const char* LINE_FONT = "fonts/pony.fnt";
constexpr float LINE_SCALE = 0.6f;
// Column positions inside the list, each used with its own anchor: numbers end at 90, names begin
// at 160 and scores are centred on 460.
constexpr float NUM_X = 90, NAME_X = 160, SCORE_X = 460;

/// The name without the spaces around it.
std::string trimmed(const std::string& text)
{
    // Only spaces and tabs count as blank. For "  Ann " first is 2 and last is 4, so three
    // characters from index 2 are kept.
    const std::size_t first = text.find_first_not_of(" \t");
    // Text that is empty or all blanks has no first character to keep; returning here keeps npos
    // out of the length arithmetic below. confirmName relies on the empty result to reject such a
    // name.
    if (first == std::string::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

// Builds the spinner, the name box and the list that the layout does not contain. No list is asked
// for here; that happens in onEnter.
bool Scene_LeaderBoard::init()
{
    if (!initScreen(LAYOUT))
        return false;

    // The animation data has to be registered before an armature can be created from it by name.
    eng::anim::ArmatureDataManager::getInstance().addFile(ANIMATIONS[0]);
    m_pWaitAnim = eng::anim::Armature::create("animWait");
    if (m_pWaitAnim) {
        m_pWaitAnim->getAnimation()->play("wait");
        const eng::Size visible = visibleSize();
        m_pWaitAnim->setAnchorPoint({0.5f, 0.5f});
        m_pWaitAnim->setPosition(visible.width * 0.5f, visible.height * 0.5f);
        addChild(m_pWaitAnim, 68);
    }

    align("imgBoard", 5, 2);
    align("imgBoardInput", 5, 2);
    align("imgBanner", 5, 1);
    align("btnBack", 6, 1); // the top-right corner

    if (eng::Node* input = find("imgBoardInput")) {
        // The box enforces NAME_LENGTH itself, and the same limit feeds the characters-left text
        // below, so the two have to stay in step.
        m_pNameBox = eng::TextField::create({300, 30}, cUtils::getText("TXT_INPUT_NAME"), NAME_LENGTH);
        m_pNameBox->setFontFile("fonts/arial.ttf");
        m_pNameBox->setFontSize(24);
        m_pNameBox->setTextColor({0, 0, 0, 255});
        m_pNameBox->setPlaceholderColor({0, 0, 0, 140});
        m_pNameBox->setBackgroundColor({255, 255, 255, 255});
        m_pNameBox->setAnchorPoint({0, 0});
        // Inside the frame of the dialog, over the field's border in the layout.
        m_pNameBox->setPosition(110, 175);
        // The return key takes the same path as btnDialogOK.
        m_pNameBox->setOnReturn([this](const std::string&) { confirmName(); });
        m_pNameBox->setOnChanged([this](const std::string& text) {
            eng::ui::setText(getRoot(), "bmlNameLeft", cUtils::charactersLeftText(text, NAME_LENGTH));
        });
        m_pNameBox->setVisible(false);
        input->addChild(m_pNameBox, 99999);
    }

    if (eng::Node* board = find("imgBoard")) {
        m_pList = eng::ui::ScrollView::create();
        m_pList->setPosition(0, 80);
        // The window is 280 high and a line takes 38, so a little over seven lines are in view;
        // the inner container holds all 100 (100 * 38 = 3800).
        m_pList->setContentSize({800, 280});
        m_pList->setInnerContainerSize({800, LIST_INNER_HEIGHT});
        m_pList->jumpToTop();
        board->addChild(m_pList, 9999);
    }

    // Comes after the box and the list have been created, because it sets the visibility of both.
    showPanelInputName(false);
    if (auto* rename = find("btnRename"))
        rename->setVisible(!cProfiler::getInstance()->m_strUserName.empty());
    eng::platformShell().hideBanner();
    return true;
}

// Registers the screen with the session before asking for a list, so that the answer finds a view
// to go to.
void Scene_LeaderBoard::onEnter()
{
    cScreen::onEnter();
    cGameUser::getInstance()->m_pLeaderBoard = this;
    // Remembered before the first frame, so that onFrame reacts only to a real change of the
    // connection.
    m_bConnected = cGameUser::getInstance()->link().connected;
    // A player without a name is asked for one first.
    if (m_bConnected && cProfiler::getInstance()->m_strUserName.empty())
        showPanelInputName(true);
    // The board is asked for even while the name entry is open; showState then keeps the spinner
    // hidden. Period 0 matters only if the stored mode is the campaign board.
    activeLeaderBoard(cProfiler::getInstance()->m_iLeaderboardMode, 0);
}

// Gives up the registration made in onEnter, but only if it is still this screen's own, so another
// view that has registered meanwhile is kept.
void Scene_LeaderBoard::onExit()
{
    // A list that arrives after the screen has gone reaches no screen.
    if (cGameUser::getInstance()->m_pLeaderBoard == this)
        cGameUser::getInstance()->m_pLeaderBoard = nullptr;
    if (m_pNameBox)
        m_pNameBox->blur();
    cScreen::onExit();
}

void Scene_LeaderBoard::setTab(const char* button, const char* label, bool selected)
{
    gamekit::cGameKit::setTextureButton(getRoot(), button, selected ? "button_blue.png" : "button_yellow.png", "", "");
    if (eng::Node* l = find(label))
        l->setColor(selected ? WHITE : BROWN);
    // The chosen tab stands out: blue, white text, a size larger; the others step back a little.
    if (eng::Node* tab = find(button)) {
        // A negative value means the scale has not been read yet. It is read once, from the first
        // tab found and before that tab is resized, and serves all tabs. Reading it again from a
        // chosen tab would compound the growth: 1.0 would become 1.06, then about 1.12.
        if (m_fTabScale < 0)
            m_fTabScale = tab->getScaleX();
        tab->setScale(selected ? m_fTabScale * SELECTED_TAB_GROWTH : m_fTabScale);
        tab->setColor(selected ? WHITE : eng::Color3B{225, 225, 225});
    }
}

void Scene_LeaderBoard::activeLeaderBoard(int board, int period)
{
    // Any value other than the campaign or daily board selects the battle board, so a stored mode
    // of 0 opens that one.
    m_iBoard = board == BOARD_CAMPAIGN || board == BOARD_DAILY ? board : BOARD_BATTLE;
    setTab("btnCampaign", "bmlCampaign", m_iBoard == BOARD_CAMPAIGN);
    setTab("btnBattle", "bmlBattle", m_iBoard == BOARD_BATTLE);
    setTab("btnDailyBoard", "bmlDailyBoard", m_iBoard == BOARD_DAILY);

    const char* periodTabs[][2] = {{"btnDaily", "TXT_LEADERBOARD_DAILY"}, {"btnWeekly", "TXT_LEADERBOARD_WEEKLY"},
        {"btnMonthly", "TXT_LEADERBOARD_MONTHLY"}, {"btnAllTime", "TXT_LEADERBOARD_ALL"}};
    if (m_iBoard == BOARD_CAMPAIGN) {
        // Stored only for the campaign board. The other boards are called with period -1, which is
        // ignored, so btnCampaign can return to the period shown last.
        m_iPeriod = period;
        for (int p = 0; p < 4; ++p) {
            if (eng::Node* tab = find(periodTabs[p][0]))
                tab->setVisible(true);
            setTab(periodTabs[p][0], periodTabs[p][1], p == m_iPeriod);
        }
    } else {
        // Periods exist only for the campaign board. confirmName reads the visibility of btnDaily
        // as the sign that this board is on show.
        for (const auto& tab : periodTabs)
            if (eng::Node* t = find(tab[0]))
                t->setVisible(false);
    }
    showDay();
    if (m_pList)
        m_pList->jumpToTop();

    // The list on show stays until the new one arrives.
    m_bNoAnswer = false;
    // Set before sendRequest, which leaves it set while the login is outstanding; onFrame then
    // tries again. The time is taken here too, so waiting for the login counts towards
    // ANSWER_WAIT_MS.
    m_bRequestPending = true;
    m_iAskedAt = gamekit::System::currentTimeMillis();
    sendRequest();
    showState();
}

void Scene_LeaderBoard::showDay()
{
    const bool daily = m_iBoard == BOARD_DAILY;
    eng::ui::setVisible(getRoot(), "bmlDay", daily);
    // With seven days, the back arrow shows for 0 to 5 days back and disappears at 6; the next
    // arrow disappears at 0, which is today. onButton checks the same limits.
    eng::ui::setVisible(getRoot(), "btnDayBack", daily && m_iDaysBack < DAILY_DAYS - 1);
    eng::ui::setVisible(getRoot(), "btnDayNext", daily && m_iDaysBack > 0);
    if (daily)
        gamekit::cGameKit::setObjectBitmapText(
            getRoot(), "bmlDay", daily::dayText(daily::dayOfSeconds(eng::clock().wallSeconds()) - m_iDaysBack));
}

// Sends the request for the board, period or day that the members name at this moment, so a
// delayed request asks for the latest choice.
void Scene_LeaderBoard::sendRequest()
{
    cGameUser* session = cGameUser::getInstance();
    const bool connected = cGameUser::getInstance()->link().connected;
    // While the connection is being made (or made again) the request waits for the login: a
    // request before it would be refused by the server and never answered.
    if (connected && !session->m_bLoggedIn)
        return;
    m_bRequestPending = false;
    if (!connected)
        return; // the socket client would drop it; the notice says why, and it is asked again on reconnecting
    if (m_iBoard == BOARD_CAMPAIGN)
        session->handleLeaderBoardCampaign(m_iPeriod);
    else if (m_iBoard == BOARD_DAILY)
        session->handleDailyBoard(int32_t(daily::dayOfSeconds(eng::clock().wallSeconds()) - m_iDaysBack));
    else
        session->handleLeaderBoardBattle();
    m_bAwaiting = true;
    // The wait starts afresh once the request is really sent, so time spent on the login is not
    // held against the answer.
    m_iAskedAt = gamekit::System::currentTimeMillis();
}

// Works out the whole display from the flags and the connection and changes none of them, so it
// can be called at any time and repeatedly.
void Scene_LeaderBoard::showState()
{
    const bool connected = cGameUser::getInstance()->link().connected;
    gamekit::cGameKit::setObjectBitmapVisible(getRoot(), "TXT_LEADERBOARD_CONNECT_ERROR", !connected);
    if (eng::Node* rename = find("btnRename"))
        rename->setVisible(connected);
    const bool waiting = connected && (m_bAwaiting || m_bRequestPending) && !m_bNoAnswer;
    // The spinner turns over the list, not over the name entry.
    const eng::Node* input = find("pnInput");
    if (m_pWaitAnim)
        m_pWaitAnim->setVisible(waiting && !(input && input->isVisible()));
    // The list is only hidden here, never shown again; loadUserList and the closing of the name
    // entry do that.
    if (!connected)
        showList(false);

    // At most one notice is shown. A missing answer goes before an empty list, and the empty
    // notice also waits until no request is outstanding, because m_bEmptyList still describes the
    // previous list.
    const char* notice = nullptr;
    if (connected && m_bNoAnswer)
        notice = "TXT_LEADERBOARD_NO_ANSWER";
    else if (connected && !waiting && m_bEmptyList)
        notice = "TXT_LEADERBOARD_NO_RESULTS";
    if (auto* label = find<eng::ui::TextBMFont>("bmlError")) {
        label->setVisible(notice != nullptr);
        if (notice)
            label->setString(cUtils::getText(notice));
    }
}

// Takes over an answer: refills the 100 lines and the player's own line, then clears the waiting
// flags. It also accepts a list that comes after the no-answer notice, and removes that notice.
void Scene_LeaderBoard::loadUserList(const cUserList& list)
{
    if (!m_pList)
        return;
    m_pList->setContentSize({800, 280});
    showList(false);
    eng::Node* lines = m_pList->getInnerContainer();
    // n is the rank from 1 and names the labels ("num1", "name1", "score1"); i is the matching
    // index from 0.
    for (int n = 1; n <= LINES; ++n) {
        const std::size_t i = std::size_t(n - 1);
        // The server fills the hundred lines; an empty name is a place nobody holds yet.
        const bool hasEntry = i < list.m_arrNames.size() && !list.m_arrNames[i].empty();
        // Measured from the bottom of the inner container, with labels hanging from their top
        // edge: rank 1 is at 3800, rank 2 at 3762 and rank 100 at 38, which just fits above 0.
        const float y = LIST_INNER_HEIGHT - LINE_PITCH * float(i);
        const bool highlight = hasEntry && list.m_iMyRank == n;
        const std::string num = std::to_string(n);
        // Places without an entry get empty text rather than being skipped, which wipes what a
        // previous, longer list left in the reused labels.
        updatePlayerChild(lines, "num" + num, hasEntry ? num + "." : "", NUM_X, y, {1, 1}, highlight);
        updatePlayerChild(lines, "name" + num, hasEntry ? list.m_arrNames[i] : "", NAME_X, y, {0, 1}, highlight);
        // Scores are read with the index checked against the names, so m_arrScores must be at
        // least as long as m_arrNames.
        updatePlayerChild(lines, "score" + num, hasEntry ? std::to_string(list.m_arrScores[i]) : "", SCORE_X, y,
            {0.5f, 1}, highlight);
    }

    const std::string& myName = cProfiler::getInstance()->m_strUserName;
    eng::Node* board = find("imgBoard");
    eng::Node* yourNo = find("bmlYourNo");
    if (!myName.empty() && board && yourNo) {
        // The fraction is cut off, so the own line sits at a whole coordinate: 52.7 becomes 52.
        const float y = float(int(yourNo->getPositionY()));
        // A rank below 1 means the player has no place; the three labels are then emptied, so an
        // earlier rank does not stay on show.
        const bool ranked = list.m_iMyRank >= 1;
        updateUserChild(board, "num0", ranked ? std::to_string(list.m_iMyRank) + "." : "", NUM_X, y, {1, 1}, false);
        updateUserChild(board, "name0", ranked ? myName : "", NAME_X, y, {0, 1}, false);
        updateUserChild(board, "score0", ranked ? std::to_string(list.m_iMyScore) : "", SCORE_X, y, {0.5f, 1}, false);
    }

    m_bAwaiting = false;
    m_bNoAnswer = false;
    // The first line alone decides: a list whose first name is empty counts as having no results,
    // even if it has 100 places.
    m_bEmptyList = list.m_arrNames.empty() || list.m_arrNames.front().empty();
    showList(true);
    if (m_pWaitAnim)
        m_pWaitAnim->setVisible(false);
    // Runs last, with the flags already cleared, and hides the list again if the connection has
    // gone meanwhile.
    showState();
}

void Scene_LeaderBoard::addLineLabel(eng::Node* parent, const std::string& name, const std::string& text, float x,
    float y, eng::Vec2 anchor, bool highlight)
{
    eng::RefPtr<eng::ui::TextBMFont> label = eng::ui::TextBMFont::create(text, LINE_FONT);
    label->setAnchorPoint(anchor);
    label->setPosition(x, y);
    label->setScale(LINE_SCALE);
    if (highlight)
        label->setColor(GREEN);
    // The child name is the key by which the update methods find the label next time, so it must
    // be unique within its parent.
    parent->addChild(label, 10, name);
}

// Labels are created on the first list and reused afterwards. The colour is set each time because
// the highlighted rank can move from one list to the next.
void Scene_LeaderBoard::updatePlayerChild(eng::Node* list, const std::string& name, const std::string& text, float x,
    float y, eng::Vec2 anchor, bool highlight)
{
    if (auto* label = list->getChildByName<eng::ui::TextBMFont>(name)) {
        label->setString(text);
        label->setColor(highlight ? GREEN : WHITE);
        return;
    }
    addLineLabel(list, name, text, x, y, anchor, highlight);
}

void Scene_LeaderBoard::updateUserChild(eng::Node* layout, const std::string& name, const std::string& text, float x,
    float y, eng::Vec2 anchor, bool highlight)
{
    if (auto* label = layout->getChildByName<eng::ui::TextBMFont>(name)) {
        label->setString(text);
        return;
    }
    addLineLabel(layout, name, text, x, y, anchor, highlight);
}

void Scene_LeaderBoard::showList(bool show)
{
    if (m_pList)
        m_pList->setVisible(show);
}

// The board and the name entry exclude each other. Each call also clears the name error, so a
// caller that wants to show one must do so afterwards.
void Scene_LeaderBoard::showPanelInputName(bool show)
{
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnBoard", !show);
    showList(!show);
    gamekit::cGameKit::setObjectLayoutVisible(getRoot(), "pnInput", show);
    gamekit::cGameKit::setObjectBitmapVisible(getRoot(), "bmlNameError", false);
    if (m_pNameBox) {
        m_pNameBox->setVisible(show);
        if (show) {
            // The box starts from the current name each time it opens, which drops text left from
            // an entry that was cancelled.
            m_pNameBox->setText(cProfiler::getInstance()->m_strUserName);
            m_pNameBox->focus();
        } else {
            m_pNameBox->blur();
        }
    }
    // Must follow showList above: without a connection, showState hides the list that was just
    // made visible.
    showState();
}

void Scene_LeaderBoard::confirmName()
{
    const std::string name = m_pNameBox ? trimmed(m_pNameBox->getText()) : std::string();
    if (name.empty()) {
        // Nothing is sent and the name stays; the entry stays open and says why.
        gamekit::cGameKit::setObjectBitmapText(getRoot(), "bmlNameError", cUtils::getText("TXT_NAME_EMPTY"));
        gamekit::cGameKit::setObjectBitmapVisible(getRoot(), "bmlNameError", true);
        return;
    }
    showPanelInputName(false);
    // Kept in memory now; the server's answer confirms it (and it is saved) or puts the old
    // name back.
    cProfiler::getInstance()->m_strUserName = name;
    cGameUser::getInstance()->handleChangeUserName(name);
    // Asks for the list again under the new name, on the board and period that were on show.
    if (eng::Node* daily = find("btnDaily"); daily && daily->isVisible())
        activeLeaderBoard(BOARD_CAMPAIGN, m_iPeriod);
    else
        activeLeaderBoard(m_iBoard, -1);
}

// An accepted name needs nothing more, as confirmName has already closed the entry. A refusal
// opens it again.
void Scene_LeaderBoard::nameAnswered(bool accepted)
{
    if (accepted)
        return;
    showPanelInputName(true);
    // Set after the panel is opened, because opening it hides this label.
    gamekit::cGameKit::setObjectBitmapText(getRoot(), "bmlNameError", cUtils::getText("TXT_NAME_REFUSED"));
    gamekit::cGameKit::setObjectBitmapVisible(getRoot(), "bmlNameError", true);
}

// Maps each button to its action. Every name is reported as handled, including the day arrows at
// their limits, where nothing happens.
bool Scene_LeaderBoard::onButton(const std::string& name)
{
    if (name == "btnRename")
        showPanelInputName(true);
    else if (name == "btnBack")
        openScreen(screens::MAIN_MENU);
    else if (name == "btnDialogBack")
        showPanelInputName(false);
    else if (name == "btnDialogOK")
        confirmName();
    else if (name == "btnAllTime")
        activeLeaderBoard(BOARD_CAMPAIGN, 3);
    else if (name == "btnDaily")
        activeLeaderBoard(BOARD_CAMPAIGN, 0);
    else if (name == "btnWeekly")
        activeLeaderBoard(BOARD_CAMPAIGN, 1);
    else if (name == "btnMonthly")
        activeLeaderBoard(BOARD_CAMPAIGN, 2);
    else if (name == "btnCampaign")
        activeLeaderBoard(BOARD_CAMPAIGN, m_iPeriod); // back to the period shown last
    else if (name == "btnBattle")
        activeLeaderBoard(BOARD_BATTLE, -1);
    else if (name == "btnDailyBoard") {
        // Entering the daily board by its tab starts at today, whatever day was paged to before.
        m_iDaysBack = 0;
        activeLeaderBoard(BOARD_DAILY, -1);
    } else if (name == "btnDayBack" && m_iDaysBack < DAILY_DAYS - 1) {
        ++m_iDaysBack;
        activeLeaderBoard(BOARD_DAILY, -1);
    } else if (name == "btnDayNext" && m_iDaysBack > 0) {
        --m_iDaysBack;
        activeLeaderBoard(BOARD_DAILY, -1);
    }
    return true;
}

// The first press closes an open name entry without changing the name; otherwise the key leaves
// for the main menu.
void Scene_LeaderBoard::onBackKey()
{
    if (find("pnInput") && find("pnInput")->isVisible())
        showPanelInputName(false);
    else
        openScreen(screens::MAIN_MENU);
    gamekit::cGameKit::playSoundFeedback();
}

// Watches the connection by comparing it with the last frame, sends a request that was held back
// for the login, and ends a wait that has lasted too long.
void Scene_LeaderBoard::onFrame(float)
{
    const bool connected = cGameUser::getInstance()->link().connected;
    if (connected != m_bConnected) {
        m_bConnected = connected;
        if (!connected) {
            // The server went away under the screen: whatever was awaited will not come; the
            // board is asked for again once the connection is back.
            m_bAwaiting = false;
            m_bRequestPending = true;
        }
        // Any change of the connection starts a new wait, so neither the old notice nor the time
        // already spent carries over.
        m_bNoAnswer = false;
        m_iAskedAt = gamekit::System::currentTimeMillis();
        showState();
    }
    if (m_bRequestPending && connected && cGameUser::getInstance()->m_bLoggedIn) {
        sendRequest();
        showState();
    }
    // A connection that never logs in, or a server that never answers, is said after a while
    // rather than waited for without end. A list that comes later is still shown.
    if (connected && (m_bAwaiting || m_bRequestPending) && !m_bNoAnswer
        && gamekit::System::currentTimeMillis() - m_iAskedAt > ANSWER_WAIT_MS) {
        // Also keeps this branch from running again on every later frame. The waiting flags stay
        // as they are; at exactly 10,000 ms the wait still goes on.
        m_bNoAnswer = true;
        showState();
    }
}
