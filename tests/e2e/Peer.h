// A second device for battles: a bare WebSocket client that speaks the wire format with the
// shared message and compression code, logs in and sends what a test tells it. Its callbacks
// arrive through eng::mainQueue() like the game's own, so E2e::pump serves both.
#pragma once

#include "E2eFixture.h"

#include "network/cCompress.h"

#include "engine/net/WebSocketClient.h"

#include "common/ProtocolNames.h"
#include <deque>
#include <optional>

namespace e2e {

class Peer : public eng::WebSocketDelegate {
public:
    /// One received frame, inflated; decode it with body().
    struct Frame {
        int status = -1;
        int command = -1;
        std::vector<uint8_t> bytes;
        /// A fresh decode of the frame (the bytes are copied, so getters may convert in place).
        std::unique_ptr<cMessage> body()
        {
            m_copy = bytes;
            return std::make_unique<cMessage>(m_copy.data(), int32_t(m_copy.size()));
        }

    private:
        std::vector<uint8_t> m_copy;
    };

    bool connect(int port)
    {
        m_ws.init(*this, local(port));
        return waitFor([this] { return m_open; });
    }

    /// Sends one command with the header a device writes.
    void send(int command, const std::function<void(cMessage&)>& fill = {})
    {
        cMessage body;
        if (fill)
            fill(body);
        cMessage header;
        header.addShort(key::COMMAND, int16_t(command));
        if (userId > 0)
            header.addInt(key::USER_ID, userId);
        header.addInt(key::SEQUENCE, m_sequence);
        header.addString(key::SESSION, session);
        body.addBinary(key::HEADER, header.data(), header.dataOutputLen());
        std::vector<uint8_t> out;
        if (cCompress::gzip(body.data(), std::size_t(body.dataOutputLen()), out))
            m_ws.send(out);
    }

    /// The next frame with `command` (earlier frames of other ids stay queued).
    std::optional<Frame> await(int command)
    {
        std::optional<Frame> found;
        waitFor([&] {
            for (auto it = m_frames.begin(); it != m_frames.end(); ++it)
                if (it->command == command) {
                    found = std::move(*it);
                    m_frames.erase(it);
                    return true;
                }
            return false;
        });
        return found;
    }

    /// Whether a frame with `command` has arrived and is still queued (does not wait).
    bool holds(int command) const
    {
        return std::any_of(
            m_frames.begin(), m_frames.end(), [command](const Frame& f) { return f.command == command; });
    }

    /// Starts the closing handshake (the device drops its link).
    void close() { m_ws.close(); }

    /// Login and confirmation: as a new device, or as the player whose userId and session
    /// were set before.
    bool login()
    {
        send(cmd::LOGIN, [](cMessage& m) { m.addString(key::VERSION, "0.0.0.1"); });
        if (!await(cmd::LOGIN))
            return false;
        send(cmd::CONFIRM_LOGIN);
        const auto confirmed = await(cmd::CONFIRM_LOGIN);
        return confirmed && confirmed->status == status::OK && userId > 0 && session != "-1";
    }

    bool open() const { return m_open; }
    bool closed() const { return m_closed; }

    int32_t userId = -1;
    std::string session = "-1";

    void onOpen(eng::WebSocketClient&) override { m_open = true; }
    void onMessage(eng::WebSocketClient&, std::span<const std::uint8_t> data, bool) override
    {
        Frame f;
        if (!cCompress::inflate(data.data(), data.size(), f.bytes))
            return;
        cMessage body(f.bytes.data(), int32_t(f.bytes.size()));
        std::vector<uint8_t> headerBytes(
            body.getBinary(key::HEADER), body.getBinary(key::HEADER) + std::max(body.getLength(key::HEADER), 0));
        cMessage header(headerBytes.data(), int32_t(headerBytes.size()));
        f.status = header.getShort(key::STATUS);
        f.command = header.getShort(key::COMMAND);
        m_sequence = header.getInt(key::SEQUENCE);
        if (header.hasKey(key::USER_ID))
            userId = header.getInt(key::USER_ID);
        if (auto s = header.getStringView(key::SESSION))
            session = std::string(*s);
        m_frames.push_back(std::move(f));
    }
    void onClose(eng::WebSocketClient&) override { m_closed = true; }
    void onError(eng::WebSocketClient&, const eng::WebSocketError&) override { }

private:
    static bool waitFor(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(STEP_MS);
        for (;;) {
            eng::mainQueue().drain();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    eng::WebSocketClient m_ws;
    std::deque<Frame> m_frames;
    int32_t m_sequence = 0;
    bool m_open = false;
    bool m_closed = false;
};

/// A pair of the same kind that a path joins on `board`: row 1, column 1, row 2, column 2.
inline std::optional<std::array<int, 4>> joinablePair(cKovalo& board)
{
    for (int r1 = 1; r1 < cKovalo::ROWS - 1; ++r1)
        for (int c1 = 1; c1 < cKovalo::COLS - 1; ++c1)
            for (int r2 = r1; r2 < cKovalo::ROWS - 1; ++r2)
                for (int c2 = 1; c2 < cKovalo::COLS - 1; ++c2) {
                    if (r2 == r1 && c2 <= c1)
                        continue;
                    const cCell& a = *board.m_arrMap[r1][c1];
                    const cCell& b = *board.m_arrMap[r2][c2];
                    if (a.m_iState == 2 || b.m_iState == 2 || a.m_iType != b.m_iType)
                        continue;
                    if (board.checkPath(board.m_arrMap, r1, c1, r2, c2))
                        return std::array<int, 4>{r1, c1, r2, c2};
                }
    return std::nullopt;
}

} // namespace e2e
