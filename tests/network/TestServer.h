// A scripted game server for the socket tests: a real WebSocket server on 127.0.0.1 (port
// chosen by the kernel) that inflates and decodes what the client sends with its own small
// decoder, records it, and answers with scripted frames. Beast stays inside TestServer.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nettest {

/// One entry as the test decoder saw it: its tag and raw value bytes (after any length).
struct RawEntry {
    uint8_t tag = 0;
    std::vector<uint8_t> value;
};
using RawMessage = std::map<int32_t, RawEntry>;

/// Independent decoder of flat typed messages (first occurrence wins); none when malformed.
std::optional<RawMessage> decodeRaw(const std::vector<uint8_t>& bytes);
int32_t rawInt(const RawEntry& e);
std::string rawString(const RawEntry& e);

/// A frame the client sent, decoded.
struct Received {
    int command = -1;
    RawMessage body; ///< entries other than the header
    RawMessage header; ///< the header's entries
    std::vector<int32_t> order; ///< keys in the order written, header key included
};

class TestServer {
public:
    /// What to send back for each received frame (compressed payloads, in order).
    using Script = std::function<std::vector<std::vector<uint8_t>>(const Received&)>;

    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const;
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }

    void setScript(Script script);
    /// Frames received so far (copy).
    std::vector<Received> received() const;
    std::size_t receivedCount() const;
    /// Sends a payload to every connected client, binary or as a text frame.
    void push(const std::vector<uint8_t>& payload, bool binary = true);
    /// Connections accepted so far.
    int connections() const;
    /// Closes every connection (the clients see a close).
    void dropAll();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// A port on 127.0.0.1 where nobody listens (bound, then released).
int closedPort();

/// gzip of `bytes`, as the server sends it.
std::vector<uint8_t> gzipped(const std::vector<uint8_t>& bytes);

} // namespace nettest
