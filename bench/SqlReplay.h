#pragma once
// The library's cost over SQLite's own: the SQL statements the library runs
// for one call are recorded (text and bound values), then issued again as
// raw prepared SQLite statements on a plain connection to the same database,
// with the values moved to other rows. Both sides do the same statements in
// the same transactions; what differs is the layer.
#include "platform/db/Database.h"
#include "platform/db/DbFunctions.h"
#include "platform/db/SqlFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace replay {

inline void die(const std::string& why)
{
    std::fprintf(stderr, "bench: %s\n", why.c_str());
    std::exit(1);
}

struct Value {
    int type = SQLITE_NULL;
    long long i = 0;
    double d = 0;
    std::string text;
};

struct Statement {
    std::string sql;
    std::vector<std::pair<std::string, Value>> params; // parameter token, value
};

// ---- recording ----

// Statements run on the recording thread, as traced on every connection
// opened after install(): text and the text with its values.
struct Recorder {
    static thread_local bool on;
    static std::vector<std::pair<std::string, std::string>>& trace()
    {
        static std::vector<std::pair<std::string, std::string>> t;
        return t;
    }
    static int onStatement(unsigned, void*, void* p, void* x)
    {
        const char* text = static_cast<const char*>(x);
        if (!on || (text && text[0] == '-' && text[1] == '-')) // a trigger's body
            return 0;
        sqlite3_stmt* stmt = static_cast<sqlite3_stmt*>(p);
        char* expanded = sqlite3_expanded_sql(stmt);
        trace().emplace_back(sqlite3_sql(stmt), expanded ? expanded : "");
        sqlite3_free(expanded);
        return 0;
    }
    static int entry(sqlite3* db, char**, const void*)
    {
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, onStatement, nullptr);
        return SQLITE_OK;
    }
    static void install() { sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(entry)); }
    // Connections opened from here on are not traced.
    static void uninstall() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)(void)>(entry)); }
};
inline thread_local bool Recorder::on = false;

// The literal that SQLite's expanded text holds for a parameter at pos.
inline Value literalAt(const std::string& s, size_t& pos)
{
    Value v;
    if (s.compare(pos, 4, "NULL") == 0) {
        pos += 4;
        return v;
    }
    if (s[pos] == '\'' || ((s[pos] == 'x' || s[pos] == 'X') && s[pos + 1] == '\'')) {
        const bool blob = s[pos] != '\'';
        pos += blob ? 2 : 1;
        for (; pos < s.size(); ++pos) {
            if (s[pos] == '\'' && !(pos + 1 < s.size() && s[pos + 1] == '\''))
                break;
            if (s[pos] == '\'')
                ++pos;
            v.text += s[pos];
        }
        ++pos;
        v.type = blob ? SQLITE_BLOB : SQLITE_TEXT;
        return v;
    }
    const size_t start = pos;
    bool real = false;
    while (pos < s.size() && (isdigit(static_cast<unsigned char>(s[pos])) || s[pos] == '-' || s[pos] == '+' ||
                              s[pos] == '.' || s[pos] == 'e' || s[pos] == 'E')) {
        real = real || s[pos] == '.' || s[pos] == 'e' || s[pos] == 'E';
        ++pos;
    }
    const std::string number = s.substr(start, pos - start);
    v.type = real ? SQLITE_FLOAT : SQLITE_INTEGER;
    if (real)
        v.d = std::strtod(number.c_str(), nullptr);
    else
        v.i = std::strtoll(number.c_str(), nullptr, 10);
    return v;
}

inline bool isWordChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Lines the statement text up with its expanded form: they differ only where
// a parameter stands.
inline bool parseStatement(const std::string& sql, const std::string& expanded, Statement& out)
{
    out.sql = sql;
    size_t i = 0, j = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            size_t end = sql.find(close, i + 1);
            if (end == std::string::npos)
                return false;
            const size_t n = end + 1 - i;
            if (expanded.compare(j, n, sql, i, n) != 0)
                return false;
            i += n;
            j += n;
        } else if (c == '?' || ((c == ':' || c == '@' || c == '$') && i + 1 < sql.size() && isWordChar(sql[i + 1]))) {
            size_t end = i + 1;
            while (end < sql.size() && isWordChar(sql[end]))
                ++end;
            const std::string token = sql.substr(i, end - i);
            i = end;
            out.params.emplace_back(token, literalAt(expanded, j));
        } else {
            if (j >= expanded.size() || expanded[j] != c)
                return false;
            ++i;
            ++j;
        }
    }
    return j == expanded.size();
}

// Takes what was recorded since the last take, as statements.
inline std::vector<Statement> takeRecorded()
{
    std::vector<Statement> out;
    for (const auto& [sql, expanded] : Recorder::trace()) {
        Statement s;
        if (!parseStatement(sql, expanded, s))
            die("cannot line up the values of: " + sql.substr(0, 200));
        out.push_back(std::move(s));
    }
    Recorder::trace().clear();
    return out;
}

// ---- the raw replay ----

// Maps a recorded integer to the one of another call (ids, keys, times).
using Mapping = std::function<long long(long long)>;

// Integers inside a JSON array of integers, as id lists are bound, mapped.
inline std::string mapJsonList(const std::string& text, const Mapping& map)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (isdigit(static_cast<unsigned char>(c)) || (c == '-' && i + 1 < text.size() && isdigit(static_cast<unsigned char>(text[i + 1])))) {
            size_t end = i + 1;
            while (end < text.size() && isdigit(static_cast<unsigned char>(text[end])))
                ++end;
            out += std::to_string(map(std::strtoll(text.c_str() + i, nullptr, 10)));
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

inline bool isJsonIntList(const std::string& t)
{
    if (t.size() < 2 || t.front() != '[' || t.back() != ']')
        return false;
    return std::all_of(t.begin(), t.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)) || c == ',' || c == '-' || c == '[' || c == ']' || c == ' '; });
}

// A plain connection with the layer's settings and functions, statements
// prepared once per text.
class RawConnection {
public:
    // A text holding a value of the call itself (rare: most values are
    // bound) is prepared for each call from the text this gives.
    using TextMapping = std::function<std::string(const std::string&)>;

    explicit RawConnection(const std::string& folder)
    {
        if (sqlite3_open_v2((folder + "/main.db").c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            die("cannot open the database raw");
        sqlite3_busy_timeout(m_db, 30000);
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_exec(m_db, "PRAGMA foreign_keys = ON; PRAGMA synchronous = NORMAL; PRAGMA temp_store = FILE;",
                     nullptr, nullptr, nullptr);
        kmdb::registerSqlFunctions(m_db);
        kmdb::registerDbFunctions(m_db);
        // A count of kept groups decides as it runs whether they may be
        // summed (the library's own work); raw SQL knows they may.
        sqlite3_create_function_v2(
            m_db, "kmdb_kept_count", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
            [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 1); }, nullptr, nullptr, nullptr);
    }
    ~RawConnection()
    {
        for (auto& kv : m_prepared)
            sqlite3_finalize(kv.second);
        sqlite3_close_v2(m_db);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Prepares the statements ahead, as the library's cache holds them.
    void prepare(const std::vector<Statement>& statements, const TextMapping& textMap = nullptr)
    {
        for (const Statement& s : statements)
            if (!textMap || textMap(s.sql) == s.sql)
                statement(s.sql);
    }

    // Statements [from, to) with their integers mapped; false on an error.
    bool run(const std::vector<Statement>& statements, size_t from, size_t to, const Mapping& map,
             const TextMapping& textMap = nullptr)
    {
        for (size_t k = from; k < to; ++k) {
            const Statement& s = statements[k];
            std::string once;
            if (textMap && (once = textMap(s.sql)) == s.sql)
                once.clear();
            sqlite3_stmt* stmt = nullptr;
            if (once.empty())
                stmt = statement(s.sql);
            else if (sqlite3_prepare_v2(m_db, once.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
                stmt = nullptr;
            if (!stmt)
                return fail(s.sql);
            int plain = 0;
            for (const auto& [token, v] : s.params) {
                const int index = token == "?" ? ++plain
                                  : token[0] == '?' ? std::atoi(token.c_str() + 1)
                                                    : sqlite3_bind_parameter_index(stmt, token.c_str());
                plain = std::max(plain, index);
                switch (v.type) {
                case SQLITE_INTEGER:
                    sqlite3_bind_int64(stmt, index, map(v.i));
                    break;
                case SQLITE_FLOAT:
                    sqlite3_bind_double(stmt, index, v.d);
                    break;
                case SQLITE_TEXT: {
                    const std::string text = isJsonIntList(v.text) ? mapJsonList(v.text, map) : v.text;
                    sqlite3_bind_text(stmt, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                    break;
                }
                case SQLITE_BLOB:
                    sqlite3_bind_blob(stmt, index, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
                    break;
                default:
                    sqlite3_bind_null(stmt, index);
                }
            }
            int rc;
            while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
                for (int c = 0, n = sqlite3_column_count(stmt); c < n; ++c)
                    m_sink += sqlite3_column_type(stmt, c) == SQLITE_TEXT ? sqlite3_column_bytes(stmt, c)
                                                                          : sqlite3_column_int(stmt, c);
            if (once.empty()) {
                sqlite3_reset(stmt);
                sqlite3_clear_bindings(stmt);
            } else {
                sqlite3_finalize(stmt);
            }
            if (rc != SQLITE_DONE)
                return fail(s.sql);
        }
        return true;
    }
    bool run(const std::vector<Statement>& statements, const Mapping& map)
    {
        return run(statements, 0, statements.size(), map);
    }
    const std::string& error() const { return m_error; }
    void exec(const std::string& sql) { sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr); }

private:
    sqlite3_stmt* statement(const std::string& sql)
    {
        auto it = m_prepared.find(sql);
        if (it != m_prepared.end())
            return it->second;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            return nullptr;
        m_prepared.emplace(sql, stmt);
        return stmt;
    }
    bool fail(const std::string& sql)
    {
        m_error = sql.substr(0, 300) + ": " + sqlite3_errmsg(m_db);
        return false;
    }
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> m_prepared;
    std::string m_error;
    long long m_sink = 0;
};

// ---- recording calls ----

// The statements one call of the library runs, traced.
inline std::vector<Statement> record(const std::function<bool()>& call)
{
    Recorder::trace().clear();
    Recorder::on = true;
    const bool ok = call();
    Recorder::on = false;
    if (!ok)
        die("the recorded call failed");
    return takeRecorded();
}

// Opens the database anew with its connections traced, runs recordAll
// (which records calls), then opens it anew untraced for the measuring.
inline void withTracedDatabase(const std::function<void()>& recordAll)
{
    Recorder::install();
    const kmdb::DatabaseOptions options = kmdb::databaseOptions();
    kmdb::closeDatabase();
    if (kmdb::openDatabase(options) != 0)
        die("cannot reopen the bench database");
    recordAll();
    Recorder::uninstall();
    sqlite3_reset_auto_extension();
    kmdb::closeDatabase();
    if (kmdb::openDatabase(options) != 0)
        die("cannot reopen the bench database");
}

// The middle value of a few measurements.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace replay
