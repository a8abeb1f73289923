// Load program for kovalo-server: starts the server as a child process on 127.0.0.1, opens N
// WebSocket connections that log in (1, then 2) and keep alive (0), and reports logins per
// second and the server's resident memory per idle connection. Bounded in count and time.
//
//   server_load [--connections N] [--idle-seconds S] [--in-flight K] [--server PATH]
//               [--database PATH|URL] [--server-cpu C] [--threads T] [--target server|both]
//               [--port P]
//
// --server-cpu pins the server to one core; with --threads the devices are shared out over
// several client threads, so that the client side is not what limits the login rate.
// --target both runs the same load against the bare login floor next (bare_relay --replies,
// answering with the server's own frames recorded in the first run) and prints the ratios.
// --port logs in to a server already running on that port (a login burst beside a battle load);
// then each device keeps alive and leaves on its own clock (its keep-alive half the idle time
// after its own login, its close the whole idle time after it), as devices that came over a
// stretch of time do, instead of every device in the same instant.
#include "ChildServer.h"

#include "network/cCompress.h"
#include "network/cMessage.h"

#include <utility> // before Asio: Boost 1.74 uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "network/cProtocol.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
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

struct Options {
    int connections = 1000;
    int idleSeconds = 5;
    int inFlight = 256; ///< connections logging in at the same time
    std::string server = KOVALO_SERVER_PROGRAM;
    std::string database; ///< empty: the child's own SQLite file
    int serverCpu = -1; ///< the core the child is pinned to (-1: not pinned)
    int threads = 1; ///< client threads, each with its share of the devices
    bool both = false; ///< then the bare login floor, and the ratios
    int port = 0; ///< a server already running on this port of 127.0.0.1 (no child, no CPU figures)
    std::string relay = KOVALO_RELAY_PROGRAM;
};

/// The first device's frames as received (reply 1, reply 2, a keep-alive's reply): the floor's answers.
struct Recorded {
    std::vector<std::vector<uint8_t>> frames;
};

/// A keep-alive or login frame as the device builds it.
std::shared_ptr<std::vector<uint8_t>> frame(int command, int32_t userId, int32_t sequence, const std::string& session)
{
    cMessage body;
    if (command == cmd::LOGIN)
        body.addString(key::VERSION, "0.0.0.1");
    return load::deviceFrame(body, command, userId, sequence, session);
}

struct Load;

/// One device: connect, log in, then keep alive when told.
class Device : public std::enable_shared_from_this<Device> {
public:
    Device(net::io_context& ioc, Load& load)
        : m_ws(ioc)
        , m_load(load)
        , m_timer(ioc)
    {
    }
    void start(const tcp::endpoint& ep);
    void keepAlive();
    void record(Recorded* to) { m_record = to; }
    void close()
    {
        m_closed = true;
        m_timer.cancel();
        beast::error_code ec;
        m_ws.next_layer().close(ec);
    }

private:
    /// Keeps alive, then leaves, on this device's own clock from its login.
    void live();
    void send(int command);
    void read();
    void onFrame();
    void fail();

    websocket::stream<tcp::socket> m_ws;
    Load& m_load;
    beast::flat_buffer m_buffer;
    std::vector<uint8_t> m_inflated;
    std::shared_ptr<std::vector<uint8_t>> m_out;
    int32_t m_userId = -1;
    int32_t m_sequence = 0;
    std::string m_session = "-1";
    int m_stage = 0; ///< 0 connecting, 1 awaiting reply 1, 2 awaiting reply 2, 3 logged in
    bool m_failed = false;
    bool m_closed = false;
    Recorded* m_record = nullptr;
    net::steady_timer m_timer;
};

struct Load {
    net::io_context ioc{1};
    tcp::endpoint endpoint;
    Options options;
    std::vector<std::shared_ptr<Device>> devices;
    int started = 0;
    int loggedIn = 0;
    int failed = 0;
    int keepAliveReplies = 0;
    Clock::time_point firstStart, lastLogin;
    Recorded* recorded = nullptr; ///< the first device of this load records its frames here

    void startMore()
    {
        while (started < options.connections && started - loggedIn - failed < options.inFlight) {
            auto d = std::make_shared<Device>(ioc, *this);
            if (started == 0 && recorded)
                d->record(recorded);
            devices.push_back(d);
            if (started == 0)
                firstStart = Clock::now();
            ++started;
            d->start(endpoint);
        }
    }
};

void Device::start(const tcp::endpoint& ep)
{
    m_ws.next_layer().async_connect(ep, [self = shared_from_this()](beast::error_code ec) {
        if (ec)
            return self->fail();
        self->m_ws.async_handshake("127.0.0.1", "/", [self](beast::error_code e) {
            if (e)
                return self->fail();
            self->m_ws.binary(true);
            beast::error_code ignored;
            self->m_ws.next_layer().set_option(tcp::no_delay(true), ignored);
            self->m_stage = 1;
            self->send(cmd::LOGIN);
            self->read();
        });
    });
}

void Device::send(int command)
{
    m_out = frame(command, m_userId, m_sequence, m_session);
    m_ws.async_write(net::buffer(*m_out), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec)
            self->fail();
    });
}

void Device::keepAlive()
{
    if (m_stage == 3 && !m_failed)
        send(cmd::KEEP_ALIVE);
}

void Device::read()
{
    m_ws.async_read(m_buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec)
            return self->fail();
        self->onFrame();
        self->m_buffer.consume(self->m_buffer.size());
        self->read();
    });
}

void Device::onFrame()
{
    const auto data = m_buffer.cdata();
    if (m_record && m_record->frames.size() < 3) {
        const auto* bytes = static_cast<const uint8_t*>(data.data());
        m_record->frames.emplace_back(bytes, bytes + data.size());
    }
    if (!cCompress::inflate(static_cast<const uint8_t*>(data.data()), data.size(), m_inflated))
        return fail();
    cMessage body(m_inflated.data(), int32_t(m_inflated.size()));
    cMessage header(body.getBinary(key::HEADER), body.getLength(key::HEADER));
    m_userId = header.getInt(key::USER_ID);
    m_sequence = header.getInt(key::SEQUENCE);
    const int command = header.getShort(key::COMMAND);
    if (m_stage == 1 && command == cmd::LOGIN) {
        m_stage = 2;
        send(cmd::CONFIRM_LOGIN);
    } else if (m_stage == 2 && command == cmd::CONFIRM_LOGIN) {
        if (const auto s = header.getStringView(key::SESSION))
            m_session = std::string(*s);
        m_stage = 3;
        ++m_load.loggedIn;
        m_load.lastLogin = Clock::now();
        m_load.startMore();
        if (m_load.options.port > 0)
            live();
    } else if (m_stage == 3 && command == cmd::KEEP_ALIVE) {
        ++m_load.keepAliveReplies;
    }
}

void Device::live()
{
    m_timer.expires_after(std::chrono::milliseconds(m_load.options.idleSeconds * 500));
    m_timer.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec)
            return;
        self->keepAlive();
        self->m_timer.expires_after(std::chrono::milliseconds(self->m_load.options.idleSeconds * 500));
        self->m_timer.async_wait([self](beast::error_code e) {
            if (!e)
                self->close();
        });
    });
}

void Device::fail()
{
    if (m_failed || m_closed)
        return;
    m_failed = true;
    ++m_load.failed;
    if (m_stage < 3)
        m_load.startMore();
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--connections")
            o.connections = std::stoi(value);
        else if (key == "--idle-seconds")
            o.idleSeconds = std::stoi(value);
        else if (key == "--in-flight")
            o.inFlight = std::stoi(value);
        else if (key == "--server")
            o.server = value;
        else if (key == "--database")
            o.database = value; // e.g. a postgresql:// address
        else if (key == "--server-cpu")
            o.serverCpu = std::stoi(value);
        else if (key == "--threads")
            o.threads = std::stoi(value);
        else if (key == "--target" && (value == "both" || value == "server"))
            o.both = value == "both";
        else if (key == "--relay")
            o.relay = value;
        else if (key == "--port")
            o.port = std::stoi(value);
        else
            return false;
    }
    if (argc % 2 == 0)
        return false;
    o.connections = std::clamp(o.connections, 1, 15000);
    o.idleSeconds = std::clamp(o.idleSeconds, 1, 60);
    o.inFlight = std::clamp(o.inFlight, 1, 4096);
    o.threads = std::clamp(o.threads, 1, 64);
    return true;
}

} // namespace

namespace {

struct Result {
    int loggedIn = 0;
    double seconds = 0;
    double cpuPerLogin = 0; ///< us
};

/// One run of the load against `server`; prints what it saw under `title`.
Result run(const Options& o, load::ChildServer* server, const char* title, Recorded* recorded)
{
    if (server && !server->pin(o.serverCpu))
        std::fprintf(stderr, "cannot pin the server to core %d\n", o.serverCpu);
    const long before = server ? load::residentKib(server->pid()) : 0;
    const double cpuBefore = server ? server->cpuSeconds() : 0;
    const int port = server ? server->port() : o.port;
    // The devices are shared out over the threads, each with a share of the logins in flight.
    const int threads = std::min(o.threads, o.connections);
    std::vector<std::unique_ptr<Load>> loads;
    for (int t = 0; t < threads; ++t) {
        auto l = std::make_unique<Load>();
        l->options = o;
        l->options.connections = o.connections / threads + (t < o.connections % threads ? 1 : 0);
        l->options.inFlight = std::max(1, o.inFlight / threads);
        l->endpoint = tcp::endpoint(net::ip::make_address("127.0.0.1"), uint16_t(port));
        l->recorded = t == 0 ? recorded : nullptr;
        loads.push_back(std::move(l));
    }
    auto onEveryThread = [&](auto work) {
        std::vector<std::thread> running;
        for (auto& l : loads)
            running.emplace_back([&work, load = l.get()] { work(*load); });
        for (auto& t : running)
            t.join();
    };
    // Log in everybody (at most 120 s).
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    onEveryThread([&](Load& load) {
        load.startMore();
        while (load.loggedIn + load.failed < load.options.connections && Clock::now() < deadline)
            load.ioc.run_for(std::chrono::milliseconds(50));
    });
    Clock::time_point firstStart = loads[0]->firstStart, lastLogin = loads[0]->lastLogin;
    int loggedIn = 0, failed = 0, keepAliveReplies = 0;
    for (auto& l : loads) {
        firstStart = std::min(firstStart, l->firstStart);
        lastLogin = std::max(lastLogin, l->lastLogin);
        loggedIn += l->loggedIn;
        failed += l->failed;
    }
    const double seconds = std::chrono::duration<double>(lastLogin - firstStart).count();
    const double loginCpu = server ? server->cpuSeconds() - cpuBefore : 0;
    // Stay idle, with one keep-alive round as a device sends every 20 s (on the devices' own
    // clocks against a server already running).
    const auto idleEnd
        = Clock::now() + std::chrono::seconds(o.idleSeconds) + std::chrono::milliseconds(o.port > 0 ? 100 : 0);
    onEveryThread([&](Load& load) {
        if (o.port == 0)
            for (auto& d : load.devices)
                d->keepAlive();
        while (Clock::now() < idleEnd)
            load.ioc.run_for(std::chrono::milliseconds(50));
    });
    for (auto& l : loads)
        keepAliveReplies += l->keepAliveReplies;
    const long after = server ? load::residentKib(server->pid()) : 0;
    Result r{loggedIn, seconds, loggedIn > 0 ? loginCpu * 1e6 / loggedIn : 0.0};
    std::printf("== %s\n", title);
    std::printf("connections           %d (logged in %d, failed %d)\n", o.connections, loggedIn, failed);
    std::printf("login time            %.3f s\n", seconds);
    std::printf("logins per second     %.0f\n", seconds > 0 ? loggedIn / seconds : 0.0);
    std::printf("server CPU per login  %.1f us (connection, handshake, 1 and 2)\n", r.cpuPerLogin);
    std::printf("keep-alives answered  %d\n", keepAliveReplies);
    std::printf("server memory         %ld KiB before, %ld KiB with the idle connections\n", before, after);
    std::printf("memory per connection %.1f KiB\n", loggedIn > 0 ? double(after - before) / loggedIn : 0.0);
    for (auto& l : loads)
        for (auto& d : l->devices)
            d->close();
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
            "usage: server_load [--connections N] [--idle-seconds S] [--in-flight K] [--server PATH]"
            " [--database PATH|URL] [--server-cpu C] [--threads T] [--target server|both] [--relay PATH] [--port P]\n");
        return 2;
    }
    const unsigned long limit = load::raiseDescriptorLimit();
    if (limit < (unsigned long)o.connections + 64) {
        std::fprintf(stderr, "the descriptor limit (%lu) is too low for %d connections\n", limit, o.connections);
        return 1;
    }
    // Every connection is a new player from 127.0.0.1: no bound on new players or connections
    // per address.
    std::vector<std::string> settings = {"--max-connections", std::to_string(o.connections + 100),
        "--new-players-per-minute", "0", "--max-connections-per-address", "0"};
    if (!o.database.empty())
        settings.insert(settings.end(), {"--database", o.database});
    Recorded recorded;
    Result game;
    if (o.port > 0) {
        // A server started by someone else: logins per second only.
        game = run(o, nullptr, ("the server on port " + std::to_string(o.port)).c_str(), nullptr);
        return game.loggedIn < o.connections ? 1 : 0;
    }
    {
        load::ChildServer server(o.server, settings);
        if (server.port() == 0) {
            std::fprintf(stderr, "the server did not start\n");
            return 1;
        }
        game = run(o, &server, "kovalo-server", &recorded);
    }
    if (game.loggedIn < o.connections)
        return 1;
    if (!o.both)
        return 0;
    if (recorded.frames.size() < 3) {
        std::fprintf(stderr, "the server's frames were not recorded\n");
        return 1;
    }
    const std::string path
        = std::filesystem::temp_directory_path() / ("kovalo-login-floor-" + std::to_string(getpid()) + ".frames");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const auto& f : recorded.frames) {
            const uint32_t n = uint32_t(f.size());
            const unsigned char length[4] = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
            out.write(reinterpret_cast<const char*>(length), 4);
            out.write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
        }
    }
    Result floor;
    {
        load::ChildServer relay(o.relay, {"--replies", path}, load::ChildServer::Kind::BareRelay);
        if (relay.port() == 0) {
            std::fprintf(stderr, "the bare login floor did not start\n");
            std::filesystem::remove(path);
            return 1;
        }
        floor = run(o, &relay, "bare login floor (the server's frames, nothing else)", nullptr);
    }
    std::filesystem::remove(path);
    if (floor.loggedIn == 0 || floor.seconds <= 0 || game.seconds <= 0)
        return 1;
    std::printf("== ratios (kovalo-server / floor)\n");
    std::printf("CPU per login         %.2f x (%.1f / %.1f us)\n", game.cpuPerLogin / floor.cpuPerLogin,
        game.cpuPerLogin, floor.cpuPerLogin);
    std::printf("logins per second     %.2f x (%.0f / %.0f)\n",
        (game.loggedIn / game.seconds) / (floor.loggedIn / floor.seconds), game.loggedIn / game.seconds,
        floor.loggedIn / floor.seconds);
    return floor.loggedIn < o.connections ? 1 : 0;
}
