// Plain TCP connections for tests that must send what no client library sends: part of a
// request, a byte at a time, from a loopback address of the test's choosing.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace tw {

/// A connection to `port` from a loopback address of its own choosing (127.0.0.0/8 is all
/// loopback), or -1.
inline int connectFrom(const char* source, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline bool sendAll(int fd, const std::string& bytes)
{
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += std::size_t(n);
    }
    return true;
}

/// Whether the server has closed the connection (a close with the request unread resets it).
/// Whatever it sent before is read and dropped.
inline bool closedByServer(int fd)
{
    char buf[512];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0)
            continue;
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

/// Sends `bytes` one at a time, `gapMs` apart, until they are all sent or the server closed the
/// connection; returns the milliseconds from the first byte to the close, or -1 if it stayed open.
inline int64_t trickle(int fd, const std::string& bytes, int gapMs)
{
    const auto start = std::chrono::steady_clock::now();
    for (char b : bytes) {
        if (closedByServer(fd) || ::send(fd, &b, 1, MSG_NOSIGNAL) != 1)
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
    return -1;
}

} // namespace tw
