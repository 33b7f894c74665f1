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

#include <cstring>
#include <string>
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

const char* const kEndedByDBtran =
    "a DBtran's transaction is ended by its commitTran or rollbackTran, not by plain SQL";
const char* const kLayersName =
    "savepoints named kmdb_... are the layer's own: plain SQL does not open, release or roll back to them";
const char* const kOuterLevel = "the savepoint was opened outside the innermost open DBtran: it is released or "
                                "rolled back to only once that DBtran has ended";

bool endsSavepoint(const Parsed& parsed)
{
    return parsed.savepoint == SavepointOp::Release || parsed.savepoint == SavepointOp::RollbackTo;
}

// SQLite compares savepoint names without regard to ASCII case.
bool layersName(const Parsed& parsed)
{
    return parsed.savepoint != SavepointOp::None && sqlite3_strnicmp(parsed.name.c_str(), "kmdb_", 5) == 0;
}

// The newest of the caller's savepoints of that name, the one SQLite finds;
// open.size() when there is none.
size_t newestNamed(const std::vector<NativeSavepoint>& open, const std::string& name)
{
    for (size_t i = open.size(); i-- > 0;)
        if (sqlite3_stricmp(open[i].name.c_str(), name.c_str()) == 0)
            return i;
    return open.size();
}

// Why a statement is refused inside `depth` DBtran levels with the caller's
// savepoints `open`; null when it is not. Ending a savepoint ends every one
// newer, so one ended from an outer level (or the layer's own) would take an
// inner level's savepoint with it, and that level's rollback would undo
// less than it says, or fail.
const char* refusalInside(const Parsed& parsed, const std::vector<NativeSavepoint>& open, int depth)
{
    if (parsed.control != Control::None)
        return kEndedByDBtran;
    if (layersName(parsed))
        return kLayersName;
    if (endsSavepoint(parsed)) {
        const size_t at = newestNamed(open, parsed.name);
        if (at < open.size() && open[at].depth < depth)
            return kOuterLevel;
    }
    return nullptr;
}

// The caller's savepoints once a savepoint statement has run.
void follow(std::vector<NativeSavepoint>& open, const Parsed& parsed, int depth)
{
    if (parsed.savepoint == SavepointOp::Open) {
        open.push_back({parsed.name, depth});
    } else if (endsSavepoint(parsed)) {
        const size_t at = newestNamed(open, parsed.name);
        if (at < open.size())
            open.resize(parsed.savepoint == SavepointOp::Release ? at : at + 1);
    }
}

// Where the statement that begins at `from` ends, as sqlite3_complete reads
// it: past the first semicolon that ends a statement (not one in a quote, a
// comment or a trigger's body), or at the end of the text.
const char* statementEnd(const char* from)
{
    std::string head;
    for (const char* p = from; *p; ++p) {
        if (*p != ';')
            continue;
        head.assign(from, p + 1);
        if (sqlite3_complete(head.c_str()))
            return p + 1;
    }
    return from + strlen(from);
}

// Why a statement of the text from `from` on is refused, with the caller's
// savepoints as the statements ahead of it leave them; null when none is.
// A statement that does not prepare before those ahead of it have run (an
// INSERT into a table the text creates) is no transaction control or
// savepoint, which SQLite prepares without reading the schema: the look
// goes on from where that statement ends, so every statement of the text
// is read by SQLite's own parse. (One that never prepares stops the text
// when it is reached; a refusal after it is still the text's answer.)
const char* refusalAhead(sqlite3* db, const char* from, std::vector<NativeSavepoint> open, int depth)
{
    while (*from) {
        Parsed parsed;
        sqlite3_stmt* stmt = nullptr;
        const char* const at = from;
        if (prepareParsed(db, &from, &stmt, &parsed) != SQLITE_OK) {
            from = statementEnd(at);
            continue;
        }
        sqlite3_finalize(stmt);
        if (const char* why = refusalInside(parsed, open, depth))
            return why;
        follow(open, parsed, depth);
    }
    return nullptr;
}

// A text run inside a DBtran runs inside a savepoint of the layer's own, so
// that a refusal undoes all of it. The caller's savepoints are followed on
// the connection as SQLite names them: while one the text opened is left
// open the layer's stays open too (releasing it would release the
// caller's), and a RELEASE or ROLLBACK TO of one opened before the text ends
// the layer's, so the rest of the text is checked for what would be refused
// before it runs. One name serves every text: SQLite finds the newest
// savepoint of a name, and one an earlier text left open is older.
const std::string kTextSavepoint = "SAVEPOINT kmdb_native_text";
const std::string kTextRelease = "RELEASE kmdb_native_text";
const std::string kTextUndo = "ROLLBACK TO kmdb_native_text";

class TextCover {
public:
    explicit TextCover(Connection& conn) : m_conn(conn), m_on(conn.txDepth > 0) {}
    TextCover(const TextCover&) = delete;
    TextCover& operator=(const TextCover&) = delete;

    // Before stmt runs, rest the text after it: 0, or the refusal (inside a
    // DBtran, nothing of the text left).
    int before(sqlite3_stmt* stmt, const Parsed& parsed, const char* rest)
    {
        if (!m_on)
            return layersName(parsed) ? refuseControl(kLayersName) : DB_OK;
        if (const char* why = refusalInside(parsed, m_conn.nativeSavepoints, m_conn.txDepth))
            return refuse(why);
        if (reachesOutside(parsed)) {
            // What it ends cannot be undone: the refusal comes first.
            std::vector<NativeSavepoint> ahead = m_conn.nativeSavepoints;
            follow(ahead, parsed, m_conn.txDepth);
            if (const char* why = refusalAhead(m_conn.db(), rest, std::move(ahead), m_conn.txDepth))
                return refuse(why);
            return DB_OK;
        }
        if (m_open || (sqlite3_stmt_readonly(stmt) && parsed.savepoint == SavepointOp::None))
            return DB_OK;
        const int rc = m_conn.execOne(kTextSavepoint);
        m_open = rc == DB_OK;
        m_mark = m_conn.nativeSavepoints.size();
        return rc;
    }
    // After a savepoint statement ran.
    void after(const Parsed& parsed)
    {
        if (!m_on || parsed.savepoint == SavepointOp::None)
            return;
        if (reachesOutside(parsed)) // released or cancelled with one opened before the text
            m_open = false;
        follow(m_conn.nativeSavepoints, parsed, m_conn.txDepth);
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
    bool reachesOutside(const Parsed& parsed) const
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
        return refuseControl(why);
    }

    Connection& m_conn;
    const bool m_on;
    bool m_open = false; // the layer's savepoint
    size_t m_mark = 0;   // the caller's savepoints opened before it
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
