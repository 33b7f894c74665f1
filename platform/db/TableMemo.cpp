// What a table object keeps between its statements, and what the thread
// keeps of table objects that ended: the read memo (the last read's and the
// last write's adapted SQL and statement) and the cursor state, so that the
// next table object comes with its buffers allocated.
#include "platform/db/AfterFork.h"
#include "platform/db/CursorState.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/db/TableClaim.h"

using kmdb::AdaptedSql;
using kmdb::CursorState;
using kmdb::SqlLiteral;

namespace {

// The cursor states and read memos of table objects that ended, kept on the
// thread for the next ones: most operations make their table objects anew,
// and these come with their buffers allocated.
struct Spares {
    static constexpr size_t kKept = 16;
    std::vector<std::unique_ptr<CursorState>> cursors;
    std::vector<std::unique_ptr<kmdb::TableReadMemo>> memos;
    bool gone = false;
    ~Spares() { gone = true; }
};
thread_local Spares t_spares;

template <class T> std::unique_ptr<T> spare(std::vector<std::unique_ptr<T>>& kept)
{
    if (t_spares.gone || kept.empty())
        return std::unique_ptr<T>(new T());
    std::unique_ptr<T> p = std::move(kept.back());
    kept.pop_back();
    return p;
}

template <class T> void keepSpare(std::vector<std::unique_ptr<T>>& kept, std::unique_ptr<T> p)
{
    if (p && !t_spares.gone && kept.size() < Spares::kKept)
        kept.push_back(std::move(p));
}

} // namespace

kmdb::TableReadMemo& DBtable::readMemo()
{
    if (!m_readMemo)
        m_readMemo = spare(t_spares.memos);
    return *m_readMemo;
}

namespace {
// Kept for the life of the process, never destroyed: what a forked child
// holds of its parent's statements is neither reset nor finalized there.
template <class T> void keepForever(std::unique_ptr<T>& p)
{
    static auto* const kept = new std::vector<std::unique_ptr<T>>();
    kept->push_back(std::move(p));
}
} // namespace

void DBtable::leaveParentsStatements()
{
    if (m_cursor && m_cursor->conn && m_cursor->conn->inherited())
        keepForever(m_cursor);
    if (!m_readMemo)
        return;
    const std::shared_ptr<kmdb::Connection> conn = m_readMemo->conn.lock();
    if (conn && conn->inherited())
        keepForever(m_readMemo);
}

void DBtable::shelveSpares()
{
    if (kmdb::forkedWhileOpen()) {
        leaveParentsStatements();
        return;
    }
    // Ended on any thread: a cursor another thread opened is left to it.
    Claim::takeOver(*this);
    if (m_cursor && m_cursor->conn && m_cursor->conn->thread() != kmdb::currentThreadToken())
        leaveCursorToItsThread();
    closeCursor();
    if (m_readMemo) {
        m_readMemo->drop();
        keepSpare(t_spares.memos, std::move(m_readMemo));
    }
    keepSpare(t_spares.cursors, std::move(m_spareCursor));
}

std::unique_ptr<CursorState> DBtable::takeCursor()
{
    if (m_spareCursor)
        return std::move(m_spareCursor);
    return spare(t_spares.cursors);
}

int DBtable::adaptWrite(const std::string& text, const std::string*& sql, const std::vector<SqlLiteral>*& literals,
                        AdaptedSql& scratch)
{
    if (const int refused = refuseParts(false))
        return refused;
    kmdb::TableReadMemo& m = readMemo();
    const bool shaped = kmdb::shapeOf(text, m.writeShape, m.writeLiterals);
    if (shaped && !m.writeLastShape.empty() && m.writeShape == m.writeLastShape) {
        sql = &m.writeSql;
        literals = &m.writeLiterals;
        return DB_OK;
    }
    scratch = kmdb::adaptTSql(text);
    if (!scratch.error.empty()) {
        kmdb::setLastError(DB_STATEMENT, scratch.error);
        return DB_STATEMENT;
    }
    // Kept when only the values differ from one text of the shape to the next.
    m.writeLastShape.clear();
    if (shaped && kmdb::sameLiterals(scratch.literals, m.writeLiterals)) {
        m.writeLastShape = m.writeShape;
        m.writeSql = scratch.sql;
    }
    sql = &scratch.sql;
    literals = &scratch.literals;
    return DB_OK;
}
