// A board engine's playing area written as text, for the tests of what is drawn over it.
#pragma once

#include "board/cKovalo.h"

#include <string>
#include <vector>

namespace boardtext {

/// Empties the board engine `k` and fills its playing area from `rows`: the top row (row 6)
/// first, a letter a tile of that kind ('A' kind 0), '.' an empty cell.
inline void setTiles(cKovalo& k, const std::vector<std::string>& rows)
{
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c)
            *k.m_arrMap[r][c] = cCell(0, cCell::STATE_EMPTY, r, c);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t c = 0; c < rows[i].size(); ++c)
            if (rows[i][c] != '.')
                *k.m_arrMap[6 - i][c + 1] = cCell(rows[i][c] - 'A', cCell::STATE_TILE, int(6 - i), int(c + 1));
    k.recountRemoved();
}

} // namespace boardtext
