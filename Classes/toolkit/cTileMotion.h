// Tiles that travel to the cells a slide or a reshuffle gave them. The board changes at once
// (a tap during the movement plays on the board as it is now); only the tile pictures catch up,
// in SECONDS, eased. The moves come from what taking the pair did (the tiles its slide moved,
// cTake::slid()) and from the board before and after the change, with no state of the board's
// own; a reshuffle is matched by kind.
//
//   motion.remember(board);                      // before the touch
//   board.onTouchBegan(cell); paint();           // the pictures on their new cells
//   motion.start(board, view, layer, *board.m_touchTake);
//   motion.step(dt, layer);                      // every frame
#pragma once

#include "board/cKovalo.h"
#include "toolkit/cBoardView.h"

#include "engine/core/Node.h"

#include <array>
#include <utility>
#include <vector>

class cTileMotion {
public:
    static constexpr float SECONDS = 0.15f;

    /// The cells (kind and state) before a change.
    void remember(const cKovalo& board);
    /// After a pair was taken (the board holds its new state, the tile sprites stand on their
    /// new cells, as `view` places them, as children of `layer`, tagged column + 14 row): every
    /// tile that moved is put back on its old cell, to travel from there. `take` is what taking
    /// the pair did: the tiles the board's rule slid, and whether the tiles were then
    /// reshuffled. When the take slid and the board is not what it left (a board a server sent
    /// after it), the tiles are matched by kind, as after a reshuffle.
    void start(const cKovalo& board, const cBoardView& view, eng::Node& layer, const cTake& take);
    /// After a reshuffle of the board alone (no pair taken).
    void startReshuffle(const cKovalo& board, const cBoardView& view, eng::Node& layer);
    /// Forgets the tiles on their way (their pictures are made again on their cells).
    void stop() { m_moves.clear(); }
    /// Whether the board still has the tiles the movement leads to (pictures made again for
    /// the same board can go on moving: step(0, layer) puts them back on their way).
    bool isFor(const cKovalo& board) const;
    /// Moves the travelling tiles on by `dt` seconds.
    void step(float dt, eng::Node& layer);
    /// The tiles on their way: (the cell each left, the cell it goes to), column + 14 row.
    std::vector<std::pair<int, int>> moves() const;

private:
    struct Move {
        int toCell, fromCell;
        eng::Vec2 from, to;
    };
    /// For each cell, the cell its tile came from (-1: none there).
    using Origins = std::array<int, cKovalo::CELLS>;

    /// Matches the tiles now on the board to the tiles before by kind, from `origin` (the
    /// tiles as they stood before the reshuffle), and starts the moves.
    void matchByKind(const cKovalo& board, Origins& origin) const;
    void begin(const cKovalo& board, const cBoardView& view, eng::Node& layer, const Origins& origin);

    std::array<std::pair<int, int>, cKovalo::CELLS> m_before{};
    std::array<std::pair<int, int>, cKovalo::CELLS> m_after{};
    std::vector<Move> m_moves;
    float m_fTime = 0;
};
