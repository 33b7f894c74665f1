#pragma once
// Internal to the database layer: a prepared statement taken from a
// connection's cache that goes back, reset, when it ends.
#include "platform/db/Connection.h"

#include <sqlite3.h>

#include <string>
#include <vector>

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

// A result column as a string ("" for NULL).
inline std::string columnString(sqlite3_stmt* stmt, int column)
{
    const unsigned char* t = sqlite3_column_text(stmt, column);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt, column)))
             : std::string();
}

// Runs a read through the statement cache with ?1, ?2, ... bound to texts,
// calling row(stmt) for every result row. 0 or a result code.
template <class Row>
int readRows(Connection& conn, const std::string& sql, const std::vector<std::string>& texts, Row row)
{
    CachedStatement statement(conn, sql);
    if (statement.rc() != DB_OK)
        return statement.rc();
    sqlite3_stmt* stmt = statement.get();
    int src = SQLITE_OK;
    for (size_t i = 0; i < texts.size() && src == SQLITE_OK; ++i)
        src = sqlite3_bind_text(stmt, static_cast<int>(i) + 1, texts[i].data(), static_cast<int>(texts[i].size()),
                                SQLITE_TRANSIENT);
    if (src == SQLITE_OK)
        while ((src = sqlite3_step(stmt)) == SQLITE_ROW)
            row(stmt);
    return src == SQLITE_DONE ? DB_OK : conn.fail(src);
}

} // namespace kmdb
