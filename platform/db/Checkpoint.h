#pragma once
// Checkpoints (Checkpoint.cpp): the log folded into the database file every
// so many frames, behind the writer lock, by a writer that holds it anyway.
namespace kmdb {

class Connection;

// Takes over SQLite's checkpoints on conn.
void watchLog(Connection& conn);
// Folds the log in on conn, a connection with nothing open whose thread holds
// the writer lock. Leaves the thread's last error as it was.
void foldLog(Connection& conn);
// The checkpoint asked for will not run (the lock could not be had).
void dropCheckpoint();

} // namespace kmdb
