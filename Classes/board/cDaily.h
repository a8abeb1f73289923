// The daily board: one deal for every player each UTC day, and the rules of a daily game as one
// value that the device plays and the game server replays. Pure rules, like cKovalo: the server
// links this very code, so a replay takes every pair, item and reshuffle exactly as the device
// took it.
//
// The day's board follows from the day's number alone (days since 1970-01-01, UTC):
//
//     z = day * 0x9E3779B97F4A7C15 + 0x4B6F76616C6F          (all arithmetic modulo 2^64,
//     z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9                 day as a two's complement
//     z = (z ^ (z >> 27)) * 0x94D049BB133111EB                 64-bit value)
//     z =  z ^ (z >> 31)
//     generator state (seed48) = z mod 2^48,  rule = 1 + (z >> 48) mod 40
//
// The board is then the campaign deal of level `rule` drawn from that generator (the deal a
// battle of that rule gets), with the rule's slide after every pair.
#pragma once

#include "board/cKovalo.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace daily {

/// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (month 1..12).
int64_t dayFromDate(int year, int month, int dayOfMonth);
/// The UTC day that holds the Unix time `seconds` (floor: a second before 1970 is day -1).
int64_t dayOfSeconds(int64_t seconds);
/// "YYYY-MM-DD" of a day number.
std::string dayText(int64_t day);
/// The day of a "YYYY-MM-DD" text; none for anything else (a bad month or day included).
std::optional<int64_t> parseDay(std::string_view text);

/// The board as the 448-byte map the server sends (kind, row, column, state per cell).
std::array<uint8_t, cKovalo::MAP_BYTES> boardBytes(const cKovalo& board);

/// What the date decides.
struct DayBoard {
    int64_t day = 0;
    uint64_t seed48 = 0; ///< the generator's whole 48-bit state before the deal
    int rule = 1; ///< 1..40: the level band of the deal and the slide after each pair
};
DayBoard dayBoard(int64_t day);

/// One thing the player did, with the milliseconds of play since the start (pauses excluded).
struct Move {
    enum Kind : uint8_t { Pair = 0, Hint = 1, Time = 2, Swap = 3 };
    uint32_t ms = 0;
    Kind kind = Pair;
    uint8_t row1 = 0, col1 = 0, row2 = 0, col2 = 0; ///< the pair's cells (Pair only)
};

/// Bytes of one move on the wire: ms (4, big-endian), kind, row 1, column 1, row 2, column 2.
inline constexpr int MOVE_BYTES = 9;
/// A game longer than this is not a game anyone played (36 pairs and a few items).
inline constexpr std::size_t MAX_MOVES = 1024;
std::vector<uint8_t> encodeMoves(std::span<const Move> moves);
/// None when the length is not a whole number of moves or there are more than MAX_MOVES.
std::optional<std::vector<Move>> decodeMoves(std::span<const uint8_t> bytes);

/// Why a move or a result was refused (None: accepted).
enum class Refusal {
    None,
    TimeBackwards, ///< a move earlier than the one before it
    PastLimit, ///< a move at or after the end of the time
    AfterEnd, ///< a move after the game ended (board cleared, lives gone)
    NotJoinable, ///< a pair the board could not join at that moment
    NotPayable, ///< an item without the coins or the life it costs
    BadMove, ///< an unknown kind, or cells off the playing area
    WrongScore, ///< the replay ended on another score
    WrongTime, ///< the replay ended at another time
};
const char* refusalText(Refusal refusal);

/// The outcome of a whole game.
struct Result {
    int32_t score = 0;
    uint32_t ms = 0; ///< when the game ended, in ms of play
    bool cleared = false;
};

/// A daily game under way: the day's board, its clock limit, lives, score, coins and the record
/// of moves. The device takes its pairs by touches on board(), hands what each touch's pair did
/// to applyTouch and reports each removed pair with notePair; the server calls takePair, which
/// does the same. Both end in the same state.
class cDailyGame {
public:
    static constexpr int SECONDS = 120; ///< the time of a game, and what the time item refills to
    static constexpr int LIVES = 10;
    static constexpr int PAIR_POINTS = 10;
    static constexpr int HINT_PRICE = 10; ///< coins
    static constexpr int TIME_PRICE = 20; ///< coins

    /// Deals the day's board; `coins` are the player's coins at the start (items are paid from them).
    cDailyGame(int64_t day, int32_t coins);

    int64_t day() const { return m_day; }
    int rule() const { return m_rule; }
    cKovalo& board() { return *m_board; }
    const cKovalo& board() const { return *m_board; }
    int32_t startCoins() const { return m_startCoins; }
    int32_t coins() const { return m_coins; }
    int lives() const { return m_lives; }
    int32_t score() const { return m_score; }
    /// The seconds the timer shows: the full time at the start and after the time item, else
    /// as of the last tick.
    int shownSeconds() const { return m_shownSeconds; }
    /// The ms of play at which the time runs out (the time item moves it).
    uint32_t deadline() const { return m_deadline; }
    /// Whole seconds left at `ms`, as the timer shows them (rounded up).
    int secondsLeft(uint32_t ms) const;
    bool over() const { return m_over; }
    const std::vector<Move>& moves() const { return m_moves; }

    /// Takes a pair at `ms` as two touches on its tiles, exactly as a player's touches do.
    Refusal takePair(uint32_t ms, int row1, int col1, int row2, int col2);
    /// What the board's last touch's pair did (its m_touchTake; nothing when it tested none):
    /// PAIR_POINTS for a pair taken, the board cleared, or a life for a board left without a
    /// pair and reshuffled (with its sound, through the board's host).
    void applyTouch();
    /// The device's touches removed the board's last pair (m_iPair*): recorded at `ms`.
    void notePair(uint32_t ms);
    /// Uses an item at `ms`, paid in coins (hint, time) or a life (swap).
    Refusal useItem(uint32_t ms, Move::Kind kind);
    /// The clock reached `ms`: the game ends when the time is up. True when it is over.
    bool tick(uint32_t ms);
    /// Ends the game at `ms` (the day closed under it); nothing after counts.
    void stop(uint32_t ms);
    /// The result so far: the score and the end (or `ms` while it goes on).
    Result result() const;

private:
    Refusal accept(uint32_t ms);
    void end(uint32_t ms);
    /// A touch at the centre of a cell, and what its pair did.
    void touch(int row, int col);

    int64_t m_day = 0;
    int m_rule = 1;
    int32_t m_startCoins = 0;
    int32_t m_coins = 0; ///< what is left of the coins for the items
    std::unique_ptr<cKovalo> m_board;
    int m_lives = LIVES;
    int32_t m_score = 0;
    bool m_cleared = false; ///< the board was cleared
    int m_shownSeconds = SECONDS;
    uint32_t m_deadline = SECONDS * 1000u;
    uint32_t m_lastMs = 0;
    uint32_t m_endMs = 0;
    bool m_over = false;
    std::vector<Move> m_moves;
};

/// What the server makes of a claimed result.
struct Verdict {
    Refusal refusal = Refusal::None;
    std::size_t moveIndex = 0; ///< the move refused (when a move was)
    Result replayed; ///< what the replay ended on
};

/// Deals the day's board and replays `moves` with the same rules as the device; the claim
/// stands only when every move is accepted and the replay ends on exactly `claimed`.
Verdict replay(int64_t day, int32_t startCoins, std::span<const Move> moves, const Result& claimed);

} // namespace daily
