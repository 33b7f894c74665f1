// Table objects' row writes: inserts, updates and deletes of the object's
// row or condition, run behind the writer lock outside a transaction.
#include "platform/db/DBtable.h"

#include "Db/KMDBRowBase.h"
#include "platform/db/CachedStatement.h"
#include "platform/db/CascadeDelete.h"
#include "platform/db/Connection.h"
#include "platform/db/FaultSeam.h"
#include "platform/db/NoCancel.h"
#include "platform/db/RowCodec.h"
#include "platform/db/StatementWork.h"
#include "platform/db/TableClaim.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/strings/KmString.h"

#include <cstdarg>
#include <cstring>
#include <unordered_map>

using kmdb::AdaptedSql;
using kmdb::Connection;
using kmdb::SqlLiteral;


// Prepares and binds before taking the writer lock; outside a transaction the
// statement then runs behind the lock as one unit of work. Only the wait for
// the lock may be cancelled: SQLite is never unwound through, and the
// statements go back to the cache however this ends.
int DBtable::runWrite(const std::string& sql, int firstLiteral, const void* literalsPtr, bool bindRow,
                      bool countChanges)
{
    kmdb::NoCancel hold(kmdb::NoCancel::Waits::Cancellable);
    // The literal list arrives through a void pointer and may be null when nothing but the row is
    // bound.
    const auto* literals = static_cast<const std::vector<SqlLiteral>*>(literalsPtr);
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = connection(&rc);
    if (!conn)
        return fail(rc);
    kmdb::CachedStatement stmt(*conn, sql);
    if (stmt.rc() != DB_OK)
        return stmt.rc();
    // Without a row bind the layout stays empty and binding.row stays null, so only the literals
    // are bound.
    const kmdb::RowLayout row = bindRow ? layout() : kmdb::RowLayout{};
    kmdb::StatementWork::Binding binding;
    binding.row = bindRow ? &row : nullptr;
    // A null or empty serial name skips no column.
    binding.skip = m_serialName && m_serialName[0] ? m_serialName : nullptr;
    binding.firstLiteral = firstLiteral;
    binding.literals = literals;
    // Failures here are SQLite results and go through the connection's fail, as step errors do.
    const int src = kmdb::StatementWork::bind(stmt.get(), binding);
    if (src != SQLITE_OK)
        return conn->fail(src);
    // The serial value the insert gave, read back in the same unit.
    const KMDBColumnDesc* serialColumn = nullptr;
    // Read-back needs both a bound row and m_serialField; rowInsert clears the field when the
    // serial is not wanted and rowUpdate always clears it, so only inserts read it back.
    for (int i = 0; bindRow && m_serialField && i < m_columnCount; ++i)
        if (isSerial(m_columns[i]))
            serialColumn = &m_columns[i];
    // Prepared before the lock so both statements are ready once the unit runs; it selects the
    // serial column of the row that last_insert_rowid names.
    const std::string serialSql = serialColumn ? "SELECT " + std::string(m_serialName) + " FROM " + m_tableName +
                                                     " WHERE rowid = last_insert_rowid()"
                                               : std::string();
    std::optional<kmdb::CachedStatement> serialStmt;
    if (serialColumn) {
        serialStmt.emplace(*conn, serialSql);
        if (serialStmt->rc() != DB_OK)
            return serialStmt->rc();
    }
    kmdb::StatementWork work(*conn, sql, stmt.get(), binding, serialColumn ? &serialSql : nullptr,
                             serialColumn ? serialStmt->get() : nullptr);
    // Inside a transaction the statement runs straight on this connection once it holds the
    // writer; outside, the work queues behind the writer lock with a deadline also set as the
    // connection's busy deadline and cleared afterwards.
    if (conn->txDepth > 0) {
        rc = conn->ensureWriter(); // held by the transaction, or taken now by one begun as a read
        if (rc == DB_OK)
            work.run(*conn);
    } else if ((rc = conn->refuseRolledBackNative()) == DB_OK) {
        const kmdb::SteadyTime deadline = kmdb::writerDeadline();
        conn->busyDeadline = deadline;
        rc = kmdb::writerLock().runBehind(*conn, deadline, work);
        conn->busyDeadline = kmdb::SteadyTime{};
        conn->checkpointIfDue();
    }
    // The lock's outcome is checked first; only when that succeeded does the work's own result
    // count.
    if (rc == DB_OK && work.rc != DB_OK) {
        // Run on another writer's connection, the text is that one's.
        rc = work.rc;
        kmdb::setLastError(rc, work.detail);
    } else if (rc == DB_OK && countChanges && work.changes == 0) {
        rc = DB_NO_DATA;
    }
    if (rc == DB_OK && serialColumn) {
        // The serial field's width follows its group: int for 'i', long long otherwise.
        if (serialColumn->group == 'i')
            *static_cast<int*>(m_serialField) = static_cast<int>(work.serial);
        else
            *static_cast<long long*>(m_serialField) = work.serial;
    }
    return rc;
}

bool DBtable::isSerial(const KMDBColumnDesc& c) const
{
    // With no serial name, or an empty one, no column counts as serial.
    return m_serialName && m_serialName[0] && std::strcmp(c.name, m_serialName) == 0;
}

// The INSERT and the full-row UPDATE of a family, built on its first use on
// this thread: every column but the serial one, bound ?1, ?2, ...
const DBtable::RowStatements& DBtable::rowStatements() const
{
    // Cached per thread and keyed by the column descriptor array, so objects sharing m_columns
    // share statements and no lock is needed.
    thread_local std::unordered_map<const KMDBColumnDesc*, RowStatements> built;
    RowStatements& r = built[m_columns];
    // A positive column count marks a built entry; a family with no columns gets the empty entry.
    if (r.columns > 0 || m_columnCount == 0)
        return r;
    std::string cols, values, set;
    int n = 0;
    for (int i = 0; i < m_columnCount; ++i) {
        if (isSerial(m_columns[i]))
            continue;
        // Parameters count only non-serial columns, matching bindRow: with id serial, name and qty
        // this builds INSERT INTO t (name, qty) VALUES (?1, ?2) and UPDATE t SET name = ?1, qty =
        // ?2.
        const std::string param = "?" + std::to_string(++n);
        const char* sep = n > 1 ? ", " : "";
        cols += sep + std::string(m_columns[i].name);
        values += sep + param;
        set += sep + std::string(m_columns[i].name) + " = " + param;
    }
    r.insert = "INSERT INTO " + m_tableName + " (" + cols + ") VALUES (" + values + ")";
    // The trailing space lets the adapted WHERE text follow directly.
    r.update = "UPDATE " + m_tableName + " SET " + set + " ";
    r.columns = n;
    return r;
}

int DBtable::rowInsert(bool fetchSerial)
{
    Claim claim(*this);
    if (const int refused = claim.refused())
        return refused;
    if (!m_rowPtr || m_columnCount == 0) {
        kmdb::setLastError(DB_MISUSE, "rowInsert on an object without columns");
        return DB_MISUSE;
    }
    if (const int fault = kmdb::takeFault(kmdb::FaultKind::Insert, m_tableName.c_str()))
        return fault;
    const std::string& sql = rowStatements().insert;
    // Cleared only for the call so runWrite prepares no read-back, then restored on every path
    // since runWrite returns normally.
    void* serial = m_serialField;
    if (!fetchSerial)
        m_serialField = nullptr;
    const int rc = runWrite(sql, 0, nullptr, true, false);
    m_serialField = serial;
    return rc;
}

int DBtable::rowUpdate()
{
    Claim claim(*this);
    if (const int refused = claim.refused())
        return refused;
    if (!m_rowPtr || m_columnCount == 0) {
        kmdb::setLastError(DB_MISUSE, "rowUpdate on an object without columns");
        return DB_MISUSE;
    }
    if (const int fault = kmdb::takeFault(kmdb::FaultKind::Update, m_tableName.c_str()))
        return fault;
    const RowStatements& row = rowStatements();
    const int n = row.columns;
    kmdb::AdaptOptions options;
    // The WHERE literals are numbered after the row's parameters: with two bound columns the first
    // becomes ?3.
    options.firstParameter = n + 1;
    if (const int refused = refuseParts(false))
        return refused;
    const std::string tail = tailClauses(false);
    AdaptedSql where = kmdb::adaptTSql(tail, options);
    if (!where.error.empty()) {
        kmdb::setLastError(DB_STATEMENT, where.error);
        return DB_STATEMENT;
    }
    const std::string sql = row.update + where.sql;
    void* serial = m_serialField;
    // Updates never read back a serial.
    m_serialField = nullptr;
    const int rc = runWrite(sql, n + 1, &where.literals, true, true);
    m_serialField = serial;
    return rc;
}

int DBtable::rowUpdate(const char* format, ...)
{
    if (!format)
        return rowUpdate();
    Claim claim(*this);
    if (const int refused = claim.refused())
        return refused;
    if (const int fault = kmdb::takeFault(kmdb::FaultKind::Update, m_tableName.c_str()))
        return fault;
    va_list args;
    va_start(args, format);
    const std::string set = formatString(format, args);
    va_end(args);
    if (const int refused = refuseParts(false, &set))
        return refused;
    AdaptedSql scratch;
    const std::string* sql = nullptr;
    const std::vector<SqlLiteral>* literals = nullptr;
    if (const int rc = adaptWrite("UPDATE " + m_tableName + " SET " + set + tailClauses(false), sql, literals, scratch))
        return rc;
    // No row is bound here, so the literals start at ?1.
    return runWrite(*sql, 1, literals, false, true);
}

int DBtable::rowDelete()
{
    Claim claim(*this);
    if (const int refused = claim.refused())
        return refused;
    if (const int fault = kmdb::takeFault(kmdb::FaultKind::Delete, m_tableName.c_str()))
        return fault;
    AdaptedSql scratch;
    const std::string* sql = nullptr;
    const std::vector<SqlLiteral>* literals = nullptr;
    if (const int rc = adaptWrite("DELETE FROM " + m_tableName + tailClauses(false), sql, literals, scratch))
        return rc;
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = connection(&rc);
    // With set-based cascades the cascade path runs the delete; -1 means it declined and the plain
    // write below runs, DB_NO_DATA passes through unchanged, and other errors go through fail.
    if (conn && conn->setBasedCascades) {
        rc = kmdb::deleteWithCascades(*conn, *sql, *literals);
        if (rc != -1)
            return rc == DB_OK || rc == DB_NO_DATA ? rc : fail(rc);
    }
    return runWrite(*sql, 1, literals, false, true);
}
