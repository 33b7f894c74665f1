#include "platform/db/WriteGroup.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionState.h"
#include "platform/db/FaultSeam.h"
#include "platform/db/NoCancel.h"

#include <sqlite3.h>

namespace kmdb {

namespace {

const std::string kBegin = "BEGIN IMMEDIATE";
const std::string kCommit = "COMMIT";
const std::string kRollback = "ROLLBACK";

void failAll(WriterLock::Work* const* works, size_t count, int code, const std::string& detail)
{
    for (size_t i = 0; i < count; ++i) {
        works[i]->rc = code;
        works[i]->detail = detail;
    }
}

// One control statement of the group; 0, or its code with *detail set.
int control(Connection& conn, const std::string& sql, std::string* detail)
{
    const int rc = conn.execOne(sql);
    if (rc != DB_OK && detail)
        *detail = lastErrorDetail(rc);
    return rc;
}

// Ends the group's transaction with a rollback when SQLite has not already.
void rollBack(Connection& conn)
{
    if (!sqlite3_get_autocommit(conn.db()))
        control(conn, kRollback, nullptr);
}

} // namespace

bool canRunGroup(Connection& conn)
{
    // A BEGIN run as plain SQL opens no transaction state until its first
    // statement: only autocommit tells that a write would run inside it.
    return conn.db() && conn.txDepth == 0 && !conn.setBasedCascades && sqlite3_get_autocommit(conn.db()) &&
           sqlite3_txn_state(conn.db(), nullptr) == SQLITE_TXN_NONE && asSetUp(conn);
}

void runGroup(Connection& conn, WriterLock::Work* const* works, size_t count)
{
    KeepLastError keep;
    NoCancel hold;
    if (count == 1) {
        works[0]->run(conn); // a statement of its own, committed by itself
        return;
    }
    std::string detail;
    int rc = control(conn, kBegin, &detail);
    if (rc != DB_OK) {
        failAll(works, count, rc, detail);
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        WriterLock::Work& w = *works[i];
        w.run(conn); // a write that fails undoes itself alone
        if (w.rc != DB_OK && sqlite3_get_autocommit(conn.db())) {
            // SQLite ended the transaction: nothing of the group stays.
            rc = w.rc;
            detail = w.detail + "; the database rolled back the writes run with it";
            break;
        }
    }
    if (rc == DB_OK && (rc = takeFault(FaultKind::GroupCommit, nullptr)) != DB_OK)
        detail = lastErrorDetail(rc);
    else if (rc == DB_OK)
        rc = control(conn, kCommit, &detail);
    if (rc != DB_OK) {
        rollBack(conn);
        failAll(works, count, rc, detail);
    }
}

} // namespace kmdb
