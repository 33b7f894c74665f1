#include "platform/db/Errors.h"

#include <sqlite3.h>

namespace kmdb {

namespace {
thread_local int t_lastCode = 0;
thread_local std::string t_lastDetail;
} // namespace

void setLastError(int code, const std::string& detail)
{
    t_lastCode = code;
    t_lastDetail = detail;
}

void appendLastError(int code, const std::string& more)
{
    if (t_lastCode != code)
        setLastError(code, more);
    else
        t_lastDetail += t_lastDetail.empty() ? more : "; " + more;
}

std::string lastErrorDetail(int code) { return code == t_lastCode ? t_lastDetail : std::string(); }

KeepLastError::KeepLastError() : m_code(t_lastCode), m_detail(t_lastDetail) {}

KeepLastError::~KeepLastError()
{
    t_lastCode = m_code;
    t_lastDetail.swap(m_detail);
}

int mapSqliteResult(int rc, sqlite3* db)
{
    int code;
    switch (rc) {
    case SQLITE_OK:
    case SQLITE_ROW:
        return DB_OK;
    case SQLITE_DONE:
        return DB_NO_DATA;
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
        code = DB_DUP_PRIMARY;
        break;
    case SQLITE_CONSTRAINT_UNIQUE:
        code = DB_DUP_UNIQUE;
        break;
    default:
        switch (rc & 0xff) {
        case SQLITE_CONSTRAINT: code = DB_CONSTRAINT; break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_PROTOCOL: code = DB_DEADLOCK; break; // contention that lasted: try again
        case SQLITE_ERROR:
        case SQLITE_RANGE:
        case SQLITE_MISMATCH:
        case SQLITE_TOOBIG:
        case SQLITE_SCHEMA: code = DB_STATEMENT; break;
        case SQLITE_MISUSE: code = DB_MISUSE; break;
        default: code = DB_STORAGE; break;
        }
    }
    setLastError(code, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return code;
}

} // namespace kmdb
