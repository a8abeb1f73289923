// One cell of the board: where its tile is drawn, which kind it shows and whether it is there.
#pragma once

#include <cstdint>

class cCell {
public:
    /// State of a cell that holds a tile.
    static constexpr int32_t STATE_TILE = 0;
    /// State of a cell whose tile is selected; still a tile, never passable.
    static constexpr int32_t STATE_SELECTED = 1;
    /// State of an empty cell (a removed tile or the ring).
    static constexpr int32_t STATE_EMPTY = 2;

    cCell() = default;
    /// Places the cell; kind and state keep their values.
    cCell(int32_t row, int32_t col)
        : m_iRow(row)
        , m_iCol(col)
    {
    }
    cCell(int32_t type, int32_t state, int32_t row, int32_t col)
        : m_iRow(row)
        , m_iCol(col)
        , m_iType(type)
        , m_iState(state)
    {
    }

    void setInfo(int32_t type, int32_t row, int32_t col)
    {
        m_iType = type;
        m_iRow = row;
        m_iCol = col;
    }
    void setState(int32_t state) { m_iState = state; }

    /// A cell is occupied unless it is empty; a selected tile blocks paths like any other.
    bool isOccupied() const { return m_iState != STATE_EMPTY; }

    int32_t m_iRow = 0; ///< row at which the tile is drawn (0..7, row 0 at the bottom)
    int32_t m_iCol = 0; ///< column at which the tile is drawn (0..13)
    int32_t m_iType = 0; ///< tile kind: 0..35 in the campaign, any byte value on a battle board
    int32_t m_iState = 0; ///< STATE_TILE, STATE_SELECTED or STATE_EMPTY
};
