// The layer finds where a statement of a text ends, without preparing it, as
// SQLite's own parser does: compared with SQLite preparing the same text
// statement by statement (its tail pointer), for every run of blanks SQLite
// takes between tokens and for the bytes that read otherwise to
// sqlite3_complete. Before, the ends came from sqlite3_complete, to which a
// vertical tab after a space is a token: "END \v;" left the trigger open.
#include "platform/db/StatementEnds.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
namespace statement_ends {

// Where each statement of sql ends, as offsets: SQLite's, by preparing the
// statements one after the other on a connection with tables t and u.
std::vector<size_t> sqliteEnds(const std::string& sql)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open(":memory:", &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE TABLE t (x); CREATE TABLE u (y)", nullptr, nullptr, nullptr));
    std::vector<size_t> ends;
    const char* next = sql.c_str();
    while (*next) {
        sqlite3_stmt* stmt = nullptr;
        const char* const at = next;
        if (sqlite3_prepare_v2(db, at, -1, &stmt, &next) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db) << " at: " << at;
            break;
        }
        if (!stmt)
            break; // blanks only
        sqlite3_finalize(stmt);
        ends.push_back(static_cast<size_t>(next - sql.c_str()));
    }
    sqlite3_close(db);
    return ends;
}

// The layer's.
std::vector<size_t> layersEnds(const std::string& sql)
{
    std::vector<size_t> ends;
    const char* next = sql.c_str();
    while (*kmdb::statementStart(next)) {
        next = kmdb::statementEnd(next);
        ends.push_back(static_cast<size_t>(next - sql.c_str()));
    }
    return ends;
}

// Every % of a shape stands for one run of blanks.
std::string withBlanks(const std::string& shape, const std::string& blanks)
{
    std::string sql;
    for (const char c : shape)
        sql += c == '%' ? blanks : std::string(1, c);
    return sql;
}

std::string shown(const std::string& s)
{
    std::string out;
    for (const unsigned char c : s) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// Each run of blanks SQLite takes between tokens, standing around END, the
// semicolons, BEGIN, CREATE, TEMP, TRIGGER and EXPLAIN: a space, tab,
// newline, form feed or carriage return, then any of those or a vertical
// tab.
TEST(StatementEnds, EveryRunOfBlanksSQLiteTakesReadsAsSQLiteReadsIt)
{
    const std::string shapes[] = {
        "CREATE%TRIGGER tr AFTER INSERT ON t%BEGIN%SELECT 1%;%END%;%SELECT 2%;%SELECT 3",
        "CREATE%TEMP%TRIGGER tr AFTER INSERT ON t%BEGIN%INSERT INTO u VALUES (1)%;%DELETE FROM u%;%END%;%"
        "SAVEPOINT kmdb_x",
        "EXPLAIN%CREATE%TEMPORARY%TRIGGER tr AFTER INSERT ON t%BEGIN%SELECT 1%;%END%;%COMMIT",
        "EXPLAIN QUERY PLAN%CREATE%TRIGGER tr AFTER INSERT ON t%BEGIN%SELECT CASE WHEN 1 THEN 2%END%;%END%;%SELECT 2",
        "BEGIN%TRANSACTION%;%;%SAVEPOINT a%;%RELEASE a%;%END%;%ROLLBACK",
        "SELECT 1%;%;%SELECT 2%;%",
    };
    std::vector<std::string> runs;
    for (const char first : {' ', '\t', '\n', '\f', '\r'}) {
        for (const char* then : {"", " ", "\t", "\n", "\v", "\f", "\r", "\v\v", "\v \v"})
            runs.push_back(std::string(1, first) + then);
    }
    for (const std::string& shape : shapes) {
        for (const std::string& blanks : runs) {
            const std::string sql = withBlanks(shape, blanks);
            SCOPED_TRACE(shown(sql));
            const std::vector<size_t> sqlite = sqliteEnds(sql);
            EXPECT_GE(sqlite.size(), 2u);
            EXPECT_EQ(sqlite, layersEnds(sql));
        }
    }
}

// Bytes the layer could read otherwise: a byte order mark where a token
// would start is a blank; a semicolon inside a $name(...) parameter, a
// string, a quoted name or a comment ends nothing; a name that only starts
// like a keyword is none.
TEST(StatementEnds, WhatHidesOrShowsASemicolonReadsAsSQLiteReadsIt)
{
    const std::string trigger = "CREATE TRIGGER tr AFTER INSERT ON t BEGIN SELECT 1; ";
    const std::string texts[] = {
        trigger + "\xEF\xBB\xBF" "END; SELECT 2",
        trigger + "SELECT 1 AS END\xEF\xBB\xBF" "x; END; SELECT 2",
        "\xEF\xBB\xBFSELECT 1; \xEF\xBB\xBF; SELECT 2",
        "SELECT $a(;b); SELECT 2",
        "SELECT :a::b(;); SELECT @c(;) ; SELECT #d(;) ; SELECT ?1; SELECT 2",
        "SELECT ';', \"x;\" FROM (SELECT 1 AS [x;]) AS `y;`; SELECT 2",
        "SELECT 1 /* ; */ ; -- ;\n SELECT x'3b'; SELECT 2 --",
        trigger + "UPDATE t SET x = x || 'END;'; END; SELECT 2",
        trigger + "SELECT [END]; SELECT x AS \"END\" FROM t; END; SELECT 2",
        "CREATE TABLE trigger_log (endx); CREATE TEMP TABLE temps (x); SELECT 2",
        "SELECT 1.5e3, .5, 0x1F; SELECT 2",
    };
    for (const std::string& sql : texts) {
        SCOPED_TRACE(shown(sql));
        const std::vector<size_t> sqlite = sqliteEnds(sql);
        EXPECT_GE(sqlite.size(), 2u);
        EXPECT_EQ(sqlite, layersEnds(sql));
    }
}

} // namespace statement_ends
} // namespace
