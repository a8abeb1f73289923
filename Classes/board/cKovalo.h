// The board engine: the 12 x 6 board inside its empty ring, the level table, dealing and loading
// boards, the connection rule, hints, reshuffles, shift rules, selection, timers, lives, coins and
// score. Pure rules: the only outside world it sees is the small cKovaloHost below, so the game
// server can hold one board per battle and check moves with the very same code as the devices.
//
// Two devices in a battle and the server must agree on every path, hint and reshuffle, so the
// order of exploration and of the draws from lrand48 is part of the behaviour, not a detail.
#pragma once

#include "board/cCell.h"

#include <array>
#include <cstdint>
#include <span>

/// What the rules need from outside the board. The default does nothing and reports an
/// 800 x 480 visible screen; the game installs its own with cKovalo::setHost.
class cKovaloHost {
public:
    struct Size {
        float width = 800.0f;
        float height = 480.0f;
    };

    virtual ~cKovaloHost() = default;
    /// Plays a sound effect once, by file name ("sounds/sfxEat.wav").
    virtual void playSound(const char* file) { (void)file; }
    /// Writes the campaign progress (called after every coin change).
    virtual void saveProgress() { }
    /// True while the current battle is played against the computer opponent.
    virtual bool isBotOpponent() const { return false; }
    /// The visible screen size in design pixels, used to place the board.
    virtual Size visibleSize() const { return {}; }
};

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
};

class cKovalo {
public:
    static constexpr int ROWS = 8; ///< rows including the ring
    static constexpr int COLS = 14; ///< columns including the ring
    static constexpr int CELLS = ROWS * COLS;
    static constexpr int PLAYING_CELLS = (ROWS - 2) * (COLS - 2); ///< 72
    static constexpr int CELL_SIZE = 60; ///< pixels per cell side
    static constexpr int MAP_BYTES = CELLS * 4; ///< 448: a board map sent by the server
    static constexpr int LEVEL_COUNT = 40;
    static constexpr int LINE_TAG_MINE = 2222; ///< owner value of the local player's path
    static constexpr int LINE_TAG_RIVAL = 2223; ///< owner value of the opponent's path

    /// The board: [row][column] pointers to cells that live as long as the board engine.
    using BoardMap = std::array<std::array<cCell*, COLS>, ROWS>;

    /// The process-wide board engine, created (and dealt) on first call.
    static cKovalo* getInstance();
    /// Puts the process-wide board engine back to its state at creation, keeping its host, as a
    /// new process would find it (tests). Pointers to it stay valid.
    static void resetInstance();

    /// A board engine of its own (tests, and the server's one board per battle): storage
    /// allocated, a campaign board dealt, the hint pair computed.
    cKovalo();
    /// A board engine that draws from `generator` instead of the process-wide lrand48, so that
    /// what else the process draws never changes its deals, and that is not dealt yet: the
    /// caller deals it (setNewGame) or loads a map. The server holds one per battle.
    explicit cKovalo(cRand48 generator);
    cKovalo(const cKovalo&) = delete;

    /// The generator of a board that has one of its own, as it stands after the draws so far.
    const cRand48& generator() const { return m_generator; }
    /// Makes the board draw from `generator` from now on (one engine can then play several
    /// boards in turn, each with its own sequence).
    void setGenerator(cRand48 generator)
    {
        m_generator = generator;
        m_bOwnGenerator = true;
    }
    cKovalo& operator=(const cKovalo&) = delete;

    /// Installs the outside world; nullptr restores the default that does nothing. The caller
    /// keeps ownership and must keep it alive while installed.
    void setHost(cKovaloHost* host);
    cKovaloHost& host() const { return *m_pHost; }

    // --- Level setup ---------------------------------------------------------------------

    /// Centres the board on the visible area as the host reports it now (a play scene calls it
    /// when it opens, since the window may have changed shape since the deal).
    void placeOnScreen();
    /// Deals a campaign board: the next level after a won one, else level 1 of a new campaign.
    void setNewGame();
    /// Always a new campaign from level 1.
    void resetGame();
    /// A new deal of the current campaign level: its full time, the score, lives and coins as
    /// they are (the caller takes the life a restart costs).
    void restartLevel();
    /// Prepares a battle board from a 448-byte map, the rule number and the battle length.
    /// A map shorter than 448 bytes is refused: nothing changes and false is returned.
    bool setNewBattleGame(std::span<const uint8_t> map, int rule, int seconds);
    /// Copies a 448-byte board map into the cells (kind, row, column, state per cell).
    /// A shorter map is refused and leaves the board as it was; bytes past 448 are ignored.
    bool loadArrayMap(std::span<const uint8_t> map);

    bool isWin(const BoardMap& board) const;
    /// Tiles standing in the playing area.
    int countTiles() const;
    /// Sets m_iRemoved from the tiles standing, for a board restored from elsewhere (a saved
    /// campaign board), so that the four-tiles rule of the reshuffle sees the true count.
    void recountRemoved() { m_iRemoved = PLAYING_CELLS - countTiles(); }
    bool isBorder(int row, int col) const;
    /// a + (lrand48 mod (b - a)); seeds the generator from the wall clock on the first call of
    /// the process. Callers pass b > a (otherwise a, without a draw). A board with a generator
    /// of its own draws from that one instead, with the same formula.
    int random(int a, int b);
    /// Exchanges kind and state of two cells; their rows and columns stay.
    void swap(BoardMap& board, int row1, int col1, int row2, int col2);

    /// Seconds of a campaign level (120..240 by band), 120 above level 40, 0 below level 1.
    static int levelSeconds(int level);
    /// a + b held to the int range: the numbers the rules add to come from saved settings and
    /// from the server, so a damaged one sticks at the limit instead of overflowing.
    static int addSaturated(int a, int b);
    /// Tile kinds dealt on a campaign level (14..36), 0 outside levels 1..40.
    static int levelKinds(int level);

    // --- Connection rule -----------------------------------------------------------------

    /// Path from tile 1 to tile 2 with at most three segments: 2..4 points, tile 2 first,
    /// tile 1 last; the list stays valid until the next search. nullptr when there is none
    /// (same cell, an empty cell, different kinds, a position off the grid, no route).
    cPathPoint* checkPath(const BoardMap& board, int row1, int col1, int row2, int col2);
    /// The guarded entry of the computer opponent; note the column-first arguments.
    cPathPoint* checkGetPoint(int col1, int row1, int col2, int row2);
    static bool myInside(int row, int col)
    {
        return static_cast<unsigned>(row) < static_cast<unsigned>(ROWS)
            && static_cast<unsigned>(col) < static_cast<unsigned>(COLS);
    }
    /// Owner LINE_TAG_MINE clears the local player's path flags, any other the opponent's.
    void resetLines(int owner);
    /// Sets the owner's segment flags and the shared segment offsets from a path of `count`
    /// points (segment k exists when point k exists).
    void setLines(const cPathPoint* path, int count, bool isOpponent);
    /// The same for the board's own last path (m_iPathCount points), or for four points from
    /// elsewhere with (0, 0) for a missing one.
    void setLines(const cPathPoint* path, bool isOpponent);

    // --- Hints and reshuffle -------------------------------------------------------------

    /// True when the tile at (row, col) has a joinable partner; the hint fields then hold it.
    bool findTwin(const BoardMap& board, int row, int col);
    /// False when some pair can be joined (the first one is left in the hint fields).
    bool isEnd(const BoardMap& board);
    /// The opposite verdict without the hint (the fields are left as they are).
    bool hasMove(const BoardMap& board);
    /// Reshuffles the remaining tiles until a pair can be joined and clears every selection.
    /// Returns false only for a board that no reshuffle can make playable (it is left so).
    bool repairMatrix(BoardMap& board);

    // --- Shift rules ---------------------------------------------------------------------

    /// Slides the tiles by the rule of level (or battle rule number) `rule`.
    void fixMatrix(BoardMap& board, int rule);
    /// Slides every tile of the zone (bounds inclusive) in direction 0 right, 1 left, 2 up,
    /// 3 down until nothing moves; tiles move only into empty playing cells.
    void fixZone(BoardMap& board, int row1, int col1, int row2, int col2, int direction);

    // --- Rules of play -------------------------------------------------------------------

    /// A touch at (x, y) pixels from the board origin. False when beyond the last column or row.
    bool onTouchBegan(int x, int y, bool isOpponent);
    void setSelectCards(int col1, int row1, int col2, int row2);
    /// The timer tick, once per frame: a second off the level's (or the battle's) time each
    /// 1000 ms, the part of a frame beyond the second carried to the next.
    void update();
    /// Refills the level time to the full time of the level band.
    void useTimeItem();
    void decreaseCoin(int n);
    void increaseCoin(int n);

    /// The clock in milliseconds as the int the board's time fields hold.
    static int nowMillis();
    /// Milliseconds from `stamp` (a value of nowMillis) to now, right across the int wrap.
    static int millisSince(int stamp);

    // --- State, in the order the saved progress and the scenes know it -------------------

    int m_iLastTick = 0; ///< ms at which the running second began
    int m_iGameState = 0; ///< campaign: 0 playing, 1 level won, 2 level lost
    int m_iBattleState = 0; ///< battle: 0 playing, 1 board cleared, 2 time up
    int m_iLevel = 1; ///< campaign level 1..40; on a battle board the rule number
    int m_iScore = 0;
    int m_iCoin = 50;
    int m_iLife = 10;
    int m_iTime = 60; ///< seconds left in the campaign level
    int m_iBattleTime = 60; ///< seconds left in the battle
    int m_iBattleTimeMax = 60;
    int m_iRemoved = 0; ///< tiles removed from the current board (+2 per pair)
    std::array<float, 3> m_fBotBudget{32.4f, 46.8f, 61.2f}; ///< computer opponent's time budgets
    int m_iLineOffset = 8; ///< pixels a path segment in the ring is pulled toward the board
    int m_iOriginY = 0; ///< screen y of the bottom edge of row 0
    int m_iOriginX = 0; ///< screen x of the left edge of column 0
    int m_iTouchCol = -1, m_iTouchRow = -1;
    int m_iSel1Col = -1, m_iSel1Row = -1;
    int m_iSel2Col = -1, m_iSel2Row = -1;
    int m_iPairCol1 = -1, m_iPairRow1 = -1, m_iPairCol2 = -1, m_iPairRow2 = -1; ///< last matched pair
    int m_iHintCol1 = -1, m_iHintRow1 = -1, m_iHintCol2 = -1, m_iHintRow2 = -1; ///< hint pair
    std::array<bool, 3> m_bLineA{}; ///< segments of the local player's path on screen
    std::array<bool, 3> m_bLineB{}; ///< segments of the opponent's path on screen
    int m_iLineTickA = 0, m_iLineTickB = 0; ///< frames each path has been shown
    int m_iCols = COLS; ///< always COLS: the storage is sized for it
    int m_iRows = ROWS; ///< always ROWS
    bool m_bHintShown = false;
    cPathPoint* m_pPath = nullptr; ///< last found path while it is on screen
    BoardMap m_arrMap{};
    bool m_bContinue = false; ///< a campaign is under way and worth saving
    bool m_bSel1Shown = false, m_bSel2Shown = false;
    int m_iSel1X = -1, m_iSel1Y = -1, m_iSel2X = -1, m_iSel2Y = -1; ///< pixel centres of the selection
    bool m_bGone1 = false; ///< a removal effect is pending for the first tile of the last pair
    int m_iGone1X = 0, m_iGone1Y = 0;
    bool m_bGone2 = false;
    int m_iGone2X = 0, m_iGone2Y = 0;
    std::array<int, 3> m_iSegDX{}, m_iSegDY{}; ///< pixel offsets of the three path segments
    bool m_bHudDirty = true; ///< level, score, lives or coins changed
    int m_iLastMatchTime = 0; ///< ms of the deal or of the last match
    bool m_bBattle = false; ///< the board belongs to a battle
    int m_iBattleScore = 0, m_iRivalScore = 0;
    int m_iDealTime = 0; ///< ms at which the board was dealt

    /// Number of points of the last path returned by checkPath (0 when none was found).
    int m_iPathCount = 0;

private:
    // The searches run on a snapshot of the board with a one-cell margin of "outside" around
    // the 8 x 14 grid, so a ray stops at the grid edge without a bounds test per step.
    static constexpr int PAD_COLS = COLS + 2;
    static constexpr int PAD_CELLS = (ROWS + 2) * PAD_COLS;
    static constexpr uint8_t UNREACHED = 0xff;
    static constexpr uint8_t START = 0xfe;

    void resetSelectionAndLines();
    void clearSelection();
    void takeSnapshot(const BoardMap& board);
    /// The lock-step search from padded cell `start`: to `target`, or to the first joinable
    /// tile of the start's kind when `target` is negative. Returns the padded cell reached or -1.
    int search(int start, int target);
    /// Fills m_next from the snapshot (the partner search reads it).
    void takeRays();
    /// The tile of the start's kind that a ray from `cell` meets first, or -1.
    int partnerSeenFrom(int cell, int start) const;
    /// Whether the tiles at padded cells a and b are joined by at most three segments (from
    /// the ray table alone; their kinds are not compared).
    bool joinable(int a, int b) const;
    /// The padded cell of the playing tile the hint starts from, or -1 on a dead board.
    int firstStartWithPartner(const BoardMap& board);
    cPathPoint* createArrayList(int target);
    bool findTwinInSnapshot(int row, int col);
    void reshuffleRound(BoardMap& board, int tileCount);
    bool forceLiveArrangement(BoardMap& board, int tileCount);

    cKovaloHost* m_pHost;
    bool m_bOwnGenerator = false; ///< draws from m_generator, not from lrand48
    cRand48 m_generator;

    std::array<cCell, CELLS> m_cells{}; ///< the cells m_arrMap points at
    // Search storage, taken once and reset in place by every search.
    std::array<uint8_t, PAD_CELLS> m_occ{}; ///< 0 empty, 1 tile, 2 outside the grid
    std::array<int, PAD_CELLS> m_kind{};
    std::array<uint8_t, CELLS> m_queue{}; ///< padded cells in first-in first-out order
    std::array<uint8_t, PAD_CELLS> m_parent{}; ///< the cell whose ray reached this one
    std::array<int8_t, PAD_CELLS> m_segments{}; ///< segments from the start to this cell
    std::array<uint8_t, PAD_CELLS> m_visible{}; ///< empty cells that a ray of the target crosses
    std::array<std::array<uint8_t, PAD_CELLS>, 4> m_next{}; ///< first non-empty cell per direction
    std::array<cPathPoint, CELLS> m_path{};
    std::array<uint8_t, CELLS> m_tiles{}; ///< padded cells of the tiles the dead-board test lists
    std::array<int, CELLS> m_tileKinds{}; ///< their kinds
    std::array<int, 4> m_fourCols{}, m_fourRows{}; ///< the last four tiles of a board
    std::array<int, PLAYING_CELLS> m_tileRow{}, m_tileCol{}; ///< tiles of the board being reshuffled
    std::array<uint8_t, PLAYING_CELLS> m_hasPartner{}; ///< a tile in another row and column exists
};
