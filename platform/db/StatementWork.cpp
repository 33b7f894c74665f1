#include "platform/db/StatementWork.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionState.h"
#include "platform/db/StatementUnit.h"

namespace kmdb {

StatementWork::StatementWork(Connection& own, const std::string& sql, sqlite3_stmt* stmt, const Binding& binding,
                             const std::string* serialSql, sqlite3_stmt* serialStmt)
    : m_own(own), m_sql(sql), m_stmt(stmt), m_binding(binding), m_serialSql(serialSql), m_serialStmt(serialStmt)
{
}

bool StatementWork::fits(const Connection& conn) const
{
    // A thread inside a transaction begun as plain SQL writes inside it, on
    // its own connection: its rollback must undo the write. So does a thread
    // whose connection is no longer as the layer set it up: the write meets
    // what it would alone (foreign keys off, a temporary table of the name).
    // Its thread waits in line meanwhile, so the state read here stays as it
    // is.
    return conn.generation() == m_own.generation() && conn.setupVersion == m_own.setupVersion &&
           !conn.setBasedCascades && !m_own.setBasedCascades && m_own.txDepth == 0 && m_own.db() &&
           sqlite3_get_autocommit(m_own.db()) && asSetUp(m_own);
}

int StatementWork::bind(sqlite3_stmt* stmt, const Binding& binding)
{
    int src = SQLITE_OK;
    if (binding.row)
        src = bindRow(stmt, *binding.row, binding.skip);
    if (src == SQLITE_OK && binding.literals)
        src = bindLiterals(stmt, binding.firstLiteral, *binding.literals);
    return src;
}

void StatementWork::step(Connection& conn, sqlite3_stmt* stmt, sqlite3_stmt* serialStmt)
{
    StatementUnit unit(conn, stmt); // a failure leaves none of the statement's changes
    if ((rc = unit.rc()) == DB_OK) {
        int src = sqlite3_step(stmt);
        if (src == SQLITE_DONE || src == SQLITE_ROW) {
            changes = sqlite3_changes(conn.db());
            if (serialStmt) {
                src = sqlite3_step(serialStmt);
                if (src == SQLITE_ROW)
                    serial = sqlite3_column_int64(serialStmt, 0);
            }
        }
        if (src != SQLITE_DONE && src != SQLITE_ROW)
            rc = conn.fail(src);
    }
    // Reset at once: a statement left on its row keeps a read open, and the
    // connection could not run the writes waiting in line.
    sqlite3_reset(stmt);
    if (serialStmt)
        sqlite3_reset(serialStmt);
    if ((rc = unit.end(rc)) != DB_OK)
        detail = lastErrorDetail(rc);
}

void StatementWork::run(Connection& conn)
{
    rc = DB_OK;
    detail.clear();
    if (&conn == &m_own) {
        step(conn, m_stmt, m_serialStmt);
        return;
    }
    sqlite3_stmt* stmt = nullptr;
    sqlite3_stmt* serialStmt = nullptr;
    rc = conn.checkout(m_sql, &stmt);
    if (rc == DB_OK && m_serialSql)
        rc = conn.checkout(*m_serialSql, &serialStmt);
    if (rc == DB_OK) {
        const int src = bind(stmt, m_binding);
        if (src == SQLITE_OK)
            step(conn, stmt, serialStmt);
        else
            rc = conn.fail(src);
    }
    if (rc != DB_OK && detail.empty())
        detail = lastErrorDetail(rc);
    conn.checkin(m_sql, stmt);
    if (serialStmt)
        conn.checkin(*m_serialSql, serialStmt);
}

} // namespace kmdb
