// The settings store: typed values in memory, one XML file replaced atomically on flush.
#include "engine/storage/SettingsStore.h"

#include "engine/core/Log.h"

#include <pugixml.hpp>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace eng {

namespace {

// No end-of-line or attribute whitespace conversion: texts come back byte for byte.
constexpr unsigned kParseFlags
    = (pugi::parse_default & ~pugi::parse_wconv_attribute & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;

// The whole text must be one number in range: "12x", " 12", an empty text and anything beyond 64
// bits give nullopt, not a partial value.
std::optional<int64_t> parseInt(std::string_view s)
{
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return v;
}

/// Writes all of `data` to `fd`; false on error.
bool writeAll(int fd, const std::string& data)
{
    const char* p = data.data();
    std::size_t left = data.size();
    // write() may take fewer bytes than asked, so the loop moves on by what was accepted until
    // nothing is left.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            // A signal arrived before any byte was written, so the same range is tried again.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// On POSIX systems a rename is sure to survive a power cut only once the folder itself is synced.
// A bare file name has an empty parent path, which stands for the current folder.
bool fsyncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

SettingsStore& SettingsStore::getInstance()
{
    static SettingsStore* store = new SettingsStore();
    return *store;
}

SettingsStore::SettingsStore(std::filesystem::path file)
{
    open(std::move(file));
}

bool SettingsStore::open(std::filesystem::path file)
{
    // Everything tied to the previous file is reset before loading. Values not yet flushed to it
    // are dropped, so call flush() first if they matter.
    m_file = std::move(file);
    m_values.clear();
    m_dirty = false;
    m_damaged = false;
    return load();
}

bool SettingsStore::load()
{
    std::error_code ec;
    if (!std::filesystem::exists(m_file, ec)) {
        return true; // first start
    }
    pugi::xml_document doc;
    const pugi::xml_parse_result result = doc.load_file(m_file.c_str(), kParseFlags);
    pugi::xml_node root = doc.child("settings");
    if (!result || !root) {
        // Remembered until the next flush, which moves the unreadable file aside before putting a
        // new one in its place.
        m_damaged = true;
        logOnce("settings-damaged:" + m_file.string(), LogLevel::Warn,
            "Settings: " + m_file.string() + " is damaged ("
                + (result ? std::string("no <settings> element") : std::string(result.description()))
                + "); starting with empty settings");
        return false;
    }
    int skipped = 0;
    for (pugi::xml_node e : root.children("entry")) {
        const std::string key = e.attribute("key").value();
        const std::string_view type = e.attribute("type").value();
        const std::string_view text = e.child_value();
        // Only the exact words count: a bool entry with the text "1" falls through to the skipped
        // ones. When a key appears twice, the last readable entry wins.
        if (type == "bool" && (text == "true" || text == "false")) {
            m_values[key] = text == "true";
        } else if (type == "int" && parseInt(text)) {
            m_values[key] = *parseInt(text);
        } else if (type == "string") {
            m_values[key] = std::string(text);
        } else {
            ++skipped;
        }
    }
    // Skipped entries do not make the file damaged: m_damaged stays false and the load still
    // succeeds with the rest.
    if (skipped > 0) {
        logOnce("settings-skipped:" + m_file.string(), LogLevel::Warn,
            "Settings: " + std::to_string(skipped) + " unreadable entries skipped in " + m_file.string());
    }
    return true;
}

bool SettingsStore::getBool(std::string_view key, bool defaultValue) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        return defaultValue;
    }
    if (const bool* b = std::get_if<bool>(&it->second)) {
        return *b;
    }
    // Integers and bools convert into each other (any nonzero number is true), but texts do not: a
    // stored text "true" gives the default.
    if (const int64_t* i = std::get_if<int64_t>(&it->second)) {
        return *i != 0;
    }
    return defaultValue;
}

int SettingsStore::getInt(std::string_view key, int defaultValue) const
{
    // Goes through getInt64, so a stored bool reads as 1 or 0. A number that does not fit an int
    // gives the default instead of being cut: 3000000000 is out of range for a 32-bit int.
    const int64_t v = getInt64(key, defaultValue);
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        return defaultValue;
    }
    return static_cast<int>(v);
}

int64_t SettingsStore::getInt64(std::string_view key, int64_t defaultValue) const
{
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        return defaultValue;
    }
    if (const int64_t* i = std::get_if<int64_t>(&it->second)) {
        return *i;
    }
    if (const bool* b = std::get_if<bool>(&it->second)) {
        return *b ? 1 : 0;
    }
    return defaultValue;
}

std::string SettingsStore::getString(std::string_view key, std::string_view defaultValue) const
{
    auto it = m_values.find(key);
    if (it != m_values.end()) {
        // Numbers and bools are not turned into text; a key holding one gives the default.
        if (const std::string* s = std::get_if<std::string>(&it->second)) {
            return *s;
        }
    }
    return std::string(defaultValue);
}

void SettingsStore::setBool(std::string_view key, bool value)
{
    // The new value replaces the old one whatever its type was. The store becomes dirty even when
    // the value is the same as before.
    m_values[std::string(key)] = value;
    m_dirty = true;
}

void SettingsStore::setInt(std::string_view key, int value)
{
    setInt64(key, value);
}

void SettingsStore::setInt64(std::string_view key, int64_t value)
{
    m_values[std::string(key)] = value;
    m_dirty = true;
}

void SettingsStore::setString(std::string_view key, std::string_view value)
{
    m_values[std::string(key)] = std::string(value);
    m_dirty = true;
}

bool SettingsStore::contains(std::string_view key) const
{
    return m_values.find(key) != m_values.end();
}

void SettingsStore::remove(std::string_view key)
{
    auto it = m_values.find(key);
    // Removing an unknown key leaves the dirty flag alone, as nothing needs to be written.
    if (it != m_values.end()) {
        m_values.erase(it);
        m_dirty = true;
    }
}

void SettingsStore::clear()
{
    m_values.clear();
    m_dirty = true;
}

// Builds the XML in memory, writes it to a temporary file, then renames that over the real one. It
// writes even when nothing is dirty, and m_dirty is cleared only at the end, so after a failure
// the values still count as unsaved and flush() can be called again.
bool SettingsStore::flush()
{
    if (m_file.empty()) {
        logOnce("settings-no-file", LogLevel::Error, "Settings: flush without a file");
        return false;
    }
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("settings");
    root.append_attribute("version") = 1;
    // The map is ordered by key, so the same values give the same file whatever order they were
    // set in.
    for (const auto& [key, value] : m_values) {
        pugi::xml_node e = root.append_child("entry");
        e.append_attribute("key") = key.c_str();
        std::string text;
        if (const bool* b = std::get_if<bool>(&value)) {
            e.append_attribute("type") = "bool";
            text = *b ? "true" : "false";
        } else if (const int64_t* i = std::get_if<int64_t>(&value)) {
            e.append_attribute("type") = "int";
            text = std::to_string(*i);
        } else {
            e.append_attribute("type") = "string";
            text = std::get<std::string>(value);
        }
        // An empty text gets no child node. child_value() returns an empty string for such an
        // element, so load() restores it as an empty text and not as a missing key.
        if (!text.empty()) {
            e.append_child(pugi::node_pcdata).set_value(text.c_str());
        }
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string data = out.str();

    const std::filesystem::path folder = m_file.parent_path();
    // Placed next to the target because rename() replaces a file atomically only within one file
    // system.
    const std::filesystem::path tmp = m_file.string() + ".tmp";
    // The settings hold the player's session text, a credential: readable by its owner only
    // (fchmod as well, in case a stale temporary file with a wider mode is reused).
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        logError("Settings: cannot write " + tmp.string() + ": " + std::strerror(errno));
        return false;
    }
    // The steps stop at the first failure. The data must reach the disk before the rename, or a
    // crash could leave the real name on an incomplete file.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    // Saved at once because close() and unlink() may change errno before the message is built.
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(tmp.c_str());
        logError("Settings: cannot write " + tmp.string() + ": " + std::strerror(savedErrno));
        return false;
    }
    // Done only after the temporary file is complete, so a failed write leaves the damaged file
    // under its own name and the flag set for the next attempt.
    if (m_damaged) {
        // Keep what could not be read instead of writing over it.
        const std::filesystem::path aside = m_file.string() + ".damaged";
        if (::rename(m_file.c_str(), aside.c_str()) == 0) {
            logWarn("Settings: damaged file kept as " + aside.string());
        }
        m_damaged = false;
    }
    if (::rename(tmp.c_str(), m_file.c_str()) != 0) {
        logError("Settings: cannot replace " + m_file.string() + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // Only a warning: the new file is already in place under its name, so the flush still counts
    // as done.
    if (!fsyncFolder(folder)) {
        logOnce(
            "settings-dirsync:" + folder.string(), LogLevel::Warn, "Settings: cannot sync folder " + folder.string());
    }
    m_dirty = false;
    return true;
}

} // namespace eng
