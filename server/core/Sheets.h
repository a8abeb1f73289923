// The data sheets of the login reply: tables the operator keeps in a JSON file, encoded once at
// start into the nested messages that travel under keys -31000 to -30996.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace srv {

struct EncodedSheet {
    int number = 0; ///< 0 to 4; travels under key number - 31000
    std::string name; ///< for the log only
    std::vector<uint8_t> bytes; ///< the sheet's nested message
};

/// Parses the sheets document:
///   {"sheets": [{"number": 0, "name": "levels",
///                "columns": [{"name": "level", "type": "int"}, ...],   // int, text or float
///                "rows": [[1, 120, ...], ...]}, ...]}
/// Every sheet needs at least one row and one column, a cell of the column's kind in every row,
/// and must fit one binary value (32,767 bytes). False with `error` set otherwise.
bool parseSheets(const std::string& json, std::vector<EncodedSheet>& out, std::string& error);
bool loadSheets(const std::string& path, std::vector<EncodedSheet>& out, std::string& error);

} // namespace srv
