#pragma once
// The embedded database: one file in one folder, opened once per process by
// the host. Each thread gets its own connection on first use.
//
// The history tables live in the same file as the job tables, so that a
// transaction writing both is all-or-nothing across a crash (SQLite commits
// each attached WAL file on its own). SQL texts still name them `history.X`.
#include <cstddef>
#include <string>

namespace kmdb {

struct DatabaseOptions {
    std::string folder;                // created when missing
    int writerTimeoutMs = 30000;       // a writer waiting longer gets 1025
    unsigned statementCacheSize = 512; // prepared statements kept per connection
    // Rows a cursor outside a transaction keeps in memory after its first
    // fetch; past this the rest goes into a temporary file.
    size_t cursorMemoryBytes = 4u << 20;
};

// Opens (creating when needed) main.db in options.folder; rows of a
// history.db left by an earlier layout are moved into it. Returns 0 or a
// result code; a previous database is closed first.
int openDatabase(const DatabaseOptions& options);
void closeDatabase();
bool isDatabaseOpen();
DatabaseOptions databaseOptions();
void setWriterTimeoutMs(int ms);
int writerTimeoutMs();
size_t cursorMemoryBytes();

// Runs SQLite-dialect statements (schema set-up) on the thread's connection,
// inside its open transaction when there is one; 0 or a result code.
int executeNative(const std::string& sql, std::string* error = nullptr);

// SQLite statements every connection runs before its first use (TEMP
// triggers, which live per connection). Replaces what was set before.
void setConnectionSetupSql(const std::string& sql);

// The name SQL texts give the history database.
constexpr const char* kHistorySchema = "history";

} // namespace kmdb
