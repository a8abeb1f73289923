// Helpers of the server load programs: a kovalo-server (or bare_relay) child process on
// 127.0.0.1 with a database in a temporary folder, pinned to a core on request, its resident
// memory and CPU time, the descriptor limit, and the frames a device sends.
#pragma once

#include "network/cCompress.h"
#include "network/cMessage.h"

#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "network/cProtocol.h"
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cmd = wire::cmd;
namespace key = wire::key;
namespace status = wire::status;

extern char** environ;

namespace load {

/// A frame as the device builds it: `body`, then the header under -1000 (command, the user id
/// once known, the sequence, the session text), gzip.
inline std::shared_ptr<std::vector<uint8_t>> deviceFrame(
    cMessage& body, int command, int32_t userId, int32_t sequence, const std::string& session)
{
    cMessage header;
    header.addShort(key::COMMAND, command);
    if (userId > 0)
        header.addInt(key::USER_ID, userId);
    header.addInt(key::SEQUENCE, sequence);
    header.addString(key::SESSION, session);
    body.addBinary(key::HEADER, header.data(), header.dataOutputLen());
    auto out = std::make_shared<std::vector<uint8_t>>();
    cCompress::gzip(body.data(), std::size_t(body.dataOutputLen()), *out);
    return out;
}

/// Raises the descriptor limit to the hard limit; returns the limit now in force.
inline unsigned long raiseDescriptorLimit()
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    return (unsigned long)limit.rlim_cur;
}

/// Resident memory of a process in KiB (VmRSS), or -1.
inline long residentKib(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kib = -1;
            in >> kib;
            return kib;
        }
        std::getline(in, key);
    }
    return -1;
}

class ChildServer {
public:
    enum class Kind { GameServer, BareRelay };

    /// Starts `program` with the given extra settings; port() is 0 when it did not come up.
    /// A bare relay takes only its address, port and port file.
    ChildServer(const std::string& program, std::vector<std::string> extra, Kind kind = Kind::GameServer)
        : m_dir(std::filesystem::temp_directory_path()
            / ("kovalo-load-" + std::to_string(getpid()) + "-" + std::to_string(s_count++)))
    {
        std::filesystem::create_directories(m_dir);
        const std::string portFile = (m_dir / "ports").string();
        std::vector<std::string> args = {program, "--bind", "127.0.0.1", "--port", "0", "--port-file", portFile};
        if (kind == Kind::GameServer)
            args.insert(
                args.end(), {"--http-port", "-1", "--database", (m_dir / "load.db").string(), "--log-level", "warn"});
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
            return;
        }
        for (int i = 0; i < 200 && m_port == 0; ++i) {
            std::ifstream in(portFile);
            in >> m_port;
            if (m_port == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    ~ChildServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    int port() const { return m_port; }
    pid_t pid() const { return m_pid; }

    /// Pins the child, every thread of it (the server's store has a thread of its own), to one
    /// core (-1: leaves it where the system puts it); false on failure.
    bool pin(int cpu) const
    {
        if (cpu < 0 || m_pid <= 0)
            return cpu < 0;
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        bool ok = sched_setaffinity(m_pid, sizeof set, &set) == 0;
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(m_pid) + "/task", ec))
            ok = sched_setaffinity(pid_t(std::stol(task.path().filename().string())), sizeof set, &set) == 0 && ok;
        return ok;
    }

    /// CPU time (user and system) the child has used so far, in seconds; -1 when unknown.
    double cpuSeconds() const
    {
        clockid_t id;
        timespec t{};
        if (m_pid <= 0 || clock_getcpuclockid(m_pid, &id) != 0 || clock_gettime(id, &t) != 0)
            return -1;
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }

    /// User and system CPU time of the child in seconds (10 ms steps), from /proc.
    std::pair<double, double> userSystemSeconds() const
    {
        std::ifstream in("/proc/" + std::to_string(m_pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        if (close == std::string::npos)
            return {-1, -1};
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        double user = -1, system = -1;
        for (int i = 3; fields >> field; ++i) {
            if (i == 14)
                user = std::stod(field);
            if (i == 15) {
                system = std::stod(field);
                break;
            }
        }
        const double tick = double(sysconf(_SC_CLK_TCK));
        return {user / tick, system / tick};
    }

    /// Context switches of all the child's threads so far (voluntary and not), from /proc.
    long contextSwitches() const
    {
        long total = 0;
        std::error_code ec;
        const std::filesystem::path tasks = "/proc/" + std::to_string(m_pid) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks, ec)) {
            std::ifstream in(task.path() / "status");
            std::string key;
            while (in >> key) {
                long n = 0;
                if ((key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") && in >> n)
                    total += n;
                std::getline(in, key);
            }
        }
        return total;
    }

private:
    static inline int s_count = 0;
    std::filesystem::path m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace load
