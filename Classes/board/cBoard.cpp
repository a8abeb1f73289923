// The board's rules: deal, board maps, path search, hints, reshuffle, slides and taking a pair.
#include "board/cBoard.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

/// lrand48 is one generator for the whole process, so one flag says whether it was seeded.
bool g_bSeeded = false;

constexpr int ROWS = cBoard::ROWS;
constexpr int COLS = cBoard::COLS;
constexpr int CELLS = cBoard::CELLS;
constexpr int PLAYING_CELLS = cBoard::PLAYING_CELLS;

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

static_assert(COLS + 2 == 16, "the padded snapshot is 16 cells wide");

constexpr int padIndex(int row, int col)
{
    return (row + 1) * 16 + (col + 1);
}
constexpr int padRow(int index)
{
    return index / 16 - 1;
}
constexpr int padCol(int index)
{
    return index % 16 - 1;
}

/// The storage of the searches: a snapshot of the board with a one-cell margin of "outside"
/// around the 8 x 14 grid, so a ray stops at the grid edge without a bounds test per step, and
/// the queues and tables of one search. It holds nothing from one search to the next, so one
/// per thread serves every board and stays warm in the caches (the server turns many boards).
class cSearch {
public:
    constexpr cSearch() { m_occ.fill(2); }

    void takeSnapshot(const cBoard& board);
    /// The lock-step search from padded cell `start`: to `target`, or to the first joinable
    /// tile of the start's kind when `target` is negative. Returns the padded cell reached or -1.
    int search(int start, int target);
    /// Fills m_next from the snapshot (the partner search reads it).
    void takeRays();
    /// The padded cell of the playing tile the hint starts from, or -1 on a dead board.
    int firstStartWithPartner(const cBoard& board);
    /// The path to `target` found by the last search, as points, the target first.
    int pathTo(int target, std::array<cPathPoint, 4>& out) const;
    /// The partner that the search from padded cell `start` finds, or -1 (snapshot and rays taken).
    int partnerInSnapshot(int start)
    {
        if (m_occ[start] != 1)
            return -1;
        return search(start, -1);
    }

private:
    static constexpr int PAD_CELLS = (ROWS + 2) * 16;
    static constexpr uint8_t UNREACHED = 0xff;
    static constexpr uint8_t START = 0xfe;

    /// The tile of the start's kind that a ray from `cell` meets first, or -1.
    int partnerSeenFrom(int cell, int start) const;
    /// Whether the tiles at padded cells a and b are joined by at most three segments (from
    /// the ray table alone; their kinds are not compared).
    bool joinable(int a, int b) const;

    std::array<uint8_t, PAD_CELLS> m_occ{}; ///< 0 empty, 1 tile, 2 outside the grid
    std::array<int, PAD_CELLS> m_kind{};
    std::array<uint8_t, CELLS> m_queue{}; ///< padded cells in first-in first-out order
    std::array<uint8_t, PAD_CELLS> m_parent{}; ///< the cell whose ray reached this one
    std::array<int8_t, PAD_CELLS> m_segments{}; ///< segments from the start to this cell
    std::array<uint8_t, PAD_CELLS> m_visible{}; ///< empty cells that a ray of the target crosses
    std::array<std::array<uint8_t, PAD_CELLS>, 4> m_next{}; ///< first non-empty cell per direction
    std::array<uint8_t, CELLS> m_tiles{}; ///< padded cells of the tiles the dead-board test lists
    std::array<int, CELLS> m_tileKinds{}; ///< their kinds
};

thread_local cSearch t_search;

void cSearch::takeSnapshot(const cBoard& board)
{
    // The margin around the grid was marked "outside" once, at creation.
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c) {
            const cCell& cell = board.at(r, c);
            const int p = padIndex(r, c);
            m_occ[p] = cell.isOccupied() ? 1 : 0;
            m_kind[p] = cell.m_iType;
        }
}

void cSearch::takeRays()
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

int cSearch::partnerSeenFrom(int cell, int start) const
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

int cSearch::search(int start, int target)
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

int cSearch::pathTo(int target, std::array<cPathPoint, 4>& out) const
{
    out.fill(cPathPoint{});
    int n = 0;
    for (int cell = target;; cell = m_parent[cell]) {
        out[static_cast<size_t>(n++)] = cPathPoint{padCol(cell), padRow(cell)};
        if (m_parent[cell] == START)
            break;
    }
    return n;
}

bool cSearch::joinable(int a, int b) const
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

int cSearch::firstStartWithPartner(const cBoard& board)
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
                if (m_occ[p] == 1 && cBoard::inRing(r, c) == ring) {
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

/// The shuffle of a deal: 10000 rounds of four draws below 10000 (`draw4`), each round
/// exchanging the kinds of the cells (a mod 7, b mod 13) and (c mod 7, d mod 13) unless one of
/// them lies in the ring. Rows 0..6 and columns 0..12 meet the ring only in row 0 or column 0.
template <typename Draw4> void shuffleKinds(cBoard& board, Draw4 draw4)
{
    for (int round = 0; round < 10000; ++round) {
        int v[4];
        draw4(v);
        const int r1 = v[0] % (ROWS - 1), c1 = v[1] % (COLS - 1);
        const int r2 = v[2] % (ROWS - 1), c2 = v[3] % (COLS - 1);
        // Which rounds meet the ring is as random as the draws: such a round exchanges a cell
        // with itself instead of jumping over the exchange.
        const bool ring = (r1 == 0) | (c1 == 0) | (r2 == 0) | (c2 == 0);
        cCell& x = board.at(r1, c1);
        cCell& y = board.at(ring ? r1 : r2, ring ? c1 : c2);
        const int t = x.m_iType;
        x.m_iType = y.m_iType;
        y.m_iType = t;
    }
}

/// One zone of a slide and the direction its tiles go.
struct SlideStep {
    int row1, col1, row2, col2, direction;
};
struct SlideRule {
    cSlide slide;
    const char* name;
    int steps;
    SlideStep step[2];
};

constexpr int LAST_ROW = ROWS - 2, LAST_COL = COLS - 2;
constexpr int HALF_COL = COLS / 2, THIRD_COL = COLS / 3, HALF_ROW = ROWS / 2;
constexpr int RIGHT = 0, LEFT = 1, UP = 2, DOWN = 3;

/// The slides, in the order of cSlide.
constexpr SlideRule SLIDES[] = {
    {cSlide::None, "no movement", 0, {}},
    {cSlide::Right, "all right", 1, {{1, 1, LAST_ROW, LAST_COL, RIGHT}}},
    {cSlide::Left, "all left", 1, {{1, 1, LAST_ROW, LAST_COL, LEFT}}},
    {cSlide::Down, "all down", 1, {{1, 1, LAST_ROW, LAST_COL, DOWN}}},
    {cSlide::Up, "all up", 1, {{1, 1, LAST_ROW, LAST_COL, UP}}},
    {cSlide::ApartSideways, "apart sideways", 2,
        {{1, HALF_COL, LAST_ROW, LAST_COL, RIGHT}, {1, 1, LAST_ROW, HALF_COL - 1, LEFT}}},
    {cSlide::TogetherSideways, "together sideways", 2,
        {{1, HALF_COL, LAST_ROW, LAST_COL, LEFT}, {1, 1, LAST_ROW, THIRD_COL, RIGHT}}},
    {cSlide::ApartUpDown, "apart up and down", 2,
        {{1, 1, HALF_ROW - 1, LAST_COL, DOWN}, {HALF_ROW, 1, LAST_ROW, LAST_COL, UP}}},
    {cSlide::TogetherUpDown, "together up and down", 2,
        {{1, 1, HALF_ROW - 1, LAST_COL, UP}, {HALF_ROW, 1, LAST_ROW, LAST_COL, DOWN}}},
};

constexpr bool slidesInOrder()
{
    for (int i = 0; i < int(std::size(SLIDES)); ++i)
        if (static_cast<int>(SLIDES[i].slide) != i)
            return false;
    return true;
}
static_assert(slidesInOrder(), "SLIDES is indexed by cSlide");

} // namespace

cBoard::cBoard(cRand48 generator)
    : m_generator(generator)
{
    for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < COLS; ++c)
            at(r, c) = cCell(0, cCell::STATE_EMPTY, r, c);
}

cBoard cBoard::drawingFromProcess()
{
    cBoard board;
    board.m_ownGenerator = false;
    return board;
}

// --- Dealing ---------------------------------------------------------------------------------

int cBoard::levelSeconds(int level)
{
    if (level < 1)
        return 0;
    if (level > LEVEL_COUNT)
        return 120; // a battle's rule number, or a level past the last
    static constexpr int SECONDS[5] = {120, 150, 180, 210, 240};
    return SECONDS[(level - 1) / 8];
}

int cBoard::levelKinds(int level)
{
    if (level < 1 || level > LEVEL_COUNT)
        return 0;
    static constexpr int KINDS[5] = {14, 18, 24, 30, 36};
    return KINDS[(level - 1) / 8];
}

void cBoard::deal(int level)
{
    // A level outside the forty (a damaged saved level, a battle rule past the last) is dealt
    // as level 1.
    if (level > LEVEL_COUNT || level < 1)
        level = 1;
    m_rule = level;
    m_removed = 0;
    const int kinds = levelKinds(level);
    int kind = 0;
    for (int r = 0; r < ROWS; ++r) {
        for (int c = 0; c < COLS;) {
            if (inRing(r, c)) {
                at(r, c).m_iState = cCell::STATE_EMPTY;
                ++c;
                continue;
            }
            for (int k = 0; k < 2; ++k) {
                at(r, c + k).m_iType = kind;
                at(r, c + k).m_iState = cCell::STATE_TILE;
            }
            c += 2;
            if (++kind == kinds)
                kind = 0;
        }
    }

    if (m_ownGenerator) {
        // The board's own generator, held in a local while the 40000 draws run.
        cRand48 generator = m_generator;
        shuffleKinds(*this, [&generator](int out[4]) {
            long values[4];
            generator.next4(values);
            // The values are below 2^31: 32-bit remainders give the same.
            for (int i = 0; i < 4; ++i)
                out[i] = static_cast<int>(static_cast<uint32_t>(values[i]) % 10000u);
        });
        m_generator = generator;
    } else {
        shuffleKinds(*this, [this](int out[4]) {
            for (int i = 0; i < 4; ++i)
                out[i] = random(0, 10000);
        });
    }

    // A deal without a single joinable pair would leave the player stuck, so such a deal is
    // reshuffled at once, free of charge. Deals that have a move keep their draw sequence.
    if (isDead())
        reshuffle();
}

void cBoard::dealBattle(int rule)
{
    deal(rule);
    if (isDead())
        reshuffle();
    m_rule = rule;
}

// --- The board map ---------------------------------------------------------------------------

cBoard::Map cBoard::map() const
{
    static_assert(sizeof(m_cells) == MAP_BYTES, "the cells are the map's bytes, in its order");
    Map map;
    std::memcpy(map.data(), m_cells.data(), MAP_BYTES);
    return map;
}

bool cBoard::loadMap(std::span<const uint8_t> map)
{
    if (map.size() < static_cast<size_t>(MAP_BYTES)) {
        eng::logOnce("board.map-short", eng::LogLevel::Warn,
            "board map of " + std::to_string(map.size())
                + " bytes refused (448 expected); the board is left as it was");
        return false;
    }
    std::memcpy(m_cells.data(), map.data(), MAP_BYTES);
    return true;
}

// --- Cells -----------------------------------------------------------------------------------

int cBoard::countTiles() const
{
    int tiles = 0;
    for (int r = 1; r < ROWS - 1; ++r)
        for (int c = 1; c < COLS - 1; ++c)
            if (at(r, c).isOccupied())
                ++tiles;
    return tiles;
}

bool cBoard::isClear() const
{
    for (int r = 1; r < ROWS - 1; ++r)
        for (int c = 1; c < COLS - 1; ++c)
            if (at(r, c).m_iState != cCell::STATE_EMPTY)
                return false;
    return true;
}

void cBoard::swap(int row1, int col1, int row2, int col2)
{
    cCell& x = at(row1, col1);
    cCell& y = at(row2, col2);
    const int type = x.m_iType, state = x.m_iState;
    x.m_iType = y.m_iType;
    x.m_iState = y.m_iState;
    y.m_iType = type;
    y.m_iState = state;
}

int cBoard::random(int a, int b)
{
    if (m_ownGenerator) {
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

// --- Connection rule, hints, dead boards -----------------------------------------------------

int cBoard::path(cPair pair, std::array<cPathPoint, 4>& out) const
{
    const auto [row1, col1] = pair.first;
    const auto [row2, col2] = pair.second;
    // Positions come from touches, peers and the server: off the grid is simply no path.
    if (!inside(row1, col1) || !inside(row2, col2))
        return 0;
    if (row1 == row2 && col1 == col2)
        return 0;
    const cCell& a = at(row1, col1);
    const cCell& b = at(row2, col2);
    if (!a.isOccupied() || !b.isOccupied() || a.m_iType != b.m_iType)
        return 0;
    cSearch& s = t_search;
    s.takeSnapshot(*this);
    const int target = s.search(padIndex(row1, col1), padIndex(row2, col2));
    return target < 0 ? 0 : s.pathTo(target, out);
}

std::optional<cPair> cBoard::hint() const
{
    cSearch& s = t_search;
    const int start = s.firstStartWithPartner(*this);
    if (start < 0)
        return std::nullopt;
    const int partner = s.partnerInSnapshot(start);
    if (partner < 0)
        return std::nullopt;
    return cPair{{padRow(start), padCol(start)}, {padRow(partner), padCol(partner)}};
}

std::optional<cCellAt> cBoard::partnerOf(cCellAt cell) const
{
    if (!inside(cell.row, cell.col))
        return std::nullopt;
    cSearch& s = t_search;
    s.takeSnapshot(*this);
    s.takeRays();
    const int partner = s.partnerInSnapshot(padIndex(cell.row, cell.col));
    if (partner < 0)
        return std::nullopt;
    return cCellAt{padRow(partner), padCol(partner)};
}

bool cBoard::isDead() const
{
    return t_search.firstStartWithPartner(*this) < 0;
}

// --- Reshuffle -------------------------------------------------------------------------------

void cBoard::reshuffleRound(int tileCount, const int* tileRow, const int* tileCol, const uint8_t* hasPartner)
{
    if (m_removed + 4 == PLAYING_CELLS && tileCount == 4) {
        for (int j = 0; j < 3; ++j) {
            if (at(tileRow[j], tileCol[j]).m_iType != at(tileRow[j + 1], tileCol[j + 1]).m_iType) {
                swap(tileRow[j], tileCol[j], tileRow[j + 1], tileCol[j + 1]);
                break;
            }
        }
        return;
    }
    // Swaps keep the set of occupied cells, so the tiles listed once stay the tiles to visit.
    for (int i = 0; i < tileCount; ++i) {
        // A tile with no other tile in another row and column would draw for ever.
        if (!hasPartner[i])
            continue;
        const int row = tileRow[i], col = tileCol[i];
        int r2, c2;
        do {
            c2 = random(1, 13);
            r2 = random(1, 7);
        } while (!at(r2, c2).isOccupied() || r2 == row || c2 == col);
        swap(row, col, r2, c2);
    }
}

bool cBoard::forceLiveArrangement(int tileCount, const int* tileRow, const int* tileCol)
{
    for (int i = 0; i < tileCount; ++i)
        for (int j = i + 1; j < tileCount; ++j) {
            const int ri = tileRow[i], ci = tileCol[i], rj = tileRow[j], cj = tileCol[j];
            if (at(ri, ci).m_iType == at(rj, cj).m_iType)
                continue;
            swap(ri, ci, rj, cj);
            if (!isDead())
                return true;
            swap(ri, ci, rj, cj);
        }
    return false;
}

bool cBoard::reshuffle()
{
    std::array<int, PLAYING_CELLS> tileRow, tileCol;
    std::array<uint8_t, PLAYING_CELLS> hasPartner;
    int tileCount = 0;
    for (int r = 1; r < ROWS - 1; ++r)
        for (int c = 1; c < COLS - 1; ++c) {
            cCell& cell = at(r, c);
            if (cell.m_iState == cCell::STATE_SELECTED)
                cell.m_iState = cCell::STATE_TILE;
            if (!cell.isOccupied())
                continue;
            tileRow[tileCount] = r;
            tileCol[tileCount] = c;
            ++tileCount;
        }

    bool anyPartner = false, anyEqualKinds = false;
    for (int i = 0; i < tileCount; ++i) {
        hasPartner[i] = 0;
        const int kind = at(tileRow[i], tileCol[i]).m_iType;
        for (int j = 0; j < tileCount; ++j) {
            if (tileRow[j] != tileRow[i] && tileCol[j] != tileCol[i])
                hasPartner[i] = 1;
            if (j > i && !anyEqualKinds && kind == at(tileRow[j], tileCol[j]).m_iType)
                anyEqualKinds = true;
        }
        anyPartner = anyPartner || hasPartner[i];
    }
    // Without two tiles of one kind no arrangement has a move (an empty board, or a battle map
    // of distinct kinds); without a tile that may move, rounds would change nothing.
    if (!anyEqualKinds)
        return false;
    const bool fourRule = m_removed + 4 == PLAYING_CELLS && tileCount == 4;
    if (fourRule || anyPartner) {
        for (int round = 0; round < MAX_RESHUFFLE_ROUNDS; ++round) {
            reshuffleRound(tileCount, tileRow.data(), tileCol.data(), hasPartner.data());
            if (!isDead())
                return true;
        }
    }
    // No tile could move (the reshuffle item on a live board), or the rounds gave up.
    if (!isDead())
        return true;
    if (forceLiveArrangement(tileCount, tileRow.data(), tileCol.data()))
        return true;
    eng::logOnce(
        "board.reshuffle-stuck", eng::LogLevel::Warn, "no reshuffle gives this board a move; it is left as it is");
    return false;
}

// --- Slides ----------------------------------------------------------------------------------

cSlide cBoard::slideOf(int rule)
{
    const int v = rule;
    const int a = v & ~(8 | 16);
    if (a == 1 || v == 33)
        return cSlide::None;
    if (a == 2 || v == 34)
        return cSlide::Right;
    if (a == 3 || v == 35)
        return cSlide::Left;
    if (a == 4 || v == 36)
        return cSlide::Down;
    if (a == 5 || v == 37)
        return cSlide::Up;
    if (a == 6 || v == 38)
        return cSlide::ApartSideways;
    if (a == 7 || v == 39)
        return cSlide::TogetherSideways;
    if ((v & ~16) == 8 || v == 16 || (v & ~8) == 32)
        return cSlide::ApartUpDown;
    return cSlide::TogetherUpDown;
}

const char* cBoard::nameOf(cSlide slide)
{
    return SLIDES[static_cast<int>(slide)].name;
}

template <bool Track>
void cBoard::slideZoneTracked(int row1, int col1, int row2, int col2, int direction, uint8_t* origin)
{
    if (direction < 0 || direction >= DIRECTIONS)
        return;
    row1 = std::max(row1, 0);
    col1 = std::max(col1, 0);
    row2 = std::min(row2, ROWS - 1);
    col2 = std::min(col2, COLS - 1);
    const int dr = DIR_ROW[direction], dc = DIR_COL[direction];
    bool moved;
    do {
        moved = false;
        for (int r = row1; r <= row2; ++r)
            for (int c = col1; c <= col2; ++c) {
                if (!at(r, c).isOccupied())
                    continue;
                const int nr = r + dr, nc = c + dc;
                if (nr < 1 || nr > ROWS - 2 || nc < 1 || nc > COLS - 2)
                    continue;
                if (at(nr, nc).isOccupied())
                    continue;
                swap(r, c, nr, nc);
                if constexpr (Track)
                    std::swap(origin[r * COLS + c], origin[nr * COLS + nc]);
                moved = true;
            }
    } while (moved);
}

template <bool Track> void cBoard::slideTracked(cSlide slide, uint8_t* origin)
{
    const SlideRule& rule = SLIDES[static_cast<int>(slide)];
    for (int i = 0; i < rule.steps; ++i) {
        const SlideStep& s = rule.step[i];
        slideZoneTracked<Track>(s.row1, s.col1, s.row2, s.col2, s.direction, origin);
    }
}

void cBoard::slideZone(int row1, int col1, int row2, int col2, int direction)
{
    slideZoneTracked<false>(row1, col1, row2, col2, direction, nullptr);
}

void cBoard::slide(cSlide slide)
{
    slideTracked<false>(slide, nullptr);
}

// --- Taking a pair ---------------------------------------------------------------------------

cTake cBoard::take(cPair pair, cTakeRules rules)
{
    cTake result;
    result.pair = pair;
    if (rules.checkPath) {
        result.pathCount = path(pair, result.path);
        if (result.pathCount == 0) {
            result.cleared = isClear();
            return result;
        }
    } else if (!inside(pair.first.row, pair.first.col) || !inside(pair.second.row, pair.second.col)
        || pair.first == pair.second || !at(pair.first).isOccupied() || !at(pair.second).isOccupied()) {
        result.cleared = isClear();
        return result;
    }
    result.taken = true;
    at(pair.first).m_iState = cCell::STATE_EMPTY;
    at(pair.second).m_iState = cCell::STATE_EMPTY;
    m_removed += 2;
    if (rules.slide && m_rule > 1) {
        result.ruleSlid = true;
        std::array<uint8_t, CELLS> origin;
        for (int i = 0; i < CELLS; ++i)
            origin[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
        slideTracked<true>(slideOf(m_rule), origin.data());
        for (int i = 0; i < CELLS; ++i) {
            const int from = origin[static_cast<size_t>(i)];
            if (from == i || !m_cells[static_cast<size_t>(i)].isOccupied())
                continue;
            result.moves[static_cast<size_t>(result.moveCount++)]
                = cTileMove{{from / COLS, from % COLS}, {i / COLS, i % COLS}};
        }
    }
    result.cleared = isClear();
    if (!result.cleared && rules.reshuffleDead) {
        if (rules.hint)
            result.hint = hint();
        if (rules.hint ? !result.hint : isDead()) {
            result.reshuffled = true;
            result.stuck = !reshuffle();
            if (rules.hint)
                result.hint = hint();
        }
    }
    return result;
}
