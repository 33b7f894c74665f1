#pragma once
// One statement of a table object's write made outside a transaction, with
// the read-back of the serial value an insert gave: run on the asking
// thread's connection with the statement it prepared and bound, or by the
// writer ahead of it on that writer's connection, prepared and bound there
// from the same row and values (the asking thread waits meanwhile, so they
// stay as they were).
#include "platform/db/RowCodec.h"
#include "platform/db/WriterLock.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace kmdb {

class StatementWork final : public WriterLock::Work {
public:
    // What the statement binds: the row (its serial column skipped) when row
    // is given, then literals from parameter firstLiteral.
    struct Binding {
        const RowLayout* row = nullptr;
        const char* skip = nullptr;
        int firstLiteral = 1;
        const std::vector<SqlLiteral>* literals = nullptr;
    };

    // stmt (and serialStmt, for serialSql) prepared and bound on own.
    StatementWork(Connection& own, const std::string& sql, sqlite3_stmt* stmt, const Binding& binding,
                  const std::string* serialSql, sqlite3_stmt* serialStmt);

    // Binds what binding names to stmt; SQLite's result.
    static int bind(sqlite3_stmt* stmt, const Binding& binding);

    void run(Connection& conn) override;
    // The same opening and set-up as the asking thread's connection, which
    // is as the layer set it up (ConnectionState.h) and in no transaction
    // (one begun as plain SQL too); conn is checked by canRunGroup.
    bool fits(const Connection& conn) const override;

    int changes = 0;
    long long serial = 0; // read back when serialSql was given and rc is 0

private:
    void step(Connection& conn, sqlite3_stmt* stmt, sqlite3_stmt* serialStmt);

    Connection& m_own;
    const std::string& m_sql;
    sqlite3_stmt* m_stmt;
    Binding m_binding;
    const std::string* m_serialSql;
    sqlite3_stmt* m_serialStmt;
};

} // namespace kmdb
