// The daily board: the date decides the deal (a table checked against the derivation written
// out independently), a whole game played and replayed to the same result, and forged records
// refused for the reason they are forged.
#include "board/cDaily.h"
#include "common/DailyPlay.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct DateCase {
    const char* date;
    int64_t day;
    uint64_t seed48;
    int rule;
};

// Day numbers and derivation computed apart from this code (a few lines of Python over its
// datetime module and the documented formula): 1970, leap days, year ends, the 32-bit wrap of
// 2038 and the century year 2100 that is not a leap year.
constexpr DateCase DATES[] = {
    {"1970-01-01", 0, 0x82AA818CFF81ull, 16},
    {"1970-01-02", 1, 0x0AE5611BEC39ull, 18},
    {"1972-02-29", 789, 0x2D3223D20040ull, 19},
    {"1999-12-31", 10956, 0x5E3DC2D7C097ull, 39},
    {"2000-01-01", 10957, 0x9910AC7DEC53ull, 29},
    {"2000-02-29", 11016, 0x3C155AED76A3ull, 10},
    {"2024-02-29", 19782, 0x6A6F6987D937ull, 22},
    {"2026-12-31", 20818, 0xA0C43A0E7E64ull, 10},
    {"2027-01-01", 20819, 0xE21C33C35A01ull, 39},
    {"2038-01-19", 24855, 0x0191E5D44873ull, 27},
    {"2038-01-20", 24856, 0xE0D8C2BCBF21ull, 11},
    {"2099-12-31", 47481, 0x685E236FBB40ull, 15},
    {"2100-02-28", 47540, 0x9AA89729ECB9ull, 32},
    {"2100-03-01", 47541, 0xC3BC553AD2DBull, 1},
    {"2100-12-31", 47846, 0xF450ACE5E711ull, 32},
};

TEST(DailyDerivation, EachDateGivesItsDocumentedBoard)
{
    for (const DateCase& c : DATES) {
        SCOPED_TRACE(c.date);
        const auto day = daily::parseDay(c.date);
        ASSERT_TRUE(day);
        EXPECT_EQ(*day, c.day);
        EXPECT_EQ(daily::dayText(c.day), c.date);
        EXPECT_EQ(daily::dayOfSeconds(c.day * 86400), c.day);
        EXPECT_EQ(daily::dayOfSeconds(c.day * 86400 + 86399), c.day) << "the last second of the day";
        const daily::DayBoard board = daily::dayBoard(c.day);
        EXPECT_EQ(board.seed48, c.seed48);
        EXPECT_EQ(board.rule, c.rule);
    }
    EXPECT_EQ(daily::dayOfSeconds(-1), -1) << "the second before 1970 is the day before";
    for (const char* bad : {"2026-02-29", "2100-02-29", "2026-13-01", "2026-00-10", "2026-1-01", "2026/01/01",
             "2026-01-32", "", "20260101xx"})
        EXPECT_FALSE(daily::parseDay(bad)) << bad;
}

TEST(DailyDerivation, EveryDayTo2100DealsAPlayableBoardOfARule)
{
    // Every rule turns up, and the deal of a day is the same however often it is dealt.
    std::array<int, 41> rules{};
    const int64_t last = *daily::parseDay("2100-12-31");
    for (int64_t day = 0; day <= last; day += 97) {
        const daily::DayBoard board = daily::dayBoard(day);
        ASSERT_GE(board.rule, 1);
        ASSERT_LE(board.rule, 40);
        ++rules[size_t(board.rule)];
    }
    for (int rule = 1; rule <= 40; ++rule)
        EXPECT_GT(rules[size_t(rule)], 0) << rule;

    for (const DateCase& c : DATES) {
        daily::cDailyGame a(c.day, 0), b(c.day, 0);
        EXPECT_EQ(a.board().countTiles(), cKovalo::PLAYING_CELLS);
        EXPECT_TRUE(a.board().hasMove(a.board().m_arrMap)) << c.date;
        for (int r = 0; r < cKovalo::ROWS; ++r)
            for (int col = 0; col < cKovalo::COLS; ++col)
                ASSERT_EQ(a.board().m_arrMap[r][col]->m_iType, b.board().m_arrMap[r][col]->m_iType) << c.date;
    }
}

using dailytest::playByHints;
using dailytest::Played;

TEST(DailyGame, AWholeGameReplaysToTheSameResult)
{
    const int64_t day = DATES[7].day;
    const Played played = playByHints(day, 100, 1500, {{3, daily::Move::Hint}, {20, daily::Move::Swap}});
    ASSERT_TRUE(played.result.cleared) << "36 pairs at 1.5 s fit in 120 s";
    EXPECT_EQ(played.moves.size(), 36u + 2u);
    // 36 pairs of 10 and the seconds left when the last pair went.
    const uint32_t last = played.moves.back().ms;
    EXPECT_EQ(played.result.ms, last);
    EXPECT_EQ(played.result.score, 360 + int((120'000 - last + 999) / 1000));

    const auto bytes = daily::encodeMoves(played.moves);
    const auto decoded = daily::decodeMoves(bytes);
    ASSERT_TRUE(decoded);
    const daily::Verdict v = daily::replay(day, 100, *decoded, played.result);
    EXPECT_EQ(v.refusal, daily::Refusal::None) << daily::refusalText(v.refusal) << " at move " << v.moveIndex;
    EXPECT_EQ(v.replayed.score, played.result.score);

    // Another day's deal does not take these pairs.
    EXPECT_NE(daily::replay(day + 1, 100, *decoded, played.result).refusal, daily::Refusal::None);
}

TEST(DailyGame, AGameThatRunsOutOfTimeEndsAtItsDeadlineAndTheTimeItemMovesIt)
{
    const int64_t day = DATES[3].day;
    const Played slow = playByHints(day, 0, 6000);
    EXPECT_FALSE(slow.result.cleared);
    EXPECT_EQ(slow.result.ms, 120'000u);
    EXPECT_EQ(slow.result.score, 10 * int(slow.moves.size()));
    EXPECT_EQ(daily::replay(day, 0, slow.moves, slow.result).refusal, daily::Refusal::None);

    const Played longer = playByHints(day, 20, 6000, {{15, daily::Move::Time}});
    EXPECT_GT(longer.result.ms, 120'000u);
    EXPECT_EQ(daily::replay(day, 20, longer.moves, longer.result).refusal, daily::Refusal::None);
    EXPECT_EQ(daily::replay(day, 19, longer.moves, longer.result).refusal, daily::Refusal::NotPayable)
        << "the same record by a player with a coin less";
}

TEST(DailyGame, ForgedRecordsAreRefusedForWhatIsWrong)
{
    // Rule 1: no slide, so a tile taken leaves its cell empty.
    const int64_t day = DATES[13].day;
    ASSERT_EQ(daily::dayBoard(day).rule, 1);
    const Played played = playByHints(day, 10, 2000, {{5, daily::Move::Hint}});
    ASSERT_GE(played.moves.size(), 12u);
    using daily::Refusal;

    struct Forgery {
        const char* what;
        Refusal expected;
        void (*forge)(std::vector<daily::Move>&, daily::Result&);
    };
    const Forgery forgeries[] = {
        {"score one higher", Refusal::WrongScore, [](auto&, auto& r) { r.score += 1; }},
        {"an earlier end", Refusal::WrongTime, [](auto&, auto& r) { r.ms -= 1; }},
        {"a time going backwards", Refusal::TimeBackwards, [](auto& m, auto&) { m[9].ms = m[8].ms - 1; }},
        {"a pair past the limit", Refusal::PastLimit, [](auto& m, auto&) { m[10].ms = 120'000; }},
        {"the same pair taken twice", Refusal::NotJoinable, [](auto& m, auto&) { m.insert(m.begin() + 4, m[3]); }},
        {"a pair of one tile", Refusal::NotJoinable,
            [](auto& m, auto&) {
                m[2].row2 = m[2].row1;
                m[2].col2 = m[2].col1;
            }},
        {"a pair in the ring", Refusal::BadMove, [](auto& m, auto&) { m[2].row1 = 0; }},
        {"a second hint without the coins", Refusal::NotPayable,
            [](auto& m, auto&) {
                m.insert(m.begin() + 7, daily::Move{m[6].ms, daily::Move::Hint});
            }},
        {"an unknown item", Refusal::BadMove, [](auto& m, auto&) { m[5].kind = daily::Move::Kind(9); }},
        {"a move after the game", Refusal::AfterEnd, [](auto& m, auto&) { m.push_back(m.back()); }},
    };
    for (const Forgery& f : forgeries) {
        std::vector<daily::Move> moves = played.moves;
        daily::Result claim = played.result;
        f.forge(moves, claim);
        const daily::Verdict v = daily::replay(day, 10, moves, claim);
        EXPECT_EQ(v.refusal, f.expected) << f.what << ": " << daily::refusalText(v.refusal);
    }

    // A pair that the board could not join: two tiles of one kind with no path between them.
    daily::cDailyGame probe(day, 0);
    const auto blocked = dailytest::unjoinablePair(probe.board(), 1000);
    ASSERT_TRUE(blocked);
    EXPECT_EQ(daily::replay(day, 0, std::vector{*blocked}, {10, 120'000, false}).refusal, Refusal::NotJoinable);

    EXPECT_FALSE(daily::decodeMoves(std::vector<uint8_t>(daily::MOVE_BYTES + 1)));
    EXPECT_FALSE(daily::decodeMoves(std::vector<uint8_t>(daily::MOVE_BYTES * (daily::MAX_MOVES + 1))));
    EXPECT_TRUE(daily::decodeMoves({}));
}

TEST(DailyGame, ReshufflesCostALifeEachAndStopWhenNoneIsLeft)
{
    // Reshuffles cost a life each; the eleventh is not payable, and the game goes on.
    daily::cDailyGame game(DATES[0].day, 0);
    for (int i = 0; i < daily::cDailyGame::LIVES; ++i)
        EXPECT_EQ(game.useItem(uint32_t(100 * i), daily::Move::Swap), daily::Refusal::None);
    EXPECT_EQ(game.lives(), 0);
    EXPECT_EQ(game.useItem(2000, daily::Move::Swap), daily::Refusal::NotPayable);
    EXPECT_FALSE(game.over());
    const daily::Verdict v = daily::replay(DATES[0].day, 0, game.moves(), {0, 120'000, false});
    EXPECT_EQ(v.refusal, daily::Refusal::None) << daily::refusalText(v.refusal);
}

} // namespace
