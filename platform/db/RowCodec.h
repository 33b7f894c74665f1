#pragma once
// Row struct <-> statement values: binding a table object's row as
// parameters, reading a result row back into it, and the literal values the
// adapter pulls out of SQL texts.
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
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

// Rows taken from a statement ahead of handing them out, each column as the
// row struct reads it (the number or the text its group asks the statement
// for): handing a row out later fills the struct as reading it live did.
struct HeldRows {
    struct Cell {
        long long i = 0;
        double d = 0;
        uint32_t offset = 0; // text: where in `text` (followed by a zero byte)
        uint32_t size = 0;
        char kind = 'n';     // n null, i integer, r real, t text
    };
    int width = 0;           // cells a row: the row struct's columns
    size_t rows = 0;
    std::vector<Cell> cells;
    std::string text;

    size_t bytes() const { return cells.size() * sizeof(Cell) + text.size(); }
    void clear()
    {
        cells.clear();
        text.clear();
        rows = 0;
    }
};

// Takes the current row of stmt into held (width set from the layout).
void holdRow(sqlite3_stmt* stmt, const RowLayout& row, HeldRows& held);
// Binds held row r as ?1, ?2, ... (one value a cell). A SQLite result.
int bindHeldRow(sqlite3_stmt* stmt, const HeldRows& held, size_t r);

// Reads the current row of stmt, or a row taken earlier, into the row struct.
void readRow(sqlite3_stmt* stmt, const RowLayout& row);
void readRow(const HeldRows& held, size_t r, const RowLayout& row);
void readRow(const std::vector<SqlLiteral>& values, const RowLayout& row);

} // namespace kmdb
