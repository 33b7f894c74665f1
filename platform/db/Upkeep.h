#pragma once
// The layer's upkeep thread (Upkeep.cpp): what a writer asks for all, run
// off the callers' threads. A checkpoint once the log has passed its mark
// (Checkpoint.h), kept counts another program left wrong (KeptCounts.h):
// the thread writes the log to disk with no lock held, then takes the writer
// lock in line like any writer, on a connection of its own, and lets go.
namespace kmdb {

// Wakes the upkeep thread, starting it when it is not running, for what is
// asked (checkpointAsked(), keptCountsToMend()). Never waits. False when no
// thread could be started. Nothing is taken between stopUpkeep and the next
// resumeUpkeep.
bool askUpkeep();
// Stops the upkeep thread and joins it, as the database closes (still
// open): a wait of its for the writer lock is given up, a checkpoint or
// count it runs ends first, and counts still to count afresh are counted
// then when the writer lock is free at once. Nothing of it touches the
// database after this returns.
void stopUpkeep();
// The database opened: asks are taken again.
void resumeUpkeep();
// Whether the upkeep thread has been started and not yet joined.
bool upkeepAlive();

} // namespace kmdb
