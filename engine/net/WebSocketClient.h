// Plain WebSocket client (ws only). The network work runs on a worker thread; every callback
// reaches the delegate on the main thread through eng::mainQueue(). The client may be destroyed
// at any time on the main thread, also from inside one of its own callbacks: the worker is
// stopped and joined, and no callback runs afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace eng {

class WebSocketClient;

enum class WebSocketState { Connecting, Open, Closing, Closed };

enum class WebSocketErrorKind {
    BadAddress, ///< the address could not be parsed or names another scheme (wss)
    ConnectFailed, ///< name lookup, TCP connect or handshake failed (refused, unreachable)
    Timeout, ///< the connection or handshake did not finish within the time-out
    MessageTooBig, ///< the peer sent a message over the size limit; the connection is dropped
    ConnectionLost, ///< reading or writing failed on an open connection
};

struct WebSocketError {
    WebSocketErrorKind kind;
    std::string message;
};

struct WebSocketOptions {
    /// Name lookup, TCP connect and handshake together must finish within this time; it also
    /// bounds the closing handshake. 0 or less keeps the default.
    int connectTimeoutMs = 10'000;
    /// Incoming messages larger than this are refused (the connection fails). 0 keeps the
    /// default.
    std::size_t maxMessageBytes = 2 * 1024 * 1024;
};

/// Receives the client's events, always on the main thread.
/// Order: onOpen at most once; onMessage only after onOpen; onError is always followed by
/// onClose; onClose is the last call and comes exactly once per started client (unless the
/// client is destroyed first).
class WebSocketDelegate {
public:
    virtual ~WebSocketDelegate() = default;
    virtual void onOpen(WebSocketClient& ws) = 0;
    virtual void onMessage(WebSocketClient& ws, std::span<const std::uint8_t> data, bool binary) = 0;
    virtual void onClose(WebSocketClient& ws) = 0;
    virtual void onError(WebSocketClient& ws, const WebSocketError& error) = 0;
};

class WebSocketClient {
public:
    WebSocketClient();
    /// Stops the worker and joins it; pending callbacks are dropped. Main thread only.
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    /// Starts connecting to `address`: "ws://host:port/path", or "host:port" (ws is assumed),
    /// port 80 and path "/" when absent, IPv6 hosts in brackets. The delegate must outlive the
    /// client or be detached by destroying it. Returns false (and reports onError + onClose
    /// through the queue) for an address it cannot use; a client is started once.
    bool init(WebSocketDelegate& delegate, std::string_view address, WebSocketOptions options = {});

    /// Queues one binary (or text) message; false unless the state is Open.
    bool send(std::span<const std::uint8_t> data);
    bool sendText(std::string_view text);

    /// Starts the closing handshake (or aborts a connect); onClose follows. No effect when
    /// already closing or closed.
    void close();

    /// The state as the main thread has seen it: Open from the delivery of onOpen, Closed from
    /// the delivery of onClose, Closing between close() and onClose.
    WebSocketState readyState() const;
    /// The address given to init.
    const std::string& address() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace eng
