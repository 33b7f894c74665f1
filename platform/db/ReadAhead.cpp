// Read-ahead of cursors outside a transaction: the first fetch takes every
// row, in memory up to the budget and past it in a temporary table of the
// connection, whose reads hold no snapshot of the database files.
#include "platform/db/ReadAhead.h"

#include "platform/db/ConnectionState.h"
#include "platform/db/DBtable.h"
#include "platform/db/Database.h"
#include "platform/db/RowCodec.h"

using kmdb::CursorState;

namespace kmdb {

namespace {

// The spill tables are the layer's own: no one else's write meets them.
int execReadAhead(Connection& conn, const std::string& sql)
{
    OwnSetUp own(conn);
    const int src = sqlite3_exec(conn.db(), sql.c_str(), nullptr, nullptr, nullptr);
    return src == SQLITE_OK ? DB_OK : conn.fail(src);
}

void dropGarbage(Connection& conn)
{
    OwnSetUp own(conn);
    std::vector<std::string> left;
    for (const std::string& t : conn.spillGarbage)
        if (sqlite3_exec(conn.db(), ("DROP TABLE IF EXISTS temp." + t).c_str(), nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            left.push_back(t);
    conn.spillGarbage.swap(left);
}

} // namespace

// A result past the memory budget goes on into a temporary table of the
// connection: its reads hold no snapshot of the database files.
int startSpill(CursorState& c, const RowLayout& layout)
{
    Connection& conn = *c.conn;
    dropGarbage(conn);
    const std::string name = "kmdb_spill_" + std::to_string(conn.nextSpill++);
    std::string cols, params;
    for (int i = 0; i < c.held.width; ++i) {
        cols += (i ? ", c" : "c") + std::to_string(i);
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    int rc = execReadAhead(conn, "CREATE TEMP TABLE " + name + " (" + cols + ")");
    if (rc != DB_OK)
        return rc;
    c.spillTable = name;
    const std::string insert = "INSERT INTO temp." + name + " VALUES (" + params + ")";
    const int src = sqlite3_prepare_v2(conn.db(), insert.c_str(), -1, &c.spillInsert, nullptr);
    if (src != SQLITE_OK)
        return conn.fail(src);
    for (size_t r = 0; r < c.held.rows; ++r) {
        int step = bindHeldRow(c.spillInsert, c.held, r);
        if (step == SQLITE_OK)
            step = sqlite3_step(c.spillInsert);
        sqlite3_reset(c.spillInsert);
        if (step != SQLITE_DONE)
            return conn.fail(step);
    }
    c.clearHeld();
    c.spillLayout = layout;
    return DB_OK;
}

int spillRow(CursorState& c)
{
    c.held.clear();
    holdRow(c.stmt, c.spillLayout, c.held);
    int step = bindHeldRow(c.spillInsert, c.held, 0);
    if (step == SQLITE_OK)
        step = sqlite3_step(c.spillInsert);
    sqlite3_reset(c.spillInsert);
    c.held.clear();
    return step == SQLITE_DONE ? DB_OK : c.conn->fail(step);
}

void releaseSpill(CursorState& c)
{
    // Through the connection: it may have closed since, and its handle
    // goes with its last statement.
    for (sqlite3_stmt* s : {c.spillInsert, c.spill})
        if (s && c.conn)
            c.conn->finalize(s);
        else if (s)
            sqlite3_finalize(s);
    c.spillInsert = nullptr;
    c.spill = nullptr;
    if (!c.spillTable.empty() && c.conn && c.conn->db()) {
        c.conn->spillGarbage.push_back(c.spillTable);
        dropGarbage(*c.conn);
    }
    c.spillTable.clear();
}


} // namespace kmdb

// Takes the rows after the first one, then lets the statement go.
void DBtable::readAhead()
{
    CursorState& c = *m_cursor;
    c.ahead = true;
    const kmdb::RowLayout rows = layout();
    const size_t budget = kmdb::cursorMemoryBytes();
    for (;;) {
        // setTop on a batch or procedure: rows past it are never handed out.
        if (m_kind != 1 && m_top > 0 && c.rowsRead >= static_cast<decltype(c.rowsRead)>(m_top))
            break;
        const int src = sqlite3_step(c.stmt);
        if (src != SQLITE_ROW) {
            if (src != SQLITE_DONE)
                c.deferred = c.conn->fail(src);
            break;
        }
        ++c.rowsRead;
        if (!c.spillTable.empty()) {
            c.deferred = kmdb::spillRow(c);
            if (c.deferred != DB_OK)
                break;
            continue;
        }
        kmdb::holdRow(c.stmt, rows, c.held);
        if (c.held.bytes() > budget) {
            c.deferred = kmdb::startSpill(c, rows);
            if (c.deferred != DB_OK)
                break;
        }
    }
    giveBack(c);
    if (c.spillInsert) {
        sqlite3_finalize(c.spillInsert);
        c.spillInsert = nullptr;
        const std::string read = "SELECT * FROM temp." + c.spillTable + " ORDER BY rowid";
        const int src = sqlite3_prepare_v2(c.conn->db(), read.c_str(), -1, &c.spill, nullptr);
        if (src != SQLITE_OK && c.deferred == DB_OK)
            c.deferred = c.conn->fail(src);
    }
}

int DBtable::fetchAhead()
{
    CursorState& c = *m_cursor;
    if (c.next < c.literalRows.size()) {
        kmdb::readRow(c.literalRows[c.next++], layout());
        return DB_OK;
    }
    if (c.spill) {
        const int src = sqlite3_step(c.spill);
        if (src == SQLITE_ROW) {
            kmdb::readRow(c.spill, layout());
            return DB_OK;
        }
        const int rc = src == SQLITE_DONE ? DB_NO_DATA : c.conn->fail(src);
        kmdb::releaseSpill(c);
        if (rc != DB_NO_DATA)
            return rc;
    } else if (c.next < c.held.rows) {
        kmdb::readRow(c.held, c.next++, layout());
        return DB_OK;
    }
    // The rows are all out: an error met while taking them is reported once.
    const int rc = c.deferred != DB_OK ? c.deferred : DB_NO_DATA;
    c.deferred = DB_OK;
    c.clearHeld();
    return rc;
}

