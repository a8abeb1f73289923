// The game service's own CPU per frame, without the network: a battle turn (inflate, decode,
// check the pair on the true board, two frames built and compressed), a battle start (the deal
// and two frames 20) and a login of a new player (1 and 2 with their store writes). Links only
// hand the frame buffers back, as the network layer does once a frame is written.
#include "board/cKovalo.h"
#include "network/cCompress.h"
#include "network/cMessage.h"
#include "server/core/Service.h"

#include "engine/core/Log.h"

#include <benchmark/benchmark.h>

#include "network/cProtocol.h"
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace cmd = wire::cmd;
namespace key = wire::key;
namespace status = wire::status;

namespace {

/// Keeps the last frame it was sent, inflated, and gives the buffer back to the service.
struct Link final : srv::Link {
    srv::Service* service = nullptr;
    bool keep = false;
    std::vector<uint8_t> last;

    void sendFrame(std::vector<uint8_t> payload) override
    {
        if (keep)
            cCompress::inflate(payload.data(), payload.size(), last);
        service->recycle(std::move(payload));
    }
    void closeLink() override { }
    std::string peerAddress() const override { return "bench"; }
};

std::vector<uint8_t> frame(int command, int32_t userId, cMessage& body)
{
    cMessage header;
    header.addShort(key::COMMAND, command);
    if (userId > 0)
        header.addInt(key::USER_ID, userId);
    header.addString(key::SESSION, "-1");
    body.addBinary(key::HEADER, header.data(), header.dataOutputLen());
    std::vector<uint8_t> out;
    cCompress::gzip(body.data(), std::size_t(body.dataOutputLen()), out);
    return out;
}

std::vector<uint8_t> frame(int command, int32_t userId)
{
    cMessage body;
    return frame(command, userId, body);
}

struct Player {
    Link link;
    srv::Service::ConnId id = 0;
    int32_t userId = 0;
};

/// A service with its SQLite store in a folder of its own, and the frames of the devices.
struct Bench {
    std::filesystem::path dir;
    srv::Config config;
    std::unique_ptr<srv::Store> store;
    std::unique_ptr<srv::Service> service;
    Player a, b;

    Bench()
    {
        dir = std::filesystem::temp_directory_path() / ("kovalo-service-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::string error;
        store = srv::openSqliteStore((dir / "b.db").string(), error);
        config.battleRule = 10;
        config.battleSeconds = 600;
        config.dealSeed = 6; // every battle the same board, so its turns can be replayed
        config.logLevel = "warn";
        eng::setLogLevel(eng::LogLevel::Warn);
        service = std::make_unique<srv::Service>(config, *store, std::vector<srv::EncodedSheet>{});
        logIn(a);
        logIn(b);
    }
    ~Bench()
    {
        service.reset();
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void send(Player& p, const std::vector<uint8_t>& f) { service->binaryFrame(p.id, f.data(), f.size()); }

    void logIn(Player& p)
    {
        p.link.service = service.get();
        p.link.keep = true;
        p.id = service->opened(p.link);
        cMessage body;
        body.addString(key::VERSION, "1.0.0");
        send(p, frame(cmd::LOGIN, -1, body));
        send(p, frame(cmd::CONFIRM_LOGIN, -1));
        cMessage reply(p.link.last.data(), int32_t(p.link.last.size()));
        cMessage header(reply.getBinary(key::HEADER), reply.getLength(key::HEADER));
        p.userId = header.getInt(key::USER_ID);
    }

    /// Pairs a and b and starts their battle (a hosts).
    void start()
    {
        send(a, frame(cmd::BATTLE_JOIN, a.userId));
        send(b, frame(cmd::BATTLE_JOIN, b.userId));
        send(b, frame(cmd::FIND_OPPONENT, b.userId));
        send(a, frame(cmd::BATTLE_PLAY, a.userId));
    }
};

/// The turns of one whole battle, found once by playing it with a device's copy of the board.
std::vector<std::pair<bool, std::vector<uint8_t>>> recordBattle(Bench& bench)
{
    std::vector<std::pair<bool, std::vector<uint8_t>>> turns;
    bench.start();
    cKovalo mirror{cRand48(0)};
    {
        cMessage start(bench.a.link.last.data(), int32_t(bench.a.link.last.size()));
        mirror.loadArrayMap(
            std::span<const uint8_t>(start.getBinary(key::BOARD), std::size_t(start.getLength(key::BOARD))));
    }
    for (int turn = 0; turn < 200; ++turn) {
        const bool byA = turn % 2 == 0;
        Player& mover = byA ? bench.a : bench.b;
        Player& other = byA ? bench.b : bench.a;
        if (mirror.isEnd(mirror.m_arrMap))
            break;
        const uint8_t pair[4] = {uint8_t(mirror.m_iHintRow1), uint8_t(mirror.m_iHintCol1), uint8_t(mirror.m_iHintRow2),
            uint8_t(mirror.m_iHintCol2)};
        cMessage body;
        body.addBinary(key::PAIR, pair, 4);
        turns.emplace_back(byA, frame(cmd::BATTLE_TURN, mover.userId, body));
        bench.send(mover, turns.back().second);
        cMessage relayed(other.link.last.data(), int32_t(other.link.last.size()));
        mirror.m_arrMap[pair[0]][pair[1]]->m_iState = 2;
        mirror.m_arrMap[pair[2]][pair[3]]->m_iState = 2;
        mirror.slide(10);
        if (relayed.hasKey(key::BOARD))
            mirror.loadArrayMap(
                std::span<const uint8_t>(relayed.getBinary(key::BOARD), std::size_t(relayed.getLength(key::BOARD))));
        if (relayed.hasKey(key::CLEARED))
            break;
    }
    bench.a.link.keep = bench.b.link.keep = false;
    return turns;
}

/// Turns of `battles` battles at once, one turn of each in turn, so that every turn meets its
/// battle's state cold as on a busy server (1 battle: everything stays in the caches).
void BM_BattleTurn(benchmark::State& state)
{
    Bench bench;
    const auto turns = recordBattle(bench);
    const int battles = int(state.range(0));
    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < 2 * battles; ++i) {
        players.push_back(std::make_unique<Player>());
        bench.logIn(*players.back());
        players.back()->link.keep = false;
    }
    auto startAll = [&] {
        for (int i = 0; i < battles; ++i) {
            Player& host = *players[std::size_t(2 * i)];
            Player& guest = *players[std::size_t(2 * i + 1)];
            bench.send(host, frame(cmd::BATTLE_JOIN, host.userId));
            bench.send(guest, frame(cmd::BATTLE_JOIN, guest.userId));
            bench.send(guest, frame(cmd::FIND_OPPONENT, guest.userId));
            bench.send(host, frame(cmd::BATTLE_PLAY, host.userId));
        }
    };
    std::size_t next = turns.size();
    int battle = 0;
    for (auto _ : state) {
        if (next == turns.size()) {
            state.PauseTiming();
            startAll();
            next = 0;
            battle = 0;
            state.ResumeTiming();
        }
        const auto& [byHost, f] = turns[next];
        bench.send(*players[std::size_t(2 * battle + (byHost ? 0 : 1))], f);
        if (++battle == battles) {
            battle = 0;
            ++next;
        }
    }
    state.counters["turns_per_battle"] = double(turns.size());
}

void BM_BattleStart(benchmark::State& state)
{
    Bench bench;
    const auto join = frame(cmd::BATTLE_JOIN, bench.a.userId), joinB = frame(cmd::BATTLE_JOIN, bench.b.userId);
    const auto find = frame(cmd::FIND_OPPONENT, bench.b.userId), go = frame(cmd::BATTLE_PLAY, bench.a.userId),
               quit = frame(cmd::BATTLE_QUIT, bench.a.userId);
    for (auto _ : state) {
        state.PauseTiming();
        bench.send(bench.a, join);
        bench.send(bench.b, joinB);
        bench.send(bench.b, find);
        state.ResumeTiming();
        bench.send(bench.a, go);
        state.PauseTiming();
        bench.send(bench.a, quit);
        state.ResumeTiming();
    }
}

void BM_Login(benchmark::State& state)
{
    Bench bench;
    cMessage body;
    body.addString(key::VERSION, "1.0.0");
    const auto one = frame(cmd::LOGIN, -1, body), two = frame(cmd::CONFIRM_LOGIN, -1);
    for (auto _ : state) {
        Player p;
        p.link.service = bench.service.get();
        p.id = bench.service->opened(p.link);
        bench.send(p, one);
        bench.send(p, two);
        bench.service->closed(p.id);
    }
}

} // namespace

BENCHMARK(BM_BattleTurn)->Arg(1)->Arg(1000);
BENCHMARK(BM_BattleStart);
BENCHMARK(BM_Login);
BENCHMARK_MAIN();
