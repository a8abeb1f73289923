// Tiles that travel to the cells a slide or a reshuffle gave them. The board changes at once
// (a tap during the movement plays on the board as it is now); only the tile pictures catch up,
// in SECONDS, eased. The moves come from the board before and after the change, with no state
// of the board's own: a slide is run again by cBoard::slide on a copy whose tiles carry
// their cell as their kind, a reshuffle is matched by kind.
//
//   motion.remember(board);            // before the touch
//   board.onTouchBegan(cell); paint(); // the pictures on their new cells
//   motion.start(board, view, layer, pairTaken, slid, reshuffled);
//   motion.step(dt, layer);            // every frame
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
    /// After the change (the board holds its new state, the tile sprites stand on their new
    /// cells, as `view` places them, as children of `layer`, tagged column + 14 row): every tile that moved is put back
    /// on its old cell, to travel from there. A board that is not what the slide gives (one
    /// a server sent) has its tiles matched by kind, as after a reshuffle. `taken`: the cells (column + 14 row) of the
    /// pair the change took, -1 for none; `slid`: the board's rule then slid the rest; `reshuffled`: the tiles were
    /// then reshuffled.
    void start(const cKovalo& board, const cBoardView& view, eng::Node& layer, std::pair<int, int> taken, bool slid,
        bool reshuffled);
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

    std::array<std::pair<int, int>, cKovalo::CELLS> m_before{};
    std::array<std::pair<int, int>, cKovalo::CELLS> m_after{};
    std::vector<Move> m_moves;
    float m_fTime = 0;
};
