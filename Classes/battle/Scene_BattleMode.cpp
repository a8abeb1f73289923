// The battle play scene.
#include "battle/Scene_BattleMode.h"

#include "app/cAppSession.h"
#include "app/cScreenNames.h"
#include "battle/cBattleClock.h"
#include "battle/cBattlePlayers.h"
#include "battle/cBattleScores.h"
#include "battle/cBotPace.h"
#include "campaign/cProfiler.h"
#include "campaign/cSavedProgress.h"
#include "gamekit/cGameKit.h"
#include "network/cGameUser.h"
#include "toolkit/cBoardCursor.h"
#include "toolkit/cUtils.h"

#include "engine/platform/PlatformShell.h"
#include "engine/render/DrawNode.h"
#include "engine/storage/SettingsStore.h"
#include "engine/ui/LoadingBar.h"

#include <algorithm>

namespace {

constexpr int Z_LINES = 10;
constexpr int Z_MARKERS = 100;
constexpr int Z_EFFECTS = 7999;

// Numbers the cells row by row, so no two share a tag: with 10 columns, row 2 and column 3 give
// 23. paintCard uses it to find the sprite it replaces.
int tileTag(int row, int col)
{
    return col + cKovalo::COLS * row;
}

/// The board recorded a removed pair that has not gone to the server yet.
bool holdsUnsentPair(const cKovalo& board)
{
    return board.m_iPairRow1 != -1 && board.m_iPairCol1 != -1 && board.m_iPairRow2 != -1 && board.m_iPairCol2 != -1;
}

// Column 0 with row 0 marks an unused path point, matching the zeros playHintPair leaves behind. A
// point with one zero, such as column 0 and row 3, still counts.
bool isPoint(int col, int row)
{
    return col != 0 || row != 0;
}

} // namespace

bool Scene_BattleMode::init()
{
    cProfiler* profile = cProfiler::getInstance();
    gamekit::cGameKit::bInActionPhase = true;
    profile->m_bBattleQuit = false;
    if (!initScreen(LAYOUT))
        return false;
    m_pLayout = getRoot();
    align("pnTransparent", 5, 2);
    align("pnIGM", 5, 2);
    align("btnPause", 6, 3);
    align("imgScoreLeft", 4, 1);
    align("imgScoreRight", 6, 1);
    align("imgProcessBar", 5, 1);
    align("btnCheatHint", 4, 3);
    align("imgSignal", 4, 3);
    m_pTransparent = find("pnTransparent");
    if (!m_pTransparent)
        m_pTransparent = m_pLayout; // a layout without the board layer still shows the board

    const eng::Size visible = visibleSize();
    const eng::Vec2 parked(visible.width * 0.5f - 80, visible.height * 0.5f);
    eng::anim::ArmatureDataManager::getInstance().addFile(ANIMATIONS[0]);
    for (eng::RefPtr<eng::anim::Armature>* fx : {&m_pFxMine1, &m_pFxMine2, &m_pFxRival1, &m_pFxRival2}) {
        *fx = eng::anim::Armature::create(EFFECT_ARMATURE);
        if (!*fx)
            continue;
        (*fx)->setAnchorPoint({0.5f, 0.5f});
        (*fx)->setPosition(parked);
        (*fx)->getAnimation()->playWithIndex(0);
        m_pTransparent->addChild(*fx, Z_EFFECTS);
        (*fx)->setVisible(false);
    }
    for (eng::RefPtr<eng::Sprite>* marker : {&m_pSelMarker1, &m_pSelMarker2}) {
        *marker = eng::Sprite::create("selected.png");
        if (!*marker)
            continue;
        (*marker)->setPosition(parked);
        m_pTransparent->addChild(*marker, Z_LINES);
        (*marker)->setVisible(false);
        (*marker)->setLocalZOrder(Z_MARKERS);
    }
    // The layer takes the touches that no widget in front of it claims: the board's.
    enableTouches(true);
    cBoardCursor::attach(this, m_view, m_pTransparent, "", "btnPause"); // the board with keys and a gamepad

    updateSoundButtonState();
    gamekit::cGameKit::playMusic(gamekit::cGameKit::getTitleMusic(profile->m_iMusicTrack), true);

    m_pBoard = cKovalo::getInstance();
    m_view.placeOnScreen(visible.width, visible.height);
    redrawTiles();
    updateScore();

    cGameUser::getInstance()->clearLinkNotices();
    if (profile->m_bBotOpponent)
        scheduleOnce([this] { activeBotAutoPlay(); }, float(gamekit::cGameKit::getRandom(2, 4)));
    eng::platformShell().showBanner();

    gamekit::cGameKit::setObjectBitmapText(
        m_pLayout, "bmlConnectionText", cUtils::getText("TXT_CONNECTION_RETRY_HINT"));
    if (eng::SettingsStore::getInstance().getBool(KEY_AUTOPLAY_BUTTON, false))
        if (eng::ui::Widget* autoplay = find("btnCheatHint"))
            autoplay->setVisible(true);
    return true;
}

// Registers the scene before reporting it ready, so whatever the session does in answer already
// finds the scene.
void Scene_BattleMode::onEnter()
{
    cGameUser* session = cGameUser::getInstance();
    session->m_pBattleScene = this;
    session->handleBattleReady();
}

void Scene_BattleMode::onExit()
{
    // No battle message may reach a scene that has gone.
    cGameUser* session = cGameUser::getInstance();
    // If another scene has taken the slot by now, it must keep it, or it would receive no battle
    // messages.
    if (session->m_pBattleScene == this)
        session->m_pBattleScene = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The board

void Scene_BattleMode::redrawTiles()
{
    if (!m_pTransparent || !m_pBoard)
        return;
    const std::string theme = std::to_string(cProfiler::getInstance()->m_iThemeId) + "/a";
    for (int r = 0; r < cKovalo::ROWS; ++r) {
        for (int c = 0; c < cKovalo::COLS; ++c) {
            m_pTransparent->removeChildByTag(tileTag(r, c));
            const cCell& cell = *m_pBoard->m_arrMap[r][c];
            eng::RefPtr<eng::Sprite> tile = eng::Sprite::create(theme + std::to_string(cell.m_iType + 1) + ".png");
            if (!tile)
                continue;
            tile->setAnchorPoint({0, 0});
            tile->setPosition(float(m_view.cornerX(cell.m_iCol)), float(m_view.cornerY(cell.m_iRow)));
            tile->setVisible(cell.m_iState != cCell::STATE_EMPTY);
            m_pTransparent->addChild(tile, 100 + c - cKovalo::COLS * r, tileTag(r, c));
        }
    }
    if (m_bRivalBoardDue && !m_motion.isFor(*m_pBoard)) {
        // The board after the opponent's pair: its tiles travel from where they were.
        m_bRivalBoardDue = false;
        m_motion.start(*m_pBoard, m_view, *m_pTransparent, m_rivalTake);
    } else if (m_motion.isFor(*m_pBoard)) {
        m_motion.step(0, *m_pTransparent); // the same board again: the tiles go on moving
    } else {
        m_motion.stop();
    }
}

// Adds one segment as a node of its own, under the tag by which clearLines later finds it.
// Coordinates are layer pixels, not cells. The rival's tag draws yellow, other tags green.
void Scene_BattleMode::drawLine(eng::Node* layer, int x1, int y1, int x2, int y2, int tag)
{
    if (!layer)
        return;
    const eng::Color4F yellow{1, 1, 0, 1};
    const eng::Color4F green{0, 1, 0, 1};
    eng::RefPtr<eng::DrawNode> line = eng::DrawNode::create();
    line->drawSegment({float(x1), float(y1)}, {float(x2), float(y2)}, 2, tag == TAG_LINE_RIVAL ? yellow : green);
    layer->addChild(line, Z_LINES, tag);
}

// Removes only the drawn nodes of one side; the board's line flags and frame counters are left for
// the caller to reset.
void Scene_BattleMode::clearLines(int tag)
{
    if (m_pTransparent)
        m_pTransparent->removeChildrenByTag(tag);
}

// Moves the effect to the tile's centre and restarts it. Each side has two effects, one per tile,
// so a new pair of the same side takes over the effects of its last one.
void Scene_BattleMode::playRemoval(eng::anim::Armature* effect, int x, int y)
{
    if (!effect)
        return;
    effect->setPosition(float(x), float(y));
    effect->setVisible(true);
    effect->getAnimation()->playWithIndex(0);
}

bool Scene_BattleMode::onTouchBegan(const eng::Touch& touch)
{
    cKovalo& board = *m_pBoard;
    const eng::Vec2 at = touch.getLocation();
    cBattleClock* clock = cBattleClock::getInstance();
    if (clock->m_iBattleState != 0) {
        if (clock->m_iBattleState == 1 || clock->m_iBattleState == 2)
            openScreen(screens::BATTLE_RESULT);
        return true;
    }
    m_motion.remember(board);
    m_bRivalBoardDue = false;
    board.onTouchBegan(m_view.cellAt(at.x, at.y));
    // What this touch's pair did, if it tested one.
    const std::optional<cTake>& take = board.m_touchTake;
    const bool removed = take && take->taken;
    clock->applyTouch(board);
    if (take && (removed || (!take->cleared && take->reshuffled)))
        cBattleScores::getInstance()->m_bHudDirty = true;

    if (board.m_pPath) {
        if (holdsUnsentPair(board))
            m_mine.show({board.m_pPath, static_cast<std::size_t>(std::clamp(board.m_iPathCount, 0, 4))}, m_view);
        clearLines(TAG_LINE_MINE);
        sendPair();
        for (const cPathSegment& s : m_mine.segments())
            drawLine(m_pTransparent, s.x1, s.y1, s.x2, s.y2, TAG_LINE_MINE);
    }

    // The bursts of a pair this touch removed, on its two cells.
    if (removed) {
        playRemoval(m_pFxMine1.get(), m_view.centreX(take->pair.first.col), m_view.centreY(take->pair.first.row));
        playRemoval(m_pFxMine2.get(), m_view.centreX(take->pair.second.col), m_view.centreY(take->pair.second.row));
    }
    const std::array<cBoardView::Marker, 2> markers = m_view.selectionMarkers(board);
    for (std::size_t i = 0; i < markers.size(); ++i)
        if (eng::Sprite* marker = (i == 0 ? m_pSelMarker1 : m_pSelMarker2).get()) {
            if (markers[i].shown)
                marker->setPosition(float(markers[i].x - 1), float(markers[i].y + 1));
            marker->setVisible(markers[i].shown);
        }
    if (removed) {
        redrawTiles();
        // The tiles that the rule slid (and a reshuffle of a board left without a pair moved)
        // travel to their new cells; the board is in its new state already.
        m_motion.start(board, m_view, *m_pTransparent, *take);
    }
    return true;
}

void Scene_BattleMode::sendPair()
{
    cKovalo& board = *m_pBoard;
    // The board records a pair only when it removes one, and the record is cleared once sent,
    // so every removed pair goes out once, however many touches follow while its path shows.
    if (!holdsUnsentPair(board))
        return;
    sendTurn(board.m_iPairRow1, board.m_iPairCol1, board.m_iPairRow2, board.m_iPairCol2);
    board.setSelectCards(-1, -1, -1, -1);
}

void Scene_BattleMode::sendTurn(int row1, int col1, int row2, int col2)
{
    if (m_bRivalLeft) {
        cBattleScores::getInstance()->m_iBattleScore += 2;
        cBattleScores::getInstance()->m_bHudDirty = true;
        return;
    }
    // Against the computer from the start the session counts the pair itself (the room has a
    // free seat) and sends nothing.
    cGameUser::getInstance()->handleBattleTurn(row1, col1, row2, col2);
}

void Scene_BattleMode::applyOpponentPair(
    int row1, int col1, int row2, int col2, int x0, int y0, int x1, int y1, int x2, int y2, int x3, int y3, bool rival)
{
    cKovalo& board = *m_pBoard;
    if (cBattleClock::getInstance()->m_iBattleState != 0)
        return;
    // The path was found where the pair was chosen (the server, or the computer's search); the
    // server sends the board when its slide or reshuffle changed it.
    cTakeRules relayed;
    relayed.checkPath = false;
    relayed.slide = false;
    relayed.reshuffleDead = false;
    // Gone already (both took it at once, or a message repeated after a resume): nothing at all.
    const bool bothStand = cKovalo::myInside(row1, col1) && cKovalo::myInside(row2, col2)
        && !(row1 == row2 && col1 == col2) && board.m_arrMap[row1][col1]->isOccupied()
        && board.m_arrMap[row2][col2]->isOccupied();
    if (!bothStand)
        return;
    if (rival) {
        m_motion.remember(board);
        // The server slides the pair by the rule and sends the board: what its slide moves is
        // what the same take with the slide does to a copy of this board.
        cBoard slid = board.board();
        cTakeRules bySlide = relayed;
        bySlide.slide = true;
        m_rivalTake = slid.take({{row1, col1}, {row2, col2}}, bySlide);
    }
    board.board().take({{row1, col1}, {row2, col2}}, relayed);
    gamekit::cGameKit::playSound("sounds/sfxEat.wav");

    // The path comes as four points with (0, 0) for a missing one: a path between two tiles of
    // the playing area never turns at that corner.
    const std::array<cPathPoint, 4> points{{{x0, y0}, {x1, y1}, {x2, y2}, {x3, y3}}};
    std::size_t count = 0;
    while (count < points.size() && isPoint(points[count].m_iCol, points[count].m_iRow))
        ++count;
    cPathLines& lines = rival ? m_rival : m_mine;
    const int tag = rival ? TAG_LINE_RIVAL : TAG_LINE_MINE;
    clearLines(tag);
    lines.show({points.data(), count}, m_view);
    lines.restart();
    for (const cPathSegment& s : lines.segments())
        drawLine(m_pTransparent, s.x1, s.y1, s.x2, s.y2, tag);

    playRemoval((rival ? m_pFxRival1 : m_pFxMine1).get(), m_view.centreX(col1), m_view.centreY(row1));
    playRemoval((rival ? m_pFxRival2 : m_pFxMine2).get(), m_view.centreX(col2), m_view.centreY(row2));

    // A selected tile that the pair took away is no longer selected.
    const auto dropSelection = [&](int& selCol, int& selRow, eng::Sprite* marker) {
        if (selCol == -1)
            return;
        if (selCol > 0 && selRow > 0 && cKovalo::myInside(selRow, selCol)
            && board.m_arrMap[selRow][selCol]->m_iState == cCell::STATE_EMPTY) {
            selCol = selRow = -1;
            if (marker)
                marker->setVisible(false);
        }
    };
    dropSelection(board.m_iSel1Col, board.m_iSel1Row, m_pSelMarker1.get());
    dropSelection(board.m_iSel2Col, board.m_iSel2Row, m_pSelMarker2.get());

    if (board.isWin(board.m_arrMap)) {
        executeWinBattle();
    } else if (cProfiler::getInstance()->m_bBotOpponent && board.isEnd(board.m_arrMap)) {
        // Against the computer this device keeps the board playable; against a person the
        // server sends the new board.
        m_motion.remember(board);
        board.reshuffle();
        gamekit::cGameKit::playSound("sounds/sfxLoseLife.wav");
        redrawTiles();
        m_motion.startReshuffle(board, m_view, *m_pTransparent);
        return;
    }
    redrawTiles();
    // The board that follows the opponent's pair (the server's, slid by the rule) shows its
    // tiles moving from where they were.
    m_bRivalBoardDue = rival;
}

void Scene_BattleMode::executeWinBattle()
{
    if (cBattleClock::getInstance()->m_iBattleState != 0)
        return;
    scheduleOnce([this] { winBattle(); }, 0.5f);
}

void Scene_BattleMode::winBattle()
{
    cBattleClock::getInstance()->m_iBattleState = 1;
}

// Lets the computer take over from a person who has left. From here on getPoint repairs dead
// boards on this device and sendTurn scores this player's pairs itself. Call it once per battle,
// since each call starts another chain of computer moves.
void Scene_BattleMode::updateFriendScoreBar()
{
    if (eng::ui::Widget* bot = find("imgBot"))
        bot->setVisible(true);
    cProfiler::getInstance()->m_bBotOpponent = true;
    m_bRivalLeft = true;
    scheduleOnce([this] { activeBotAutoPlay(); }, TAKE_OVER_SECONDS);
}

// ---------------------------------------------------------------------------------------------
// Per frame

void Scene_BattleMode::updateScore()
{
    cBattleScores* scores = cBattleScores::getInstance();
    if (!scores->m_bHudDirty)
        return;
    gamekit::cGameKit::setObjectBitmapText(m_pLayout, "bmlScoreLeft",
        battleplayers::myName() + ": " + std::to_string(cBattleScores::getInstance()->m_iBattleScore));
    gamekit::cGameKit::setObjectBitmapText(m_pLayout, "bmlScoreRight",
        battleplayers::rivalName() + ": " + std::to_string(cBattleScores::getInstance()->m_iRivalScore));
    scores->m_bHudDirty = false;
}

void Scene_BattleMode::showConnectionError()
{
    const bool over = cProfiler::getInstance()->m_bBattleQuit;
    gamekit::cGameKit::setObjectBitmapText(
        m_pLayout, "bmlConnectionText", cUtils::getText(over ? "TXT_BATTLE_NOT_RESUMED" : "TXT_CONNECTION_RETRY_HINT"));
    gamekit::cGameKit::setObjectBitmapText(
        m_pLayout, "TXT_RETRY", cUtils::getText(over ? "TXT_SEE_RESULT" : "TXT_RETRY"));
    gamekit::cGameKit::setObjectLayoutVisible(m_pLayout, "pnConnectionError", true);
}

void Scene_BattleMode::onUpdate(float dt)
{
    if (m_pTransparent)
        m_motion.step(dt, *m_pTransparent);
    (void)dt;
    cProfiler* profile = cProfiler::getInstance();
    cKovalo& board = *m_pBoard;
    cGameUser* session = cGameUser::getInstance();
    if (session->takeLinkDropped())
        showConnectionError();
    // A resume that found the battle over raises only the quit flag when the server still knew
    // the room: the panel says so and leads to the result.
    if (profile->m_bBattleQuit && !m_bQuitNoticeShown) {
        m_bQuitNoticeShown = true;
        showConnectionError();
    }
    // While the link is down the clock, the lines and the socket client all wait.
    const cLinkState link = session->link();
    if (!link.connected)
        return;
    if (eng::ui::Widget* signal = find("imgSignal"))
        signal->setVisible(link.slow);
    if (gamekit::cGameKit::m_bShowIGM) {
        gamekit::cGameKit::m_bShowIGM = false;
        gamekit::cGameKit::setObjectLayoutVisible(m_pLayout, "pnIGM", true);
        return;
    }
    cBattleClock& clock = *cBattleClock::getInstance();
    clock.update(board.host());
    updateScore();
    gamekit::cGameKit::setObjectBitmapText(
        m_pLayout, "bmlTimer", std::to_string(clock.m_iBattleTime) + "/" + std::to_string(clock.m_iBattleTimeMax));
    if (auto* bar = find<eng::ui::LoadingBar>("processBar")) {
        const double share = clock.m_iBattleTimeMax != 0 ? double(clock.m_iBattleTime) / clock.m_iBattleTimeMax : 0.0;
        bar->setPercent(float(int(std::clamp(share * 100.0, 0.0, 100.0))));
    }
    if ((clock.m_iBattleState == 1 || clock.m_iBattleState == 2) && !board.m_pPath) {
        openScreen(screens::BATTLE_RESULT);
        return;
    }
    bool cleared = false;
    if (m_mine.tick()) {
        clearLines(TAG_LINE_MINE);
        cleared = true;
    }
    if (m_rival.tick()) {
        clearLines(TAG_LINE_RIVAL);
        cleared = true;
    }
    if (cleared)
        board.m_pPath = nullptr;
    cAppSession::current().frame(this);
}

// ---------------------------------------------------------------------------------------------
// Buttons and keys

void Scene_BattleMode::updateSoundButtonState()
{
    gamekit::cGameKit::setSoundButtons(m_pLayout);
}

bool Scene_BattleMode::onButton(const std::string& name)
{
    cProfiler* profile = cProfiler::getInstance();
    if (name == "btnPause") {
        // The battle goes on behind the panel.
        gamekit::cGameKit::setObjectLayoutVisible(m_pLayout, "pnIGM", true);
    } else if (name == "btnBack") {
        gamekit::cGameKit::setObjectLayoutVisible(m_pLayout, "pnIGM", false);
    } else if (name == "btnMusic") {
        gamekit::cGameKit::toggleMusic();
        updateSoundButtonState();
        return false;
    } else if (name == "btnSound") {
        gamekit::cGameKit::toggleSound();
        updateSoundButtonState();
        return false;
    } else if (name == "btnQuit" || name == "btnMenu") {
        cGameUser::getInstance()->handleBattleQuit();
        openScreen(screens::MAIN_MENU);
    } else if (name == "btnRetry") {
        if (profile->m_bBattleQuit) {
            openScreen(screens::BATTLE_RESULT);
        } else {
            gamekit::cGameKit::setObjectLayoutVisible(m_pLayout, "pnConnectionError", false);
            cBattleClock::getInstance()->m_iLastTick = cKovalo::nowMillis(); // the clock restarts its current second
            cGameUser::getInstance()->retryLink();
        }
    } else if (name == "btnCheatHint") {
        activeAutoPlay();
    }
    return true;
}

void Scene_BattleMode::onBackKey()
{
    const eng::ui::Widget* error = find("pnConnectionError");
    if (error && error->isVisible()) {
        cGameUser::getInstance()->handleBattleQuit();
        openScreen(screens::MAIN_MENU);
    } else if (eng::ui::Widget* pause = find("pnIGM")) {
        pause->setVisible(!pause->isVisible());
    }
    gamekit::cGameKit::playSoundFeedback();
}

// ---------------------------------------------------------------------------------------------
// The computer opponent and automatic play

std::optional<std::array<int, 4>> Scene_BattleMode::playHintPair(bool rival)
{
    cKovalo& board = *m_pBoard;
    // Only the hint pair that the dead-board test leaves matters here, not its answer.
    board.isEnd(board.m_arrMap);
    // Kept now: removing the pair runs the test again.
    const int col1 = board.m_iHintCol1, row1 = board.m_iHintRow1;
    const int col2 = board.m_iHintCol2, row2 = board.m_iHintRow2;
    if (cBattleClock::getInstance()->m_iBattleState != 0)
        return std::nullopt;
    const cPathPoint* path = board.checkGetPoint(col1, row1, col2, row2);
    if (!path)
        return std::nullopt;
    std::array<int, 8> points{};
    for (int i = 0; i < std::min(board.m_iPathCount, 4); ++i) {
        points[std::size_t(2 * i)] = path[i].m_iCol;
        points[std::size_t(2 * i + 1)] = path[i].m_iRow;
    }
    applyOpponentPair(row1, col1, row2, col2, points[0], points[1], points[2], points[3], points[4], points[5],
        points[6], points[7], rival);
    return std::array<int, 4>{row1, col1, row2, col2};
}

void Scene_BattleMode::activeBotAutoPlay()
{
    cKovalo& board = *m_pBoard;
    // The rhythm goes on whatever happens to this move; the chain ends with the scene.
    const float delay
        = botpace::nextDelay(board.board().rule(), cBattleScores::getInstance()->m_fBotBudget, board.board().removed());
    scheduleOnce([this] { activeBotAutoPlay(); }, delay);
    if (!cGameUser::getInstance()->link().connected)
        return;
    if (!playHintPair(true))
        return;
    // The computer's pairs never go to the server: its score exists on this device only.
    cBattleScores::getInstance()->m_iRivalScore += 2;
    cBattleScores::getInstance()->m_bHudDirty = true;
}

// Plays a suggested pair for this player and books itself again 2 seconds later, starting with the
// press of btnCheatHint. Booking comes first, so a round without a playable pair does not end the
// chain.
void Scene_BattleMode::activeAutoPlay()
{
    scheduleOnce([this] { activeAutoPlay(); }, 2.0f);
    const auto pair = playHintPair(false);
    if (!pair)
        return;
    // Sent like a touched pair, which also counts it when the computer plays the other side.
    sendTurn((*pair)[0], (*pair)[1], (*pair)[2], (*pair)[3]);
    // Leaves no recorded pair behind that sendPair could send a second time after the next touch.
    m_pBoard->setSelectCards(-1, -1, -1, -1);
}
