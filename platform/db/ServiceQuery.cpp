#include "platform/db/ServiceQuery.h"

#include "platform/db/CachedStatement.h"
#include "platform/db/Connection.h"
#include "platform/db/RowCodec.h"
#include "platform/db/StatementUnit.h"

#include <optional>

namespace kmdb {

namespace {

sqlite3_stmt* statement(void* stmt) { return static_cast<sqlite3_stmt*>(stmt); }

int bindValues(sqlite3_stmt* stmt, const std::vector<ServiceValue>& values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        const int src = bindLiteral(stmt, static_cast<int>(i) + 1, values[i].lit);
        if (src != SQLITE_OK)
            return src;
    }
    return SQLITE_OK;
}

// A statement's fault, when it takes one; else the thread's connection and
// the statement of sql with the values bound, back to the cache at the end.
struct BoundStatement {
    BoundStatement(FaultKind kind, const char* object, const std::string& text,
                   const std::vector<ServiceValue>& values)
    {
        if ((rc = takeFault(kind, object)) != DB_OK || !(conn = threadConnection(&rc)))
            return;
        cached.emplace(*conn, text);
        if ((rc = cached->rc()) != DB_OK)
            return;
        stmt = cached->get();
        const int src = bindValues(stmt, values);
        if (src != SQLITE_OK)
            rc = conn->fail(src);
    }

    int rc = DB_OK;
    std::shared_ptr<Connection> conn;
    std::optional<CachedStatement> cached;
    sqlite3_stmt* stmt = nullptr;
};

} // namespace

long long ServiceRow::integer(int column) const { return sqlite3_column_int64(statement(m_stmt), column); }

std::string ServiceRow::text(int column) const
{
    const unsigned char* text = sqlite3_column_text(statement(m_stmt), column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<size_t>(sqlite3_column_bytes(statement(m_stmt), column)))
                : std::string();
}

int serviceRead(const char* object, const std::string& sql, const std::vector<ServiceValue>& values,
                const std::function<void(const ServiceRow&)>& each)
{
    NoCancel hold; // SQLite is never unwound through: acted on after the read
    BoundStatement b(FaultKind::Read, object, sql, values);
    if (b.rc != DB_OK)
        return b.rc;
    bool any = false;
    int rc = DB_OK;
    for (;;) {
        const int src = sqlite3_step(b.stmt);
        if (src == SQLITE_DONE)
            break;
        if (src != SQLITE_ROW) {
            rc = b.conn->fail(src);
            break;
        }
        any = true;
        each(ServiceRow(b.stmt));
        if ((rc = takeFault(FaultKind::Read, object)) != DB_OK)
            break;
    }
    if (rc == DB_OK && !any) {
        setLastError(DB_NO_DATA, std::string());
        return DB_NO_DATA;
    }
    return rc;
}

int serviceWrite(FaultKind kind, const char* object, const std::string& sql, const std::vector<ServiceValue>& values)
{
    NoCancel hold(NoCancel::Waits::Cancellable); // but for the wait in line
    BoundStatement b(kind, object, sql, values);
    if (b.rc != DB_OK)
        return b.rc;
    int rc;
    {
        // Prepared and bound before it queues for the writer lock.
        WriteScope write(*b.conn);
        if (write.rc != DB_OK)
            return write.rc;
        StatementUnit unit(*b.conn, b.stmt);
        if ((rc = unit.rc()) != DB_OK)
            return rc;
        const int src = sqlite3_step(b.stmt);
        // Read before the lock goes on: the writes waiting in line may run
        // on this connection then, and its changes and error become theirs.
        rc = src != SQLITE_DONE ? b.conn->fail(src) : DB_OK;
        const bool changed = sqlite3_changes(b.conn->db()) != 0;
        b.cached->release();
        rc = unit.end(rc);
        if (rc == DB_OK && !changed)
            rc = DB_NO_DATA;
    }
    return rc;
}

} // namespace kmdb
