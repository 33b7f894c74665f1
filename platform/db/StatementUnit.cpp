#include "platform/db/StatementUnit.h"

#include "platform/db/CachedStatement.h"
#include "platform/db/Connection.h"

#include <cctype>
#include <string>

namespace kmdb {

namespace {

const std::string kUnitBegin = "BEGIN";
const std::string kUnitCommit = "COMMIT";
const std::string kUnitRollback = "ROLLBACK";
const std::string kUnitSavepoint = "SAVEPOINT kmdb_statement";
const std::string kUnitRelease = "RELEASE kmdb_statement";
const std::string kUnitUndo = "ROLLBACK TO kmdb_statement";

bool identifierByte(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return std::isalnum(u) || u == '_' || u == '$' || u >= 0x80;
}

// Whether text holds FAIL, in any case, as a word of its own: the only way
// SQL asks for a FAIL conflict resolution or a RAISE(FAIL). A name or a
// literal spelled so counts too, which costs only a savepoint.
bool namesFail(const char* text)
{
    if (!text)
        return true;
    // A byte loop: twice as fast as strcasestr on a statement's text, and
    // it runs for every write inside a transaction.
    for (const char* p = text; *p; ++p)
        if ((*p | 0x20) == 'f' && (p[1] | 0x20) == 'a' && (p[2] | 0x20) == 'i' && (p[3] | 0x20) == 'l' &&
            (p == text || !identifierByte(p[-1])) && !identifierByte(p[4]))
            return true;
    return false;
}

// Reads again whether what schema `which` (0 main, 1 temp) holds can stop a
// statement part-way, at its version now. Only a table's constraints and a
// trigger's body can ask for FAIL. 0 or the code the read failed with.
int readStops(Connection& conn, int which, long long version)
{
    static const std::string texts[2] = {"SELECT sql FROM main.sqlite_schema WHERE type IN ('table', 'trigger')",
                                         "SELECT sql FROM temp.sqlite_schema WHERE type IN ('table', 'trigger')"};
    bool found = false;
    const int rc = readRows(conn, texts[which], {}, [&](sqlite3_stmt* s) {
        found = found || namesFail(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    });
    if (rc == DB_OK) {
        conn.schemaStops.version[which] = version;
        conn.schemaStops.may[which] = found;
    }
    return rc;
}

// Whether the schemas, as the open transaction sees them, can stop a
// statement part-way, in *may. Main's version is read at each statement (a
// statement of the thread's own may have changed it inside the
// transaction); temp's only when the statement reading main's was prepared
// again: every change of temp's schema expires every statement of the
// connection. 0 or the code a read failed with.
int schemaStopsPartway(Connection& conn, bool* may)
{
    static const std::string tempVersion = "PRAGMA temp.schema_version";
    SchemaStops& known = conn.schemaStops;
    int src = SQLITE_OK;
    if (!known.mainVersion)
        src = sqlite3_prepare_v3(conn.db(), "PRAGMA main.schema_version", -1, SQLITE_PREPARE_PERSISTENT,
                                 &known.mainVersion, nullptr);
    if (src == SQLITE_OK && (src = sqlite3_step(known.mainVersion)) == SQLITE_ROW)
        src = SQLITE_OK;
    if (src != SQLITE_OK) {
        const int rc = conn.fail(src);
        sqlite3_reset(known.mainVersion);
        return rc;
    }
    const long long main = sqlite3_column_int64(known.mainVersion, 0);
    sqlite3_reset(known.mainVersion);
    int rc = main == known.version[0] ? DB_OK : readStops(conn, 0, main);
    const int reprepared = sqlite3_stmt_status(known.mainVersion, SQLITE_STMTSTATUS_REPREPARE, 0);
    if (rc == DB_OK && reprepared != known.reprepared) {
        long long temp = -1;
        rc = readRows(conn, tempVersion, {}, [&](sqlite3_stmt* s) { temp = sqlite3_column_int64(s, 0); });
        if (rc == DB_OK && temp != known.version[1])
            rc = readStops(conn, 1, temp);
        if (rc == DB_OK)
            known.reprepared = reprepared;
    }
    *may = known.may[0] || known.may[1];
    return rc;
}

// Whether stmt, inside the open transaction, could stop part-way. 0 or the
// code a read of the schema failed with.
int stopsPartway(Connection& conn, sqlite3_stmt* stmt, bool* may)
{
    *may = true;
    // A transaction begun deferred that has read nothing yet is left for
    // the statement to start: its wait for SQLite's write lock stays one
    // with a busy wait. A trigger or table of another attached database is
    // not looked for.
    sqlite3* db = conn.db();
    if (sqlite3_txn_state(db, "main") == SQLITE_TXN_NONE || namesFail(sqlite3_sql(stmt)) || sqlite3_db_name(db, 2))
        return DB_OK;
    return schemaStopsPartway(conn, may);
}

} // namespace

StatementUnit::StatementUnit(Connection& conn) : m_conn(conn) { open(true, nullptr); }

StatementUnit::StatementUnit(Connection& conn, sqlite3_stmt* stmt) : m_conn(conn) { open(false, stmt); }

StatementUnit::~StatementUnit() { end(DB_MISUSE); }

void StatementUnit::open(bool always, sqlite3_stmt* stmt)
{
    m_own = !m_conn.db() || sqlite3_get_autocommit(m_conn.db());
    if (!m_own && !always) {
        bool may = true;
        if ((m_rc = stopsPartway(m_conn, stmt, &may)) != DB_OK || !may)
            return;
    }
    m_rc = m_conn.execOne(m_own ? kUnitBegin : kUnitSavepoint);
    m_open = m_rc == DB_OK;
}

int StatementUnit::end(int rc)
{
    if (!m_open)
        return rc;
    m_open = false;
    if (rc == DB_OK && (rc = m_conn.execOne(m_own ? kUnitCommit : kUnitRelease)) == DB_OK)
        return DB_OK;
    // SQLite may have ended the transaction itself (a ROLLBACK raised or
    // resolved by a conflict, a full disk): nothing is left to undo then.
    sqlite3* db = m_conn.db();
    if (!db || sqlite3_get_autocommit(db))
        return rc;
    KeepLastError keep; // the caller hears of the statement, not of its undoing
    if (m_own) {
        m_conn.execOne(kUnitRollback);
    } else {
        m_conn.execOne(kUnitUndo);
        m_conn.execOne(kUnitRelease);
    }
    return rc;
}

} // namespace kmdb
