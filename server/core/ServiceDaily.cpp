// The daily board: results proven by replaying their moves on the day's deal, the day boards
// of today and the six days before, and the streak of days in a row.
#include "server/core/Room.h"

#include "board/cDaily.h"
#include "engine/core/Log.h"
#include "network/cMessage.h"

namespace srv {

namespace {

/// A result for yesterday is still taken this long after midnight, and one for tomorrow this
/// long before it: a device's clock may be a little off, and a game may end just after 00:00.
constexpr int64_t MIDNIGHT_GRACE_SECONDS = 5 * 60;
/// Day boards a device may ask for: today and the days before it.
constexpr int64_t DAILY_BOARD_DAYS = 7;
/// Days of a streak looked at, at most (a longer streak shows as this).
constexpr int STREAK_LIMIT = 3660;

/// Whether a result for `day` may count at the server's time `nowSeconds`.
bool dayIsOpen(int64_t day, int64_t nowSeconds)
{
    const int64_t today = daily::dayOfSeconds(nowSeconds);
    if (day == today)
        return true;
    const int64_t intoToday = nowSeconds - today * 86400;
    if (day == today - 1)
        return intoToday < MIDNIGHT_GRACE_SECONDS;
    if (day == today + 1)
        return intoToday >= 86400 - MIDNIGHT_GRACE_SECONDS;
    return false;
}

} // namespace

int32_t dailyStreak(const std::vector<int64_t>& days, int64_t today)
{
    if (days.empty() || days.front() < today - 1)
        return 0;
    int32_t streak = 1;
    for (std::size_t i = 1; i < days.size() && days[i] == days[i - 1] - 1; ++i)
        ++streak;
    return streak;
}

namespace {

/// What the store answers for a daily result or a day board: the board (the own line at least)
/// and the days of the player's streak.
struct DailyAnswer {
    bool stored = true;
    std::optional<BoardResult> board;
    std::optional<std::vector<int64_t>> days;
    bool ok() const { return stored && board && days; }
    /// The streak up to `today` and the day it runs to (-1 without one).
    int32_t streak(int64_t today, int64_t& lastDay) const
    {
        const int32_t n = dailyStreak(*days, today);
        lastDay = n > 0 ? days->front() : -1;
        return n;
    }
};

} // namespace

void Service::dailyResult(Conn& c, cMessage& body)
{
    const int64_t nowSeconds = now();
    const int64_t day = body.getInt(key::DAILY_DAY);
    const daily::Result claimed{body.getInt(key::DAILY_SCORE), uint32_t(body.getInt(key::DAILY_MS)), false};
    const int32_t coins = body.getInt(key::DAILY_COINS);
    const auto who = [&] { return "user " + std::to_string(c.userId) + " day " + daily::dayText(day); };

    if (!body.hasKey(key::DAILY_DAY) || !body.hasKey(key::DAILY_SCORE) || !body.hasKey(key::DAILY_MS)
        || claimed.score < 0 || claimed.score > m_config.scoreCeiling || coins < 0) {
        ++m_stats.refusals;
        sendEmpty(c, cmd::DAILY_RESULT, status::REFUSED);
        return;
    }
    if (!dayIsOpen(day, nowSeconds)) {
        ++m_stats.refusals;
        if (eng::logShown(eng::LogLevel::Info))
            eng::logInfo("daily result refused: " + who() + " is not today ("
                + daily::dayText(daily::dayOfSeconds(nowSeconds)) + ")");
        sendEmpty(c, cmd::DAILY_RESULT, status::WRONG_DAY);
        return;
    }
    const uint8_t* bytes = body.hasKey(key::DAILY_MOVES) ? body.getBinary(key::DAILY_MOVES) : nullptr;
    const int32_t length = bytes ? body.getLength(key::DAILY_MOVES) : 0;
    const auto moves = daily::decodeMoves({bytes, std::size_t(length > 0 ? length : 0)});
    if (!moves) {
        ++m_stats.refusals;
        if (eng::logShown(eng::LogLevel::Info))
            eng::logInfo("daily result refused: " + who() + ": the moves do not decode");
        sendEmpty(c, cmd::DAILY_RESULT, status::REPLAY_REFUSED);
        return;
    }
    const daily::Verdict verdict = daily::replay(day, coins, *moves, claimed);
    if (verdict.refusal != daily::Refusal::None) {
        ++m_stats.refusals;
        eng::logInfo("daily result refused: " + who() + ": " + daily::refusalText(verdict.refusal) + " (move "
            + std::to_string(verdict.moveIndex + 1) + " of " + std::to_string(moves->size()) + "; claimed "
            + std::to_string(claimed.score) + " in " + std::to_string(claimed.ms) + " ms, replayed "
            + std::to_string(verdict.replayed.score) + " in " + std::to_string(verdict.replayed.ms) + " ms)");
        sendEmpty(c, cmd::DAILY_RESULT, status::REPLAY_REFUSED);
        return;
    }
    const int64_t today = daily::dayOfSeconds(nowSeconds);
    withStore(
        c,
        [id = c.userId, day, today, score = claimed.score, ms = int32_t(claimed.ms), nowSeconds](Store& store) {
            DailyAnswer a;
            a.stored = store.addDailyResult(id, day, score, ms, nowSeconds);
            if (a.stored) {
                a.board = store.dailyBoard(day, id, 1);
                a.days = store.dailyDays(id, today, STREAK_LIMIT);
            }
            return a;
        },
        [this, day, today, claimed](Conn& conn, DailyAnswer a) {
            if (!a.ok()) {
                sendEmpty(conn, cmd::DAILY_RESULT, status::SERVER_ERROR);
                return;
            }
            int64_t lastDay = -1;
            const int32_t streak = a.streak(today, lastDay);
            if (eng::logShown(eng::LogLevel::Info))
                eng::logInfo("daily result: user " + std::to_string(conn.userId) + " day " + daily::dayText(day)
                    + " score " + std::to_string(claimed.score) + " in " + std::to_string(claimed.ms) + " ms, rank "
                    + std::to_string(a.board->ownRank));
            cMessage reply;
            reply.addBoolean(key::DAILY_KEPT, true);
            reply.addInt(key::DAILY_BEST_SCORE, a.board->ownScore);
            reply.addInt(key::DAILY_BEST_MS, a.board->ownMillis);
            reply.addInt(key::DAILY_PLACE, a.board->ownRank);
            reply.addInt(key::DAILY_STREAK, streak);
            reply.addInt(key::DAILY_RESULT_DAY, int32_t(day));
            reply.addInt(key::DAILY_STREAK_DAY, int32_t(lastDay));
            send(conn, cmd::DAILY_RESULT, status::OK, reply);
        });
}

void Service::dailyBoard(Conn& c, cMessage& body)
{
    const int64_t today = daily::dayOfSeconds(now());
    const int64_t day = body.hasKey(key::DAY_BOARD_DAY) ? body.getInt(key::DAY_BOARD_DAY) : today;
    if (day > today || day <= today - DAILY_BOARD_DAYS) {
        ++m_stats.refusals;
        sendEmpty(c, cmd::DAILY_BOARD, status::REFUSED);
        return;
    }
    withStore(
        c,
        [id = c.userId, day, today](Store& store) {
            DailyAnswer a;
            a.board = store.dailyBoard(day, id, LEADERBOARD_SIZE);
            a.days = store.dailyDays(id, today, STREAK_LIMIT);
            return a;
        },
        [this, day, today](Conn& conn, DailyAnswer a) {
            if (!a.ok()) {
                sendEmpty(conn, cmd::DAILY_BOARD, status::SERVER_ERROR);
                return;
            }
            int64_t lastDay = -1;
            const int32_t streak = a.streak(today, lastDay);
            cMessage reply;
            addBoard(reply, *a.board, true);
            reply.addInt(key::DAY_BOARD_DAY, int32_t(day));
            reply.addInt(key::DAY_BOARD_STREAK, streak);
            reply.addInt(key::DAY_BOARD_STREAK_DAY, int32_t(lastDay));
            reply.addInt(key::DAY_BOARD_TODAY, int32_t(today));
            // The day's deal, so that a device can see it has the same board.
            const daily::cDailyGame game(day, 0);
            const auto map = daily::boardBytes(game.board());
            reply.addBinary(key::BOARD, map.data(), int32_t(map.size()));
            reply.addShort(key::DAY_BOARD_RULE, int16_t(game.rule()));
            send(conn, cmd::DAILY_BOARD, status::OK, reply);
        });
}

} // namespace srv
