// Plain SQLite statements run on the thread's connection (executeNative),
// one at a time, so that transaction control is checked statement by
// statement: a DBtran's transaction is ended only by the DBtran, and a
// transaction begun as plain SQL that was rolled back under its thread is
// ended only by that thread. What a statement does is SQLite's own parse of
// it, as the connection's authorizer sees it while the statement is prepared.
// A text is read whole before its first statement runs (NativeRefusals.h),
// so that a refused text runs none of its statements; each statement is
// checked again as it comes.
#include "platform/db/Connection.h"
#include "platform/db/ConnectionState.h"
#include "platform/db/Database.h"
#include "platform/db/NativeRefusals.h"
#include "platform/db/StatementUnit.h"

#include <string>
#include <vector>

namespace kmdb {

namespace {

// The statement executeNative is preparing on this thread, if any: only
// those are looked at (a connection is used by its own thread only).
thread_local ParsedStatement* t_parsing = nullptr;

int authorizeNative(void* arg, int action, const char* a, const char* b, const char* c, const char* d)
{
    if (ParsedStatement* p = t_parsing)
        noteParse(*p, action, a, b);
    noteSetupChange(*static_cast<Connection*>(arg), action, a, b, c);
    const Connection& conn = *static_cast<const Connection*>(arg);
    return conn.authorizer ? conn.authorizer(conn.authorizerArg, action, a, b, c, d) : SQLITE_OK;
}

// Prepares the statement at *next and moves *next past it; *stmt is null
// for blanks or a comment.
int prepareParsed(sqlite3* db, const char** next, sqlite3_stmt** stmt, ParsedStatement* parsed)
{
    t_parsing = parsed;
    const int src = sqlite3_prepare_v2(db, *next, -1, stmt, next);
    t_parsing = nullptr;
    if (*stmt && sqlite3_stmt_isexplain(*stmt))
        *parsed = ParsedStatement(); // shows what the statement would do, does none of it
    return src;
}

// A text run inside a DBtran runs inside a savepoint of the layer's own, so
// that a refusal undoes all of it. The caller's savepoints are followed on
// the connection as SQLite names them: while one the text opened is left
// open the layer's stays open too (releasing it would release the
// caller's), and a RELEASE or ROLLBACK TO of one opened before the text ends
// the layer's, which is why the whole text is read for what would be
// refused before it runs. One name serves every text: SQLite finds the
// newest savepoint of a name, and one an earlier text left open is older.
const std::string kTextSavepoint = "SAVEPOINT kmdb_native_text";
const std::string kTextRelease = "RELEASE kmdb_native_text";
const std::string kTextUndo = "ROLLBACK TO kmdb_native_text";

class TextCover {
public:
    explicit TextCover(Connection& conn) : m_conn(conn), m_on(conn.txDepth > 0) {}
    TextCover(const TextCover&) = delete;
    TextCover& operator=(const TextCover&) = delete;

    // Before stmt runs: 0, or the refusal (inside a DBtran, nothing of the
    // text left).
    int before(sqlite3_stmt* stmt, const ParsedStatement& parsed)
    {
        if (!m_on)
            return layersName(parsed) ? refuseNative(kLayersSavepointName) : DB_OK;
        if (const char* why = refusalInside(parsed, m_conn.nativeSavepoints, m_conn.txDepth))
            return refuse(why);
        if (reachesOutside(parsed))
            return DB_OK; // what it ends cannot be undone: the whole text was read before it ran
        if (m_open || (sqlite3_stmt_readonly(stmt) && parsed.savepoint == SavepointOp::None))
            return DB_OK;
        const int rc = m_conn.execOne(kTextSavepoint);
        m_open = rc == DB_OK;
        m_mark = m_conn.nativeSavepoints.size();
        return rc;
    }
    // After a savepoint statement ran.
    void after(const ParsedStatement& parsed)
    {
        if (!m_on || parsed.savepoint == SavepointOp::None)
            return;
        if (reachesOutside(parsed)) // released or cancelled with one opened before the text
            m_open = false;
        followSavepoints(m_conn.nativeSavepoints, parsed, m_conn.txDepth);
    }
    // The text has run, or stopped at a failure: what it did stays in the
    // DBtran.
    void end()
    {
        if (open() && m_conn.nativeSavepoints.size() == m_mark)
            m_conn.execOne(kTextRelease);
    }

private:
    bool open() const { return m_open && m_conn.txDepth > 0 && !sqlite3_get_autocommit(m_conn.db()); }
    // Whether a RELEASE or ROLLBACK TO ends a savepoint the text did not open.
    bool reachesOutside(const ParsedStatement& parsed) const
    {
        if (!endsSavepoint(parsed))
            return false;
        const size_t at = newestNamed(m_conn.nativeSavepoints, parsed.name);
        return !m_open || at < m_mark || at == m_conn.nativeSavepoints.size();
    }
    int refuse(const char* why)
    {
        if (open()) {
            m_conn.execOne(kTextUndo);
            m_conn.execOne(kTextRelease);
            if (m_conn.nativeSavepoints.size() > m_mark)
                m_conn.nativeSavepoints.resize(m_mark); // went with the layer's
        }
        m_open = false;
        return refuseNative(why);
    }

    Connection& m_conn;
    const bool m_on;
    bool m_open = false; // the layer's savepoint
    size_t m_mark = 0;   // the caller's savepoints opened before it
};

// Whether stmt may run now outside a DBtran; else its refusal (1003). A
// ROLLBACK or COMMIT ends a transaction that was rolled back under the
// thread; *skip is set when there is nothing left for it to do.
int checkControl(Connection& conn, sqlite3_stmt* stmt, NativeControl control, bool* skip)
{
    *skip = false;
    if (conn.txDepth > 0 || !conn.nativeRolledBack)
        return DB_OK;
    if (control == NativeControl::Rollback) {
        conn.nativeRolledBack = false;
        *skip = sqlite3_get_autocommit(conn.db()) != 0;
        return DB_OK;
    }
    if (control == NativeControl::Commit) {
        conn.nativeRolledBack = false;
        return refuseNative("the transaction begun as plain SQL was rolled back: nothing of it was committed");
    }
    if (control == NativeControl::Begin || !sqlite3_stmt_readonly(stmt))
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
int runOne(Connection& conn, TextCover& cover, sqlite3_stmt* stmt, const ParsedStatement& parsed, std::string* msg)
{
    bool skip = false;
    int code = checkControl(conn, stmt, parsed.control, &skip);
    if (code == DB_OK)
        code = cover.before(stmt, parsed);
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
    if (parsed.control == NativeControl::Rollback || parsed.control == NativeControl::Commit)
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
    int code = refuseTextAhead(conn, sql.c_str());
    if (code != DB_OK) {
        *msg = lastErrorDetail(code);
        return code;
    }
    TextCover cover(conn);
    const char* next = sql.c_str();
    while (code == DB_OK && *next) {
        ParsedStatement parsed;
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
        code = runOne(conn, cover, stmt, parsed, msg);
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
