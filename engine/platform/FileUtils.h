// Packaged files and the data folder. The game names packaged files by paths relative to the
// resources folder ("sounds/sfxCoin.wav"); such paths often come from data files (layouts, text
// tables), so absolute paths and ".." components are refused (logged, result none).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class FileUtils {
public:
    static FileUtils& getInstance();

    /// The folder of the packaged files (set at start by the shell or the test).
    void setResourcesFolder(std::filesystem::path folder);
    const std::filesystem::path& getResourcesFolder() const { return m_resources; }
    /// The writable folder for settings and logs; created on demand. Returns false when it cannot
    /// be created.
    bool setDataFolder(std::filesystem::path folder);
    const std::filesystem::path& getDataFolder() const { return m_data; }

    /// True when `path` is relative, not empty and has no ".." component.
    static bool isSafeRelativePath(std::string_view path);

    /// Full path of a packaged file, or none when the path is refused. The file need not exist.
    std::optional<std::filesystem::path> fullPath(std::string_view path) const;
    bool exists(std::string_view path) const;
    /// Whole file; none when missing, unreadable or refused.
    std::optional<std::vector<uint8_t>> readBytes(std::string_view path) const;
    std::optional<std::string> readText(std::string_view path) const;

    /// Reads any file by a trusted path (the program's own files, not names from data).
    static std::optional<std::vector<uint8_t>> readBytesAt(const std::filesystem::path& path);
    static std::optional<std::string> readTextAt(const std::filesystem::path& path);

private:
    std::filesystem::path m_resources{"Resources"};
    std::filesystem::path m_data{"."};
};

} // namespace eng
