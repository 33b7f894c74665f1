#include "platform/db/KeptCounts.h"

#include "platform/db/CachedStatement.h"
#include "platform/db/Connection.h"

#include <cctype>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace kmdb {

struct KeptCountState {
    long long schema = -1;
    // Kept tables by the lower-case name of what they count: their columns.
    std::unordered_map<std::string, std::vector<std::string>> kept;
    // Decisions by text: the statement to run instead, empty for none.
    std::unordered_map<std::string, std::string> decided;
};

void KeptCountStateDeleter::operator()(KeptCountState* s) const { delete s; }

namespace {

const char kPrefix[] = "SELECT COUNT(*) FROM ";
const char kTablePrefix[] = "kmdb_count_";
constexpr size_t kDecisionsKept = 256;

std::string lower(std::string s)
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

void loadKept(Connection& conn, KeptCountState& state)
{
    state.kept.clear();
    state.decided.clear();
    static const std::string sql = "SELECT m.name, p.name FROM sqlite_master m JOIN pragma_table_info(m.name) p "
                                   "WHERE m.type = 'table' AND m.name LIKE 'kmdb\\_count\\_%' ESCAPE '\\' "
                                   "AND p.name <> 'n' ORDER BY m.name, p.cid";
    CachedStatement stmt(conn, sql);
    if (stmt.rc() != DB_OK)
        return;
    while (sqlite3_step(stmt.get()) == SQLITE_ROW)
        state.kept[lower(columnText(stmt.get(), 0).substr(sizeof kTablePrefix - 1))].push_back(
            lower(columnText(stmt.get(), 1)));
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
            const std::string word = lower(condition.substr(i, j - i));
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
    const auto kept = state.kept.find(lower(name));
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
    auto it = state.decided.find(sql);
    if (it == state.decided.end()) {
        // A text not seen since the schema changed decides anew, and the
        // others with it.
        const long long schema = schemaVersion(conn);
        if (schema != state.schema) {
            loadKept(conn, state);
            state.schema = schema;
        }
        if (state.decided.size() >= kDecisionsKept)
            state.decided.clear();
        it = state.decided.emplace(sql, decide(state, sql)).first;
    }
    return it->second.empty() ? nullptr : &it->second;
}

} // namespace kmdb
