// The board as a value: the 8 x 14 cells (a 12 x 6 playing area inside an empty ring), the
// generator it draws from, and its rules: dealing a level or a battle rule, the connection
// rule, hints, the dead-board test, the reshuffle, the slides, and taking a pair. No pixels, no
// sounds, no economy: the devices' screens, the campaign and the game server all hold boards
// and ask them what happened.
//
// Two devices in a battle and the server must agree on every path, hint and reshuffle, so the
// order of exploration and of the draws from the generator is part of the behaviour.
#pragma once

#include "board/cCell.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

/// The generator of lrand48 as a value of its own: the 48-bit linear congruential sequence
/// X' = (0x5DEECE66D X + 11) mod 2^48, each draw the top 31 bits. Seeded with `seed` it gives
/// exactly what lrand48 gives after srand48(seed), but nothing else in the process moves it.
class cRand48 {
public:
    explicit cRand48(long seed = 0) { reseed(seed); }
    /// The state srand48 sets: the low 32 bits of the seed above the constant 0x330E.
    void reseed(long seed) { m_state = (static_cast<uint64_t>(static_cast<uint32_t>(seed)) << 16) | 0x330Eu; }
    /// All 48 bits of the state at once, as seed48 sets them (higher bits are ignored).
    void seed48(uint64_t state) { m_state = state & ((uint64_t{1} << 48) - 1); }
    /// The next value, 0 <= r < 2^31.
    long next()
    {
        m_state = (A * m_state + C) & MASK;
        return static_cast<long>(m_state >> 17);
    }
    /// The next four values, as four calls of next give them. Each is computed from the state
    /// before them with the step taken 1, 2, 3 and 4 times, so the four multiplications do not
    /// wait for one another (a deal draws 40,000 values).
    void next4(long out[4])
    {
        const uint64_t x = m_state;
        out[0] = static_cast<long>(((A * x + C) & MASK) >> 17);
        out[1] = static_cast<long>(((A2 * x + C2) & MASK) >> 17);
        out[2] = static_cast<long>(((A3 * x + C3) & MASK) >> 17);
        m_state = (A4 * x + C4) & MASK;
        out[3] = static_cast<long>(m_state >> 17);
    }
    bool operator==(const cRand48&) const = default;

private:
    static constexpr uint64_t MASK = (uint64_t{1} << 48) - 1;
    static constexpr uint64_t A = 0x5DEECE66Dull, C = 0xBu;
    // k steps at once: X -> A^k X + C (A^(k-1) + ... + A + 1), all modulo 2^48.
    static constexpr uint64_t A2 = (A * A) & MASK, C2 = (A * C + C) & MASK;
    static constexpr uint64_t A3 = (A2 * A) & MASK, C3 = (A * C2 + C) & MASK;
    static constexpr uint64_t A4 = (A3 * A) & MASK, C4 = (A * C3 + C) & MASK;

    uint64_t m_state = 0;
};

/// A point of a found path: column first, then row.
struct cPathPoint {
    int m_iCol = 0;
    int m_iRow = 0;
    bool operator==(const cPathPoint&) const = default;
};

/// A cell of the board by row (0 at the bottom) and column.
struct cCellAt {
    int row = -1;
    int col = -1;
    bool operator==(const cCellAt&) const = default;
};

/// Two cells chosen together: the first as the player chose it first.
struct cPair {
    cCellAt first;
    cCellAt second;
    bool operator==(const cPair&) const = default;
};

/// How the tiles settle after a pair is taken. Each is a fixed table of zones (see cBoard.cpp);
/// a level or a battle rule number picks one with cBoard::slideOf. The screens' cSlideSign names
/// the same slides in the same order.
enum class cSlide : uint8_t {
    None, ///< nothing moves
    Right, ///< every tile slides to the right
    Left, ///< every tile slides to the left
    Down, ///< every tile slides down (toward row 1)
    Up, ///< every tile slides up (toward row 6)
    ApartSideways, ///< the right half slides right, the left half left
    TogetherSideways, ///< the right half slides left, columns 1..4 right: they meet in the middle
    ApartUpDown, ///< the lower half slides down, the upper half up
    TogetherUpDown, ///< the lower half slides up, the upper half down
};

/// One tile that a slide moved: where it stood when the pair was taken and where it stands now.
struct cTileMove {
    cCellAt from;
    cCellAt to;
    bool operator==(const cTileMove&) const = default;
};

/// How a pair is taken. The player's own pair uses the defaults; a relayed pair was checked by
/// the server already, and a device in a battle between people leaves slides of relayed pairs
/// and dead boards to the server, which sends the board.
struct cTakeRules {
    bool checkPath = true; ///< false: taken when both tiles stand (the path was found elsewhere)
    bool slide = true; ///< the board's rule slides the tiles (rules above 1)
    bool reshuffleDead = true; ///< a board left without a move is reshuffled
    bool hint = true; ///< with reshuffleDead: the next hint is found too (the server needs none)
};

/// What taking a pair did.
struct cTake {
    static constexpr int MAX_MOVES = 72;

    cPair pair; ///< the pair as it was asked for
    bool taken = false; ///< false: refused, the board did not change
    std::array<cPathPoint, 4> path{}; ///< 2..4 points, the second tile first (none when unchecked)
    int pathCount = 0;
    /// Tiles the slide moved, by their new cell in row order: the first moveCount.
    std::array<cTileMove, MAX_MOVES> moves;
    int moveCount = 0;
    bool ruleSlid = false; ///< the board's rule slid the tiles (those that moved are in moves)
    bool reshuffled = false; ///< the board was left dead and reshuffled
    bool stuck = false; ///< the reshuffle found no arrangement with a move
    bool cleared = false; ///< no tile is left in the playing area (also told for a refused pair)
    /// The hint of the board as the take left it, when the rules looked for a dead board and
    /// asked for it.
    std::optional<cPair> hint;

    std::span<const cPathPoint> points() const { return {path.data(), static_cast<size_t>(pathCount)}; }
    std::span<const cTileMove> slid() const { return {moves.data(), static_cast<size_t>(moveCount)}; }
};

class cBoard {
public:
    static constexpr int ROWS = 8; ///< rows including the ring
    static constexpr int COLS = 14; ///< columns including the ring
    static constexpr int CELLS = ROWS * COLS;
    static constexpr int PLAYING_CELLS = (ROWS - 2) * (COLS - 2); ///< 72
    static constexpr int MAP_BYTES = CELLS * 4; ///< 448: kind, row, column, state per cell
    static constexpr int LEVEL_COUNT = 40;

    /// The board map as it travels and as the server keeps it.
    using Map = std::array<uint8_t, MAP_BYTES>;

    /// An empty board (every cell empty, kind 0) drawing from `generator`.
    explicit cBoard(cRand48 generator = cRand48());
    /// An empty board drawing from the process's lrand48, seeded from the wall clock on its
    /// first draw: a device's boards share that sequence with the computer opponent's pace.
    static cBoard drawingFromProcess();

    // --- Dealing ---------------------------------------------------------------------------

    /// Deals campaign level `level` (1..40; anything else deals level 1): the level's kinds in
    /// pairs, shuffled by 40,000 draws, reshuffled at once when no pair can be joined. The
    /// ring's cells are emptied and keep their kinds. The slide rule becomes the level.
    void deal(int level);
    /// The battle of rule `rule`: the deal of the level the rule names (level 1 for a rule past
    /// the last level), never left without a move; the slide rule becomes `rule`.
    void dealBattle(int rule);

    /// Seconds of a campaign level (120..240 by band), 120 above level 40, 0 below level 1.
    static int levelSeconds(int level);
    /// Tile kinds dealt on a campaign level (14..36), 0 outside levels 1..40.
    static int levelKinds(int level);

    // --- The board map -----------------------------------------------------------------------

    /// The 448 bytes of the board: kind, row, column and state of each cell in row order.
    Map map() const;
    /// Copies a board map into the cells. A map shorter than 448 bytes is refused and leaves the
    /// board as it was; bytes past 448 are ignored. The count of removed tiles stays.
    bool loadMap(std::span<const uint8_t> map);

    // --- Cells -------------------------------------------------------------------------------

    static bool inside(int row, int col)
    {
        return static_cast<unsigned>(row) < static_cast<unsigned>(ROWS)
            && static_cast<unsigned>(col) < static_cast<unsigned>(COLS);
    }
    static bool inRing(int row, int col) { return row == 0 || row == ROWS - 1 || col == 0 || col == COLS - 1; }
    const cCell& at(int row, int col) const { return m_cells[static_cast<size_t>(row * COLS + col)]; }
    cCell& at(int row, int col) { return m_cells[static_cast<size_t>(row * COLS + col)]; }
    const cCell& at(cCellAt cell) const { return at(cell.row, cell.col); }
    cCell& at(cCellAt cell) { return at(cell.row, cell.col); }
    /// Tiles standing in the playing area.
    int countTiles() const;
    /// True when no tile stands in the playing area.
    bool isClear() const;
    /// Exchanges kind and state of two cells; their rows and columns stay.
    void swap(int row1, int col1, int row2, int col2);

    /// Tiles removed since the deal (+2 per pair taken), as the four-tiles rule of the
    /// reshuffle reads it. A board restored from elsewhere recounts it from the tiles standing.
    int removed() const { return m_removed; }
    void setRemoved(int removed) { m_removed = removed; }
    void recountRemoved() { m_removed = PLAYING_CELLS - countTiles(); }

    /// The level or battle rule number whose slide follows each pair.
    int rule() const { return m_rule; }
    void setRule(int rule) { m_rule = rule; }

    /// The generator as it stands after the draws so far (own generators only).
    const cRand48& generator() const { return m_generator; }
    /// Draws from `generator` from now on.
    void setGenerator(cRand48 generator)
    {
        m_generator = generator;
        m_ownGenerator = true;
    }
    /// a + (draw mod (b - a)); callers pass b > a (otherwise a, without a draw).
    int random(int a, int b);

    // --- Connection rule, hints, dead boards ---------------------------------------------------

    /// The path from the first tile to the second with at most three segments: 2..4 points in
    /// `out`, the second tile first, the first last. Returns the number of points, 0 when there
    /// is none (same cell, an empty cell, different kinds, a cell off the grid, no route).
    int path(cPair pair, std::array<cPathPoint, 4>& out) const;
    /// The hint: the first playing tile in row order with a joinable partner, and the partner
    /// its search finds. None on a dead board.
    std::optional<cPair> hint() const;
    /// The partner the search finds for the tile at `cell`, if any.
    std::optional<cCellAt> partnerOf(cCellAt cell) const;
    /// True when no pair can be joined.
    bool isDead() const;

    // --- Reshuffle and slides -----------------------------------------------------------------

    /// Reshuffles the remaining tiles until a pair can be joined and unselects every tile.
    /// Returns false only for a board that no reshuffle can make playable (it is left so).
    bool reshuffle();
    /// The slide that a level or battle rule number picks.
    static cSlide slideOf(int rule);
    /// A name for logs and tests ("apart sideways").
    static const char* nameOf(cSlide slide);
    /// Slides the tiles by `slide`.
    void slide(cSlide slide);
    /// Slides every tile of the zone (bounds inclusive) in direction 0 right, 1 left, 2 up,
    /// 3 down until nothing moves; tiles move only into empty playing cells.
    void slideZone(int row1, int col1, int row2, int col2, int direction);

    // --- Taking a pair --------------------------------------------------------------------------

    /// Takes the pair: both tiles go, the tiles slide by the board's rule, and a board left
    /// without a move is reshuffled; returns what happened. A pair that cannot be taken (off
    /// the grid, the same cell, an empty cell, different kinds, no path) changes nothing.
    cTake take(cPair pair, cTakeRules rules = {});

private:
    template <bool Track> void slideZoneTracked(int row1, int col1, int row2, int col2, int direction, uint8_t* origin);
    template <bool Track> void slideTracked(cSlide slide, uint8_t* origin);
    void reshuffleRound(int tileCount, const int* tileRow, const int* tileCol, const uint8_t* hasPartner);
    bool forceLiveArrangement(int tileCount, const int* tileRow, const int* tileCol);

    std::array<cCell, CELLS> m_cells{};
    int m_removed = 0;
    int m_rule = 1;
    bool m_ownGenerator = true; ///< draws from m_generator, not from lrand48
    cRand48 m_generator;
};
