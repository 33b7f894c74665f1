#include "platform/db/DBtable.h"

#include "Db/KMDBDataType.h"
#include "Db/KMDBRowBase.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/strings/KmString.h"

#include <sqlite3.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <unordered_map>

using kmdb::AdaptedSql;
using kmdb::Connection;
using kmdb::SqlLiteral;

int DBtable::b_newDBBase = 1;
FXCriticalSection DBtable::DBCriticalSection;

namespace kmdb {
struct CursorState {
    std::shared_ptr<Connection> conn;
    sqlite3_stmt* stmt = nullptr;
    std::string key;
    bool lockHeld = false;
    std::vector<AdaptedSql> pending;     // statements that follow the rows
    std::vector<SqlLiteral> inputs;      // procedure inputs, bound by name
    std::vector<std::string> inputNames;
};
} // namespace kmdb

namespace {

std::string vformat(const char* format, va_list args) { return formatString(format, args); }

KMTIMESTAMP_STRUCT timestampOf(const DB_DATETIME& d)
{
    KMTIMESTAMP_STRUCT ts;
    ts.year = static_cast<int16_t>(d.year);
    ts.month = d.month;
    ts.day = d.day;
    ts.hour = d.hour;
    ts.minute = d.minute;
    ts.second = d.second;
    ts.fraction = d.fraction;
    return ts;
}

int bindLiteral(sqlite3_stmt* stmt, int index, const SqlLiteral& lit)
{
    switch (lit.kind) {
    case SqlLiteral::Integer: return sqlite3_bind_int64(stmt, index, lit.i);
    case SqlLiteral::Real: return sqlite3_bind_double(stmt, index, lit.d);
    case SqlLiteral::Text:
        return sqlite3_bind_text(stmt, index, lit.text.data(), static_cast<int>(lit.text.size()), SQLITE_TRANSIENT);
    case SqlLiteral::Null: return sqlite3_bind_null(stmt, index);
    }
    return SQLITE_OK;
}

int bindLiterals(sqlite3_stmt* stmt, int first, const std::vector<SqlLiteral>& literals)
{
    for (size_t i = 0; i < literals.size(); ++i) {
        const int rc = bindLiteral(stmt, first + static_cast<int>(i), literals[i]);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

// Binds procedure inputs to the @variables of one statement, by name.
void bindNamedInputs(sqlite3_stmt* stmt, const AdaptedSql& s, int firstParameter, const kmdb::CursorState& c)
{
    const int first = firstParameter + static_cast<int>(s.literals.size());
    for (size_t v = 0; v < s.variables.size(); ++v)
        for (size_t i = 0; i < c.inputNames.size() && i < c.inputs.size(); ++i)
            if (strcasecmp(s.variables[v].c_str(), c.inputNames[i].c_str()) == 0) {
                bindLiteral(stmt, first + static_cast<int>(v), c.inputs[i]);
                break;
            }
}

// A typed value as a literal to bind.
SqlLiteral literalOf(const KMDBDataTypeBase& v)
{
    SqlLiteral lit;
    if (v.m_isNull) {
        lit.kind = SqlLiteral::Null;
        return lit;
    }
    switch (v.getDataType()) {
    case 1: lit.i = static_cast<const KMDB_int&>(v).m_value; break;
    case 4: lit.i = static_cast<const KMDB_int64&>(v).m_value; break;
    case 2:
        lit.kind = SqlLiteral::Real;
        lit.d = static_cast<const KMDB_float&>(v).m_value;
        break;
    case 6:
        lit.kind = SqlLiteral::Text;
        lit.text = static_cast<const KMDB_string&>(v).m_value;
        break;
    default:
        lit.kind = SqlLiteral::Text;
        v.setString();
        lit.text = v.getStr();
    }
    return lit;
}


void parseDatetime(const char* text, DB_DATETIME& d)
{
    d.clear();
    unsigned y = 0, mo = 0, da = 0, h = 0, mi = 0, s = 0;
    char frac[16] = {0};
    const int n = std::sscanf(text, "%u-%u-%u%*[ T]%u:%u:%u.%9[0-9]", &y, &mo, &da, &h, &mi, &s, frac);
    if (n < 3)
        return;
    d.year = static_cast<uint16_t>(y);
    d.month = static_cast<uint16_t>(mo);
    d.day = static_cast<uint16_t>(da);
    d.hour = static_cast<uint16_t>(h);
    d.minute = static_cast<uint16_t>(mi);
    d.second = static_cast<uint16_t>(s);
    if (n == 7) {
        char digits[10] = "000000000";
        std::memcpy(digits, frac, std::strlen(frac));
        d.fraction = static_cast<uint32_t>(std::strtoul(digits, nullptr, 10));
    }
}

bool isCleared(const DB_DATETIME& d);

// A fetched number into the row, through the column's typed value when there is one.
template <class T, class Typed> void readNumber(char* field, KMDBDataTypeBase* v, bool isNull, T x)
{
    if (isNull)
        x = T();
    else if (v) {
        v->setData(reinterpret_cast<const char*>(&x), 0, sizeof x, false);
        x = static_cast<Typed*>(v)->m_value;
    }
    *reinterpret_cast<T*>(field) = x;
}

// The value a NULL column reads as.
bool holdsNullImage(const KMDBColumnDesc& c, const char* field)
{
    switch (c.group) {
    case 'i': return *reinterpret_cast<const int*>(field) == 0;
    case 'b':
    case 'x': return *reinterpret_cast<const long long*>(field) == 0;
    case 'f': return *reinterpret_cast<const float*>(field) == 0.0f;
    case 't': return isCleared(*reinterpret_cast<const DB_DATETIME*>(field));
    default: return c.size > 0 ? field[0] == '\0' : *reinterpret_cast<char* const*>(field) == nullptr;
    }
}

bool isCleared(const DB_DATETIME& d)
{
    return d.year == 0 && d.month == 0 && d.day == 0 && d.hour == 0 && d.minute == 0 && d.second == 0 &&
           d.fraction == 0;
}

bool startsWithWord(const std::string& sql, const char* word)
{
    const size_t n = std::strlen(word);
    size_t i = 0;
    while (i < sql.size() && (sql[i] == ' ' || sql[i] == '('))
        ++i;
    return sql.size() >= i + n && strncasecmp(sql.c_str() + i, word, n) == 0;
}

// Procedure bodies, parsed once per body text.
struct ProcedureDef {
    std::string body;
    std::string paramText;
    std::vector<std::string> params;
    std::vector<AdaptedSql> statements;
    std::string error;
};
std::mutex g_procMutex;
std::unordered_map<std::string, std::shared_ptr<const ProcedureDef>>& procedureCache()
{
    static auto* cache = new std::unordered_map<std::string, std::shared_ptr<const ProcedureDef>>();
    return *cache;
}

} // namespace

// ---- FXCriticalSection ----

void FXLockableResource::SetLockOwner() { m_owner = static_cast<uint32_t>(GetCurrentThreadId()); }

void FXCriticalSection::Lock()
{
    try {
        m_mutex.lock();
    } catch (const boost::interprocess::interprocess_exception&) {
        return;
    }
    SetLockOwner();
}

void FXCriticalSection::Unlock()
{
    ClearLockOwner();
    m_mutex.unlock();
}

// ---- DBtable ----

DBtable::DBtable(const char* name, int selector, DBtran* tran)
    : m_tran(tran), m_tableName(name ? name : ""), m_whereText(nullptr), m_whereSize(0),
      m_conn(&m_connObject), m_selector(selector)
{
    m_whereBuffer.assign(1, '\0');
    m_whereText = m_whereBuffer.data();
}

DBtable::~DBtable() { closeCursor(); }

int DBtable::fail(int code)
{
    if (kmdb::lastErrorDetail(code).empty())
        kmdb::setLastError(code, std::string());
    return code;
}

void DBtable::replaceWhere(const std::string& text)
{
    m_whereBuffer.assign(text.begin(), text.end());
    m_whereBuffer.push_back('\0');
    m_whereText = m_whereBuffer.data();
    m_whereSize = m_whereBuffer.size();
}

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
    return DB_OK;
}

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
    if (m_whereText[0] != '\0' && conjunction)
        text = conjunction + text;
    replaceWhere(m_whereText + text);
    return DB_OK;
}

void DBtable::setOrderBy(const char* text) { m_orderBy = text ? text : ""; }
void DBtable::setTop(int rows) { m_top = rows > 0 ? rows : 0; }

std::shared_ptr<Connection> DBtable::connection(int* rc)
{
    if (m_tran && m_tran->isActive())
        return m_tran->connection();
    return kmdb::threadConnection(rc);
}

std::string DBtable::tailClauses(bool withOrder) const
{
    std::string tail;
    if (m_whereText[0] != '\0') {
        tail += " WHERE ";
        tail += m_whereText;
    }
    if (withOrder && !m_orderBy.empty()) {
        tail += " ORDER BY ";
        tail += m_orderBy;
    }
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

int DBtable::bindRowValues(sqlite3_stmt* stmt, bool skipSerial)
{
    char* row = static_cast<char*>(m_rowPtr);
    long long* indicators = m_conn->indicators();
    const bool typed = b_newDBBase != 0 && m_rowSchema != nullptr &&
                       m_rowSchema->m_columns.size() == static_cast<size_t>(m_columnCount);
    int index = 1;
    for (int i = 0; i < m_columnCount; ++i) {
        const KMDBColumnDesc& c = m_columns[i];
        if (skipSerial && isSerial(c))
            continue;
        const char* field = row + c.offset;
        const bool markedNull = indicators && indicators[i] == KMDB_NULL_DATA;
        SqlLiteral lit;
        switch (c.group) {
        case 'i': lit.i = *reinterpret_cast<const int*>(field); break;
        case 'b':
        case 'x': lit.i = *reinterpret_cast<const long long*>(field); break;
        case 'f':
            lit.kind = SqlLiteral::Real;
            lit.d = *reinterpret_cast<const float*>(field);
            break;
        case 't': {
            const DB_DATETIME& d = *reinterpret_cast<const DB_DATETIME*>(field);
            if (isCleared(d)) {
                lit.kind = SqlLiteral::Null;
            } else {
                lit.kind = SqlLiteral::Text;
                lit.text = kmdbDatetimeText(timestampOf(d));
            }
            break;
        }
        default: {
            const char* text = c.size > 0 ? field : *reinterpret_cast<char* const*>(field);
            if (text == nullptr) {
                lit.kind = SqlLiteral::Null;
            } else {
                lit.kind = SqlLiteral::Text;
                lit.text.assign(text, c.size > 0 ? strnlen(text, static_cast<size_t>(c.size)) : std::strlen(text));
            }
        }
        }
        // A NULL read leaves the marker: it stands while the field still holds
        // what the NULL read left there, so a value set since is written.
        if (markedNull && holdsNullImage(c, field))
            lit.kind = SqlLiteral::Null;
        if (typed) {
            // Typed binding: the value travels through the column's typed value.
            KMDBDataTypeBase* v = m_rowSchema->m_columns[static_cast<size_t>(i)];
            if (lit.kind == SqlLiteral::Null) {
                v->setInternalNull(true);
            } else {
                switch (v->getDataType()) {
                case 1: {
                    const int x = static_cast<int>(lit.i);
                    v->setData(reinterpret_cast<const char*>(&x), 0, sizeof x, false);
                    break;
                }
                case 2: {
                    const float x = static_cast<float>(lit.d);
                    v->setData(reinterpret_cast<const char*>(&x), 0, sizeof x, false);
                    break;
                }
                case 4: v->setData(reinterpret_cast<const char*>(&lit.i), 0, sizeof lit.i, false); break;
                case 5: {
                    const KMTIMESTAMP_STRUCT ts = timestampOf(*reinterpret_cast<const DB_DATETIME*>(field));
                    v->setData(reinterpret_cast<const char*>(&ts), 0, sizeof ts, false);
                    break;
                }
                default:
                    v->setData(lit.text.data(), 0, static_cast<int>(lit.text.size()), false);
                }
                v->setInternalNull(false);
            }
            v->setUpdated(KMDB_UPDATED);
            SqlLiteral fromTyped = literalOf(*v);
            if (v->getDataType() == 5 && !v->m_isNull) {
                v->setString();
                fromTyped.text = v->getStr();
            }
            lit = std::move(fromTyped);
        }
        const int rc = bindLiteral(stmt, index++, lit);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

void DBtable::readRow(sqlite3_stmt* stmt)
{
    if (!m_rowPtr)
        return;
    char* row = static_cast<char*>(m_rowPtr);
    long long* indicators = m_conn->indicators();
    const bool typed = b_newDBBase != 0 && m_rowSchema != nullptr &&
                       m_rowSchema->m_columns.size() == static_cast<size_t>(m_columnCount);
    const int available = sqlite3_column_count(stmt);
    for (int i = 0; i < m_columnCount; ++i) {
        const KMDBColumnDesc& c = m_columns[i];
        char* field = row + c.offset;
        const bool isNull = i >= available || sqlite3_column_type(stmt, i) == SQLITE_NULL;
        KMDBDataTypeBase* v = typed ? m_rowSchema->m_columns[static_cast<size_t>(i)] : nullptr;
        if (v) {
            v->setInternalNull(isNull);
            v->setUpdated(KMDB_NOT_UPDATED);
        }
        long long indicator = isNull ? KMDB_NULL_DATA : 0;
        switch (c.group) {
        case 'i': readNumber<int, KMDB_int>(field, v, isNull, static_cast<int>(sqlite3_column_int64(stmt, i))); break;
        case 'b':
        case 'x': readNumber<long long, KMDB_int64>(field, v, isNull, sqlite3_column_int64(stmt, i)); break;
        case 'f': readNumber<float, KMDB_float>(field, v, isNull, static_cast<float>(sqlite3_column_double(stmt, i))); break;
        case 't': {
            DB_DATETIME& d = *reinterpret_cast<DB_DATETIME*>(field);
            if (isNull) {
                d.clear();
            } else {
                parseDatetime(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)), d);
                if (v) {
                    const KMTIMESTAMP_STRUCT ts = timestampOf(d);
                    v->setData(reinterpret_cast<const char*>(&ts), 0, sizeof ts, false);
                }
            }
            break;
        }
        default: {
            const char* text = isNull ? nullptr : reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            size_t len = isNull ? 0 : static_cast<size_t>(sqlite3_column_bytes(stmt, i));
            std::string viaTyped;
            if (v && !isNull) {
                v->setData(text, 0, static_cast<int>(len), false);
                viaTyped = static_cast<KMDB_string*>(v)->m_value;
                text = viaTyped.c_str();
                len = viaTyped.size();
            }
            if (!isNull)
                indicator = static_cast<long long>(len);
            if (c.size > 0) {
                size_t n = len < static_cast<size_t>(c.size) ? len : static_cast<size_t>(c.size) - 1;
                if (n < len) // a cut text ends on a whole UTF-8 character
                    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
                        --n;
                if (n)
                    std::memcpy(field, text, n);
                field[n] = '\0';
            } else {
                char*& owned = *reinterpret_cast<char**>(field);
                delete[] owned;
                owned = nullptr;
                if (!isNull) {
                    owned = new char[len + 1];
                    if (len)
                        std::memcpy(owned, text, len);
                    owned[len] = '\0';
                }
            }
        }
        }
        if (indicators)
            indicators[i] = indicator;
    }
}

// ---- writes ----

int DBtable::runWrite(const std::string& sql, int firstLiteral, const void* literalsPtr, bool bindRow,
                      bool countChanges)
{
    const auto* literals = static_cast<const std::vector<SqlLiteral>*>(literalsPtr);
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = connection(&rc);
    if (!conn)
        return fail(rc);
    kmdb::WriteScope write(*conn);
    if (write.rc != DB_OK)
        return write.rc;
    sqlite3_stmt* stmt = nullptr;
    rc = conn->checkout(sql, &stmt);
    if (rc == DB_OK) {
        int src = SQLITE_OK;
        if (bindRow)
            src = bindRowValues(stmt, true);
        if (src == SQLITE_OK && literals)
            src = bindLiterals(stmt, firstLiteral, *literals);
        if (src == SQLITE_OK)
            src = sqlite3_step(stmt);
        if (src == SQLITE_DONE || src == SQLITE_ROW) {
            rc = DB_OK;
            if (countChanges && sqlite3_changes(conn->db()) == 0)
                rc = DB_NO_DATA;
        } else {
            rc = kmdb::mapSqliteResult(src, conn->db());
        }
        conn->checkin(sql, stmt);
        if (rc == DB_OK && bindRow && m_serialField)
            rc = writeBackSerial(*conn);
    }
    return rc;
}

int DBtable::writeBackSerial(Connection& conn)
{
    const KMDBColumnDesc* serial = nullptr;
    for (int i = 0; i < m_columnCount; ++i)
        if (isSerial(m_columns[i]))
            serial = &m_columns[i];
    if (!serial)
        return DB_OK;
    const std::string sql = "SELECT " + std::string(m_serialName) + " FROM " + m_tableName +
                            " WHERE rowid = last_insert_rowid()";
    sqlite3_stmt* stmt = nullptr;
    int rc = conn.checkout(sql, &stmt);
    if (rc != DB_OK)
        return rc;
    const int src = sqlite3_step(stmt);
    if (src == SQLITE_ROW) {
        const long long v = sqlite3_column_int64(stmt, 0);
        if (serial->group == 'i')
            *static_cast<int*>(m_serialField) = static_cast<int>(v);
        else
            *static_cast<long long*>(m_serialField) = v;
    } else {
        rc = kmdb::mapSqliteResult(src, conn.db());
    }
    conn.checkin(sql, stmt);
    return rc;
}

bool DBtable::isSerial(const KMDBColumnDesc& c) const
{
    return m_serialName && m_serialName[0] && std::strcmp(c.name, m_serialName) == 0;
}

// The INSERT and the full-row UPDATE of a family, built on its first use on
// this thread: every column but the serial one, bound ?1, ?2, ...
const DBtable::RowStatements& DBtable::rowStatements() const
{
    thread_local std::unordered_map<const KMDBColumnDesc*, RowStatements> built;
    RowStatements& r = built[m_columns];
    if (r.columns > 0 || m_columnCount == 0)
        return r;
    std::string cols, values, set;
    int n = 0;
    for (int i = 0; i < m_columnCount; ++i) {
        if (isSerial(m_columns[i]))
            continue;
        const std::string param = "?" + std::to_string(++n);
        const char* sep = n > 1 ? ", " : "";
        cols += sep + std::string(m_columns[i].name);
        values += sep + param;
        set += sep + std::string(m_columns[i].name) + " = " + param;
    }
    r.insert = "INSERT INTO " + m_tableName + " (" + cols + ") VALUES (" + values + ")";
    r.update = "UPDATE " + m_tableName + " SET " + set + " ";
    r.columns = n;
    return r;
}

int DBtable::rowInsert(bool fetchSerial)
{
    if (!m_rowPtr || m_columnCount == 0) {
        kmdb::setLastError(DB_MISUSE, "rowInsert on an object without columns");
        return DB_MISUSE;
    }
    const std::string& sql = rowStatements().insert;
    void* serial = m_serialField;
    if (!fetchSerial)
        m_serialField = nullptr;
    const int rc = runWrite(sql, 0, nullptr, true, false);
    m_serialField = serial;
    return rc;
}

int DBtable::rowUpdate()
{
    if (!m_rowPtr || m_columnCount == 0) {
        kmdb::setLastError(DB_MISUSE, "rowUpdate on an object without columns");
        return DB_MISUSE;
    }
    const RowStatements& row = rowStatements();
    const int n = row.columns;
    kmdb::AdaptOptions options;
    options.firstParameter = n + 1;
    AdaptedSql where = kmdb::adaptTSql(tailClauses(false), options);
    if (!where.error.empty()) {
        kmdb::setLastError(DB_STATEMENT, where.error);
        return DB_STATEMENT;
    }
    const std::string sql = row.update + where.sql;
    void* serial = m_serialField;
    m_serialField = nullptr;
    const int rc = runWrite(sql, n + 1, &where.literals, true, true);
    m_serialField = serial;
    return rc;
}

int DBtable::rowUpdate(const char* format, ...)
{
    if (!format)
        return rowUpdate();
    va_list args;
    va_start(args, format);
    const std::string set = vformat(format, args);
    va_end(args);
    AdaptedSql a = kmdb::adaptTSql("UPDATE " + m_tableName + " SET " + set + tailClauses(false));
    if (!a.error.empty()) {
        kmdb::setLastError(DB_STATEMENT, a.error);
        return DB_STATEMENT;
    }
    return runWrite(a.sql, 1, &a.literals, false, true);
}

int DBtable::rowDelete()
{
    AdaptedSql a = kmdb::adaptTSql("DELETE FROM " + m_tableName + tailClauses(false));
    if (!a.error.empty()) {
        kmdb::setLastError(DB_STATEMENT, a.error);
        return DB_STATEMENT;
    }
    return runWrite(a.sql, 1, &a.literals, false, true);
}

long long DBtable::getRowsInTable(int* code, bool)
{
    AdaptedSql a = kmdb::adaptTSql("SELECT COUNT(*) FROM " + m_tableName + tailClauses(false));
    int rc = DB_OK;
    long long count = 0;
    if (!a.error.empty()) {
        kmdb::setLastError(DB_STATEMENT, a.error);
        rc = DB_STATEMENT;
    } else if (std::shared_ptr<Connection> conn = connection(&rc)) {
        sqlite3_stmt* stmt = nullptr;
        rc = conn->checkout(a.sql, &stmt);
        if (rc == DB_OK) {
            int src = bindLiterals(stmt, 1, a.literals);
            if (src == SQLITE_OK)
                src = sqlite3_step(stmt);
            if (src == SQLITE_ROW)
                count = sqlite3_column_int64(stmt, 0);
            else
                rc = kmdb::mapSqliteResult(src, conn->db());
            conn->checkin(a.sql, stmt);
        }
    }
    if (code)
        *code = rc;
    return count;
}

// ---- cursors ----

int DBtable::openCursor()
{
    closeCursor();
    switch (m_kind) {
    case 2: return openProcedureCursor();
    case 3: return openBatchCursor(m_queryText, nullptr);
    default: return openTableCursor();
    }
}

int DBtable::openTableCursor()
{
    kmdb::AdaptOptions options;
    AdaptedSql tail = kmdb::adaptTSql(tailClauses(true), options);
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
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = connection(&rc);
    if (!conn)
        return fail(rc);
    sqlite3_stmt* stmt = nullptr;
    rc = conn->checkout(sql, &stmt);
    if (rc != DB_OK)
        return rc;
    const int src = bindLiterals(stmt, 1, tail.literals);
    if (src != SQLITE_OK) {
        rc = kmdb::mapSqliteResult(src, conn->db());
        conn->checkin(sql, stmt);
        return rc;
    }
    m_cursor = takeCursor();
    m_cursor->conn = std::move(conn);
    m_cursor->stmt = stmt;
    m_cursor->key = std::move(sql);
    return DB_OK;
}

int DBtable::openProcedureCursor()
{
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = connection(&rc);
    if (!conn)
        return fail(rc);
    // The body and its parameter names live in the database.
    const std::string lookup = "SELECT params, body FROM KMDBProcedure WHERE name = ?1";
    sqlite3_stmt* stmt = nullptr;
    rc = conn->checkout(lookup, &stmt);
    if (rc != DB_OK)
        return rc;
    sqlite3_bind_text(stmt, 1, m_tableName.c_str(), -1, SQLITE_TRANSIENT);
    const int src = sqlite3_step(stmt);
    std::string params, body;
    if (src == SQLITE_ROW) {
        const unsigned char* p = sqlite3_column_text(stmt, 0);
        const unsigned char* b = sqlite3_column_text(stmt, 1);
        params = p ? reinterpret_cast<const char*>(p) : "";
        body = b ? reinterpret_cast<const char*>(b) : "";
    } else if (src == SQLITE_DONE) {
        rc = DB_STATEMENT;
        kmdb::setLastError(DB_STATEMENT, "Could not find stored procedure '" + m_tableName + "'.");
    } else {
        rc = kmdb::mapSqliteResult(src, conn->db());
    }
    conn->checkin(lookup, stmt);
    if (rc != DB_OK)
        return rc;

    std::shared_ptr<const ProcedureDef> def;
    {
        std::lock_guard<std::mutex> lock(g_procMutex);
        auto& cache = procedureCache();
        auto it = cache.find(m_tableName);
        if (it != cache.end() && it->second->body == body && it->second->paramText == params)
            def = it->second;
    }
    if (!def) {
        auto fresh = std::make_shared<ProcedureDef>();
        fresh->body = body;
        fresh->paramText = params;
        size_t start = 0;
        while (start <= params.size()) {
            size_t comma = params.find(',', start);
            if (comma == std::string::npos)
                comma = params.size();
            std::string name = params.substr(start, comma - start);
            name.erase(0, name.find_first_not_of(" \t"));
            name.erase(name.find_last_not_of(" \t") + 1);
            if (!name.empty())
                fresh->params.push_back(name[0] == '@' ? name : "@" + name);
            start = comma + 1;
        }
        for (const std::string& s : kmdb::splitTSqlBatch(body)) {
            fresh->statements.push_back(kmdb::adaptTSql(s));
            if (!fresh->statements.back().error.empty() && fresh->error.empty())
                fresh->error = fresh->statements.back().error;
        }
        std::lock_guard<std::mutex> lock(g_procMutex);
        procedureCache()[m_tableName] = fresh;
        def = fresh;
    }
    if (!def->error.empty()) {
        kmdb::setLastError(DB_STATEMENT, def->error);
        return DB_STATEMENT;
    }

    std::vector<SqlLiteral> inputs;
    if (!m_boundInputs.empty()) {
        for (const auto& v : m_boundInputs)
            inputs.push_back(literalOf(*v));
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
    kmdb::CursorState& c = *m_cursor;
    // The rows come from the last SELECT of the batch.
    size_t result = c.pending.size();
    for (size_t i = c.pending.size(); i-- > 0;)
        if (startsWithWord(c.pending[i].sql, "SELECT") || startsWithWord(c.pending[i].sql, "WITH")) {
            result = i;
            break;
        }
    std::vector<AdaptedSql> before(c.pending.begin(), c.pending.begin() + static_cast<long>(std::min(result, c.pending.size())));
    std::vector<AdaptedSql> rest;
    if (result < c.pending.size())
        rest.assign(c.pending.begin() + static_cast<long>(result), c.pending.end());
    c.pending = std::move(before);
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
    if (rc != DB_OK) {
        releaseCursor();
        return rc;
    }
    if (!head.variables.empty())
        sqlite3_clear_bindings(stmt); // a variable no input names reads as NULL
    bindLiterals(stmt, 1, head.literals);
    bindNamedInputs(stmt, head, 1, c);
    c.stmt = stmt;
    c.key = head.sql;
    c.pending.assign(rest.begin() + 1, rest.end());
    return DB_OK;
}

int DBtable::runPendingStatements()
{
    kmdb::CursorState& c = *m_cursor;
    std::vector<AdaptedSql> statements;
    statements.swap(c.pending);
    for (const AdaptedSql& s : statements) {
        sqlite3_stmt* stmt = nullptr;
        int rc = c.conn->checkout(s.sql, &stmt);
        if (rc != DB_OK)
            return rc;
        if (!s.variables.empty())
            sqlite3_clear_bindings(stmt);
        bindLiterals(stmt, 1, s.literals);
        bindNamedInputs(stmt, s, 1, c);
        {
            kmdb::WriteScope write(*c.conn, !sqlite3_stmt_readonly(stmt));
            rc = write.rc;
            if (rc == DB_OK) {
                int src;
                while ((src = sqlite3_step(stmt)) == SQLITE_ROW) {
                }
                rc = src == SQLITE_DONE ? DB_OK : kmdb::mapSqliteResult(src, c.conn->db());
            }
        }
        c.conn->checkin(s.sql, stmt);
        if (rc != DB_OK)
            return rc;
    }
    return DB_OK;
}

int DBtable::stepCursor()
{
    kmdb::CursorState& c = *m_cursor;
    if (!c.stmt)
        return DB_NO_DATA;
    const int src = sqlite3_step(c.stmt);
    if (src == SQLITE_ROW)
        return DB_OK;
    const int rc = src == SQLITE_DONE ? DB_NO_DATA : kmdb::mapSqliteResult(src, c.conn->db());
    c.conn->checkin(c.key, c.stmt);
    c.stmt = nullptr;
    if (rc == DB_NO_DATA && !c.pending.empty()) {
        const int after = runPendingStatements();
        if (after != DB_OK)
            return after;
    }
    return rc;
}

int DBtable::fetchCursor(bool)
{
    if (!m_cursor) {
        kmdb::setLastError(DB_MISUSE, "fetch on a cursor that is not open");
        return DB_MISUSE;
    }
    const int rc = stepCursor();
    if (rc == DB_OK)
        readRow(m_cursor->stmt);
    else if (rc == DB_NO_DATA)
        kmdb::setLastError(DB_NO_DATA, std::string());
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
        const int rc = stepCursor();
        if (rc == DB_NO_DATA)
            return DB_OK;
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
    kmdb::CursorState& c = *m_cursor;
    if (c.stmt)
        c.conn->checkin(c.key, c.stmt);
    c.stmt = nullptr;
    // The rest of a batch runs even when its rows were not all read.
    const int rc = c.pending.empty() ? DB_OK : runPendingStatements();
    releaseCursor();
    return rc;
}

std::unique_ptr<kmdb::CursorState> DBtable::takeCursor()
{
    if (m_spareCursor)
        return std::move(m_spareCursor);
    return std::unique_ptr<kmdb::CursorState>(new kmdb::CursorState());
}

// Keeps the cursor state for the next open: reads in a loop allocate nothing.
void DBtable::releaseCursor()
{
    if (!m_cursor)
        return;
    kmdb::CursorState& c = *m_cursor;
    c.conn.reset();
    c.stmt = nullptr;
    c.key.clear();
    c.pending.clear();
    c.inputs.clear();
    c.inputNames.clear();
    m_spareCursor = std::move(m_cursor);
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

int DBtable::whereClauseCheck(size_t size)
{
    m_whereReserved = size;
    if (m_whereBuffer.size() < size + 1) {
        const std::string current(m_whereText);
        m_whereBuffer.assign(size + 1, '\0');
        std::memcpy(m_whereBuffer.data(), current.c_str(), current.size() + 1);
        m_whereText = m_whereBuffer.data();
    }
    m_whereSize = m_whereBuffer.size();
    return DB_OK;
}

int DBtable::CallDBsprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = vformat(format, args);
    va_end(args);
    if (buffer == m_whereText) {
        // Our own WHERE text grows rather than being cut: a cut condition
        // could select the wrong rows.
        const size_t reserved = m_whereReserved;
        whereClauseCheck(text.size());
        m_whereReserved = reserved;
        std::memcpy(m_whereText, text.c_str(), text.size() + 1);
        return static_cast<int>(text.size());
    }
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
    std::string text = base ? base : "Database error " + std::to_string(code);
    const std::string detail = kmdb::lastErrorDetail(code);
    if (!detail.empty())
        text += ": " + detail;
    return text;
}

// ---- DBtran ----

namespace {
int execOnConnection(Connection& conn, const char* sql)
{
    char* msg = nullptr;
    const int src = sqlite3_exec(conn.db(), sql, nullptr, nullptr, &msg);
    if (src == SQLITE_OK)
        return DB_OK;
    const int code = kmdb::mapSqliteResult(src, conn.db());
    if (msg)
        kmdb::setLastError(code, msg);
    sqlite3_free(msg);
    return code;
}
} // namespace

DBtran::DBtran(bool) {}

DBtran::~DBtran()
{
    if (isActive())
        rollbackTran();
}

bool DBtran::isActive() const
{
    if (m_level <= 0 || !m_conn)
        return false;
    const auto& owners = m_conn->levelOwners;
    return static_cast<size_t>(m_level) <= owners.size() && owners[static_cast<size_t>(m_level) - 1] == m_id;
}

int DBtran::startTran()
{
    if (isActive()) {
        kmdb::setLastError(DB_MISUSE, "the transaction is already started");
        return DB_MISUSE;
    }
    m_level = 0;
    m_conn.reset();
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = kmdb::threadConnection(&rc);
    if (!conn)
        return rc;
    if (conn->txDepth == 0) {
        if (kmdb::writerLock().acquire(kmdb::writerTimeoutMs()) != DB_OK) {
            kmdb::setLastError(DB_DEADLOCK, "timed out waiting for another writer");
            return DB_DEADLOCK;
        }
        rc = execOnConnection(*conn, "BEGIN IMMEDIATE");
        if (rc != DB_OK) {
            kmdb::writerLock().release();
            return rc;
        }
    } else {
        const std::string sp = "SAVEPOINT kmdb_sp" + std::to_string(conn->txDepth + 1);
        rc = execOnConnection(*conn, sp.c_str());
        if (rc != DB_OK)
            return rc;
    }
    m_id = conn->nextTranId++;
    conn->levelOwners.push_back(m_id);
    m_level = ++conn->txDepth;
    m_conn = std::move(conn);
    return DB_OK;
}

int DBtran::end(bool commit)
{
    if (!isActive()) {
        // Never started, ended already, or undone by an outer rollback.
        m_level = 0;
        m_conn.reset();
        kmdb::setLastError(DB_MISUSE, "the transaction is not open");
        return DB_MISUSE;
    }
    Connection& conn = *m_conn;
    if (m_level < conn.txDepth && commit) {
        kmdb::setLastError(DB_MISUSE, "an inner transaction is still open");
        return DB_MISUSE;
    }
    // Rolling back an outer level undoes the inner ones too.
    conn.txDepth = m_level;
    int rc;
    if (m_level == 1) {
        rc = execOnConnection(conn, commit ? "COMMIT" : "ROLLBACK");
        if (rc != DB_OK && commit)
            execOnConnection(conn, "ROLLBACK");
        kmdb::writerLock().release();
    } else {
        const std::string name = "kmdb_sp" + std::to_string(m_level);
        if (commit) {
            rc = execOnConnection(conn, ("RELEASE " + name).c_str());
        } else {
            rc = execOnConnection(conn, ("ROLLBACK TO " + name).c_str());
            const int rel = execOnConnection(conn, ("RELEASE " + name).c_str());
            if (rc == DB_OK)
                rc = rel;
        }
    }
    conn.txDepth = m_level - 1;
    conn.levelOwners.resize(static_cast<size_t>(conn.txDepth));
    m_level = 0;
    m_conn.reset();
    return rc;
}

int DBtran::commitTran(bool) { return end(true); }
int DBtran::rollbackTran() { return end(false); }

void DBtran::addObject(DBtable* table) { m_objects.push_back(table); }

// ---- row readers ----

int getOneRow(DBtable* table, bool, int, int)
{
    if (!table)
        return DB_MISUSE;
    int rc = table->openCursor();
    if (rc == DB_OK)
        rc = table->fetchCursor(true);
    table->closeCursor();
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
