// A web service for tests whose answers the test releases: it listens on 127.0.0.1 (a port the
// kernel chooses), counts the requests it receives and holds each one open until the test
// answers it (or answers at once when told to), so that a test decides when an answer comes.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace menustest {

class HeldWebService {
public:
    struct Answer {
        int status = 200;
        std::string body;
    };

    HeldWebService()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_listen >= 0 && ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
            && ::listen(m_listen, 8) == 0 && ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~HeldWebService()
    {
        m_stop = true;
        m_cv.notify_all();
        m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }
    HeldWebService(const HeldWebService&) = delete;
    HeldWebService& operator=(const HeldWebService&) = delete;

    int port() const { return m_port; }
    /// The base address to give the game.
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

    /// Requests received so far.
    int requests() const { return m_requests; }
    /// The request line of the last request ("GET /cloud/player/?method=get-country HTTP/1.1").
    std::string lastRequestLine() const
    {
        std::lock_guard lock(m_mutex);
        return m_lastLine;
    }
    /// Waits (real time) until `n` requests have arrived.
    bool waitForRequests(int n, int limitMs = 5000) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (m_requests < n) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    /// Answers the oldest held request (or the next one to come).
    void release(Answer answer)
    {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(std::move(answer));
        m_cv.notify_all();
    }
    /// From now on every request is answered at once with `answer`.
    void answerAtOnce(Answer answer)
    {
        std::lock_guard lock(m_mutex);
        m_always = std::move(answer);
        m_cv.notify_all();
    }

    static std::string countryAnswer(const std::string& code)
    {
        return R"({"data":{"country":{"iso_code":")" + code + R"("}},"status":"ok"})";
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            std::string request;
            char buffer[2048];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd r{fd, POLLIN, 0};
                if (::poll(&r, 1, 2000) <= 0)
                    break;
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                request.append(buffer, std::size_t(n));
            }
            {
                std::lock_guard lock(m_mutex);
                m_lastLine = request.substr(0, request.find("\r\n"));
            }
            ++m_requests;
            std::optional<Answer> answer;
            {
                std::unique_lock lock(m_mutex);
                m_cv.wait(lock, [this] { return m_stop || m_always || !m_answers.empty(); });
                if (!m_answers.empty()) {
                    answer = std::move(m_answers.front());
                    m_answers.pop_front();
                } else if (m_always) {
                    answer = m_always;
                }
            }
            if (answer) {
                const std::string reply = "HTTP/1.1 " + std::to_string(answer->status)
                    + " X\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(answer->body.size())
                    + "\r\nConnection: close\r\n\r\n" + answer->body;
                ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            ::close(fd);
        }
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Answer> m_answers;
    std::optional<Answer> m_always;
    std::string m_lastLine;
    std::thread m_thread;
};

} // namespace menustest
