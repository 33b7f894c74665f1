#pragma once
// Row struct <-> statement values: binding a table object's row as
// parameters, reading a result row back into it, and the literal values the
// adapter pulls out of SQL texts.
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"

#include <sqlite3.h>

#include <vector>

class KMDBDataTypeBase;

namespace kmdb {

// The row struct of a table object and how its columns map to values.
struct RowLayout {
    char* row = nullptr;
    const KMDBColumnDesc* columns = nullptr;
    int count = 0;
    long long* indicators = nullptr;
    // The column schema's typed values, under typed binding; else null.
    KMDBRowBase* typed = nullptr;
};

int bindLiteral(sqlite3_stmt* stmt, int index, const SqlLiteral& lit);
int bindLiterals(sqlite3_stmt* stmt, int first, const std::vector<SqlLiteral>& literals);
// A typed value as a literal to bind.
SqlLiteral literalOf(const KMDBDataTypeBase& v);

// Binds every column but `skip` (the serial one, or null) as ?1, ?2, ...
// Returns a SQLite result.
int bindRow(sqlite3_stmt* stmt, const RowLayout& row, const char* skip);

// Reads the current row of stmt, or a row of values taken earlier, into the
// row struct.
void readRow(sqlite3_stmt* stmt, const RowLayout& row);
void readRow(sqlite3_value* const* values, int count, const RowLayout& row);
void readRow(const std::vector<SqlLiteral>& values, const RowLayout& row);

} // namespace kmdb
