// A temporary folder for one test, removed with everything in it at the end. Shared by the test
// programs so that each gets a fresh folder under the system's temporary directory and never
// writes into the source tree.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace testutil {

class TempDir {
public:
    /// `tag` names the folder ("kovalo-<tag>-<pid>-<random>") so a leftover is easy to place.
    explicit TempDir(std::string_view tag = "test")
    {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path()
            / ("kovalo-" + std::string(tag) + "-" + std::to_string(::getpid()) + "-" + std::to_string(rd())
                + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    /// The full name of `name` inside the folder.
    std::string file(const std::string& name) const { return (m_path / name).string(); }
    /// Writes `text` as the whole content of `name`.
    void write(const std::string& name, const std::string& text) const { std::ofstream(file(name)) << text; }

private:
    std::filesystem::path m_path;
};

} // namespace testutil
