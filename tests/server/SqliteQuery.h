// Reading a server's SQLite file with a connection of the test's own, so that only what the
// server committed is seen.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace tw {

/// The first column of the first row of `sql` on the file at `path`, or -1.
inline int64_t queryInt(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    int64_t v = -1;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK
        && sqlite3_step(s) == SQLITE_ROW)
        v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return v;
}

} // namespace tw
