// Which column of a table the database fills (its identity), read from
// SQLite's schema on the calling thread's connection, for the adapter's
// INSERT without a column list.
#include "platform/db/CachedStatement.h"
#include "platform/db/SqlFunctions.h"

#include <cctype>
#include <cstring>
#include <strings.h>
#include <unordered_map>

namespace kmdb {

namespace {

struct Known {
    const Connection* conn = nullptr;
    uint64_t generation = 0;
    long long schemaVersion = -1;
    std::vector<std::string> otherColumns; // empty: no identity column
};

// Per thread, as the connections are; checked against the schema's version.
thread_local std::unordered_map<std::string, Known> t_known;

// Runs sql with ?1 = arg, calling row(stmt) for each row. False on a failure.
template <class Row>
bool identityQuery(Connection& conn, const std::string& sql, const std::string* arg, Row row)
{
    CachedStatement statement(conn, sql);
    sqlite3_stmt* stmt = statement.get();
    if (!stmt)
        return false;
    if (arg)
        sqlite3_bind_text(stmt, 1, arg->data(), static_cast<int>(arg->size()), SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        row(stmt);
    sqlite3_clear_bindings(stmt);
    return rc == SQLITE_DONE;
}

std::string stmtText(sqlite3_stmt* stmt, int col)
{
    const unsigned char* s = sqlite3_column_text(stmt, col);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// The identity column of table, or "": the AUTOINCREMENT key, or the column
// the schema's kmdb_identity_<table> trigger fills ("CASE WHEN NEW.<c> IS NULL").
std::string identityOf(Connection& conn, const std::string& table, const std::vector<std::string>& columns,
                       const std::vector<int>& keys)
{
    if (keys.size() == 1) {
        int autoinc = 0;
        if (sqlite3_table_column_metadata(conn.db(), nullptr, table.c_str(), columns[keys[0]].c_str(), nullptr, nullptr,
                                          nullptr, nullptr, &autoinc) == SQLITE_OK &&
            autoinc)
            return columns[keys[0]];
    }
    std::string body;
    const std::string trigger = "kmdb_identity_" + table;
    identityQuery(conn, "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?1 COLLATE NOCASE", &trigger,
                  [&](sqlite3_stmt* s) { body = stmtText(s, 0); });
    static const char kMark[] = "CASE WHEN NEW.";
    const char* at = strcasestr(body.c_str(), kMark);
    if (!at)
        return std::string();
    at += sizeof kMark - 1;
    std::string column;
    while (*at && (std::isalnum(static_cast<unsigned char>(*at)) || *at == '_'))
        column += *at++;
    return column;
}

} // namespace

bool identityColumnsFromSchema(const std::string& table, std::vector<std::string>& otherColumns)
{
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = currentThreadConnection(&rc);
    if (!conn)
        return false;
    NoCancel hold; // SQLite is never unwound through
    long long version = -1;
    if (!identityQuery(*conn, "PRAGMA schema_version", nullptr,
                       [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); }))
        return false;
    std::string key = table;
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Known& known = t_known[key];
    if (known.conn != conn.get() || known.generation != conn->generation() || known.schemaVersion != version) {
        std::vector<std::string> columns;
        std::vector<int> keys;
        if (!identityQuery(*conn, "SELECT name, pk FROM pragma_table_info(?1)", &table, [&](sqlite3_stmt* s) {
                if (sqlite3_column_int(s, 1) > 0)
                    keys.push_back(static_cast<int>(columns.size()));
                columns.push_back(stmtText(s, 0));
            }))
            return false;
        const std::string identity = columns.empty() ? std::string() : identityOf(*conn, table, columns, keys);
        known = Known{conn.get(), conn->generation(), version, {}};
        if (!identity.empty())
            for (std::string& c : columns)
                if (strcasecmp(c.c_str(), identity.c_str()) != 0)
                    known.otherColumns.push_back(std::move(c));
    }
    otherColumns = known.otherColumns;
    return !otherColumns.empty();
}

} // namespace kmdb
