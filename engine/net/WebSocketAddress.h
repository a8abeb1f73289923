// Splits a WebSocket address ("ws://host:port/path", "host:port", "[::1]:9000") into the
// parts the handshake needs. Pure, so it is tested without a network.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace eng {

struct WebSocketAddress {
    std::string host; ///< without brackets, ready for name lookup
    std::uint16_t port = 80;
    std::string path = "/"; ///< target of the handshake, query included
    std::string hostHeader; ///< value of the Host header (brackets and explicit port kept)
};

/// Parses a plain ws address; a missing scheme means ws. Anything else (wss, http, an empty
/// host, a port outside 1-65535, spaces) gives none.
std::optional<WebSocketAddress> parseWebSocketAddress(std::string_view address);

} // namespace eng
