#include "platform/db/KeptCounts.h"

#include "platform/db/CachedStatement.h"
#include "platform/db/Connection.h"

#include <cctype>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kmdb {

// Kept tables by the lower-case name of what they count: their columns.
using KeptColumns = std::unordered_map<std::string, std::vector<std::string>>;

struct KeptCountState {
    long long schema = -1;
    KeptColumns kept;
    // Decisions by text: the statement to run instead, empty for none.
    std::unordered_map<std::string, std::string> decided;
};

void KeptCountStateDeleter::operator()(KeptCountState* s) const { delete s; }

namespace {

const char kPrefix[] = "SELECT COUNT(*) FROM ";
const char kTablePrefix[] = "kmdb_count_";
constexpr size_t kDecisionsKept = 256;

std::string lowered(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string columnText(sqlite3_stmt* stmt, int column)
{
    const unsigned char* t = sqlite3_column_text(stmt, column);
    return t ? reinterpret_cast<const char*>(t) : "";
}

long long schemaVersion(Connection& conn)
{
    static const std::string sql = "PRAGMA schema_version";
    CachedStatement stmt(conn, sql);
    return stmt.rc() == DB_OK && sqlite3_step(stmt.get()) == SQLITE_ROW ? sqlite3_column_int64(stmt.get(), 0) : -1;
}

// Runs a read, calling row for every result row; 0 or a result code.
template <class Row>
int readRows(Connection& conn, const std::string& sql, Row row)
{
    CachedStatement stmt(conn, sql);
    if (stmt.rc() != DB_OK)
        return stmt.rc();
    int src;
    while ((src = sqlite3_step(stmt.get())) == SQLITE_ROW)
        row(stmt.get());
    return src == SQLITE_DONE ? DB_OK : conn.fail(src);
}

// The counts still kept, by the lower-case name of what they count: their
// columns. A count is kept while the table or view it counts exists and so
// does every trigger kmdb_kept_by lists for it (one at least): a table made
// again, or a trigger dropped, leaves a count no trigger keeps.
int readKept(Connection& conn, KeptColumns& kept)
{
    kept.clear();
    static const std::string registry =
        "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kmdb_kept_by'";
    bool listed = false;
    int rc = readRows(conn, registry, [&](sqlite3_stmt*) { listed = true; });
    if (rc != DB_OK || !listed)
        return rc;
    static const std::string keepers =
        "SELECT lower(k.kept) FROM kmdb_kept_by k GROUP BY lower(k.kept) HAVING COUNT(*) = SUM(EXISTS "
        "(SELECT 1 FROM sqlite_master t WHERE t.type = 'trigger' AND t.name = k.trigger COLLATE NOCASE))";
    std::unordered_set<std::string> whole;
    rc = readRows(conn, keepers, [&](sqlite3_stmt* s) { whole.insert(columnText(s, 0)); });
    if (rc != DB_OK)
        return rc;
    static const std::string columns =
        "SELECT lower(m.name), lower(p.name) FROM sqlite_master m JOIN pragma_table_info(m.name) p "
        "WHERE m.type = 'table' AND m.name LIKE 'kmdb\\_count\\_%' ESCAPE '\\' AND p.name <> 'n' "
        "AND EXISTS (SELECT 1 FROM sqlite_master o WHERE o.type IN ('table', 'view') "
        "AND o.name = substr(m.name, 12) COLLATE NOCASE) ORDER BY m.name, p.cid";
    return readRows(conn, columns, [&](sqlite3_stmt* s) {
        const std::string table = columnText(s, 0);
        if (whole.count(table))
            kept[table.substr(sizeof kTablePrefix - 1)].push_back(columnText(s, 1));
    });
}

bool isWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Whether every word of the condition is one of the counted columns or a
// keyword that compares them; quoted texts and parameters are values.
bool testsOnly(const std::string& condition, const std::vector<std::string>& columns)
{
    static const char* const kKeywords[] = {"and", "or", "not", "in", "is", "null", "between"};
    const size_t n = condition.size();
    for (size_t i = 0; i < n;) {
        const char c = condition[i];
        if (c == '\'') {
            for (++i; i < n && !(condition[i] == '\'' && (i + 1 >= n || condition[i + 1] != '\'')); ++i)
                if (condition[i] == '\'')
                    ++i;
            ++i;
        } else if (c == '"' || c == '[' || c == '`' || c == ';') {
            return false; // a quoted name, or more than one statement: not followed
        } else if (isWordStart(c)) {
            size_t j = i;
            while (j < n && isWordChar(condition[j]))
                ++j;
            const std::string word = lowered(condition.substr(i, j - i));
            bool known = false;
            for (const char* k : kKeywords)
                known = known || word == k;
            for (const std::string& col : columns)
                known = known || word == col;
            if (!known)
                return false;
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            while (i < n && (isWordChar(condition[i]) || condition[i] == '.'))
                ++i;
        } else {
            ++i;
        }
    }
    return true;
}

// The sum of the kept groups for sql, or empty.
std::string decide(const KeptCountState& state, const std::string& sql)
{
    size_t i = sizeof kPrefix - 1;
    size_t j = i;
    while (j < sql.size() && isWordChar(sql[j]))
        ++j;
    if (j == i)
        return "";
    const std::string name = sql.substr(i, j - i);
    const auto kept = state.kept.find(lowered(name));
    if (kept == state.kept.end())
        return "";
    // Nothing after the name, or a WHERE and its condition ("WHERE(" too).
    const std::string rest = sql.substr(j);
    static const char kWhere[] = " WHERE";
    const size_t at = sizeof kWhere - 1;
    if (!rest.empty() && (rest.compare(0, at, kWhere) != 0 || rest.size() == at || isWordChar(rest[at]) ||
                          !testsOnly(rest.substr(at), kept->second)))
        return "";
    return "SELECT COALESCE(SUM(n), 0) FROM " + std::string(kTablePrefix) + name + rest;
}

} // namespace

const std::string* keptCountSql(Connection& conn, const std::string& sql)
{
    if (sql.compare(0, sizeof kPrefix - 1, kPrefix) != 0)
        return nullptr;
    if (!conn.keptCounts)
        conn.keptCounts.reset(new KeptCountState);
    KeptCountState& state = *conn.keptCounts;
    // Decisions hold for the schema they were made on: any change of it
    // (another connection's too) decides every text anew.
    const long long schema = schemaVersion(conn);
    if (schema < 0)
        return nullptr;
    if (schema != state.schema) {
        state.decided.clear();
        state.schema = readKept(conn, state.kept) == DB_OK ? schema : -1;
    }
    auto it = state.decided.find(sql);
    if (it == state.decided.end()) {
        if (state.decided.size() >= kDecisionsKept)
            state.decided.clear();
        it = state.decided.emplace(sql, decide(state, sql)).first;
    }
    return it->second.empty() ? nullptr : &it->second;
}

namespace {

std::string quotedName(const std::string& name)
{
    std::string q = "\"";
    for (char c : name) {
        if (c == '"')
            q += c;
        q += c;
    }
    return q + "\"";
}

} // namespace

int strayKeptCounts(Connection& conn, std::vector<std::string>* recounts)
{
    recounts->clear();
    KeptColumns kept;
    int rc = readKept(conn, kept);
    if (rc != DB_OK)
        return rc;
    for (const auto& entry : kept) {
        std::string list;
        for (const std::string& col : entry.second)
            list += (list.empty() ? "" : ", ") + quotedName(col);
        const std::string table = quotedName(kTablePrefix + entry.first), counted = quotedName(entry.first);
        const std::string rows = "SELECT " + list + ", COUNT(*) FROM " + counted + " GROUP BY " + list;
        // The rows are grouped once, then compared both ways.
        const std::string differ = "WITH r AS MATERIALIZED (" + rows + "), k AS MATERIALIZED (SELECT " + list +
                                   ", SUM(n) FROM " + table + " GROUP BY " + list +
                                   " HAVING SUM(n) <> 0) SELECT EXISTS (SELECT * FROM k EXCEPT SELECT * FROM r) "
                                   "OR EXISTS (SELECT * FROM r EXCEPT SELECT * FROM k)";
        bool stray = false;
        rc = readRows(conn, differ, [&](sqlite3_stmt* s) { stray = sqlite3_column_int(s, 0) != 0; });
        if (rc == DB_STATEMENT)
            continue; // rows that cannot be read (a view gone wrong): their counts fail as they would
        if (rc != DB_OK)
            return rc;
        if (stray)
            recounts->push_back("DELETE FROM " + table + "; INSERT INTO " + table + " (" + list + ", n) " + rows + ";");
    }
    return DB_OK;
}

} // namespace kmdb
