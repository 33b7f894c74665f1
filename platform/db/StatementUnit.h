#pragma once
// Internal to the database layer: one write statement run whole or not at
// all. SQLite undoes a statement that fails, but for one stopped by an OR
// FAIL conflict or a trigger's RAISE(FAIL): the rows it changed before stay,
// and are committed at once when no transaction is open. Around the
// statement, run behind the writer lock, the unit is a transaction of its
// own when none is open (deferred: the lock is held already), else a
// savepoint inside the open one; a failure undoes it.
#include "platform/db/DBResult.h"

namespace kmdb {

class Connection;

class StatementUnit {
public:
    explicit StatementUnit(Connection& conn);
    ~StatementUnit(); // one never ended is undone
    StatementUnit(const StatementUnit&) = delete;
    StatementUnit& operator=(const StatementUnit&) = delete;

    // 0, or the code opening it failed with (run nothing then).
    int rc() const { return m_rc; }
    // After the statement, whose result is rc: kept when rc is 0, else
    // undone (unless SQLite has ended the transaction itself), the thread's
    // error text left as the statement set it. Returns rc, or the code the
    // commit failed with (undone then too).
    int end(int rc);

private:
    Connection& m_conn;
    int m_rc = DB_OK;
    bool m_open = false;
    bool m_own = false; // the unit is the transaction
};

} // namespace kmdb
