// The settings store: bool, integer and text values by key, kept in memory and written to one
// XML file on flush(). The file is replaced atomically (temporary file in the same folder,
// fsync, rename over the old one, fsync of the folder), so a crash at any moment leaves either
// the old or the new settings. A damaged file is reported once and read as empty; it is kept
// beside as "<file>.damaged" at the next flush instead of being lost.
//
// File format:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <settings version="1">
//     <entry key="RMS_LEVEL" type="int">3</entry>
//     <entry key="RMS_SOUND" type="bool">true</entry>
//     <entry key="RMS_USER_NAME" type="string">Minh</entry>
//   </settings>
// Values are element text, so spaces and line breaks in texts survive exactly.
// Main thread only, like the rest of the game state.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace eng {

class SettingsStore {
public:
    /// The process-wide store. Its file is set at start (open) from the data folder; until then
    /// it works in memory only and flush() fails.
    static SettingsStore& getInstance();

    SettingsStore() = default;
    /// A store over `file`, loaded at once (tests and tools; the game uses getInstance).
    explicit SettingsStore(std::filesystem::path file);

    /// Points the store at `file` and loads it: a missing file gives an empty store (not an
    /// error); a damaged one gives an empty store and one log line. Returns false only when the
    /// file exists and cannot be read as settings.
    bool open(std::filesystem::path file);
    const std::filesystem::path& getFilePath() const { return m_file; }

    bool getBool(std::string_view key, bool defaultValue = false) const;
    int getInt(std::string_view key, int defaultValue = 0) const;
    int64_t getInt64(std::string_view key, int64_t defaultValue = 0) const;
    std::string getString(std::string_view key, std::string_view defaultValue = {}) const;

    void setBool(std::string_view key, bool value);
    void setInt(std::string_view key, int value);
    void setInt64(std::string_view key, int64_t value);
    void setString(std::string_view key, std::string_view value);

    bool contains(std::string_view key) const;
    void remove(std::string_view key);
    /// Forgets every value (the file changes at the next flush).
    void clear();
    std::size_t size() const { return m_values.size(); }

    /// Writes every value to the file atomically. False (and logged) when no file is set or
    /// writing fails; the old file is then untouched.
    bool flush();
    /// Whether values changed since the last load or flush.
    bool isDirty() const { return m_dirty; }

private:
    using Value = std::variant<bool, int64_t, std::string>;
    bool load();

    std::filesystem::path m_file;
    std::map<std::string, Value, std::less<>> m_values;
    bool m_dirty = false;
    bool m_damaged = false; ///< the file on disk could not be read: keep it aside at the next flush
};

} // namespace eng
