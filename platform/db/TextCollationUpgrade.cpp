// The one conversion of a file made before the text collation: the stored
// definitions of the layer's own objects rewritten (NOCASE, and the columns
// left plain TEXT, become the text collation), then every index of the
// tables whose texts now compare otherwise built again, all in one
// transaction.
#include "platform/db/TextCollationUpgrade.h"

#include "platform/db/CachedStatement.h"
#include "platform/db/Connection.h"
#include "platform/db/Errors.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/db/TextCollation.h"
#include "platform/db/tsql/Lexer.h"
#include "platform/log/EvDebug.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <set>
#include <strings.h>
#include <vector>

namespace kmdb {

const char* const kTextOrderTable =
    "CREATE TABLE IF NOT EXISTS kmdb_text_order (id INTEGER PRIMARY KEY CHECK (id = 1), version TEXT NOT NULL)";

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

bool isOurs(const std::vector<std::string>& ours, std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::binary_search(ours.begin(), ours.end(), name);
}

// Whether a collation's name, as SQLite read it, is one of the collations:
// SQLite finds a collation by its name in any ASCII case.
bool isOneOf(const char* name, const std::vector<const char*>& collations)
{
    for (const char* c : collations)
        if (name && sqlite3_stricmp(name, c) == 0)
            return true;
    return false;
}

// Whether one of the collations stands in text as a whole name.
bool namedIn(const std::string& text, const std::vector<const char*>& collations)
{
    const auto nameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (const char* c : collations) {
        const size_t n = std::strlen(c);
        for (size_t at = 0; at + n <= text.size(); ++at)
            if (sqlite3_strnicmp(text.c_str() + at, c, static_cast<int>(n)) == 0 &&
                (at == 0 || !nameChar(text[at - 1])) && (at + n == text.size() || !nameChar(text[at + n])))
                return true;
    }
    return false;
}

// The layer's functions that answer by the collator (TextCollation.h): an
// index whose key or WHERE calls one is in the order of its version too.
const std::vector<const char*> kTextFunctions = {"tsql_upper", "tsql_lower", "tsql_like"};

// What the program SQLite makes to build an index again says of it: its
// reading of the index's expressions, WHERE and the generated columns its
// key reads, which no pragma gives. Each comparison and each key names its
// collation among the program's operands ("TSQL_CI_AS-8",
// "k(2,TSQL_CI_AS,)"); a text the index compares with is no such operand.
// Each call names the function SQLite found ("tsql_like(2)"), however the
// definition spelled it; a name in a comment or a text is no call.
struct IndexBuild {
    bool compares = false; // by one of the collations
    bool calls = false;    // one of kTextFunctions
};

bool callsTextFunction(const std::string& opcode, const std::string& operand)
{
    if (opcode != "Function" && opcode != "PureFunc")
        return false;
    const std::string name = operand.substr(0, operand.find('('));
    return isOneOf(name.c_str(), kTextFunctions);
}

int readIndexBuild(Connection& conn, const std::string& index, const std::vector<const char*>& collations,
                   IndexBuild* build)
{
    *build = IndexBuild();
    sqlite3_stmt* stmt = nullptr;
    const std::string explain = "EXPLAIN REINDEX main." + quotedSqlName(index);
    int src = sqlite3_prepare_v2(conn.db(), explain.c_str(), -1, &stmt, nullptr);
    if (src == SQLITE_OK)
        while ((src = sqlite3_step(stmt)) == SQLITE_ROW) {
            const std::string opcode = columnString(stmt, 1), operand = columnString(stmt, 5);
            if (callsTextFunction(opcode, operand))
                build->calls = true;
            else if (!build->compares && opcode != "String8")
                build->compares = namedIn(operand, collations);
        }
    const int rc = src == SQLITE_DONE ? DB_OK : conn.fail(src);
    sqlite3_finalize(stmt);
    return rc;
}

// What to build again, as SQLite reads the schema, however a definition
// spells a name. tables (views and virtual tables have no index): every
// index of each, those whose indexes keep texts in the order of one of the
// collations (a column of one, or an index that compares by one: its key's,
// or one its expressions or WHERE name). indexes: (table, index) of the
// other tables, each index alone whose key or WHERE calls one of
// kTextFunctions; the table's other indexes stay as they are. 0 or a result
// code.
int collatedIndexes(Connection& conn, const std::vector<const char*>& collations, std::set<std::string>* tables,
                    std::set<std::pair<std::string, std::string>>* indexes)
{
    std::vector<std::pair<std::string, std::string>> columns;
    int rc = readRows(conn,
                      "SELECT t.name, c.name FROM pragma_table_list AS t, pragma_table_xinfo(t.name, 'main') AS c"
                      " WHERE t.schema = 'main' AND t.type IN ('table', 'shadow')",
                      {}, [&](sqlite3_stmt* s) { columns.emplace_back(columnString(s, 0), columnString(s, 1)); });
    for (size_t i = 0; rc == DB_OK && i < columns.size(); ++i) {
        const char* collation = nullptr;
        const int src = sqlite3_table_column_metadata(conn.db(), "main", columns[i].first.c_str(),
                                                      columns[i].second.c_str(), nullptr, &collation, nullptr, nullptr,
                                                      nullptr);
        if (src != SQLITE_OK)
            rc = conn.fail(src);
        else if (isOneOf(collation, collations))
            tables->insert(columns[i].first);
    }
    // Each index that no column or key found: its program says what it
    // compares by and what it calls. An index of plain columns calls one
    // when its key reads a generated column that does.
    std::set<std::pair<std::string, std::string>> others;
    if (rc == DB_OK)
        rc = readRows(conn,
                      "SELECT t.name, l.name, x.coll FROM pragma_table_list AS t,"
                      " pragma_index_list(t.name, 'main') AS l, pragma_index_xinfo(l.name, 'main') AS x"
                      " WHERE t.schema = 'main' AND t.type IN ('table', 'shadow') AND x.key",
                      {}, [&](sqlite3_stmt* s) {
                          std::string table = columnString(s, 0);
                          if (isOneOf(reinterpret_cast<const char*>(sqlite3_column_text(s, 2)), collations))
                              tables->insert(std::move(table));
                          else
                              others.emplace(std::move(table), columnString(s, 1));
                      });
    for (auto o = others.begin(); rc == DB_OK && o != others.end(); ++o) {
        IndexBuild build;
        if (tables->count(o->first) || (rc = readIndexBuild(conn, o->second, collations, &build)) != DB_OK)
            continue;
        if (build.compares)
            tables->insert(o->first);
        else if (build.calls)
            indexes->insert(*o);
    }
    // A table found after one of its indexes: built whole.
    for (auto i = indexes->begin(); i != indexes->end();)
        i = tables->count(i->first) ? indexes->erase(i) : std::next(i);
    return rc;
}

// Builds again every index of every collated table and every index that
// calls the collator's functions (collatedIndexes); *count: how many tables
// had an index built. 0 or a result code.
int rebuildIndexes(Connection& conn, const std::vector<const char*>& collations, size_t* count)
{
    std::set<std::string> tables;
    std::set<std::pair<std::string, std::string>> indexes;
    int rc = collatedIndexes(conn, collations, &tables, &indexes);
    for (auto t = tables.begin(); rc == DB_OK && t != tables.end(); ++t)
        rc = conn.exec(("REINDEX main." + quotedSqlName(*t)).c_str());
    std::set<std::string> touched = tables;
    for (auto i = indexes.begin(); rc == DB_OK && i != indexes.end(); ++i) {
        rc = conn.exec(("REINDEX main." + quotedSqlName(i->second)).c_str());
        touched.insert(i->first);
    }
    *count = touched.size();
    return rc;
}

int failed(Connection& conn, int rc, const std::string& what)
{
    appendLastError(rc, what);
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
    // A stored definition is SQLite's text: its comments end at the first */.
    if (!tsql::tokenize(ddl, t, error, tsql::Comments::Flat))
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

namespace {

// The stored definitions of the layer's own objects as withTextCollation
// makes them; SQLite reads them again once the schema's version has moved
// on, which the statement after it notices. The step that failed, with *rc.
const char* convertDefinitions(Connection& conn, const std::vector<std::string>& ours, long long schemaVersion,
                               int* rc)
{
    std::vector<Definition> changed;
    *rc = readRows(conn, "SELECT type, name, tbl_name, sql FROM main.sqlite_master WHERE sql IS NOT NULL", {},
                   [&](sqlite3_stmt* s) {
                       Definition d{columnString(s, 0), columnString(s, 1), columnString(s, 2), columnString(s, 3)};
                       if (!isOurs(ours, d.name))
                           return;
                       std::string sql = withTextCollation(d.table, d.sql);
                       if (sql != d.sql) {
                           d.sql = std::move(sql);
                           changed.push_back(std::move(d));
                       }
                   });
    if (*rc != DB_OK)
        return "read";
    if ((*rc = conn.exec("PRAGMA writable_schema = ON")) != DB_OK)
        return "write";
    for (const Definition& d : changed)
        if ((*rc = readRows(conn, "UPDATE main.sqlite_master SET sql = ?1 WHERE type = ?2 AND name = ?3",
                            {d.sql, d.type, d.name}, [](sqlite3_stmt*) {})) != DB_OK)
            return "write";
    const std::string reload = "PRAGMA schema_version = " + std::to_string(schemaVersion + 1) +
                               "; PRAGMA writable_schema = OFF; SELECT COUNT(*) FROM main.sqlite_master";
    *rc = conn.exec(reload.c_str());
    return "write";
}

} // namespace

int textOrderCurrent(Connection& conn, bool* current)
{
    *current = false;
    long long kept = 0;
    int rc = readRows(conn, "SELECT COUNT(*) FROM main.sqlite_master WHERE type = 'table' AND name = 'kmdb_text_order'",
                      {}, [&](sqlite3_stmt* s) { kept = sqlite3_column_int64(s, 0); });
    if (rc == DB_OK && kept)
        rc = readRows(conn, "SELECT version = ?1 FROM main.kmdb_text_order WHERE id = 1", {textCollationVersion()},
                      [&](sqlite3_stmt* s) { *current = sqlite3_column_int(s, 0) != 0; });
    return rc;
}

int upgradeTextCollation(Connection& conn, const std::vector<std::string>* ours, bool fresh)
{
    int rc = conn.exec("BEGIN IMMEDIATE");
    if (rc != DB_OK)
        return rc;
    if ((rc = conn.exec(kTextOrderTable)) != DB_OK)
        return failed(conn, rc, std::string("keeping the version of ") + kTextCollation);
    // Read in the transaction: another process may have converted the file,
    // or built its indexes again, while this one waited.
    bool pending = false, kept = false;
    long long schemaVersion = 0;
    std::string stored;
    const std::string state = std::string("SELECT ") + kTextCollationPending +
                              ", (SELECT schema_version FROM pragma_schema_version),"
                              " (SELECT version FROM main.kmdb_text_order WHERE id = 1)";
    rc = readRows(conn, state, {}, [&](sqlite3_stmt* s) {
        pending = sqlite3_column_int(s, 0) != 0;
        schemaVersion = sqlite3_column_int64(s, 1);
        kept = sqlite3_column_type(s, 2) != SQLITE_NULL;
        stored = columnString(s, 2);
    });
    const std::string version = textCollationVersion();
    const std::string converting = std::string("converting the text columns to ") + kTextCollation;
    const std::string rebuilding =
        std::string("building the indexes of ") + kTextCollation + " again in the order of " + version;
    if (rc != DB_OK)
        return failed(conn, rc, converting + ": read");
    // Without the schema's names the layer's objects are not known from a
    // host's: the file waits for an opening that knows them.
    if ((pending && !ours) || (!pending && kept && stored == version))
        return conn.exec("COMMIT");
    size_t tables = 0;
    if (pending) {
        const char* step = convertDefinitions(conn, *ours, schemaVersion, &rc);
        if (rc != DB_OK)
            return failed(conn, rc, converting + ": " + step);
        // Every index of a table whose texts now compare otherwise: the
        // layer's, and a host's whose NOCASE was the earlier layer's and is
        // SQLite's now; partial and expression indexes, and a host's on the
        // layer's tables, too.
        if ((rc = rebuildIndexes(conn, {kTextCollation, "NOCASE"}, &tables)) != DB_OK)
            return failed(conn, rc, converting + ": reindex");
    } else if (!fresh && (rc = rebuildIndexes(conn, {kTextCollation}, &tables)) != DB_OK) {
        // Keys the new order makes one: the file stays in the order it had.
        return failed(conn, rc, rebuilding + ": reindex");
    }
    if ((rc = readRows(conn, "INSERT OR REPLACE INTO main.kmdb_text_order (id, version) VALUES (1, ?1)", {version},
                       [](sqlite3_stmt*) {})) != DB_OK ||
        (rc = conn.exec("COMMIT")) != DB_OK)
        return failed(conn, rc, (pending ? converting : rebuilding) + ": commit");
    if (!pending && !fresh)
        EvDebug().DebugLvl(1, "Database",
                           "The text collation %s was [%s] and is [%s] now: the indexes of %zu tables were built again",
                           kTextCollation, kept ? stored.c_str() : "none", version.c_str(), tables);
    return DB_OK;
}

} // namespace kmdb
