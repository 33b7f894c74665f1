#include "platform/db/StatementUnit.h"

#include "platform/db/Connection.h"

#include <sqlite3.h>

#include <string>

namespace kmdb {

namespace {
const std::string kUnitBegin = "BEGIN";
const std::string kUnitCommit = "COMMIT";
const std::string kUnitRollback = "ROLLBACK";
const std::string kUnitSavepoint = "SAVEPOINT kmdb_statement";
const std::string kUnitRelease = "RELEASE kmdb_statement";
const std::string kUnitUndo = "ROLLBACK TO kmdb_statement";
} // namespace

StatementUnit::StatementUnit(Connection& conn) : m_conn(conn)
{
    m_own = !conn.db() || sqlite3_get_autocommit(conn.db());
    m_rc = conn.execOne(m_own ? kUnitBegin : kUnitSavepoint);
    m_open = m_rc == DB_OK;
}

StatementUnit::~StatementUnit() { end(DB_MISUSE); }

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
