// The one conversion of a file made before the text collation: stored
// definitions rewritten (NOCASE, and the columns left plain TEXT, become the
// text collation), then the indexes of the collation built again, all in
// one transaction.
#include "platform/db/TextCollationUpgrade.h"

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
    sqlite3* db = conn.db();
    int rc = conn.exec("BEGIN IMMEDIATE");
    if (rc != DB_OK)
        return rc;
    // Read in the transaction: another process may have converted it.
    std::vector<Definition> changed;
    long long version = 0;
    sqlite3_stmt* stmt = nullptr;
    int src = sqlite3_prepare_v2(db,
                                 (std::string("SELECT ") + kTextCollationPending +
                                  ", (SELECT schema_version FROM pragma_schema_version)")
                                     .c_str(),
                                 -1, &stmt, nullptr);
    bool pending = false;
    if (src == SQLITE_OK && (src = sqlite3_step(stmt)) == SQLITE_ROW) {
        pending = sqlite3_column_int(stmt, 0) != 0;
        version = sqlite3_column_int64(stmt, 1);
        src = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    if (src == SQLITE_OK && pending) {
        src = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM main.sqlite_master WHERE sql IS NOT NULL",
                                 -1, &stmt, nullptr);
        while (src == SQLITE_OK && (src = sqlite3_step(stmt)) == SQLITE_ROW) {
            Definition d;
            for (int c = 0; c < 4; ++c)
                (c == 0 ? d.type : c == 1 ? d.name : c == 2 ? d.table : d.sql) =
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            std::string sql = withTextCollation(d.table, d.sql);
            if (sql != d.sql) {
                d.sql = std::move(sql);
                changed.push_back(std::move(d));
            }
            src = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
        src = src == SQLITE_DONE ? SQLITE_OK : src;
    }
    if (src != SQLITE_OK)
        return failed(conn, mapSqliteResult(src, db), "read");
    if (!pending)
        return conn.exec("COMMIT");
    // The definitions as stored; SQLite reads them again once the schema's
    // version has moved on, which the statement after it notices.
    if ((rc = conn.exec("PRAGMA writable_schema = ON")) != DB_OK)
        return failed(conn, rc, "write");
    src = sqlite3_prepare_v2(db, "UPDATE main.sqlite_master SET sql = ?1 WHERE type = ?2 AND name = ?3", -1, &stmt,
                             nullptr);
    for (size_t k = 0; src == SQLITE_OK && k < changed.size(); ++k) {
        sqlite3_bind_text(stmt, 1, changed[k].sql.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 2, changed[k].type.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(stmt, 3, changed[k].name.c_str(), -1, SQLITE_STATIC);
        src = sqlite3_step(stmt);
        src = src == SQLITE_DONE ? sqlite3_reset(stmt) : src;
    }
    sqlite3_finalize(stmt);
    if (src != SQLITE_OK)
        return failed(conn, mapSqliteResult(src, db), "write");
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
