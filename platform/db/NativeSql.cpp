// Plain SQLite statements run on the thread's connection (executeNative),
// one at a time, so that transaction control is checked statement by
// statement: a DBtran's transaction is ended only by the DBtran, and a
// transaction begun as plain SQL that was rolled back under its thread is
// ended only by that thread. What a statement does is SQLite's own parse of
// it, as the connection's authorizer sees it while the statement is prepared.
#include "platform/db/Connection.h"
#include "platform/db/ConnectionState.h"
#include "platform/db/Database.h"
#include "platform/db/StatementUnit.h"

#include <vector>

namespace kmdb {

namespace {

enum class Control { None, Begin, Commit, Rollback };
enum class SavepointOp { None, Open, Release, RollbackTo };

// What a statement does, as SQLite's parse of it told the authorizer.
struct Parsed {
    Control control = Control::None;
    SavepointOp savepoint = SavepointOp::None;
    std::string name; // the savepoint's
    bool writes = false; // inserts, updates or deletes rows of tables
};

// The statement executeNative is preparing on this thread, if any: only
// those are looked at (a connection is used by its own thread only).
thread_local Parsed* t_parsing = nullptr;

int authorizeNative(void* arg, int action, const char* a, const char* b, const char* c, const char* d)
{
    if (Parsed* p = t_parsing) {
        if (action == SQLITE_TRANSACTION && a) {
            p->control = a[0] == 'B' ? Control::Begin : a[0] == 'C' ? Control::Commit : Control::Rollback;
        } else if (action == SQLITE_SAVEPOINT && a && b) {
            p->savepoint = a[0] == 'B' ? SavepointOp::Open : a[0] == 'R' && a[1] == 'E' ? SavepointOp::Release
                                                                                     : SavepointOp::RollbackTo;
            p->name = b;
        } else if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && a &&
                   sqlite3_strnicmp(a, "sqlite_", 7) != 0) {
            p->writes = true; // not the schema's own rows, which CREATE and DROP write whole or not at all
        }
    }
    noteSetupChange(*static_cast<Connection*>(arg), action, a, b, c);
    const Connection& conn = *static_cast<const Connection*>(arg);
    return conn.authorizer ? conn.authorizer(conn.authorizerArg, action, a, b, c, d) : SQLITE_OK;
}

// Prepares the statement at *next and moves *next past it; *stmt is null
// for blanks or a comment.
int prepareParsed(sqlite3* db, const char** next, sqlite3_stmt** stmt, Parsed* parsed)
{
    t_parsing = parsed;
    const int src = sqlite3_prepare_v2(db, *next, -1, stmt, next);
    t_parsing = nullptr;
    if (*stmt && sqlite3_stmt_isexplain(*stmt))
        *parsed = Parsed(); // shows what the statement would do, does none of it
    return src;
}

int refuseControl(const char* why)
{
    setLastError(DB_MISUSE, why);
    return DB_MISUSE;
}

int refuseInsideDBtran()
{
    return refuseControl("a DBtran's transaction is ended by its commitTran or rollbackTran, not by plain SQL");
}

// Whether a statement of the text from `from` on is transaction control, as
// far as its statements prepare before those ahead of them have run.
bool controlAhead(sqlite3* db, const char* from)
{
    while (*from) {
        Parsed parsed;
        sqlite3_stmt* stmt = nullptr;
        if (prepareParsed(db, &from, &stmt, &parsed) != SQLITE_OK)
            return false;
        sqlite3_finalize(stmt);
        if (parsed.control != Control::None)
            return true;
    }
    return false;
}

// A text run inside a DBtran runs inside a savepoint of the layer's own, so
// that a refusal undoes all of it. The caller's savepoints that the text
// opens are followed as SQLite names them: while one is left open the
// layer's stays open too (releasing it would release the caller's), and a
// RELEASE or ROLLBACK TO of one opened before the text ends the layer's, so
// the rest of the text is checked for transaction control before it runs.
// One name serves every text: SQLite finds the newest savepoint of a name,
// and one an earlier text left open is older.
const std::string kTextSavepoint = "SAVEPOINT kmdb_native_text";
const std::string kTextRelease = "RELEASE kmdb_native_text";
const std::string kTextUndo = "ROLLBACK TO kmdb_native_text";

class TextCover {
public:
    explicit TextCover(Connection& conn) : m_conn(conn), m_on(conn.txDepth > 0) {}
    TextCover(const TextCover&) = delete;
    TextCover& operator=(const TextCover&) = delete;

    // Before stmt runs, rest the text after it: 0, or the refusal (nothing
    // of the text left).
    int before(sqlite3_stmt* stmt, const Parsed& parsed, const char* rest)
    {
        if (!m_on)
            return DB_OK;
        if (parsed.control != Control::None)
            return refuse();
        if (reachesOutside(parsed)) {
            // What it ends cannot be undone: the refusal comes first.
            if (controlAhead(m_conn.db(), rest))
                return refuse();
            return DB_OK;
        }
        if (m_open || (sqlite3_stmt_readonly(stmt) && parsed.savepoint == SavepointOp::None))
            return DB_OK;
        const int rc = m_conn.execOne(kTextSavepoint);
        m_open = rc == DB_OK;
        return rc;
    }
    // After a savepoint statement ran.
    void after(const Parsed& parsed)
    {
        if (!m_on || parsed.savepoint == SavepointOp::None)
            return;
        if (parsed.savepoint == SavepointOp::Open) {
            m_inner.push_back(parsed.name);
            return;
        }
        const size_t at = innerAt(parsed.name);
        if (at == m_inner.size()) { // released or cancelled with one opened before the text
            m_open = false;
            m_inner.clear();
        } else {
            m_inner.resize(parsed.savepoint == SavepointOp::Release ? at : at + 1);
        }
    }
    // The text has run, or stopped at a failure: what it did stays in the
    // DBtran.
    void end()
    {
        if (open() && m_inner.empty())
            m_conn.execOne(kTextRelease);
    }

private:
    bool open() const { return m_open && m_conn.txDepth > 0 && !sqlite3_get_autocommit(m_conn.db()); }
    size_t innerAt(const std::string& name) const
    {
        for (size_t i = m_inner.size(); i-- > 0;)
            if (sqlite3_stricmp(m_inner[i].c_str(), name.c_str()) == 0)
                return i;
        return m_inner.size();
    }
    bool reachesOutside(const Parsed& parsed) const
    {
        return (parsed.savepoint == SavepointOp::Release || parsed.savepoint == SavepointOp::RollbackTo) &&
               innerAt(parsed.name) == m_inner.size();
    }
    int refuse()
    {
        const int code = refuseInsideDBtran();
        const std::string why = lastErrorDetail(code);
        if (open()) {
            m_conn.execOne(kTextUndo);
            m_conn.execOne(kTextRelease);
        }
        m_open = false;
        m_inner.clear();
        setLastError(code, why);
        return code;
    }

    Connection& m_conn;
    const bool m_on;
    bool m_open = false; // the layer's savepoint
    std::vector<std::string> m_inner; // the caller's opened inside it, oldest first
};

// Whether stmt may run now outside a DBtran; else its refusal (1003). A
// ROLLBACK or COMMIT ends a transaction that was rolled back under the
// thread; *skip is set when there is nothing left for it to do.
int checkControl(Connection& conn, sqlite3_stmt* stmt, Control control, bool* skip)
{
    *skip = false;
    if (conn.txDepth > 0 || !conn.nativeRolledBack)
        return DB_OK;
    if (control == Control::Rollback) {
        conn.nativeRolledBack = false;
        *skip = sqlite3_get_autocommit(conn.db()) != 0;
        return DB_OK;
    }
    if (control == Control::Commit) {
        conn.nativeRolledBack = false;
        return refuseControl("the transaction begun as plain SQL was rolled back: nothing of it was committed");
    }
    if (control == Control::Begin || !sqlite3_stmt_readonly(stmt))
        return conn.refuseRolledBackNative();
    return DB_OK;
}

int stepAll(Connection& conn, sqlite3_stmt* stmt, std::string* msg)
{
    int src;
    while ((src = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (src == SQLITE_DONE)
        return DB_OK;
    *msg = sqlite3_errmsg(conn.db());
    return conn.fail(src);
}

// A write statement runs as a unit of its own (StatementUnit), so that one
// failing part-way leaves none of its changes: SQLite keeps those made
// before a FAIL, and commits them outside a transaction.
int stepWrite(Connection& conn, sqlite3_stmt* stmt, std::string* msg)
{
    StatementUnit unit(conn, stmt);
    if (unit.rc() != DB_OK) {
        *msg = lastErrorDetail(unit.rc());
        return unit.rc();
    }
    const int code = unit.end(stepAll(conn, stmt, msg));
    if (code != DB_OK && msg->empty())
        *msg = lastErrorDetail(code); // the commit failed
    return code;
}

// Runs one prepared statement of the text; 0 or a result code.
int runOne(Connection& conn, TextCover& cover, sqlite3_stmt* stmt, const Parsed& parsed, const char* rest,
           std::string* msg)
{
    bool skip = false;
    int code = checkControl(conn, stmt, parsed.control, &skip);
    if (code == DB_OK)
        code = cover.before(stmt, parsed, rest);
    if (code != DB_OK) {
        *msg = lastErrorDetail(code);
        return code;
    }
    if (!skip) {
        code = parsed.writes ? stepWrite(conn, stmt, msg) : stepAll(conn, stmt, msg);
        if (code != DB_OK)
            setLastError(code, *msg);
    }
    // A ROLLBACK or COMMIT ends the transaction, failed or not.
    if (parsed.control == Control::Rollback || parsed.control == Control::Commit)
        conn.nativeRolledBack = false;
    if (code == DB_OK)
        cover.after(parsed);
    return code;
}

// Runs the statements of sql in order up to the first failure, as
// sqlite3_exec would; 0 or a result code, with SQLite's text in *msg.
int runStatements(Connection& conn, const std::string& sql, std::string* msg)
{
    sqlite3* db = conn.db();
    TextCover cover(conn);
    const char* next = sql.c_str();
    int code = DB_OK;
    while (code == DB_OK && *next) {
        Parsed parsed;
        sqlite3_stmt* stmt = nullptr;
        const int src = prepareParsed(db, &next, &stmt, &parsed);
        if (src != SQLITE_OK) {
            *msg = sqlite3_errmsg(db);
            code = conn.fail(src);
            setLastError(code, *msg);
            break;
        }
        if (!stmt)
            continue; // blanks or a comment
        code = runOne(conn, cover, stmt, parsed, next, msg);
        sqlite3_finalize(stmt);
        conn.nativeOpen = conn.txDepth == 0 && !sqlite3_get_autocommit(db);
    }
    cover.end();
    return code;
}

} // namespace

void watchNativeStatements(Connection& conn) { sqlite3_set_authorizer(conn.db(), authorizeNative, &conn); }

void setAuthorizer(Connection& conn, Authorizer fn, void* arg)
{
    conn.authorizer = fn;
    conn.authorizerArg = arg;
}

int executeNative(const std::string& sql, std::string* error)
{
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = threadConnection(&rc);
    if (!conn)
        return rc;
    std::string msg;
    int code = DB_OK;
    {
        WriteScope write(*conn, true, true);
        if (write.rc != DB_OK)
            return write.rc;
        // The failure is mapped before the lock goes on: the writes waiting
        // in line may run on this connection then.
        code = runStatements(*conn, sql, &msg);
    }
    if (code != DB_OK && error)
        *error = msg;
    return code;
}

} // namespace kmdb
