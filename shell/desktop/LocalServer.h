// The game server that the desktop game starts beside itself, so that names, leaderboards and
// battles against the computer work on a machine with no set-up. It is started only when the
// server list names one server on this machine (the built-in list is 127.0.0.1:50001) and
// nothing answers there; a second game finds the running one and starts none. The child binds
// 127.0.0.1 only, is sized for the players of this machine (a few connections, so the system's
// descriptor limit is always enough), keeps its database in the player's data folder, and stops
// with the game (also when the game dies: the kernel sends it SIGTERM). A port that another
// program holds (both default ports lie in Linux's range for outgoing connections) is replaced by
// a free one for that run; the web service's port never costs the game its server.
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
        int maxConnections = 16; ///< the games of this machine, with room for reconnects
        int maxWebConnections = 128; ///< a browser or two on the leaderboard page
    };

    /// The port of a server list that names exactly one server on this machine
    /// ("127.0.0.1:P" or "localhost:P"); 0 for any other list, which never starts a server.
    static int localPortOf(std::string_view serverList);
    /// Whether something accepts a TCP connection on 127.0.0.1:`port` within `timeoutMs`.
    static bool answers(int port, int timeoutMs);
    /// Whether a listener could bind 127.0.0.1:`port` now (as the server does, reusing a port
    /// whose last connection is still in TIME-WAIT).
    static bool bindable(int port);

    LocalServer() = default;
    /// Stops the child.
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    /// Starts the program and waits until the port answers. A port that cannot be bound is
    /// replaced by one the kernel chooses (this needs `portFile`, where the child reports it):
    /// port() and httpPort() tell the ports in use. False with `error` set when it cannot be
    /// started, ends early or does not answer in time (then it is stopped again). When the child
    /// ends early because another server took the port meanwhile (a second game starting at the
    /// same moment), that one answers and start() returns true with no child; when a port was
    /// taken by another program meanwhile, the child is started once more on free ports.
    bool start(const Options& options, std::string& error);
    /// SIGTERM, up to 3 s for a clean end, then SIGKILL. Does nothing without a child.
    void stop();

    bool running() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    /// The child's WebSocket port (the one asked for, or the free one that replaced it; 0 when
    /// no child runs).
    int port() const { return m_port; }
    /// The child's web service port as it reported it (0 when unknown).
    int httpPort() const { return m_httpPort; }

private:
    enum class Outcome { Started, OtherServer, Failed };
    /// One start of the child with exactly these ports.
    Outcome launch(const Options& options, std::string& error);

    pid_t m_pid = -1;
    int m_port = 0;
    int m_httpPort = 0;
};

} // namespace desktop
