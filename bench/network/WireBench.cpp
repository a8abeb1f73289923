// Cost of one frame through the wire path: encode, gzip, inflate, decode. Two frames: a login
// reply carrying five 100 x 10 data sheets (filled into the sheet store as the session does),
// and a battle turn. Allocations are counted with a replaced global operator new.
#include "network/cCompress.h"
#include "network/cDataServer.h"
#include "network/cMessage.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<long> g_allocations{0};
std::atomic<long> g_bytes{0};
} // namespace

void* operator new(std::size_t n)
{
    ++g_allocations;
    g_bytes += long(n);
    if (void* p = std::malloc(n ? n : 1))
        return p;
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
    for (int r = 0; r < 100; ++r)
        texts.push_back("item_" + std::to_string(r * 7));
    for (int s = 0; s < 5; ++s) {
        cMessage sheet;
        sheet.addShort(9000, 100);
        sheet.addShort(9001, 10);
        for (int c = 0; c < 10; ++c)
            sheet.addByte(10000 + c, c % 2 == 0 ? 1 : 0);
        for (int c = 0; c < 10; ++c) {
            if (c % 2 == 0) {
                std::vector<int32_t> ints(100);
                for (int r = 0; r < 100; ++r)
                    ints[std::size_t(r)] = s * 100000 + r * 10 + c;
                sheet.addArray(c, ints.data(), TYPE_INT, 100);
            } else {
                sheet.addStringArray(c, texts);
            }
        }
        sheets.emplace_back(sheet.data(), sheet.data() + sheet.dataOutputLen());
    }
    return sheets;
}

void addHeader(cMessage& m, int command)
{
    cMessage header;
    header.addShort(-992, 0);
    header.addShort(-999, command);
    header.addInt(-993, 12);
    header.addInt(-998, 1234);
    m.addBinary(-1000, header.data(), header.dataOutputLen());
}

void report(benchmark::State& state, long allocations, long bytes, std::size_t wireBytes, std::size_t plainBytes)
{
    const double n = double(state.iterations());
    state.counters["allocs/frame"] = double(allocations) / n;
    state.counters["alloc_bytes/frame"] = double(bytes) / n;
    state.counters["wire_bytes"] = double(wireBytes);
    state.counters["plain_bytes"] = double(plainBytes);
}

void BM_LoginReplyWithFiveSheets(benchmark::State& state)
{
    const auto sheets = makeSheets();
    std::vector<uint8_t> gz, plain;
    cDataServer store;
    std::size_t wire = 0, size = 0;
    const long a0 = g_allocations, b0 = g_bytes;
    for (auto _ : state) {
        cMessage reply;
        for (int s = 0; s < 5; ++s)
            reply.addBinary(-31000 + s, sheets[std::size_t(s)].data(), int32_t(sheets[std::size_t(s)].size()));
        addHeader(reply, 1);
        cCompress::gzip(reply.data(), std::size_t(reply.dataOutputLen()), gz);
        cCompress::inflate(gz.data(), gz.size(), plain);
        cMessage body(plain.data(), int32_t(plain.size()));
        cMessage header(body.getBinary(-1000), body.getLength(-1000));
        benchmark::DoNotOptimize(header.getShort(-999));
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
        turn.addBinary(1003, pair, 4);
        turn.addBinary(1009, path, 8);
        turn.addShort(1005, 12);
        turn.addShort(1006, 10);
        addHeader(turn, 25);
        cCompress::gzip(turn.data(), std::size_t(turn.dataOutputLen()), gz);
        cCompress::inflate(gz.data(), gz.size(), plain);
        cMessage body(plain.data(), int32_t(plain.size()));
        cMessage header(body.getBinary(-1000), body.getLength(-1000));
        benchmark::DoNotOptimize(header.getShort(-999) + body.getShort(1005) + body.getBinary(1003)[0]);
        wire = gz.size();
        size = plain.size();
    }
    report(state, g_allocations - a0, g_bytes - b0, wire, size);
}
BENCHMARK(BM_BattleTurn);

} // namespace

BENCHMARK_MAIN();
