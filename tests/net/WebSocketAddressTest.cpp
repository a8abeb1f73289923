// Parsing of WebSocket addresses: the forms the server list uses, and what must be refused.
#include "engine/net/WebSocketAddress.h"

#include <gtest/gtest.h>

namespace {

// The scheme is optional and its case does not matter; a missing port becomes 80, a missing path
// "/", and the fragment is cut. IPv6 brackets leave the host but stay in hostHeader, which has no
// port in the rows whose address gives none.
TEST(WebSocketAddress, AcceptedForms)
{
    struct Case {
        const char* in;
        const char* host;
        int port;
        const char* path;
        const char* hostHeader;
    };
    const Case cases[] = {
        {"game.example:4100", "game.example", 4100, "/", "game.example:4100"},
        {"ws://game.example:4100", "game.example", 4100, "/", "game.example:4100"},
        {"Ws://game.example", "game.example", 80, "/", "game.example"},
        {"ws://10.0.0.1:9/a/b?c=d#frag", "10.0.0.1", 9, "/a/b?c=d", "10.0.0.1:9"},
        {"host:1?x", "host", 1, "/?x", "host:1"},
        {"[::1]:8080/p", "::1", 8080, "/p", "[::1]:8080"},
        {"[::1]", "::1", 80, "/", "[::1]"},
        {"host:65535", "host", 65535, "/", "host:65535"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        auto a = eng::parseWebSocketAddress(c.in);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->path, c.path);
        EXPECT_EQ(a->hostHeader, c.hostHeader);
    }
}

TEST(WebSocketAddress, RefusedForms)
{
    // Ports 0 and 65536 lie just outside the range 1 to 65535, and the line break in the last
    // entry would start a header line of its own in the handshake.
    for (const char* in : {"", "ws://", "wss://host:1", "http://host", ":80", "host:", "host:0", "host:65536",
             "host:12a", "host:1:2", "[::1", "[::1]x", "user@host:1", "ho st:1", "host:1\r\nX: y"}) {
        SCOPED_TRACE(in);
        EXPECT_FALSE(eng::parseWebSocketAddress(in));
    }
}

} // namespace
