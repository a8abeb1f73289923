// The data-sheet store.
#include "network/cDataServer.h"

#include "network/cMessage.h"
#include "network/cProtocol.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cstddef>

namespace {

std::unique_ptr<cDataServer>& instanceSlot()
{
    static std::unique_ptr<cDataServer> instance;
    return instance;
}

/// Bytes of an integer or float cell.
constexpr int32_t kCellWidth = 4;

} // namespace

cDataServer* cDataServer::getInstance()
{
    auto& slot = instanceSlot();
    if (!slot)
        slot = std::make_unique<cDataServer>();
    return slot.get();
}

void cDataServer::destroyInstance()
{
    auto& slot = instanceSlot();
    if (slot)
        slot->clear();
    slot.reset();
}

std::string cDataServer::rowKey(int32_t sheet)
{
    return std::to_string(sheet) + "_row_num";
}
std::string cDataServer::colKey(int32_t sheet)
{
    return std::to_string(sheet) + "_col_num";
}
std::string cDataServer::cellKey(int32_t sheet, int32_t row, int32_t col)
{
    return std::to_string(sheet) + "_" + std::to_string(row) + "_" + std::to_string(col);
}

void cDataServer::clear()
{
    m_map.clear();
    m_rows.fill(0);
    m_cols.fill(0);
    m_data.clear();
    m_data.shrink_to_fit();
}

void cDataServer::dataMapping(const uint8_t* bytes, int32_t length)
{
    // Every value of the map points into the previous copy or at its counts: releasing the
    // copy releases them too, or a key kept from the last reply would read freed bytes.
    clear();
    m_data.assign(bytes && length > 0 ? bytes : nullptr, bytes && length > 0 ? bytes + length : nullptr);
    // A cell is read as 4 bytes whatever its column holds: a short text at the very end of
    // the frame read as an integer must not pass the copy, so zeros follow the frame.
    m_data.insert(m_data.end(), kCellWidth, 0);
    cMessage frame(m_data.data(), int32_t(m_data.size()) - kCellWidth);

    for (int32_t s = 0; s < SHEET_COUNT; ++s) {
        const int32_t key = SHEET_KEY_BASE + s;
        if (!frame.hasKey(key))
            continue;
        cMessage sheet(frame.getBinary(key), frame.getLength(key));
        const int32_t rows = sheet.getShort(wire::sheet::ROWS);
        const int32_t cols = sheet.getShort(wire::sheet::COLUMNS);
        m_rows[std::size_t(s)] = rows;
        m_cols[std::size_t(s)] = cols;
        put(rowKey(s), &m_rows[std::size_t(s)]);
        put(colKey(s), &m_cols[std::size_t(s)]);

        for (int32_t c = 0; c < cols; ++c) {
            const int32_t type = sheet.getByte(wire::sheet::COLUMN_TYPE_FIRST + c);
            const cHashMap::Entry* column = sheet.index().entry(c);
            if (type != COLUMN_INT && type != COLUMN_TEXT && type != COLUMN_FLOAT)
                continue;
            const uint8_t wanted = type == COLUMN_INT ? TYPE_INT : type == COLUMN_FLOAT ? TYPE_FLOAT : TYPE_STRING;
            if (!column || column->tag != TYPE_ARRAY || column->elementType != wanted || !column->value) {
                eng::logOnce("data-sheet-column", eng::LogLevel::Warn,
                    "data sheet " + std::to_string(s) + ": column " + std::to_string(c)
                        + " does not hold the array its type names; left out");
                continue;
            }
            const auto* pos = static_cast<const uint8_t*>(column->value);
            if (type == COLUMN_TEXT) {
                // Walk the elements within the array's recorded size; a sheet announcing more
                // rows than the column holds gets only the cells that exist.
                const uint8_t* end = pos + column->length;
                for (int32_t r = 0; r < rows && end - pos >= 2; ++r) {
                    const uint16_t n = wire::readU16(pos);
                    put(cellKey(s, r, c), pos + 2);
                    pos += 2 + n;
                }
            } else {
                for (int32_t r = 0; r < rows && r < column->length; ++r)
                    put(cellKey(s, r, c), pos + std::size_t(r) * 4);
            }
        }
    }
}

const void* cDataServer::get(const std::string& key) const
{
    auto it = m_map.find(key);
    return it == m_map.end() ? nullptr : it->second;
}

bool cDataServer::set(const std::string& key, const void* value)
{
    auto it = m_map.find(key);
    if (it == m_map.end())
        return false;
    it->second = value;
    return true;
}

int32_t cDataServer::getSheetRow(int32_t sheet) const
{
    const void* v = get(rowKey(sheet));
    return v ? *static_cast<const int32_t*>(v) : 0;
}

int32_t cDataServer::getSheetCol(int32_t sheet) const
{
    const void* v = get(colKey(sheet));
    return v ? *static_cast<const int32_t*>(v) : 0;
}

int32_t cDataServer::getInt(int32_t sheet, int32_t row, int32_t col) const
{
    const void* v = get(cellKey(sheet, row, col));
    return v ? wire::readI32(static_cast<const uint8_t*>(v)) : -1;
}

float cDataServer::getFloat(int32_t sheet, int32_t row, int32_t col) const
{
    const void* v = get(cellKey(sheet, row, col));
    return v ? wire::readF32(static_cast<const uint8_t*>(v)) : -1.0f;
}

std::optional<std::string> cDataServer::getString(int32_t sheet, int32_t row, int32_t col) const
{
    const void* v = get(cellKey(sheet, row, col));
    if (!v)
        return std::nullopt;
    const auto* text = static_cast<const uint8_t*>(v);
    // The two bytes before a number cell are no length: never read past the copy.
    const std::ptrdiff_t left = m_data.data() + m_data.size() - text;
    const std::size_t n
        = std::min<std::size_t>(wire::readU16(text - 2), std::size_t(std::max<std::ptrdiff_t>(left, 0)));
    return std::string(reinterpret_cast<const char*>(text), n);
}
