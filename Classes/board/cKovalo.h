// The board engine: the 12 x 6 board inside its empty ring, the level table, dealing and loading
// boards, the connection rule, hints, reshuffles, shift rules, the selection and what the last
// touch's pair did (the campaign's level, lives, score and clock are the campaign's own, the
// battle's clock the battle's: they change by what a take returned). Pure rules: the only outside
// world it sees is the small cKovaloHost below, so the game server can hold one board per battle
// and check moves with the very same code as the devices.
//
// Two devices in a battle and the server must agree on every path, hint and reshuffle, so the
// order of exploration and of the draws from lrand48 is part of the behaviour, not a detail.
#pragma once

#include "board/cBoard.h"
#include "board/cCell.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

/// What the rules need from outside the board. The default does nothing; the game installs its
/// own with cKovalo::setHost.
class cKovaloHost {
public:
    virtual ~cKovaloHost() = default;
    /// Plays a sound effect once, by file name ("sounds/sfxEat.wav").
    virtual void playSound(const char* file) { (void)file; }
    /// Writes the campaign progress (the campaign's economy calls it after every coin change).
    virtual void saveProgress() { }
    /// True while the current battle is played against the computer opponent.
    virtual bool isBotOpponent() const { return false; }
};

class cKovalo {
public:
    static constexpr int ROWS = 8; ///< rows including the ring
    static constexpr int COLS = 14; ///< columns including the ring
    static constexpr int CELLS = ROWS * COLS;
    static constexpr int PLAYING_CELLS = (ROWS - 2) * (COLS - 2); ///< 72
    static constexpr int MAP_BYTES = CELLS * 4; ///< 448: a board map sent by the server
    static constexpr int LEVEL_COUNT = 40;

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
    /// caller deals it (dealLevel) or loads a map. The server holds one per battle.
    explicit cKovalo(cRand48 generator);
    cKovalo(const cKovalo&) = delete;

    /// The generator of a board that has one of its own, as it stands after the draws so far.
    const cRand48& generator() const { return m_board.generator(); }
    /// Makes the board draw from `generator` from now on (one engine can then play several
    /// boards in turn, each with its own sequence).
    void setGenerator(cRand48 generator) { m_board.setGenerator(generator); }
    /// The board value behind the engine.
    cBoard& board() { return m_board; }
    const cBoard& board() const { return m_board; }
    cKovalo& operator=(const cKovalo&) = delete;

    /// Installs the outside world; nullptr restores the default that does nothing. The caller
    /// keeps ownership and must keep it alive while installed.
    void setHost(cKovaloHost* host);
    cKovaloHost& host() const { return *m_pHost; }

    // --- Level setup ---------------------------------------------------------------------

    /// Deals the board of campaign level `level` (1..40; anything else deals level 1), its rule
    /// the level, the selection cleared; returns the level dealt.
    int dealLevel(int level);
    /// Prepares a battle board from a 448-byte map and the rule number (the battle's clock is
    /// the battle's). A map shorter than 448 bytes is refused: nothing changes and false is
    /// returned.
    bool setNewBattleGame(std::span<const uint8_t> map, int rule);
    /// Copies a 448-byte board map into the cells (kind, row, column, state per cell).
    /// A shorter map is refused and leaves the board as it was; bytes past 448 are ignored.
    bool loadArrayMap(std::span<const uint8_t> map);

    bool isWin(const BoardMap& board) const;
    /// Tiles standing in the playing area.
    int countTiles() const;
    /// Recounts the tiles removed from the tiles standing, for a board restored from elsewhere (a
    /// saved campaign board), so that the four-tiles rule of the reshuffle sees the true count.
    void recountRemoved() { m_board.recountRemoved(); }
    bool isBorder(int row, int col) const;
    /// a + (lrand48 mod (b - a)); seeds the generator from the wall clock on the first call of
    /// the process. Callers pass b > a (otherwise a, without a draw). A board with a generator
    /// of its own draws from that one instead, with the same formula.
    int random(int a, int b);
    /// Exchanges kind and state of two cells; their rows and columns stay.
    void swap(BoardMap& board, int row1, int col1, int row2, int col2);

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
    /// The guarded entry of the computer opponent (nullptr for a pair without its first or second
    /// column); note the column-first arguments. The caller checks that the battle goes on.
    cPathPoint* checkGetPoint(int col1, int row1, int col2, int row2);
    static bool myInside(int row, int col)
    {
        return static_cast<unsigned>(row) < static_cast<unsigned>(ROWS)
            && static_cast<unsigned>(col) < static_cast<unsigned>(COLS);
    }

    // --- Hints and reshuffle -------------------------------------------------------------

    /// True when the tile at (row, col) has a joinable partner; the hint fields then hold it.
    bool findTwin(const BoardMap& board, int row, int col);
    /// False when some pair can be joined (the first one is left in the hint fields).
    bool isEnd(const BoardMap& board);
    /// The opposite verdict without the hint (the fields are left as they are).
    bool hasMove(const BoardMap& board);
    /// Reshuffles the remaining tiles until a pair can be joined and clears every selection.
    /// Returns false only for a board that no reshuffle can make playable (it is left so).
    bool reshuffle();

    // --- Slides --------------------------------------------------------------------------

    /// Slides the tiles by the slide that level (or battle rule number) `rule` picks.
    void slide(int rule);

    // --- Rules of play -------------------------------------------------------------------

    /// A touch on a cell (a play scene's view finds the cell under the finger): selects or
    /// unselects its tile and takes a pair of two selected tiles. A cell off the grid below or
    /// left of it changes nothing; false when beyond the last column or row. When it completes a
    /// pair, m_touchTake tells what taking it did; a board left dead after a refused pair is
    /// reshuffled too, and the take then says reshuffled.
    bool onTouchBegan(cCellAt touched);
    void setSelectCards(int col1, int row1, int col2, int row2);

    /// The clock in milliseconds as the int the board's time fields hold.
    static int nowMillis();
    /// Milliseconds from `stamp` (a value of nowMillis) to now, right across the int wrap.
    static int millisSince(int stamp);

    // --- State -------------------------------------------------------------------------------

    int m_iTouchCol = -1, m_iTouchRow = -1; ///< the cell of the last touch
    /// The selected cells, the first tile chosen first (-1: none); a play scene's view draws
    /// their markers.
    int m_iSel1Col = -1, m_iSel1Row = -1;
    int m_iSel2Col = -1, m_iSel2Row = -1;
    int m_iPairCol1 = -1, m_iPairRow1 = -1, m_iPairCol2 = -1, m_iPairRow2 = -1; ///< last matched pair
    int m_iHintCol1 = -1, m_iHintRow1 = -1, m_iHintCol2 = -1, m_iHintRow2 = -1; ///< hint pair
    bool m_bHintShown = false;
    cPathPoint* m_pPath = nullptr; ///< last found path while it is on screen
    BoardMap m_arrMap{};
    /// What the pair of the last touch did, when that touch tested one (none after a touch that
    /// only selected, and after a deal): the scenes draw the path and the removal bursts from it.
    std::optional<cTake> m_touchTake;
    bool m_bBattle = false; ///< the board belongs to a battle

    /// Number of points of the last path returned by checkPath (0 when none was found).
    int m_iPathCount = 0;

private:
    void resetSelectionAndLines();
    void clearSelection();
    void setHint(const std::optional<cPair>& hint);

    cKovaloHost* m_pHost;
    cBoard m_board; ///< the cells m_arrMap points at, and the rules
    std::array<cPathPoint, 4> m_path{}; ///< the last path found
};
