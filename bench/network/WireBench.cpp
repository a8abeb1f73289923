// Cost of one frame through the wire path: encode, gzip, inflate, decode. Two frames: a login
// reply carrying five 100 x 10 data sheets (filled into the sheet store as the session does),
// and a battle turn. Allocations are counted with a replaced global operator new.
#include "network/cCompress.h"
#include "network/cDataServer.h"
#include "network/cMessage.h"

#include <benchmark/benchmark.h>

#include "network/cProtocol.h"
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace cmd = wire::cmd;
namespace key = wire::key;
namespace status = wire::status;

namespace {
// Both counters run for the whole process and are never reset; a benchmark notes their values
// before its loop and reports the difference.
std::atomic<long> g_allocations{0};
// Bytes as requested from operator new, without what malloc adds.
std::atomic<long> g_bytes{0};
} // namespace

void* operator new(std::size_t n)
{
    ++g_allocations;
    g_bytes += long(n);
    // malloc(0) may return null, which would look like a failure here, so an empty request takes
    // one byte.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    // A failed allocation ends the process; no std::bad_alloc is thrown.
    std::abort();
}
// GCC pairs the replaced operators with their malloc/free and warns of a mismatch that is not.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

/// Sheets of 100 rows and 10 columns: even columns integers, odd ones short texts.
std::vector<std::vector<uint8_t>> makeSheets()
{
    std::vector<std::vector<uint8_t>> sheets;
    std::vector<std::string> texts;
    // "item_0" to "item_693", shared by the text columns of all five sheets.
    for (int r = 0; r < 100; ++r)
        texts.push_back("item_" + std::to_string(r * 7));
    for (int s = 0; s < 5; ++s) {
        cMessage sheet;
        sheet.addShort(wire::sheet::ROWS, 100);
        sheet.addShort(wire::sheet::COLUMNS, 10);
        // The type byte has to match the array added below: 1 for the integer columns, 0 for the
        // text ones.
        for (int c = 0; c < 10; ++c)
            sheet.addByte(wire::sheet::COLUMN_TYPE_FIRST + c, c % 2 == 0 ? 1 : 0);
        for (int c = 0; c < 10; ++c) {
            if (c % 2 == 0) {
                std::vector<int32_t> ints(100);
                // Each value tells its place: sheet 4, row 99, column 8 holds 400000 + 990 + 8 =
                // 400998, the cell the login benchmark reads back.
                for (int r = 0; r < 100; ++r)
                    ints[std::size_t(r)] = s * 100000 + r * 10 + c;
                sheet.addArray(c, ints.data(), TYPE_INT, 100);
            } else {
                sheet.addStringArray(c, texts);
            }
        }
        // The bytes are copied out, as the message that owns them ends with this pass of the loop.
        sheets.emplace_back(sheet.data(), sheet.data() + sheet.dataOutputLen());
    }
    return sheets;
}

// The header is a message of its own, stored as one binary field, so the reading side has to open
// the body first and then the header inside it. Fixed values keep the frames alike between
// iterations.
void addHeader(cMessage& m, int command)
{
    cMessage header;
    header.addShort(key::STATUS, status::OK);
    header.addShort(key::COMMAND, command);
    header.addInt(key::SEQUENCE, 12);
    header.addInt(key::USER_ID, 1234);
    m.addBinary(key::HEADER, header.data(), header.dataOutputLen());
}

void report(benchmark::State& state, long allocations, long bytes, std::size_t wireBytes, std::size_t plainBytes)
{
    // Allocations are averages over all iterations; the two sizes are those of the last frame.
    const double n = double(state.iterations());
    state.counters["allocs/frame"] = double(allocations) / n;
    state.counters["alloc_bytes/frame"] = double(bytes) / n;
    state.counters["wire_bytes"] = double(wireBytes);
    state.counters["plain_bytes"] = double(plainBytes);
}

void BM_LoginReplyWithFiveSheets(benchmark::State& state)
{
    // Built before the counters are noted, so the sheets' own allocations are not charged to the
    // frames.
    const auto sheets = makeSheets();
    // Declared outside the loop so the buffers can keep their memory from frame to frame; what the
    // first frame allocates is spread over the average.
    std::vector<uint8_t> gz, plain;
    cDataServer store;
    std::size_t wire = 0, size = 0;
    const long a0 = g_allocations, b0 = g_bytes;
    for (auto _ : state) {
        cMessage reply;
        for (int s = 0; s < 5; ++s)
            reply.addBinary(
                key::SHEET_FIRST + s, sheets[std::size_t(s)].data(), int32_t(sheets[std::size_t(s)].size()));
        addHeader(reply, cmd::LOGIN);
        cCompress::gzip(reply.data(), std::size_t(reply.dataOutputLen()), gz);
        cCompress::inflate(gz.data(), gz.size(), plain);
        cMessage body(plain.data(), int32_t(plain.size()));
        cMessage header(body.getBinary(key::HEADER), body.getLength(key::HEADER));
        benchmark::DoNotOptimize(header.getShort(key::COMMAND));
        // Emptied first, so each iteration fills the store anew, as for a new login.
        store.clear();
        store.dataMapping(plain.data(), int32_t(plain.size()));
        benchmark::DoNotOptimize(store.getInt(4, 99, 8));
        wire = gz.size();
        size = plain.size();
    }
    report(state, g_allocations - a0, g_bytes - b0, wire, size);
}
BENCHMARK(BM_LoginReplyWithFiveSheets);

void BM_BattleTurn(benchmark::State& state)
{
    std::vector<uint8_t> gz, plain;
    std::size_t wire = 0, size = 0;
    const long a0 = g_allocations, b0 = g_bytes;
    for (auto _ : state) {
        cMessage turn;
        const uint8_t pair[] = {1, 2, 1, 5};
        const uint8_t path[] = {5, 1, 5, 0, 2, 0, 2, 1};
        turn.addBinary(key::PAIR, pair, 4);
        turn.addBinary(key::PATH, path, 8);
        turn.addShort(key::OWN_SCORE, 12);
        turn.addShort(key::RIVAL_SCORE, 10);
        addHeader(turn, cmd::BATTLE_TURN);
        cCompress::gzip(turn.data(), std::size_t(turn.dataOutputLen()), gz);
        cCompress::inflate(gz.data(), gz.size(), plain);
        cMessage body(plain.data(), int32_t(plain.size()));
        cMessage header(body.getBinary(key::HEADER), body.getLength(key::HEADER));
        // Adding the three reads into one result keeps the compiler from dropping any of them.
        benchmark::DoNotOptimize(
            header.getShort(key::COMMAND) + body.getShort(key::OWN_SCORE) + body.getBinary(key::PAIR)[0]);
        wire = gz.size();
        size = plain.size();
    }
    report(state, g_allocations - a0, g_bytes - b0, wire, size);
}
BENCHMARK(BM_BattleTurn);

} // namespace

BENCHMARK_MAIN();
