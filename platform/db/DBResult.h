#pragma once
// Result codes of every statement and fetch.
enum DBResult : int {
    DB_OK = 0,
    DB_NO_DATA = 100,        // no row, end of data, or nothing matched
    DB_DUP_PRIMARY = 101,    // duplicate primary key
    DB_DUP_UNIQUE = 102,     // duplicate unique key
    DB_CONSTRAINT = 103,     // foreign key, NOT NULL or CHECK refused the change
    DB_STATEMENT = 1001,     // the statement cannot run: syntax, unknown object
    DB_STORAGE = 1002,       // the database file failed: I/O, full, corrupt
    DB_MISUSE = 1003,        // wrong call order or no database open
    DB_BAD_INPUT = 1004,     // an argument or input list that cannot be used
    DB_DEADLOCK = 1025,      // waited too long for the writer: retry
};
