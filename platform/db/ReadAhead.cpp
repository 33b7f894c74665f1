// Read-ahead of cursors outside a transaction: the first fetch takes every
// row, in memory up to the budget and past it in a temporary table of the
// connection, whose reads hold no snapshot of the database files.
#include "platform/db/ReadAhead.h"

#include "platform/db/DBtable.h"
#include "platform/db/Database.h"
#include "platform/db/RowCodec.h"

using kmdb::CursorState;

namespace kmdb {

namespace {

int execOn(Connection& conn, const std::string& sql)
{
    const int src = sqlite3_exec(conn.db(), sql.c_str(), nullptr, nullptr, nullptr);
    return src == SQLITE_OK ? DB_OK : conn.fail(src);
}

void dropGarbage(Connection& conn)
{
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
int startSpill(CursorState& c)
{
    Connection& conn = *c.conn;
    dropGarbage(conn);
    const std::string name = "kmdb_spill_" + std::to_string(conn.nextSpill++);
    std::string cols, params;
    for (int i = 0; i < c.columns; ++i) {
        cols += (i ? ", c" : "c") + std::to_string(i);
        params += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    int rc = execOn(conn, "CREATE TEMP TABLE " + name + " (" + cols + ")");
    if (rc != DB_OK)
        return rc;
    c.spillTable = name;
    const std::string insert = "INSERT INTO temp." + name + " VALUES (" + params + ")";
    const int src = sqlite3_prepare_v2(conn.db(), insert.c_str(), -1, &c.spillInsert, nullptr);
    if (src != SQLITE_OK)
        return conn.fail(src);
    for (size_t r = 0; r + static_cast<size_t>(c.columns) <= c.held.size(); r += static_cast<size_t>(c.columns)) {
        for (int i = 0; i < c.columns; ++i)
            sqlite3_bind_value(c.spillInsert, i + 1, c.held[r + static_cast<size_t>(i)]);
        const int step = sqlite3_step(c.spillInsert);
        sqlite3_reset(c.spillInsert);
        if (step != SQLITE_DONE)
            return conn.fail(step);
    }
    c.clearHeld();
    return DB_OK;
}

int spillRow(CursorState& c)
{
    for (int i = 0; i < c.columns; ++i)
        sqlite3_bind_value(c.spillInsert, i + 1, sqlite3_column_value(c.stmt, i));
    const int step = sqlite3_step(c.spillInsert);
    sqlite3_reset(c.spillInsert);
    return step == SQLITE_DONE ? DB_OK : c.conn->fail(step);
}

void releaseSpill(CursorState& c)
{
    if (c.spillInsert)
        sqlite3_finalize(c.spillInsert);
    if (c.spill)
        sqlite3_finalize(c.spill);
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
    c.columns = sqlite3_column_count(c.stmt);
    const size_t budget = kmdb::cursorMemoryBytes();
    std::vector<sqlite3_value*> row;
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
        row.clear();
        size_t bytes = 0;
        for (int i = 0; i < c.columns; ++i) {
            sqlite3_value* v = sqlite3_value_dup(sqlite3_column_value(c.stmt, i));
            if (!v)
                break;
            row.push_back(v);
            // Only text and blobs are sized by their bytes: asking a number's
            // size would turn it into text first.
            const int type = sqlite3_value_type(v);
            bytes += (type == SQLITE_TEXT || type == SQLITE_BLOB ? static_cast<size_t>(sqlite3_value_bytes(v)) : 8) + 64;
        }
        if (row.size() != static_cast<size_t>(c.columns)) {
            for (sqlite3_value* v : row)
                sqlite3_value_free(v);
            kmdb::setLastError(DB_STORAGE, "out of memory reading a cursor's rows");
            c.deferred = DB_STORAGE;
            break;
        }
        c.held.insert(c.held.end(), row.begin(), row.end());
        c.heldBytes += bytes;
        if (c.heldBytes > budget) {
            c.deferred = kmdb::startSpill(c);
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
    } else if (c.columns > 0 && (c.next + 1) * static_cast<size_t>(c.columns) <= c.held.size()) {
        kmdb::readRow(c.held.data() + c.next * static_cast<size_t>(c.columns), c.columns, layout());
        ++c.next;
        return DB_OK;
    }
    // The rows are all out: an error met while taking them is reported once.
    const int rc = c.deferred != DB_OK ? c.deferred : DB_NO_DATA;
    c.deferred = DB_OK;
    c.clearHeld();
    return rc;
}

