#pragma once
// Internal: the statement a table object keeps between its reads, lent to it
// by the connection that prepared it. Only that connection's thread reads
// with it, but an object may end, or give it back, on another thread; so
// it passes in and out in one atomic step. As the connection closes it takes
// back every statement still lent and lends none from then on: a table
// object kept across the database's close keeps no statement, and so no
// handle.
#include <sqlite3.h>

#include <atomic>

namespace kmdb {

class LentStatement {
public:
    // The statement kept, taken out for a read; null when none is kept (or
    // the connection has closed).
    sqlite3_stmt* take()
    {
        sqlite3_stmt* s = m_stmt.load(std::memory_order_acquire);
        while (s && s != closed() && !m_stmt.compare_exchange_weak(s, nullptr, std::memory_order_acq_rel))
        {
        }
        return s == closed() ? nullptr : s;
    }
    // Keeps stmt, reset, for the next read. False when one is kept already or
    // the connection has closed: the caller gives it back to the connection.
    bool keep(sqlite3_stmt* stmt)
    {
        sqlite3_stmt* none = nullptr;
        return m_stmt.compare_exchange_strong(none, stmt, std::memory_order_acq_rel);
    }
    // For the connection as it closes: the statement still kept, if any, to
    // finalize; nothing is kept from then on.
    sqlite3_stmt* takeBack()
    {
        sqlite3_stmt* s = m_stmt.exchange(closed(), std::memory_order_acq_rel);
        return s == closed() ? nullptr : s;
    }

private:
    static sqlite3_stmt* closed()
    {
        static char mark;
        return reinterpret_cast<sqlite3_stmt*>(&mark);
    }
    std::atomic<sqlite3_stmt*> m_stmt{nullptr};
};

} // namespace kmdb
