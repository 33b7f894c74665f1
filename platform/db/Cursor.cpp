// Cursors of table objects: table reads, batches and procedures, row by row,
// with the read-ahead that keeps read snapshots short outside transactions.
#include "platform/db/CursorState.h"
#include "platform/db/DBtable.h"
#include "platform/db/Database.h"
#include "platform/db/Procedures.h"
#include "platform/db/ReadAhead.h"
#include "platform/db/RowCodec.h"

#include <cstring>
#include <strings.h>

using kmdb::AdaptedSql;
using kmdb::Connection;
using kmdb::CursorState;
using kmdb::SqlLiteral;

namespace {

// Binds procedure inputs to the @variables of one statement, by name.
int bindNamedInputs(sqlite3_stmt* stmt, const AdaptedSql& s, int firstParameter, const CursorState& c)
{
    const int first = firstParameter + static_cast<int>(s.literals.size());
    for (size_t v = 0; v < s.variables.size(); ++v)
        for (size_t i = 0; i < c.inputNames.size() && i < c.inputs.size(); ++i)
            if (strcasecmp(s.variables[v].c_str(), c.inputNames[i].c_str()) == 0) {
                const int rc = kmdb::bindLiteral(stmt, first + static_cast<int>(v), c.inputs[i]);
                if (rc != SQLITE_OK)
                    return rc;
                break;
            }
    return SQLITE_OK;
}

// Literals and inputs of one batch statement; a variable no input names reads as NULL.
int bindStatement(sqlite3_stmt* stmt, const AdaptedSql& s, const CursorState& c)
{
    if (!s.variables.empty())
        sqlite3_clear_bindings(stmt);
    int rc = kmdb::bindLiterals(stmt, 1, s.literals);
    if (rc == SQLITE_OK)
        rc = bindNamedInputs(stmt, s, 1, c);
    return rc;
}

bool startsWithWord(const std::string& sql, const char* word)
{
    const size_t n = std::strlen(word);
    size_t i = 0;
    while (i < sql.size() && (sql[i] == ' ' || sql[i] == '('))
        ++i;
    return sql.size() >= i + n && strncasecmp(sql.c_str() + i, word, n) == 0;
}

} // namespace

int DBtable::openCursor()
{
    closeCursor();
    int rc;
    switch (m_kind) {
    case 2: rc = openProcedureCursor(); break;
    case 3: rc = openBatchCursor(m_queryText, nullptr); break;
    default: rc = openTableCursor();
    }
    if (rc == DB_OK && m_cursor)
        m_cursor->readAhead = !m_oneRow && m_cursor->conn->txDepth == 0;
    return rc;
}

int DBtable::openTableCursor()
{
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = connection(&rc);
    if (!conn)
        return fail(rc);
    if (!m_readMemo)
        m_readMemo.reset(new kmdb::TableReadMemo());
    kmdb::TableReadMemo& m = *m_readMemo;
    buildTail(m.tail, true);
    // A read of the shape read last time reuses its text and statement.
    const bool shaped = kmdb::shapeOf(m.tail, m.shape, m.literals);
    sqlite3_stmt* stmt = nullptr;
    const std::vector<SqlLiteral>* literals = &m.literals;
    AdaptedSql tail;
    bool memo = false;
    if (shaped && m.stmt && m.conn == conn && m.top == m_top && m.shape == m.lastShape) {
        stmt = m.stmt;
        m.stmt = nullptr;
        memo = true;
    } else {
        tail = kmdb::adaptTSql(m.tail);
        if (!tail.error.empty()) {
            kmdb::setLastError(DB_STATEMENT, tail.error);
            return DB_STATEMENT;
        }
        std::string sql;
        sql.reserve(std::strlen(m_columnList) + m_tableName.size() + tail.sql.size() + 32);
        sql += "SELECT ";
        sql += m_columnList[0] ? m_columnList : "*";
        sql += " FROM ";
        sql += m_tableName;
        if (!tail.sql.empty()) {
            sql += ' ';
            sql += tail.sql;
        }
        if (m_top > 0) {
            sql += " LIMIT ";
            sql += std::to_string(m_top);
        }
        rc = conn->checkout(sql, &stmt);
        if (rc != DB_OK)
            return rc;
        literals = &tail.literals;
        if (shaped && kmdb::sameLiterals(tail.literals, m.literals)) {
            m.drop();
            m.lastShape = m.shape;
            m.top = m_top;
            m.sql = std::move(sql);
            m.conn = conn;
            memo = true;
        } else {
            m_cursor = takeCursor();
            m_cursor->key = std::move(sql);
        }
    }
    if (!m_cursor)
        m_cursor = takeCursor();
    kmdb::CursorState& c = *m_cursor;
    c.conn = std::move(conn);
    c.stmt = stmt;
    c.memoStmt = memo;
    const int src = kmdb::bindLiterals(stmt, 1, *literals);
    if (src != SQLITE_OK) {
        rc = c.conn->fail(src);
        releaseCursor();
        return rc;
    }
    return DB_OK;
}

// The statement that yielded the rows goes back where it came from.
void DBtable::giveBack(CursorState& c)
{
    if (!c.stmt)
        return;
    if (c.memoStmt && m_readMemo && !m_readMemo->stmt) {
        sqlite3_reset(c.stmt);
        m_readMemo->stmt = c.stmt;
    } else if (c.memoStmt) {
        c.conn->checkin(m_readMemo ? m_readMemo->sql : c.key, c.stmt);
    } else {
        c.conn->checkin(c.key, c.stmt);
    }
    c.stmt = nullptr;
    c.memoStmt = false;
}

int DBtable::openProcedureCursor()
{
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = connection(&rc);
    if (!conn)
        return fail(rc);
    std::shared_ptr<const kmdb::ProcedureDef> def;
    rc = kmdb::findProcedure(*conn, m_tableName, &def);
    if (rc != DB_OK)
        return rc;
    if (!def->error.empty()) {
        kmdb::setLastError(DB_STATEMENT, def->error);
        return DB_STATEMENT;
    }
    std::vector<SqlLiteral> inputs;
    if (!m_boundInputs.empty()) {
        for (const auto& v : m_boundInputs)
            inputs.push_back(kmdb::literalOf(*v));
    } else if (!m_valuesText.empty()) {
        std::string error;
        if (!kmdb::parseValueList(m_valuesText, inputs, error)) {
            kmdb::setLastError(DB_BAD_INPUT, error);
            return DB_BAD_INPUT;
        }
    }
    if (inputs.size() != def->params.size()) {
        kmdb::setLastError(DB_BAD_INPUT, "Procedure '" + m_tableName + "' expects " +
                                             std::to_string(def->params.size()) + " inputs, got " +
                                             std::to_string(inputs.size()) + ".");
        return DB_BAD_INPUT;
    }
    m_cursor = takeCursor();
    m_cursor->conn = conn;
    m_cursor->inputs = std::move(inputs);
    m_cursor->inputNames = def->params;
    m_cursor->pending = def->statements;
    return openBatchCursor(std::string(), m_cursor.get());
}

// Runs the statements of a batch up to its row-producing one, which stays
// open for fetching; statements after it run when the rows end.
int DBtable::openBatchCursor(const std::string& batch, const void* prepared)
{
    if (!prepared) {
        int rc = DB_OK;
        std::shared_ptr<Connection> conn = connection(&rc);
        if (!conn)
            return fail(rc);
        m_cursor = takeCursor();
        m_cursor->conn = std::move(conn);
        for (const std::string& s : kmdb::splitTSqlBatch(batch)) {
            m_cursor->pending.push_back(kmdb::adaptTSql(s));
            if (!m_cursor->pending.back().error.empty()) {
                kmdb::setLastError(DB_STATEMENT, m_cursor->pending.back().error);
                releaseCursor();
                return DB_STATEMENT;
            }
        }
    }
    CursorState& c = *m_cursor;
    // The rows come from the last SELECT of the batch.
    size_t result = c.pending.size();
    for (size_t i = c.pending.size(); i-- > 0;)
        if (startsWithWord(c.pending[i].sql, "SELECT") || startsWithWord(c.pending[i].sql, "WITH")) {
            result = i;
            break;
        }
    std::vector<AdaptedSql> rest(c.pending.begin() + static_cast<long>(result), c.pending.end());
    c.pending.resize(result);
    int rc = runPendingStatements();
    if (rc != DB_OK) {
        releaseCursor();
        return rc;
    }
    if (rest.empty())
        return DB_OK; // nothing to fetch: the first fetch gives 100
    const AdaptedSql& head = rest.front();
    sqlite3_stmt* stmt = nullptr;
    rc = c.conn->checkout(head.sql, &stmt);
    if (rc == DB_OK) {
        const int src = bindStatement(stmt, head, c);
        if (src != SQLITE_OK) {
            rc = c.conn->fail(src);
            c.conn->checkin(head.sql, stmt);
        }
    }
    if (rc != DB_OK) {
        releaseCursor();
        return rc;
    }
    c.stmt = stmt;
    c.key = head.sql;
    c.pending.assign(rest.begin() + 1, rest.end());
    return DB_OK;
}

int DBtable::runPendingStatements()
{
    CursorState& c = *m_cursor;
    std::vector<AdaptedSql> statements;
    statements.swap(c.pending);
    for (const AdaptedSql& s : statements) {
        sqlite3_stmt* stmt = nullptr;
        int rc = c.conn->checkout(s.sql, &stmt);
        if (rc != DB_OK)
            return rc;
        int src = bindStatement(stmt, s, c);
        if (src != SQLITE_OK) {
            rc = c.conn->fail(src);
        } else {
            kmdb::WriteScope write(*c.conn, !sqlite3_stmt_readonly(stmt));
            rc = write.rc;
            if (rc == DB_OK) {
                while ((src = sqlite3_step(stmt)) == SQLITE_ROW) {
                }
                rc = src == SQLITE_DONE ? DB_OK : c.conn->fail(src);
            }
        }
        c.conn->checkin(s.sql, stmt);
        if (rc != DB_OK)
            return rc;
    }
    return DB_OK;
}

// One step of the statement yielding the rows; at their end it goes back to
// the cache.
int DBtable::stepSource()
{
    CursorState& c = *m_cursor;
    if (!c.stmt)
        return DB_NO_DATA;
    const int src = sqlite3_step(c.stmt);
    if (src == SQLITE_ROW)
        return DB_OK;
    const int rc = src == SQLITE_DONE ? DB_NO_DATA : c.conn->fail(src);
    giveBack(c);
    return rc;
}

int DBtable::fetchCursor(bool)
{
    if (!m_cursor) {
        kmdb::setLastError(DB_MISUSE, "fetch on a cursor that is not open");
        return DB_MISUSE;
    }
    CursorState& c = *m_cursor;
    int rc;
    if (c.ahead) {
        rc = fetchAhead();
    } else {
        rc = stepSource();
        if (rc == DB_OK) {
            kmdb::readRow(c.stmt, layout());
            if (c.readAhead)
                readAhead();
        }
    }
    if (rc == DB_NO_DATA) {
        if (!c.pending.empty()) {
            const int after = runPendingStatements();
            if (after != DB_OK)
                return after;
        }
        kmdb::setLastError(DB_NO_DATA, std::string());
    }
    return rc;
}

int DBtable::fetchXml(std::string& out)
{
    out.clear();
    if (!m_cursor) {
        kmdb::setLastError(DB_MISUSE, "fetch on a cursor that is not open");
        return DB_MISUSE;
    }
    for (;;) {
        const int rc = stepSource();
        if (rc == DB_NO_DATA)
            return m_cursor->pending.empty() ? DB_OK : runPendingStatements();
        if (rc != DB_OK)
            return rc;
        const unsigned char* text = sqlite3_column_text(m_cursor->stmt, 0);
        if (text)
            out.append(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(m_cursor->stmt, 0)));
    }
}

int DBtable::closeCursor()
{
    if (!m_cursor)
        return DB_OK;
    CursorState& c = *m_cursor;
    giveBack(c);
    kmdb::releaseSpill(c);
    c.clearHeld();
    // The rest of a batch runs even when its rows were not all read.
    const int rc = c.pending.empty() ? DB_OK : runPendingStatements();
    releaseCursor();
    return rc;
}

std::unique_ptr<CursorState> DBtable::takeCursor()
{
    if (m_spareCursor)
        return std::move(m_spareCursor);
    return std::unique_ptr<CursorState>(new CursorState());
}

// Keeps the cursor state for the next open: reads in a loop allocate nothing.
void DBtable::releaseCursor()
{
    if (!m_cursor)
        return;
    CursorState& c = *m_cursor;
    kmdb::releaseSpill(c);
    c.clearHeld();
    if (c.stmt && c.conn)
        giveBack(c);
    c.conn.reset();
    c.stmt = nullptr;
    c.memoStmt = false;
    c.key.clear();
    c.pending.clear();
    c.inputs.clear();
    c.inputNames.clear();
    c.readAhead = false;
    c.ahead = false;
    c.columns = 0;
    c.deferred = DB_OK;
    m_spareCursor = std::move(m_cursor);
}

// ---- row readers ----

int getOneRow(DBtable* table, bool, int, int)
{
    if (!table)
        return DB_MISUSE;
    // One row is read and the cursor closed at once: nothing to read ahead.
    table->m_oneRow = true;
    int rc = table->openCursor();
    table->m_oneRow = false;
    if (rc == DB_OK)
        rc = table->fetchCursor(true);
    const int closed = table->closeCursor();
    if (rc == DB_OK && closed != DB_OK)
        rc = closed;
    return rc;
}

int getNextRow(DBtable* table, int* state, int, int)
{
    if (!table || !state)
        return DB_MISUSE;
    if (*state == 0) {
        const int rc = table->openCursor();
        if (rc != DB_OK)
            return rc;
        *state = 1;
    }
    return table->fetchCursor(true);
}
