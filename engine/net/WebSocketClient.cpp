// WebSocket client on Boost.Beast. Beast stays inside this file: everything else sees only
// WebSocketClient.h, so the rest of the project compiles without it.
//
// Threads: each started client owns one worker thread running its own io_context. Every
// member of Worker below the io_context is touched only on that thread. The main thread talks
// to it only by posting closures to the io_context; the worker talks back only by posting to
// eng::mainQueue(). Those closures hold the shared Impl, whose `owner` is cleared when the
// client is destroyed, so a late event finds no one and is dropped.
#include "engine/net/WebSocketClient.h"

#include "engine/core/Log.h"
#include "engine/core/TaskQueue.h"
#include "engine/net/WebSocketAddress.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace eng {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

namespace {

/// State shared by the client and the events it posted to the main thread. Main thread only.
struct ClientState {
    WebSocketClient* owner = nullptr; ///< none once the client is destroyed
    WebSocketDelegate* delegate = nullptr;
    WebSocketState state = WebSocketState::Closed;
    bool started = false;
    bool openDelivered = false;
    std::string address;
};

using ImplPtr = std::shared_ptr<ClientState>;

void deliverOpen(const ImplPtr& impl)
{
    if (!impl->owner || impl->state != WebSocketState::Connecting)
        return; // closed meanwhile
    impl->state = WebSocketState::Open;
    impl->openDelivered = true;
    impl->delegate->onOpen(*impl->owner);
}

void deliverMessage(const ImplPtr& impl, const std::vector<std::uint8_t>& data, bool binary)
{
    if (!impl->owner || !impl->openDelivered || impl->state == WebSocketState::Closed)
        return;
    impl->delegate->onMessage(*impl->owner, std::span<const std::uint8_t>(data), binary);
}

void deliverEnd(const ImplPtr& impl, const std::optional<WebSocketError>& error)
{
    if (!impl->owner || impl->state == WebSocketState::Closed)
        return;
    if (error) {
        impl->delegate->onError(*impl->owner, *error);
        if (!impl->owner)
            return; // the delegate destroyed the client from onError
    }
    impl->state = WebSocketState::Closed;
    impl->delegate->onClose(*impl->owner);
}

class Worker {
public:
    Worker(ImplPtr impl, WebSocketAddress address, WebSocketOptions options)
        : m_impl(std::move(impl))
        , m_address(std::move(address))
        , m_options(options)
    {
    }

    ~Worker() { shutdown(); }

    void start()
    {
        asio::post(m_ioc, [this] { startResolve(); });
        m_thread = std::thread([this] { m_ioc.run(); });
    }

    /// Main thread: queues one outgoing message.
    void send(std::vector<std::uint8_t> data, bool binary)
    {
        asio::post(m_ioc, [this, data = std::move(data), binary]() mutable {
            if (m_finished || !m_open || m_closeStarted)
                return;
            m_writes.push_back({std::move(data), binary});
            if (!m_writing)
                startWrite();
        });
    }

    /// Main thread: closing handshake when open, abort when still connecting.
    void close()
    {
        asio::post(m_ioc, [this] {
            m_userClosed = true;
            if (m_finished)
                return;
            if (!m_open) {
                abortTransport(); // the pending connect step fails and finishes quietly
                return;
            }
            if (m_closeStarted)
                return;
            m_closeStarted = true;
            m_ws.async_close(websocket::close_code::normal, [this](error_code ec) {
                if (ec)
                    fail(ec);
                else
                    finish(std::nullopt);
            });
        });
    }

    /// Main thread: stops everything and joins the thread; posts nothing that will be seen.
    void shutdown()
    {
        if (!m_thread.joinable())
            return;
        asio::post(m_ioc, [this] {
            m_userClosed = true;
            finish(std::nullopt); // stops the loop; its closing event finds no owner
        });
        m_thread.join();
    }

private:
    struct Outgoing {
        std::vector<std::uint8_t> data;
        bool binary;
    };

    template <class F> void postMain(F&& f)
    {
        mainQueue().post([impl = m_impl, f = std::forward<F>(f)] { f(impl); });
    }

    void startResolve()
    {
        if (m_finished)
            return;
        m_deadline.expires_after(std::chrono::milliseconds(m_options.connectTimeoutMs));
        m_deadline.async_wait([this](error_code ec) {
            if (ec || m_finished || m_open)
                return;
            m_timedOut = true;
            abortTransport();
        });
        m_resolver.async_resolve(m_address.host, std::to_string(m_address.port),
            [this](error_code ec, const tcp::resolver::results_type& results) {
                if (m_finished)
                    return;
                if (ec)
                    return fail(ec);
                startConnect(results);
            });
    }

    void startConnect(const tcp::resolver::results_type& results)
    {
        if (m_aborted)
            return fail(asio::error::operation_aborted);
        asio::async_connect(beast::get_lowest_layer(m_ws), results, [this](error_code ec, const tcp::endpoint&) {
            if (m_finished)
                return;
            if (ec)
                return fail(ec);
            startHandshake();
        });
    }

    void startHandshake()
    {
        if (m_aborted)
            return fail(asio::error::operation_aborted);
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = std::chrono::milliseconds(m_options.connectTimeoutMs);
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        m_ws.set_option(timeouts);
        m_ws.set_option(websocket::stream_base::decorator(
            [](websocket::request_type& req) { req.set(beast::http::field::user_agent, "Kovalo"); }));
        m_ws.read_message_max(m_options.maxMessageBytes);
        m_ws.async_handshake(m_address.hostHeader, m_address.path, [this](error_code ec) {
            if (m_finished)
                return;
            if (ec)
                return fail(ec);
            m_deadline.cancel();
            m_open = true;
            m_ws.binary(true);
            logInfo("websocket: connected to " + m_impl->address);
            postMain([](const ImplPtr& impl) { deliverOpen(impl); });
            startRead();
        });
    }

    void startRead()
    {
        m_ws.async_read(m_readBuffer, [this](error_code ec, std::size_t) {
            if (m_finished)
                return;
            if (ec)
                return fail(ec);
            const auto bytes = m_readBuffer.cdata();
            const auto* first = static_cast<const std::uint8_t*>(bytes.data());
            std::vector<std::uint8_t> data(first, first + bytes.size());
            m_readBuffer.consume(m_readBuffer.size());
            const bool binary = m_ws.got_binary();
            postMain([data = std::move(data), binary](const ImplPtr& impl) { deliverMessage(impl, data, binary); });
            startRead();
        });
    }

    void startWrite()
    {
        m_writing = true;
        Outgoing& next = m_writes.front();
        m_ws.binary(next.binary);
        m_ws.async_write(asio::buffer(next.data), [this](error_code ec, std::size_t) {
            m_writing = false;
            if (m_finished)
                return;
            if (ec)
                return fail(ec);
            m_writes.pop_front();
            if (!m_writes.empty())
                startWrite();
        });
    }

    /// Cancels the lookup and closes the socket so that the pending step completes.
    void abortTransport()
    {
        m_aborted = true;
        m_resolver.cancel();
        error_code ignored;
        beast::get_lowest_layer(m_ws).close(ignored);
    }

    void fail(error_code ec)
    {
        if (m_finished)
            return;
        const std::string& address = m_impl->address;
        if (m_userClosed)
            return finish(std::nullopt);
        if (m_timedOut) {
            logInfo("websocket: connecting to " + address + " timed out");
            return finish(WebSocketError{WebSocketErrorKind::Timeout, "connection timed out"});
        }
        if (!m_open) {
            const bool expected = ec == asio::error::connection_refused || ec == asio::error::host_not_found
                || ec == asio::error::network_unreachable || ec == asio::error::host_unreachable;
            log(expected ? LogLevel::Info : LogLevel::Warn,
                "websocket: connecting to " + address + " failed: " + ec.message());
            return finish(WebSocketError{WebSocketErrorKind::ConnectFailed, ec.message()});
        }
        if (ec == websocket::error::closed) {
            logInfo(
                "websocket: " + address + " closed the connection (code " + std::to_string(m_ws.reason().code) + ")");
            return finish(std::nullopt);
        }
        if (ec == websocket::error::message_too_big) {
            logWarn("websocket: " + address + " sent a message over " + std::to_string(m_options.maxMessageBytes)
                + " bytes; dropping the connection");
            return finish(WebSocketError{WebSocketErrorKind::MessageTooBig, "message too big"});
        }
        const bool expected = ec == asio::error::eof || ec == asio::error::connection_reset
            || ec == asio::error::connection_aborted || ec == asio::error::broken_pipe || ec == beast::error::timeout;
        log(expected ? LogLevel::Info : LogLevel::Warn,
            "websocket: connection to " + address + " lost: " + ec.message());
        finish(WebSocketError{WebSocketErrorKind::ConnectionLost, ec.message()});
    }

    /// The one end of every connection: stops all work and posts the closing events once.
    void finish(std::optional<WebSocketError> error)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_deadline.cancel();
        abortTransport();
        postMain([error = std::move(error)](const ImplPtr& impl) { deliverEnd(impl, error); });
        // Nothing is left to do on this loop. Stopping it ends the thread at once instead of
        // waiting for Beast's own timers; handlers still queued are destroyed, never run, with
        // the io_context (the buffers of a write in flight stay valid until then).
        m_ioc.stop();
    }

    ImplPtr m_impl;
    const WebSocketAddress m_address;
    const WebSocketOptions m_options;

    asio::io_context m_ioc{1};
    tcp::resolver m_resolver{m_ioc};
    // A plain socket underneath and no permessage-deflate (the game compresses its own payloads):
    // both keep this file's compile time and memory in bounds.
    websocket::stream<tcp::socket, false> m_ws{m_ioc};
    asio::steady_timer m_deadline{m_ioc};
    beast::flat_buffer m_readBuffer;
    std::deque<Outgoing> m_writes;
    bool m_open = false; ///< handshake done
    bool m_writing = false; ///< an async_write is in flight
    bool m_closeStarted = false; ///< our closing handshake has begun
    bool m_userClosed = false; ///< close() or shutdown(): the end is not an error
    bool m_timedOut = false; ///< the connect deadline fired
    bool m_aborted = false; ///< the transport was torn down on purpose
    bool m_finished = false; ///< the closing events have been posted
    std::thread m_thread;
};

} // namespace

struct WebSocketClient::Impl : ClientState {
    std::unique_ptr<Worker> worker;
};

WebSocketClient::WebSocketClient()
    : m_impl(std::make_shared<Impl>())
{
    m_impl->owner = this;
}

WebSocketClient::~WebSocketClient()
{
    m_impl->owner = nullptr;
    m_impl->worker.reset(); // stops and joins; breaks the worker's hold on m_impl
}

bool WebSocketClient::init(WebSocketDelegate& delegate, std::string_view address, WebSocketOptions options)
{
    if (m_impl->started)
        return false;
    m_impl->started = true;
    m_impl->delegate = &delegate;
    m_impl->address = std::string(address);
    m_impl->state = WebSocketState::Connecting;

    auto parsed = parseWebSocketAddress(address);
    if (!parsed) {
        logWarn("websocket: cannot use the address \"" + m_impl->address + "\"");
        mainQueue().post([impl = m_impl] {
            deliverEnd(impl, WebSocketError{WebSocketErrorKind::BadAddress, "bad address"});
        });
        return false;
    }
    if (options.connectTimeoutMs <= 0)
        options.connectTimeoutMs = WebSocketOptions{}.connectTimeoutMs;
    if (options.maxMessageBytes == 0) // Beast would read 0 as "no limit"
        options.maxMessageBytes = WebSocketOptions{}.maxMessageBytes;
    m_impl->worker = std::make_unique<Worker>(m_impl, std::move(*parsed), options);
    m_impl->worker->start();
    return true;
}

bool WebSocketClient::send(std::span<const std::uint8_t> data)
{
    if (m_impl->state != WebSocketState::Open || !m_impl->worker)
        return false;
    m_impl->worker->send(std::vector<std::uint8_t>(data.begin(), data.end()), true);
    return true;
}

bool WebSocketClient::sendText(std::string_view text)
{
    if (m_impl->state != WebSocketState::Open || !m_impl->worker)
        return false;
    m_impl->worker->send(std::vector<std::uint8_t>(text.begin(), text.end()), false);
    return true;
}

void WebSocketClient::close()
{
    if (m_impl->state != WebSocketState::Connecting && m_impl->state != WebSocketState::Open)
        return;
    m_impl->state = WebSocketState::Closing;
    if (m_impl->worker)
        m_impl->worker->close();
}

WebSocketState WebSocketClient::readyState() const
{
    return m_impl->state;
}
const std::string& WebSocketClient::address() const
{
    return m_impl->address;
}

} // namespace eng
