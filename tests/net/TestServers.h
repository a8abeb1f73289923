// Small servers on 127.0.0.1 (kernel-chosen ports) that the network tests talk to: an HTTP
// server with a few fixed routes, a WebSocket echo server that obeys text commands, and a TCP
// server that accepts and then stays silent. Each runs on its own thread until destroyed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace nettest {

class HttpServer {
public:
    /// Routes: "/hello" 200 "hello world"; "/missing" 404; "/bytes/N" 200 with N bytes
    /// (Content-Length); "/chunked/N" 200 with N bytes in chunks, no length; "/silent" reads
    /// the request and never answers; "/redirect" 302 to "/hello".
    HttpServer();
    ~HttpServer();
    std::uint16_t port() const;
    std::string url(const std::string& path) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

class WebSocketServer {
public:
    /// Echoes every message with its kind. Text commands: "close" makes the server close the
    /// connection (code 1000); "send N" makes it send one binary message of N bytes; "drop"
    /// makes it cut the TCP connection without a close frame; "mute" makes it stop reading and
    /// answering while keeping the connection.
    WebSocketServer();
    ~WebSocketServer();
    std::uint16_t port() const;
    /// Connections whose handshake completed.
    int accepted() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// Accepts TCP connections and never writes or reads.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    std::uint16_t port() const;
    int accepted() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// A port on 127.0.0.1 where nothing listens (bound, then released).
std::uint16_t closedPort();

} // namespace nettest
