// The local game server child.
#include "LocalServer.h"

#include "engine/core/Log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

// Runs the game server as a child process and learns which ports it listens on. start() settles
// the ports with bindable(), then hands them to launch(), which forks, executes the program and
// polls until the child reports its ports, answers, ends or runs out of time. The methods share
// m_pid: above zero it names a child that has not been reaped yet. ended() reaps the child when it
// returns true, so m_pid has to be reset afterwards, as launch() and stop() both do.
extern char** environ;

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;

/// waitpid without blocking; true when the child has ended (its status in `status`).
bool ended(pid_t pid, int& status)
{
    pid_t r;
    // A signal can interrupt waitpid, so EINTR means ask again. ECHILD means there is no such
    // child left to wait for and counts as ended; `status` is then not written, which is why
    // callers set it to 0 first.
    while ((r = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) { }
    return r == pid || (r < 0 && errno == ECHILD);
}

// Turns a wait status into words for the error text; a child whose execve failed shows up here as
// "exit status 127".
std::string describeStatus(int status)
{
    if (WIFEXITED(status))
        return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + strsignal(WTERMSIG(status));
    return "unknown status";
}

} // namespace

int LocalServer::localPortOf(std::string_view list)
{
    while (!list.empty() && (list.front() == ' ' || list.front() == ';'))
        list.remove_prefix(1);
    while (!list.empty() && (list.back() == ' ' || list.back() == ';'))
        list.remove_suffix(1);
    if (list.find(';') != std::string_view::npos)
        return 0;
    const auto colon = list.rfind(':');
    if (colon == std::string_view::npos)
        return 0;
    const std::string_view host = list.substr(0, colon), port = list.substr(colon + 1);
    if (host != "127.0.0.1" && host != "localhost")
        return 0;
    int p = 0;
    const auto r = std::from_chars(port.data(), port.data() + port.size(), p);
    // The number must use up the whole text and be a valid port: "50001x" stops at the x, "70000"
    // is out of range and an empty port does not parse, so all three give 0.
    if (r.ec != std::errc{} || r.ptr != port.data() + port.size() || p < 1 || p > 65535)
        return 0;
    return p;
}

bool LocalServer::answers(int port, int timeoutMs)
{
    // Non-blocking, so that connect returns at once and poll below bounds the wait by `timeoutMs`.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (!ok && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, timeoutMs) == 1) {
            int err = 0;
            socklen_t len = sizeof err;
            // A refused connection also makes the socket ready, so only SO_ERROR tells success
            // from failure. A timeout never gets here and leaves `ok` false.
            ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
    }
    close(fd);
    return ok;
}

LocalServer::~LocalServer()
{
    stop();
}

bool LocalServer::bindable(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The bind is only a probe: the socket is closed right after and reserves nothing, so another
    // program can still take the port before the child does. start() covers that case with its
    // second launch.
    const bool ok = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

bool LocalServer::start(const Options& o, std::string& error)
{
    // launch() overwrites m_pid, so a child from an earlier start has to be ended first or it
    // could no longer be stopped.
    stop();
    if (access(o.program.c_str(), X_OK) != 0) {
        error = "cannot run " + o.program.string() + ": " + std::strerror(errno);
        return false;
    }
    // A taken port is one that another program holds without answering (startLocalServer
    // asks first): an outgoing connection's end, a listener of another address family. Only
    // the child's report tells a port the kernel chose, so without a port file the ports stay.
    Options run = o;
    const bool canMove = !o.portFile.empty();
    if (canMove && run.port > 0 && !bindable(run.port)) {
        eng::logInfo(
            "local server: port " + std::to_string(run.port) + " is taken by another program; a free one for this run");
        run.port = 0;
    }
    if (canMove && run.httpPort > 0 && !bindable(run.httpPort)) {
        eng::logInfo("local server: web port " + std::to_string(run.httpPort)
            + " is taken by another program; a free one for this run");
        run.httpPort = 0;
    }
    Outcome outcome = launch(run, error);
    // With both ports already left to the kernel a second try would change nothing, so it is
    // skipped. A retry gets the full start timeout again.
    if (outcome == Outcome::Failed && canMove && (run.port != 0 || run.httpPort > 0)) {
        // Taken between the check and the start: once more where nothing can be in the way.
        eng::logInfo("local server: " + error + "; trying free ports");
        run.port = 0;
        run.httpPort = run.httpPort > 0 ? 0 : run.httpPort;
        std::string again;
        outcome = launch(run, again);
        if (outcome == Outcome::Failed)
            error += "; on free ports: " + again;
    }
    // OtherServer counts as success although no child runs, so callers check running() before
    // using the ports. After a successful retry `error` still holds the first failure and means
    // nothing.
    return outcome != Outcome::Failed;
}

LocalServer::Outcome LocalServer::launch(const Options& o, std::string& error)
{
    std::vector<std::string> argv = {o.program.string(), "--bind", "127.0.0.1", "--port", std::to_string(o.port),
        "--http-port", std::to_string(o.httpPort), "--database", o.database.string(), "--max-connections",
        std::to_string(o.maxConnections), "--max-web-connections", std::to_string(o.maxWebConnections)};
    if (!o.sheets.empty()) {
        argv.push_back("--sheets");
        argv.push_back(o.sheets.string());
    }
    std::error_code ec;
    if (!o.portFile.empty()) {
        // A file left from an earlier run would otherwise be read below as this child's report.
        std::filesystem::remove(o.portFile, ec);
        argv.push_back("--port-file");
        argv.push_back(o.portFile.string());
    }
    std::vector<char*> args;
    // These pointers lead into the strings of `argv`, which must not change or go away before
    // execve.
    for (std::string& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);

    // Everything is prepared before fork: the child only calls what is safe after fork in a
    // threaded process.
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // If an open fails, the child simply keeps the game's own stream. The descriptors close on
    // exec, but their dup2 copies on 0, 1 and 2 stay open.
    const int out = o.log.empty() ? ::open("/dev/null", O_WRONLY | O_CLOEXEC)
                                  : ::open(o.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // The server ends with the game, even when the game is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the game died before prctl took effect, no signal would ever come; a changed parent
        // pid reveals that.
        if (getppid() != parent)
            _exit(0);
        if (in >= 0)
            dup2(in, STDIN_FILENO);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        execve(args[0], args.data(), environ);
        // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied
        // from the game.
        _exit(127);
    }
    // Saved because the close calls below may change errno.
    const int forkErrno = errno;
    if (in >= 0)
        close(in);
    if (out >= 0)
        close(out);
    if (pid < 0) {
        error = std::string("cannot start the local server: ") + std::strerror(forkErrno);
        return Outcome::Failed;
    }
    m_pid = pid;

    const auto deadline = Clock::now() + std::chrono::milliseconds(o.startTimeoutMs);
    while (Clock::now() < deadline) {
        int status = 0;
        if (ended(m_pid, status)) {
            // The child is reaped and its pid may be reused, so it is forgotten before anything
            // could signal it.
            m_pid = -1;
            if (o.port > 0 && answers(o.port, 200)) {
                eng::logInfo("local server: another server answers on port " + std::to_string(o.port) + ", using it");
                return Outcome::OtherServer;
            }
            error = o.program.string() + " ended at once (" + describeStatus(status) + ")"
                + (o.log.empty() ? std::string() : "; its messages are in " + o.log.string());
            return Outcome::Failed;
        }
        // The port file is written once both listeners are up; without one, the port answers.
        int port = 0, httpPort = o.httpPort;
        if (!o.portFile.empty()) {
            std::ifstream file(o.portFile);
            // While the file is missing or empty the read fails and `port` stays 0, so the loop
            // polls again. "50001 50002" gives port 50001 and web port 50002.
            file >> port >> httpPort;
        } else if (answers(o.port, 100)) {
            port = o.port;
        }
        if (port > 0) {
            m_port = port;
            m_httpPort = httpPort;
            eng::logInfo("local server: kovalo-server (pid " + std::to_string(m_pid)
                + ") on 127.0.0.1:" + std::to_string(port) + ", web service on " + std::to_string(httpPort)
                + ", database " + o.database.string());
            return Outcome::Started;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    stop();
    error = o.program.string()
        + (o.port > 0 ? " did not answer on port " + std::to_string(o.port) : std::string(" reported no ports"))
        + " within " + std::to_string(o.startTimeoutMs) + " ms";
    return Outcome::Failed;
}

void LocalServer::stop()
{
    // Cleared before the early return, so the ports read 0 even when there was no child.
    m_port = 0;
    m_httpPort = 0;
    if (m_pid <= 0)
        return;
    int status = 0;
    if (!ended(m_pid, status)) {
        kill(m_pid, SIGTERM);
        const auto deadline = Clock::now() + std::chrono::seconds(3);
        bool done = false;
        while (!(done = ended(m_pid, status)) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) {
            eng::logWarn("local server: no clean end within 3 s, killing it");
            kill(m_pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait is for reaping the child and leaves
            // no zombie behind.
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
        }
    }
    m_pid = -1;
}

} // namespace desktop
