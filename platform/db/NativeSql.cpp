// Plain SQLite statements run on the thread's connection (executeNative),
// one at a time, so that transaction control is checked statement by
// statement: a DBtran's transaction is ended only by the DBtran, and a
// transaction begun as plain SQL that was rolled back under its thread is
// ended only by that thread.
#include "platform/db/Connection.h"
#include "platform/db/Database.h"

#include <cctype>
#include <cstring>

namespace kmdb {

namespace {

enum class Control { None, Begin, Commit, Rollback };

// The word at p (letters only), upper-cased, and p moved past it and the
// blanks and comments before the next one.
std::string nextWord(const char*& p)
{
    for (;;) {
        while (std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = std::strstr(p + 2, "*/");
            p = end ? end + 2 : p + std::strlen(p);
        } else {
            break;
        }
    }
    std::string word;
    while (std::isalpha(static_cast<unsigned char>(*p)))
        word += static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
    return word;
}

// What a statement does to the transaction: SAVEPOINT, RELEASE and
// ROLLBACK TO work inside it and count as none.
Control controlOf(const char* sql)
{
    const std::string first = nextWord(sql);
    if (first == "BEGIN")
        return Control::Begin;
    if (first == "COMMIT" || first == "END")
        return Control::Commit;
    if (first != "ROLLBACK")
        return Control::None;
    std::string next = nextWord(sql);
    if (next == "TRANSACTION")
        next = nextWord(sql);
    return next == "TO" ? Control::None : Control::Rollback;
}

int refuseControl(const char* why)
{
    setLastError(DB_MISUSE, why);
    return DB_MISUSE;
}

// Whether stmt may run now; else its refusal (1003). A ROLLBACK or COMMIT
// ends a transaction that was rolled back under the thread; *skip is set
// when there is nothing left for it to do.
int checkControl(Connection& conn, sqlite3_stmt* stmt, Control control, bool* skip)
{
    *skip = false;
    if (conn.txDepth > 0 && control != Control::None)
        return refuseControl("a DBtran's transaction is ended by its commitTran or rollbackTran, not by plain SQL");
    if (!conn.nativeRolledBack)
        return DB_OK;
    if (control == Control::Rollback) {
        conn.nativeRolledBack = false;
        *skip = sqlite3_get_autocommit(conn.db()) != 0;
        return DB_OK;
    }
    if (control == Control::Commit) {
        conn.nativeRolledBack = false;
        return refuseControl("the transaction begun as plain SQL was rolled back: nothing of it was committed");
    }
    if (control == Control::Begin || !sqlite3_stmt_readonly(stmt))
        return conn.refuseRolledBackNative();
    return DB_OK;
}

// Runs the statements of sql in order up to the first failure, as
// sqlite3_exec would; 0 or a result code, with SQLite's text in *msg.
int runStatements(Connection& conn, const std::string& sql, std::string* msg)
{
    sqlite3* db = conn.db();
    const char* next = sql.c_str();
    while (*next) {
        sqlite3_stmt* stmt = nullptr;
        int src = sqlite3_prepare_v2(db, next, -1, &stmt, &next);
        if (src != SQLITE_OK) {
            *msg = sqlite3_errmsg(db);
            const int code = conn.fail(src);
            setLastError(code, *msg);
            return code;
        }
        if (!stmt)
            continue; // blanks or a comment
        const Control control = controlOf(sqlite3_sql(stmt));
        bool skip = false;
        int code = checkControl(conn, stmt, control, &skip);
        if (code != DB_OK) {
            *msg = lastErrorDetail(code);
            sqlite3_finalize(stmt);
            return code;
        }
        if (!skip) {
            while ((src = sqlite3_step(stmt)) == SQLITE_ROW) {
            }
            if (src != SQLITE_DONE) {
                *msg = sqlite3_errmsg(db);
                code = conn.fail(src);
                setLastError(code, *msg);
            }
        }
        sqlite3_finalize(stmt);
        // A ROLLBACK or COMMIT ends the transaction, failed or not.
        if (control == Control::Rollback || control == Control::Commit)
            conn.nativeRolledBack = false;
        conn.nativeOpen = conn.txDepth == 0 && !sqlite3_get_autocommit(db);
        if (code != DB_OK)
            return code;
    }
    return DB_OK;
}

} // namespace

int executeNative(const std::string& sql, std::string* error)
{
    int rc = DB_OK;
    std::shared_ptr<Connection> conn = threadConnection(&rc);
    if (!conn)
        return rc;
    std::string msg;
    int code = DB_OK;
    {
        WriteScope write(*conn, true, true);
        if (write.rc != DB_OK)
            return write.rc;
        // The failure is mapped before the lock goes on: the writes waiting
        // in line may run on this connection then.
        code = runStatements(*conn, sql, &msg);
    }
    if (code != DB_OK && error)
        *error = msg;
    return code;
}

} // namespace kmdb
