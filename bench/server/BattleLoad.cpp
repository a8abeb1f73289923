// Battle load program for kovalo-server: starts the server as a child process on 127.0.0.1 and
// plays N simultaneous battles between 2N devices, each keeping its board with the board engine
// and moving pairs found by the hint search. Reports turns per second, the latency of a turn
// from the mover's send to the other seat's arrival (50th and 99th percentile, over the whole
// run and from the third second on) and the child's CPU time per relayed turn.
// Bounded in count and time.
//
//   battle_load [--battles N] [--seconds S] [--pace-ms P] [--spread-ms D] [--rounds R] [--threads T]
//               [--target server|relay|both] [--server-cpu C] [--hold]
//               [--server PATH] [--relay PATH] [--servers HOST:PORT,...] [--random-instances]
//
// --pace-ms 0 (the default): every device moves as soon as its last turn is answered, so the
//   figures are those of a saturated server; a pace gives the latency of a loaded one.
// Every battle is paired first; then all hosts send the start (15) together and each device
//   makes its first move when its battle has started (--spread-ms D: that long at most later,
//   each device its own share of D, so that the moves are spread over the pace). --hold keeps
//   the first moves back until every battle has started, so that the start burst is measured
//   alone (CPU per start).
// --rounds R: each pair of devices plays R boards to the end (0: new battles until the time is
//   up; the devices of an ended battle go back to matchmaking and meet whoever waits).
// --target relay drives bare_relay instead: the same devices, paired by the relay, send the
//   same turn frames, each written by the relay to the other device and echoed to the mover
//   (a battle's 36 pairs are 18 turns per device); both runs one after the other with both,
//   and the ratios of the server's figures to the relay's.
// --server-cpu C pins the child to core C; pin this program elsewhere with taskset.
// --servers HOST:PORT,HOST:PORT,... plays against instances already running (no child, so no
//   CPU figures): device i connects to entry i mod N. With two or more entries every battle is
//   between two instances: the even devices wait on theirs, then the odd ones look for an
//   opponent one at a time, so that each finds a waiting device of another instance through
//   the shared pool (tools/run-instances.sh starts such instances; each pair plays one board).
// --random-instances with --servers: each device connects to an entry drawn at random and plays
//   as against one server (any --rounds), so matchmaking decides where each battle lives.
#include "ChildServer.h"

#include "board/cKovalo.h"
#include "network/cCompress.h"
#include "network/cMessage.h"

#include <utility> // before Asio: Boost 1.74 uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "network/cProtocol.h"
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace cmd = wire::cmd;
namespace key = wire::key;
namespace status = wire::status;

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

/// Pairs a device takes in one relay "battle": half of a board's 36.
constexpr int RELAY_TURNS_PER_ROUND = 18;
/// Handshakes one thread keeps in flight while the devices connect.
constexpr int CONNECTS_IN_FLIGHT = 32;
/// Latencies from this long after the starts on are the steady figures.
constexpr auto WARM_UP = std::chrono::seconds(2);

struct Options {
    int battles = 100;
    int seconds = 60;
    int paceMs = 0;
    int spreadMs = 0;
    int rounds = 1;
    int threads = 4;
    int serverCpu = -1;
    bool hold = false;
    std::string target = "server";
    std::string server = KOVALO_SERVER_PROGRAM;
    std::string relay = KOVALO_RELAY_PROGRAM;
    std::vector<tcp::endpoint> servers; ///< instances already running (--servers)
    bool randomInstances = false;
};

struct Sample {
    float sinceStartMs; ///< send time of the turn, from the moment the moves could begin
    float latencyMs;
};

struct Arena;
struct Run;

class Player : public std::enable_shared_from_this<Player> {
public:
    Player(Arena& arena, int index);
    void start();
    void go();
    /// Sends 14: looks for an opponent (or waits to be found).
    void join() { send(cmd::BATTLE_JOIN); }
    net::io_context& ioc();
    /// Across instances the odd devices look for the even ones, which only wait.
    bool guest() const { return index % 2 == 1; }
    void close()
    {
        beast::error_code ec;
        m_ws.next_layer().close(ec);
    }

    /// Turns this player sent and when; the opponent's thread takes them off when it hears them.
    std::mutex sentMutex;
    std::deque<std::pair<std::array<uint8_t, 4>, Clock::time_point>> sent;
    int index = 0;
    int32_t userId = -1;

private:
    void send(int command, cMessage& body);
    void send(int command)
    {
        cMessage body;
        send(command, body);
    }
    void sendRaw(std::shared_ptr<std::vector<uint8_t>> frame);
    void pump();
    void read();
    void onFrame();
    void onServerFrame(cMessage& body, cMessage& header);
    void onRelayFrame(cMessage& body);
    void heard(const uint8_t* pair);
    void replied();
    void move();
    void firstMove();
    void later(int ms);
    void apply(const uint8_t* pair);
    void roundOver();
    void rejoin();
    /// In a relay pair: 0 for the lower index, 1 for the other.
    uint8_t seat() const;

    enum class Stage { Connecting, Login, Confirm, Join, Find, Paired, Playing, Done };

    Arena& m_arena;
    Run& m_run;
    websocket::stream<tcp::socket> m_ws;
    net::steady_timer m_timer;
    beast::flat_buffer m_buffer;
    std::vector<uint8_t> m_inflated;
    std::deque<std::shared_ptr<std::vector<uint8_t>>> m_out;
    int32_t m_sequence = 0;
    std::string m_session = "-1";
    Stage m_stage = Stage::Connecting;
    bool m_host = false;
    bool m_awaitGo = false; ///< paired (and host) before the starts were released
    bool m_waiting = false; ///< a turn is in flight
    Player* m_opponent = nullptr;
    cKovalo m_board{cRand48(0)};
    int m_rule = 1;
    std::array<uint8_t, 4> m_lastPair{};
    int m_rounds = 0; ///< boards played to the end
    int m_relayTurns = 0; ///< turns of the current relay round
    uint32_t m_counter = 0; ///< makes every relay turn's bytes unique
};

struct Arena {
    Arena(Run& r)
        : run(r)
    {
    }
    Run& run;
    net::io_context ioc{1};
    std::vector<std::shared_ptr<Player>> players;
    std::size_t nextConnect = 0;
    std::vector<Sample> samples;
    long turns = 0;
    long turnsMeasured = 0; ///< turns answered from the warm-up's end until the run stopped
    long boardsBack = 0; ///< replies that carried the whole board (a refused move or a reshuffle)
    Clock::time_point lastTurn{}; ///< when a device of this thread last had its turn answered
    std::thread thread;

    void connectMore(int inFlight)
    {
        while (inFlight < CONNECTS_IN_FLIGHT && nextConnect < players.size()) {
            players[nextConnect++]->start();
            ++inFlight;
        }
    }
};

/// One run against one child process.
struct Run {
    Options o;
    bool relay = false;
    std::vector<tcp::endpoint> endpoints; ///< device i connects to entry i mod their number
    load::ChildServer* child = nullptr; ///< none against instances already running
    double childCpu() const { return child ? child->cpuSeconds() : 0; }
    /// With --random-instances: the entry of each device, drawn at random.
    std::vector<std::size_t> instanceOf;
    const tcp::endpoint& endpointOf(int index) const
    {
        return endpoints[instanceOf.empty() ? std::size_t(index) % endpoints.size() : instanceOf[std::size_t(index)]];
    }

    /// Battles across instances (two or more endpoints): every even device waits on its own
    /// instance; once all wait, the odd devices look one at a time.
    bool across() const { return endpoints.size() > 1 && !o.randomInstances; }
    std::mutex acrossMutex;
    int hostsWaiting = 0;
    std::deque<Player*> guests; ///< guests that logged in, waiting for their turn to look
    bool guestLooking = false;
    void guestReady(Player* guest);
    void hostWaits();
    void guestPaired();
    void nextGuest();
    std::vector<std::unique_ptr<Arena>> arenas;
    std::vector<Player*> players;

    std::atomic<int> paired{0}; ///< battles whose host was paired (the first time)
    std::atomic<int> startedDevices{0};
    std::atomic<int> doneDevices{0};
    std::atomic<int> failed{0};
    std::atomic<bool> go{false}; ///< the starts are released
    std::atomic<bool> moving{false}; ///< the first moves are released
    std::atomic<bool> measuring{false};
    std::atomic<bool> stopped{false};
    Clock::time_point goAt{}, movesAt{}, startedAt{};
    double cpuAtGo = 0, cpuAtStarted = 0;
    std::mutex mutex; ///< guards the times above, set once by whichever thread gets there
    std::mutex idMutex;
    std::unordered_map<int32_t, Player*> byId;
    /// Relay pairs: the device paired with each device, drawn at random like the server's
    /// matchmaking pairs devices whatever thread of this program they live on.
    std::vector<int> partners;

    int partner(int index) const { return partners[std::size_t(index)]; }

    Player* find(int32_t id)
    {
        std::lock_guard lock(idMutex);
        const auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    }

    void releaseStarts()
    {
        {
            std::lock_guard lock(mutex);
            goAt = Clock::now();
            cpuAtGo = childCpu();
            if (!o.hold || relay)
                movesAt = goAt;
        }
        go = true;
        if (!o.hold || relay)
            moving = true;
        for (auto& a : arenas)
            net::post(a->ioc, [arena = a.get()] {
                for (auto& p : arena->players)
                    p->go();
            });
    }

    /// With --hold: every device has its board; the first moves may go.
    void releaseMoves()
    {
        {
            std::lock_guard lock(mutex);
            startedAt = movesAt = Clock::now();
            cpuAtStarted = childCpu();
        }
        moving = true;
        for (auto& a : arenas)
            net::post(a->ioc, [arena = a.get()] {
                for (auto& p : arena->players)
                    p->go();
            });
    }

    void deviceStarted()
    {
        if (++startedDevices == 2 * o.battles) {
            if (o.hold) {
                releaseMoves();
            } else {
                std::lock_guard lock(mutex);
                startedAt = Clock::now();
                cpuAtStarted = childCpu();
            }
        }
    }
};

net::io_context& Player::ioc()
{
    return m_arena.ioc;
}

void Run::guestReady(Player* guest)
{
    {
        std::lock_guard lock(acrossMutex);
        guests.push_back(guest);
    }
    nextGuest();
}

void Run::hostWaits()
{
    {
        std::lock_guard lock(acrossMutex);
        ++hostsWaiting;
    }
    nextGuest();
}

void Run::guestPaired()
{
    {
        std::lock_guard lock(acrossMutex);
        guestLooking = false;
    }
    nextGuest();
}

void Run::nextGuest()
{
    Player* g = nullptr;
    {
        std::lock_guard lock(acrossMutex);
        if (guestLooking || hostsWaiting < o.battles || guests.empty())
            return;
        guestLooking = true;
        g = guests.front();
        guests.pop_front();
    }
    net::post(g->ioc(), [g] { g->join(); }); // on the guest's own thread
}

uint8_t Player::seat() const
{
    return index < m_run.partner(index) ? 0 : 1;
}

Player::Player(Arena& arena, int i)
    : index(i)
    , m_arena(arena)
    , m_run(arena.run)
    , m_ws(arena.ioc)
    , m_timer(arena.ioc)
{
}

void Player::start()
{
    m_ws.next_layer().async_connect(m_run.endpointOf(index), [self = shared_from_this()](beast::error_code ec) {
        if (ec) {
            ++self->m_run.failed;
            self->m_arena.connectMore(CONNECTS_IN_FLIGHT - 1);
            return;
        }
        self->m_ws.async_handshake("127.0.0.1", "/", [self](beast::error_code e) {
            // The next device may connect, whatever became of this one.
            self->m_arena.connectMore(CONNECTS_IN_FLIGHT - 1);
            if (e) {
                ++self->m_run.failed;
                return;
            }
            self->m_ws.binary(true);
            beast::error_code ignored;
            self->m_ws.next_layer().set_option(tcp::no_delay(true), ignored);
            self->read();
            if (self->m_run.relay) {
                // The relay's pair name: the lower index of the two devices.
                const std::string name
                    = "pair " + std::to_string(std::min(self->index, self->m_run.partner(self->index)));
                self->m_stage = Stage::Paired;
                self->sendRaw(std::make_shared<std::vector<uint8_t>>(name.begin(), name.end()));
                return;
            }
            self->m_stage = Stage::Login;
            cMessage body;
            body.addString(key::VERSION, "0.0.0.1");
            self->send(cmd::LOGIN, body);
        });
    });
}

void Player::send(int command, cMessage& body)
{
    sendRaw(load::deviceFrame(body, command, userId, m_sequence, m_session));
}

void Player::sendRaw(std::shared_ptr<std::vector<uint8_t>> frame)
{
    m_out.push_back(std::move(frame));
    if (m_out.size() == 1)
        pump();
}

void Player::pump()
{
    m_ws.async_write(net::buffer(*m_out.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec)
            return;
        self->m_out.pop_front();
        if (!self->m_out.empty())
            self->pump();
    });
}

void Player::read()
{
    m_ws.async_read(m_buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec)
            return;
        self->onFrame();
        self->m_buffer.consume(self->m_buffer.size());
        self->read();
    });
}

void Player::onFrame()
{
    const auto data = m_buffer.cdata();
    if (m_run.relay && data.size() == 1) {
        // The relay paired this device; the even one of a pair counts the battle.
        if (index < m_run.partner(index) && ++m_run.paired == m_run.o.battles)
            m_run.releaseStarts();
        m_awaitGo = true;
        go();
        return;
    }
    if (!cCompress::inflate(static_cast<const uint8_t*>(data.data()), data.size(), m_inflated))
        return;
    cMessage body(m_inflated.data(), int32_t(m_inflated.size()));
    if (m_run.relay)
        return onRelayFrame(body);
    cMessage header(body.getBinary(key::HEADER), body.getLength(key::HEADER));
    userId = header.getInt(key::USER_ID);
    m_sequence = header.getInt(key::SEQUENCE);
    onServerFrame(body, header);
}

void Player::go()
{
    if (!m_awaitGo)
        return;
    if (m_run.relay) {
        if (!m_run.moving)
            return;
        m_awaitGo = false;
        m_stage = Stage::Playing;
        m_opponent = m_run.players[std::size_t(m_run.partner(index))];
        firstMove();
        return;
    }
    if (m_stage == Stage::Paired && m_run.go) {
        m_awaitGo = false;
        send(cmd::BATTLE_PLAY);
    } else if (m_stage == Stage::Playing && m_run.moving) {
        m_awaitGo = false;
        firstMove();
    }
}

void Player::firstMove()
{
    // With --spread-ms the devices' first moves, and so their paces, are spread evenly instead
    // of all falling on the moment the battles start.
    if (m_run.o.spreadMs > 0)
        later(1 + int((uint32_t(index) * 2654435761u) % uint32_t(m_run.o.spreadMs)));
    else
        move();
}

void Player::onServerFrame(cMessage& body, cMessage& header)
{
    const int command = header.getShort(key::COMMAND);
    switch (command) {
    case cmd::LOGIN:
        if (m_stage == Stage::Login) {
            m_stage = Stage::Confirm;
            send(cmd::CONFIRM_LOGIN);
        }
        return;
    case cmd::CONFIRM_LOGIN:
        if (m_stage != Stage::Confirm)
            return;
        if (const auto s = header.getStringView(key::SESSION))
            m_session = std::string(*s);
        {
            std::lock_guard lock(m_run.idMutex);
            m_run.byId[userId] = this;
        }
        rejoin();
        return;
    case cmd::BATTLE_JOIN:
        if (m_stage != Stage::Join)
            return;
        if (m_run.across() && !guest()) {
            m_run.hostWaits(); // found from another instance
            return;
        }
        m_stage = Stage::Find;
        send(cmd::FIND_OPPONENT);
        return;
    case cmd::FIND_OPPONENT:
        if (m_stage == Stage::Find) {
            // Nobody yet: ask again (a paced device does not hammer the server).
            if (m_run.o.paceMs > 0)
                later(std::min(m_run.o.paceMs, 50));
            else
                send(cmd::FIND_OPPONENT);
        }
        return;
    case cmd::ROOM_CHANGED: {
        if (m_stage != Stage::Join && m_stage != Stage::Find)
            return;
        m_timer.cancel();
        m_stage = Stage::Paired;
        if (m_run.across() && guest())
            m_run.guestPaired();
        cMessage room(body.getBinary(key::ROOM), body.getLength(key::ROOM));
        m_host = room.getInt(wire::room::HOST) == userId;
        if (!m_host)
            return;
        if (m_rounds == 0 && ++m_run.paired == m_run.o.battles)
            m_run.releaseStarts();
        m_awaitGo = true;
        go();
        return;
    }
    case cmd::BATTLE_START: {
        if (m_stage != Stage::Paired)
            return;
        m_board.loadArrayMap(
            std::span<const uint8_t>(body.getBinary(key::BOARD), std::size_t(body.getLength(key::BOARD))));
        m_rule = body.getInt(key::RULE);
        cMessage room(body.getBinary(key::ROOM), body.getLength(key::ROOM));
        const uint8_t* seats = room.getIntArray(wire::room::SEATS);
        const int32_t a = cMessage::getInt(seats), b = cMessage::getInt(seats + 4);
        m_opponent = m_run.find(a == userId ? b : a);
        m_stage = Stage::Playing;
        m_waiting = false;
        if (m_rounds == 0)
            m_run.deviceStarted();
        m_awaitGo = true;
        go();
        return;
    }
    case cmd::BATTLE_TURN: {
        const uint8_t* pair = body.getBinary(key::PAIR);
        const bool relayed = pair && body.getLength(key::PAIR) >= 4;
        if (relayed && m_stage == Stage::Done)
            return heard(pair);
        if (m_stage != Stage::Playing)
            return;
        if (relayed) {
            heard(pair);
            apply(pair);
        } else {
            m_waiting = false;
            replied();
            if (!body.hasKey(key::BOARD))
                apply(m_lastPair.data());
            else
                ++m_arena.boardsBack;
        }
        if (body.hasKey(key::BOARD))
            m_board.loadArrayMap(
                std::span<const uint8_t>(body.getBinary(key::BOARD), std::size_t(body.getLength(key::BOARD))));
        if (body.hasKey(key::CLEARED))
            return roundOver();
        if (!relayed)
            later(m_run.o.paceMs);
        else if (m_run.o.paceMs <= 0 && !m_waiting)
            move();
        return;
    }
    default:
        return; // invitations and the like: a load device ignores them
    }
}

void Player::onRelayFrame(cMessage& body)
{
    const uint8_t* pair = body.getBinary(key::PAIR);
    if (!pair || body.getLength(key::PAIR) < 4)
        return;
    if (pair[0] != seat()) {
        heard(pair);
        return;
    }
    if (m_stage != Stage::Playing)
        return;
    m_waiting = false;
    replied();
    if (++m_relayTurns >= RELAY_TURNS_PER_ROUND) {
        m_relayTurns = 0;
        if (++m_rounds == m_run.o.rounds) {
            m_stage = Stage::Done;
            ++m_run.doneDevices;
            return;
        }
    }
    later(m_run.o.paceMs);
}

void Player::heard(const uint8_t* pair)
{
    if (!m_opponent)
        return;
    const auto now = Clock::now();
    std::lock_guard lock(m_opponent->sentMutex);
    auto& q = m_opponent->sent;
    while (!q.empty()) {
        const auto front = q.front();
        q.pop_front();
        if (std::equal(front.first.begin(), front.first.end(), pair)) {
            const auto since = front.second - m_run.movesAt;
            m_arena.samples.push_back({std::chrono::duration<float, std::milli>(since).count(),
                std::chrono::duration<float, std::milli>(now - front.second).count()});
            break;
        }
    }
}

void Player::replied()
{
    ++m_arena.turns;
    m_arena.lastTurn = Clock::now();
    if (m_run.measuring && !m_run.stopped)
        ++m_arena.turnsMeasured;
}

void Player::roundOver()
{
    ++m_rounds;
    m_waiting = false;
    m_timer.cancel();
    if (m_run.o.rounds > 0 && m_rounds >= m_run.o.rounds) {
        m_stage = Stage::Done;
        ++m_run.doneDevices;
        return;
    }
    rejoin();
}

void Player::rejoin()
{
    m_stage = Stage::Join;
    m_opponent = nullptr;
    if (m_run.across() && guest())
        m_run.guestReady(this);
    else
        join();
}

void Player::apply(const uint8_t* pair)
{
    auto& map = m_board.m_arrMap;
    map[pair[0]][pair[1]]->m_iState = 2;
    map[pair[2]][pair[3]]->m_iState = 2;
    if (m_rule > 1)
        m_board.slide(m_rule);
}

void Player::later(int ms)
{
    if (ms <= 0) {
        if (m_stage == Stage::Find)
            send(cmd::FIND_OPPONENT);
        else
            move();
        return;
    }
    m_timer.expires_after(std::chrono::milliseconds(ms));
    m_timer.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec)
            return;
        if (self->m_stage == Stage::Find)
            self->send(cmd::FIND_OPPONENT);
        else
            self->move();
    });
}

void Player::move()
{
    if (m_stage != Stage::Playing || m_waiting || m_run.stopped)
        return;
    cMessage body;
    if (m_run.relay) {
        ++m_counter;
        m_lastPair = {seat(), uint8_t(m_counter >> 16), uint8_t(m_counter >> 8), uint8_t(m_counter)};
    } else {
        if (m_board.isEnd(m_board.m_arrMap)) {
            // Nothing to take on this copy: wait for the server's board (or look again later).
            if (m_run.o.paceMs > 0)
                later(m_run.o.paceMs);
            return;
        }
        m_lastPair = {uint8_t(m_board.m_iHintRow1), uint8_t(m_board.m_iHintCol1), uint8_t(m_board.m_iHintRow2),
            uint8_t(m_board.m_iHintCol2)};
    }
    body.addBinary(key::PAIR, m_lastPair.data(), 4);
    m_waiting = true;
    {
        std::lock_guard lock(sentMutex);
        sent.emplace_back(m_lastPair, Clock::now());
    }
    send(cmd::BATTLE_TURN, body);
}

struct Result {
    bool ok = false;
    long turns = 0;
    long boardsBack = 0;
    double turnSeconds = 0;
    double p50 = 0, p99 = 0, p99Late = 0;
    std::size_t timed = 0, timedLate = 0;
    double cpuPerTurnUs = 0;
    double userPerTurnUs = 0, systemPerTurnUs = 0;
    double switchesPerTurn = 0; ///< the child's context switches per relayed turn
    double cpuPerStartUs = 0; ///< with --hold only
    double startBurstMs = 0; ///< from the starts' release to the last device's board
    int done = 0, failed = 0;
};

double percentile(std::vector<float>& v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

Result runOnce(const Options& o, bool relay)
{
    Result result;
    const std::string program = relay ? o.relay : o.server;
    std::vector<std::string> extra;
    if (!relay)
        // Every device is a new player from 127.0.0.1: no bound on new players or connections
        // per address.
        extra = {"--max-connections", std::to_string(2 * o.battles + 100), "--battle-seconds", "600",
            "--new-players-per-minute", "0", "--max-connections-per-address", "0"};
    std::unique_ptr<load::ChildServer> child;
    if (o.servers.empty()) {
        child = std::make_unique<load::ChildServer>(
            program, extra, relay ? load::ChildServer::Kind::BareRelay : load::ChildServer::Kind::GameServer);
        if (child->port() == 0) {
            std::fprintf(stderr, "%s did not start\n", program.c_str());
            return result;
        }
        if (!child->pin(o.serverCpu))
            std::fprintf(stderr, "cannot pin the child to core %d\n", o.serverCpu);
    }

    Run run;
    run.o = o;
    run.relay = relay;
    run.child = child.get();
    if (child)
        run.endpoints = {tcp::endpoint(net::ip::make_address("127.0.0.1"), uint16_t(child->port()))};
    else
        run.endpoints = o.servers;
    if (o.randomInstances) {
        std::mt19937 draw(7);
        for (int i = 0; i < 2 * o.battles; ++i)
            run.instanceOf.push_back(std::size_t(draw() % run.endpoints.size()));
    }
    const int threads = std::clamp(o.threads, 1, 64);
    for (int t = 0; t < threads; ++t)
        run.arenas.push_back(std::make_unique<Arena>(run));
    std::vector<int> order(std::size_t(2 * o.battles));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::shuffle(order.begin(), order.end(), std::mt19937(1));
    run.partners.resize(order.size());
    for (std::size_t i = 0; i < order.size(); i += 2) {
        run.partners[std::size_t(order[i])] = order[i + 1];
        run.partners[std::size_t(order[i + 1])] = order[i];
    }
    for (int i = 0; i < 2 * o.battles; ++i) {
        Arena& a = *run.arenas[std::size_t(i % threads)];
        auto p = std::make_shared<Player>(a, i);
        a.players.push_back(p);
        run.players.push_back(p.get());
    }
    for (auto& a : run.arenas) {
        Arena* arena = a.get();
        arena->thread = std::thread([arena] {
            auto work = net::make_work_guard(arena->ioc);
            net::post(arena->ioc, [arena] { arena->connectMore(0); });
            arena->ioc.run();
        });
    }

    // Set-up (connections, logins, pairing) is not measured; it may take a while.
    const auto setupDeadline = Clock::now() + std::chrono::seconds(120);
    while (!run.go && Clock::now() < setupDeadline && run.failed == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bool ok = run.go.load();
    if (ok)
        std::fprintf(
            stderr, "%s: %d battles paired, starts released\n", relay ? "bare relay" : "kovalo-server", o.battles);
    if (!ok)
        std::fprintf(stderr, "set-up did not finish (%d paired of %d, %d failed)\n", run.paired.load(), o.battles,
            run.failed.load());
    if (ok && o.hold) {
        while (!run.moving && Clock::now() < setupDeadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ok = run.moving.load();
    }
    Clock::time_point movesAt;
    double cpuFrom = 0;
    std::pair<double, double> splitFrom{0, 0};
    long switchesFrom = 0;
    if (ok) {
        {
            std::lock_guard lock(run.mutex);
            movesAt = run.movesAt;
        }
        std::this_thread::sleep_until(movesAt + WARM_UP);
        if (child) {
            cpuFrom = child->cpuSeconds();
            splitFrom = child->userSystemSeconds();
            switchesFrom = child->contextSwitches();
        }
        run.measuring = true;
        const auto deadline = movesAt + std::chrono::seconds(o.seconds);
        while (Clock::now() < deadline && run.doneDevices < 2 * o.battles)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.stopped = true;
    const double cpuTo = child ? child->cpuSeconds() : 0;
    const auto splitTo = child ? child->userSystemSeconds() : std::pair<double, double>{0, 0};
    const long switchesTo = child ? child->contextSwitches() : 0;
    const auto measureTo = Clock::now();
    for (auto& a : run.arenas)
        a->ioc.stop();
    for (auto& a : run.arenas)
        a->thread.join();

    std::vector<float> all, late;
    long measuredTurns = 0;
    for (auto& a : run.arenas) {
        result.turns += a->turns;
        result.boardsBack += a->boardsBack;
        measuredTurns += a->turnsMeasured;
        for (const Sample& s : a->samples) {
            all.push_back(s.latencyMs);
            if (s.sinceStartMs >= float(std::chrono::duration<double, std::milli>(WARM_UP).count()))
                late.push_back(s.latencyMs);
        }
    }
    result.ok = ok;
    // A run whose devices all finished ends with the last answer, not with the warm-up's wait.
    auto lastTurn = movesAt;
    for (auto& a : run.arenas)
        lastTurn = std::max(lastTurn, a->lastTurn);
    const bool allDone = run.doneDevices == 2 * o.battles;
    result.turnSeconds = std::chrono::duration<double>((allDone ? lastTurn : measureTo) - movesAt).count();
    result.timed = all.size();
    result.timedLate = late.size();
    result.p50 = percentile(all, 0.50);
    result.p99 = percentile(all, 0.99);
    result.p99Late = percentile(late, 0.99);
    if (measuredTurns > 0 && child) {
        result.cpuPerTurnUs = (cpuTo - cpuFrom) * 1e6 / double(measuredTurns);
        result.userPerTurnUs = (splitTo.first - splitFrom.first) * 1e6 / double(measuredTurns);
        result.systemPerTurnUs = (splitTo.second - splitFrom.second) * 1e6 / double(measuredTurns);
        result.switchesPerTurn = double(switchesTo - switchesFrom) / double(measuredTurns);
    }
    {
        std::lock_guard lock(run.mutex);
        if (!relay && run.startedAt != Clock::time_point{}) {
            result.startBurstMs = std::chrono::duration<double, std::milli>(run.startedAt - run.goAt).count();
            if (o.hold)
                result.cpuPerStartUs = (run.cpuAtStarted - run.cpuAtGo) * 1e6 / double(o.battles);
        }
    }
    result.done = run.doneDevices;
    result.failed = run.failed;
    for (auto& a : run.arenas)
        for (auto& p : a->players)
            p->close();
    return result;
}

void print(const char* what, const Options& o, const Result& r, bool relay)
{
    std::printf("%s: %d battles, %d devices finished, %d failed\n", what, o.battles, r.done, r.failed);
    std::printf("  turns                 %ld in %.3f s (%.0f per second)\n", r.turns, r.turnSeconds,
        r.turnSeconds > 0 ? double(r.turns) / r.turnSeconds : 0.0);
    if (!relay)
        std::printf("  boards sent back      %ld (moves refused or reshuffles)\n", r.boardsBack);
    std::printf("  relay latency         p50 %.2f ms, p99 %.2f ms (%zu turns timed)\n", r.p50, r.p99, r.timed);
    std::printf("  from the third second p99 %.2f ms (%zu turns timed)\n", r.p99Late, r.timedLate);
    if (o.servers.empty()) {
        std::printf("  CPU per relayed turn  %.1f us from the third second on (user %.1f, system %.1f)\n",
            r.cpuPerTurnUs, r.userPerTurnUs, r.systemPerTurnUs);
        std::printf("  context switches      %.2f per relayed turn\n", r.switchesPerTurn);
    }
    if (!relay) {
        std::printf("  start burst           %.1f ms from the starts to the last board\n", r.startBurstMs);
        if (o.hold && o.servers.empty())
            std::printf("  CPU per battle start  %.1f us\n", r.cpuPerStartUs);
    }
}

int usage(int rc)
{
    std::fprintf(rc == 0 ? stdout : stderr,
        "usage: battle_load [--battles N] [--seconds S] [--pace-ms P] [--spread-ms D] [--rounds R] [--threads T]\n"
        "                   [--target server|relay|both] [--server-cpu C] [--hold]\n"
        "                   [--server PATH] [--relay PATH] [--servers HOST:PORT,...] [--random-instances]\n");
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--help" || key == "-h")
            return usage(0);
        if (key == "--hold") {
            o.hold = true;
            continue;
        }
        if (key == "--random-instances") {
            o.randomInstances = true;
            continue;
        }
        if (i + 1 >= argc)
            return usage(2);
        const std::string value = argv[++i];
        if (key == "--battles")
            o.battles = std::clamp(std::atoi(value.c_str()), 1, 10'000);
        else if (key == "--seconds")
            o.seconds = std::clamp(std::atoi(value.c_str()), 3, 600);
        else if (key == "--pace-ms")
            o.paceMs = std::clamp(std::atoi(value.c_str()), 0, 10'000);
        else if (key == "--spread-ms")
            o.spreadMs = std::clamp(std::atoi(value.c_str()), 0, 10'000);
        else if (key == "--rounds")
            o.rounds = std::clamp(std::atoi(value.c_str()), 0, 1000);
        else if (key == "--threads")
            o.threads = std::clamp(std::atoi(value.c_str()), 1, 64);
        else if (key == "--server-cpu")
            o.serverCpu = std::atoi(value.c_str());
        else if (key == "--target" && (value == "server" || value == "relay" || value == "both"))
            o.target = value;
        else if (key == "--server")
            o.server = value;
        else if (key == "--relay")
            o.relay = value;
        else if (key == "--servers") {
            for (std::size_t from = 0; from <= value.size();) {
                const std::size_t comma = std::min(value.find(',', from), value.size());
                const std::string entry = value.substr(from, comma - from);
                const std::size_t colon = entry.rfind(':');
                beast::error_code ec;
                const auto address = net::ip::make_address(entry.substr(0, colon == std::string::npos ? 0 : colon), ec);
                const int port = colon == std::string::npos ? 0 : std::atoi(entry.c_str() + colon + 1);
                if (ec || port <= 0 || port > 65535) {
                    std::fprintf(stderr, "--servers takes ADDRESS:PORT entries, not '%s'\n", entry.c_str());
                    return 2;
                }
                o.servers.emplace_back(address, uint16_t(port));
                from = comma + 1;
            }
        } else
            return usage(2);
    }
    if (!o.servers.empty() && o.target != "server") {
        std::fprintf(stderr, "--servers plays against game servers only (no --target relay or both)\n");
        return 2;
    }
    if (o.servers.size() > 1 && o.rounds != 1 && !o.randomInstances) {
        std::fprintf(
            stderr, "across instances each pair of devices plays one board (--rounds 1; or --random-instances)\n");
        return 2;
    }
    if (load::raiseDescriptorLimit() < (unsigned long)(2 * o.battles + 64)) {
        std::fprintf(stderr, "the descriptor limit is too low for %d battles\n", o.battles);
        return 1;
    }
    bool ok = true;
    Result relay, server;
    if (o.target != "server") {
        relay = runOnce(o, true);
        print("bare relay", o, relay, true);
        ok = ok && relay.ok;
    }
    if (o.target != "relay") {
        server = runOnce(o, false);
        print("kovalo-server", o, server, false);
        ok = ok && server.ok && (o.rounds == 0 || server.done == 2 * o.battles);
    }
    if (o.target == "both" && relay.ok && server.ok) {
        auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("server / relay: p99 %.2f x, p99 from the third second %.2f x, CPU per turn %.2f x\n",
            ratio(server.p99, relay.p99), ratio(server.p99Late, relay.p99Late),
            ratio(server.cpuPerTurnUs, relay.cpuPerTurnUs));
    }
    return ok ? 0 : 1;
}
