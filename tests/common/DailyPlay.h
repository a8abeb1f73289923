// A daily game played to its end by the board's own hint pairs, for the tests that need a
// genuine record: the board rules, the server's replay and the game's screens.
#pragma once

#include "board/cDaily.h"

#include <gtest/gtest.h>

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

} // namespace dailytest
