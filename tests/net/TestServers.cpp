// Test servers on Boost.Beast, each on one thread with its own io_context.
#include "TestServers.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <list>
#include <thread>

namespace nettest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using boost::system::error_code;

namespace {

/// io_context + acceptor on 127.0.0.1:0 + thread.
class Base {
public:
    // Port 0 lets the kernel pick a free port. This acceptor constructor opens, binds and listens
    // in one go, so port() is valid, and a client can already connect, before the thread starts.
    Base()
        : m_acceptor(m_ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0))
    {
    }
    void startThread()
    {
        // run() returns as soon as no work is left, so an accept must be pending before this call;
        // the server constructors therefore call accept() first.
        m_thread = std::thread([this] { m_ioc.run(); });
    }
    void stopThread()
    {
        // The stop is queued behind handlers that are already waiting to run. After the join no
        // handler runs any more, so the Impl they point into can be freed.
        asio::post(m_ioc, [this] { m_ioc.stop(); });
        m_thread.join();
    }
    std::uint16_t port() const { return m_acceptor.local_endpoint().port(); }

    asio::io_context m_ioc;
    tcp::acceptor m_acceptor;
    std::thread m_thread;
    // Atomic because the server thread counts while the test thread may read.
    std::atomic<int> m_accepted{0};
};

} // namespace

// ---- HTTP ----

namespace {

// One connection, one request. A pending operation holds a shared_ptr to the session, so the
// session lives as long as something is pending or m_held keeps it; when the last reference goes,
// the socket closes.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(tcp::socket s, std::list<std::shared_ptr<HttpSession>>& held)
        : m_stream(std::move(s))
        , m_held(held)
    {
    }
    void start() { read(); }

private:
    void read()
    {
        m_request = {};
        http::async_read(m_stream, m_buffer, m_request, [self = shared_from_this()](error_code ec, std::size_t) {
            if (!ec)
                self->answer();
        });
    }

    void answer()
    {
        const std::string target(m_request.target());
        if (target == "/silent") {
            // Without this extra reference the session would die with the read handler, and the
            // client would see a closed connection, not silence.
            m_held.push_back(shared_from_this()); // keeps the socket open, never answers
            return;
        }
        auto res = std::make_shared<http::response<http::string_body>>(http::status::ok, m_request.version());
        res->keep_alive(false);
        if (target == "/hello") {
            res->body() = "hello world";
        } else if (target == "/redirect") {
            res->result(http::status::found);
            res->set(http::field::location, "/hello");
        } else if (target.rfind("/bytes/", 0) == 0) {
            // "/bytes/5" leaves "5" after the 7 prefix characters, giving the body "xxxxx".
            res->body().assign(std::stoul(target.substr(7)), 'x');
        } else if (target.rfind("/chunked/", 0) == 0) {
            res->body().assign(std::stoul(target.substr(9)), 'y');
            res->chunked(true);
        } else {
            res->result(http::status::not_found);
            res->body() = "nope";
        }
        // prepare_payload() sets Content-Length from the body size, 11 for "hello world"; a
        // chunked response marks its own end and goes without it.
        if (!res->chunked())
            res->prepare_payload();
        // async_write does not copy the message, so the handler captures res to keep it alive
        // until the write is done.
        http::async_write(m_stream, *res, [self = shared_from_this(), res](error_code, std::size_t) {
            error_code ignored;
            // Ends the sending side, so the client sees the end of the stream; the session, and
            // with it the socket, goes when this handler is destroyed.
            self->m_stream.shutdown(tcp::socket::shutdown_send, ignored);
        });
    }

    tcp::socket m_stream;
    beast::flat_buffer m_buffer;
    http::request<http::string_body> m_request;
    std::list<std::shared_ptr<HttpSession>>& m_held; ///< the server's, freed with it
};

} // namespace

struct HttpServer::Impl : Base {
    // A completed accept starts the next one, so one is pending at a time. An error ends the chain
    // and no further connection is taken.
    void accept()
    {
        m_acceptor.async_accept([this](error_code ec, tcp::socket s) {
            if (ec)
                return;
            ++m_accepted;
            std::make_shared<HttpSession>(std::move(s), m_held)->start();
            accept();
        });
    }
    std::list<std::shared_ptr<HttpSession>> m_held;
};

HttpServer::HttpServer()
    : m_impl(std::make_unique<Impl>())
{
    m_impl->accept();
    m_impl->startThread();
}
HttpServer::~HttpServer()
{
    m_impl->stopThread();
}
std::uint16_t HttpServer::port() const
{
    return m_impl->port();
}
std::string HttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

// ---- WebSocket ----

namespace {

// Runs as a loop of read, handle, write, read with one operation pending at a time, which is why
// m_in and m_out can be reused for the next message.
class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    WsSession(tcp::socket s, std::atomic<int>& accepted, std::list<std::shared_ptr<WsSession>>& held)
        : m_ws(std::move(s))
        , m_accepted(accepted)
        , m_held(held)
    {
    }

    void start()
    {
        m_ws.read_message_max(64 * 1024 * 1024);
        m_ws.async_accept([self = shared_from_this()](error_code ec) {
            if (ec)
                return;
            // Counted after the handshake, so a TCP connection that never upgrades does not show
            // in accepted().
            ++self->m_accepted;
            self->read();
        });
    }

private:
    void read()
    {
        // async_read appends to the buffer; without the clear a second message would start with
        // the first.
        m_in.clear();
        m_ws.async_read(m_in, [self = shared_from_this()](error_code ec, std::size_t) {
            if (ec)
                return;
            self->handle();
        });
    }

    void handle()
    {
        const bool binary = m_ws.got_binary();
        std::string text = beast::buffers_to_string(m_in.data());
        if (!binary && text == "close") {
            // The empty handler is there for its capture: it keeps the session alive until the
            // closing handshake ends.
            m_ws.async_close(websocket::close_code::normal, [self = shared_from_this()](error_code) {});
            return;
        }
        if (!binary && text == "mute") {
            m_held.push_back(shared_from_this()); // connected, but reads and answers nothing more
            return;
        }
        if (!binary && text == "drop") {
            beast::get_lowest_layer(m_ws).close();
            return;
        }
        if (!binary && text.rfind("send ", 0) == 0) {
            m_out.assign(std::stoul(text.substr(5)), 'z');
            m_ws.binary(true);
        } else {
            m_out = std::move(text);
            m_ws.binary(binary);
        }
        m_ws.async_write(asio::buffer(m_out), [self = shared_from_this()](error_code ec, std::size_t) {
            if (!ec)
                self->read();
        });
    }

    websocket::stream<tcp::socket, false> m_ws; ///< plain socket, no deflate: a lighter compile
    std::atomic<int>& m_accepted;
    std::list<std::shared_ptr<WsSession>>& m_held; ///< the server's, freed with it
    beast::flat_buffer m_in;
    std::string m_out;
};

} // namespace

struct WebSocketServer::Impl : Base {
    void accept()
    {
        m_acceptor.async_accept([this](error_code ec, tcp::socket s) {
            if (ec)
                return;
            std::make_shared<WsSession>(std::move(s), m_handshakes, m_held)->start();
            accept();
        });
    }
    std::atomic<int> m_handshakes{0};
    std::list<std::shared_ptr<WsSession>> m_held;
};

WebSocketServer::WebSocketServer()
    : m_impl(std::make_unique<Impl>())
{
    m_impl->accept();
    m_impl->startThread();
}
WebSocketServer::~WebSocketServer()
{
    m_impl->stopThread();
}
std::uint16_t WebSocketServer::port() const
{
    return m_impl->port();
}
int WebSocketServer::accepted() const
{
    return m_impl->m_handshakes.load();
}

// ---- Silent ----

struct SilentServer::Impl : Base {
    void accept()
    {
        m_acceptor.async_accept([this](error_code ec, tcp::socket s) {
            if (ec)
                return;
            ++m_accepted;
            // A socket left in the handler would close at its end; the list keeps the connection
            // open until the server goes.
            m_held.push_back(std::move(s));
            accept();
        });
    }
    std::list<tcp::socket> m_held;
};

SilentServer::SilentServer()
    : m_impl(std::make_unique<Impl>())
{
    m_impl->accept();
    m_impl->startThread();
}
SilentServer::~SilentServer()
{
    m_impl->stopThread();
}
std::uint16_t SilentServer::port() const
{
    return m_impl->port();
}
int SilentServer::accepted() const
{
    return m_impl->m_accepted.load();
}

std::uint16_t closedPort()
{
    // The context never runs: binding is synchronous, and the acceptor's constructor alone is
    // enough to obtain a port.
    asio::io_context ioc;
    tcp::acceptor a(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return a.local_endpoint().port(); // released when `a` goes; nothing else binds it this quickly
}

} // namespace nettest
