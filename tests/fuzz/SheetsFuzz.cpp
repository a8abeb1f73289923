// The data sheets, both ends: the device's store fed any login reply, and the server's sheets
// document, whose encoded sheets the device must read back cell for cell.
#include "FuzzSupport.h"

#include "network/cDataServer.h"
#include "network/cMessage.h"
#include "server/core/Sheets.h"

#include <string>
#include <vector>

namespace {

/// Reads every cell the store announces (the first 64 rows and columns of each sheet).
void readCells(const cDataServer& store)
{
    for (int32_t s = -1; s <= cDataServer::SHEET_COUNT; ++s) {
        const int32_t rows = store.getSheetRow(s), cols = store.getSheetCol(s);
        for (int32_t r = -1; r < rows && r < 64; ++r)
            for (int32_t c = -1; c < cols && c < 64; ++c) {
                fuzz::keep(store.getInt(s, r, c));
                const float f = store.getFloat(s, r, c);
                fuzz::keep(f == f);
                if (const auto text = store.getString(s, r, c))
                    fuzz::keep(int64_t(text->size()));
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::vector<uint8_t> rest(data + 1, data + size);
    if (data[0] % 2 == 0) {
        // A login reply as it came off the wire.
        cDataServer store;
        store.dataMapping(rest.empty() ? nullptr : rest.data(), int32_t(rest.size()));
        readCells(store);
        store.dataMapping(rest.empty() ? nullptr : rest.data(), int32_t(rest.size() / 2)); // replaced
        readCells(store);
        return 0;
    }
    // A sheets document: what the server accepts, the device reads with the same shape.
    std::vector<srv::EncodedSheet> sheets;
    std::string error;
    if (!srv::parseSheets(std::string(rest.begin(), rest.end()), sheets, error))
        return 0;
    cMessage reply;
    for (const auto& sheet : sheets)
        FUZZ_CHECK(reply.addBinary(
            cDataServer::SHEET_KEY_BASE + sheet.number, sheet.bytes.data(), int32_t(sheet.bytes.size())));
    cDataServer store;
    store.dataMapping(reply.data(), reply.dataOutputLen());
    for (const auto& sheet : sheets)
        FUZZ_CHECK(store.getSheetRow(sheet.number) > 0 && store.getSheetCol(sheet.number) > 0);
    readCells(store);
    return 0;
}
