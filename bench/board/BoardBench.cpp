// Timings of the board searches that run inside a frame: the path test, the dead-board test,
// a whole removing touch and the reshuffle. Boards come from fixed seeds, so runs compare.
#include "board/cDaily.h"
#include "board/cKovalo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// What a benchmark needs to put a board back: the cells by value, row by row at r * COLS + c, and
// the removed count that belongs to them. The hint pair and the random generator are not part of
// it.
struct Snapshot {
    std::array<cCell, cKovalo::CELLS> cells{};
    int removed = 0;
};

// Copies the cells behind the board's pointers, not the pointers, so later changes to the board
// don't reach the snapshot.
Snapshot save(const cKovalo& k)
{
    Snapshot s;
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c)
            s.cells[static_cast<size_t>(r * cKovalo::COLS + c)] = *k.m_arrMap[r][c];
    s.removed = k.board().removed();
    return s;
}

// Writes into the board's existing cells and sets the removed count with them; the two have to
// agree. The hint fields keep whatever the last search left there.
void restore(cKovalo& k, const Snapshot& s)
{
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c)
            *k.m_arrMap[r][c] = s.cells[static_cast<size_t>(r * cKovalo::COLS + c)];
    k.board().setRemoved(s.removed);
}

// Empties the whole grid, the border around the 6 x 12 playing cells included. Kinds and the
// removed count stay as they were, so the caller sets both for the tiles it then lays.
void clear(cKovalo& k)
{
    for (int r = 0; r < cKovalo::ROWS; ++r)
        for (int c = 0; c < cKovalo::COLS; ++c)
            k.m_arrMap[r][c]->m_iState = cCell::STATE_EMPTY;
}

/// Plays `pairs` hint pairs on a level-1 board (no shifting), for a half-cleared board.
void playPairs(cKovalo& k, int pairs)
{
    // isEnd runs before each pair because the hint read below must name a pair that can still be
    // taken. A board that goes dead ends the loop early, with fewer than `pairs` removed. The
    // cells are emptied directly, so no touch handling takes part.
    for (int i = 0; i < pairs && !k.isEnd(k.m_arrMap); ++i) {
        k.m_arrMap[k.m_iHintRow1][k.m_iHintCol1]->m_iState = cCell::STATE_EMPTY;
        k.m_arrMap[k.m_iHintRow2][k.m_iHintCol2]->m_iState = cCell::STATE_EMPTY;
        k.board().setRemoved(k.board().removed() + 2);
    }
}

// The score of the hill climb in deadBoard: the number of tiles for which findTwin finds a
// partner. 0 means that no tile can be paired.
int tilesWithPartner(cKovalo& k)
{
    int n = 0;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 12; ++c)
            if (k.m_arrMap[r][c]->isOccupied() && k.findTwin(k.m_arrMap, r, c))
                ++n;
    return n;
}

/// A dead board: tiles on the given cells, kinds in pairs, arranged by a hill climb that
/// exchanges kinds while the number of tiles with a partner does not grow.
std::unique_ptr<cKovalo> deadBoard(const std::vector<std::pair<int, int>>& cells)
{
    auto k = std::make_unique<cKovalo>();
    clear(*k);
    for (size_t i = 0; i < cells.size(); ++i) {
        cCell& cell = *k->m_arrMap[cells[i].first][cells[i].second];
        // Neighbours in the list share a kind: cells 0 and 1 get kind 0, cells 2 and 3 kind 1, so
        // 20 cells hold 10 kinds. The list needs an even length, or the last tile has no twin.
        cell.m_iType = static_cast<int>(i / 2);
        cell.m_iState = cCell::STATE_TILE;
    }
    k->board().setRemoved(cKovalo::PLAYING_CELLS - static_cast<int>(cells.size()));
    // Restarts the shared lrand48 sequence, so the climb finds the same board in each run. A
    // benchmark that wants its own sequence has to seed after this call.
    srand48(12345);
    int score = tilesWithPartner(*k);
    for (int step = 0; step < 200000 && score > 0; ++step) {
        const auto& a = cells[static_cast<size_t>(lrand48() % static_cast<long>(cells.size()))];
        const auto& b = cells[static_cast<size_t>(lrand48() % static_cast<long>(cells.size()))];
        k->swap(k->m_arrMap, a.first, a.second, b.first, b.second);
        const int s = tilesWithPartner(*k);
        // An equal score is kept too, which lets the climb wander across boards of the same score
        // instead of sticking. A worse one is undone by the same exchange.
        if (s <= score)
            score = s;
        else
            k->swap(k->m_arrMap, a.first, a.second, b.first, b.second);
    }
    // The climb may use up its 200000 steps with partners left, so the board's own test decides.
    // Callers get null then and skip the benchmark.
    if (!k->isEnd(k->m_arrMap))
        return nullptr;
    return k;
}

// Cells row by row from (row0, col0): block(2, 2) gives (1,1), (1,2), (2,1), (2,2). Both
// deadBoard's pairing of kinds and the four-tile board depend on this order.
std::vector<std::pair<int, int>> block(int rows, int cols, int row0 = 1, int col0 = 1)
{
    std::vector<std::pair<int, int>> out;
    for (int r = row0; r < row0 + rows; ++r)
        for (int c = col0; c < col0 + cols; ++c)
            out.emplace_back(r, c);
    return out;
}

// Builds each board on first use and keeps it for the process, so the search is not repeated. The
// board is shared between benchmarks: one that changes it must put it back. Sizes other than 4 and
// 20 share the 60-tile slot.
cKovalo* deadBoardOf(int tiles)
{
    static std::unique_ptr<cKovalo> four, twenty, sixty;
    std::unique_ptr<cKovalo>& slot = tiles == 4 ? four : tiles == 20 ? twenty : sixty;
    if (!slot) {
        if (tiles == 4) {
            slot = std::make_unique<cKovalo>();
            clear(*slot);
            // Each kind lies on a diagonal of the 2 x 2 block, so no tile touches its twin. This
            // board is laid directly, without the climb.
            const int kinds[4] = {0, 1, 1, 0}; // A B below, B A above
            const auto cells = block(2, 2);
            for (size_t i = 0; i < 4; ++i) {
                cCell& cell = *slot->m_arrMap[cells[i].first][cells[i].second];
                cell.m_iType = kinds[i];
                cell.m_iState = cCell::STATE_TILE;
            }
            // 72 playing cells less the 4 tiles laid.
            slot->board().setRemoved(68);
        } else {
            // 20 tiles fill rows 2 to 5 and columns 4 to 8, with free cells on all sides; 60 fill
            // rows 1 to 5 and leave row 6 empty.
            slot = deadBoard(tiles == 20 ? block(4, 5, 2, 4) : block(5, 12));
        }
    }
    return slot.get();
}

/// Percentiles of manually timed samples as counters (microseconds).
void reportPercentiles(benchmark::State& state, std::vector<double>& us)
{
    if (us.empty())
        return;
    // Sorts the caller's samples in place, so their order in time is lost.
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    // 1000 samples give index 990. With 100 or fewer the index is the last one, and p99 equals the
    // maximum.
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["max_us"] = us.back();
}

double micros(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

// --- checkPath -------------------------------------------------------------------------------

void BM_CheckPathFullBoardRing(benchmark::State& state)
{
    cKovalo k;
    for (int r = 1; r <= 6; ++r)
        for (int c = 1; c <= 12; ++c) {
            // These kinds run from 10 to 39, so kind 0 is left for the two corners set below.
            k.m_arrMap[r][c]->m_iType = 10 + (r * 12 + c) % 30;
            k.m_arrMap[r][c]->m_iState = cCell::STATE_TILE;
        }
    // The only two tiles of kind 0, at both ends of the bottom row. The cells between them are all
    // occupied, so a way from one to the other has to leave the playing cells and use the border.
    k.m_arrMap[6][1]->m_iType = k.m_arrMap[6][12]->m_iType = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(k.checkPath(k.m_arrMap, 6, 1, 6, 12));
}

void BM_CheckPathFullBoardDealt(benchmark::State& state)
{
    // A dealt board of level 33: every pair tested, path or not, in turn.
    srand48(33);
    cKovalo k;
    // Dealt after seeding, so the list of pairs below is the same in each run.
    k.dealLevel(33);
    std::vector<std::array<int, 4>> pairs;
    // a and b number the 72 playing cells row by row: 13 is row 2, column 2. Starting b at a + 1
    // lists each pair once and never a tile with itself.
    for (int a = 0; a < 72; ++a)
        for (int b = a + 1; b < 72; ++b) {
            const int r1 = 1 + a / 12, c1 = 1 + a % 12, r2 = 1 + b / 12, c2 = 1 + b % 12;
            if (k.m_arrMap[r1][c1]->m_iType == k.m_arrMap[r2][c2]->m_iType)
                pairs.push_back({r1, c1, r2, c2});
        }
    size_t i = 0;
    for (auto _ : state) {
        const auto& p = pairs[i++ % pairs.size()];
        benchmark::DoNotOptimize(k.checkPath(k.m_arrMap, p[0], p[1], p[2], p[3]));
    }
}

void BM_CheckPathHalfCleared(benchmark::State& state)
{
    // Half the pairs gone: the same-kind pairs left, joinable or not, in turn.
    srand48(8);
    cKovalo k;
    k.dealLevel(1);
    // 18 pairs are 36 of the 72 tiles, unless the board goes dead earlier.
    playPairs(k, 18);
    std::vector<std::array<int, 4>> pairs;
    for (int a = 0; a < 72; ++a)
        for (int b = a + 1; b < 72; ++b) {
            const int r1 = 1 + a / 12, c1 = 1 + a % 12, r2 = 1 + b / 12, c2 = 1 + b % 12;
            const cCell& x = *k.m_arrMap[r1][c1];
            const cCell& y = *k.m_arrMap[r2][c2];
            // The occupied tests are needed because playPairs changes only the state: an emptied
            // cell still carries its old kind.
            if (x.isOccupied() && y.isOccupied() && x.m_iType == y.m_iType)
                pairs.push_back({r1, c1, r2, c2});
        }
    size_t i = 0;
    for (auto _ : state) {
        const auto& p = pairs[i++ % pairs.size()];
        benchmark::DoNotOptimize(k.checkPath(k.m_arrMap, p[0], p[1], p[2], p[3]));
    }
    state.counters["pairs"] = static_cast<double>(pairs.size());
}

// --- isEnd -----------------------------------------------------------------------------------

void BM_IsEndDeadBoard(benchmark::State& state)
{
    // On a dead board the search can't stop at a first pair found, which makes this the costly
    // counterpart of BM_IsEndDealtBoard.
    cKovalo* k = deadBoardOf(static_cast<int>(state.range(0)));
    if (!k) {
        state.SkipWithError("no dead board found");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(k->isEnd(k->m_arrMap));
}

void BM_IsEndDealtBoard(benchmark::State& state)
{
    srand48(1);
    cKovalo k;
    for (auto _ : state)
        benchmark::DoNotOptimize(k.isEnd(k.m_arrMap));
}

// --- a whole removing touch ------------------------------------------------------------------

void BM_RemovingTouchLevel8(benchmark::State& state)
{
    // Level 8 (the halves move apart vertically): each iteration is one removing touch on
    // the hint pair, timed alone; the board is dealt again when it is cleared.
    srand48(88);
    cKovalo k;
    auto deal = [&] {
        k.dealLevel(8);
        // A fresh deal may be dead. The test and the reshuffle make sure the loop starts with a
        // hint pair that can be taken.
        if (k.isEnd(k.m_arrMap))
            k.reshuffle();
    };
    deal();
    std::vector<double> samples;
    // Reserved up front, and samples beyond the capacity are dropped further down, so the vector
    // doesn't reallocate during the run.
    samples.reserve(1 << 20);
    for (auto _ : state) {
        // Tested before the hint is read, as a cleared board has no pair to offer.
        if (k.isWin(k.m_arrMap))
            deal();
        // Copied before the touches, since taking the pair changes the hint. The loop counts on
        // the second touch leaving a new one for the next iteration.
        const int c1 = k.m_iHintCol1, r1 = k.m_iHintRow1, c2 = k.m_iHintCol2, r2 = k.m_iHintRow2;
        k.onTouchBegan({r1, c1});
        const auto t0 = std::chrono::steady_clock::now();
        k.onTouchBegan({r2, c2});
        const auto t1 = std::chrono::steady_clock::now();
        // Only the second touch, the one that removes, is timed. The value is in seconds and
        // counts because the benchmark is registered with UseManualTime.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (samples.size() < samples.capacity())
            samples.push_back(micros(t1 - t0));
    }
    reportPercentiles(state, samples);
}

// --- the reshuffle ------------------------------------------------------------------------------

void BM_RepairDeadBoard(benchmark::State& state)
{
    cKovalo* k = deadBoardOf(static_cast<int>(state.range(0)));
    if (!k) {
        state.SkipWithError("no dead board found");
        return;
    }
    const Snapshot dead = save(*k);
    // Seeded after deadBoardOf, which reseeds when it has to build the board; the reshuffles thus
    // start from the same sequence whether the board was cached or not.
    srand48(4);
    std::vector<double> samples;
    samples.reserve(1 << 20);
    for (auto _ : state) {
        // Each iteration needs the dead board again, since the previous reshuffle rearranged it.
        // This copy stays outside the timed span.
        restore(*k, dead);
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(k->reshuffle());
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        if (samples.size() < samples.capacity())
            samples.push_back(micros(t1 - t0));
    }
    // The board belongs to deadBoardOf's cache, so it is handed back dead for whichever benchmark
    // asks next.
    restore(*k, dead);
    reportPercentiles(state, samples);
}

// A statistic over repetitions, not over single calls. With the 9 repetitions of REPEATED the
// index is 9 * 99 / 100 = 8, the slowest one.
double p99(const std::vector<double>& v)
{
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[std::min(s.size() - 1, s.size() * 99 / 100)];
}

} // namespace

// Starts with "->" so that it can follow a BENCHMARK(...) or its Arg calls directly.
#define REPEATED ->Repetitions(9)->ComputeStatistics("p99", p99)->DisplayAggregatesOnly(true)

// --- The deal: 10000 rounds of four draws, from lrand48 (devices) or a board's own generator
// (the server's battles) -----------------------------------------------------------------------

void BM_DealLrand48(benchmark::State& state)
{
    srand48(10);
    cKovalo k;
    for (auto _ : state) {
        k.dealLevel(10);
        benchmark::DoNotOptimize(k.m_arrMap[1][1]->m_iType);
    }
}

void BM_DealOwnGenerator(benchmark::State& state)
{
    // The same seed as BM_DealLrand48, but held by the board, so dealing leaves the shared lrand48
    // sequence alone.
    cKovalo k{cRand48(10)};
    for (auto _ : state) {
        k.dealLevel(10);
        benchmark::DoNotOptimize(k.m_arrMap[1][1]->m_iType);
    }
}

/// The server's proof of a daily result: the day's deal and a whole game of 36 pairs (and a
/// hint and a reshuffle) replayed, as a result frame asks for it. The CPU time is the figure.
void BM_DailyReplay(benchmark::State& state)
{
    const int64_t day = *daily::parseDay("2026-12-31");
    daily::cDailyGame game(day, 100);
    // Game time is made up, not measured: 500 ms for the first turn and 1500 more for each one
    // after, so turn 3 plays at 5000. An item and the pair of its turn carry the same time.
    uint32_t ms = 500;
    for (int turn = 0; !game.over() && turn < 100; ++turn, ms += 1500) {
        if (turn == 3)
            game.useItem(ms, daily::Move::Hint);
        if (turn == 20)
            game.useItem(ms, daily::Move::Swap);
        cKovalo& b = game.board();
        // Run after the items, so that the hint pair taken below fits the board as the reshuffle
        // left it.
        if (b.isEnd(b.m_arrMap))
            break;
        game.takePair(ms, b.m_iHintRow1, b.m_iHintCol1, b.m_iHintRow2, b.m_iHintCol2);
    }
    const std::vector<daily::Move> moves = game.moves();
    const daily::Result claim = game.result();
    // 36 pairs plus the hint and the reshuffle make 38 moves. A game that stopped early would time
    // a shorter replay, so it is rejected.
    if (!claim.cleared || moves.size() != 38) {
        state.SkipWithError("the game did not clear the board in 36 pairs");
        return;
    }
    for (auto _ : state) {
        const daily::Verdict v = daily::replay(day, 100, moves, claim);
        // Checked in each iteration, because a refused replay may end early and its time would
        // mean nothing.
        if (v.refusal != daily::Refusal::None) {
            state.SkipWithError("the replay refused the game");
            return;
        }
        benchmark::DoNotOptimize(v.replayed.score);
    }
}

BENCHMARK(BM_DailyReplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DealLrand48)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DealOwnGenerator)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CheckPathFullBoardRing) REPEATED->Unit(benchmark::kNanosecond);
BENCHMARK(BM_CheckPathFullBoardDealt) REPEATED->Unit(benchmark::kNanosecond);
BENCHMARK(BM_CheckPathHalfCleared) REPEATED->Unit(benchmark::kNanosecond);
BENCHMARK(BM_IsEndDealtBoard) REPEATED->Unit(benchmark::kMicrosecond);
// Each Arg arrives as state.range(0) and picks the board in deadBoardOf.
BENCHMARK(BM_IsEndDeadBoard)->Arg(4)->Arg(20)->Arg(60) REPEATED->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RemovingTouchLevel8)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RepairDeadBoard)->Arg(4)->Arg(20)->Arg(60)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
