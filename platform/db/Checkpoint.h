#pragma once
// Checkpoints (Checkpoint.cpp): the log folded into the database file every
// so many frames, behind the writer lock, by the layer's upkeep thread
// (Upkeep.h); the log file kept to a bounded size once nothing holds it.
#include <cstdint>
#include <string>

namespace kmdb {

class Connection;

// Frames in the log past the last checkpoint tried before the next is asked for.
constexpr int kCheckpointFrames = 4000;
// The size the log file is cut back to when it starts again from its
// beginning (about 5,000 frames of 4 KB pages: a log that a long reader let
// grow does not keep its size).
constexpr long long kLogBytesKept = 20LL << 20;

// Takes over SQLite's checkpoints on conn and bounds its log file.
void watchLog(Connection& conn);
// Writes the log to disk ahead of the checkpoint asked for, with no lock
// held: the checkpoint then syncs only what was written since.
void syncLogAhead(Connection& conn);
// Folds the log in on conn, a connection with nothing open whose thread holds
// the writer lock. Leaves the thread's last error as it was.
void foldLog(Connection& conn);
// A commit passed the mark: a checkpoint is asked for (cleared by foldLog).
bool checkpointAsked();
// The checkpoint asked for could not run (no connection, no lock, a stop):
// the next commit past the mark asks again.
void dropCheckpointAsk();
// Folds the log of the database at path in and cuts the file to nothing,
// as far as no reader of any process still uses it; by a thread that holds
// the writer lock, as the process closes the database.
void foldAndCutLog(const std::string& path);
// A database is opened or closed: the next checkpoint is measured afresh.
void forgetLog();

// For tests: checkpoints tried and those that folded the whole log, since the
// process started, the frames in the log at this process's last commit, and
// the thread (its currentThreadToken) that ran the last checkpoint.
struct CheckpointCounts {
    long long tried = 0;
    long long whole = 0;
    int frames = 0;
    uint64_t foldedBy = 0;
};
CheckpointCounts checkpointCounts();

} // namespace kmdb
