// The scripted WebSocket server of the socket tests (Boost.Beast, one thread per server).
#include "TestServer.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <zlib.h>

#include "common/ProtocolNames.h"
#include <thread>

namespace nettest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more can't shift into
// the sign bit of an int.
uint32_t be32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t be16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

// Unpacks a whole payload in one call. The output is capped at 1 MiB; a payload that is broken,
// cut short or larger than that gives an empty vector, not partial data.
std::vector<uint8_t> inflateAny(const std::vector<uint8_t>& in)
{
    z_stream zs{};
    // 15 is the largest window; adding 32 makes zlib detect a gzip or zlib header by itself.
    inflateInit2(&zs, 15 + 32);
    std::vector<uint8_t> out(1 << 20);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    const int rc = inflate(&zs, Z_FINISH);
    out.resize(rc == Z_STREAM_END ? zs.total_out : 0);
    inflateEnd(&zs);
    return out;
}

// Walks entries of a 4-byte big-endian key, a tag byte and a value, and also returns the keys in
// wire order, which the map can't keep. Any truncated entry or unlisted tag rejects the whole
// message, while empty input gives an empty one. A repeated key appears twice in the order, but
// the map keeps its first value.
std::optional<std::pair<RawMessage, std::vector<int32_t>>> decodeWithOrder(const std::vector<uint8_t>& b)
{
    RawMessage m;
    std::vector<int32_t> order;
    std::size_t i = 0;
    // Must be asked before each read, since the lambda sees the current i and the indexing below
    // has no check of its own.
    auto need = [&](std::size_t n) { return i + n <= b.size(); };
    while (i < b.size()) {
        if (!need(5))
            return std::nullopt;
        const int32_t key = int32_t(be32(&b[i]));
        RawEntry e;
        e.tag = b[i + 4];
        i += 5;
        std::size_t n = 0;
        switch (e.tag) {
        // Tags 1 and 8 carry a 2-byte length. Tag 1 also has one byte after the data that the
        // length leaves out: with length 2, three bytes must be present, two are stored and i
        // moves on by three.
        case 1:
        case 8: {
            if (!need(2))
                return std::nullopt;
            n = be16(&b[i]);
            i += 2;
            if (!need(n + (e.tag == 1 ? 1 : 0)))
                return std::nullopt;
            e.value.assign(b.begin() + long(i), b.begin() + long(i + n));
            i += n + (e.tag == 1 ? 1 : 0);
            break;
        }
        case 2:
            n = 1;
            break;
        case 3:
            n = 2;
            break;
        case 4:
        case 6:
            n = 4;
            break;
        case 5:
        case 7:
            n = 8;
            break;
        default:
            return std::nullopt; // the client sends no arrays
        }
        if (e.tag != 1 && e.tag != 8) {
            if (!need(n))
                return std::nullopt;
            e.value.assign(b.begin() + long(i), b.begin() + long(i + n));
            i += n;
        }
        order.push_back(key);
        m.emplace(key, std::move(e));
    }
    return std::make_pair(std::move(m), std::move(order));
}

} // namespace

std::optional<RawMessage> decodeRaw(const std::vector<uint8_t>& bytes)
{
    auto r = decodeWithOrder(bytes);
    if (!r)
        return std::nullopt;
    return std::move(r->first);
}

// Folds the big-endian bytes together, and the width decides the sign: FF alone gives 255, FF FF
// gives -1 and FF FF FC 18 gives -1000. An 8-byte value keeps only its low 32 bits.
int32_t rawInt(const RawEntry& e)
{
    int64_t v = 0;
    for (uint8_t b : e.value)
        v = (v << 8) | b;
    if (e.value.size() == 2)
        return int16_t(v);
    if (e.value.size() == 1)
        return int32_t(v);
    return int32_t(uint32_t(v));
}

std::string rawString(const RawEntry& e)
{
    return std::string(e.value.begin(), e.value.end());
}

std::vector<uint8_t> gzipped(const std::vector<uint8_t>& bytes)
{
    z_stream zs{};
    // Adding 16 to the window bits writes a gzip wrapper instead of a zlib one.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound makes room for the worst case, so the single Z_FINISH call can complete.
    std::vector<uint8_t> out(deflateBound(&zs, uLong(bytes.size())) + 64);
    zs.next_in = const_cast<Bytef*>(bytes.data());
    zs.avail_in = uInt(bytes.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Binding to port 0 lets the system pick a free port; the acceptor closes on return, leaving
// nothing of ours listening there.
int closedPort()
{
    asio::io_context io;
    tcp::acceptor a(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return a.local_endpoint().port();
}

struct TestServer::Impl {
    // Declared first so that it is destroyed last: the acceptor and the streams depend on it.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;
    mutable std::mutex mutex;
    Script script;
    std::vector<Received> received;
    std::vector<std::shared_ptr<websocket::stream<tcp::socket>>> sessions;
    int connections = 0;
    int port = 0;

    // Takes one connection and then arms itself again. A failed WebSocket handshake loses only
    // that connection, while an accept error ends the loop.
    void accept()
    {
        acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (ec)
                return;
            auto ws = std::make_shared<websocket::stream<tcp::socket>>(std::move(socket));
            ws->async_accept([this, ws](beast::error_code aec) {
                if (aec)
                    return;
                {
                    // The handlers run on the server thread; the test's thread reads the
                    // connection count under this same lock.
                    std::lock_guard lock(mutex);
                    ++connections;
                    sessions.push_back(ws);
                }
                ws->binary(true);
                read(ws);
            });
            accept();
        });
    }

    void read(std::shared_ptr<websocket::stream<tcp::socket>> ws)
    {
        auto buffer = std::make_shared<beast::flat_buffer>();
        ws->async_read(*buffer, [this, ws, buffer](beast::error_code ec, std::size_t) {
            if (ec)
                return;
            const auto* p = static_cast<const uint8_t*>(buffer->data().data());
            std::vector<uint8_t> payload(p, p + buffer->size());
            Received r;
            if (auto decoded = decodeWithOrder(inflateAny(payload))) {
                r.order = decoded->second;
                r.body = decoded->first;
                auto h = r.body.find(key::HEADER);
                if (h != r.body.end()) {
                    if (auto header = decodeRaw(h->second.value))
                        r.header = *header;
                    r.body.erase(h);
                }
                auto c = r.header.find(key::COMMAND);
                if (c != r.header.end())
                    r.command = rawInt(c->second);
            }
            Script s;
            {
                std::lock_guard lock(mutex);
                received.push_back(r);
                s = script;
            }
            if (s)
                for (const auto& frame : s(r)) {
                    beast::error_code wec;
                    ws->binary(true);
                    ws->write(asio::buffer(frame), wec);
                }
            read(ws);
        });
    }
};

TestServer::TestServer()
    : m_impl(std::make_unique<Impl>())
{
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    m_impl->acceptor.open(ep.protocol());
    m_impl->acceptor.set_option(asio::socket_base::reuse_address(true));
    m_impl->acceptor.bind(ep);
    m_impl->acceptor.listen();
    m_impl->port = m_impl->acceptor.local_endpoint().port();
    // An accept must be pending before the thread starts, or run() would find no work and return
    // at once.
    m_impl->accept();
    m_impl->thread = std::thread([this] { m_impl->io.run(); });
}

TestServer::~TestServer()
{
    asio::post(m_impl->io, [this] {
        beast::error_code ec;
        m_impl->acceptor.close(ec);
        for (auto& ws : m_impl->sessions)
            ws->next_layer().close(ec);
    });
    m_impl->io.stop();
    // The thread uses m_impl, so it must have ended before that is destroyed.
    m_impl->thread.join();
}

int TestServer::port() const
{
    return m_impl->port;
}

// Applies from the next message recorded; an empty script means no answers.
void TestServer::setScript(Script script)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->script = std::move(script);
}

// Returns a copy, so the caller can go through it while the server thread keeps adding.
std::vector<Received> TestServer::received() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->received;
}

std::size_t TestServer::receivedCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->received.size();
}

// Counts completed handshakes over the server's life; dropAll() doesn't lower it.
int TestServer::connections() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->connections;
}

// Posted to the server thread, where replies are written too, so two writes never overlap on a
// stream. It returns before anything is sent, and with no open session the payload goes nowhere.
void TestServer::push(const std::vector<uint8_t>& payload, bool binary)
{
    asio::post(m_impl->io, [this, payload, binary] {
        for (auto& ws : m_impl->sessions) {
            beast::error_code ec;
            ws->binary(binary);
            ws->write(asio::buffer(payload), ec);
        }
    });
}

// Cuts the TCP connections without a WebSocket closing handshake, as a vanished server would. The
// acceptor stays open, so clients can connect again.
void TestServer::dropAll()
{
    asio::post(m_impl->io, [this] {
        for (auto& ws : m_impl->sessions) {
            beast::error_code ec;
            ws->next_layer().shutdown(tcp::socket::shutdown_both, ec);
            ws->next_layer().close(ec);
        }
        // A pending read still holds its own pointer to the stream, which therefore lives until
        // that handler has run with its error.
        m_impl->sessions.clear();
    });
}

} // namespace nettest
