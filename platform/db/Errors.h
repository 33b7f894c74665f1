#pragma once
// The thread's last database error: the code a statement returned and the
// detail text behind it, for DBtable::getErrorStr.
#include "platform/db/DBResult.h"

#include <string>

struct sqlite3;

namespace kmdb {

// Maps a SQLite result to a result code and records the detail text as the
// thread's last error.
int mapSqliteResult(int sqliteRc, sqlite3* db);
void setLastError(int code, const std::string& detail);
// Adds to the detail recorded for code, when that is the last error.
void appendLastError(int code, const std::string& more);
// The detail recorded for code on this thread, or empty.
std::string lastErrorDetail(int code);

// Keeps the thread's last error across a scope that must not change it: a
// writer running the writes of other threads after its own statement.
class KeepLastError {
public:
    KeepLastError();
    ~KeepLastError();
    KeepLastError(const KeepLastError&) = delete;
    KeepLastError& operator=(const KeepLastError&) = delete;

private:
    int m_code = 0;
    std::string m_detail;
};

} // namespace kmdb
