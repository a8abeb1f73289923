// WebSocket client: placeholder until the worker lands; every connect fails through the queue.
#include "engine/net/WebSocketClient.h"

#include "engine/core/TaskQueue.h"

namespace eng {

struct WebSocketClient::Impl {
    WebSocketClient* owner = nullptr;
    WebSocketDelegate* delegate = nullptr;
    WebSocketState state = WebSocketState::Closed;
    std::string address;
};

WebSocketClient::WebSocketClient() : m_impl(std::make_shared<Impl>()) { m_impl->owner = this; }
WebSocketClient::~WebSocketClient() { m_impl->owner = nullptr; }

bool WebSocketClient::init(WebSocketDelegate& delegate, std::string_view address, WebSocketOptions) {
    m_impl->delegate = &delegate;
    m_impl->address = std::string(address);
    m_impl->state = WebSocketState::Connecting;
    mainQueue().post([impl = m_impl] {
        if (!impl->owner) return;
        impl->delegate->onError(*impl->owner, {WebSocketErrorKind::ConnectFailed, "not implemented"});
        if (!impl->owner) return;
        impl->state = WebSocketState::Closed;
        impl->delegate->onClose(*impl->owner);
    });
    return true;
}

bool WebSocketClient::send(std::span<const std::uint8_t>) { return false; }
bool WebSocketClient::sendText(std::string_view) { return false; }
void WebSocketClient::close() {}
WebSocketState WebSocketClient::readyState() const { return m_impl->state; }
const std::string& WebSocketClient::address() const { return m_impl->address; }

} // namespace eng
