// Reading the sheets file and encoding each sheet as the client's data-sheet store expects:
// 9000 rows (short), 9001 columns (short), 10000 + c the column type (byte), c the cells (array).
#include "server/core/Sheets.h"

#include "network/cMessage.h"
#include "network/cProtocol.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <fstream>
#include <set>
#include <sstream>

namespace srv {
namespace {

// Turns the operator's JSON into one binary message for each sheet. loadSheets reads the whole
// file and hands its text to parseSheets, which parses it and calls encodeSheet for each element
// of "sheets". Each step stops at the first problem, returns false and leaves the reason in error,
// to which loadSheets adds the path. The output list is cleared first but may hold the sheets
// before a bad one, so it counts only after true. The numbers of ColumnType are written into the
// message, so changing them changes the format.
enum ColumnType : int { TEXT = 0, INT = 1, FLOAT = 2 };

// Checks the shape first, then turns the rows into columns, checking cells on the way. Columns int
// and text with rows [1, "a"] and [2, "b"] give the array 1, 2 under key 0 and "a", "b" under key
// 1.
bool encodeSheet(const rapidjson::Value& sheet, EncodedSheet& out, std::string& error)
{
    // HasMember comes before each lookup, because RapidJSON's operator[] asserts that the member
    // exists.
    if (!sheet.IsObject() || !sheet.HasMember("number") || !sheet["number"].IsInt()) {
        error = "every sheet needs an integer \"number\"";
        return false;
    }
    out.number = sheet["number"].GetInt();
    if (out.number < 0 || out.number > 4) {
        error = "sheet numbers run from 0 to 4";
        return false;
    }
    const std::string label = "sheet " + std::to_string(out.number);
    if (sheet.HasMember("name") && sheet["name"].IsString())
        out.name = sheet["name"].GetString();
    if (!sheet.HasMember("columns") || !sheet["columns"].IsArray() || sheet["columns"].Empty()
        || !sheet.HasMember("rows") || !sheet["rows"].IsArray() || sheet["rows"].Empty()) {
        error = label + ": needs non-empty \"columns\" and \"rows\" arrays";
        return false;
    }
    const auto& columns = sheet["columns"];
    const auto& rows = sheet["rows"];
    // Both counts are sent as signed shorts, whose largest value is 32767.
    if (rows.Size() > 32767 || columns.Size() > 32767) {
        error = label + ": too many rows or columns";
        return false;
    }
    std::vector<int> types;
    for (const auto& col : columns.GetArray()) {
        const char* t
            = col.IsObject() && col.HasMember("type") && col["type"].IsString() ? col["type"].GetString() : "";
        const std::string type = t;
        if (type == "int")
            types.push_back(INT);
        else if (type == "text")
            types.push_back(TEXT);
        else if (type == "float")
            types.push_back(FLOAT);
        else {
            error = label + ": a column type must be \"int\", \"text\" or \"float\"";
            return false;
        }
    }
    const int R = int(rows.Size()), K = int(types.size());
    // Row lengths are settled here, so rows[r][c] below stays within each row. Rows count from 0
    // in the messages.
    for (int r = 0; r < R; ++r) {
        if (!rows[r].IsArray() || int(rows[r].Size()) != K) {
            error = label + ": row " + std::to_string(r) + " must have " + std::to_string(K) + " cells";
            return false;
        }
    }
    cMessage m;
    bool ok = m.addShort(wire::sheet::ROWS, R) && m.addShort(wire::sheet::COLUMNS, K);
    for (int c = 0; c < K && ok; ++c) {
        ok = m.addByte(wire::sheet::COLUMN_TYPE_FIRST + c, types[c]);
        if (!ok)
            break;
        if (types[c] == TEXT) {
            std::vector<std::string> texts;
            for (int r = 0; r < R; ++r) {
                if (!rows[r][c].IsString()) {
                    error = label + ": cell " + std::to_string(r) + "," + std::to_string(c) + " must be a text";
                    return false;
                }
                // The explicit length keeps a text that contains a zero character whole.
                texts.emplace_back(rows[r][c].GetString(), rows[r][c].GetStringLength());
            }
            ok = m.addStringArray(c, texts);
        } else if (types[c] == INT) {
            std::vector<int32_t> values;
            for (int r = 0; r < R; ++r) {
                // IsInt refuses 1.0 and whole numbers outside 32 bits, such as 3000000000.
                if (!rows[r][c].IsInt()) {
                    error = label + ": cell " + std::to_string(r) + "," + std::to_string(c) + " must be an integer";
                    return false;
                }
                values.push_back(rows[r][c].GetInt());
            }
            ok = m.addArray(c, values.data(), TYPE_INT, R);
        } else {
            std::vector<float> values;
            for (int r = 0; r < R; ++r) {
                // Whole numbers pass as well: 3 in a float column becomes 3.0.
                if (!rows[r][c].IsNumber()) {
                    error = label + ": cell " + std::to_string(r) + "," + std::to_string(c) + " must be a number";
                    return false;
                }
                values.push_back(float(rows[r][c].GetDouble()));
            }
            ok = m.addArray(c, values.data(), TYPE_FLOAT, R);
        }
    }
    if (!ok || m.dataOutputLen() > 32767) {
        error = label + ": too large for one binary value (32,767 bytes)";
        return false;
    }
    // The bytes are copied because m ends with this function.
    out.bytes.assign(m.data(), m.data() + m.dataOutputLen());
    return true;
}

} // namespace

bool parseSheets(const std::string& json, std::vector<EncodedSheet>& out, std::string& error)
{
    out.clear();
    rapidjson::Document doc;
    doc.Parse(json.c_str(), json.size());
    if (doc.HasParseError()) {
        error = std::string("not valid JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) + " at byte "
            + std::to_string(doc.GetErrorOffset());
        return false;
    }
    if (!doc.IsObject() || !doc.HasMember("sheets") || !doc["sheets"].IsArray()) {
        error = "expected an object with a \"sheets\" array";
        return false;
    }
    std::set<int> seen;
    for (const auto& sheet : doc["sheets"].GetArray()) {
        EncodedSheet encoded;
        if (!encodeSheet(sheet, encoded, error))
            return false;
        // insert() reports false in second when the number is already in the set.
        if (!seen.insert(encoded.number).second) {
            error = "sheet " + std::to_string(encoded.number) + " appears twice";
            return false;
        }
        out.push_back(std::move(encoded));
    }
    return true;
}

bool loadSheets(const std::string& path, std::vector<EncodedSheet>& out, std::string& error)
{
    // Binary mode keeps line endings as they are, so the byte offset in a parse error matches the
    // file.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the sheets file " + path;
        return false;
    }
    std::stringstream text;
    // An empty file leaves the text empty, and parseSheets then reports it as invalid JSON.
    text << file.rdbuf();
    if (!parseSheets(text.str(), out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace srv
