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

/// lrand48 is one generator for the whole process, so one flag says whether it was seeded.
bool g_bSeeded = false;

constexpr int DIRECTIONS = 4;
/// Steps on the padded snapshot in the fixed order right, left, up, down.
constexpr int PAD_STEP[DIRECTIONS] = {1, -1, 16, -16};
/// The same directions as (row, column) steps on the board.
constexpr int DIR_ROW[DIRECTIONS] = {0, 0, 1, -1};
constexpr int DIR_COL[DIRECTIONS] = {1, -1, 0, 0};

/// A dead board that is still dead after this many reshuffles is beyond what the random
/// reshuffle can mend (its tiles can only be exchanged among equal kinds); a live board needs
/// one round almost always, a handful on small boards.
constexpr int MAX_RESHUFFLE_ROUNDS = 1000;

constexpr int padIndex(int row, int col)
{
    return (row + 1) * 16 + (col + 1);
}

/// The shuffle of a deal: 10000 rounds of four draws below 10000 (`draw4`), each round
/// exchanging the kinds of the cells (a mod 7, b mod 13) and (c mod 7, d mod 13) unless one of
/// them lies in the ring. Rows 0..6 and columns 0..12 meet the ring only in row 0 or column 0.
template <typename Draw4> void shuffleKinds(cKovalo::BoardMap& board, Draw4 draw4)
{
    for (int round = 0; round < 10000; ++round) {
        int v[4];
        draw4(v);
        const int r1 = v[0] % (cKovalo::ROWS - 1), c1 = v[1] % (cKovalo::COLS - 1);
        const int r2 = v[2] % (cKovalo::ROWS - 1), c2 = v[3] % (cKovalo::COLS - 1);
        // Which rounds meet the ring is as random as the draws: such a round exchanges a cell
        // with itself instead of jumping over the exchange.
        const bool ring = (r1 == 0) | (c1 == 0) | (r2 == 0) | (c2 == 0);
        cCell& x = *board[r1][c1];
        cCell& y = *board[ring ? r1 : r2][ring ? c1 : c2];
        const int t = x.m_iType;
        x.m_iType = y.m_iType;
        y.m_iType = t;
    }
}
constexpr int padRow(int index)
{
    return index / 16 - 1;
}
constexpr int padCol(int index)
{
    return index % 16 - 1;
}

} // namespace

static_assert(cKovalo::COLS + 2 == 16, "the padded snapshot is 16 cells wide");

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
    m_bOwnGenerator = false;
    setNewGame();
    isEnd(m_arrMap);
    m_bHintShown = false;
    m_bContinue = false;
    m_bBattle = false;
}

cKovalo::cKovalo(cRand48 generator)
    : m_pHost(&g_defaultHost)
    , m_bOwnGenerator(true)
    , m_generator(generator)
{
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c) {
            cCell& cell = m_cells[static_cast<size_t>(r * COLS + c)];
            cell = cCell(0, 0, r, c);
            m_arrMap[r][c] = &cell;
        }
    m_occ.fill(2);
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
    if (level < 1)
        return 0;
    if (level > LEVEL_COUNT)
        return 120; // a battle's rule number, or a level past the last
    static constexpr int SECONDS[5] = {120, 150, 180, 210, 240};
    return SECONDS[(level - 1) / 8];
}

int cKovalo::levelKinds(int level)
{
    if (level < 1 || level > LEVEL_COUNT)
        return 0;
    static constexpr int KINDS[5] = {14, 18, 24, 30, 36};
    return KINDS[(level - 1) / 8];
}

void cKovalo::placeOnScreen()
{
    const cKovaloHost::Size size = m_pHost->visibleSize();
    const int w = static_cast<int>(size.width);
    const int h = static_cast<int>(size.height);
    m_iOriginY = ((h - CELL_SIZE * m_iRows) >> 1) + 15;
    m_iOriginX = (w - CELL_SIZE * m_iCols) >> 1;
}

void cKovalo::resetSelectionAndLines()
{
    placeOnScreen();

    m_iSel1Col = m_iSel1Row = m_iSel2Col = m_iSel2Row = -1;
    m_iSel1X = m_iSel1Y = m_iSel2X = m_iSel2Y = -1;
    m_iRemoved = 0;
    m_pPath = nullptr;
    m_iPathCount = 0;
    m_bLineA = {};
    m_bLineB = {};
    m_bGone1 = m_bGone2 = false;
    m_bSel1Shown = m_bSel2Shown = false;
    m_bHudDirty = true;
}

void cKovalo::setNewGame()
{
    m_bBattle = false;
    const int now = nowMillis();
    m_iDealTime = m_iLastTick = m_iLastMatchTime = now;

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
    // A damaged saved level below 1 would have no level band; it starts over like level 41.
    if (m_iLevel > LEVEL_COUNT || m_iLevel < 1)
        m_iLevel = 1;
    m_iTime = levelSeconds(m_iLevel);
    m_iGameState = 0;
    m_fBotBudget = {32.4f, 46.8f, 61.2f};
    resetSelectionAndLines();

    const int kinds = levelKinds(m_iLevel);
    int kind = 0;
    for (int r = 0; r < m_iRows; ++r) {
        for (int c = 0; c < m_iCols;) {
            if (isBorder(r, c)) {
                m_arrMap[r][c]->m_iState = cCell::STATE_EMPTY;
                ++c;
                continue;
            }
            for (int k = 0; k < 2; ++k) {
                m_arrMap[r][c + k]->m_iType = kind;
                m_arrMap[r][c + k]->m_iState = cCell::STATE_TILE;
            }
            c += 2;
            if (++kind == kinds)
                kind = 0;
        }
    }

    if (m_bOwnGenerator) {
        // The board's own generator, held in a local while the 40000 draws run.
        cRand48 generator = m_generator;
        shuffleKinds(m_arrMap, [&generator](int out[4]) {
            long values[4];
            generator.next4(values);
            // The values are below 2^31: 32-bit remainders give the same.
            for (int i = 0; i < 4; ++i)
                out[i] = static_cast<int>(static_cast<uint32_t>(values[i]) % 10000u);
        });
        m_generator = generator;
    } else {
        shuffleKinds(m_arrMap, [this](int out[4]) {
            for (int i = 0; i < 4; ++i)
                out[i] = random(0, 10000);
        });
    }

    // A deal without a single joinable pair would leave the player stuck (and the hint fields
    // on the previous board), so such a deal is reshuffled at once, free of charge. Deals that
    // have a move keep their draw sequence untouched.
    if (isEnd(m_arrMap))
        repairMatrix(m_arrMap);
}

void cKovalo::resetGame()
{
    m_iGameState = 0;
    setNewGame();
}

void cKovalo::restartLevel()
{
    // After a won level setNewGame deals the level after m_iLevel, adds the time left to the
    // score and on an even level a life: asked for the level before this one with no time left
    // it deals this one again, and the life it may add is taken back.
    const int life = m_iLife, score = m_iScore;
    m_iGameState = 1;
    m_iLevel = addSaturated(m_iLevel, -1);
    m_iTime = 0;
    setNewGame();
    m_iLife = life;
    m_iScore = score;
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
    m_iBattleScore = m_iRivalScore = 0;
    m_iLevel = rule;
    m_iBattleState = 0;
    m_iBattleTime = m_iBattleTimeMax = seconds;
    m_fBotBudget = {32.4f, 46.8f, 61.2f};
    resetSelectionAndLines();
    loadArrayMap(map);
    m_bHudDirty = true;
    return true;
}

bool cKovalo::loadArrayMap(std::span<const uint8_t> map)
{
    if (map.size() < static_cast<size_t>(MAP_BYTES)) {
        eng::logOnce("board.map-short", eng::LogLevel::Warn,
            "board map of " + std::to_string(map.size())
                + " bytes refused (448 expected); the board is left as it was");
        return false;
    }
    size_t i = 0;
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c, i += 4) {
            cCell& cell = *m_arrMap[r][c];
            cell.m_iType = map[i];
            cell.m_iRow = map[i + 1];
            cell.m_iCol = map[i + 2];
            cell.m_iState = map[i + 3];
        }
    return true;
}

bool cKovalo::isWin(const BoardMap& board) const
{
    int empty = 0;
    for (int r = 1; r < m_iRows - 1; ++r)
        for (int c = 1; c < m_iCols - 1; ++c)
            if (board[r][c]->m_iState == cCell::STATE_EMPTY)
                ++empty;
    return empty == (m_iCols - 2) * (m_iRows - 2);
}

int cKovalo::countTiles() const
{
    int tiles = 0;
    for (int r = 1; r < m_iRows - 1; ++r)
        for (int c = 1; c < m_iCols - 1; ++c)
            if (m_arrMap[r][c]->isOccupied())
                ++tiles;
    return tiles;
}

bool cKovalo::isBorder(int row, int col) const
{
    return row == 0 || row == m_iRows - 1 || col == 0 || col == m_iCols - 1;
}

int cKovalo::random(int a, int b)
{
    if (m_bOwnGenerator) {
        if (b <= a)
            return a;
        return a + static_cast<int>(m_generator.next() % (b - a));
    }
    if (!g_bSeeded) {
        srand48(static_cast<long>(eng::clock().wallSeconds()));
        g_bSeeded = true;
    }
    if (b <= a)
        return a;
    return a + static_cast<int>(lrand48() % (b - a));
}

void cKovalo::swap(BoardMap& board, int row1, int col1, int row2, int col2)
{
    cCell& x = *board[row1][col1];
    cCell& y = *board[row2][col2];
    const int type = x.m_iType, state = x.m_iState;
    x.m_iType = y.m_iType;
    x.m_iState = y.m_iState;
    y.m_iType = type;
    y.m_iState = state;
}

// --- Connection rule -------------------------------------------------------------------------

void cKovalo::takeSnapshot(const BoardMap& board)
{
    // The margin around the grid was marked "outside" once, at creation.
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c) {
            const cCell& cell = *board[r][c];
            const int p = padIndex(r, c);
            m_occ[p] = cell.isOccupied() ? 1 : 0;
            m_kind[p] = cell.m_iType;
        }
}

void cKovalo::takeRays()
{
    // For every grid cell, the first cell in each direction that is not empty: a tile, or the
    // margin outside the grid. A ray sent from the cell stops exactly there.
    for (int r = 0; r < ROWS; ++r) {
        int right = padIndex(r, COLS), left = padIndex(r, -1);
        for (int c = COLS - 1, c2 = 0; c >= 0; --c, ++c2) {
            const int i = padIndex(r, c), j = padIndex(r, c2);
            m_next[0][i] = static_cast<uint8_t>(right);
            if (m_occ[i] != 0)
                right = i;
            m_next[1][j] = static_cast<uint8_t>(left);
            if (m_occ[j] != 0)
                left = j;
        }
    }
    for (int c = 0; c < COLS; ++c) {
        int up = padIndex(ROWS, c), down = padIndex(-1, c);
        for (int r = ROWS - 1, r2 = 0; r >= 0; --r, ++r2) {
            const int i = padIndex(r, c), j = padIndex(r2, c);
            m_next[2][i] = static_cast<uint8_t>(up);
            if (m_occ[i] != 0)
                up = i;
            m_next[3][j] = static_cast<uint8_t>(down);
            if (m_occ[j] != 0)
                down = j;
        }
    }
}

int cKovalo::partnerSeenFrom(int cell, int start) const
{
    // The rays of one cell advance in lock-step, so the nearest contact wins and, at equal
    // distance, the first direction in the order right, left, up, down.
    const int kind = m_kind[start];
    int best = -1, bestDistance = 1 << 30;
    for (int d = 0; d < DIRECTIONS; ++d) {
        const int hit = m_next[d][cell];
        if (m_occ[hit] != 1 || m_kind[hit] != kind || hit == start)
            continue;
        const int distance = (hit - cell) / PAD_STEP[d];
        if (distance < bestDistance) {
            bestDistance = distance;
            best = hit;
        }
    }
    return best;
}

int cKovalo::search(int start, int target)
{
    // The search is the breadth-first one with lock-step rays: cells are queued in the order
    // the rays reach them, and the first cell taken from the queue whose ray meets the target
    // (or a partner) decides the path. Whether a cell's rays meet it is known when the cell is
    // queued (from the target's own rays, or from the ray table), so the first queued cell
    // that sees it is the answer: every cell queued before it sees nothing. Cells with two
    // segments therefore never need to send rays, which is where a plain search spends its time.
    m_parent.fill(UNREACHED);
    m_parent[start] = START;
    m_segments[start] = 0;
    if (target >= 0) {
        m_visible.fill(0);
        bool startSees = false;
        for (int d = 0; d < DIRECTIONS; ++d) {
            int q = target + PAD_STEP[d];
            for (; m_occ[q] == 0; q += PAD_STEP[d])
                m_visible[q] = 1;
            startSees = startSees || q == start;
        }
        if (startSees) {
            m_parent[target] = static_cast<uint8_t>(start);
            return target;
        }
    } else {
        const int partner = partnerSeenFrom(start, start);
        if (partner >= 0) {
            m_parent[partner] = static_cast<uint8_t>(start);
            return partner;
        }
    }

    m_queue[0] = static_cast<uint8_t>(start);
    int head = 0, tail = 0;
    while (head <= tail) {
        const int p = m_queue[head++];
        const int8_t seg = m_segments[p];
        if (seg == 2)
            break; // cells with two segments queue nothing, and none of them sees
        int ray[DIRECTIONS] = {p, p, p, p};
        unsigned active = 0xf;
        while (active) {
            for (int d = 0; d < DIRECTIONS; ++d) {
                if (!(active & (1u << d)))
                    continue;
                const int q = ray[d] += PAD_STEP[d];
                if (m_occ[q] != 0) {
                    active &= ~(1u << d);
                    continue;
                }
                if (m_parent[q] != UNREACHED)
                    continue;
                m_queue[++tail] = static_cast<uint8_t>(q);
                m_parent[q] = static_cast<uint8_t>(p);
                m_segments[q] = static_cast<int8_t>(seg + 1);
                if (target >= 0) {
                    if (m_visible[q]) {
                        m_parent[target] = static_cast<uint8_t>(q);
                        return target;
                    }
                } else if (const int partner = partnerSeenFrom(q, start); partner >= 0) {
                    m_parent[partner] = static_cast<uint8_t>(q);
                    return partner;
                }
            }
        }
    }
    return -1;
}

cPathPoint* cKovalo::createArrayList(int target)
{
    m_path.fill(cPathPoint{});
    int n = 0;
    for (int cell = target;; cell = m_parent[cell]) {
        m_path[static_cast<size_t>(n++)] = cPathPoint{padCol(cell), padRow(cell)};
        if (m_parent[cell] == START)
            break;
    }
    m_iPathCount = n;
    return m_path.data();
}

cPathPoint* cKovalo::checkPath(const BoardMap& board, int row1, int col1, int row2, int col2)
{
    m_iPathCount = 0;
    // Positions come from touches, peers and the server: off the grid is simply no path.
    if (!myInside(row1, col1) || !myInside(row2, col2))
        return nullptr;
    if (row1 == row2 && col1 == col2)
        return nullptr;
    const cCell& a = *board[row1][col1];
    const cCell& b = *board[row2][col2];
    if (!a.isOccupied() || !b.isOccupied() || a.m_iType != b.m_iType)
        return nullptr;
    takeSnapshot(board);
    const int target = search(padIndex(row1, col1), padIndex(row2, col2));
    return target < 0 ? nullptr : createArrayList(target);
}

cPathPoint* cKovalo::checkGetPoint(int col1, int row1, int col2, int row2)
{
    if (m_iBattleState != 0 || col1 == -1 || col2 == -1)
        return nullptr;
    return checkPath(m_arrMap, row1, col1, row2, col2);
}

void cKovalo::resetLines(int owner)
{
    if (owner == LINE_TAG_MINE) {
        m_bLineA = {};
        m_iLineTickA = 0;
    } else {
        m_bLineB = {};
        m_iLineTickB = 0;
    }
}

void cKovalo::setLines(const cPathPoint* path, bool isOpponent)
{
    if (path == m_path.data()) {
        setLines(path, m_iPathCount, isOpponent);
        return;
    }
    // A path from elsewhere carries four points with (0, 0) for a missing one.
    int count = 0;
    while (path && count < 4 && (path[count].m_iCol != 0 || path[count].m_iRow != 0))
        ++count;
    setLines(path, count, isOpponent);
}

void cKovalo::setLines(const cPathPoint* path, int count, bool isOpponent)
{
    std::array<bool, 3>& flags = isOpponent ? m_bLineB : m_bLineA;
    // The length decides which segments exist: on a battle map with tiles in the ring a path
    // can turn at the ring corner (0, 0), so that point is a real one.
    if (!path)
        count = 0;
    const int top = m_iRows - 1, right = m_iCols - 1, off = m_iLineOffset;
    for (int k = 0; k < 3; ++k) {
        const bool present = k + 1 < count;
        flags[k] = present;
        if (!present)
            continue;
        int dx = 0, dy = 0;
        if (k == 1) {
            const cPathPoint& p = path[1];
            const cPathPoint& q = path[2];
            if (p.m_iRow == 0 && q.m_iRow == 0)
                dy = off;
            if (p.m_iRow == top && q.m_iRow == top)
                dy = -off;
            if (p.m_iCol == right && q.m_iCol == right)
                dx = -off;
            if (p.m_iCol == 0 && q.m_iCol == 0)
                dx = off;
        } else {
            const cPathPoint& p = path[k == 0 ? 1 : 2];
            if (p.m_iRow == 0)
                dy = off;
            if (p.m_iRow == top)
                dy = -off;
            if (p.m_iCol == right)
                dx = -off;
            if (p.m_iCol == 0)
                dx = off;
        }
        m_iSegDX[k] = dx;
        m_iSegDY[k] = dy;
    }
}

// --- Hints and reshuffle ---------------------------------------------------------------------

bool cKovalo::findTwinInSnapshot(int row, int col)
{
    const int start = padIndex(row, col);
    if (m_occ[start] != 1)
        return false;
    const int partner = search(start, -1);
    if (partner < 0)
        return false;
    m_iHintCol1 = col;
    m_iHintRow1 = row;
    m_iHintCol2 = padCol(partner);
    m_iHintRow2 = padRow(partner);
    return true;
}

bool cKovalo::findTwin(const BoardMap& board, int row, int col)
{
    if (!myInside(row, col))
        return false;
    takeSnapshot(board);
    takeRays();
    return findTwinInSnapshot(row, col);
}

bool cKovalo::joinable(int a, int b) const
{
    // A path of at most three segments is vertical-horizontal-vertical or
    // horizontal-vertical-horizontal once segments of no length are allowed. So two tiles are
    // joined exactly when some row lies in both tiles' vertical spans (the cells their up and
    // down rays cross) and is clear between the two columns, or some column lies in both
    // horizontal spans and is clear between the two rows.
    const int rowA = a / 16, colA = a % 16, rowB = b / 16, colB = b % 16;
    const int rowLo = std::max(m_next[3][a], m_next[3][b]) / 16 + 1;
    const int rowHi = std::min(m_next[2][a], m_next[2][b]) / 16 - 1;
    if (rowLo <= rowHi) {
        if (colA == colB)
            return true; // the spans meet, so the column between the two is clear
        const int left = std::min(colA, colB), right = std::max(colA, colB);
        for (int y = rowLo; y <= rowHi; ++y)
            if (m_next[0][y * 16 + left] >= y * 16 + right)
                return true;
    }
    const int colLo = std::max(m_next[1][a] % 16, m_next[1][b] % 16) + 1;
    const int colHi = std::min(m_next[0][a] % 16, m_next[0][b] % 16) - 1;
    if (colLo <= colHi) {
        if (rowA == rowB)
            return true;
        const int low = std::min(rowA, rowB), high = std::max(rowA, rowB);
        for (int x = colLo; x <= colHi; ++x)
            if (m_next[2][low * 16 + x] >= high * 16 + x)
                return true;
    }
    return false;
}

int cKovalo::firstStartWithPartner(const BoardMap& board)
{
    takeSnapshot(board);
    takeRays();
    // The hint is the first playing tile in row order that has a partner, with the partner its
    // search finds. Pairs are tested directly and each once, the later tile after the earlier:
    // a tile's partner earlier in the list would have been found first. Tiles in the ring
    // (battle maps) come last, as they are partners but never starts.
    int count = 0;
    const auto list = [&](bool ring) {
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < COLS; ++c) {
                const int p = padIndex(r, c);
                const bool inRing = r == 0 || c == 0 || r == ROWS - 1 || c == COLS - 1;
                if (m_occ[p] == 1 && inRing == ring) {
                    m_tiles[count] = static_cast<uint8_t>(p);
                    m_tileKinds[count++] = m_kind[p];
                }
            }
    };
    list(false);
    const int starts = count;
    list(true);
    for (int i = 0; i < starts; ++i) {
        const int kind = m_tileKinds[i];
        for (int j = i + 1; j < count; ++j)
            if (m_tileKinds[j] == kind && joinable(m_tiles[i], m_tiles[j]))
                return m_tiles[i];
    }
    return -1;
}

bool cKovalo::isEnd(const BoardMap& board)
{
    const int start = firstStartWithPartner(board);
    if (start < 0)
        return true;
    findTwinInSnapshot(padRow(start), padCol(start));
    return false;
}

bool cKovalo::hasMove(const BoardMap& board)
{
    return firstStartWithPartner(board) >= 0;
}

void cKovalo::reshuffleRound(BoardMap& board, int tileCount)
{
    if (m_iRemoved + 4 == PLAYING_CELLS && tileCount == 4) {
        for (int j = 0; j < 4; ++j) {
            m_fourRows[j] = m_tileRow[j];
            m_fourCols[j] = m_tileCol[j];
        }
        for (int j = 0; j < 3; ++j) {
            if (board[m_fourRows[j]][m_fourCols[j]]->m_iType != board[m_fourRows[j + 1]][m_fourCols[j + 1]]->m_iType) {
                swap(board, m_fourRows[j], m_fourCols[j], m_fourRows[j + 1], m_fourCols[j + 1]);
                break;
            }
        }
        return;
    }
    // Swaps keep the set of occupied cells, so the tiles listed once stay the tiles to visit.
    for (int i = 0; i < tileCount; ++i) {
        // A tile with no other tile in another row and column would draw for ever.
        if (!m_hasPartner[i])
            continue;
        const int row = m_tileRow[i], col = m_tileCol[i];
        int r2, c2;
        do {
            c2 = random(1, 13);
            r2 = random(1, 7);
        } while (!board[r2][c2]->isOccupied() || r2 == row || c2 == col);
        swap(board, row, col, r2, c2);
    }
}

bool cKovalo::forceLiveArrangement(BoardMap& board, int tileCount)
{
    for (int i = 0; i < tileCount; ++i)
        for (int j = i + 1; j < tileCount; ++j) {
            const int ri = m_tileRow[i], ci = m_tileCol[i], rj = m_tileRow[j], cj = m_tileCol[j];
            if (board[ri][ci]->m_iType == board[rj][cj]->m_iType)
                continue;
            swap(board, ri, ci, rj, cj);
            if (!isEnd(board))
                return true;
            swap(board, ri, ci, rj, cj);
        }
    return false;
}

bool cKovalo::repairMatrix(BoardMap& board)
{
    int tileCount = 0;
    for (int r = 1; r < m_iRows - 1; ++r)
        for (int c = 1; c < m_iCols - 1; ++c) {
            cCell& cell = *board[r][c];
            if (cell.m_iState == cCell::STATE_SELECTED)
                cell.m_iState = cCell::STATE_TILE;
            if (!cell.isOccupied())
                continue;
            m_tileRow[tileCount] = r;
            m_tileCol[tileCount] = c;
            ++tileCount;
        }

    bool anyPartner = false, anyEqualKinds = false;
    for (int i = 0; i < tileCount; ++i) {
        m_hasPartner[i] = 0;
        const int kind = board[m_tileRow[i]][m_tileCol[i]]->m_iType;
        for (int j = 0; j < tileCount; ++j) {
            if (m_tileRow[j] != m_tileRow[i] && m_tileCol[j] != m_tileCol[i])
                m_hasPartner[i] = 1;
            if (j > i && !anyEqualKinds && kind == board[m_tileRow[j]][m_tileCol[j]]->m_iType)
                anyEqualKinds = true;
        }
        anyPartner = anyPartner || m_hasPartner[i];
    }
    // Without two tiles of one kind no arrangement has a move (an empty board, or a battle map
    // of distinct kinds); without a tile that may move, rounds would change nothing.
    if (!anyEqualKinds)
        return false;
    const bool fourRule = m_iRemoved + 4 == PLAYING_CELLS && tileCount == 4;
    if (fourRule || anyPartner) {
        for (int round = 0; round < MAX_RESHUFFLE_ROUNDS; ++round) {
            reshuffleRound(board, tileCount);
            if (!isEnd(board))
                return true;
        }
    }
    // No tile could move (the reshuffle item on a live board), or the rounds gave up.
    if (!isEnd(board))
        return true;
    if (forceLiveArrangement(board, tileCount))
        return true;
    eng::logOnce(
        "board.reshuffle-stuck", eng::LogLevel::Warn, "no reshuffle gives this board a move; it is left as it is");
    return false;
}

// --- Shift rules -----------------------------------------------------------------------------

void cKovalo::fixZone(BoardMap& board, int row1, int col1, int row2, int col2, int direction)
{
    if (direction < 0 || direction >= DIRECTIONS)
        return;
    if (row1 < 0)
        row1 = 0;
    if (col1 < 0)
        col1 = 0;
    if (row2 > m_iRows - 1)
        row2 = m_iRows - 1;
    if (col2 > m_iCols - 1)
        col2 = m_iCols - 1;
    const int dr = DIR_ROW[direction], dc = DIR_COL[direction];
    bool moved;
    do {
        moved = false;
        for (int r = row1; r <= row2; ++r)
            for (int c = col1; c <= col2; ++c) {
                if (!board[r][c]->isOccupied())
                    continue;
                const int nr = r + dr, nc = c + dc;
                if (nr < 1 || nr > m_iRows - 2 || nc < 1 || nc > m_iCols - 2)
                    continue;
                if (board[nr][nc]->isOccupied())
                    continue;
                swap(board, r, c, nr, nc);
                moved = true;
            }
    } while (moved);
}

void cKovalo::fixMatrix(BoardMap& board, int rule)
{
    const int v = rule;
    const int a = v & ~(8 | 16);
    const int lastRow = m_iRows - 2, lastCol = m_iCols - 2;
    const int halfCol = m_iCols / 2, thirdCol = m_iCols / 3, halfRow = m_iRows / 2;
    if (a == 1 || v == 33)
        return;
    if (a == 2 || v == 34) {
        fixZone(board, 1, 1, lastRow, lastCol, 0);
    } else if (a == 3 || v == 35) {
        fixZone(board, 1, 1, lastRow, lastCol, 1);
    } else if (a == 4 || v == 36) {
        fixZone(board, 1, 1, lastRow, lastCol, 3);
    } else if (a == 5 || v == 37) {
        fixZone(board, 1, 1, lastRow, lastCol, 2);
    } else if (a == 6 || v == 38) {
        fixZone(board, 1, halfCol, lastRow, lastCol, 0);
        fixZone(board, 1, 1, lastRow, halfCol - 1, 1);
    } else if (a == 7 || v == 39) {
        fixZone(board, 1, halfCol, lastRow, lastCol, 1);
        fixZone(board, 1, 1, lastRow, thirdCol, 0);
    } else if ((v & ~16) == 8 || v == 16 || (v & ~8) == 32) {
        fixZone(board, 1, 1, halfRow - 1, lastCol, 3);
        fixZone(board, halfRow, 1, lastRow, lastCol, 2);
    } else {
        fixZone(board, 1, 1, halfRow - 1, lastCol, 2);
        fixZone(board, halfRow, 1, lastRow, lastCol, 3);
    }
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

bool cKovalo::onTouchBegan(int x, int y, bool isOpponent)
{
    const int col = x / CELL_SIZE;
    const int row = y / CELL_SIZE;
    m_iTouchCol = col;
    m_iTouchRow = row;
    if (col >= m_iCols || row >= m_iRows)
        return false;

    auto unselect = [&](int c, int r) {
        if (c >= 0 && r >= 0)
            m_arrMap[r][c]->m_iState = cCell::STATE_TILE;
    };
    auto centreX = [&](int c) { return m_iOriginX + CELL_SIZE * c + CELL_SIZE / 2; };
    auto centreY = [&](int r) { return m_iOriginY + CELL_SIZE * r + CELL_SIZE / 2; };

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
            m_bSel1Shown = false;
        } else {
            if (m_iSel1Col != -1 && m_iSel2Col != -1) {
                unselect(m_iSel1Col, m_iSel1Row);
                unselect(m_iSel2Col, m_iSel2Row);
                clearSelection();
                m_bSel2Shown = false;
            }
            cell.m_iState = cCell::STATE_SELECTED;
            if (m_iSel1Col == -1) {
                m_iSel1Col = col;
                m_iSel1Row = row;
                m_iSel1X = centreX(col);
                m_iSel1Y = centreY(row);
                m_bSel1Shown = true;
            } else {
                m_iSel2Col = col;
                m_iSel2Row = row;
                m_iSel2X = centreX(col);
                m_iSel2Y = centreY(row);
                m_bSel2Shown = true;
            }
            newSelection = true;
        }
    }

    bool pairTested = false;
    if (m_iSel1Col != -1 && m_iSel2Col != -1) {
        pairTested = true;
        const int c1 = m_iSel1Col, r1 = m_iSel1Row, c2 = m_iSel2Col, r2 = m_iSel2Row;
        m_pPath = checkPath(m_arrMap, r1, c1, r2, c2);
        if (m_pPath) {
            setSelectCards(c1, r1, c2, r2);
            m_arrMap[r1][c1]->m_iState = cCell::STATE_EMPTY;
            m_iGone1X = centreX(c1);
            m_iGone1Y = centreY(r1);
            m_bGone1 = true;
            m_bSel1Shown = false;
            m_arrMap[r2][c2]->m_iState = cCell::STATE_EMPTY;
            m_iGone2X = centreX(c2);
            m_iGone2Y = centreY(r2);
            m_bGone2 = true;
            m_bSel2Shown = false;
            clearSelection();
            m_iRemoved += 2;
            if (m_iLevel > 1)
                fixMatrix(m_arrMap, m_iLevel);
            m_pHost->playSound("sounds/sfxEat.wav");
            if (!m_bBattle)
                m_iScore = addSaturated(m_iScore, 10);
            m_bHudDirty = true;
            m_bHintShown = false;
            setLines(m_pPath, m_iPathCount, isOpponent);
            if (!m_bBattle)
                m_bContinue = true;
        } else {
            unselect(c1, r1);
            unselect(c2, r2);
            clearSelection();
            m_bSel1Shown = m_bSel2Shown = false;
            m_pHost->playSound("sounds/sfxWrong.wav");
        }

        const bool bot = m_bBattle && m_pHost->isBotOpponent();
        if (isWin(m_arrMap)) {
            if (!m_bBattle)
                m_iGameState = 1;
            else if (bot)
                m_iBattleState = 1;
        } else if ((!m_bBattle || bot) && isEnd(m_arrMap)) {
            repairMatrix(m_arrMap);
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

void cKovalo::decreaseCoin(int n)
{
    // Negated as a 64-bit value: -INT_MIN does not fit an int.
    m_iCoin = static_cast<int>(
        std::clamp<int64_t>(int64_t(m_iCoin) - n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    m_pHost->saveProgress();
}

void cKovalo::increaseCoin(int n)
{
    m_iCoin = addSaturated(m_iCoin, n);
    m_pHost->saveProgress();
    m_pHost->playSound("sounds/sfxCoin.wav");
}
