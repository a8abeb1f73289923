// The single connection to the game server: the stored server list and its walk, one command
// in flight, the frame header, gzip out and zlib-or-gzip in, keep-alive and retry counted in
// per-frame ticks, and silence detection. Every callback of the WebSocket client and every
// tick run on the main thread.
#pragma once

#include "network/cMessage.h"
#include "network/pARR.h"

#include "engine/net/WebSocketClient.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class cWebSocket : public eng::WebSocketDelegate {
public:
    /// The built-in server list: the server the desktop game starts beside itself.
    static constexpr const char* DEFAULT_SERVERS = "127.0.0.1:50001";
    /// Settings key of the list: entries "host:port" separated by ";", "-1" when none stored.
    static constexpr const char* KEY_SERVER_LINKS = "server_links";
    /// Ticks without a send after which a keep-alive (or, when not connected, a retry) is due.
    static constexpr int PING_TICKS = 1200;
    /// More than this many ms between two received frames tells the session the link dropped.
    static constexpr int64_t SILENCE_MS = 30'999;
    /// A close more than this long after going to the background restarts the walk.
    static constexpr int64_t BACKGROUND_RESET_MS = 60'999;

    /// One queued command: the message (owned until sent) and its id.
    struct CmdMessage {
        std::unique_ptr<cMessage> message;
        int16_t command = 0;
    };

    static cWebSocket* getInstance();
    /// Closes the socket, discards the queue and the list (application teardown).
    static void destroyInstance();

    cWebSocket();
    ~cWebSocket() override;
    cWebSocket(const cWebSocket&) = delete;
    cWebSocket& operator=(const cWebSocket&) = delete;

    /// For this run, an entry 127.0.0.1:`from` (or localhost:`from`) opens 127.0.0.1:`to`: the
    /// desktop game's own server had to take another port. The stored list keeps the entry as
    /// it is. `from` 0 ends the redirection.
    static void redirectLocalPort(int from, int to);

    /// Loads the list from the settings, storing DEFAULT_SERVERS on first launch.
    void initServerLinks();
    /// Opens the entry at m_iServerIndex as stored (start-up).
    void connect();
    /// Opens `address`. A current socket that has closed is forgotten; one that has not is
    /// left to deliver its own close later.
    void connect(const std::string& address);
    /// Opens "ws://" + the next entry; false when the list is exhausted.
    bool reconnect();
    /// Starts the walk again at the first entry.
    void resetconnect();
    /// Moves the entry in use to the front, appends the announced entries of `extra` (";"
    /// separated) that the list does not hold, stores the list and points at entry 0.
    void updateServerLinks(const std::string& extra);

    /// Queues a command (taking the message) and sends it when nothing is in flight.
    void addCommand(int command, std::unique_ptr<cMessage> message);
    /// Sends the head of the queue unless a reply is awaited.
    void updateQueueCmd();
    /// The encoded header of an outgoing frame for `command`.
    pARR addHeaderKey(int command) const;
    /// Compresses and sends one frame; while not connected the bytes are dropped.
    void sendBinary(const pARR& bytes);

    /// Going to the background: a battle against a person is told that we left, and the moment
    /// is kept for the close handling.
    void enterBackground();
    /// Coming back: reconnect from the first entry when down, log in again when connected but
    /// logged out.
    void enterForeground();

    /// The per-frame step (keep-alive and retry); the session's frame step runs it.
    void onUpdate();
    /// Keep-alive and retry counter.
    void executePing();
    /// Silence detection after each received frame.
    void checkTimeOut();

    void onOpen(eng::WebSocketClient& ws) override;
    void onMessage(eng::WebSocketClient& ws, std::span<const std::uint8_t> data, bool binary) override;
    void onClose(eng::WebSocketClient& ws) override;
    void onError(eng::WebSocketClient& ws, const eng::WebSocketError& error) override;
    /// Close handling; `ws` is the closed socket, or null when the tick retries.
    void handleClose(eng::WebSocketClient* ws);
    /// Hands one received payload on (inflate, session, queue, silence check).
    void receiveFrame(std::span<const std::uint8_t> data);

    int32_t m_iServerIndex = -1; ///< entry in use; -1 when none opened since the last reset
    std::deque<CmdMessage> m_queue; ///< commands waiting to be sent
    eng::WebSocketClient* m_pSocket = nullptr; ///< the current socket, or none
    bool m_bWaitingReply = false; ///< sent, and no frame since
    bool m_bConnected = false; ///< the current socket reported open and is still up
    std::vector<std::string> m_serverLinks;
    int32_t m_iTick = 0; ///< ticks since the last send or keep-alive/retry
    int64_t m_iLastReceiveTime = 0; ///< ms of the last received frame (or open)
    int64_t m_iLastSendTime = 0; ///< ms of the last send
    int32_t m_iSentSequence = 0; ///< the session's sequence at the last send

    /// Options of every socket opened (tests shorten the connect time-out).
    eng::WebSocketOptions m_socketOptions;

private:
    void setServerLinks(const std::string& text);

    /// Every socket still alive: the current one and older ones whose close is still to come.
    std::vector<std::unique_ptr<eng::WebSocketClient>> m_sockets;
    std::vector<uint8_t> m_outBuffer; ///< compressed frame, reused
    std::vector<uint8_t> m_inBuffer; ///< inflated frame, reused
};
