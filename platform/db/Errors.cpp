#include "platform/db/Errors.h"

#include <sqlite3.h>

namespace kmdb {

namespace {
// The thread's last error lives on the heap behind plain thread-locals,
// which stay readable until the thread is gone: a connection closed by a
// destructor at the thread's end (its rollback failing, say) may record an
// error after the owner below has run, and then records nothing.
struct LastError {
    int code = 0;
    std::string detail;
};
thread_local LastError* t_last = nullptr;
thread_local bool t_ended = false;
struct LastErrorOwner {
    bool armed = false;
    ~LastErrorOwner()
    {
        delete t_last;
        t_last = nullptr;
        t_ended = true;
    }
};
thread_local LastErrorOwner t_owner;

LastError* last()
{
    if (!t_last && !t_ended) {
        t_owner.armed = true; // its destructor frees the error at the thread's end
        t_last = new LastError;
    }
    return t_last;
}
} // namespace

void setLastError(int code, const std::string& detail)
{
    if (LastError* e = last()) {
        e->code = code;
        e->detail = detail;
    }
}

void appendLastError(int code, const std::string& more)
{
    LastError* e = last();
    if (!e)
        return;
    if (e->code != code)
        setLastError(code, more);
    else
        e->detail += e->detail.empty() ? more : "; " + more;
}

std::string lastErrorDetail(int code)
{
    const LastError* e = last();
    return e && code == e->code ? e->detail : std::string();
}

KeepLastError::KeepLastError()
{
    if (const LastError* e = last()) {
        m_code = e->code;
        m_detail = e->detail;
    }
}

KeepLastError::~KeepLastError()
{
    if (LastError* e = last()) {
        e->code = m_code;
        e->detail.swap(m_detail);
    }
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
