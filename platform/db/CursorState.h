#pragma once
// Internal: what an open cursor of a table object holds.
#include "platform/db/Connection.h"
#include "platform/db/RowCodec.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/db/tsql/Runner.h"

#include <memory>
#include <string>
#include <vector>

namespace kmdb {

struct CursorState {
    std::shared_ptr<Connection> conn;
    sqlite3_stmt* stmt = nullptr;        // the statement yielding the rows
    std::string key;                     // its text in the statement cache
    // The batch or procedure body behind the rows: the rest of it runs when
    // the rows end or the cursor closes.
    std::unique_ptr<tsql::Runner> runner;
    long long rowsRead = 0;
    long long handedOut = 0;             // rows the caller has fetched
    // The rows a native procedure body gave, handed out in order.
    std::vector<std::vector<SqlLiteral>> literalRows;

    // Outside a transaction the first fetch takes every row (the first into
    // the row struct, the rest here or, past the memory budget, into a
    // temporary table), so no read snapshot outlives it: a snapshot held
    // open would make the thread's next write fail once another connection
    // commits, and would keep the write-ahead log from being reset.
    bool readAhead = false;
    bool ahead = false;                  // the rows are taken
    HeldRows held;                       // the rows taken, as the row struct reads them
    size_t next = 0;                     // next held row to hand out
    std::string spillTable;              // temp table of a large result
    RowLayout spillLayout;               // how its rows are taken
    sqlite3_stmt* spillInsert = nullptr;
    sqlite3_stmt* spill = nullptr;       // reads the temp table back
    int deferred = DB_OK;                // an error met while reading ahead

    bool memoStmt = false;               // stmt belongs to the table object's read memo

    void clearHeld()
    {
        held.clear();
        next = 0;
        literalRows.clear();
    }
};

// The last table read of a table object: a read of the same shape (only the
// values differ, as in a loop over keys) reuses its SQL text and keeps its
// prepared statement between reads.
struct TableReadMemo {
    std::string tail, shape, lastShape, sql, planKey;
    std::vector<SqlLiteral> literals;
    // The last write of a shape (an UPDATE or DELETE): its adapted SQL.
    std::string writeShape, writeLastShape, writeSql;
    std::vector<SqlLiteral> writeLiterals;
    int top = -1;
    // The connection it read on, not held: the connection closes as its
    // thread lets go of it, and takes its statement back then.
    std::weak_ptr<Connection> conn;
    std::shared_ptr<ReadPlan> plan; // the connection's plan of the shape, when it has one
    std::shared_ptr<LentStatement> lent; // its statement, idle and reset between reads

    bool readsOn(const std::shared_ptr<Connection>& c) const
    {
        return c && !conn.owner_before(c) && !c.owner_before(conn);
    }
    // Gives the statement back to its connection: to the plan or the cache
    // on the connection's own thread, else for the owner to finalize. A
    // connection that has closed took it back already. The empty loan stays
    // for the next read on that connection.
    void drop()
    {
        if (lent) {
            const std::shared_ptr<Connection> c = conn.lock();
            if (c && !c->inherited()) // a forked child leaves its parent's as they are
                if (sqlite3_stmt* stmt = lent->take()) {
                    if (c->thread() != currentThreadToken())
                        c->releaseLater(stmt);
                    else if (plan)
                        c->checkin(*plan, stmt);
                    else
                        c->checkin(sql, stmt);
                }
        }
        plan.reset();
        lastShape.clear();
    }
    // Reads on c from now on, its statement lent by c.
    void readOn(const std::shared_ptr<Connection>& c)
    {
        if (lent && readsOn(c))
            return;
        conn = c;
        lent = c->lend();
    }
    ~TableReadMemo() { drop(); }
};

} // namespace kmdb
