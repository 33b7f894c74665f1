#include "platform/db/tsql/Runner.h"

#include "platform/db/KeptCounts.h"

#include "platform/db/CachedStatement.h"
#include "platform/db/Connection.h"
#include "platform/db/RowCodec.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace kmdb::tsql {

namespace {

std::string lower(const std::string& s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

int statementError(const std::string& why)
{
    setLastError(DB_STATEMENT, why);
    return DB_STATEMENT;
}

// The adapted statements of programs, kept on the thread: a program's texts
// never change, and its id is never reused, so a batch or procedure body
// that runs again adapts nothing.
struct AdaptedKey {
    uint64_t program;
    const void* origin;
    bool operator==(const AdaptedKey& o) const { return program == o.program && origin == o.origin; }
};
struct AdaptedKeyHash {
    size_t operator()(const AdaptedKey& k) const
    {
        return std::hash<uint64_t>()(k.program) ^ std::hash<const void*>()(k.origin);
    }
};
constexpr size_t kKeptAdaptations = 4096;
thread_local std::unordered_map<AdaptedKey, AdaptedSql, AdaptedKeyHash> t_adapted;

// Where a statement comes from: a node's text as written (0), as an
// expression to evaluate (1), or as an IF's condition (2). Strings lie
// further apart than that, so the three never meet.
const void* origin(const std::string& text, int form) { return reinterpret_cast<const char*>(&text) + form; }

VarType typeOfValue(const SqlLiteral& v)
{
    VarType t;
    t.kind = v.kind == SqlLiteral::Integer ? VarType::Integer
           : v.kind == SqlLiteral::Real    ? VarType::Real
           : v.kind == SqlLiteral::Text    ? VarType::VarText
                                           : VarType::Other;
    return t;
}

} // namespace

Runner::Runner(std::shared_ptr<const Program> program, std::shared_ptr<Connection> conn)
    : m_program(std::move(program)), m_conn(std::move(conn))
{
    m_identity.kind = SqlLiteral::Null;
    m_stack.push_back({&m_program->root.children, 0});
}

Runner::~Runner()
{
    if (m_unitLevel > 0 && !m_conn->inherited()) // a forked child leaves its parent's as it is
        endUnit(false);
}

void Runner::setInput(const std::string& name, const SqlLiteral& value)
{
    m_vars[lower(name)] = Variable{typeOfValue(value), value};
}

Runner::Variable* Runner::find(const std::string& name)
{
    auto it = m_vars.find(lower(name));
    return it == m_vars.end() ? nullptr : &it->second;
}

int Runner::start(sqlite3_stmt** rows, std::string* key)
{
    *rows = nullptr;
    if (!m_program->error.empty())
        return statementError(m_program->error);
    if (m_program->writes) {
        // All the batch's writes or none, inside the caller's transaction
        // when there is one.
        m_unitId = m_conn->nextTranId++;
        const int rc = m_conn->beginLevel(m_unitId);
        if (rc != DB_OK)
            return rc;
        m_unitLevel = m_conn->txDepth;
    }
    const int rc = run(rows, key);
    if (rc != DB_OK)
        endUnit(false);
    return rc;
}

int Runner::finish(long long rowsRead)
{
    if (m_finished)
        return DB_OK;
    m_finished = true;
    m_rowcount = rowsRead;
    int rc = run(nullptr, nullptr);
    const int ended = endUnit(rc == DB_OK);
    return rc != DB_OK ? rc : ended;
}

void Runner::leaveUnitToOwner()
{
    if (m_unitLevel > 0 && !m_conn->inherited())
        m_conn->requestRollback(m_unitLevel, m_unitId);
    m_unitLevel = 0;
}

int Runner::endUnit(bool commit)
{
    if (m_unitLevel == 0)
        return DB_OK;
    const int level = m_unitLevel;
    m_unitLevel = 0;
    // An outer rollback, or the database itself, may have ended it already.
    if (!m_conn->transactionIntact() || static_cast<size_t>(level) > m_conn->levelOwners.size() ||
        m_conn->levelOwners[static_cast<size_t>(level) - 1] != m_unitId)
        return commit ? DB_MISUSE : DB_OK;
    return m_conn->endLevel(level, commit);
}

int Runner::run(sqlite3_stmt** rows, std::string* key)
{
    while (!m_stack.empty()) {
        Frame& f = m_stack.back();
        if (f.next >= f.list->size()) {
            m_stack.pop_back();
            continue;
        }
        const Node& n = (*f.list)[f.next++];
        const int rc = step(n, rows, key);
        if (rc != DB_OK)
            return rc;
        if (rows && *rows)
            return DB_OK; // the cursor reads the rows; the rest waits for finish
    }
    return DB_OK;
}

int Runner::step(const Node& n, sqlite3_stmt** rows, std::string* key)
{
    switch (n.kind) {
    case Node::Block:
        m_stack.push_back({&n.children, 0});
        return DB_OK;
    case Node::Declare:
        for (size_t i = 0; i < n.names.size(); ++i) {
            Variable v{n.types[i], SqlLiteral()};
            v.value.kind = SqlLiteral::Null;
            m_vars[lower(n.names[i])] = v;
            if (!n.exprs[i].empty()) {
                SqlLiteral value;
                int rc = evaluate(n.exprs[i], origin(n.exprs[i], 1), value);
                if (rc == DB_OK)
                    rc = assign(n.names[i], value);
                if (rc != DB_OK)
                    return rc;
            }
        }
        return DB_OK;
    case Node::Set: {
        SqlLiteral value;
        int rc = evaluate(n.sql, origin(n.sql, 1), value);
        if (rc == DB_OK)
            rc = assign(n.names[0], value);
        m_rowcount = 1;
        return rc;
    }
    case Node::SelectAssign:
        return drain(n.sql, &n);
    case Node::If: {
        SqlLiteral truth;
        const int rc = evaluate("CASE WHEN " + n.sql + " THEN 1 ELSE 0 END", origin(n.sql, 2), truth);
        if (rc != DB_OK)
            return rc;
        if (truth.kind == SqlLiteral::Integer && truth.i == 1)
            m_stack.push_back({&n.children[0].children, 0});
        else if (n.children.size() > 1)
            m_stack.push_back({&n.children[1].children, 0});
        return DB_OK;
    }
    case Node::Return:
        m_stack.clear();
        return DB_OK;
    case Node::Option:
        m_rowcount = 0;
        return DB_OK;
    case Node::Query:
        if (rows && !m_resultGiven) {
            m_resultGiven = true;
            return prepare(n.sql, origin(n.sql, 0), rows, key, &m_result);
        }
        return drain(n.sql, nullptr);
    case Node::Dml:
        return runDml(n);
    }
    return DB_OK;
}

const AdaptedSql& Runner::adapted(const std::string& tsql, const void* from, AdaptedSql& scratch)
{
    const AdaptedKey k{m_program->id, from};
    auto it = t_adapted.find(k);
    if (it != t_adapted.end())
        return it->second;
    bool textOnly = true;
    scratch = adaptTSql(tsql, AdaptOptions(), textOnly);
    if (!textOnly || !scratch.error.empty())
        return scratch;
    if (t_adapted.size() >= kKeptAdaptations)
        t_adapted.clear();
    return t_adapted.emplace(k, scratch).first->second;
}

// Prepares one statement with its literals and the variables it names bound;
// a count in its plain form when asked.
int Runner::prepare(const std::string& tsql, const void* from, sqlite3_stmt** stmt, std::string* key,
                    Prepared* what, bool plain)
{
    *stmt = nullptr;
    AdaptedSql scratch;
    const AdaptedSql& a = adapted(tsql, from, scratch);
    if (!a.error.empty())
        return statementError(a.error);
    // A count the schema keeps is summed from its groups.
    const std::string* kept = plain ? nullptr : keptCountSql(*m_conn, a.sql);
    if (what)
        *what = Prepared{&tsql, from, kept != nullptr};
    const std::string& sql = kept ? *kept : a.sql;
    int rc = m_conn->checkout(sql, stmt);
    if (rc != DB_OK)
        return rc;
    if (!a.variables.empty())
        sqlite3_clear_bindings(*stmt);
    int src = bindLiterals(*stmt, 1, a.literals);
    const int first = 1 + static_cast<int>(a.literals.size());
    for (size_t v = 0; src == SQLITE_OK && v < a.variables.size(); ++v) {
        const std::string name = lower(a.variables[v]);
        SqlLiteral value;
        if (name == "@@rowcount") {
            value.i = m_rowcount;
        } else if (name == "@@error") {
            value.i = 0; // a failing statement ends the batch
        } else if (name == "@@identity") {
            value = m_identity;
        } else if (const Variable* var = find(name)) {
            value = var->value;
        } else {
            m_conn->checkin(sql, *stmt);
            *stmt = nullptr;
            return statementError("Must declare the scalar variable \"" + a.variables[v] + "\".");
        }
        src = bindLiteral(*stmt, first + static_cast<int>(v), value);
    }
    if (src != SQLITE_OK) {
        rc = m_conn->fail(src);
        m_conn->checkin(sql, *stmt);
        *stmt = nullptr;
        return rc;
    }
    if (key)
        *key = sql;
    return DB_OK;
}

int Runner::stepResult(sqlite3_stmt** rows, std::string* key)
{
    const Prepared what = m_result;
    m_result = Prepared();
    return firstStep(what, rows, key);
}

int Runner::firstStep(const Prepared& what, sqlite3_stmt** stmt, std::string* key)
{
    const int src = sqlite3_step(*stmt);
    if (src == SQLITE_ROW)
        return DB_OK;
    if (src == SQLITE_DONE)
        return DB_NO_DATA;
    return what.tsql && (what.kept || isCount(*key)) ? countAgain(what, src, stmt, key) : m_conn->fail(src);
}

// A count whose statement failed as another program changed the schema.
// SQLite prepares a statement again as the schema now is, but gives up after
// a few rounds (SQLITE_MAX_SCHEMA_RETRY, each reading the whole schema) when
// it changes faster: the statement runs again in a snapshot held open, so
// the schema it is prepared on is the one it runs on. A kept form whose table
// is gone cannot be prepared at all, and one may fail to decide: the plain
// form answers, as SELECT COUNT(*) would, its failure included.
int Runner::countAgain(const Prepared& what, int src, sqlite3_stmt** stmt, std::string* key)
{
    static const std::string kSnapshot = "PRAGMA main.schema_version";
    std::optional<CachedStatement> snapshot; // let go as this returns
    bool plain = !what.kept;
    for (;;) {
        const int primary = src & 0xff;
        if (primary == SQLITE_SCHEMA && !snapshot) {
            snapshot.emplace(*m_conn, kSnapshot);
            if (snapshot->rc() != DB_OK)
                return snapshot->rc();
            const int held = sqlite3_step(snapshot->get());
            if (held != SQLITE_ROW)
                return m_conn->fail(held);
            sqlite3_reset(*stmt);
        } else if (!plain && (primary == SQLITE_ERROR || primary == SQLITE_SCHEMA)) {
            plain = true;
            m_conn->checkin(*key, *stmt);
            const int rc = prepare(*what.tsql, what.origin, stmt, key, nullptr, true);
            if (rc != DB_OK)
                return rc;
        } else {
            // The error is read before the snapshot is let go, which resets it.
            return m_conn->fail(src);
        }
        src = sqlite3_step(*stmt);
        if (src == SQLITE_ROW)
            return DB_OK;
        if (src == SQLITE_DONE)
            return DB_NO_DATA;
    }
}

int Runner::evaluate(const std::string& expr, const void* from, SqlLiteral& value)
{
    sqlite3_stmt* stmt = nullptr;
    std::string key;
    int rc = prepare("SELECT " + expr, from, &stmt, &key);
    if (rc != DB_OK)
        return rc;
    const int src = sqlite3_step(stmt);
    if (src == SQLITE_ROW)
        value = columnValue(stmt, 0);
    else if (src == SQLITE_DONE)
        value.kind = SqlLiteral::Null;
    else
        rc = m_conn->fail(src);
    m_conn->checkin(key, stmt);
    return rc;
}

int Runner::assign(const std::string& name, SqlLiteral value)
{
    Variable* var = find(name);
    if (!var)
        return statementError("Must declare the scalar variable \"" + name + "\".");
    std::string why;
    if (!convertTo(var->type, value, why))
        return statementError(why);
    var->value = std::move(value);
    return DB_OK;
}

// Runs a statement to its end: its rows counted, or assigned to the node's
// variables (the last row wins; no row leaves them as they were).
int Runner::drain(const std::string& tsql, const Node* assignTo)
{
    sqlite3_stmt* stmt = nullptr;
    std::string key;
    Prepared what;
    int rc = prepare(tsql, origin(tsql, 0), &stmt, &key, &what);
    if (rc != DB_OK)
        return rc;
    long long count = 0;
    for (rc = firstStep(what, &stmt, &key); rc == DB_OK; rc = nextStep(stmt)) {
        ++count;
        if (!assignTo)
            continue;
        const int columns = sqlite3_column_count(stmt);
        for (size_t i = 0; i < assignTo->names.size() && rc == DB_OK; ++i)
            rc = assign(assignTo->names[i],
                        static_cast<int>(i) < columns ? columnValue(stmt, static_cast<int>(i)) : SqlLiteral());
        if (rc != DB_OK)
            break;
    }
    m_conn->checkin(key, stmt);
    m_rowcount = count;
    return rc == DB_NO_DATA ? DB_OK : rc;
}

int Runner::nextStep(sqlite3_stmt* stmt)
{
    const int src = sqlite3_step(stmt);
    return src == SQLITE_ROW ? DB_OK : src == SQLITE_DONE ? DB_NO_DATA : m_conn->fail(src);
}

int Runner::runDml(const Node& n)
{
    sqlite3_stmt* stmt = nullptr;
    std::string key;
    int rc = prepare(n.sql, origin(n.sql, 0), &stmt, &key);
    if (rc != DB_OK)
        return rc;
    int src;
    while ((src = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (src != SQLITE_DONE)
        rc = m_conn->fail(src);
    m_conn->checkin(key, stmt);
    if (rc != DB_OK)
        return rc;
    m_rowcount = sqlite3_changes(m_conn->db());
    if (!n.target.empty() && m_rowcount > 0)
        noteIdentity(n.target);
    return DB_OK;
}

// @@IDENTITY after an insert: the identity this insert gave, or NULL when
// the table has none.
void Runner::noteIdentity(const std::string& table)
{
    m_identity = SqlLiteral();
    m_identity.kind = SqlLiteral::Null;
    sqlite3* db = m_conn->db();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT last FROM kmdb_identity WHERE name = ?1 COLLATE NOCASE", -1, &stmt, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            m_identity = columnValue(stmt, 0);
            sqlite3_finalize(stmt);
            return;
        }
    }
    sqlite3_finalize(stmt);
    stmt = nullptr;
    // A key column that is the row id keeps its counter in sqlite_sequence.
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_sequence WHERE name = ?1 COLLATE NOCASE", -1, &stmt, nullptr) ==
        SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            m_identity = SqlLiteral();
            m_identity.i = sqlite3_last_insert_rowid(db);
        }
    }
    sqlite3_finalize(stmt);
}

} // namespace kmdb::tsql
