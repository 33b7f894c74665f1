#pragma once
// The plan SQLite makes for a statement as the adapter turns it, read on a
// connection of its own (read-only, so it never waits for a writer) that
// knows the text collation.
#include "platform/db/TSqlAdapter.h"
#include "support/OtherProgram.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include <vector>

inline std::vector<std::string> queryPlanLines(const std::string& folder, const std::string& tsql)
{
    const kmdb::AdaptedSql adapted = kmdb::adaptTSql(tsql);
    EXPECT_EQ("", adapted.error) << tsql;
    std::vector<std::string> lines;
    sqlite3* db = nullptr;
    if (openAsOtherProgram((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open the database";
        sqlite3_close(db);
        return lines;
    }
    sqlite3_stmt* stmt = nullptr;
    const std::string explain = "EXPLAIN QUERY PLAN " + adapted.sql;
    if (sqlite3_prepare_v2(db, explain.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << explain;
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
        lines.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return lines;
}
