// bare_relay: the baseline that kovalo-server's battle relay is measured against. One thread,
// Boost.Beast WebSocket sessions set up like the server's (binary frames, no delay, the same
// read limit and idle timeout, a write queue per connection), and no game at all: the first
// frame of a connection names its pair; once both connections of a pair have named it, each
// gets a one-byte frame, and from then on every frame a connection sends is written to the
// other connection of its pair and echoed to the sender (two writes per frame, as a battle turn
// gives the mover its reply and the other seat the pair).
//
//   bare_relay [--bind ADDRESS] [--port N] [--port-file PATH] [--echo] [--replies PATH]
//
// With --echo a frame is only echoed to its sender (one write per frame). With --replies it is
// the bare login floor: the k-th frame of a connection is answered with the k-th frame of the
// file (the last one for all later frames), so that a login costs the network work of the
// server's (connection, upgrade, frames of the same sizes, close) and nothing else. The file
// holds frames as a 4-byte little-endian length and the bytes; server_load records it from the
// server's own replies.
#include <utility> // before Asio: Boost 1.74 uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

/// The server's read limit and default idle timeout, so that Beast does the same work per frame.
constexpr std::size_t READ_LIMIT = 4096;
constexpr auto IDLE_TIMEOUT = std::chrono::seconds(60);

using Frame = std::shared_ptr<const std::vector<uint8_t>>;

class Session;

struct Relay {
    net::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    bool echoOnly = false;
    /// The login floor's answers, by the number of the frame they answer (empty: relay).
    std::vector<Frame> replies;
    std::unordered_set<std::shared_ptr<Session>> sessions;
    /// Pair name -> the connection that named it first and still waits for the other.
    std::unordered_map<std::string, std::weak_ptr<Session>> waiting;

    void accept();
};

class Session final : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket&& socket, Relay& relay)
        : m_ws(std::move(socket))
        , m_relay(relay)
    {
        beast::error_code ec;
        beast::get_lowest_layer(m_ws).socket().set_option(tcp::no_delay(true), ec);
    }

    void start()
    {
        websocket::stream_base::timeout timeout;
        timeout.handshake_timeout = std::chrono::seconds(10);
        timeout.idle_timeout = IDLE_TIMEOUT;
        timeout.keep_alive_pings = false;
        m_ws.set_option(timeout);
        m_ws.read_message_max(READ_LIMIT);
        m_ws.auto_fragment(false);
        m_ws.async_accept([self = shared_from_this()](beast::error_code ec) {
            if (ec)
                return self->finish();
            self->m_ws.binary(true);
            self->read();
        });
    }

    void queue(const Frame& frame)
    {
        m_queue.push_back(frame);
        if (m_queue.size() == 1)
            write();
    }

private:
    void read()
    {
        m_ws.async_read(m_buffer, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->finish();
            self->onFrame();
            self->m_buffer.consume(self->m_buffer.size());
            self->read();
        });
    }

    void onFrame()
    {
        const auto data = m_buffer.cdata();
        const auto* bytes = static_cast<const uint8_t*>(data.data());
        if (!m_relay.replies.empty()) {
            queue(m_relay.replies[std::min(m_answered++, m_relay.replies.size() - 1)]);
            return;
        }
        if (!m_named) {
            m_named = true;
            const std::string name(reinterpret_cast<const char*>(bytes), data.size());
            const auto it = m_relay.waiting.find(name);
            if (it == m_relay.waiting.end()) {
                m_relay.waiting.emplace(name, weak_from_this());
                return;
            }
            auto other = it->second.lock();
            m_relay.waiting.erase(it);
            if (!other)
                return;
            m_partner = other;
            other->m_partner = weak_from_this();
            const Frame paired = std::make_shared<const std::vector<uint8_t>>(1, uint8_t(1));
            other->queue(paired);
            queue(paired);
            return;
        }
        const Frame frame = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + data.size());
        if (!m_relay.echoOnly)
            if (auto other = m_partner.lock())
                other->queue(frame);
        queue(frame);
    }

    void write()
    {
        m_ws.async_write(net::buffer(*m_queue.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec)
                return self->finish();
            self->m_queue.pop_front();
            if (!self->m_queue.empty())
                self->write();
        });
    }

    void finish()
    {
        beast::error_code ec;
        beast::get_lowest_layer(m_ws).socket().close(ec);
        m_relay.sessions.erase(shared_from_this());
    }

    websocket::stream<beast::tcp_stream> m_ws;
    Relay& m_relay;
    beast::flat_buffer m_buffer;
    std::deque<Frame> m_queue;
    std::weak_ptr<Session> m_partner;
    bool m_named = false;
    std::size_t m_answered = 0; ///< frames answered (login floor)
};

void Relay::accept()
{
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (!ec) {
            auto s = std::make_shared<Session>(std::move(socket), *this);
            sessions.insert(s);
            s->start();
        }
        accept();
    });
}

int usage()
{
    std::fprintf(
        stderr, "usage: bare_relay [--bind ADDRESS] [--port N] [--port-file PATH] [--echo] [--replies PATH]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string bind = "127.0.0.1", portFile;
    int port = 0;
    Relay relay;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--echo") {
            relay.echoOnly = true;
            continue;
        }
        if (key == "--help" || key == "-h") {
            usage();
            return 0;
        }
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (key == "--bind")
            bind = value;
        else if (key == "--port")
            port = std::atoi(value.c_str());
        else if (key == "--port-file")
            portFile = value;
        else if (key == "--replies") {
            std::ifstream in(value, std::ios::binary);
            unsigned char length[4];
            while (in.read(reinterpret_cast<char*>(length), 4)) {
                const std::size_t n = length[0] | length[1] << 8 | length[2] << 16 | std::size_t(length[3]) << 24;
                auto frame = std::make_shared<std::vector<uint8_t>>(n);
                if (!in.read(reinterpret_cast<char*>(frame->data()), std::streamsize(n)))
                    break;
                relay.replies.push_back(std::move(frame));
            }
            if (relay.replies.empty()) {
                std::fprintf(stderr, "bare_relay: no frames in %s\n", value.c_str());
                return 1;
            }
        } else
            return usage();
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    beast::error_code ec;
    const tcp::endpoint endpoint(net::ip::make_address(bind, ec), static_cast<unsigned short>(port));
    if (!ec)
        relay.acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        relay.acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        relay.acceptor.bind(endpoint, ec);
    if (!ec)
        relay.acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        std::fprintf(stderr, "bare_relay: cannot listen on %s:%d: %s\n", bind.c_str(), port, ec.message().c_str());
        return 1;
    }
    if (!portFile.empty()) {
        const std::string temp = portFile + ".tmp";
        std::ofstream(temp) << relay.acceptor.local_endpoint().port() << " -1\n";
        std::rename(temp.c_str(), portFile.c_str());
    }
    net::signal_set signals(relay.ioc, SIGINT, SIGTERM);
    signals.async_wait([&relay](beast::error_code, int) { relay.ioc.stop(); });
    relay.accept();
    relay.ioc.run();
    return 0;
}
