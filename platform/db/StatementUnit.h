#pragma once
// Internal to the database layer: a write statement run whole or not at all.
// SQLite undoes a statement that fails, but for one stopped by a FAIL
// conflict (OR FAIL, a constraint declared ON CONFLICT FAIL) or a trigger's
// RAISE(FAIL): the rows it changed before stay, and are committed at once
// when no transaction is open. Opened behind the writer lock before the
// statement, the unit is a transaction of its own when none is open
// (deferred: the lock is held already), else a savepoint inside the open
// one; a failure undoes it.
#include "platform/db/DBResult.h"

#include <sqlite3.h>

namespace kmdb {

class Connection;

// What a connection knows of whether its schemas (main, temp) hold a table
// or trigger that can stop a statement part-way, and the versions of them
// that was read at.
struct SchemaStops {
    sqlite3_stmt* mainVersion = nullptr; // PRAGMA main.schema_version, kept
    int reprepared = -1; // how often that was prepared again, at the last look
    long long version[2] = {-1, -1};
    bool may[2] = {true, true};
    // Lets go of the statement, as the connection closes.
    void forget()
    {
        sqlite3_finalize(mainVersion);
        *this = SchemaStops();
    }
};

class StatementUnit {
public:
    // Around the statements that follow, whatever they are.
    explicit StatementUnit(Connection& conn);
    // Around stmt alone. Inside an open transaction a savepoint is taken
    // only when stmt could stop part-way: its text, or a trigger or table
    // of the schema it runs on (read in the transaction, again each time
    // the schema's version has moved), names FAIL, or another database is
    // attached. Any other failure SQLite undoes itself.
    StatementUnit(Connection& conn, sqlite3_stmt* stmt);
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
    void open(bool always, sqlite3_stmt* stmt);

    Connection& m_conn;
    int m_rc = DB_OK;
    bool m_open = false;
    bool m_own = false; // the unit is the transaction
};

} // namespace kmdb
