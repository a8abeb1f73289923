// A game server on 127.0.0.1 (kernel-chosen ports) over a database the test seeds with players
// and results before the server starts, on a clock the test moves by hand, and a small HTTP
// client for its web service.
#pragma once

#include "common/TempDir.h"

#include "server/core/Store.h"
#include "server/net/Server.h"

#include "engine/core/Clock.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace webtest {

/// One HTTP exchange: the status, the headers (lower-case names) and the body.
struct Reply {
    int status = 0;
    std::map<std::string, std::string> headers;
    std::string body;
};

/// Sends one request (Connection: close) and reads the whole answer.
inline Reply request(
    int port, const std::string& method, const std::string& target, const std::vector<std::string>& headers = {})
{
    std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    for (const std::string& h : headers)
        text += h + "\r\n";
    text += "\r\n";
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string raw;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        char buf[8192];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
            raw.append(buf, std::size_t(n));
    }
    ::close(fd);

    Reply r;
    const auto end = raw.find("\r\n\r\n");
    if (raw.size() < 12 || end == std::string::npos)
        return r;
    r.status = std::stoi(raw.substr(9, 3));
    std::size_t line = raw.find("\r\n") + 2;
    while (line < end) {
        const auto next = raw.find("\r\n", line);
        const std::string h = raw.substr(line, next - line);
        if (const auto colon = h.find(':'); colon != std::string::npos) {
            std::string name = h.substr(0, colon);
            for (char& c : name)
                c = char(std::tolower(static_cast<unsigned char>(c)));
            std::string value = h.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            r.headers[name] = value;
        }
        line = next + 2;
    }
    r.body = raw.substr(end + 4);
    return r;
}

class WebServer : public ::testing::Test {
protected:
    /// 2026-01-07 12:00:00 UTC, a Wednesday.
    static constexpr int64_t WEDNESDAY_NOON = 1'767'787'200;
    static constexpr int64_t DAY = 86'400;

    WebServer() { clock.setWallSeconds(WEDNESDAY_NOON); }
    void TearDown() override { stopServer(); }

    /// The database the server will open, for seeding (closed again before the server starts).
    srv::Store& store()
    {
        if (!m_store) {
            std::string error;
            m_store = srv::openSqliteStore(dir.file("kovalo.db"), error);
            EXPECT_TRUE(m_store) << error;
        }
        return *m_store;
    }

    /// A player with a name.
    int32_t player(const std::string& name)
    {
        auto u = store().createUser(1, WEDNESDAY_NOON);
        EXPECT_TRUE(u);
        if (!name.empty()) {
            EXPECT_TRUE(store().setName(u->id, name));
        }
        return u->id;
    }

    void startServer(int cacheMs = 1000)
    {
        m_store.reset();
        srv::Config c;
        c.bind = "127.0.0.1";
        c.port = 0;
        c.httpPort = 0;
        c.database = dir.file("kovalo.db");
        c.webCacheMs = cacheMs;
        c.logLevel = "warn";
        server = std::make_unique<srv::Server>(c);
        std::string error;
        ASSERT_TRUE(server->startInBackground(error)) << error;
    }
    void stopServer() { server.reset(); }

    Reply get(const std::string& target, const std::vector<std::string>& headers = {})
    {
        return request(server->httpPort(), "GET", target, headers);
    }

    eng::ManualClock clock;
    eng::ScopedClock scoped{clock};
    testutil::TempDir dir{"web"};
    std::unique_ptr<srv::Server> server;

private:
    std::unique_ptr<srv::Store> m_store;
};

} // namespace webtest
