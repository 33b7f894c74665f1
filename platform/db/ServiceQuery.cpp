#include "platform/db/ServiceQuery.h"

#include "platform/db/Connection.h"
#include "platform/db/RowCodec.h"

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
    if (const int fault = takeFault(FaultKind::Read, object))
        return fault;
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = threadConnection(&rc);
    if (!conn)
        return rc;
    sqlite3_stmt* stmt = nullptr;
    rc = conn->checkout(sql, &stmt);
    if (rc != DB_OK)
        return rc;
    int src = bindValues(stmt, values);
    bool any = false;
    while (src == SQLITE_OK || src == SQLITE_ROW) {
        src = sqlite3_step(stmt);
        if (src != SQLITE_ROW)
            break;
        any = true;
        each(ServiceRow(stmt));
        if ((rc = takeFault(FaultKind::Read, object)) != DB_OK)
            break;
    }
    if (rc == DB_OK && src != SQLITE_DONE)
        rc = conn->fail(src);
    conn->checkin(sql, stmt);
    if (rc == DB_OK && !any) {
        setLastError(DB_NO_DATA, std::string());
        return DB_NO_DATA;
    }
    return rc;
}

int serviceWrite(FaultKind kind, const char* object, const std::string& sql, const std::vector<ServiceValue>& values)
{
    if (const int fault = takeFault(kind, object))
        return fault;
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = threadConnection(&rc);
    if (!conn)
        return rc;
    sqlite3_stmt* stmt = nullptr;
    rc = conn->checkout(sql, &stmt);
    if (rc != DB_OK)
        return rc;
    int src = bindValues(stmt, values);
    if (src == SQLITE_OK) {
        // Prepared and bound before it queues for the writer lock.
        WriteScope write(*conn);
        rc = write.rc;
        if (rc == DB_OK)
            src = sqlite3_step(stmt);
    }
    if (rc == DB_OK) {
        if (src != SQLITE_DONE)
            rc = conn->fail(src);
        else if (sqlite3_changes(conn->db()) == 0)
            rc = DB_NO_DATA;
    }
    conn->checkin(sql, stmt);
    return rc;
}

} // namespace kmdb
