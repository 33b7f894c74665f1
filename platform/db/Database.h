#pragma once
// The embedded database: a main and a history file in one folder, opened once
// per process by the host. Each thread gets its own connection on first use.
#include <string>

namespace kmdb {

struct DatabaseOptions {
    std::string folder;              // created when missing
    int writerTimeoutMs = 30000;     // a writer waiting longer gets 1025
    unsigned statementCacheSize = 512; // prepared statements kept per connection
};

// Opens (creating when needed) main.db and history.db in options.folder.
// Returns 0 or a result code; a previous database is closed first.
int openDatabase(const DatabaseOptions& options);
void closeDatabase();
bool isDatabaseOpen();
const DatabaseOptions& databaseOptions();
void setWriterTimeoutMs(int ms);

// Runs SQLite-dialect statements (schema set-up); 0 or a result code.
int executeNative(const std::string& sql, std::string* error = nullptr);

// SQLite statements every connection runs before its first use (TEMP
// triggers, which live per connection). Replaces what was set before.
void setConnectionSetupSql(const std::string& sql);

// The history database's schema name inside every connection.
constexpr const char* kHistorySchema = "history";

} // namespace kmdb
