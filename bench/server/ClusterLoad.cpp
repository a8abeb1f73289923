// Battle load across instances (cluster_load), the battle load program as it stood before the
// relay baseline, with --servers to play against instances already running. Battle load program
// for kovalo-server: starts the server as a child process on 127.0.0.1 and
// plays N simultaneous battles between 2N devices, each keeping its board with the board engine
// and moving pairs found by the hint search. Reports turns per second and the latency of a turn
// from the mover's send to the other seat's arrival (50th and 99th percentile).
// Bounded in count and time.
//
//   cluster_load [--battles N] [--seconds S] [--pace-ms P] [--server PATH]
//
// With --pace-ms 0 (the default) every device moves as soon as its last turn is answered, so
// the figures are those of a saturated server; a pace gives the latency of a loaded one.
//
// --servers HOST:PORT,HOST:PORT,... plays against instances already running (no child): device
// i connects to entry i mod N. With two or more entries every battle is between two instances:
// the even devices wait, the odd ones look for an opponent one at a time, so that each finds a
// waiting device of another instance through the shared pool (tools/run-instances.sh).
#include "ChildServer.h"

#include "board/cKovalo.h"
#include "network/cCompress.h"
#include "network/cEncrypt.h"

#include <utility> // before Asio: Boost 1.74 uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

struct Arena;

class Player : public std::enable_shared_from_this<Player> {
public:
    Player(net::io_context& ioc, Arena& arena)
        : m_ws(ioc)
        , m_arena(arena)
        , m_timer(ioc)
    {
    }
    void start(const tcp::endpoint& ep);
    void join() { send(14); }
    void close()
    {
        beast::error_code ec;
        m_ws.next_layer().close(ec);
    }

    /// Pairs this player sent and when, so that the opponent's arrival can be timed.
    std::deque<std::pair<std::array<uint8_t, 4>, Clock::time_point>> sent;
    Player* opponent = nullptr;
    bool guest = false; ///< --servers across instances: looks for a waiting host, in turn
    bool done = false;

private:
    void send(int command, cEncrypt& body);
    void send(int command)
    {
        cEncrypt body;
        send(command, body);
    }
    void read();
    void onFrame(cEncrypt& body, cEncrypt& header);
    void move();
    void apply(const uint8_t* pair);
    void pump();

    websocket::stream<tcp::socket> m_ws;
    Arena& m_arena;
    beast::flat_buffer m_buffer;
    std::vector<uint8_t> m_inflated;
    std::deque<std::shared_ptr<std::vector<uint8_t>>> m_out;
    int32_t m_userId = -1;
    int32_t m_sequence = 0;
    std::string m_session = "-1";
    int m_stage = 0;
    bool m_waiting = false; ///< a turn is in flight
    cKovalo m_board;
    int m_rule = 1;
    std::array<uint8_t, 4> m_lastPair{};
    net::steady_timer m_timer;
    void later();
};

struct Arena {
    net::io_context ioc{1};
    int paceMs = 0;
    tcp::endpoint endpoint;
    // Battles across instances (--servers with two or more entries).
    bool across = false;
    int hosts = 0, hostsWaiting = 0;
    std::deque<Player*> guests; ///< guests that logged in, waiting for their turn to look
    bool guestLooking = false;
    void nextGuest()
    {
        if (guestLooking || hostsWaiting < hosts || guests.empty())
            return;
        guestLooking = true;
        Player* g = guests.front();
        guests.pop_front();
        g->join();
    }
    std::vector<std::shared_ptr<Player>> players;
    std::vector<double> latencyMs;
    long turns = 0;
    int finished = 0;
    int failed = 0;
    Clock::time_point firstTurn{}, lastTurn{};
    /// Players by user id, so that a room's seats find each other.
    std::vector<std::pair<int32_t, Player*>> byId;
    Player* find(int32_t id)
    {
        for (auto& [k, p] : byId)
            if (k == id)
                return p;
        return nullptr;
    }
};

void Player::start(const tcp::endpoint& ep)
{
    m_ws.next_layer().async_connect(ep, [self = shared_from_this()](beast::error_code ec) {
        if (ec) {
            ++self->m_arena.failed;
            return;
        }
        self->m_ws.async_handshake("127.0.0.1", "/", [self](beast::error_code e) {
            if (e) {
                ++self->m_arena.failed;
                return;
            }
            self->m_ws.binary(true);
            beast::error_code ignored;
            self->m_ws.next_layer().set_option(tcp::no_delay(true), ignored);
            self->m_stage = 1;
            cEncrypt body;
            body.addString(2, "0.0.0.1");
            self->send(1, body);
            self->read();
        });
    });
}

void Player::send(int command, cEncrypt& body)
{
    m_out.push_back(load::deviceFrame(body, command, m_userId, m_sequence, m_session));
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
        const auto data = self->m_buffer.cdata();
        if (cCompress::inflate(static_cast<const uint8_t*>(data.data()), data.size(), self->m_inflated)) {
            cEncrypt body(self->m_inflated.data(), int32_t(self->m_inflated.size()));
            cEncrypt header(body.getBinary(-1000), body.getLength(-1000));
            self->m_userId = header.getInt(-998);
            self->m_sequence = header.getInt(-993);
            self->onFrame(body, header);
        }
        self->m_buffer.consume(self->m_buffer.size());
        self->read();
    });
}

void Player::apply(const uint8_t* pair)
{
    auto& map = m_board.m_arrMap;
    map[pair[0]][pair[1]]->m_iState = 2;
    map[pair[2]][pair[3]]->m_iState = 2;
    if (m_rule > 1)
        m_board.fixMatrix(map, m_rule);
}

void Player::later()
{
    if (m_arena.paceMs <= 0)
        return move();
    m_timer.expires_after(std::chrono::milliseconds(m_arena.paceMs));
    m_timer.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec)
            self->move();
    });
}

void Player::move()
{
    if (done || m_waiting)
        return;
    if (m_board.isEnd(m_board.m_arrMap)) {
        // Nothing to take on this copy: wait for the server's board (or look again later).
        if (m_arena.paceMs > 0)
            later();
        return;
    }
    m_lastPair = {uint8_t(m_board.m_iHintRow1), uint8_t(m_board.m_iHintCol1), uint8_t(m_board.m_iHintRow2),
        uint8_t(m_board.m_iHintCol2)};
    cEncrypt body;
    body.addBinary(1003, m_lastPair.data(), 4);
    m_waiting = true;
    sent.emplace_back(m_lastPair, Clock::now());
    if (m_arena.turns == 0 && m_arena.firstTurn == Clock::time_point{})
        m_arena.firstTurn = Clock::now();
    send(25, body);
}

void Player::onFrame(cEncrypt& body, cEncrypt& header)
{
    const int command = header.getShort(-999);
    if (m_stage == 1 && command == 1) {
        m_stage = 2;
        send(2);
    } else if (m_stage == 2 && command == 2) {
        if (const auto s = header.getStringView(-994))
            m_session = std::string(*s);
        m_stage = 3;
        m_arena.byId.emplace_back(m_userId, this);
        if (m_arena.across && guest) {
            m_arena.guests.push_back(this);
            m_arena.nextGuest();
        } else {
            send(14);
        }
    } else if (m_stage == 3 && command == 14) {
        if (m_arena.across && !guest) {
            ++m_arena.hostsWaiting; // waits to be found from another instance
            m_arena.nextGuest();
        } else {
            send(29);
        }
    } else if (m_stage == 3 && command == 29) {
        send(29); // nobody yet: ask again
    } else if (m_stage == 3 && command == 18) {
        if (m_arena.across && guest) {
            m_arena.guestLooking = false;
            m_arena.nextGuest();
        }
        cEncrypt room(body.getBinary(-978), body.getLength(-978));
        if (room.getInt(4) == m_userId)
            send(15);
        m_stage = 4;
    } else if (command == 20) {
        m_board.loadArrayMap(std::span<const uint8_t>(body.getBinary(1000), std::size_t(body.getLength(1000))));
        m_rule = body.getInt(1001);
        cEncrypt room(body.getBinary(-978), body.getLength(-978));
        const uint8_t* seats = room.getIntArray(6);
        const int32_t a = cEncrypt::getInt(seats), b = cEncrypt::getInt(seats + 4);
        opponent = m_arena.find(a == m_userId ? b : a);
        m_stage = 5;
        move();
    } else if (m_stage == 5 && command == 25) {
        const uint8_t* pair = body.getBinary(1003);
        if (pair && body.getLength(1003) >= 4) {
            // The opponent's pair: time it from the opponent's send.
            if (opponent) {
                auto& q = opponent->sent;
                while (!q.empty()) {
                    const auto front = q.front();
                    q.pop_front();
                    if (std::equal(front.first.begin(), front.first.end(), pair)) {
                        m_arena.latencyMs.push_back(
                            std::chrono::duration<double, std::milli>(Clock::now() - front.second).count());
                        break;
                    }
                }
            }
            apply(pair);
        } else {
            // The reply to our own turn.
            m_waiting = false;
            ++m_arena.turns;
            m_arena.lastTurn = Clock::now();
            if (!body.hasKey(1000))
                apply(m_lastPair.data());
        }
        if (body.hasKey(1000))
            m_board.loadArrayMap(std::span<const uint8_t>(body.getBinary(1000), std::size_t(body.getLength(1000))));
        if (body.hasKey(1004)) {
            if (!done) {
                done = true;
                ++m_arena.finished;
            }
            return;
        }
        if (!pair)
            later();
        else if (m_arena.paceMs <= 0 && !m_waiting)
            move();
    }
}

} // namespace

int main(int argc, char** argv)
{
    int battles = 100;
    int seconds = 60;
    int paceMs = 0;
    std::string program = KOVALO_SERVER_PROGRAM;
    std::vector<tcp::endpoint> servers;
    for (int i = 1; i < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--help" || key == "-h" || i + 1 >= argc) {
            std::fprintf(stderr,
                "usage: battle_load [--battles N] [--seconds S] [--pace-ms P] [--server PATH]"
                " [--servers 127.0.0.1:PORT,...]\n");
            return key == "--help" || key == "-h" ? 0 : 2;
        }
        if (key == "--battles")
            battles = std::clamp(std::atoi(argv[i + 1]), 1, 5000);
        else if (key == "--seconds")
            seconds = std::clamp(std::atoi(argv[i + 1]), 1, 120);
        else if (key == "--server")
            program = argv[i + 1];
        else if (key == "--pace-ms")
            paceMs = std::clamp(std::atoi(argv[i + 1]), 0, 10'000);
        else if (key == "--servers") {
            // Only addresses of this machine: the load is never sent anywhere else.
            std::string list = argv[i + 1];
            for (std::size_t at = 0; at < list.size();) {
                const auto end = std::min(list.find(',', at), list.size());
                const std::string entry = list.substr(at, end - at);
                const auto colon = entry.rfind(':');
                beast::error_code ec;
                const auto address = net::ip::make_address(entry.substr(0, colon), ec);
                const int port = colon == std::string::npos ? 0 : std::atoi(entry.c_str() + colon + 1);
                if (ec || !address.is_loopback() || port <= 0 || port > 65535) {
                    std::fprintf(stderr, "--servers takes 127.0.0.1:PORT entries, not '%s'\n", entry.c_str());
                    return 2;
                }
                servers.emplace_back(address, uint16_t(port));
                at = end + 1;
            }
        } else {
            std::fprintf(stderr, "usage: battle_load [--battles N] [--seconds S] [--pace-ms P] [--server PATH]\n");
            return 2;
        }
    }
    if (load::raiseDescriptorLimit() < (unsigned long)(2 * battles + 64)) {
        std::fprintf(stderr, "the descriptor limit is too low for %d battles\n", battles);
        return 1;
    }
    std::unique_ptr<load::ChildServer> server;
    if (servers.empty()) {
        server = std::make_unique<load::ChildServer>(program,
            std::vector<std::string>{"--max-connections", std::to_string(2 * battles + 100), "--battle-seconds", "600",
                "--new-players-per-minute", "0"});
        if (server->port() == 0) {
            std::fprintf(stderr, "the server did not start\n");
            return 1;
        }
        servers.emplace_back(net::ip::make_address("127.0.0.1"), uint16_t(server->port()));
    }
    Arena arena;
    arena.paceMs = paceMs;
    arena.endpoint = servers[0];
    arena.across = servers.size() > 1;
    arena.hosts = battles;
    // Connect in waves so that the listen queue never overflows.
    const auto deadline = Clock::now() + std::chrono::seconds(seconds);
    for (int i = 0; i < 2 * battles; ++i) {
        auto p = std::make_shared<Player>(arena.ioc, arena);
        arena.players.push_back(p);
        p->guest = i % 2 == 1;
        // Device i on instance i mod N; with two instances the guests are all on the second.
        p->start(servers[std::size_t(i) % servers.size()]);
        if (i % 200 == 199)
            arena.ioc.run_for(std::chrono::milliseconds(20));
    }
    while (arena.finished < 2 * battles && Clock::now() < deadline)
        arena.ioc.run_for(std::chrono::milliseconds(50));
    const double span = std::chrono::duration<double>(arena.lastTurn - arena.firstTurn).count();
    auto& l = arena.latencyMs;
    std::sort(l.begin(), l.end());
    auto pct = [&](double p) { return l.empty() ? 0.0 : l[std::min(l.size() - 1, std::size_t(p * double(l.size())))]; };
    std::printf("battles               %d (boards cleared on %d of %d devices, %d failed)\n", battles, arena.finished,
        2 * battles, arena.failed);
    std::printf("turns                 %ld in %.3f s\n", arena.turns, span);
    std::printf("turns per second      %.0f\n", span > 0 ? double(arena.turns) / span : 0.0);
    std::printf("relay latency         p50 %.2f ms, p99 %.2f ms (%zu turns timed)\n", pct(0.50), pct(0.99), l.size());
    for (auto& p : arena.players)
        p->close();
    return arena.finished == 2 * battles ? 0 : 1;
}
