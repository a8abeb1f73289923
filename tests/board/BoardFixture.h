// Helpers for the board tests: boards drawn as text, a host that records what the rules ask for.
#pragma once

#include "board/cKovalo.h"
#include "engine/core/Clock.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace boardtest {

/// Records sounds and saves; the bot flag is set by the test.
class RecordingHost : public cKovaloHost {
public:
    void playSound(const char* file) override { sounds.emplace_back(file); }
    void saveProgress() override { ++saves; }
    bool isBotOpponent() const override { return bot; }

    std::vector<std::string> sounds;
    int saves = 0;
    bool bot = false;
};

/// Kind of a letter: 'A'..'Z' are 0..25, 'a'..'z' 26..51.
inline int kindOf(char ch)
{
    return ch >= 'a' ? 26 + (ch - 'a') : ch - 'A';
}
inline char letterOf(int kind)
{
    return kind >= 26 ? static_cast<char>('a' + kind - 26) : static_cast<char>('A' + kind);
}

/// The playing area as text: six strings of twelve cells, the top row (row 6) first, as on
/// screen; '.' is an empty cell, a letter a tile of that kind. The ring is emptied.
inline void setBoard(cKovalo& k, const std::array<const char*, 6>& rows)
{
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c) {
            cCell& cell = *k.m_arrMap[r][c];
            cell.m_iRow = r;
            cell.m_iCol = c;
            cell.m_iType = 0;
            cell.m_iState = cCell::STATE_EMPTY;
        }
    int tiles = 0;
    for (int i = 0; i < 6; ++i) {
        const std::string line = rows[static_cast<size_t>(i)];
        EXPECT_EQ(line.size(), 12u) << "row text " << i;
        const int r = 6 - i;
        for (int c = 1; c <= 12 && c <= static_cast<int>(line.size()); ++c) {
            const char ch = line[static_cast<size_t>(c - 1)];
            if (ch == '.')
                continue;
            cCell& cell = *k.m_arrMap[r][c];
            cell.m_iType = kindOf(ch);
            cell.m_iState = cCell::STATE_TILE;
            ++tiles;
        }
    }
    k.board().setRemoved(cKovalo::PLAYING_CELLS - tiles);
}

/// The playing area as the same text (a selected tile shows like any other).
inline std::array<std::string, 6> boardText(const cKovalo& k)
{
    std::array<std::string, 6> out;
    for (int i = 0; i < 6; ++i) {
        const int r = 6 - i;
        for (int c = 1; c <= 12; ++c) {
            const cCell& cell = *k.m_arrMap[r][c];
            out[static_cast<size_t>(i)] += cell.isOccupied() ? letterOf(cell.m_iType) : '.';
        }
    }
    return out;
}

inline int tileCount(const cKovalo& k)
{
    int n = 0;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 12; ++c)
            n += k.m_arrMap[r][c]->isOccupied() ? 1 : 0;
    return n;
}

/// Taps a cell (row, column) through the touch handling.
inline bool tap(cKovalo& k, int row, int col)
{
    return k.onTouchBegan({row, col});
}

/// A board engine with a recording host on a clock that moves only when a test moves it, so
/// deal stamps, ticks and the generator's first seed are the same on every run.
class BoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        board = std::make_unique<cKovalo>();
        board->setHost(&host);
    }
    void TearDown() override { board->setHost(nullptr); }

    cKovalo& k() { return *board; }

    eng::ManualClock manualClock;
    eng::ScopedClock scopedClock{manualClock};
    RecordingHost host;
    std::unique_ptr<cKovalo> board;
};

} // namespace boardtest
