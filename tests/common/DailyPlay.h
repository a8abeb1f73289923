// A daily game played to its end by the board's own hint pairs, for the tests that need a
// genuine record: the board rules, the server's replay and the game's screens.
#pragma once

#include "board/cDaily.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace dailytest {

struct Played {
    std::vector<daily::Move> moves;
    daily::Result result;
};

/// Plays `day` by the hint pairs, a pair every `stepMs` from 500 ms on, using item `kind`
/// before the pair of turn `at` for each entry of `items`.
inline Played playByHints(
    int64_t day, int32_t coins, uint32_t stepMs, const std::vector<std::pair<int, daily::Move::Kind>>& items = {})
{
    daily::cDailyGame game(day, coins);
    uint32_t ms = 500;
    for (int turn = 0; !game.over() && turn < 200; ++turn, ms += stepMs) {
        for (const auto& [at, kind] : items)
            if (at == turn) {
                EXPECT_EQ(game.useItem(ms, kind), daily::Refusal::None);
            }
        if (game.tick(ms))
            break;
        cKovalo& b = game.board();
        EXPECT_FALSE(b.isEnd(b.m_arrMap)) << "a live board after every pair";
        EXPECT_EQ(game.takePair(ms, b.m_iHintRow1, b.m_iHintCol1, b.m_iHintRow2, b.m_iHintCol2), daily::Refusal::None);
    }
    game.tick(game.deadline());
    return {game.moves(), game.result()};
}

/// A pair of two equal tiles of `board` with no path between them, as a move at `ms`; none
/// when every two equal tiles can be joined.
inline std::optional<daily::Move> unjoinablePair(cKovalo& board, uint32_t ms)
{
    for (int r1 = 1; r1 <= cKovalo::ROWS - 2; ++r1)
        for (int c1 = 1; c1 <= cKovalo::COLS - 2; ++c1)
            for (int r2 = 1; r2 <= cKovalo::ROWS - 2; ++r2)
                for (int c2 = 1; c2 <= cKovalo::COLS - 2; ++c2)
                    if ((r1 != r2 || c1 != c2) && board.m_arrMap[r1][c1]->isOccupied()
                        && board.m_arrMap[r2][c2]->isOccupied()
                        && board.m_arrMap[r1][c1]->m_iType == board.m_arrMap[r2][c2]->m_iType
                        && !board.checkPath(board.m_arrMap, r1, c1, r2, c2))
                        return daily::Move{ms, daily::Move::Pair, uint8_t(r1), uint8_t(c1), uint8_t(r2), uint8_t(c2)};
    return std::nullopt;
}

} // namespace dailytest
