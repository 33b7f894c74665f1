#pragma once
// The one way the library reads the rows of a table object (a table, view,
// procedure or cursor, set up as usual): from the open to the last row, and
// the close.
#include "platform/db/DBtable.h"
#include "platform/db/Errors.h"

#include <string>
#include <type_traits>

namespace kmdb {

// How a read ended, for callers whose log lines tell the open from the
// fetch, or that look at what the close answered.
struct ReadEnd {
    bool openFailed = false; // the code is the open's (an open may also answer DB_NO_DATA)
    int closed = DB_OK;      // the close's code: the rest of a procedure's or batch's body
};

// Closes the cursor after a read that ended with rc; the close's code. The
// close may run the rest of a batch, which records errors of its own: the
// thread's last error is put back, so that DBtable::getErrorStr(rc) still
// tells of the read.
inline int closeAfterRead(DBtable& table, int rc)
{
    if (rc == DB_OK || rc == DB_NO_DATA)
        return table.closeCursor();
    const std::string detail = lastErrorDetail(rc);
    const int closed = table.closeCursor();
    setLastError(rc, detail);
    return closed;
}

// Hands each row to each(row), the row struct of the table object, from the
// first; an each that returns bool ends the read by answering false. The
// cursor is closed before the return. DB_NO_DATA when the rows ran out, 0
// when each ended the read, else the failure's code: rows handed out before
// a failure stay with the caller.
template <class Table, class Each>
int forEachRow(Table& table, Each&& each, ReadEnd* end = nullptr)
{
    using Row = std::remove_pointer_t<decltype(table.getDataPtr())>;
    int state = 0;
    int rc;
    while ((rc = getNextRow(&table, &state, -1, 0)) == DB_OK) {
        if constexpr (std::is_same_v<std::invoke_result_t<Each&, Row&>, bool>) {
            if (!each(*table.getDataPtr()))
                break;
        } else {
            each(*table.getDataPtr());
        }
    }
    const int closed = closeAfterRead(table, rc);
    if (end) {
        end->openFailed = state == 0;
        end->closed = closed;
    }
    return rc;
}

// The first row into the table object's row struct: 0, DB_NO_DATA none, or
// the failure's code. Unlike getOneRow, what the rest of a procedure's or
// batch's body answers at the close is not the result (end->closed has it).
template <class Table>
int readFirstRow(Table& table, ReadEnd* end = nullptr)
{
    return forEachRow(table, [](auto&) { return false; }, end);
}

} // namespace kmdb
