// SQL Server's scalar functions that the library's texts call, as SQLite
// functions of every connection.
#include "platform/db/SqlFunctions.h"

#include "platform/db/TSqlAdapter.h"
#include "platform/db/TableFunctions.h"
#include "platform/db/TextCollation.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace kmdb {

namespace {

// CAST/CONVERT to varchar(n): texts are cut at n characters; a number that
// does not fit becomes "*" as SQL Server renders it.
void fnVarchar(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const long long n = sqlite3_value_int64(argv[1]);
    const int type = sqlite3_value_type(argv[0]);
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    if (n < 0) {
        sqlite3_result_text(ctx, text, bytes, SQLITE_TRANSIENT);
        return;
    }
    // Count UTF-8 characters up to n.
    int cut = 0;
    long long chars = 0;
    while (cut < bytes && chars < n) {
        const unsigned char c = static_cast<unsigned char>(text[cut]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (cut + len > bytes)
            len = bytes - cut;
        cut += len;
        ++chars;
    }
    if (cut < bytes && type == SQLITE_INTEGER) {
        sqlite3_result_text(ctx, "*", 1, SQLITE_STATIC);
        return;
    }
    if (cut < bytes && type == SQLITE_FLOAT) {
        sqlite3_result_error(ctx, "Arithmetic overflow error converting numeric to data type varchar.", -1);
        return;
    }
    sqlite3_result_text(ctx, text, cut, SQLITE_TRANSIENT);
}

void fnDatalength(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: sqlite3_result_null(ctx); return;
    case SQLITE_INTEGER: {
        const long long v = sqlite3_value_int64(argv[0]);
        sqlite3_result_int(ctx, v >= INT32_MIN && v <= INT32_MAX ? 4 : 8);
        return;
    }
    case SQLITE_FLOAT: sqlite3_result_int(ctx, 8); return;
    default: sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
    }
}

// LEN ignores trailing blanks.
void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const unsigned char* s = sqlite3_value_text(argv[0]);
    int bytes = sqlite3_value_bytes(argv[0]);
    while (bytes > 0 && s[bytes - 1] == ' ')
        --bytes;
    long long chars = 0;
    for (int i = 0; i < bytes; ++i)
        if ((s[i] & 0xC0) != 0x80)
            ++chars;
    sqlite3_result_int64(ctx, chars);
}

void fnGetdate(sqlite3_context* ctx, int, sqlite3_value**)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    const long long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    if (sqlite3_user_data(ctx) != nullptr)
        gmtime_r(&secs, &tm);
    else
        localtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

} // namespace

void registerSqlFunctions(sqlite3* db)
{
    // Text compares as SQL Server's default collation; a connection without
    // it fails every statement that needs it rather than use another order.
    registerTextCollation(db);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "tsql_varchar", 2, flags, nullptr, fnVarchar, nullptr, nullptr);
    sqlite3_create_function(db, "DATALENGTH", 1, flags, nullptr, fnDatalength, nullptr, nullptr);
    sqlite3_create_function(db, "LEN", 1, flags, nullptr, fnLen, nullptr, nullptr);
    static int utc = 1; // GETDATE is the server's local time, GETUTCDATE UTC
    sqlite3_create_function(db, "GETDATE", 0, SQLITE_UTF8, nullptr, fnGetdate, nullptr, nullptr);
    sqlite3_create_function(db, "GETUTCDATE", 0, SQLITE_UTF8, &utc, fnGetdate, nullptr, nullptr);
    registerTsqlFunctions(db);
    registerTableFunctions(db);
    // INSERT without a column list learns the identity column from here.
    setIdentityColumnsLookup(identityColumnsFromSchema);
}

} // namespace kmdb
