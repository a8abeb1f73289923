// The scripted client's WebSocket (Beast, asynchronous with time limits) and zlib helpers.
#include "TestClient.h"

#include <utility> // before Asio: Boost 1.74 uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <zlib.h>

#include "common/ProtocolNames.h"
#include <chrono>

namespace tw {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// The window bits choose the wrapper: 15 gives zlib, and 31, which is 15 + 16, gives gzip.
// deflateBound() gives an upper limit for the output, so a single call with Z_FINISH is enough and
// no loop is needed.
std::vector<uint8_t> deflateWith(const std::vector<uint8_t>& bytes, int windowBits)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    std::vector<uint8_t> out(deflateBound(&z, uLong(bytes.size())) + 32);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = uInt(bytes.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace

std::vector<uint8_t> gzip(const std::vector<uint8_t>& bytes)
{
    return deflateWith(bytes, 31);
}
std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& bytes)
{
    return deflateWith(bytes, 15);
}

std::optional<std::vector<uint8_t>> inflate(const std::vector<uint8_t>& bytes)
{
    z_stream z{};
    // 47 is 32 + 15: the largest window, with gzip or zlib recognised from the header.
    if (inflateInit2(&z, 47) != Z_OK)
        return std::nullopt;
    std::vector<uint8_t> out;
    uint8_t chunk[16384];
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = uInt(bytes.size());
    int rc = Z_OK;
    // Cut-off or empty input ends the loop too, since zlib reports Z_BUF_ERROR once it can make no
    // progress.
    while (rc == Z_OK) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        // The leading :: is needed because this function has the same name as zlib's and would
        // hide it.
        rc = ::inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
        // Bounds the memory a small input can expand to. rc is still Z_OK if the stream has more
        // to give, so the result is then none.
        if (out.size() > 4'000'000)
            break;
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

struct TestClient::Impl {
    net::io_context ioc;
    // Each connect() builds a new stream here, as a WebSocket stream is not reused after its
    // connection ends.
    std::optional<websocket::stream<tcp::socket>> ws;
    beast::flat_buffer buffer;
    // True until connect() succeeds, so sending and receiving before that do nothing.
    bool closed = true;

    /// Runs the io_context until `done` or the time is up; false on time-out.
    template <class Done> bool runUntil(Done done, int timeoutMs)
    {
        ioc.restart();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            // Short slices let the deadline be checked between them, so a time-out can come up to
            // about 20 ms late. An io_context that ran out of work does nothing more until
            // restart().
            ioc.run_for(std::chrono::milliseconds(20));
            ioc.restart();
        }
        return true;
    }
};

TestClient::TestClient()
    : m_impl(std::make_unique<Impl>())
{
}
TestClient::~TestClient()
{
    close();
}

bool TestClient::connect(int port)
{
    m_impl->ws.emplace(m_impl->ioc);
    beast::error_code ec;
    m_impl->ws->next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), uint16_t(port)), ec);
    if (ec)
        return false;
    m_impl->ws->handshake("127.0.0.1:" + std::to_string(port), "/", ec);
    if (ec)
        return false;
    m_impl->ws->binary(true);
    m_impl->closed = false;
    return true;
}

void TestClient::sendRaw(const std::vector<uint8_t>& payload, bool text)
{
    if (m_impl->closed)
        return;
    // The message type is a setting of the stream, so it is put back to binary after the write for
    // the sends that follow.
    m_impl->ws->text(text);
    beast::error_code ec;
    m_impl->ws->write(net::buffer(payload), ec);
    m_impl->ws->binary(true);
    if (ec)
        m_impl->closed = true;
}

void TestClient::send(int command, Msg body)
{
    Msg header;
    header.i16(key::COMMAND, command);
    if (userId > 0)
        header.i32(key::USER_ID, userId);
    if (deviceId > 0)
        header.i32(key::DEVICE_ID, deviceId);
    header.i32(key::SEQUENCE, sequence);
    header.str(key::SESSION, session);
    body.bin(key::HEADER, header.b);
    sendRaw(gzip(body.b));
}

std::optional<Frame> TestClient::receive(int timeoutMs)
{
    bool timedOut = false;
    return read(timeoutMs, timedOut);
}

std::optional<Frame> TestClient::read(int timeoutMs, bool& timedOut)
{
    timedOut = false;
    if (m_impl->closed)
        return std::nullopt;
    bool done = false;
    beast::error_code result;
    m_impl->buffer.clear();
    m_impl->ws->async_read(m_impl->buffer, [&](beast::error_code ec, std::size_t) {
        result = ec;
        done = true;
    });
    if (!m_impl->runUntil([&] { return done; }, timeoutMs)) {
        // A cancelled read leaves a Beast stream unusable: the client counts as closed after it.
        timedOut = true;
        beast::error_code ignored;
        m_impl->ws->next_layer().cancel(ignored);
        m_impl->runUntil([&] { return done; }, 1000);
        m_impl->closed = true;
        return std::nullopt;
    }
    if (result) {
        m_impl->closed = true;
        return std::nullopt;
    }
    const auto data = m_impl->buffer.cdata();
    const std::vector<uint8_t> payload(
        static_cast<const uint8_t*>(data.data()), static_cast<const uint8_t*>(data.data()) + data.size());
    const auto inflated = inflate(payload);
    if (!inflated)
        return std::nullopt;
    Frame f;
    f.body = View(*inflated);
    f.header = View(f.body.bin(key::HEADER));
    // The device takes the sequence and the user id from every frame.
    sequence = f.sequence();
    userId = f.userId();
    return f;
}

std::optional<Frame> TestClient::receiveCommand(int command, int timeoutMs)
{
    // The time limit applies to each frame, so skipping others can make the whole wait longer than
    // timeoutMs. Skipped frames still update userId and sequence.
    for (int i = 0; i < 50; ++i) {
        auto f = receive(timeoutMs);
        if (!f || f->command() == command)
            return f;
    }
    return std::nullopt;
}

bool TestClient::waitClosed(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_impl->closed) {
        const int left = int(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (left <= 0)
            return false;
        bool timedOut = false;
        read(left, timedOut);
        // read() marks the client closed after a time-out as well, so the loop condition alone
        // would take a silent server for one that closed.
        if (timedOut)
            return false;
    }
    return true;
}

void TestClient::close()
{
    if (!m_impl->ws || m_impl->closed)
        return;
    m_impl->closed = true;
    beast::error_code ec;
    // Drops the TCP connection without a WebSocket closing handshake, as a device that vanishes
    // would.
    m_impl->ws->next_layer().close(ec);
}

std::optional<Frame> TestClient::login(const std::string& version)
{
    Msg body;
    body.str(key::PLATFORM, "iOS")
        .str(key::SCREEN_SIZE, "960X640")
        .str(key::VERSION, version)
        .str(key::STORE, "apple store");
    send(cmd::LOGIN, body);
    loginReply = receiveCommand(cmd::LOGIN);
    if (!loginReply || loginReply->status() != status::OK)
        return std::nullopt;
    send(cmd::CONFIRM_LOGIN);
    auto confirmed = receiveCommand(cmd::CONFIRM_LOGIN);
    if (confirmed && confirmed->status() == status::OK && confirmed->header.has(key::SESSION))
        session = confirmed->header.str(key::SESSION);
    return confirmed;
}

} // namespace tw
