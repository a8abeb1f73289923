// The data-sheet store: up to five server tables (sheets) from the login reply, looked up by
// sheet, row and column. It keeps its own copy of the reply; cells point into that copy and
// stay in wire byte order until read.
#pragma once

#include "network/cProtocol.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class cDataServer {
public:
    static constexpr int32_t SHEET_COUNT = 5;
    /// Sheet s travels under key SHEET_KEY_BASE + s.
    static constexpr int32_t SHEET_KEY_BASE = wire::key::SHEET_FIRST;
    /// Column types (key wire::sheet::COLUMN_TYPE_FIRST + column); any other value leaves the
    /// column out.
    static constexpr int32_t COLUMN_TEXT = 0;
    static constexpr int32_t COLUMN_INT = 1;
    static constexpr int32_t COLUMN_FLOAT = 2;

    static cDataServer* getInstance();
    static void destroyInstance();

    cDataServer() = default;
    cDataServer(const cDataServer&) = delete;
    cDataServer& operator=(const cDataServer&) = delete;

    /// Fills the store from a whole login reply frame (copied), replacing what it held.
    void dataMapping(const uint8_t* bytes, int32_t length);
    /// Releases the counts of every sheet, the copy, and empties the map.
    void clear();

    /// Row or column count of a sheet; 0 for a sheet that has not arrived.
    int32_t getSheetRow(int32_t sheet) const;
    int32_t getSheetCol(int32_t sheet) const;
    /// The cell as an integer, -1 when there is no such cell.
    int32_t getInt(int32_t sheet, int32_t row, int32_t col) const;
    /// The cell as a float, -1.0 when there is no such cell.
    float getFloat(int32_t sheet, int32_t row, int32_t col) const;
    /// The cell's text, none when there is no such cell.
    std::optional<std::string> getString(int32_t sheet, int32_t row, int32_t col) const;

    /// The key texts: "%d_row_num", "%d_col_num" and "%d_%d_%d" (sheet, row, column).
    static std::string rowKey(int32_t sheet);
    static std::string colKey(int32_t sheet);
    static std::string cellKey(int32_t sheet, int32_t row, int32_t col);

    // The map itself. A value is a position in the copy (cells) or the address of a count.
    bool containsKey(const std::string& key) const { return m_map.count(key) > 0; }
    /// Adds only when the key is absent.
    bool put(const std::string& key, const void* value) { return m_map.try_emplace(key, value).second; }
    const void* get(const std::string& key) const;
    /// Replaces only when the key is present.
    bool set(const std::string& key, const void* value);
    bool remove(const std::string& key) { return m_map.erase(key) > 0; }
    bool isEmpty() const { return m_map.empty(); }
    int32_t size() const { return int32_t(m_map.size()); }

private:
    std::vector<uint8_t> m_data; ///< copy of the last login reply
    std::array<int32_t, SHEET_COUNT> m_rows{}; ///< counts referred to by the map
    std::array<int32_t, SHEET_COUNT> m_cols{};
    std::unordered_map<std::string, const void*> m_map;
};
