#include "platform/db/KeptCounts.h"

#include "platform/db/CachedStatement.h"
#include "platform/db/Connection.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kmdb {

struct KeptCountState {
    long long schema = -1;     // main's schema version the decisions hold for
    long long tempSchema = -1; // and the connection's temporary schema's
    KeptColumns kept;
    // Decisions by text: the statement to run instead, empty for none.
    std::unordered_map<std::string, std::string> decided;
};

void KeptCountStateDeleter::operator()(KeptCountState* s) const { delete s; }

namespace {

const char kPrefix[] = "SELECT COUNT(*) FROM ";
const char kDecides[] = "kmdb_kept_count";
constexpr size_t kDecisionsKept = 256;

std::string lowered(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

long long versionOf(Connection& conn, const std::string& sql)
{
    CachedStatement stmt(conn, sql);
    return stmt.rc() == DB_OK && sqlite3_step(stmt.get()) == SQLITE_ROW ? sqlite3_column_int64(stmt.get(), 0) : -1;
}

// The state, decided anew when either schema has changed since: read in the
// snapshot the caller is in. 0 or a result code.
int refresh(Connection& conn)
{
    static const std::string mainVersion = "PRAGMA main.schema_version", tempVersion = "PRAGMA temp.schema_version";
    if (!conn.keptCounts)
        conn.keptCounts.reset(new KeptCountState);
    KeptCountState& state = *conn.keptCounts;
    const long long schema = versionOf(conn, mainVersion), temp = versionOf(conn, tempVersion);
    if (schema < 0 || temp < 0)
        return DB_STATEMENT;
    if (schema == state.schema && temp == state.tempSchema)
        return DB_OK;
    state.decided.clear();
    state.schema = state.tempSchema = -1;
    const int rc = readKept(conn, state.kept);
    if (rc == DB_OK) {
        state.schema = schema;
        state.tempSchema = temp;
    }
    return rc;
}

// In a count's own snapshot: 1 when the kept groups of the count named by
// the argument may be summed there.
void keptNow(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    Connection& conn = *static_cast<Connection*>(sqlite3_user_data(ctx));
    const unsigned char* name = sqlite3_value_text(argv[0]);
    if (!name || refresh(conn) != DB_OK) {
        sqlite3_result_error(ctx, "the kept counts cannot be read", -1);
        return;
    }
    const std::string counted = reinterpret_cast<const char*>(name);
    const KeptCountState& state = *conn.keptCounts;
    sqlite3_result_int(ctx, state.kept.count(counted) && keptCountSummable(counted, state.schema));
}

} // namespace

void registerKeptCounts(Connection& conn)
{
    sqlite3_create_function_v2(conn.db(), kDecides, 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, &conn, keptNow, nullptr,
                               nullptr, nullptr);
}

// A count is kept while the table or view it counts exists in main, no
// temporary one of that name hides it, and every trigger kmdb_kept_by lists
// for it (one at least) exists: a table made again, or a trigger dropped,
// leaves a count no trigger keeps. A view's triggers are on the tables
// beneath it, so a view's count is kept only while the view is the one
// kmdb_kept_view records for it, stored as SQLite stores it; a table in its
// place, or a view made again otherwise, leaves the count unused.
int readKept(Connection& conn, KeptColumns& kept)
{
    kept.clear();
    static const std::string registries = "SELECT lower(name) FROM main.sqlite_master WHERE type = 'table' AND "
                                          "lower(name) IN ('kmdb_kept_by', 'kmdb_kept_view')";
    bool listed = false, views = false;
    int rc = readRows(conn, registries, {}, [&](sqlite3_stmt* s) {
        (columnString(s, 0) == "kmdb_kept_by" ? listed : views) = true;
    });
    if (rc != DB_OK || !listed)
        return rc;
    static const std::string keepers =
        "SELECT lower(k.kept) FROM main.kmdb_kept_by k GROUP BY lower(k.kept) HAVING COUNT(*) = SUM(EXISTS "
        "(SELECT 1 FROM main.sqlite_master t WHERE t.type = 'trigger' AND t.name = k.trigger COLLATE NOCASE))";
    std::unordered_set<std::string> whole;
    rc = readRows(conn, keepers, {}, [&](sqlite3_stmt* s) { whole.insert(columnString(s, 0)); });
    if (rc != DB_OK)
        return rc;
    static const std::string counted = "substr(m.name, " + std::to_string(sizeof kKeptPrefix) + ")";
    auto columns = [](const std::string& what) {
        return "SELECT lower(m.name), lower(p.name) FROM main.sqlite_master m JOIN pragma_table_info(m.name, 'main') p "
               "WHERE m.type = 'table' AND m.name LIKE 'kmdb\\_count\\_%' ESCAPE '\\' AND p.name <> 'n' "
               "AND EXISTS (SELECT 1 FROM main.sqlite_master o WHERE o.name = " +
               counted + " COLLATE NOCASE AND " + what +
               ") AND NOT EXISTS (SELECT 1 FROM temp.sqlite_master o WHERE o.type IN ('table', 'view') "
               "AND o.name = " +
               counted + " COLLATE NOCASE) ORDER BY m.name, p.cid";
    };
    static const std::string tables = columns("o.type = 'table'");
    static const std::string tablesAndViews = columns(
        "CASE o.type WHEN 'table' THEN NOT EXISTS (SELECT 1 FROM main.kmdb_kept_view v WHERE v.kept = m.name "
        "COLLATE NOCASE) WHEN 'view' THEN EXISTS (SELECT 1 FROM main.kmdb_kept_view v WHERE v.kept = m.name "
        "COLLATE NOCASE AND v.definition = o.sql) ELSE 0 END");
    return readRows(conn, views ? tablesAndViews : tables, {}, [&](sqlite3_stmt* s) {
        const std::string table = columnString(s, 0);
        if (whole.count(table))
            kept[table.substr(sizeof kKeptPrefix - 1)].push_back(columnString(s, 1));
    });
}

namespace {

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
// The text with every parameter numbered (?N), so it binds the same values
// wherever it is repeated; quoted texts are values and stay as they are.
std::string numbered(const std::string& text)
{
    std::string out;
    int highest = 0;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\'') {
            const size_t end = text.find('\'', i + 1);
            const size_t stop = end == std::string::npos ? text.size() : end + 1;
            out.append(text, i, stop - i);
            i = stop;
        } else if (c == '?') {
            size_t j = i + 1;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
                ++j;
            const int n = j > i + 1 ? std::atoi(text.c_str() + i + 1) : highest + 1;
            highest = std::max(highest, n);
            out += '?' + std::to_string(n);
            i = j;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// The statement that sums the kept groups for sql when they may be summed
// as it runs, else counts as sql does; or empty.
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
    // The condition twice, binding the same values; a name of word
    // characters only, safe between quotes.
    const std::string where = numbered(rest);
    return "SELECT CASE WHEN " + std::string(kDecides) + "('" + kept->first + "') THEN (SELECT COALESCE(SUM(n), 0) " +
           "FROM main." + kKeptPrefix + name + where + ") ELSE (" + kPrefix + name + where + ") END";
}

} // namespace

bool isCount(const std::string& sql) { return sql.compare(0, sizeof kPrefix - 1, kPrefix) == 0; }

const std::string* keptCountSql(Connection& conn, const std::string& sql)
{
    if (!isCount(sql))
        return nullptr;
    // Decisions hold for the schemas they were made on: any change of them
    // (another connection's too) decides every text anew. The statement
    // decides again as it runs, in its own snapshot.
    if (refresh(conn) != DB_OK)
        return nullptr;
    KeptCountState& state = *conn.keptCounts;
    auto it = state.decided.find(sql);
    if (it == state.decided.end()) {
        if (state.decided.size() >= kDecisionsKept)
            state.decided.clear();
        it = state.decided.emplace(sql, decide(state, sql)).first;
    }
    return it->second.empty() ? nullptr : &it->second;
}

} // namespace kmdb
