#pragma once
// Group commit: the writer that lets go of the lock runs the single-statement
// writes waiting at the head of the line on its own connection, whose page
// cache is current, as one transaction with one commit. Each write keeps its
// own result: a write that fails is undone alone (StatementUnit.h) and only
// its caller hears of it; when the group fails as a whole (its commit, or
// SQLite rolling it back), every caller of the group gets that failure and
// none of them a success.
#include "platform/db/WriterLock.h"

#include <cstddef>

namespace kmdb {

// Writes run together at most: enough that a line of short writes flows,
// few enough that the running writer's own caller is not kept long.
constexpr size_t kGroupSize = 16;
// Groups one writer runs before it hands the lock on.
constexpr size_t kGroupsPerTurn = 4;

// Whether conn, the connection of the writer letting go, can run the writes
// of others now: no transaction or statement open on it, and as the layer
// set it up (ConnectionState.h).
bool canRunGroup(Connection& conn);

// Runs works in their order on conn (see above). The running thread's own
// last error is left as it was.
void runGroup(Connection& conn, WriterLock::Work* const* works, size_t count);

} // namespace kmdb
