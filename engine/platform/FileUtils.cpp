// Packaged-file access under the resources folder, with paths from data checked first.
#include "engine/platform/FileUtils.h"

#include "engine/core/Log.h"

#include <fstream>
#include <iterator>

namespace eng {

// Turns relative names into paths under the resources folder and reads files whole into memory.
// Lookups by relative name go through fullPath(), which refuses unsafe names, and both kinds of
// read end in readTextAt(). The resources folder is joined at each call, so setResourcesFolder()
// affects only later lookups. The instance is created on first use and never deleted, so it
// remains usable while other static objects are destroyed.
FileUtils& FileUtils::getInstance()
{
    static FileUtils* f = new FileUtils();
    return *f;
}

void FileUtils::setResourcesFolder(std::filesystem::path folder)
{
    m_resources = std::move(folder);
}

bool FileUtils::setDataFolder(std::filesystem::path folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) {
        logError("FileUtils: cannot create the data folder " + folder.string());
        return false;
    }
    // Reached only once the folder exists, so a failed call leaves the previous data folder in
    // place.
    m_data = std::move(folder);
    return true;
}

bool FileUtils::isSafeRelativePath(std::string_view path)
{
    // An embedded null would end the path early in the system call, so the name opened would
    // differ from the one checked.
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        // The min turns npos into the path's end for the last component. "a/../b" is refused at
        // its second component, while "a..b" passes because only whole components are compared.
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

std::optional<std::filesystem::path> FileUtils::fullPath(std::string_view path) const
{
    if (!isSafeRelativePath(path)) {
        logOnce("unsafe-path:" + std::string(path), LogLevel::Warn,
            "FileUtils: refused path \"" + std::string(path) + "\" (absolute, empty or with ..)");
        return std::nullopt;
    }
    return m_resources / std::filesystem::path(std::string(path));
}

bool FileUtils::exists(std::string_view path) const
{
    const auto full = fullPath(path);
    std::error_code ec;
    return full && std::filesystem::is_regular_file(*full, ec);
}

std::optional<std::vector<uint8_t>> FileUtils::readBytes(std::string_view path) const
{
    const auto full = fullPath(path);
    if (!full) {
        return std::nullopt;
    }
    return readBytesAt(*full);
}

std::optional<std::string> FileUtils::readText(std::string_view path) const
{
    const auto full = fullPath(path);
    if (!full) {
        return std::nullopt;
    }
    return readTextAt(*full);
}

std::optional<std::vector<uint8_t>> FileUtils::readBytesAt(const std::filesystem::path& path)
{
    auto text = readTextAt(path);
    if (!text) {
        return std::nullopt;
    }
    return std::vector<uint8_t>(text->begin(), text->end());
}

std::optional<std::string> FileUtils::readTextAt(const std::filesystem::path& path)
{
    std::error_code ec;
    // Directories stop here, since on some systems a stream opens them without an error.
    if (!std::filesystem::is_regular_file(path, ec)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return data;
}

} // namespace eng
