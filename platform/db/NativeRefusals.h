#pragma once
// What executeNative refuses, read from SQLite's parse of each statement:
// inside a DBtran, transaction control and the end of a savepoint an outer
// level opened; anywhere, the layer's own savepoint names. A text is read
// whole before its first statement runs, so that a refused text runs none
// of its statements.
#include "platform/db/Connection.h"

#include <string>
#include <vector>

namespace kmdb {

enum class NativeControl { None, Begin, Commit, Rollback };
enum class SavepointOp { None, Open, Release, RollbackTo };

// What a statement does, as SQLite's parse of it told the authorizer.
struct ParsedStatement {
    NativeControl control = NativeControl::None;
    SavepointOp savepoint = SavepointOp::None;
    std::string name;    // the savepoint's
    bool writes = false; // inserts, updates or deletes rows of tables
};

// Notes what one authorizer call made while the statement was prepared
// says it does.
void noteParse(ParsedStatement& parsed, int action, const char* a, const char* b);

bool endsSavepoint(const ParsedStatement& parsed);
// Whether it opens, releases or rolls back to a savepoint named kmdb_...
bool layersName(const ParsedStatement& parsed);
// The newest of the caller's savepoints of that name, the one SQLite finds;
// open.size() when there is none.
size_t newestNamed(const std::vector<NativeSavepoint>& open, const std::string& name);
// Why a statement is refused inside `depth` DBtran levels with the caller's
// savepoints `open`; null when it is not.
const char* refusalInside(const ParsedStatement& parsed, const std::vector<NativeSavepoint>& open, int depth);
// The caller's savepoints once a savepoint statement has run.
void followSavepoints(std::vector<NativeSavepoint>& open, const ParsedStatement& parsed, int depth);

extern const char* const kLayersSavepointName; // the refusal's text
// Records the refusal as the thread's last error; 1003.
int refuseNative(const char* why);

// Reads every statement of sql, before any runs, as the connection's state
// leaves it: 0, or 1003 when one would be refused (or the code of a failure
// to read), with the thread's last error set. Preparing acts on nothing of
// the caller's: the statements are prepared on a private empty connection.
int refuseTextAhead(const Connection& conn, const char* sql);

} // namespace kmdb
