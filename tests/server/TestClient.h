// A scripted game client for the server tests: a WebSocket over 127.0.0.1, frames built and
// read with the tests' own wire code and zlib calls, and the login sequence of a device.
#pragma once

#include "TestWire.h"

#include "common/ProtocolNames.h"
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tw {

std::vector<uint8_t> gzip(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& bytes);
/// Inflates gzip or zlib; none when damaged.
std::optional<std::vector<uint8_t>> inflate(const std::vector<uint8_t>& bytes);

/// One frame from the server, decoded.
struct Frame {
    View body;
    View header;
    int command() const { return header.num(key::COMMAND); }
    int status() const { return header.num(key::STATUS); }
    int sequence() const { return header.num(key::SEQUENCE); }
    int userId() const { return header.num(key::USER_ID); }
    /// A nested record (binary value) decoded.
    View record(int32_t key) const { return View(body.bin(key)); }
};

class TestClient {
public:
    TestClient();
    ~TestClient();

    bool connect(int port);
    /// Sends a command the way the device does: body, then the header under -1000, gzip.
    void send(int command, Msg body = {});
    /// Sends any payload as one frame.
    void sendRaw(const std::vector<uint8_t>& payload, bool text = false);
    /// The next frame, or none after `timeoutMs` or when the connection closed.
    std::optional<Frame> receive(int timeoutMs = 5000);
    /// The next frame with this command id (others are skipped).
    std::optional<Frame> receiveCommand(int command, int timeoutMs = 5000);
    /// Whether the server closed the connection within the time.
    bool waitClosed(int timeoutMs);
    void close();

    /// The device's login: 1, then 2 after the reply. Returns the reply to 2.
    std::optional<Frame> login(const std::string& version = "0.0.0.1");

    // What the device keeps and writes into every header.
    int32_t userId = -1;
    int32_t deviceId = 0;
    int32_t sequence = 0;
    std::string session = "-1";
    /// The reply to 1 of the last login.
    std::optional<Frame> loginReply;

private:
    std::optional<Frame> read(int timeoutMs, bool& timedOut);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tw
