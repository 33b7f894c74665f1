// Table objects: statement parts, counts, input binding and the texts the
// generated code builds. Row writes are in RowWrites.cpp, cursors in Cursor.cpp.
#include "platform/db/DBtable.h"

#include "Db/KMDBRowBase.h"
#include "platform/db/CachedStatement.h"
#include "platform/db/CascadeDelete.h"
#include "platform/db/Connection.h"
#include "platform/db/CursorState.h"
#include "platform/db/FaultSeam.h"
#include "platform/db/NoCancel.h"
#include "platform/db/RowCodec.h"
#include "platform/db/StatementWork.h"
#include "platform/db/TableClaim.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/strings/KmString.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

using kmdb::AdaptedSql;
using kmdb::Connection;
using kmdb::SqlLiteral;

// While this is zero, setExtIndicatorArray does nothing and layout leaves out the typed row
// schema.
int DBtable::b_newDBBase = 1;
FXCriticalSection DBtable::DBCriticalSection;

namespace {
std::string vformat(const char* format, va_list args) { return formatString(format, args); }
} // namespace

// ---- DBtable ----

DBtable::DBtable(const char* name, int selector, DBtran* tran)
    : m_tran(tran), m_tableName(name ? name : ""), m_whereText(nullptr), m_whereSize(0),
      m_conn(&m_connObject), m_selector(selector)
{
    // The WHERE buffer starts as a single NUL, so m_whereText is an empty string before any
    // condition is set.
    m_whereBuffer.assign(1, '\0');
    m_whereText = m_whereBuffer.data();
}

DBtable::~DBtable() { shelveSpares(); }

// An empty detail is stored only when none is recorded for code, so a detail set deeper down is
// kept.
int DBtable::fail(int code)
{
    if (kmdb::lastErrorDetail(code).empty())
        kmdb::setLastError(code, std::string());
    return code;
}

// m_whereSize counts the trailing NUL and m_whereLength does not: "a=1" gives size 4 and length 3.
// m_whereText is refreshed because assigning the buffer may move it.
void DBtable::replaceWhere(const std::string& text)
{
    m_whereBuffer.assign(text.begin(), text.end());
    m_whereBuffer.push_back('\0');
    m_whereText = m_whereBuffer.data();
    m_whereSize = m_whereBuffer.size();
    m_whereLength = text.size();
}

// A null format empties the condition. The old fault is cleared so the new text is checked whole,
// from offset 0.
int DBtable::setWhere(const char* format, ...)
{
    std::string text;
    if (format) {
        va_list args;
        va_start(args, format);
        text = vformat(format, args);
        va_end(args);
    }
    replaceWhere(text);
    m_whereFault = kmdb::PartFault::None;
    checkWherePiece(0);
    return DB_OK;
}

// An empty piece changes nothing. The conjunction is added only when a condition already exists:
// "a=1" followed by (" AND ", "b=2") gives "a=1 AND b=2", and the check starts at the offset where
// the new piece begins.
int DBtable::setCatWhere(const char* conjunction, const char* format, ...)
{
    std::string text;
    if (format) {
        va_list args;
        va_start(args, format);
        text = vformat(format, args);
        va_end(args);
    }
    if (text.empty())
        return DB_OK;
    if (m_whereLength != 0 && conjunction)
        text = conjunction + text;
    const size_t from = m_whereLength;
    replaceWhere(std::string(m_whereText, m_whereLength) + text);
    checkWherePiece(from);
    return DB_OK;
}

// A fault already found is kept, so once one piece is refused later pieces go unchecked and the
// first fault's range is what gets reported.
void DBtable::checkWherePiece(size_t from)
{
    if (m_whereFault != kmdb::PartFault::None)
        return;
    m_whereFault = kmdb::statementPartFault(m_whereText + from, m_whereLength - from);
    m_whereFaultFrom = from;
    m_whereFaultTo = m_whereLength;
    if (m_whereFault != kmdb::PartFault::None || from == 0)
        return;
    // Pieces whole alone may still join into a comment over the rest or a
    // quote that runs on: the condition is judged whole too.
    m_whereFault = kmdb::statementPartFault(m_whereText, m_whereLength, from);
    // A fault found across the joined text is reported over the whole condition.
    m_whereFaultFrom = 0;
}

void DBtable::setOrderBy(const char* text)
{
    m_orderBy = text ? text : "";
    m_orderFault = kmdb::statementPartFault(m_orderBy.c_str(), m_orderBy.size());
}
// Zero or a negative count means no limit.
void DBtable::setTop(int rows) { m_top = rows > 0 ? rows : 0; }

// A transaction object's connection is used when it has one. DB_NO_DATA from it falls through to
// the thread's connection, while any other error is returned with no connection.
std::shared_ptr<Connection> DBtable::connection(int* rc)
{
    if (m_tran) {
        std::shared_ptr<Connection> conn;
        const int use = m_tran->statementConnection(conn);
        if (use == DB_OK)
            return conn;
        if (use != DB_NO_DATA) {
            *rc = use; // never run outside a transaction the caller meant to be in
            return nullptr;
        }
    }
    return kmdb::threadConnection(rc);
}

void DBtable::buildTail(std::string& tail, bool withOrder) const
{
    tail.clear();
    if (m_whereLength != 0) {
        tail += " WHERE ";
        tail.append(m_whereText, m_whereLength);
    }
    if (withOrder && !m_orderBy.empty()) {
        tail += " ORDER BY ";
        tail += m_orderBy;
    }
}

// Checks WHERE, then ORDER BY when asked, then the optional SET text, and returns the first
// refusal found.
int DBtable::refuseParts(bool withOrder, const std::string* set) const
{
    if (m_whereFault != kmdb::PartFault::None)
        return refusePart(m_whereFault, m_whereText + m_whereFaultFrom, m_whereFaultTo - m_whereFaultFrom);
    if (withOrder && m_orderFault != kmdb::PartFault::None)
        return refusePart(m_orderFault, m_orderBy.c_str(), m_orderBy.size());
    if (set)
        if (const kmdb::PartFault fault = kmdb::statementPartFault(set->c_str(), set->size());
            fault != kmdb::PartFault::None)
            return refusePart(fault, set->c_str(), set->size());
    return DB_OK;
}

// At most 200 bytes are shown. A NUL, or the two-byte cut-value mark, prints as \0, so a 250-byte
// part shows its first 200 bytes followed by "...".
int DBtable::refusePart(kmdb::PartFault fault, const char* text, size_t size)
{
    // A NUL, and the mark a value's NUL left, shown as \0, not ending the text.
    constexpr size_t kShown = 200;
    std::string shown;
    for (size_t i = 0; i < std::min(size, kShown); ++i) {
        const bool mark = text[i] == kmdb::kCutValueMark[0] && i + 1 < size && text[i + 1] == kmdb::kCutValueMark[1];
        if (text[i] == '\0' || mark)
            shown += "\\0";
        else
            shown += text[i];
        // A mark takes two bytes, so its second byte is skipped.
        i += mark ? 1 : 0;
    }
    if (size > kShown)
        shown += "...";
    const char* why = fault == kmdb::PartFault::Unclosed
                          ? "a statement part must close every quote and bracket it opens: "
                      : fault == kmdb::PartFault::CutValue
                          ? "a text value holding a NUL cannot be put into a statement: "
                          : "a statement part may not end the statement or comment out the rest: ";
    kmdb::setLastError(DB_BAD_INPUT, why + shown);
    return DB_BAD_INPUT;
}

int DBtable::refuseCutValue(const std::string& text)
{
    const size_t at = kmdb::cutValueAt(text);
    if (at == std::string::npos)
        return DB_OK;
    // The shown text starts up to 40 bytes before the cut for context; a cut at byte 10 shows the
    // text from its start.
    const size_t from = at > 40 ? at - 40 : 0;
    return refusePart(kmdb::PartFault::CutValue, text.c_str() + from, text.size() - from);
}

// Null parts are skipped. The first faulty part is kept as text for the refusal made later when
// the batch opens, and the parts after it are not checked.
void DBtable::checkPastedParts(std::initializer_list<std::pair<const char*, size_t>> parts)
{
    m_pastedFault = kmdb::PartFault::None;
    for (const auto& part : parts) {
        if (!part.first)
            continue;
        m_pastedFault = kmdb::statementPartFault(part.first, part.second);
        if (m_pastedFault != kmdb::PartFault::None) {
            m_pastedRefused.assign(part.first, part.second);
            return;
        }
    }
}

std::string DBtable::tailClauses(bool withOrder) const
{
    std::string tail;
    buildTail(tail, withOrder);
    return tail;
}

// ---- row values ----

void DBtable::setRowLayout(void* row, const KMDBColumnDesc* columns, int count)
{
    m_rowPtr = row;
    m_columns = columns;
    m_columnCount = count;
}

void DBtable::setExtIndicatorArray(void* p)
{
    if (b_newDBBase != 0)
        m_conn->setExtIndicatorArray(p);
}

void DBtable::dataBindClearFirstTime() { m_boundInputs.clear(); }
void DBtable::dataBindClear() { m_boundInputs.clear(); }

kmdb::RowLayout DBtable::layout() const
{
    kmdb::RowLayout l;
    l.row = static_cast<char*>(m_rowPtr);
    l.columns = m_columns;
    l.count = m_columnCount;
    l.indicators = m_conn->indicators();
    // The typed schema is used only when its column count matches the row's.
    if (b_newDBBase != 0 && m_rowSchema && m_rowSchema->m_columns.size() == static_cast<size_t>(m_columnCount))
        l.typed = m_rowSchema;
    return l;
}

// Every failure returns 0 and, when code is given, puts the error there; a 0 alone does not tell
// an empty table from a failure. ORDER BY is left out of the count.
long long DBtable::getRowsInTable(int* code, bool)
{
    Claim claim(*this);
    if (const int refused = claim.refused()) {
        if (code)
            *code = refused;
        return 0;
    }
    kmdb::NoCancel hold; // SQLite is never unwound through
    if (const int fault = kmdb::takeFault(kmdb::FaultKind::Read, m_tableName.c_str())) {
        if (code)
            *code = fault;
        return 0;
    }
    if (const int refused = refuseParts(false)) {
        if (code)
            *code = refused;
        return 0;
    }
    const std::string text = "SELECT COUNT(*) FROM " + m_tableName + tailClauses(false);
    AdaptedSql a = kmdb::adaptTSql(text);
    int rc = DB_OK;
    long long count = 0;
    if (!a.error.empty()) {
        kmdb::setLastError(DB_STATEMENT, a.error);
        rc = DB_STATEMENT;
    } else if (std::shared_ptr<Connection> conn = connection(&rc)) {
        sqlite3_stmt* stmt = nullptr;
        rc = conn->checkout(a.sql, &stmt);
        if (rc == DB_OK) {
            int src = kmdb::bindLiterals(stmt, 1, a.literals);
            if (src == SQLITE_OK)
                src = sqlite3_step(stmt);
            if (src == SQLITE_ROW)
                count = sqlite3_column_int64(stmt, 0);
            else
                rc = conn->fail(src);
            // The statement is checked back in whether the step succeeded or not.
            conn->checkin(a.sql, stmt);
        }
    }
    if (code)
        *code = rc;
    return count;
}

// ---- input binding and text building ----

void DBtable::ClearBoundInputs()
{
    m_boundInputs.clear();
    m_inputsBound = false;
}

int DBtable::BindInput(KMDBDataTypeBase* value)
{
    if (!value)
        return DB_BAD_INPUT;
    m_boundInputs.emplace_back(value);
    return DB_OK;
}

// Only reserves capacity and records the size; the result is always DB_OK.
int DBtable::valuesClauseCheck(size_t size)
{
    m_valuesReserved = size;
    m_valuesText.reserve(size + 1);
    return DB_OK;
}

int DBtable::querySizeCheck(size_t size, bool)
{
    m_queryReserved = size;
    m_queryText.reserve(size + 1);
    return DB_OK;
}

// Grows the buffer to size plus a NUL and keeps the current text; it never shrinks. m_whereText is
// refreshed because the buffer may have moved.
int DBtable::whereClauseCheck(size_t size)
{
    m_whereReserved = size;
    if (m_whereBuffer.size() < size + 1) {
        const std::string current(m_whereText, m_whereLength);
        m_whereBuffer.assign(size + 1, '\0');
        std::memcpy(m_whereBuffer.data(), current.data(), current.size());
        m_whereText = m_whereBuffer.data();
    }
    m_whereSize = m_whereBuffer.size();
    return DB_OK;
}

int DBtable::CallDBsprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Writing into this object's own WHERE buffer formats into the owned buffer instead, growing
    // it as needed, and then checks the text as setWhere does. The simple formatter is tried
    // first. If it cannot handle the format, vsnprintf runs, and when the count it reports reaches
    // the buffer size, it reruns into a buffer of exactly n+1 bytes using the copied list.
    if (buffer == m_whereText && format) {
        // Our own WHERE text grows rather than being cut: a cut condition
        // could select the wrong rows.
        va_list again;
        va_copy(again, args);
        thread_local std::string simple;
        int n;
        if (formatSimple(simple, format, again)) {
            n = static_cast<int>(simple.size());
            if (simple.size() >= m_whereBuffer.size())
                m_whereBuffer.resize(simple.size() + 1);
            std::memcpy(m_whereBuffer.data(), simple.c_str(), simple.size() + 1);
        } else {
            // The copy is restarted so the retry below reads the arguments from the first one,
            // which the first vsnprintf used up.
            va_end(again);
            va_copy(again, args);
            n = std::vsnprintf(m_whereBuffer.data(), m_whereBuffer.size(), format, args);
        }
        if (n >= 0 && static_cast<size_t>(n) >= m_whereBuffer.size()) {
            m_whereBuffer.assign(static_cast<size_t>(n) + 1, '\0');
            n = std::vsnprintf(m_whereBuffer.data(), m_whereBuffer.size(), format, again);
        }
        va_end(again);
        va_end(args);
        if (n < 0)
            m_whereBuffer.assign(1, '\0');
        m_whereText = m_whereBuffer.data();
        m_whereSize = m_whereBuffer.size();
        m_whereLength = n < 0 ? 0 : static_cast<size_t>(n);
        m_whereFault = kmdb::PartFault::None;
        checkWherePiece(0);
        return n;
    }
    // Any other buffer gets the fully formatted text copied in. The result is -1 when the text and
    // its NUL do not fit, and also for a null or empty buffer.
    const std::string text = vformat(format, args);
    va_end(args);
    if (!buffer || size == 0)
        return -1;
    strcpy_s(buffer, size, text.c_str());
    return text.size() < size ? static_cast<int>(text.size()) : -1;
}

int DBtable::CallDBsprintfWrapper(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    // Kind 3, a batch, keeps the text as its query; every other kind keeps it as its VALUES list.
    if (m_kind == 3)
        m_queryText = std::move(text);
    else
        m_valuesText = std::move(text);
    return DB_OK;
}

std::string DBtable::getErrorStr(int code)
{
    const char* base;
    switch (code) {
    case DB_OK: base = "Success"; break;
    case DB_NO_DATA: base = "No data found"; break;
    case DB_DUP_PRIMARY: base = "Violation of PRIMARY KEY constraint: duplicate key"; break;
    case DB_DUP_UNIQUE: base = "Violation of UNIQUE KEY constraint: duplicate key"; break;
    case DB_CONSTRAINT: base = "The statement conflicted with a constraint"; break;
    case DB_STATEMENT: base = "The statement could not be run"; break;
    case DB_STORAGE: base = "The database storage failed"; break;
    case DB_MISUSE: base = "The database layer was used out of order"; break;
    case DB_BAD_INPUT: base = "The input values cannot be used"; break;
    case DB_DEADLOCK: base = "Deadlock: the transaction could not get the database in time"; break;
    default: base = nullptr;
    }
    // An unknown code reads as "Database error" followed by the number, and any detail stored for
    // the code is appended after a colon.
    std::string text = base ? base : "Database error " + std::to_string(code);
    const std::string detail = kmdb::lastErrorDetail(code);
    if (!detail.empty())
        text += ": " + detail;
    return text;
}

