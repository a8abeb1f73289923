// The network layer: a Beast WebSocket listener and sessions (binary frames only, a write queue
// per connection, an idle limit), the country web service over HTTP, and the clean stop.
// Everything runs on one io_context thread, so the game service needs no locks; the store has a
// thread of its own, whose answers are posted back to it.
#include "server/net/Server.h"

#include "server/core/WebLeaderboard.h"

#include "server/cluster/RedisCluster.h"
#include "server/core/WebService.h"

#include "engine/core/Log.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace srv {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

/// Largest message read. The largest frame a device sends is its login (about 220 bytes before
/// compression: nine texts, the session and the header); anything larger closes the connection (a WebSocket
/// message cannot be skipped). With Beast's own read buffer of 4 KiB, a connection holds at
/// most 8 KiB of what it was sent.
constexpr std::size_t READ_LIMIT = 4096;
/// A client that lets this much pile up unread is dropped instead of growing the queue.
constexpr std::size_t WRITE_QUEUE_LIMIT = 8 * 1024 * 1024;
/// Time a web connection may wait for the first byte of a request, and the time the whole
/// request then has from that byte (bytes do not extend either).
constexpr auto HTTP_TIME = std::chrono::seconds(10);
constexpr auto HTTP_REQUEST_TIME = std::chrono::seconds(5);
/// One address holds at most this fraction of the web service's connections, and while it
/// holds more than half of that share its requests must arrive within the shorter time.
constexpr int WEB_SHARE_DIVISOR = 16;
constexpr int WEB_SHARE_MIN = 4;
constexpr auto HTTP_TIME_CROWDED = std::chrono::seconds(2);
/// The whole life of a web connection, however many requests it carries.
constexpr auto HTTP_LIFE = std::chrono::seconds(60);
/// Game connections: the share of one address when max-connections-per-address is not set, and
/// the part of it that may be upgrading at once.
constexpr int WS_SHARE_DIVISOR = 16;
constexpr int WS_SHARE_MIN = 16;
constexpr int UPGRADE_SHARE_DIVISOR = 8;
constexpr int UPGRADE_SHARE_MIN = 8;
/// Deferred battle starts run one per pass of the loop and at most one per this long. Boards that
/// were dealt together end together; started again as fast as the loop allows, their new battles
/// would begin, and then move, all in the same few milliseconds, and those waves of turns are what
/// made the turns' p99 with rematches. Spread out, 1,600 starts a second are still possible.
constexpr auto START_SPACING = std::chrono::microseconds(600);
/// Time a stop waits for connections to close before cutting them.
constexpr auto STOP_GRACE = std::chrono::seconds(2);

std::string addressOf(const tcp::endpoint& ep)
{
    auto address = ep.address();
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = net::ip::make_address_v4(net::ip::v4_mapped, address.to_v6());
    return address.to_string();
}

} // namespace

class WsSession;
class HttpSession;

struct ServerState {
    explicit ServerState(Config c)
        : config(std::move(c))
    {
    }

    void acceptWs();
    void acceptHttp();
    void retryAccept(tcp::acceptor& acceptor, bool ws);
    void shutdown();
    void sessionEnded();
    void tick();
    bool listen(tcp::acceptor& acceptor, int port, int& bound, std::string& error);

    Config config;
    net::io_context ioc{1};
    std::unique_ptr<Store> store;
    std::unique_ptr<StoreQueue> storeQueue;
    std::unique_ptr<Service> service;
    std::unique_ptr<WebLeaderboard> web;
    /// After the service: stopped and gone before it, and before the io_context it posts to.
    std::unique_ptr<RedisCluster> cluster;
    CountryLookup countries;
    tcp::acceptor wsAcceptor{ioc};
    tcp::acceptor httpAcceptor{ioc};
    net::steady_timer retryTimer{ioc};
    net::steady_timer stopTimer{ioc};
    net::steady_timer tickTimer{ioc};
    /// Holds the next deferred start back until START_SPACING after the last one.
    net::steady_timer startTimer{ioc};
    std::chrono::steady_clock::time_point lastStart{};
    /// Arranges the next deferred start (the service's deferral).
    void scheduleStart();
    std::optional<net::signal_set> signals;
    int wsPort = 0;
    int httpPort = -1;
    std::unordered_set<std::shared_ptr<WsSession>> sessions;
    /// Game connections per peer address: open, and of those still upgrading.
    struct Held {
        int open = 0;
        int upgrading = 0;
    };
    std::unordered_map<std::string, Held> wsPerAddress;
    /// Connections one address may hold (0: no bound), and upgrades it may have under way.
    int wsShare() const
    {
        return config.maxConnectionsPerAddress >= 0 ? config.maxConnectionsPerAddress
                                                    : std::max(WS_SHARE_MIN, config.maxConnections / WS_SHARE_DIVISOR);
    }
    int upgradeShare() const { return std::max(UPGRADE_SHARE_MIN, wsShare() / UPGRADE_SHARE_DIVISOR); }
    void upgradeEnded(const std::string& peer);
    void wsSessionEnded(const std::string& peer, bool upgrading);
    /// Closes the web connection that has waited longest for its request, to make room.
    bool evictSlowestHttp();
    std::unordered_set<std::shared_ptr<HttpSession>> httpSessions;
    /// Web connections open per peer address.
    std::unordered_map<std::string, int> httpPerAddress;
    int webShare() const { return std::max(WEB_SHARE_MIN, config.maxWebConnections / WEB_SHARE_DIVISOR); }
    void httpSessionEnded(const std::string& peer);
    bool started = false;
    bool stopping = false;
    std::atomic<bool> finished{false};
    std::thread thread;
    Stats emptyStats;
};

class WsSession final : public std::enable_shared_from_this<WsSession>, public Link {
public:
    WsSession(tcp::socket&& socket, ServerState& server, std::string peer)
        : m_ws(std::move(socket))
        , m_server(server)
        , m_peer(std::move(peer))
        , m_timer(server.ioc)
    {
        beast::error_code ec;
        // Frames are small and answer one another: do not hold them back for coalescing.
        beast::get_lowest_layer(m_ws).socket().set_option(tcp::no_delay(true), ec);
    }

    void start()
    {
        // The upgrade request has a deadline from the connection on, which bytes do not extend
        // (Beast sets its handshake timer once). The idle limit is this session's own: it
        // counts from the last whole message, so a byte now and then keeps nothing open.
        websocket::stream_base::timeout timeout;
        timeout.handshake_timeout = std::chrono::milliseconds(m_server.config.messageTimeoutMs);
        timeout.idle_timeout = websocket::stream_base::none();
        timeout.keep_alive_pings = false; // the client keeps the link alive with command 0
        m_ws.set_option(timeout);
        m_ws.read_message_max(READ_LIMIT);
        m_ws.auto_fragment(false);
        m_ws.async_accept(beast::bind_front_handler(&WsSession::onAccept, shared_from_this()));
    }

    // Queues a frame and starts a write if none is running. Frames offered after closing has begun
    // are dropped.
    void sendFrame(std::vector<uint8_t> payload) override
    {
        if (m_closing)
            return;
        // The count includes the frame being written, because onWrite subtracts it only when done.
        m_queuedBytes += payload.size();
        m_queue.push_back(std::move(payload));
        if (m_queuedBytes > WRITE_QUEUE_LIMIT) {
            eng::logWarn("connection " + std::to_string(m_id) + " does not read its frames; closing it");
            cut();
            return;
        }
        // A size of 1 means nothing was in flight. If two frames come in a row, the first starts
        // the write and the second waits for onWrite; Beast allows just one outstanding write per
        // stream.
        if (m_queue.size() == 1)
            write();
    }

    // A polite close: frames already queued are still sent, and onWrite starts the closing
    // handshake after the last one. With an empty queue it starts here.
    void closeLink() override
    {
        if (m_closing)
            return;
        m_closing = true;
        if (m_queue.empty())
            close();
    }

    std::string peerAddress() const override { return m_peer; }

    /// Closes the socket at once (stop grace over, or a peer that does not read).
    void cut()
    {
        // Further frames are refused from here on. Closing the socket makes the pending operations
        // complete with an error, and their handlers lead to finish(), so no cleanup is done here.
        m_closing = true;
        beast::error_code ec;
        beast::get_lowest_layer(m_ws).socket().close(ec);
    }

private:
    void onAccept(beast::error_code ec)
    {
        m_upgrading = false;
        m_server.upgradeEnded(m_peer);
        if (ec) {
            finish();
            return;
        }
        m_ws.binary(true);
        m_deadline = Clock::now() + std::chrono::milliseconds(m_server.config.idleTimeoutMs);
        armDeadline();
        m_id = m_server.service->opened(*this);
        m_registered = true;
        if (m_server.stopping) {
            closeLink();
            return;
        }
        read();
    }

    void read()
    {
        m_ws.async_read_some(m_buffer, READ_LIMIT, beast::bind_front_handler(&WsSession::onRead, shared_from_this()));
    }

    using Clock = std::chrono::steady_clock;

    void armDeadline()
    {
        m_timer.expires_at(m_deadline);
        m_timer.async_wait([self = shared_from_this()](beast::error_code ec) { self->onDeadline(ec); });
    }

    void onDeadline(beast::error_code ec)
    {
        if (ec || !m_registered)
            return;
        if (Clock::now() < m_deadline) { // a whole message came meanwhile
            armDeadline();
            return;
        }
        eng::logDebug("connection " + std::to_string(m_id)
            + (m_inMessage ? " did not finish its message in time; closing it" : " was idle too long; closing it"));
        cut();
    }

    void onRead(beast::error_code ec, std::size_t)
    {
        if (ec == websocket::error::message_too_big) {
            m_server.service->oversizedFrame(m_id);
            finish();
            return;
        }
        if (ec) {
            finish();
            return;
        }
        if (!m_ws.is_message_done()) {
            // Begun: the rest must come within the message time, and the idle limit does not
            // move until it is whole.
            if (!m_inMessage) {
                m_inMessage = true;
                const auto due = Clock::now() + std::chrono::milliseconds(m_server.config.messageTimeoutMs);
                if (due < m_deadline) {
                    m_deadline = due;
                    armDeadline();
                }
            }
            read();
            return;
        }
        m_inMessage = false;
        m_deadline = Clock::now() + std::chrono::milliseconds(m_server.config.idleTimeoutMs);
        if (m_ws.got_text()) {
            m_server.service->textFrame(m_id);
        } else {
            const auto data = m_buffer.cdata();
            m_server.service->binaryFrame(m_id, static_cast<const uint8_t*>(data.data()), data.size());
        }
        m_buffer.consume(m_buffer.size());
        // An idle connection keeps no large buffer from one big frame.
        if (m_buffer.capacity() > 16 * 1024)
            m_buffer.shrink_to_fit();
        read();
    }

    void write()
    {
        // The buffer refers to the front vector without copying it. That holds because push_back
        // on a deque leaves references to existing elements valid, and the front is not popped
        // until onWrite.
        m_ws.async_write(
            net::buffer(m_queue.front()), beast::bind_front_handler(&WsSession::onWrite, shared_from_this()));
    }

    void onWrite(beast::error_code ec, std::size_t)
    {
        if (ec) {
            finish();
            return;
        }
        // The size is taken before the vector is moved out to the service for reuse; after the
        // move it would no longer be reliable.
        m_queuedBytes -= m_queue.front().size();
        m_server.service->recycle(std::move(m_queue.front()));
        m_queue.pop_front();
        if (!m_queue.empty())
            write();
        else if (m_closing)
            close();
    }

    // Reached from closeLink or from the last onWrite, and in both cases with no write in flight.
    // The flag keeps a second closing handshake from being started.
    void close()
    {
        if (m_closeStarted)
            return;
        m_closeStarted = true;
        m_ws.async_close(m_server.stopping ? websocket::close_code::going_away : websocket::close_code::normal,
            beast::bind_front_handler(&WsSession::onClose, shared_from_this()));
    }

    void onClose(beast::error_code) { finish(); }

    void finish()
    {
        if (m_registered) {
            m_registered = false;
            m_server.service->closed(m_id);
        }
        m_timer.cancel();
        if (m_server.sessions.erase(shared_from_this()) > 0) {
            m_server.wsSessionEnded(m_peer, m_upgrading);
            m_upgrading = false;
        }
    }

    websocket::stream<beast::tcp_stream> m_ws;
    ServerState& m_server;
    std::string m_peer;
    net::steady_timer m_timer;
    /// When the connection closes unless a whole message comes first.
    Clock::time_point m_deadline;
    beast::flat_buffer m_buffer;
    std::deque<std::vector<uint8_t>> m_queue;
    std::size_t m_queuedBytes = 0;
    Service::ConnId m_id = 0;
    bool m_upgrading = true;
    bool m_inMessage = false;
    bool m_registered = false;
    bool m_closing = false;
    bool m_closeStarted = false;
};

class HttpSession final : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket&& socket, ServerState& server, std::string peer)
        : m_stream(std::move(socket))
        , m_server(server)
        , m_peer(std::move(peer))
    {
    }

    void start() { read(); }

    void cut()
    {
        m_waiting = false;
        beast::error_code ec;
        m_stream.socket().close(ec);
    }

    /// Whether the connection waits for a request or for the rest of one, and since when.
    bool waiting() const { return m_waiting; }
    std::chrono::steady_clock::time_point waitingSince() const { return m_waitingSince; }

private:
    std::chrono::milliseconds lifeLeft() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            HTTP_LIFE - (std::chrono::steady_clock::now() - m_born));
    }

    /// Waits for the first bytes of the next request, holding a small buffer and no parser.
    void read()
    {
        const auto left = lifeLeft();
        if (left.count() <= 0) {
            finish();
            return;
        }
        m_waiting = true;
        m_waitingSince = std::chrono::steady_clock::now();
        // Slow requests hold a slot: an address crowded when the wait begins gets less time.
        const auto it = m_server.httpPerAddress.find(m_peer);
        m_crowded = it != m_server.httpPerAddress.end() && it->second > m_server.webShare() / 2;
        if (m_buffer.size() > 0) { // the next request came with the last one
            readRequest();
            return;
        }
        m_stream.expires_after(std::min<std::chrono::milliseconds>(HTTP_TIME, left));
        m_stream.async_read_some(
            m_buffer.prepare(512), beast::bind_front_handler(&HttpSession::onFirstBytes, shared_from_this()));
    }

    void onFirstBytes(beast::error_code ec, std::size_t bytes)
    {
        if (ec) {
            finish();
            return;
        }
        m_buffer.commit(bytes);
        readRequest();
    }

    /// The whole request must arrive within its time from its first byte; bytes do not extend
    /// it.
    void readRequest()
    {
        m_parser.emplace();
        m_parser->header_limit(8 * 1024); // request line and headers
        m_parser->body_limit(4 * 1024);
        m_stream.expires_after(
            std::min<std::chrono::milliseconds>(m_crowded ? HTTP_TIME_CROWDED : HTTP_REQUEST_TIME, lifeLeft()));
        http::async_read(
            m_stream, m_buffer, *m_parser, beast::bind_front_handler(&HttpSession::onRead, shared_from_this()));
    }

    void onRead(beast::error_code ec, std::size_t)
    {
        m_waiting = false;
        if (ec == http::error::header_limit || ec == http::error::body_limit || ec == http::error::buffer_overflow) {
            eng::logInfo("web: request from " + m_peer + " refused: too large");
            respond(ec == http::error::body_limit ? http::status::payload_too_large
                                                  : http::status::request_header_fields_too_large,
                "text/plain", "too large\n", false, 11);
            return;
        }
        if (ec) {
            finish();
            return;
        }
        const auto& req = m_parser->get();
        const bool keepAlive = req.keep_alive() && ++m_served < 100 && !m_server.stopping;
        const auto header = [&](http::field f) {
            const auto it = req.find(f);
            return it == req.end() ? std::string_view() : std::string_view(it->value().data(), it->value().size());
        };
        const std::string_view method(req.method_string().data(), req.method_string().size());
        const std::string_view target(req.target().data(), req.target().size());
        if (m_server.web->answer(
                {method, target, header(http::field::accept_language), header(http::field::if_none_match)},
                [self = shared_from_this(), keepAlive, version = req.version()](WebAnswer board) {
                    self->respond(
                        http::status(board.status), board.contentType, board.body, keepAlive, version, board.headers);
                }))
            return;
        const auto answer
            = answerWebRequest(method, target, m_peer, m_server.countries, m_server.config.defaultCountry);
        respond(http::status(answer.status), answer.contentType, answer.body, keepAlive, req.version());
    }

    void respond(http::status status, const std::string& type, const std::string& body, bool keepAlive,
        unsigned version, const std::vector<std::pair<std::string, std::string>>& headers = {})
    {
        // The response is a member because async_write needs it alive until onWrite. Assigning a
        // fresh one clears the headers of the previous answer.
        m_response = {};
        m_response.version(version);
        m_response.result(status);
        m_response.set(http::field::server, "kovalo-server");
        if (!type.empty())
            m_response.set(http::field::content_type, type);
        for (const auto& [name, value] : headers)
            m_response.set(name, value);
        m_response.keep_alive(keepAlive);
        m_response.body() = body;
        // Sets Content-Length from the body, so it has to come after the body is in place. A
        // keep-alive client needs it to find the end of the answer.
        m_response.prepare_payload();
        http::async_write(
            m_stream, m_response, beast::bind_front_handler(&HttpSession::onWrite, shared_from_this(), keepAlive));
    }

    void onWrite(bool keepAlive, beast::error_code ec, std::size_t)
    {
        if (ec || !keepAlive) {
            beast::error_code ignored;
            m_stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
            finish();
            return;
        }
        // Between requests a connection keeps neither the request nor the answer.
        m_parser.reset();
        m_response = {};
        read();
    }

    void finish()
    {
        m_waiting = false;
        if (m_server.httpSessions.erase(shared_from_this()) > 0)
            m_server.httpSessionEnded(m_peer);
    }

    beast::tcp_stream m_stream;
    ServerState& m_server;
    beast::flat_buffer m_buffer{16 * 1024};
    std::optional<http::request_parser<http::string_body>> m_parser;
    http::response<http::string_body> m_response;
    std::string m_peer;
    std::chrono::steady_clock::time_point m_born = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point m_waitingSince = m_born;
    bool m_waiting = false;
    bool m_crowded = false;
    int m_served = 0;
};

// Opens, binds and listens as one chain: each step runs only if the one before it succeeded, so ec
// still holds the first failure for the message.
bool ServerState::listen(tcp::acceptor& acceptor, int port, int& bound, std::string& error)
{
    beast::error_code ec;
    const auto address = net::ip::make_address(config.bind, ec);
    if (ec) {
        error = "bad bind address '" + config.bind + "'";
        return false;
    }
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (!ec)
        acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + config.bind + ":" + std::to_string(port) + ": " + ec.message();
        return false;
    }
    // Read back from the socket because port 0 lets the system choose; callers see the real port.
    bound = acceptor.local_endpoint().port();
    return true;
}

void ServerState::retryAccept(tcp::acceptor& acceptor, bool ws)
{
    // Out of descriptors or a similar passing trouble: try again shortly instead of spinning.
    (void)acceptor;
    retryTimer.expires_after(std::chrono::milliseconds(100));
    retryTimer.async_wait([this, ws](beast::error_code ec) {
        if (ec || stopping)
            return;
        if (ws)
            acceptWs();
        else
            acceptHttp();
    });
}

void ServerState::acceptWs()
{
    wsAcceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (stopping)
            return;
        if (ec) {
            eng::logOnce("accept-ws:" + ec.message(), eng::LogLevel::Warn, "accept failed: " + ec.message());
            retryAccept(wsAcceptor, true);
            return;
        }
        beast::error_code peerError;
        const auto ep = socket.remote_endpoint(peerError);
        std::string peer = peerError ? std::string("?") : addressOf(ep);
        const auto known = wsPerAddress.find(peer);
        const Held held = known == wsPerAddress.end() ? Held{} : known->second;
        const int share = wsShare();
        if (sessions.size() >= std::size_t(config.maxConnections)) {
            eng::logOnce("accept-ws-full", eng::LogLevel::Warn,
                "connection limit reached (" + std::to_string(config.maxConnections) + "): refusing");
        } else if (share > 0 && (held.open >= share || held.upgrading >= upgradeShare())) {
            // One address must not starve the others, neither with connections nor with
            // upgrades it never finishes.
            eng::logOnce("accept-ws-share", eng::LogLevel::Warn,
                peer + " holds " + std::to_string(held.open) + " connections (" + std::to_string(held.upgrading)
                    + " upgrading), its share; further ones from an address at its share are refused");
        } else {
            Held& mine = wsPerAddress[peer];
            ++mine.open;
            ++mine.upgrading;
            auto session = std::make_shared<WsSession>(std::move(socket), *this, std::move(peer));
            sessions.insert(session);
            session->start();
        }
        if (socket.is_open()) {
            beast::error_code ignored;
            socket.close(ignored);
        }
        // The next connection in the next pass of the loop, behind the frames already read: a
        // burst of new connections takes one accept per pass and never holds the turns up
        // (accepted at once, the whole backlog would be taken in one pass).
        net::post(ioc, [this] {
            if (!stopping)
                acceptWs();
        });
    });
}

void ServerState::acceptHttp()
{
    httpAcceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (stopping)
            return;
        if (ec) {
            eng::logOnce("accept-http:" + ec.message(), eng::LogLevel::Warn, "web: accept failed: " + ec.message());
            retryAccept(httpAcceptor, false);
            return;
        }
        beast::error_code peerError;
        const auto ep = socket.remote_endpoint(peerError);
        const std::string peer = peerError ? std::string() : addressOf(ep);
        const auto known = httpPerAddress.find(peer);
        const int held = known == httpPerAddress.end() ? 0 : known->second;
        if (held >= webShare()) {
            // One address must not starve the others: beyond its share it is refused.
            eng::logOnce("accept-http-share", eng::LogLevel::Warn,
                "web: " + peer + " holds " + std::to_string(held)
                    + " connections, its share; further ones from an address at its share are refused");
        } else if (httpSessions.size() >= std::size_t(config.maxWebConnections) && !evictSlowestHttp()) {
            eng::logOnce("accept-http-full", eng::LogLevel::Warn,
                "web: connection limit reached (" + std::to_string(config.maxWebConnections) + "): refusing");
        } else {
            ++httpPerAddress[peer];
            auto session = std::make_shared<HttpSession>(std::move(socket), *this, peer);
            httpSessions.insert(session);
            session->start();
        }
        acceptHttp();
    });
}

void ServerState::tick()
{
    // Battle clocks and resume windows run out even when nobody sends anything.
    tickTimer.expires_after(std::chrono::seconds(1));
    tickTimer.async_wait([this](beast::error_code ec) {
        if (ec || stopping)
            return;
        service->tick();
        // Armed again after the work is done, so a slow tick delays the next one and ticks do not
        // pile up.
        tick();
    });
}

void ServerState::scheduleStart()
{
    // Behind the frames already waiting, and not before the spacing since the last start.
    const auto run = [this] {
        lastStart = std::chrono::steady_clock::now();
        service->runDeferred();
    };
    const auto due = lastStart + START_SPACING;
    if (std::chrono::steady_clock::now() >= due) {
        net::post(ioc, run);
        return;
    }
    startTimer.expires_at(due);
    startTimer.async_wait([run](beast::error_code ec) {
        if (!ec)
            run();
    });
}

// Runs on the loop thread. It withdraws everything that keeps the loop busy, so that ioc.run()
// returns by itself once the last session has ended.
void ServerState::shutdown()
{
    if (stopping)
        return;
    // Set before any link is closed: the sessions read it to choose the going_away close code and
    // to refuse keep-alive.
    stopping = true;
    eng::logInfo("stopping: closing " + std::to_string(sessions.size()) + " connections");
    beast::error_code ec;
    wsAcceptor.close(ec);
    httpAcceptor.close(ec);
    retryTimer.cancel();
    tickTimer.cancel();
    // A signal wait still pending would keep the loop from running out of work.
    if (signals)
        signals->cancel(ec);
    // Works on a copy, so a session that leaves the set meanwhile does not disturb the loop.
    for (const auto& s : std::vector<std::shared_ptr<WsSession>>(sessions.begin(), sessions.end()))
        s->closeLink();
    // Web connections get no closing handshake; an answer still being written is cut off.
    for (const auto& s : std::vector<std::shared_ptr<HttpSession>>(httpSessions.begin(), httpSessions.end()))
        s->cut();
    stopTimer.expires_after(STOP_GRACE);
    // A cancelled timer means that all sessions closed within the grace. Otherwise those left are
    // cut, and their failing operations finish them.
    stopTimer.async_wait([this](beast::error_code e) {
        if (e)
            return;
        for (const auto& s : std::vector<std::shared_ptr<WsSession>>(sessions.begin(), sessions.end()))
            s->cut();
    });
    // With no sessions open nobody else would cancel the timer, and an idle server would sit out
    // the full grace.
    sessionEnded();
}

bool ServerState::evictSlowestHttp()
{
    // A request takes milliseconds: the connection that has waited longest for one is the
    // slowest, and a fresh client is served in its place. Answers being written are left alone.
    HttpSession* slowest = nullptr;
    for (const auto& s : httpSessions)
        if (s->waiting() && (!slowest || s->waitingSince() < slowest->waitingSince()))
            slowest = s.get();
    if (!slowest)
        return false;
    eng::logOnce("accept-http-evict", eng::LogLevel::Warn,
        "web: connection limit reached (" + std::to_string(config.maxWebConnections)
            + "): the connections waiting longest for a request make room for new ones");
    slowest->cut();
    return true;
}

void ServerState::upgradeEnded(const std::string& peer)
{
    if (const auto it = wsPerAddress.find(peer); it != wsPerAddress.end())
        --it->second.upgrading;
}

void ServerState::wsSessionEnded(const std::string& peer, bool upgrading)
{
    if (const auto it = wsPerAddress.find(peer); it != wsPerAddress.end()) {
        if (upgrading)
            --it->second.upgrading;
        if (--it->second.open <= 0)
            wsPerAddress.erase(it);
    }
    sessionEnded();
}

void ServerState::httpSessionEnded(const std::string& peer)
{
    // Entries are removed at zero, so the map holds only addresses with open connections and does
    // not grow with each address ever seen.
    if (const auto it = httpPerAddress.find(peer); it != httpPerAddress.end() && --it->second <= 0)
        httpPerAddress.erase(it);
    sessionEnded();
}

void ServerState::sessionEnded()
{
    if (stopping && sessions.empty() && httpSessions.empty())
        stopTimer.cancel();
}

Server::Server(Config config)
    : m_impl(std::make_unique<ServerState>(std::move(config)))
{
}

Server::~Server()
{
    stop();
}

bool Server::start(std::string& error)
{
    ServerState& s = *m_impl;
    const std::string& level = s.config.logLevel;
    eng::setLogLevel(level == "debug" ? eng::LogLevel::Debug
            : level == "warn"         ? eng::LogLevel::Warn
            : level == "error"        ? eng::LogLevel::Error
                                      : eng::LogLevel::Info);
    s.store = openStore(s.config.database, error);
    if (!s.store)
        return false;
    std::vector<EncodedSheet> sheets;
    if (!s.config.sheets.empty()) {
        if (!loadSheets(s.config.sheets, sheets, error))
            return false;
    } else {
        eng::logWarn("no sheets file configured: login replies carry no data sheets");
    }
    if (!s.config.countryDb.empty() && !s.countries.open(s.config.countryDb, error))
        return false;
    // The store works on its own thread: the network thread never waits for the disk or the database.
    s.storeQueue = std::make_unique<StoreQueue>(*s.store);
    s.storeQueue->startThread([&s](std::function<void()> reply) { net::post(s.ioc, std::move(reply)); });
    s.service = std::make_unique<Service>(s.config, *s.storeQueue, std::move(sheets));
    s.web = std::make_unique<WebLeaderboard>(*s.storeQueue, s.config.webCacheMs);
    // Deferred battle starts run behind the frames that are already waiting, spaced out.
    s.service->setDeferral([&s] { s.scheduleStart(); });
    if (!s.listen(s.wsAcceptor, s.config.port, s.wsPort, error))
        return false;
    if (s.config.httpPort >= 0 && !s.listen(s.httpAcceptor, s.config.httpPort, s.httpPort, error))
        return false;
    if (!s.config.portFile.empty()) {
        const std::string temp = s.config.portFile + ".tmp";
        {
            std::ofstream out(temp, std::ios::trunc);
            out << s.wsPort << ' ' << s.httpPort << '\n';
            if (!out) {
                error = "cannot write " + temp;
                return false;
            }
        }
        if (std::rename(temp.c_str(), s.config.portFile.c_str()) != 0) {
            error = "cannot write " + s.config.portFile;
            return false;
        }
    }
    if (!s.config.redis.empty()) {
        std::string announced = s.config.publicAddress;
        if (announced.empty()) {
            std::string host = s.config.bind;
            if (host == "0.0.0.0" || host == "::") {
                char name[256] = {};
                host = ::gethostname(name, sizeof name - 1) == 0 ? name : "localhost";
            }
            announced = host + ":" + std::to_string(s.wsPort);
        }
        // Messages arrive on the cluster's thread and are handled on the service's; so is the
        // news that an instance is gone, which ends its rooms at once rather than at the next tick.
        s.cluster = std::make_unique<RedisCluster>(
            s.config.redis, announced,
            [&s](std::vector<uint8_t> message) {
                net::post(s.ioc, [&s, m = std::move(message)] { s.service->clusterMessage(m.data(), m.size()); });
            },
            [&s] { net::post(s.ioc, [&s] { s.service->clusterInstanceGone(); }); });
        if (!s.cluster->start(error))
            return false;
        s.service->setCluster(s.cluster.get());
    }
    s.acceptWs();
    if (s.httpPort >= 0)
        s.acceptHttp();
    s.tick();
    s.started = true;
    eng::logInfo("listening: WebSocket on " + s.config.bind + ":" + std::to_string(s.wsPort)
        + (s.httpPort >= 0 ? ", web service on port " + std::to_string(s.httpPort) : std::string()));
    return true;
}

void Server::handleSignals()
{
    ServerState& s = *m_impl;
    // main calls this before start() and run(true) calls it again; the second call must not
    // replace the set that is already waiting.
    if (s.signals)
        return;
    // The set catches the signals at once and runs the stop when the loop does.
    s.signals.emplace(s.ioc, SIGINT, SIGTERM);
    s.signals->async_wait([&s](beast::error_code ec, int signal) {
        if (ec)
            return;
        eng::logInfo("signal " + std::to_string(signal) + " received");
        s.shutdown();
    });
}

void Server::run(bool handleSignals)
{
    ServerState& s = *m_impl;
    if (!s.started)
        return;
    if (handleSignals)
        this->handleSignals();
    s.ioc.run();
    if (s.cluster)
        s.cluster->stop();
    // What was queued for the store is written; replies to closed connections are not sent.
    s.storeQueue->stopThread();
    s.service->flush();
    s.finished = true;
    eng::logInfo("stopped");
}

// Start-up runs on the caller's thread, so errors and ports are known on return. Signal handling
// is left to the caller.
bool Server::startInBackground(std::string& error)
{
    if (!start(error))
        return false;
    m_impl->thread = std::thread([this] { run(false); });
    return true;
}

void Server::stop()
{
    ServerState& s = *m_impl;
    // Posted instead of called, because the sessions and timers belong to the loop thread. A stop
    // already under way makes shutdown() return at once.
    if (s.started && !s.finished)
        net::post(s.ioc, [&s] { s.shutdown(); });
    // A thread cannot join itself, so a stop from inside the loop only requests the end.
    if (s.thread.joinable() && s.thread.get_id() != std::this_thread::get_id())
        s.thread.join();
}

int Server::wsPort() const
{
    return m_impl->wsPort;
}
int Server::httpPort() const
{
    return m_impl->httpPort;
}
const Stats& Server::stats() const
{
    // Before start() has created the service there are no figures, so a default-made Stats is
    // returned by reference.
    return m_impl->service ? m_impl->service->stats() : m_impl->emptyStats;
}

} // namespace srv
