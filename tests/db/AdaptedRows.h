#pragma once
// One statement, adapted and run as the layer runs it: literals bound, on the
// thread's connection; its rows as "a|b", NULL as "NULL". Or run as SQLite's
// own text (nativeRows), as executeNative runs it.
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/RowCodec.h"
#include "platform/db/TSqlAdapter.h"

#include <memory>
#include <string>
#include <vector>

// sql with literals bound, on the thread's connection: {"error"} when it
// fails, with SQLite's text in *error.
inline std::vector<std::string> connectionRows(const std::string& sql, const std::vector<kmdb::SqlLiteral>& literals,
                                               std::string* error)
{
    int rc = 0;
    std::shared_ptr<kmdb::Connection> conn = kmdb::threadConnection(&rc);
    sqlite3_stmt* stmt = nullptr;
    if (!conn || conn->checkout(sql, &stmt) != DB_OK) {
        if (error && conn)
            *error = sqlite3_errmsg(conn->db());
        return {"error"};
    }
    std::vector<std::string> rows;
    int src = kmdb::bindLiterals(stmt, 1, literals);
    if (src == SQLITE_OK) {
        kmdb::WriteScope write(*conn, !sqlite3_stmt_readonly(stmt));
        while ((src = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char* v = sqlite3_column_text(stmt, c);
                row += (c ? "|" : "") + std::string(v ? reinterpret_cast<const char*>(v) : "NULL");
            }
            rows.push_back(row);
        }
    }
    if (src != SQLITE_DONE) {
        if (error)
            *error = sqlite3_errmsg(conn->db());
        rows = {"error"};
    }
    conn->checkin(sql, stmt);
    return rows;
}

// {"error"} when the statement is refused or fails, with SQLite's text in
// *error.
inline std::vector<std::string> adaptedRows(const std::string& tsql, std::string* error = nullptr)
{
    const kmdb::AdaptedSql a = kmdb::adaptTSql(tsql);
    if (!a.error.empty())
        return {"error"};
    return connectionRows(a.sql, a.literals, error);
}

// An SQLite text as it is, no literals bound.
inline std::vector<std::string> nativeRows(const std::string& sql, std::string* error = nullptr)
{
    return connectionRows(sql, {}, error);
}
