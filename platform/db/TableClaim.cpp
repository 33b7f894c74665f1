// A table object is one thread's at a time, its open cursor the opener's
// (TableClaim.h): the refusal, and what the destructor does on another
// thread with that thread's cursor.
#include "platform/db/TableClaim.h"

#include "platform/db/AfterFork.h"
#include "platform/db/CursorState.h"
#include "platform/db/Errors.h"

int DBtable::Claim::refuse(uint64_t held) const
{
    if (kmdb::forkedWhileOpen())
        return kmdb::refuseForkedChild();
    const char* why = (held & 1) != 0 ? "the cursor belongs to another thread, the one that opened it"
                      : m_table.m_tran && m_table.m_tran->openElsewhere(m_me >> 1)
                          ? "the transaction belongs to another thread"
                          : "the table object is in a call on another thread";
    kmdb::setLastError(DB_MISUSE, why);
    return DB_MISUSE;
}

// Only the connection's own thread steps, resets or finalizes its
// statements and ends its transaction levels: that thread finalizes them,
// and rolls back the unit of an unfinished batch, the next time it reaches
// the layer, or the connection as it ends. A temporary table of rows read
// ahead goes with the connection.
void DBtable::leaveCursorToItsThread()
{
    kmdb::CursorState& c = *m_cursor;
    if (!c.conn->inherited())
        for (sqlite3_stmt* s : {c.stmt, c.spillInsert, c.spill})
            if (s)
                c.conn->releaseLater(s);
    c.stmt = nullptr;
    c.spillInsert = nullptr;
    c.spill = nullptr;
    c.memoStmt = false;
    c.spillTable.clear();
    if (c.runner)
        c.runner->leaveUnitToOwner();
    releaseCursor();
}
