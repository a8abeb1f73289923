// The game server process: the WebSocket listener and the country web service around the game
// service and its store. Boost.Beast stays inside Server.cpp.
#pragma once

#include "server/core/Config.h"
#include "server/core/Service.h"

#include <memory>
#include <string>

namespace srv {

struct ServerState;

class Server {
public:
    explicit Server(Config config);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// From now on SIGINT and SIGTERM give the clean stop of run(). Call it before start(), so
    /// that a signal that comes once the server listens, before it serves, is not lost.
    void handleSignals();
    /// Opens the store, reads the sheets and the country database, and binds both listeners.
    /// False with `error` set when any of it fails. Does not serve yet.
    bool start(std::string& error);
    /// Serves on the calling thread until stop() (or, with `handleSignals`, SIGINT/SIGTERM);
    /// then closes every connection and flushes the store.
    void run(bool handleSignals);
    /// start() and run() on a thread of the server's own (tests).
    bool startInBackground(std::string& error);
    /// Stops accepting, closes the connections and returns once the server has finished
    /// (safe from any thread; waits for the background thread when there is one).
    void stop();

    int wsPort() const;
    int httpPort() const;
    const Stats& stats() const;

private:
    std::unique_ptr<ServerState> m_impl;
};

} // namespace srv
