// The one conversion of a file made before the text collation: stored
// definitions rewritten (NOCASE, and the columns left plain TEXT, become the
// text collation), then the indexes of the collation built again, all in
// one transaction.
#include "platform/db/TextCollationUpgrade.h"

#include "platform/db/CachedStatement.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/TextCollation.h"
#include "platform/db/tsql/Lexer.h"

#include <strings.h>
#include <vector>

namespace kmdb {

const char* const kTextCollationPending =
    "(SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'KMDBProcedure'"
    " AND instr(sql, 'COLLATE NOCASE') > 0)";

namespace {

// Text columns that earlier layouts made plain TEXT (compared as bytes).
struct PlainColumns {
    const char* table;
    std::vector<const char*> columns;
};
const PlainColumns kPlainTextColumns[] = {
    {"KMGlobalParam", {"value"}},
    {"APP_ConfigurationPolicy", {"name"}},
    {"JMJobRetentionInfo", {"attributeName", "attributeValue"}},
    {"APP_SubclientContent", {"data"}},
    {"APP_AdvancedSetting", {"value"}},
    {"APP_PlanEntityValue", {"entityValue"}},
    {"APP_ClientTimeZone", {"tzRule"}},
};

bool isNamed(const tsql::Token& t, const char* name)
{
    return (t.type == tsql::Tok::Word || t.type == tsql::Tok::QuotedIdent) && strcasecmp(t.text.c_str(), name) == 0;
}

const std::vector<const char*>* plainColumnsOf(const std::string& table)
{
    for (const PlainColumns& p : kPlainTextColumns)
        if (strcasecmp(p.table, table.c_str()) == 0)
            return &p.columns;
    return nullptr;
}

struct Definition {
    std::string type, name, table, sql;
};

int failed(Connection& conn, int rc, const char* step)
{
    appendLastError(rc, std::string("converting the text columns to ") + kTextCollation + ": " + step);
    const std::string error = lastErrorDetail(rc);
    sqlite3_exec(conn.db(), "ROLLBACK; PRAGMA writable_schema = OFF", nullptr, nullptr, nullptr);
    setLastError(rc, error);
    return rc;
}

} // namespace

std::string withTextCollation(const std::string& table, const std::string& ddl)
{
    std::vector<tsql::Token> t;
    std::string error;
    if (!tsql::tokenize(ddl, t, error))
        return ddl;
    // Edits as (where, how much to replace, the new text), in order.
    struct Edit {
        size_t at, length;
        std::string text;
    };
    std::vector<Edit> edits;
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i].kw == tsql::KW_COLLATE && isNamed(t[i + 1], "NOCASE"))
            edits.push_back({t[i + 1].begin, t[i + 1].end - t[i + 1].begin, kTextCollation});
    const std::vector<const char*>* plain =
        t.size() > 1 && isNamed(t[1], "TABLE") ? plainColumnsOf(table) : nullptr;
    // A listed column's definition, between the commas of the column list,
    // gets the collation at its end unless it names one.
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; plain && i < t.size(); ++i) {
        const bool open = tsql::isPunct(t[i], "("), close = tsql::isPunct(t[i], ")");
        if (open && ++depth == 1) {
            start = i + 1;
            continue;
        }
        const bool ends = (close && depth == 1) || (depth == 1 && tsql::isPunct(t[i], ","));
        if (close)
            --depth;
        if (!ends)
            continue;
        bool listed = false, named = false;
        for (const char* c : *plain)
            listed = listed || (start < i && isNamed(t[start], c));
        for (size_t k = start; k < i; ++k)
            named = named || t[k].kw == tsql::KW_COLLATE;
        if (listed && !named)
            edits.push_back({t[i - 1].end, 0, std::string(" COLLATE ") + kTextCollation});
        start = i + 1;
    }
    if (edits.empty())
        return ddl;
    std::string out;
    size_t copied = 0;
    for (const Edit& e : edits) {
        out.append(ddl, copied, e.at - copied);
        out += e.text;
        copied = e.at + e.length;
    }
    out.append(ddl, copied, std::string::npos);
    return out;
}

int upgradeTextCollation(Connection& conn)
{
    int rc = conn.exec("BEGIN IMMEDIATE");
    if (rc != DB_OK)
        return rc;
    // Read in the transaction: another process may have converted it.
    bool pending = false;
    long long version = 0;
    const std::string state =
        std::string("SELECT ") + kTextCollationPending + ", (SELECT schema_version FROM pragma_schema_version)";
    rc = readRows(conn, state, {}, [&](sqlite3_stmt* s) {
        pending = sqlite3_column_int(s, 0) != 0;
        version = sqlite3_column_int64(s, 1);
    });
    std::vector<Definition> changed;
    if (rc == DB_OK && pending)
        rc = readRows(conn, "SELECT type, name, tbl_name, sql FROM main.sqlite_master WHERE sql IS NOT NULL", {},
                      [&](sqlite3_stmt* s) {
                          Definition d{columnString(s, 0), columnString(s, 1), columnString(s, 2), columnString(s, 3)};
                          std::string sql = withTextCollation(d.table, d.sql);
                          if (sql != d.sql) {
                              d.sql = std::move(sql);
                              changed.push_back(std::move(d));
                          }
                      });
    if (rc != DB_OK)
        return failed(conn, rc, "read");
    if (!pending)
        return conn.exec("COMMIT");
    // The definitions as stored; SQLite reads them again once the schema's
    // version has moved on, which the statement after it notices.
    if ((rc = conn.exec("PRAGMA writable_schema = ON")) != DB_OK)
        return failed(conn, rc, "write");
    for (const Definition& d : changed)
        if ((rc = readRows(conn, "UPDATE main.sqlite_master SET sql = ?1 WHERE type = ?2 AND name = ?3",
                           {d.sql, d.type, d.name}, [](sqlite3_stmt*) {})) != DB_OK)
            return failed(conn, rc, "write");
    const std::string reindex = "PRAGMA schema_version = " + std::to_string(version + 1) +
                                "; PRAGMA writable_schema = OFF; SELECT COUNT(*) FROM main.sqlite_master; REINDEX " +
                                kTextCollation;
    if ((rc = conn.exec(reindex.c_str())) != DB_OK)
        return failed(conn, rc, "reindex");
    if ((rc = conn.exec("COMMIT")) != DB_OK)
        return failed(conn, rc, "commit");
    return DB_OK;
}

} // namespace kmdb
