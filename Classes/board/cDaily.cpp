// The daily board and the rules of a daily game.
#include "board/cDaily.h"

#include <cstdio>

namespace daily {

// Counts whole 400-year eras of 146097 days, then the days within the era. The constant 719468
// moves day 0 to 1970-01-01. For that date y is 1969, era 4, yearOfEra 369 and dayOfYear 306, so
// dayOfEra is 135080 and 584388 + 135080 - 719468 gives 0.
int64_t dayFromDate(int year, int month, int dayOfMonth)
{
    // Days from civil: years counted from March, so that the leap day ends the year.
    const int64_t y = int64_t(year) - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted first to get a floor: y = -1
    // gives era -1 and yearOfEra 399, never a negative year of the era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    // Months run from March as 0. Five months from March hold 153 days, and the rounding spreads
    // the 30s and 31s: April (1) starts at day 31, January (10) at day 306.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + dayOfMonth - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int64_t dayOfSeconds(int64_t seconds)
{
    // Negative times are rounded away from zero to get the floor: -86400 is still day -1, while
    // -86401 is day -2.
    return seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
}

namespace {

struct Date {
    int64_t year;
    int month;
    int day;
};

// The inverse of dayFromDate. parseDay relies on the two agreeing for every real date.
Date dateOfDay(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days before dividing by 365. On the last day of an era, 146096, it
    // computes (146096 - 100 + 4 - 1) / 365 = 399; a plain division would give year 400, outside
    // the era.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int d = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int m = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so the calendar year is one
    // higher for them.
    return {yearOfEra + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

} // namespace

std::string dayText(int64_t day)
{
    const Date d = dateOfDay(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02d-%02d", static_cast<long long>(d.year), d.month, d.day);
    return text;
}

std::optional<int64_t> parseDay(std::string_view text)
{
    // The exact length and dashes are checked first, so the fixed offsets below stay inside the
    // text. Since only digits pass the loop, signs and spaces are refused too.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int i = 0; i < 3; ++i)
        for (std::size_t k = 0; k < lengths[i]; ++k) {
            const char ch = text[starts[i] + k];
            if (ch < '0' || ch > '9')
                return std::nullopt;
            parts[i] = parts[i] * 10 + (ch - '0');
        }
    const int64_t day = dayFromDate(parts[0], parts[1], parts[2]);
    // A date that does not exist (2026-02-30) comes back as another one.
    const Date back = dateOfDay(day);
    if (parts[1] < 1 || parts[1] > 12 || back.year != parts[0] || back.month != parts[1] || back.day != parts[2])
        return std::nullopt;
    return day;
}

std::array<uint8_t, cKovalo::MAP_BYTES> boardBytes(const cKovalo& board)
{
    return board.board().map();
}

DayBoard dayBoard(int64_t day)
{
    // Unsigned arithmetic wraps modulo 2^64 by definition, so a day before 1970 also gives the
    // same board on every platform. Changing any step here changes every day's board.
    uint64_t z = static_cast<uint64_t>(day) * 0x9E3779B97F4A7C15ull + 0x4B6F76616C6Full;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    DayBoard board;
    board.day = day;
    board.seed48 = z & ((uint64_t{1} << 48) - 1);
    // The rule uses the top 16 bits, which the seed leaves out. If they hold 85, then 85 % 40 is 5
    // and the rule is 6.
    board.rule = 1 + int((z >> 48) % cKovalo::LEVEL_COUNT);
    return board;
}

std::vector<uint8_t> encodeMoves(std::span<const Move> moves)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(moves.size() * MOVE_BYTES);
    for (const Move& m : moves) {
        // Highest byte first: 70000 ms is 0x00011170 and goes out as 00 01 11 70.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(m.ms >> shift));
        bytes.insert(bytes.end(), {uint8_t(m.kind), m.row1, m.col1, m.row2, m.col2});
    }
    return bytes;
}

std::optional<std::vector<Move>> decodeMoves(std::span<const uint8_t> bytes)
{
    // The length is checked before anything is allocated. Empty input is valid and gives an empty
    // list, not none.
    if (bytes.size() % MOVE_BYTES != 0 || bytes.size() / MOVE_BYTES > MAX_MOVES)
        return std::nullopt;
    std::vector<Move> moves(bytes.size() / MOVE_BYTES);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const uint8_t* b = bytes.data() + i * MOVE_BYTES;
        Move& m = moves[i];
        m.ms = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        // The kind is not checked here. An unknown value such as 7 survives decoding and is
        // refused as BadMove by useItem.
        m.kind = Move::Kind(b[4]);
        m.row1 = b[5];
        m.col1 = b[6];
        m.row2 = b[7];
        m.col2 = b[8];
    }
    return moves;
}

const char* refusalText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None:
        return "accepted";
    case Refusal::TimeBackwards:
        return "a move earlier than the one before it";
    case Refusal::PastLimit:
        return "a move after the time ran out";
    case Refusal::AfterEnd:
        return "a move after the game ended";
    case Refusal::NotJoinable:
        return "a pair that could not be joined";
    case Refusal::NotPayable:
        return "an item that was not paid for";
    case Refusal::BadMove:
        return "a move that is not a move";
    case Refusal::WrongScore:
        return "the replay ends on another score";
    case Refusal::WrongTime:
        return "the replay ends at another time";
    }
    return "refused";
}

cDailyGame::cDailyGame(int64_t day, int32_t coins)
    : m_day(day)
    , m_startCoins(coins)
    , m_coins(coins)
{
    const DayBoard deal = dayBoard(day);
    m_rule = deal.rule;
    cRand48 generator;
    generator.seed48(deal.seed48);
    // Built from the seeded generator, this constructor deals nothing itself, so dealLevel below
    // makes the first deal from the day's state.
    m_board = std::make_unique<cKovalo>(generator);
    cKovalo& b = *m_board;
    // The campaign deal of the level the rule names, as a battle of that rule is dealt. It never
    // leaves a board without a joinable pair.
    b.dealLevel(m_rule);
    if (!b.hasMove(b.m_arrMap))
        b.reshuffle();
    b.m_bHintShown = false;
}

int cDailyGame::secondsLeft(uint32_t ms) const
{
    // The first test also keeps the unsigned subtraction from wrapping. With the deadline at
    // 120000, ms 119001 leaves 999 ms and still shows 1 second.
    return ms >= m_deadline ? 0 : int((m_deadline - ms + 999) / 1000);
}

// The tests run in order, so a move after the end is reported as AfterEnd even when it is also
// late. Two moves at the same ms are allowed; one exactly at the deadline is not, matching tick.
Refusal cDailyGame::accept(uint32_t ms)
{
    if (m_over)
        return Refusal::AfterEnd;
    if (ms < m_lastMs)
        return Refusal::TimeBackwards;
    if (ms >= m_deadline)
        return Refusal::PastLimit;
    return Refusal::None;
}

Refusal cDailyGame::takePair(uint32_t ms, int row1, int col1, int row2, int col2)
{
    if (const Refusal r = accept(ms); r != Refusal::None)
        return r;
    const auto playing
        = [](int row, int col) { return row >= 1 && row <= cKovalo::ROWS - 2 && col >= 1 && col <= cKovalo::COLS - 2; };
    // The outer ring holds no tiles, so only rows 1 to 6 and columns 1 to 12 are accepted.
    if (!playing(row1, col1) || !playing(row2, col2))
        return Refusal::BadMove;
    // The touches a player makes: the first tile, then the second, at their centres. The second
    // goes through the board's take; a pair taken is two tiles more removed.
    const int removed = m_board->board().removed();
    touch(row1, col1);
    touch(row2, col2);
    // Naming one cell twice selects it and then frees it, so nothing is removed and the pair is
    // refused here.
    if (m_board->board().removed() <= removed)
        return Refusal::NotJoinable;
    notePair(ms);
    return Refusal::None;
}

void cDailyGame::touch(int row, int col)
{
    m_board->onTouchBegan({row, col});
    applyTouch();
}

void cDailyGame::applyTouch()
{
    // The board clears this at the start of each touch and fills it only when a pair was tested,
    // so a first selection changes nothing. Call this once per touch, or the points and lives
    // count twice.
    const std::optional<cTake>& take = m_board->m_touchTake;
    if (!take)
        return;
    if (take->taken)
        m_score = cKovalo::addSaturated(m_score, PAIR_POINTS);
    if (take->cleared) {
        m_cleared = true;
    } else if (take->reshuffled) {
        m_lives = cKovalo::addSaturated(m_lives, -1);
        m_board->host().playSound("sounds/sfxLoseLife.wav");
    }
}

// Must follow applyTouch, whose m_cleared and m_lives decide here whether the game ends.
void cDailyGame::notePair(uint32_t ms)
{
    const cKovalo& b = *m_board;
    m_moves.push_back({ms, Move::Pair, uint8_t(b.m_iPairRow1), uint8_t(b.m_iPairCol1), uint8_t(b.m_iPairRow2),
        uint8_t(b.m_iPairCol2)});
    m_lastMs = ms;
    // Clearing 36 pairs at ms 90500 with the deadline at 120000 gives 360 + 30 = 390. Lives may
    // stand at 0 while play goes on; only a further loss, to -1, ends the game.
    if (m_cleared) {
        // Cleared: the seconds left count as points, as they do when a campaign level is won.
        m_score = cKovalo::addSaturated(m_score, secondsLeft(ms));
        end(ms);
    } else if (m_lives < 0) {
        end(ms); // the last reshuffle cost the last life
    }
}

Refusal cDailyGame::useItem(uint32_t ms, Move::Kind kind)
{
    if (const Refusal r = accept(ms); r != Refusal::None)
        return r;
    cKovalo& b = *m_board;
    switch (kind) {
    case Move::Hint:
        // isEnd also stores the pair it finds in the board's hint fields, which is the pair the
        // hint shows. Coins are tested first, so an unpaid request leaves those fields alone.
        if (m_coins < HINT_PRICE || b.isEnd(b.m_arrMap))
            return Refusal::NotPayable;
        m_coins -= HINT_PRICE;
        b.m_bHintShown = true;
        break;
    case Move::Time:
        if (m_coins < TIME_PRICE)
            return Refusal::NotPayable;
        m_coins -= TIME_PRICE;
        // The clock restarts from now and unused time is not added: used at ms 50000, the deadline
        // becomes 170000.
        m_deadline = ms + SECONDS * 1000u;
        m_shownSeconds = SECONDS;
        break;
    case Move::Swap:
        // Needing one life means a swap can bring lives to 0 but never below, so no end test is
        // needed here.
        if (m_lives < 1)
            return Refusal::NotPayable;
        b.reshuffle();
        b.m_iSel1Col = b.m_iSel1Row = b.m_iSel2Col = b.m_iSel2Row = -1;
        m_lives -= 1;
        break;
    default:
        return Refusal::BadMove;
    }
    // Reached only by accepted items; a refused one returns earlier, costs nothing and is not
    // recorded.
    m_moves.push_back({ms, kind, 0, 0, 0, 0});
    m_lastMs = ms;
    return Refusal::None;
}

bool cDailyGame::tick(uint32_t ms)
{
    if (!m_over) {
        m_shownSeconds = secondsLeft(ms);
        // The end is stamped with the deadline, not with ms, so a late tick gives the same end
        // time as a replay.
        if (ms >= m_deadline)
            end(m_deadline);
    }
    return m_over;
}

void cDailyGame::stop(uint32_t ms)
{
    // The end is never put before the last recorded move.
    if (!m_over)
        end(ms < m_lastMs ? m_lastMs : ms);
}

void cDailyGame::end(uint32_t ms)
{
    m_over = true;
    m_endMs = ms;
}

Result cDailyGame::result() const
{
    return {m_score, m_over ? m_endMs : m_lastMs, m_over && m_cleared};
}

Verdict replay(int64_t day, int32_t startCoins, std::span<const Move> moves, const Result& claimed)
{
    Verdict verdict;
    cDailyGame game(day, startCoins);
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const Move& m = moves[i];
        const Refusal r
            = m.kind == Move::Pair ? game.takePair(m.ms, m.row1, m.col1, m.row2, m.col2) : game.useItem(m.ms, m.kind);
        // Stops at the first refused move; the result then covers only the moves before it.
        if (r != Refusal::None) {
            verdict.refusal = r;
            verdict.moveIndex = i;
            verdict.replayed = game.result();
            return verdict;
        }
    }
    // A game that neither cleared its board nor lost its lives ended when its time ran out.
    game.tick(game.deadline());
    // The score is compared first, so a claim wrong in both score and time is reported as
    // WrongScore.
    verdict.replayed = game.result();
    if (verdict.replayed.score != claimed.score)
        verdict.refusal = Refusal::WrongScore;
    else if (verdict.replayed.ms != claimed.ms)
        verdict.refusal = Refusal::WrongTime;
    // One past the last index: no single move was at fault.
    verdict.moveIndex = moves.size();
    return verdict;
}

} // namespace daily
