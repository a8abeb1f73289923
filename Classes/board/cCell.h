// One cell of the board: which kind it shows, where its tile is drawn and whether it is there.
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
    cCell(int row, int col)
        : m_iRow(static_cast<uint8_t>(row))
        , m_iCol(static_cast<uint8_t>(col))
    {
    }
    cCell(int type, int state, int row, int col)
        : m_iType(static_cast<uint8_t>(type))
        , m_iRow(static_cast<uint8_t>(row))
        , m_iCol(static_cast<uint8_t>(col))
        , m_iState(static_cast<uint8_t>(state))
    {
    }

    void setInfo(int type, int row, int col)
    {
        m_iType = static_cast<uint8_t>(type);
        m_iRow = static_cast<uint8_t>(row);
        m_iCol = static_cast<uint8_t>(col);
    }
    void setState(int state) { m_iState = static_cast<uint8_t>(state); }

    /// A cell is occupied unless it is empty; a selected tile blocks paths like any other.
    bool isOccupied() const { return m_iState != STATE_EMPTY; }

    // One byte each, in the order of the board map, so that a board is its map.
    uint8_t m_iType = 0; ///< tile kind: 0..35 in the campaign, any byte value on a battle board
    uint8_t m_iRow = 0; ///< row at which the tile is drawn (0..7, row 0 at the bottom)
    uint8_t m_iCol = 0; ///< column at which the tile is drawn (0..13)
    uint8_t m_iState = 0; ///< STATE_TILE, STATE_SELECTED or STATE_EMPTY
};
static_assert(sizeof(cCell) == 4, "a cell is its four bytes of the board map");
