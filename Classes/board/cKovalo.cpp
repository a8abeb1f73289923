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

// Stands in when no host is set, so m_pHost is never null and is called without a test.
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
    // The host must be read before the destructor runs, because the new object starts with the
    // default host.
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
    // The delegated constructor has already pointed m_arrMap at the cells of m_board. Assigning
    // into m_board keeps it at the same address, so those pointers stay valid.
    m_board = cBoard::drawingFromProcess();
    dealLevel(1);
    isEnd(m_arrMap);
    m_bHintShown = false;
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

// Adds in 64 bits and clamps to the int range: 2147483640 + 10 gives 2147483647 instead of
// overflowing.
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
    // Subtracting as unsigned survives the wrap of the counter: from stamp 0xFFFFFF00 to
    // 0x00000100 gives 512 ms. Spans of 2^31 ms or more come out negative.
    return static_cast<int>(static_cast<uint32_t>(nowMillis()) - static_cast<uint32_t>(stamp));
}

// --- Level setup -----------------------------------------------------------------------------

int cKovalo::levelKinds(int level)
{
    return cBoard::levelKinds(level);
}

// Drops everything that refers to the previous board. It clears selection coordinates but does not
// touch the cells' states, so callers fill the board afterwards.
void cKovalo::resetSelectionAndLines()
{
    m_iSel1Col = m_iSel1Row = m_iSel2Col = m_iSel2Row = -1;
    m_board.setRemoved(0);
    m_pPath = nullptr;
    m_iPathCount = 0;
    m_touchTake.reset();
}

int cKovalo::dealLevel(int level)
{
    m_bBattle = false;
    // A damaged saved level below 1 would have no level band; it starts over like level 41.
    const int dealt = level > LEVEL_COUNT || level < 1 ? 1 : level;
    resetSelectionAndLines();

    m_board.deal(dealt);
    setHint(m_board.hint());
    // Returns the level really dealt, which differs from the one asked for when that is out of
    // range: 41 returns 1.
    return dealt;
}

bool cKovalo::setNewBattleGame(std::span<const uint8_t> map, int rule)
{
    // Tested before any member changes, so a refused map leaves the current game, its mode and its
    // selection intact.
    if (map.size() < static_cast<size_t>(MAP_BYTES)) {
        eng::logOnce("board.battle-map-short", eng::LogLevel::Warn,
            "battle board map of " + std::to_string(map.size())
                + " bytes refused (448 expected); the board is left as it was");
        return false;
    }
    m_bBattle = true;
    m_board.setRule(rule);
    resetSelectionAndLines();
    loadArrayMap(map);
    return true;
}

bool cKovalo::loadArrayMap(std::span<const uint8_t> map)
{
    return m_board.loadMap(map);
}

// The parameter is ignored, here and in the other methods that take a BoardMap: they work on
// m_board, whose cells m_arrMap points to.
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
    // The points are written into the m_path member, so the returned pointer shows this path only
    // until the next search or tested pair overwrites it.
    m_iPathCount = m_board.path({{row1, col1}, {row2, col2}}, m_path);
    return m_iPathCount == 0 ? nullptr : m_path.data();
}

// Takes column before row, while checkPath takes row before column. A column of -1 means nothing
// is selected.
cPathPoint* cKovalo::checkGetPoint(int col1, int row1, int col2, int row2)
{
    if (col1 == -1 || col2 == -1)
        return nullptr;
    return checkPath(m_arrMap, row1, col1, row2, col2);
}

// --- Hints and reshuffle ---------------------------------------------------------------------

void cKovalo::setHint(const std::optional<cPair>& hint)
{
    // Without a pair the old hint stays in the fields, so they are meaningful only after a search
    // that found one.
    if (!hint)
        return;
    m_iHintCol1 = hint->first.col;
    m_iHintRow1 = hint->first.row;
    m_iHintCol2 = hint->second.col;
    m_iHintRow2 = hint->second.row;
}

// Besides answering, a found partner replaces the stored hint.
bool cKovalo::findTwin(const BoardMap& board, int row, int col)
{
    (void)board;
    const std::optional<cCellAt> partner = m_board.partnerOf({row, col});
    if (partner)
        setHint(cPair{{row, col}, *partner});
    return partner.has_value();
}

// True when no pair can be joined. Otherwise the pair found becomes the stored hint; hasMove asks
// without changing the hint.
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

// Runs one touch through selection and, once two tiles are selected, through the board's take. The
// outcome stays in m_touchTake for the caller until the next touch.
bool cKovalo::onTouchBegan(cCellAt touched)
{
    m_touchTake.reset();
    const int col = touched.col;
    const int row = touched.row;
    m_iTouchCol = col;
    m_iTouchRow = row;
    // Only the upper bounds are refused here. A negative position passes, fails the test further
    // down and returns true without selecting anything.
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
        // Copied because clearSelection resets the members before the coordinates are last used.
        const int c1 = m_iSel1Col, r1 = m_iSel1Row, c2 = m_iSel2Col, r2 = m_iSel2Row;
        const bool bot = m_bBattle && m_pHost->isBotOpponent();
        cTakeRules rules;
        // In a battle against a player who is not a bot, a dead board is not reshuffled here; in
        // the campaign and against a bot it is.
        rules.reshuffleDead = !m_bBattle || bot;
        const cTake& take = m_touchTake.emplace(m_board.take({{r1, c1}, {r2, c2}}, rules));
        m_iPathCount = take.pathCount;
        m_path = take.path;
        // Points into the board's own copy of the path, since m_touchTake is emptied by the next
        // touch. A wrong pair leaves no path to show.
        m_pPath = take.taken ? m_path.data() : nullptr;
        setHint(take.hint);
        if (take.taken) {
            // Only a taken pair is stored, so m_iPair* keeps the last removed pair through later
            // wrong ones, as cDailyGame::notePair expects.
            setSelectCards(c1, r1, c2, r2);
            clearSelection();
            m_pHost->playSound("sounds/sfxEat.wav");
            m_bHintShown = false;
        } else {
            // A refused pair goes back to plain tiles; without this both would stay marked as
            // selected while no selection holds them.
            unselect(c1, r1);
            unselect(c2, r2);
            clearSelection();
            m_pHost->playSound("sounds/sfxWrong.wav");
        }

        // isEnd comes last because it searches the board and may replace the hint; it runs only
        // when the earlier tests leave the question open.
        if (!take.cleared && !take.taken && !take.reshuffled && rules.reshuffleDead && isEnd(m_arrMap)) {
            // A dead board (one restored so, or one no reshuffle could mend) is reshuffled
            // after a wrong pair too.
            m_board.reshuffle();
            setHint(m_board.hint());
            // Set on the stored take so that callers see this reshuffle like one made by take
            // itself; cDailyGame::applyTouch charges a life for it.
            m_touchTake->reshuffled = true;
        }
    }

    // One sound per selecting touch: the second tile has already played the sound for a taken or a
    // wrong pair.
    if (newSelection && !pairTested)
        m_pHost->playSound("sounds/sfxSelectCard.wav");
    return true;
}
