// The socket client: server list and walk, queue, header, compression, keep-alive and retry.
#include "network/cWebSocket.h"

#include "network/cCompress.h"
#include "network/cGameUser.h"

#include "campaign/cProfiler.h"
#include "gamekit/System.h"
#include "gamekit/cGameKit.h"

#include "engine/core/Log.h"
#include "engine/storage/SettingsStore.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

std::unique_ptr<cWebSocket>& instanceSlot()
{
    // The holder is created on first use and shared by getInstance and destroyInstance. After a
    // reset it is empty, so a later getInstance builds a new client, which loads the stored list
    // again.
    static std::unique_ptr<cWebSocket> instance;
    return instance;
}

/// The run's local port redirection (from, to); from 0: none.
std::pair<int, int>& localRedirect()
{
    static std::pair<int, int> ports{0, 0};
    return ports;
}

/// `address` ("ws://" optional) with the redirected local port replaced.
std::string redirected(const std::string& address)
{
    const auto [from, to] = localRedirect();
    if (from == 0)
        return address;
    const std::string prefix = address.starts_with("ws://") ? "ws://" : "";
    const std::string rest = address.substr(prefix.size());
    const std::string port = ":" + std::to_string(from);
    if (rest == "127.0.0.1" + port || rest == "localhost" + port)
        return prefix + "127.0.0.1:" + std::to_string(to);
    return address;
}

int64_t now()
{
    return gamekit::System::currentTimeMillis();
}

/// Reused buffers give back memory after an unusually large frame.
constexpr std::size_t kKeepCapacity = 256 * 1024;

void trim(std::vector<uint8_t>& buffer)
{
    // clear() alone would keep the capacity, so shrink_to_fit asks for the memory back. Smaller
    // buffers are left alone, contents included, and serve the next frame without a new
    // allocation.
    if (buffer.capacity() > kKeepCapacity) {
        buffer.clear();
        buffer.shrink_to_fit();
    }
}

} // namespace

cWebSocket* cWebSocket::getInstance()
{
    auto& slot = instanceSlot();
    if (!slot)
        slot = std::make_unique<cWebSocket>();
    return slot.get();
}

void cWebSocket::destroyInstance()
{
    instanceSlot().reset();
}

cWebSocket::cWebSocket()
{
    initServerLinks();
}

cWebSocket::~cWebSocket()
{
    // Destroying a client stops its worker; no callback reaches this object afterwards.
    m_pSocket = nullptr;
    m_sockets.clear();
    m_queue.clear();
    m_serverLinks.clear();
}

// ---------------------------------------------------------------------------------------------
// Server list

void cWebSocket::setServerLinks(const std::string& text)
{
    m_serverLinks = gamekit::cGameKit::split(text, ';');
}

void cWebSocket::redirectLocalPort(int from, int to)
{
    localRedirect() = {from, to};
}

void cWebSocket::initServerLinks()
{
    eng::SettingsStore& settings = eng::SettingsStore::getInstance();
    std::string text = settings.getString(KEY_SERVER_LINKS, "-1");
    // "-1" is also the fallback passed to getString, so a missing key and a stored "-1" both lead
    // to the default list.
    if (text == "-1") {
        settings.setString(KEY_SERVER_LINKS, DEFAULT_SERVERS);
        settings.flush();
        text = settings.getString(KEY_SERVER_LINKS, "-1");
    }
    setServerLinks(text);
    m_iServerIndex = 0;
    m_iTick = 0;
}

// With the list A, B, C, entry 1 in use and `extra` "C;D", the stored text becomes "B;A;C;D;".
// When no entry is in use, the old order is kept.
void cWebSocket::updateServerLinks(const std::string& extra)
{
    std::string text;
    const bool haveCurrent = m_iServerIndex >= 0 && m_iServerIndex < int32_t(m_serverLinks.size());
    if (haveCurrent)
        text += m_serverLinks[std::size_t(m_iServerIndex)] + ";";
    for (std::size_t i = 0; i < m_serverLinks.size(); ++i)
        if (!haveCurrent || int32_t(i) != m_iServerIndex)
            text += m_serverLinks[i] + ";";
    if (!extra.empty()) {
        for (const std::string& part : gamekit::cGameKit::split(extra, ';'))
            if (!part.empty() && text.find(part) == std::string::npos)
                text += part + ";";
    }
    eng::SettingsStore& settings = eng::SettingsStore::getInstance();
    settings.setString(KEY_SERVER_LINKS, text);
    settings.flush();
    setServerLinks(text);
    // The entry in use has just moved to the front, so the index has to follow it.
    m_iServerIndex = 0;
}

// ---------------------------------------------------------------------------------------------
// Opening

void cWebSocket::connect()
{
    if (m_iServerIndex < 0 || m_iServerIndex >= int32_t(m_serverLinks.size()))
        return;
    connect(m_serverLinks[std::size_t(m_iServerIndex)]);
}

void cWebSocket::connect(const std::string& address)
{
    // Only the pointer is dropped here. The closed client stays in m_sockets until handleClose
    // erases it.
    if (m_pSocket && m_pSocket->readyState() == eng::WebSocketState::Closed)
        m_pSocket = nullptr;
    auto socket = std::make_unique<eng::WebSocketClient>();
    m_pSocket = socket.get();
    // Moving the unique_ptr does not move the client, so m_pSocket stays valid, even when the
    // vector grows. The client has its owner before init can lead to callbacks.
    m_sockets.push_back(std::move(socket));
    // Success and failure both arrive as callbacks.
    m_pSocket->init(*this, redirected(address), m_socketOptions);
}

bool cWebSocket::reconnect()
{
    // The step comes before the open, so an index of -1 opens entry 0. With 2 entries, a call at
    // index 1 leaves the index at 2 and returns false; handleClose then sets it back to -1.
    ++m_iServerIndex;
    if (m_iServerIndex >= int32_t(m_serverLinks.size()))
        return false;
    connect("ws://" + m_serverLinks[std::size_t(m_iServerIndex)]);
    return true;
}

void cWebSocket::resetconnect()
{
    m_iServerIndex = -1;
    reconnect();
}

// ---------------------------------------------------------------------------------------------
// Sending

void cWebSocket::addCommand(int command, std::unique_ptr<cMessage> message)
{
    if (!message)
        return;
    m_queue.push_back(CmdMessage{std::move(message), int16_t(command)});
    updateQueueCmd();
}

void cWebSocket::updateQueueCmd()
{
    if (m_queue.empty() || m_bWaitingReply)
        return;
    // The message is moved out first because pop_front destroys the element. From here the command
    // is no longer queued, so it is not sent a second time if this send fails.
    CmdMessage head = std::move(m_queue.front());
    m_queue.pop_front();
    // The header is built when the command is sent, not when it is queued, so it carries the
    // session's ids, sequence and session text as they are now.
    const pARR header = addHeaderKey(head.command);
    head.message->addBinary(wire::key::HEADER, header.data.get(), header.length);
    const pARR bytes = head.message->toByteArray();
    sendBinary(bytes);
}

pARR cWebSocket::addHeaderKey(int command) const
{
    const cGameUser* session = cGameUser::getInstance();
    cMessage header;
    header.addShort(wire::key::COMMAND, int16_t(command));
    // An id of 0 or less means none is known yet, and its key is left out of the header. The
    // sequence and the session text are written in either case.
    if (session->m_iUserId > 0)
        header.addInt(wire::key::USER_ID, session->m_iUserId);
    if (session->m_iDeviceId > 0)
        header.addInt(wire::key::DEVICE_ID, session->m_iDeviceId);
    header.addInt(wire::key::SEQUENCE, session->m_iSequence);
    header.addString(wire::key::SESSION, session->m_strSession);
    return header.toByteArray();
}

void cWebSocket::sendBinary(const pARR& bytes)
{
    if (!m_bConnected)
        return; // the command is lost; its sender is not told
    m_bWaitingReply = true;
    // Each send restarts the count, so a keep-alive becomes due only after a quiet stretch.
    m_iTick = 0;
    m_iLastSendTime = now();
    m_iSentSequence = cGameUser::getInstance()->m_iSequence;
    if (!m_pSocket || m_pSocket->readyState() != eng::WebSocketState::Open)
        return;
    // A negative length is raised to 0 first, since converting it to size_t would give a huge
    // size.
    if (!cCompress::gzip(bytes.data.get(), std::size_t(std::max(bytes.length, 0)), m_outBuffer)) {
        eng::logOnce("websocket-gzip", eng::LogLevel::Error, "a frame could not be compressed; dropped");
        return;
    }
    m_pSocket->send(m_outBuffer);
    trim(m_outBuffer);
}

// ---------------------------------------------------------------------------------------------
// Background and foreground

void cWebSocket::enterBackground()
{
    cGameUser* session = cGameUser::getInstance();
    if (m_bConnected && session->isInHumanBattle())
        session->handlePlayerAway();
    // Stamped whether connected or not. handleClose compares it with the time of the close, and
    // onOpen clears it.
    cProfiler::getInstance()->m_iBackgroundTime = now();
}

void cWebSocket::enterForeground()
{
    cGameUser* session = cGameUser::getInstance();
    if (!m_bConnected)
        resetconnect();
    else if (!session->m_bLoggedIn)
        session->handleLogIn();
}

// ---------------------------------------------------------------------------------------------
// Tick

void cWebSocket::onUpdate()
{
    executePing();
}

void cWebSocket::executePing()
{
    // The counter is tested before it is raised: after a send sets it to 0, the next 1201 calls
    // only count and the one after them acts. At 60 frames a second that is about 20 seconds.
    if (m_iTick > PING_TICKS) {
        m_iTick = 0;
        if (m_bConnected)
            cGameUser::getInstance()->handleKeepAlive();
        else
            handleClose(nullptr);
    }
    ++m_iTick;
}

void cWebSocket::checkTimeOut()
{
    const int64_t t = now();
    // The gap is measured when a frame arrives, against the previous frame or the open. A frame
    // 31,000 ms after the last one sets the flag, one after 30,999 ms does not.
    if (t - m_iLastReceiveTime > SILENCE_MS)
        cGameUser::getInstance()->m_bLinkDropped = true;
    m_iLastReceiveTime = t;
}

// ---------------------------------------------------------------------------------------------
// Callbacks

void cWebSocket::onOpen(eng::WebSocketClient&)
{
    // The entry that just opened moves to the front of the stored list, so the next walk and the
    // next launch try it first.
    updateServerLinks("");
    m_bConnected = true;
    cGameUser::getInstance()->m_bLinkDropped = false;
    cProfiler::getInstance()->m_iBackgroundTime = 0;
    m_iLastReceiveTime = now();
    // Login comes last because sendBinary drops frames while m_bConnected is false.
    cGameUser::getInstance()->handleLogIn();
}

void cWebSocket::onMessage(eng::WebSocketClient&, std::span<const std::uint8_t> data, bool)
{
    receiveFrame(data);
}

void cWebSocket::receiveFrame(std::span<const std::uint8_t> data)
{
    // A frame that does not inflate within the bound is dropped as if it never came.
    if (!cCompress::inflate(data.data(), data.size(), m_inBuffer)) {
        eng::logOnce("websocket-bad-frame", eng::LogLevel::Warn,
            "a frame from the server did not inflate (or inflated past 1,024,000 bytes); dropped");
        return;
    }
    // The session may queue commands while it handles the frame; they wait for the flag below.
    cGameUser::getInstance()->onMessage(m_inBuffer.data(), int32_t(m_inBuffer.size()));
    // The session reads straight from this buffer, so it may be trimmed only after onMessage has
    // returned.
    trim(m_inBuffer);
    // Every frame that inflates ends the wait, whether it is a reply or something the server sent
    // by itself. The flag falls before updateQueueCmd, which would otherwise send nothing.
    m_bWaitingReply = false;
    updateQueueCmd();
    checkTimeOut();
}

void cWebSocket::onClose(eng::WebSocketClient& ws)
{
    handleClose(&ws);
}

void cWebSocket::handleClose(eng::WebSocketClient* ws)
{
    cProfiler* profile = cProfiler::getInstance();
    if (profile->m_iBackgroundTime > 0 && now() - profile->m_iBackgroundTime > BACKGROUND_RESET_MS) {
        // The -1 makes the reconnect below open entry 0 instead of the next one. Example:
        // background at 10,000 ms and close at 71,000 ms is 61,000 ms, which is over the limit.
        // The stamp is then cleared so that later closes continue the walk.
        m_iServerIndex = -1;
        profile->m_iBackgroundTime = 0;
    }
    // When the last entry has been tried, nothing opens now. The index returns to -1, and the
    // retry from executePing begins again at the first entry.
    if (!reconnect()) {
        m_pSocket = nullptr;
        m_iServerIndex = -1;
    }
    // No reply can come over the lost connection, so the wait ends here; otherwise the queue would
    // stay blocked after the next open.
    m_bWaitingReply = false;
    m_bConnected = false;
    cGameUser::getInstance()->m_bLinkDropped = true;
    if (ws) {
        if (m_pSocket == ws)
            m_pSocket = nullptr;
        // The client is found by address because m_sockets may also hold the one reconnect has
        // just added. Erasing destroys it, so `ws` must not be used after this.
        auto it = std::find_if(m_sockets.begin(), m_sockets.end(), [ws](const auto& s) { return s.get() == ws; });
        if (it != m_sockets.end())
            m_sockets.erase(it); // allowed from inside the socket's own callback
    }
}

void cWebSocket::onError(eng::WebSocketClient&, const eng::WebSocketError&)
{
    // Only the flags change here. Moving on to another server is left to handleClose, reached from
    // the close callback or from the tick.
    m_bWaitingReply = false;
    m_bConnected = false;
}
