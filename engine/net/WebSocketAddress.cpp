// Parsing of WebSocket addresses.
#include "engine/net/WebSocketAddress.h"

#include <cctype>

namespace eng {

namespace {

// Folds only `s`, so `prefix` must be given in lower case. The cast matters because std::tolower
// is undefined for negative char values.
bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i])
            return false;
    return true;
}

std::optional<std::uint16_t> parsePort(std::string_view digits)
{
    // Five digits at most keep the value under 100000, so it cannot overflow; 65536 is then caught
    // by the range check, and 00080 passes as 80.
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

} // namespace

std::optional<WebSocketAddress> parseWebSocketAddress(std::string_view address)
{
    // Rejects spaces and control characters anywhere, so no line break can reach the request line
    // or the Host header of the handshake.
    for (char c : address)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return std::nullopt;

    if (startsWithNoCase(address, "ws://"))
        address.remove_prefix(5);
    else if (address.find("://") != std::string_view::npos)
        return std::nullopt; // wss and every other scheme are not spoken here

    WebSocketAddress out;
    // A query may follow the host directly: "host:80?x=1" gives the authority "host:80" and the
    // path "/?x=1".
    const std::size_t pathStart = address.find_first_of("/?#");
    std::string_view authority = address.substr(0, pathStart);
    if (pathStart != std::string_view::npos) {
        std::string_view rest = address.substr(pathStart);
        // A fragment is not part of a request target; "host#top" leaves nothing here and the path
        // becomes "/".
        if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos)
            rest = rest.substr(0, hash);
        if (rest.empty() || rest.front() != '/')
            out.path = "/" + std::string(rest);
        else
            out.path = std::string(rest);
    }
    if (authority.find('@') != std::string_view::npos)
        return std::nullopt;

    std::string_view portText;
    bool hasPort = false;
    // Brackets keep the colons of an IPv6 address apart from the port's: "[::1]:9000" gives host
    // "::1" and port text "9000".
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        out.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':')
                return std::nullopt;
            portText = after.substr(1);
            hasPort = true;
        }
    } else {
        const std::size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            // A second colon means an IPv6 address without brackets, where the port could not be
            // told apart.
            if (authority.find(':', colon + 1) != std::string_view::npos)
                return std::nullopt;
            portText = authority.substr(colon + 1);
            hasPort = true;
        }
        out.host = std::string(authority.substr(0, colon));
    }
    if (out.host.empty())
        return std::nullopt;
    // Separates "host", which keeps port 80, from "host:", whose empty port text is refused.
    if (hasPort) {
        auto port = parsePort(portText);
        if (!port)
            return std::nullopt;
        out.port = *port;
    }
    out.hostHeader = std::string(authority);
    return out;
}

} // namespace eng
