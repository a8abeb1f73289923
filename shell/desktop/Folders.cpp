// The desktop game's folders.
#include "Folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace desktop {

namespace fs = std::filesystem;

namespace {

/// The XDG variable when it holds an absolute path, else $HOME/<fallback>.
fs::path xdgFolder(const EnvReader& env, const char* variable, const char* fallback)
{
    // An unset, empty or relative value falls through to HOME. With XDG_DATA_HOME="data" and
    // HOME="/home/u", the data folder is /home/u/.local/share/kovalo.
    if (const char* xdg = env(variable); xdg && xdg[0] == '/')
        return fs::path(xdg) / "kovalo";
    if (const char* home = env("HOME"); home && home[0] == '/')
        return fs::path(home) / fallback / "kovalo";
    return {};
}

} // namespace

EnvReader processEnv()
{
    // The pointer leads into the process environment and may go stale when that changes, so use it
    // at once, as xdgFolder() does by building a path from it.
    return [](const char* name) -> const char* { return std::getenv(name); };
}

fs::path dataFolder(const EnvReader& env)
{
    return xdgFolder(env, "XDG_DATA_HOME", ".local/share");
}

fs::path stateFolder(const EnvReader& env)
{
    return xdgFolder(env, "XDG_STATE_HOME", ".local/state");
}

std::string prepareWritableFolder(const fs::path& folder)
{
    if (folder.empty())
        return "no folder is known (neither XDG_DATA_HOME nor HOME is set); name one with --data DIR";
    std::error_code ec;
    // If the lookup itself fails, this test is passed over and create_directories below reports
    // the reason.
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        return folder.string() + " is not a folder";
    // For a folder that already exists this returns false without an error, so `ec` is tested and
    // not the return value.
    fs::create_directories(folder, ec);
    if (ec)
        return "cannot create the folder " + folder.string() + ": " + ec.message();
    // Writing a real byte (not only creating a name) also finds a full disk. The probe has its
    // own name, so nothing already saved is touched.
    const fs::path probe = folder / (".write-test." + std::to_string(getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return "cannot write into the folder " + folder.string() + ": " + std::strerror(errno);
    const char byte = '\n';
    // fsync forces the byte out to the disk, because some write errors show up only then.
    const bool written = ::write(fd, &byte, 1) == 1 && ::fsync(fd) == 0;
    // Saved at once, since close and remove may change errno before the message is built.
    const int writeErrno = errno;
    ::close(fd);
    // Removed before the result is looked at, so a failed write leaves no probe behind; a failure
    // to remove it is ignored.
    fs::remove(probe, ec);
    if (!written)
        return "cannot write into the folder " + folder.string() + ": " + std::strerror(writeErrno);
    return {};
}

fs::path executablePath()
{
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

std::vector<fs::path> packagedFolderCandidates(
    const fs::path& exeDir, const fs::path& dataFromBin, const fs::path& installDataDir, const std::string& name)
{
    std::vector<fs::path> out;
    // lexically_normal folds ".." by text alone: "/opt/k/bin" with "../share" and "kovalo" becomes
    // "/opt/k/share/kovalo". An empty exeDir, as executablePath() gives on failure, adds no
    // candidate.
    if (!exeDir.empty())
        out.push_back((exeDir / dataFromBin / name).lexically_normal());
    if (!installDataDir.empty())
        out.push_back(installDataDir / name);
    return out;
}

fs::path findPackagedFolder(const std::vector<fs::path>& candidates, const std::string& marker)
{
    std::error_code ec;
    // The order of the list is the priority, and a candidate that cannot be examined counts as one
    // without the marker.
    for (const fs::path& c : candidates)
        if (fs::exists(c / marker, ec))
            return c;
    return {};
}

} // namespace desktop
