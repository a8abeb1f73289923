// The country web service over 127.0.0.1: the one route, 404 for the rest, size limits, and the
// country from a MaxMind-format database that the test writes itself.
#include "RawSocket.h"
#include "ServerFixture.h"

#include "server/core/WebService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace tw {
namespace {

/// Sends `request` as it stands and returns everything the server answers until it closes.
std::string talk(int port, const std::string& request)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A server that neither answers nor closes ends the read after five seconds instead of hanging
    // the test.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        // One send may take only part of a large request, so the loop goes on from what has been
        // accepted.
        for (std::size_t sent = 0; sent < request.size();) {
            // Without MSG_NOSIGNAL, writing to a connection the server has already closed would
            // raise SIGPIPE and end the whole test program.
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            // A failed send does not end the exchange. A server may refuse a large request before
            // reading all of it, and its answer can still be waiting to be read below.
            if (n <= 0)
                break;
            sent += std::size_t(n);
        }
        char buf[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            // Zero means the server closed, and a negative value a timeout or a reset. In each
            // case the bytes received so far are returned, and a failed connection gives an empty
            // text.
            if (n <= 0)
                break;
            answer.append(buf, std::size_t(n));
        }
    }
    ::close(fd);
    return answer;
}

// The target goes into the request line unchanged, so paths such as /../ reach the server as
// written. Connection: close asks the server to close after answering, which is what ends the
// reading loop in talk.
std::string get(int port, const std::string& target, const std::string& method = "GET")
{
    return talk(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

std::string statusLine(const std::string& answer)
{
    // Without a line end, find gives npos and substr returns the whole text, so an empty answer
    // yields an empty status line.
    return answer.substr(0, answer.find("\r\n"));
}
std::string bodyOf(const std::string& answer)
{
    const auto p = answer.find("\r\n\r\n");
    return p == std::string::npos ? std::string() : answer.substr(p + 4);
}

using WebService = ServerFixture;

// The leaderboard pages ("/", "/leaderboard", "/api/leaderboard") are tested in tests/web.
TEST_F(WebService, AnswersTheCountryLookupAndNothingElse)
{
    const int port = server->httpPort();
    const std::string ok = get(port, "/cloud/player/?method=get-country");
    EXPECT_EQ(statusLine(ok), "HTTP/1.1 200 OK");
    EXPECT_NE(ok.find("Content-Type: application/json"), std::string::npos);
    EXPECT_EQ(bodyOf(ok), R"({"data":{"country":{"iso_code":"US"}}})");

    // Near misses of the one route: no query, another method value, the slash before the query
    // left out, an extra path segment, and a path that would match only after its dots were
    // resolved.
    for (const char* target :
        {"/index.html", "/cloud/player/", "/cloud/player/?method=other", "/cloud/player?method=get-country",
            "/cloud/player/x?method=get-country", "/../cloud/player/?method=get-country"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(statusLine(get(port, target)), "HTTP/1.1 404 Not Found");
    }
    // A different HTTP method on the right target is answered as not found, like an unknown path.
    EXPECT_EQ(statusLine(get(port, "/cloud/player/?method=get-country", "POST")), "HTTP/1.1 404 Not Found");
}

TEST_F(WebService, RefusesOversizedRequestsAndKeepsServing)
{
    const int port = server->httpPort();
    // Here the request line alone is too long. The next request has a short line and one header of
    // 9000 characters, so the limit is shown to cover headers as well.
    const std::string longLine = get(port, "/cloud/player/?method=get-country&pad=" + std::string(20'000, 'x'));
    EXPECT_EQ(statusLine(longLine), "HTTP/1.1 431 Request Header Fields Too Large");
    const std::string manyHeaders = talk(port,
        "GET /cloud/player/?method=get-country HTTP/1.1\r\nHost: a\r\nX-Pad: " + std::string(9000, 'y') + "\r\n\r\n");
    EXPECT_EQ(statusLine(manyHeaders), "HTTP/1.1 431 Request Header Fields Too Large");
    // The body really is as long as its Content-Length says, so the refusal is about size and not
    // about a mismatch.
    const std::string bigBody = talk(port,
        "GET /cloud/player/?method=get-country HTTP/1.1\r\nHost: a\r\n"
        "Content-Length: 100000\r\n\r\n"
            + std::string(100'000, 'z'));
    EXPECT_EQ(statusLine(bigBody), "HTTP/1.1 413 Payload Too Large");
    // A line that is not an HTTP request gets no status line at all. The request after it shows
    // that the service has survived all of these.
    EXPECT_EQ(statusLine(talk(port, "NONSENSE\r\n\r\n")), "");
    EXPECT_EQ(statusLine(get(port, "/cloud/player/?method=get-country")), "HTTP/1.1 200 OK");
}

int stillOpen(const std::vector<int>& fds)
{
    int n = 0;
    for (int fd : fds)
        n += closedByServer(fd) ? 0 : 1;
    return n;
}

class WebShare : public ServerFixture {
protected:
    void adjust(srv::Config& c) override { c.maxWebConnections = 32; } // 4 per address
};

TEST_F(WebShare, SlowConnectionsFromOneAddressLeaveTheOthersServed)
{
    const int port = server->httpPort();
    // Slow requests from one address: a request line, then nothing.
    std::vector<int> slow;
    // Forty connections exceed both the total of 32 and the share of 4, so most of them have to be
    // turned away.
    for (int i = 0; i < 40; ++i) {
        const int fd = connectFrom("127.0.0.2", port);
        // Connecting can succeed even for a connection the server will drop, since the system
        // completes the handshake before the program accepts it. That is why the count is taken
        // later.
        ASSERT_GE(fd, 0);
        const char line[] = "GET /cloud/player/?method=get-country HTTP/1.1\r\n";
        // The terminating zero is left out of the send. No empty line follows, so the server keeps
        // waiting for the rest of the headers.
        ASSERT_GT(::send(fd, line, sizeof line - 1, MSG_NOSIGNAL), 0);
        slow.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(stillOpen(slow), 4) << "the address's share";
    EXPECT_EQ(statusLine(get(port, "/cloud/player/?method=get-country")), "HTTP/1.1 200 OK");
    // While the address holds more than half its share, its requests get 2 s instead of 10.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    // About 3 s have passed, more than the short limit and less than the long one. Once two of the
    // four are closed, the address holds exactly half its share, so the remaining two keep the
    // longer limit.
    EXPECT_EQ(stillOpen(slow), 2);
    for (int fd : slow)
        ::close(fd);
}

class WebFull : public ServerFixture {
protected:
    void adjust(srv::Config& c) override { c.maxWebConnections = 8; } // 4 per address
};

TEST_F(WebFull, AFreshClientIsServedWhileSlowOnesFromManyAddressesFillTheService)
{
    const int port = server->httpPort();
    // Two slow requests from each of four addresses: every connection of the service is taken,
    // and no address is at its share.
    std::vector<int> slow;
    for (const char* source : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"})
        for (int i = 0; i < 2; ++i) {
            const int fd = connectFrom(source, port);
            ASSERT_GE(fd, 0);
            ASSERT_TRUE(sendAll(fd, "GET /cloud/player/?method=get-country HTTP/1.1\r\n"));
            slow.push_back(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(stillOpen(slow), 8);
    // The connection that has waited longest for its request makes room.
    EXPECT_EQ(statusLine(get(port, "/cloud/player/?method=get-country")), "HTTP/1.1 200 OK");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(stillOpen(slow), 7);
    EXPECT_TRUE(closedByServer(slow.front()));
    for (int fd : slow)
        ::close(fd);
}

/// A MaxMind-format database (IPv4 tree, 24-bit records) holding one address and its country.
std::vector<uint8_t> tinyCountryDatabase(uint32_t address, const std::string& iso)
{
    std::vector<uint8_t> out;
    const uint32_t nodes = 32;
    // Writes the low 24 bits, highest byte first. Two records make a node, so the tree takes 32 *
    // 6 = 192 bytes.
    auto record = [&](uint32_t v) {
        out.push_back(uint8_t(v >> 16));
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    };
    for (uint32_t i = 0; i < nodes; ++i) {
        const uint32_t bit = (address >> (31 - i)) & 1;
        const uint32_t next = i + 1 < nodes ? i + 1 : nodes + 16; // the last step points at data offset 0
        record(bit == 0 ? next : nodes);
        record(bit == 1 ? next : nodes);
    }
    // The format puts 16 zero bytes between tree and data, and the 16 in the last record's value
    // accounts for them.
    out.insert(out.end(), 16, 0);
    auto text = [&](const std::string& s) {
        // The type sits in the top three bits and the length in the low five. This short form
        // holds only lengths below 29; the longest text here has 27 characters.
        out.push_back(uint8_t(0x40 | s.size()));
        out.insert(out.end(), s.begin(), s.end());
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(0xA2);
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    };
    out.push_back(0xE1); // {"country": {"iso_code": iso}}
    text("country");
    out.push_back(0xE1);
    text("iso_code");
    text(iso);
    const char marker[] = "\xAB\xCD\xEFMaxMind.com";
    // The marker's terminating zero is left out, because the metadata has to begin directly after
    // it.
    out.insert(out.end(), marker, marker + sizeof marker - 1);
    // The count in this byte must match the pairs written below. Adding or removing one means
    // changing it too.
    out.push_back(0xE9); // metadata: a map of nine entries
    text("node_count");
    out.insert(out.end(), {0xC4, 0, 0, 0, uint8_t(nodes)});
    text("record_size");
    u16(24);
    text("ip_version");
    u16(4);
    text("database_type");
    text("Test-Country");
    text("languages");
    out.insert(out.end(), {0x00, 0x04}); // an empty array
    text("binary_format_major_version");
    u16(2);
    text("binary_format_minor_version");
    u16(0);
    text("build_epoch");
    out.insert(out.end(), {0x08, 0x02, 0, 0, 0, 0, 0x65, 0, 0, 0});
    text("description");
    out.push_back(0xE0);
    return out;
}

class CountryDatabase : public ServerFixture {
    void adjust(srv::Config& c) override
    {
        const auto db = tinyCountryDatabase(0x7F000001, "VN");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before its path goes into the settings. Binary mode keeps the bytes unchanged.
        std::ofstream(dir.file("country.mmdb"), std::ios::binary)
            .write(reinterpret_cast<const char*>(db.data()), long(db.size()));
        c.countryDb = dir.file("country.mmdb");
    }
};

TEST_F(CountryDatabase, GivesThePeersCountryAndTheDefaultForOthers)
{
    EXPECT_EQ(bodyOf(get(server->httpPort(), "/cloud/player/?method=get-country")),
        R"({"data":{"country":{"iso_code":"VN"}}})");
    srv::CountryLookup lookup;
    std::string error;
    ASSERT_TRUE(lookup.open(dir.file("country.mmdb"), error)) << error;
    EXPECT_EQ(lookup.country("127.0.0.1"), "VN");
    EXPECT_EQ(lookup.country("127.0.0.2"), "");
    EXPECT_EQ(lookup.country("not an address"), "");
    const auto answer = srv::answerWebRequest("GET", "/cloud/player/?method=get-country", "10.0.0.1", lookup, "DE");
    EXPECT_EQ(answer.body, R"({"data":{"country":{"iso_code":"DE"}}})");
    // A repeated method counts with its last value, as every repeated parameter does.
    EXPECT_EQ(
        srv::answerWebRequest("GET", "/cloud/player/?method=other&method=get-country", "10.0.0.1", lookup, "DE").status,
        200);
    EXPECT_EQ(
        srv::answerWebRequest("GET", "/cloud/player/?method=get-country&method=other", "10.0.0.1", lookup, "DE").status,
        404);
}

TEST(CountryLookupFile, ADamagedDatabaseIsRefusedAtStart)
{
    TempDir dir;
    dir.write("bad.mmdb", "not a database");
    srv::Config config;
    config.bind = "127.0.0.1";
    // Port zero lets the system choose, so a port in use cannot be the cause of the failed start.
    config.port = 0;
    config.httpPort = 0;
    config.database = dir.file("db");
    config.countryDb = dir.file("bad.mmdb");
    srv::Server server(config);
    std::string error;
    EXPECT_FALSE(server.start(error));
    EXPECT_NE(error.find("country database"), std::string::npos) << error;
}

} // namespace
} // namespace tw
