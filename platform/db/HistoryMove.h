#pragma once
// An earlier layout kept the history tables in history.db beside main.db.
#include <string>

namespace kmdb {

class Connection;

// Moves the rows of the folder's history.db into main.db in one
// transaction on conn, behind the writer lock the caller holds (a table
// main.db lacks is made first, with the text collation); the old file is
// then renamed, so the move happens once and loses nothing. Nothing without
// the file. 0 or a result code.
int moveHistoryFile(Connection& conn, const std::string& folder);

} // namespace kmdb
