// Cursors of table objects: table reads, batches and procedures, row by row,
// with the read-ahead that keeps read snapshots short outside transactions.
#include "platform/db/AfterFork.h"
#include "platform/db/Connection.h"
#include "platform/db/CursorState.h"
#include "platform/db/DBtable.h"
#include "platform/db/Database.h"
#include "platform/db/FaultSeam.h"
#include "platform/db/NoCancel.h"
#include "platform/db/Procedures.h"
#include "platform/db/ReadAhead.h"
#include "platform/db/RowCodec.h"
#include "platform/db/TableClaim.h"

#include <cstring>
#include <strings.h>

using kmdb::AdaptedSql;
using kmdb::Connection;
using kmdb::CursorState;
using kmdb::SqlLiteral;

// Any earlier cursor is closed first, so its statement goes back before another is taken. Kind 2
// opens a procedure, kind 3 a batch text, and any other kind a table read. Read-ahead is set only
// after an open that succeeded and left a cursor, only when more than one row is wanted, and only
// outside a transaction.
int DBtable::openCursor()
{
    Claim claim(*this);
    if (const int refused = claim.refused())
        return refused;
    kmdb::NoCancel hold; // SQLite is never unwound through
    closeCursor();
    if (const int fault = kmdb::takeFault(m_kind == 2 ? kmdb::FaultKind::Procedure : kmdb::FaultKind::Read,
                                          m_tableName.c_str()))
        return fault;
    int rc;
    switch (m_kind) {
    case 2: rc = openProcedureCursor(); break;
    case 3: rc = openBatchCursor(m_queryText); break;
    default: rc = openTableCursor();
    }
    if (rc == DB_OK && m_cursor)
        m_cursor->readAhead = !m_oneRow && m_cursor->conn->txDepth == 0;
    return rc;
}

// Tries three sources, cheapest first. The memo's lent statement is used when the last read on
// this connection had the same shape and TOP. Next comes the connection's plan for the shape,
// keyed by TOP, column list, table and shape. Last, freshly adapted SQL is built and checked out.
// Whatever the source, the literals are bound from parameter 1.
int DBtable::openTableCursor()
{
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = connection(&rc);
    if (!conn)
        return fail(rc);
    kmdb::TableReadMemo& m = readMemo();
    if (const int refused = refuseParts(true))
        return refused;
    buildTail(m.tail, true);
    // A read of the shape read last time reuses its text and statement; one
    // of a shape the thread has read before, through another object, its
    // connection's plan.
    const bool shaped = kmdb::shapeOf(m.tail, m.shape, m.literals);
    sqlite3_stmt* stmt = nullptr;
    const std::vector<SqlLiteral>* literals = &m.literals;
    AdaptedSql tail;
    bool memo = false;
    std::shared_ptr<kmdb::ReadPlan> plan;
    sqlite3_stmt* kept = nullptr;
    if (shaped && m.lent && m.readsOn(conn) && m.top == m_top && m.shape == m.lastShape)
        kept = m.lent->take();
    if (shaped && !kept) {
        // TOP, the column list (the family's own text) and the table.
        const auto bytes = [&m](const void* p, size_t n) { m.planKey.append(static_cast<const char*>(p), n); };
        // TOP and the column-list pointer go in as raw bytes, so two objects share a plan only
        // when they point at the same column-list text; the 0x06 byte separates the table name
        // from the shape.
        m.planKey.clear();
        bytes(&m_top, sizeof m_top);
        bytes(&m_columnList, sizeof m_columnList);
        m.planKey += m_tableName;
        m.planKey += '\x06';
        m.planKey += m.shape;
        plan = conn->readPlan(m.planKey);
    }
    if (kept) {
        stmt = kept;
        memo = true;
    } else if (plan) {
        // A statement left idle on the plan is taken over directly; without one, a new statement
        // is checked out for the plan's SQL.
        if (plan->idle) {
            stmt = plan->idle;
            plan->idle = nullptr;
        } else if ((rc = conn->checkout(plan->sql, &stmt)) != DB_OK) {
            return rc;
        }
        // Before adopting the plan, the memo hands back any statement of its previous shape. It
        // then records shape, TOP and connection, so the next read of the same shape can take the
        // lent statement.
        m.drop();
        m.lastShape = m.shape;
        m.top = m_top;
        m.readOn(conn);
        m.plan = std::move(plan);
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
        // Only when adaptation yields the same literals that shapeOf took out does the text depend
        // on the shape alone, so only then is it kept as a plan; otherwise the statement is cached
        // by its full text under the cursor's key.
        if (shaped && kmdb::sameLiterals(tail.literals, m.literals)) {
            m.drop();
            m.lastShape = m.shape;
            m.top = m_top;
            m.plan = std::make_shared<kmdb::ReadPlan>();
            m.plan->sql = sql;
            conn->keepReadPlan(m.planKey, m.plan);
            m.sql = std::move(sql);
            m.readOn(conn);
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
    // On a binding failure, releaseCursor returns the statement through giveBack before the error
    // is reported.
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
    if (c.memoStmt && m_readMemo && m_readMemo->lent && m_readMemo->readsOn(c.conn)) {
        sqlite3_reset(c.stmt);
        if (m_readMemo->lent->keep(c.stmt)) { // not once the connection has closed
            c.stmt = nullptr;
            c.memoStmt = false;
            return;
        }
    }
    if (c.memoStmt && m_readMemo && m_readMemo->plan) {
        c.conn->checkin(*m_readMemo->plan, c.stmt);
    } else if (c.memoStmt) {
        c.conn->checkin(m_readMemo ? m_readMemo->sql : c.key, c.stmt);
    } else {
        c.conn->checkin(c.key, c.stmt);
    }
    c.stmt = nullptr;
    c.memoStmt = false;
}

// Inputs come from bound values when there are any, else from the parsed VALUES text. Their count
// must equal the procedure's parameter count: a procedure with 2 parameters given 3 values returns
// DB_BAD_INPUT, and the message names both counts.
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
    std::vector<SqlLiteral> inputs;
    if (!m_boundInputs.empty()) {
        for (const auto& v : m_boundInputs) {
            inputs.push_back(kmdb::literalOf(*v));
            // Refused as the text list refuses it, whichever way it is bound.
            if (inputs.back().kind == SqlLiteral::Text)
                if (const int refused = refuseCutValue(inputs.back().text))
                    return refused;
        }
    } else if (!m_valuesText.empty()) {
        if (const int refused = refuseCutValue(m_valuesText))
            return refused;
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
    if (def->native)
        return runNative(*def, conn, inputs);
    // Parameter names and inputs are handed to the runner together and paired by position.
    return startRunner(def->program, conn, &def->params, &inputs);
}

// A native body gives all its rows at once; a writing one runs as one unit.
int DBtable::runNative(const kmdb::ProcedureDef& def, std::shared_ptr<Connection> conn,
                       const std::vector<SqlLiteral>& inputs)
{
    kmdb::NativeCall call{*conn, def.params, inputs, {}};
    uint64_t unit = 0;
    int level = 0;
    if (def.nativeWrites) {
        unit = conn->nextTranId++;
        const int rc = conn->beginLevel(unit);
        if (rc != DB_OK)
            return rc;
        level = conn->txDepth;
    }
    int rc = def.native(call);
    if (level > 0 && conn->transactionIntact() && static_cast<size_t>(level) <= conn->levelOwners.size() &&
        conn->levelOwners[static_cast<size_t>(level) - 1] == unit) {
        const int ended = conn->endLevel(level, rc == DB_OK);
        if (rc == DB_OK)
            rc = ended;
    }
    if (rc != DB_OK)
        return rc;
    m_cursor = takeCursor();
    m_cursor->conn = std::move(conn);
    m_cursor->literalRows = std::move(call.rows);
    m_cursor->ahead = true; // the rows are taken already
    return DB_OK;
}

int DBtable::openBatchCursor(const std::string& batch)
{
    // A pasted part flagged when the text was built is refused here, before any connection is
    // taken.
    if (m_pastedFault != kmdb::PartFault::None)
        return refusePart(m_pastedFault, m_pastedRefused.c_str(), m_pastedRefused.size());
    if (const int refused = refuseCutValue(batch))
        return refused;
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = connection(&rc);
    if (!conn)
        return fail(rc);
    return startRunner(kmdb::tsql::parseBatch(batch), conn, nullptr, nullptr);
}

// Runs a batch up to the statement that yields its rows, which stays open for
// fetching; the rest of the batch runs when the rows end or the cursor closes.
int DBtable::startRunner(std::shared_ptr<const kmdb::tsql::Program> program, std::shared_ptr<Connection> conn,
                         const std::vector<std::string>* names, const std::vector<SqlLiteral>* values)
{
    m_cursor = takeCursor();
    CursorState& c = *m_cursor;
    c.conn = conn;
    c.runner.reset(new kmdb::tsql::Runner(std::move(program), std::move(conn)));
    for (size_t i = 0; names && values && i < names->size() && i < values->size(); ++i)
        c.runner->setInput((*names)[i], (*values)[i]);
    const int rc = c.runner->start(&c.stmt, &c.key);
    if (rc != DB_OK)
        releaseCursor();
    return rc;
}

// The rest of the batch, once: after the rows, or when the cursor closes.
int DBtable::finishRunner()
{
    CursorState& c = *m_cursor;
    return c.runner ? c.runner->finish(c.rowsRead) : DB_OK;
}

// Steps the source one row. When the source ends or fails, giveBack returns the statement at once,
// so a later fetch finds stmt null and gets DB_NO_DATA without stepping again. A runner may move
// to another statement and key as it steps.
int DBtable::stepSource()
{
    CursorState& c = *m_cursor;
    if (!c.stmt)
        return DB_NO_DATA;
    int rc;
    if (c.runner) {
        rc = c.runner->stepResult(&c.stmt, &c.key); // a count may answer in another form
    } else {
        const int src = sqlite3_step(c.stmt);
        rc = src == SQLITE_ROW ? DB_OK : src == SQLITE_DONE ? DB_NO_DATA : c.conn->fail(src);
    }
    if (rc == DB_OK) {
        ++c.rowsRead;
        return DB_OK;
    }
    giveBack(c);
    return rc;
}

int DBtable::fetchCursor(bool)
{
    // A child process forked while a cursor was open is refused before SQLite is touched.
    if (kmdb::forkedWhileOpen())
        return kmdb::refuseForkedChild();
    Claim claim(*this);
    if (const int refused = claim.refused())
        return refused;
    kmdb::NoCancel hold; // SQLite is never unwound through
    kmdb::leaveClosedOpening();
    if (!m_cursor) {
        if (!kmdb::isDatabaseOpen())
            return kmdb::refuseNoDatabase();
        kmdb::setLastError(DB_MISUSE, "fetch on a cursor that is not open");
        return DB_MISUSE;
    }
    if (const int fault = kmdb::takeFault(kmdb::FaultKind::Read, m_tableName.c_str()))
        return fault;
    CursorState& c = *m_cursor;
    int rc;
    // Only kind 1, a table read, carries TOP as a LIMIT in its SQL, so other kinds count rows
    // here. With TOP 5, rows 1 to 5 are handed out and the sixth fetch returns DB_NO_DATA.
    if (m_kind != 1 && m_top > 0 && c.handedOut >= m_top) {
        rc = DB_NO_DATA; // setTop on a batch or procedure: the rest is not read
    } else if (c.ahead) {
        rc = fetchAhead();
    } else {
        rc = stepSource();
        if (rc == DB_OK) {
            kmdb::readRow(c.stmt, layout());
            if (c.readAhead)
                readAhead();
        }
    }
    if (rc == DB_OK)
        ++c.handedOut;
    // At the end the rest of the batch runs. An error from it replaces DB_NO_DATA; otherwise the
    // stored error detail is emptied.
    if (rc == DB_NO_DATA) {
        giveBack(c);
        const int after = finishRunner();
        if (after != DB_OK)
            return after;
        kmdb::setLastError(DB_NO_DATA, std::string());
    }
    return rc;
}

// Appends column 0 of every row to out. The text rows a native body gave come first, then each
// stepped row. The result is the runner's finish result, which is DB_OK without a runner.
int DBtable::fetchXml(std::string& out)
{
    out.clear();
    if (kmdb::forkedWhileOpen())
        return kmdb::refuseForkedChild();
    Claim claim(*this);
    if (const int refused = claim.refused())
        return refused;
    kmdb::NoCancel hold; // SQLite is never unwound through
    if (!m_cursor) {
        kmdb::setLastError(DB_MISUSE, "fetch on a cursor that is not open");
        return DB_MISUSE;
    }
    if (const int fault = kmdb::takeFault(kmdb::FaultKind::Read, m_tableName.c_str()))
        return fault;
    for (const auto& row : m_cursor->literalRows)
        if (!row.empty() && row[0].kind == SqlLiteral::Text)
            out += row[0].text;
    for (;;) {
        const int rc = stepSource();
        if (rc == DB_NO_DATA)
            return finishRunner();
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
    // In a forked child the parent's statements are left as they are; only a child that has an
    // open cursor reports the refusal.
    if (kmdb::forkedWhileOpen()) {
        leaveParentsStatements();
        return m_cursor ? kmdb::refuseForkedChild() : DB_OK;
    }
    Claim claim(*this);
    if (const int refused = claim.refused())
        return refused;
    kmdb::NoCancel hold; // SQLite is never unwound through
    kmdb::leaveClosedOpening();
    if (!m_cursor)
        return DB_OK;
    CursorState& c = *m_cursor;
    giveBack(c);
    kmdb::releaseSpill(c);
    c.clearHeld();
    // The rest of a batch runs even when its rows were not all read.
    const int rc = finishRunner();
    releaseCursor();
    return rc;
}

// Keeps the cursor state for the next open: reads in a loop allocate nothing.
void DBtable::releaseCursor()
{
    if (!m_cursor)
        return;
    CursorState& c = *m_cursor;
    kmdb::releaseSpill(c);
    c.clearHeld();
    // giveBack runs before conn is reset because it checks the statement in on that connection.
    if (c.stmt && c.conn)
        giveBack(c);
    c.conn.reset();
    c.stmt = nullptr;
    c.memoStmt = false;
    c.key.clear();
    c.runner.reset(); // an unfinished batch is undone
    c.rowsRead = 0;
    c.handedOut = 0;
    c.readAhead = false;
    c.ahead = false;
    c.deferred = DB_OK;
    m_spareCursor = std::move(m_cursor);
}

// ---- row readers ----

int getOneRow(DBtable* table, bool, int, int)
{
    if (!table)
        return DB_MISUSE;
    DBtable::Claim claim(*table);
    if (const int refused = claim.refused())
        return refused;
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

// A state of 0 means not yet opened: the first call opens and sets it to 1, and later calls only
// fetch. The cursor stays open after the rows end.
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
