// Real PostgreSQL and Redis servers for tests, started in a temporary folder on free ports of
// 127.0.0.1 and stopped with the test; and child processes with their output in a file.
// PostgreSQL refuses to run as root, so under root its programs run as the user "nobody".
#pragma once

#include "common/TempDir.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testutil {

/// A port on 127.0.0.1 that was free a moment ago (bound with port 0, then released).
inline int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

/// Whether something accepts TCP connections on 127.0.0.1:port.
inline bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

/// A child process; stdout and stderr go to `log` (appended). Killed with SIGKILL when dropped.
class Process {
public:
    Process() = default;
    Process(std::vector<std::string> args, const std::string& log) { start(std::move(args), log); }
    ~Process() { kill(SIGKILL); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool start(std::vector<std::string> args, const std::string& log)
    {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return m_pid > 0;
    }

    bool running()
    {
        if (m_pid <= 0)
            return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        return true;
    }

    /// Sends the signal and waits up to `timeoutMs` for the exit; the exit status, or -1.
    int kill(int signal, int timeoutMs = 20'000)
    {
        if (m_pid <= 0)
            return m_exit;
        ::kill(m_pid, signal);
        return wait(timeoutMs);
    }

    /// Waits for the exit; the exit status, -1 for a signal or a time-out.
    int wait(int timeoutMs = 20'000)
    {
        for (int waited = 0; waited <= timeoutMs; waited += 10) {
            if (!running())
                return m_exit;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    int pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_exit = -1;
};

/// Runs a program to its end; its exit status (-1 when it could not start or was killed).
inline int runProgram(std::vector<std::string> args, const std::string& log, int timeoutMs = 60'000)
{
    Process p;
    if (!p.start(std::move(args), log))
        return -1;
    return p.wait(timeoutMs);
}

/// The arguments that run a program as "nobody" when the tests run as root.
inline std::vector<std::string> asUnprivileged(std::vector<std::string> args)
{
    if (::geteuid() != 0)
        return args;
    args.insert(args.begin(), {"runuser", "-u", "nobody", "--"});
    return args;
}

/// The folder of PostgreSQL's server programs (the newest installed version), or empty.
inline std::string postgresBinDir()
{
    std::string best;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const auto bin = e.path() / "bin";
        if (std::filesystem::exists(bin / "initdb") && bin.string() > best)
            best = bin.string();
    }
    return best;
}

/// A PostgreSQL server of its own: a new database cluster in a temporary folder, user "kovalo"
/// trusted on 127.0.0.1, a free port. Start and stop it again as often as a test needs.
class PostgresServer {
public:
    PostgresServer()
        : m_dir("pg")
    {
        m_bin = postgresBinDir();
        m_data = m_dir.file("data");
        m_log = m_dir.file("postgres.log");
        if (m_bin.empty()) {
            m_error = "PostgreSQL's server programs are not installed (package postgresql)";
            return;
        }
        std::filesystem::create_directories(m_data);
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody || ::chown(m_data.c_str(), nobody->pw_uid, nobody->pw_gid) != 0
                || ::chown(m_dir.path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                m_error = "cannot hand the data folder to nobody";
                return;
            }
        }
        if (runProgram(asUnprivileged({m_bin + "/initdb", "-D", m_data, "-A", "trust", "-U", "kovalo", "-E", "UTF8",
                           "--locale=C", "--no-sync"}),
                m_dir.file("initdb.log"))
            != 0) {
            m_error = "initdb failed (see " + m_dir.file("initdb.log") + ")";
            return;
        }
        start();
    }
    ~PostgresServer() { stop(); }

    /// Starts the server (on the same port as before once it had one); false when it did not.
    bool start()
    {
        for (int tries = 0; tries < 5; ++tries) {
            if (m_port == 0 || tries > 0)
                m_port = freePort();
            const std::string options = "-p " + std::to_string(m_port) + " -k " + m_data
                + " -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off"
                  " -c shared_buffers=16MB -c max_connections=60";
            if (runProgram(asUnprivileged({m_bin + "/pg_ctl", "-D", m_data, "-o", options, "-l", m_log, "-w", "-t",
                               "30", "start"}),
                    m_dir.file("pg_ctl.log"))
                == 0) {
                m_running = true;
                m_error.clear();
                return true;
            }
        }
        m_error = "PostgreSQL did not start (see " + m_log + ")";
        return false;
    }

    /// Stops the server at once (connections are cut, as in a crash of the database host).
    void stop()
    {
        if (!m_running)
            return;
        runProgram(asUnprivileged({m_bin + "/pg_ctl", "-D", m_data, "-m", "immediate", "-w", "stop"}),
            m_dir.file("pg_ctl.log"));
        m_running = false;
    }

    bool ok() const { return m_running; }
    const std::string& error() const { return m_error; }
    int port() const { return m_port; }
    /// The database setting that the server is given.
    std::string url() const { return "postgresql://kovalo@127.0.0.1:" + std::to_string(m_port) + "/postgres"; }

private:
    TempDir m_dir;
    std::string m_bin, m_data, m_log, m_error;
    int m_port = 0;
    bool m_running = false;
};

/// A Redis server of its own on a free port, keeping nothing on disk.
class RedisServer {
public:
    RedisServer()
        : m_dir("redis")
    {
        start();
    }

    bool start()
    {
        for (int tries = 0; tries < 5; ++tries) {
            if (m_port == 0 || tries > 0)
                m_port = freePort();
            m_process = std::make_unique<Process>();
            m_process->start({"redis-server", "--port", std::to_string(m_port), "--bind", "127.0.0.1", "--save", "",
                                 "--appendonly", "no", "--dir", m_dir.path().string()},
                m_dir.file("redis.log"));
            for (int waited = 0; waited < 5000 && m_process->running(); waited += 10) {
                if (accepts(m_port))
                    return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            m_process.reset();
        }
        return false;
    }

    /// Stops the server at once.
    void stop() { m_process.reset(); }

    bool ok() { return m_process && m_process->running(); }
    int port() const { return m_port; }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    TempDir m_dir;
    std::unique_ptr<Process> m_process;
    int m_port = 0;
};

} // namespace testutil
