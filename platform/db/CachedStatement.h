#pragma once
// Internal to the database layer: a prepared statement taken from a
// connection's cache that goes back, reset, when it ends.
#include "platform/db/Connection.h"

#include <sqlite3.h>

#include <string>

namespace kmdb {

class CachedStatement {
public:
    // sql is the cache's key: it must outlive the statement.
    CachedStatement(Connection& conn, const std::string& sql) : m_conn(&conn), m_sql(&sql)
    {
        m_rc = conn.checkout(sql, &m_stmt);
    }
    CachedStatement(Connection&, std::string&&) = delete;
    ~CachedStatement() { release(); }
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;

    // 0, or the code the prepare failed with (no statement then).
    int rc() const { return m_rc; }
    sqlite3_stmt* get() const { return m_stmt; }

    // Gives the statement back before the end of the scope, ending its read.
    void release()
    {
        if (m_stmt)
            m_conn->checkin(*m_sql, m_stmt);
        m_stmt = nullptr;
    }

private:
    Connection* m_conn;
    const std::string* m_sql;
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = DB_OK;
};

} // namespace kmdb
