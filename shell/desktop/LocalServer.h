// The game server that the desktop game starts beside itself, so that names, leaderboards and
// battles against the computer work on a machine with no set-up. It is started only when the
// server list names one server on this machine (the built-in list is 127.0.0.1:50001) and
// nothing answers there; a second game finds the running one and starts none. The child binds
// 127.0.0.1 only, keeps its database in the player's data folder, and stops with the game (also
// when the game dies: the kernel sends it SIGTERM).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace desktop {

class LocalServer {
public:
    struct Options {
        std::filesystem::path program; ///< kovalo-server
        int port = 50001;
        int httpPort = 50002; ///< the country web service; 0: any free port
        std::filesystem::path database;
        std::filesystem::path sheets; ///< empty: none
        std::filesystem::path log; ///< the child's output is appended here; empty: discarded
        std::filesystem::path portFile; ///< where the child writes its ports (for httpPort())
        int startTimeoutMs = 5000; ///< how long start() waits for the port to answer
    };

    /// The port of a server list that names exactly one server on this machine
    /// ("127.0.0.1:P" or "localhost:P"); 0 for any other list, which never starts a server.
    static int localPortOf(std::string_view serverList);
    /// Whether something accepts a TCP connection on 127.0.0.1:`port` within `timeoutMs`.
    static bool answers(int port, int timeoutMs);

    LocalServer() = default;
    /// Stops the child.
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    /// Starts the program and waits until the port answers. False with `error` set when it
    /// cannot be started, ends early or does not answer in time (then it is stopped again). When
    /// the child ends early because another server took the port meanwhile (a second game
    /// starting at the same moment), that one answers and start() returns true with no child.
    bool start(const Options& options, std::string& error);
    /// SIGTERM, up to 3 s for a clean end, then SIGKILL. Does nothing without a child.
    void stop();

    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    /// The child's web service port as it reported it (0 when unknown).
    int httpPort() const { return m_httpPort; }

private:
    pid_t m_pid = -1;
    int m_httpPort = 0;
};

} // namespace desktop
