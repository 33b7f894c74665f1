/*
 * Looks up stored procedures by name and turns each one into a shared ProcedureDef. The params,
 * body and kind come from KMDBProcedure. A definition is either a native function registered in
 * this process or a T-SQL program parsed from the body. Two caches sit in front of the parse. One
 * is process-wide, keyed by name and kind, guarded by g_procMutex, and reused while the body and
 * parameter text are unchanged. The other is per connection, keyed by name, and trusted while the
 * catalogue stamp and schema version match. NativeCall::query lets a native body run adapted T-SQL
 * on the caller's connection.
 */
#include "platform/db/Procedures.h"

#include "platform/db/CachedStatement.h"
#include "platform/db/RowCodec.h"
#include "platform/db/StatementUnit.h"
#include "platform/db/tsql/Runner.h"
#include "platform/process/ForkHold.h"

#include <mutex>
#include <optional>
#include <strings.h>
#include <unordered_map>

namespace kmdb {

namespace {

std::mutex g_procMutex;
// The comma expression registers g_procMutex with holdAcrossFork at rank Procedures during static
// initialisation; the bool only gives that call a place to run.
const bool g_proceduresHeld = (holdAcrossFork(ForkHold{ForkRank::Procedures, &g_procMutex}), true);
std::unordered_map<std::string, std::shared_ptr<const ProcedureDef>>& procedureCache()
{
    // The cache is allocated once and never freed, so it stays usable even after other statics
    // have been destroyed; the same holds for the native list below.
    static auto* cache = new std::unordered_map<std::string, std::shared_ptr<const ProcedureDef>>();
    return *cache;
}

std::vector<NativeEntry>& natives()
{
    static auto* list = new std::vector<NativeEntry>();
    return *list;
}

// The caller must hold g_procMutex. The match ignores case, and because registration only appends,
// the earliest entry of a repeated name is the one found.
const NativeEntry* findNative(const std::string& name)
{
    for (const NativeEntry& e : natives())
        if (strcasecmp(e.name.c_str(), name.c_str()) == 0)
            return &e;
    return nullptr;
}

// Splits on commas, trims spaces and tabs, and adds a leading @ where one is missing, so "x, @y,"
// gives {"@x", "@y"}. Empty pieces are skipped, so "" gives no names. Each whole piece is kept, so
// anything after the name stays in it.
std::vector<std::string> paramNames(const std::string& params)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= params.size()) {
        size_t comma = params.find(',', start);
        if (comma == std::string::npos)
            comma = params.size();
        std::string name = params.substr(start, comma - start);
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        if (!name.empty())
            names.push_back(name[0] == '@' ? name : "@" + name);
        start = comma + 1;
    }
    return names;
}

// A "native" kind, compared without case, whose name has no registered entry gets a program
// carrying an error instead of a parse of its body. Every other kind has its body parsed as a
// T-SQL batch.
std::shared_ptr<const ProcedureDef> parse(const std::string& params, const std::string& body, const std::string& kind,
                                          const std::string& name)
{
    auto def = std::make_shared<ProcedureDef>();
    def->body = body;
    def->paramText = params;
    def->params = paramNames(params);
    if (strcasecmp(kind.c_str(), "native") == 0) {
        std::lock_guard<std::mutex> lock(g_procMutex);
        if (const NativeEntry* e = findNative(name)) {
            def->native = e->fn;
            def->nativeWrites = e->writes;
        }
    }
    if (!def->native) {
        auto program = std::make_shared<tsql::Program>();
        if (strcasecmp(kind.c_str(), "native") == 0)
            program->error = "The native body of procedure '" + name + "' is not in this process.";
        def->program = program->error.empty() ? tsql::parseBatch(body) : program;
    }
    return def;
}

} // namespace

// Always returns true; registering a name again appends another entry that findNative never
// reaches.
bool registerNativeProcedure(const std::string& name, const std::string& params, NativeProcedure fn, bool writes,
                             long long number)
{
    std::lock_guard<std::mutex> lock(g_procMutex);
    natives().push_back(NativeEntry{name, params, fn, writes, number});
    return true;
}

std::vector<NativeEntry> nativeProcedures()
{
    std::lock_guard<std::mutex> lock(g_procMutex);
    // Returns a copy taken under the lock, so the caller can walk it without holding g_procMutex.
    return natives();
}

const SqlLiteral* NativeCall::input(const std::string& name) const
{
    // Both the lookup name and the stored names are compared with a leading @ and without case.
    // Only the first min(names, inputs) pairs are searched.
    const std::string want = name.empty() || name[0] == '@' ? name : "@" + name;
    for (size_t i = 0; i < names.size() && i < inputs.size(); ++i)
        if (strcasecmp(names[i].c_str(), want.c_str()) == 0)
            return &inputs[i];
    return nullptr;
}

int NativeCall::query(const std::string& tsql, const std::vector<std::pair<std::string, SqlLiteral>>& args,
                      std::vector<LiteralRow>* out)
{
    const AdaptedSql a = adaptTSql(tsql);
    if (!a.error.empty()) {
        setLastError(DB_STATEMENT, a.error);
        return DB_STATEMENT;
    }
    CachedStatement statement(conn, a.sql);
    int rc = statement.rc();
    if (rc != DB_OK)
        return rc;
    sqlite3_stmt* stmt = statement.get();
    // The statement is cached and reused, so old bindings are cleared first. Literals take slots
    // 1..n and variables follow: with 2 literals and variables [@a], @a binds at slot 3. A
    // variable with no matching arg stays NULL.
    sqlite3_clear_bindings(stmt);
    int src = bindLiterals(stmt, 1, a.literals);
    const int first = 1 + static_cast<int>(a.literals.size());
    for (size_t v = 0; src == SQLITE_OK && v < a.variables.size(); ++v)
        for (const auto& arg : args)
            if (strcasecmp(arg.first.c_str(), a.variables[v].c_str()) == 0) {
                src = bindLiteral(stmt, first + static_cast<int>(v), arg.second);
                break;
            }
    if (src == SQLITE_OK) {
        // Only a statement that writes takes the write scope and a StatementUnit, so a failed
        // write leaves none of its changes.
        const bool writes = !sqlite3_stmt_readonly(stmt);
        WriteScope write(conn, writes);
        rc = write.rc;
        std::optional<StatementUnit> unit; // a write that fails leaves nothing
        if (rc == DB_OK && writes)
            rc = unit.emplace(conn, stmt).rc();
        while (rc == DB_OK && (src = sqlite3_step(stmt)) == SQLITE_ROW)
            if (out) {
                LiteralRow row;
                for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                    row.push_back(tsql::columnValue(stmt, i));
                out->push_back(std::move(row));
            }
        if (rc == DB_OK && src != SQLITE_DONE)
            rc = conn.fail(src);
        statement.release();
        if (unit)
            rc = unit->end(rc);
    } else {
        rc = conn.fail(src);
    }
    return rc;
}

namespace {

// The catalogue's stamp and the schema's version now; false when they
// cannot be read (a catalogue without its stamp).
bool catalogStamp(Connection& conn, long long& catalog, long long& schema)
{
    static const std::string sql =
        "SELECT c.version, s.schema_version FROM kmdb_catalog c, pragma_schema_version s WHERE c.id = 1";
    sqlite3_stmt* stmt = nullptr;
    if (conn.checkout(sql, &stmt) != DB_OK)
        return false;
    const bool read = sqlite3_step(stmt) == SQLITE_ROW;
    if (read) {
        catalog = sqlite3_column_int64(stmt, 0);
        schema = sqlite3_column_int64(stmt, 1);
    }
    conn.checkin(sql, stmt);
    return read;
}

} // namespace

int findProcedure(Connection& conn, const std::string& name, std::shared_ptr<const ProcedureDef>* def)
{
    // A body read before stands while the catalogue's stamp (read first, so
    // a body is never older than its stamp) and the schema stay as they were.
    long long catalog = -1, schema = -1;
    const bool stamped = catalogStamp(conn, catalog, schema);
    if (stamped) {
        auto kept = conn.procedures.find(name);
        if (kept != conn.procedures.end() && kept->second.catalog == catalog && kept->second.schema == schema) {
            *def = kept->second.def;
            return DB_OK;
        }
    }
    // The body and its parameter names live in the database.
    def->reset();
    static const std::string lookup = "SELECT params, body, kind FROM KMDBProcedure WHERE name = ?1";
    CachedStatement statement(conn, lookup);
    int rc = statement.rc();
    if (rc != DB_OK)
        return rc;
    sqlite3_stmt* stmt = statement.get();
    std::string params, body, kind;
    int src = sqlite3_bind_text(stmt, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    if (src == SQLITE_OK)
        src = sqlite3_step(stmt);
    if (src == SQLITE_ROW) {
        auto text = [&](int i) {
            const unsigned char* t = sqlite3_column_text(stmt, i);
            return std::string(t ? reinterpret_cast<const char*>(t) : "");
        };
        params = text(0);
        body = text(1);
        kind = text(2);
    } else if (src == SQLITE_DONE) {
        rc = DB_STATEMENT;
        setLastError(DB_STATEMENT, "Could not find stored procedure '" + name + "'.");
    } else {
        rc = conn.fail(src);
    }
    statement.release();
    if (rc != DB_OK)
        return rc;

    // The \x01 separator keeps the same name under different kinds apart. An entry is reused only
    // when both the body and the parameter text match exactly; otherwise it is parsed again and
    // replaced.
    const std::string key = name + '\x01' + kind;
    {
        std::lock_guard<std::mutex> lock(g_procMutex);
        auto& cache = procedureCache();
        auto it = cache.find(key);
        if (it != cache.end() && it->second->body == body && it->second->paramText == params)
            *def = it->second;
    }
    if (!*def) {
        // Parsing happens outside the lock because parse itself locks g_procMutex for native
        // lookups, and std::mutex is not recursive.
        std::shared_ptr<const ProcedureDef> fresh = parse(params, body, kind, name);
        std::lock_guard<std::mutex> lock(g_procMutex);
        procedureCache()[key] = fresh;
        *def = std::move(fresh);
    }
    if (stamped) {
        // The per-connection map is bounded by emptying it completely once it reaches 1024 names.
        if (conn.procedures.size() >= 1024)
            conn.procedures.clear();
        // Kept only when a stamp was read; without one there is nothing to check the entry against
        // later.
        conn.procedures[name] = KeptProcedure{*def, catalog, schema};
    }
    return DB_OK;
}

int procedureNameByNumber(Connection& conn, long long number, std::string* name)
{
    static const std::string lookup = "SELECT name FROM KMDBProcedure WHERE number = ?1";
    CachedStatement statement(conn, lookup);
    int rc = statement.rc();
    if (rc != DB_OK)
        return rc;
    sqlite3_stmt* stmt = statement.get();
    sqlite3_bind_int64(stmt, 1, number);
    const int src = sqlite3_step(stmt);
    // A missing number reports DB_STATEMENT with the number in the message, in the same way
    // findProcedure reports a missing name.
    if (src == SQLITE_ROW) {
        *name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    } else if (src == SQLITE_DONE) {
        rc = DB_STATEMENT;
        setLastError(DB_STATEMENT, "Could not find stored procedure number " + std::to_string(number) + ".");
    } else {
        rc = conn.fail(src);
    }
    return rc;
}

} // namespace kmdb
