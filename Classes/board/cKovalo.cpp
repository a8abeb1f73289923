// The board engine's rules: deal, battle maps, path search, hints, reshuffle, shifts and play.
#include "board/cKovalo.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

namespace {

cKovaloHost g_defaultHost;

} // namespace

cKovalo* cKovalo::getInstance()
{
    static cKovalo instance;
    return &instance;
}

void cKovalo::resetInstance()
{
    cKovalo* board = getInstance();
    cKovaloHost* host = board->m_pHost;
    // Made again in place: the object keeps its address, so everything holding the singleton
    // (the saved-progress store, the screens) sees the fresh one.
    board->~cKovalo();
    new (board) cKovalo();
    board->setHost(host);
}

cKovalo::cKovalo()
    : cKovalo(cRand48())
{
    m_board = cBoard::drawingFromProcess();
    setNewGame();
    isEnd(m_arrMap);
    m_bHintShown = false;
    m_bContinue = false;
    m_bBattle = false;
}

cKovalo::cKovalo(cRand48 generator)
    : m_pHost(&g_defaultHost)
    , m_board(generator)
{
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c)
            m_arrMap[r][c] = &m_board.at(r, c);
}

void cKovalo::setHost(cKovaloHost* host)
{
    m_pHost = host ? host : &g_defaultHost;
}

int cKovalo::addSaturated(int a, int b)
{
    return static_cast<int>(
        std::clamp<int64_t>(int64_t(a) + b, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

int cKovalo::nowMillis()
{
    // The game's time fields are 32-bit; only differences are used, taken modulo 2^32.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(eng::clock().nowMillis())));
}

int cKovalo::millisSince(int stamp)
{
    return static_cast<int>(static_cast<uint32_t>(nowMillis()) - static_cast<uint32_t>(stamp));
}

// --- Level setup -----------------------------------------------------------------------------

int cKovalo::levelSeconds(int level)
{
    return cBoard::levelSeconds(level);
}

int cKovalo::levelKinds(int level)
{
    return cBoard::levelKinds(level);
}

void cKovalo::resetSelectionAndLines()
{
    m_iSel1Col = m_iSel1Row = m_iSel2Col = m_iSel2Row = -1;
    m_board.setRemoved(0);
    m_pPath = nullptr;
    m_iPathCount = 0;
    m_touchTake.reset();
    m_bHudDirty = true;
}

void cKovalo::setNewGame()
{
    if (m_iGameState == 1) {
        if (m_iLevel % 2 == 0 && m_iLife <= 9)
            ++m_iLife;
        m_iLevel = addSaturated(m_iLevel, 1);
        m_iScore = addSaturated(m_iScore, m_iTime);
    } else {
        m_iLife = 10;
        m_iLevel = 1;
        m_iScore = 0;
        m_bContinue = false;
        m_bHintShown = false;
    }
    dealLevel(m_iLevel);
}

void cKovalo::dealLevel(int level)
{
    m_bBattle = false;
    const int now = nowMillis();
    m_iDealTime = m_iLastTick = m_iLastMatchTime = now;
    // A damaged saved level below 1 would have no level band; it starts over like level 41.
    m_iLevel = level > LEVEL_COUNT || level < 1 ? 1 : level;
    m_iTime = levelSeconds(m_iLevel);
    m_iGameState = 0;
    resetSelectionAndLines();

    m_board.deal(m_iLevel);
    setHint(m_board.hint());
}

void cKovalo::resetGame()
{
    m_iGameState = 0;
    setNewGame();
}

void cKovalo::restartLevel()
{
    dealLevel(m_iLevel);
    m_bHintShown = false;
    m_bContinue = true;
}

bool cKovalo::setNewBattleGame(std::span<const uint8_t> map, int rule, int seconds)
{
    if (map.size() < static_cast<size_t>(MAP_BYTES)) {
        eng::logOnce("board.battle-map-short", eng::LogLevel::Warn,
            "battle board map of " + std::to_string(map.size())
                + " bytes refused (448 expected); the board is left as it was");
        return false;
    }
    m_bBattle = true;
    const int now = nowMillis();
    m_iDealTime = m_iLastTick = m_iLastMatchTime = now;
    m_iLevel = rule;
    m_board.setRule(rule);
    m_iBattleState = 0;
    m_iBattleTime = m_iBattleTimeMax = seconds;
    resetSelectionAndLines();
    loadArrayMap(map);
    m_bHudDirty = true;
    return true;
}

bool cKovalo::loadArrayMap(std::span<const uint8_t> map)
{
    return m_board.loadMap(map);
}

bool cKovalo::isWin(const BoardMap& board) const
{
    (void)board;
    return m_board.isClear();
}

int cKovalo::countTiles() const
{
    return m_board.countTiles();
}

bool cKovalo::isBorder(int row, int col) const
{
    return cBoard::inRing(row, col);
}

int cKovalo::random(int a, int b)
{
    return m_board.random(a, b);
}

void cKovalo::swap(BoardMap& board, int row1, int col1, int row2, int col2)
{
    (void)board;
    m_board.swap(row1, col1, row2, col2);
}

// --- Connection rule -------------------------------------------------------------------------

cPathPoint* cKovalo::checkPath(const BoardMap& board, int row1, int col1, int row2, int col2)
{
    (void)board;
    m_iPathCount = m_board.path({{row1, col1}, {row2, col2}}, m_path);
    return m_iPathCount == 0 ? nullptr : m_path.data();
}

cPathPoint* cKovalo::checkGetPoint(int col1, int row1, int col2, int row2)
{
    if (m_iBattleState != 0 || col1 == -1 || col2 == -1)
        return nullptr;
    return checkPath(m_arrMap, row1, col1, row2, col2);
}

// --- Hints and reshuffle ---------------------------------------------------------------------

void cKovalo::setHint(const std::optional<cPair>& hint)
{
    if (!hint)
        return;
    m_iHintCol1 = hint->first.col;
    m_iHintRow1 = hint->first.row;
    m_iHintCol2 = hint->second.col;
    m_iHintRow2 = hint->second.row;
}

bool cKovalo::findTwin(const BoardMap& board, int row, int col)
{
    (void)board;
    const std::optional<cCellAt> partner = m_board.partnerOf({row, col});
    if (partner)
        setHint(cPair{{row, col}, *partner});
    return partner.has_value();
}

bool cKovalo::isEnd(const BoardMap& board)
{
    (void)board;
    const std::optional<cPair> hint = m_board.hint();
    setHint(hint);
    return !hint;
}

bool cKovalo::hasMove(const BoardMap& board)
{
    (void)board;
    return !m_board.isDead();
}

bool cKovalo::reshuffle()
{
    return m_board.reshuffle();
}

// --- Slides ------------------------------------------------------------------------------------

void cKovalo::slide(int rule)
{
    m_board.slide(cBoard::slideOf(rule));
}

// --- Rules of play ---------------------------------------------------------------------------

void cKovalo::clearSelection()
{
    m_iSel1Col = m_iSel1Row = m_iSel2Col = m_iSel2Row = -1;
}

void cKovalo::setSelectCards(int col1, int row1, int col2, int row2)
{
    m_iPairCol1 = col1;
    m_iPairRow1 = row1;
    m_iPairCol2 = col2;
    m_iPairRow2 = row2;
}

bool cKovalo::onTouchBegan(cCellAt touched)
{
    m_touchTake.reset();
    const int col = touched.col;
    const int row = touched.row;
    m_iTouchCol = col;
    m_iTouchRow = row;
    if (col >= COLS || row >= ROWS)
        return false;

    auto unselect = [&](int c, int r) {
        if (c >= 0 && r >= 0)
            m_arrMap[r][c]->m_iState = cCell::STATE_TILE;
    };

    bool newSelection = false;
    if (col >= 0 && row >= 0 && m_arrMap[row][col]->isOccupied()) {
        cCell& cell = *m_arrMap[row][col];
        if (cell.m_iState == cCell::STATE_SELECTED) {
            unselect(m_iSel1Col, m_iSel1Row);
            unselect(m_iSel2Col, m_iSel2Row);
            // A tile restored selected from a saved board is in no selection; touching it frees
            // it instead of leaving it stuck.
            cell.m_iState = cCell::STATE_TILE;
            clearSelection();
        } else {
            if (m_iSel1Col != -1 && m_iSel2Col != -1) {
                unselect(m_iSel1Col, m_iSel1Row);
                unselect(m_iSel2Col, m_iSel2Row);
                clearSelection();
            }
            cell.m_iState = cCell::STATE_SELECTED;
            if (m_iSel1Col == -1) {
                m_iSel1Col = col;
                m_iSel1Row = row;
            } else {
                m_iSel2Col = col;
                m_iSel2Row = row;
            }
            newSelection = true;
        }
    }

    bool pairTested = false;
    if (m_iSel1Col != -1 && m_iSel2Col != -1) {
        pairTested = true;
        const int c1 = m_iSel1Col, r1 = m_iSel1Row, c2 = m_iSel2Col, r2 = m_iSel2Row;
        const bool bot = m_bBattle && m_pHost->isBotOpponent();
        m_board.setRule(m_iLevel);
        cTakeRules rules;
        rules.reshuffleDead = !m_bBattle || bot;
        const cTake& take = m_touchTake.emplace(m_board.take({{r1, c1}, {r2, c2}}, rules));
        m_iPathCount = take.pathCount;
        m_path = take.path;
        m_pPath = take.taken ? m_path.data() : nullptr;
        setHint(take.hint);
        if (take.taken) {
            setSelectCards(c1, r1, c2, r2);
            clearSelection();
            m_pHost->playSound("sounds/sfxEat.wav");
            if (!m_bBattle)
                m_iScore = addSaturated(m_iScore, 10);
            m_bHudDirty = true;
            m_bHintShown = false;
            if (!m_bBattle)
                m_bContinue = true;
        } else {
            unselect(c1, r1);
            unselect(c2, r2);
            clearSelection();
            m_pHost->playSound("sounds/sfxWrong.wav");
        }

        if (take.cleared) {
            if (!m_bBattle)
                m_iGameState = 1;
            else if (bot)
                m_iBattleState = 1;
        } else if (take.reshuffled || (!take.taken && rules.reshuffleDead && isEnd(m_arrMap))) {
            // A dead board (one restored so, or one no reshuffle could mend) is reshuffled
            // after a wrong pair too.
            if (!take.taken) {
                m_board.reshuffle();
                setHint(m_board.hint());
            }
            m_iLife = addSaturated(m_iLife, -1);
            m_pHost->playSound("sounds/sfxLoseLife.wav");
            m_bHudDirty = true;
        }
    }

    if (newSelection && !pairTested)
        m_pHost->playSound("sounds/sfxSelectCard.wav");
    return true;
}

void cKovalo::update()
{
    const int elapsed = millisSince(m_iLastTick);
    if (elapsed >= 1000) {
        // The time left comes from the settings or from the server; a damaged value at the
        // bottom of the int range stays there instead of overflowing (the level is lost anyway).
        const auto countDown = [](int& seconds) {
            if (seconds > std::numeric_limits<int>::min())
                --seconds;
        };
        if (!m_bBattle) {
            countDown(m_iTime);
            if (m_iTime >= 1 && m_iTime <= 10)
                m_pHost->playSound("sounds/sfxTimer.wav");
            if (m_iTime <= 0)
                m_iGameState = 2;
        } else {
            countDown(m_iBattleTime);
            if (m_iBattleTime >= 1 && m_iBattleTime <= 10)
                m_pHost->playSound("sounds/sfxTimer.wav");
            if (m_iBattleTime <= 0)
                m_iBattleState = 2;
        }
        // The rest of the frame counts toward the next second, so that the seconds are as long
        // as the server's. A frame two seconds late (the loop stood still) counts one second and
        // the next starts afresh.
        m_iLastTick = elapsed < 2000 ? static_cast<int>(static_cast<uint32_t>(m_iLastTick) + 1000u) : nowMillis();
    }
    if (!m_bBattle && m_iLife < 0)
        m_iGameState = 2;
}

void cKovalo::useTimeItem()
{
    // Only the forty levels have a band to refill to; above them the time stays as it is.
    if (m_iLevel < 1 || m_iLevel > LEVEL_COUNT)
        return;
    m_iTime = levelSeconds(m_iLevel);
}
