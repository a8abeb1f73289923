// Starting the real programs.
#include "ProgramFixture.h"

#include "LocalServer.h"

#include "engine/storage/SettingsStore.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

// Each program runs as a forked child whose working directory, environment and output file are
// chosen by the caller. run() ties the pieces together: it starts a Process, waits for it within a
// time limit, then reads the output file into a Result and deletes it. The other helpers prepare a
// run or observe it from outside, through a loopback socket, /proc or repeated polling. A child is
// reaped exactly once, by wait() or by the destructor, and m_pid is -1 from then on.
extern char** environ;

namespace program {

const char* const kGame = KOVALO_GAME_PROGRAM;
const char* const kServer = KOVALO_SERVER_PROGRAM;

Process::Process(const std::vector<std::string>& argv, const std::filesystem::path& dir,
    const std::map<std::string, std::optional<std::string>>& env, const std::filesystem::path& output)
{
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const auto eq = kv.find('=');
        if (eq != std::string::npos)
            vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // Applied after the inherited variables, so a value given here replaces the inherited one.
    for (const auto& [k, v] : env) {
        if (v)
            vars[k] = *v;
        else
            vars.erase(k);
    }
    std::vector<std::string> envText;
    for (const auto& [k, v] : vars)
        envText.push_back(k + "=" + v);
    // These arrays point into the strings of envText and argCopy, so both vectors must be complete
    // before the first data() call; a later push_back could move the strings. execve needs the
    // closing null pointer in each.
    std::vector<char*> envp, args;
    for (std::string& s : envText)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (std::string& s : argCopy)
        args.push_back(s.data());
    args.push_back(nullptr);
    // Opened before the child's chdir, so a relative path counts from the test's own directory.
    // dup2 clears close-on-exec on its copies, so the program keeps only descriptors 0, 1 and 2 of
    // these.
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_pid = fork();
    if (m_pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        // execve does not search PATH, so argv[0] has to be a path. It returns only on failure,
        // which the parent sees as exit status 127; a failed chdir gives 126.
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    ::close(out);
    ::close(in);
}

Process::~Process()
{
    // The check matters beyond a finished child: kill with pid -1 would signal every process the
    // user may signal.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

int Process::wait(double seconds)
{
    // A repeated call returns the stored result.
    if (m_pid <= 0)
        return m_status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            m_pid = -1;
            return m_status = -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
    return m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Process::kill(int signal)
{
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

Result run(const std::vector<std::string>& argv, const std::filesystem::path& dir,
    const std::map<std::string, std::optional<std::string>>& env, double seconds)
{
    const std::filesystem::path output = dir / ("out-" + std::to_string(getpid()) + ".txt");
    Result r;
    {
        // The inner scope destroys the Process before its output is read.
        Process p(argv, dir, env, output);
        r.exitCode = p.wait(seconds);
    }
    r.out = readFile(output);
    std::filesystem::remove(output);
    return r;
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

int freePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    // The kernel writes its chosen port into addr; on failure the result stays 0.
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

bool answers(int port)
{
    return desktop::LocalServer::answers(port, 200);
}

bool waitFor(double seconds, const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested before the clock, so it runs at least once even with zero seconds.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void writeSettings(const std::filesystem::path& dataDir, const std::map<std::string, std::string>& values)
{
    std::filesystem::create_directories(dataDir);
    eng::SettingsStore store(dataDir / "settings.xml");
    for (const auto& [k, v] : values)
        store.setString(k, v);
    store.flush();
}

bool alive(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty())
        return false;
    // The name in parentheses may itself hold spaces or parentheses, so the last one counts: in
    // "42 (a b) S 1" it is at index 7 and the state letter at 9.
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

bool haveXvfb()
{
    return access("/usr/bin/xvfb-run", X_OK) == 0;
}

std::vector<std::string> xvfbCommand()
{
    // Test programs run side by side: each run looks for a free display number from its own
    // starting point, so that two runs do not race for the same one.
    static int runs = 0;
    // The result lies in 100 to 899: pid 1000 gives 700 on the first call and 713 on the second.
    const int first = 100 + (static_cast<int>(getpid()) * 7 + 13 * runs++) % 800;
    return {"/usr/bin/xvfb-run", "-a", "-n", std::to_string(first), "-s", "-screen 0 1024x768x24"};
}

std::map<std::string, std::optional<std::string>> xvfbEnvironment()
{
    // The display libraries keep allocations for the life of the process, which the leak
    // checker would report; the offscreen runs check leaks.
    return {{"SDL_VIDEODRIVER", std::nullopt}, {"ASAN_OPTIONS", "detect_leaks=0"}};
}

} // namespace program
