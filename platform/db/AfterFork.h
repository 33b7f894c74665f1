#pragma once
// The layer's process-wide state belongs to the process that made it. A
// child forked while the database is open inherits that state as the fork
// found it: a mutex a thread of the parent held, the upkeep thread, which
// the child lacks, the parent's place in the writer's line, the parent's
// connections (which SQLite forbids the child to use or close). Each holder
// of such state registers how a child starts it afresh; it runs in every
// child, on its only thread, before fork returns there.
#include <cstdint>

namespace kmdb {

// Runs fn in every child forked from now on, in the order registered (at
// most a few: one per holder). fn may allocate; it never waits for a lock a
// thread of the parent may have held, nor touches a connection.
void onForkedChild(void (*fn)());

// How many forks lie between this process and the one that first
// registered (0 there): what a connection was opened under, to tell the
// parent's from the child's.
uint64_t forkGeneration();

} // namespace kmdb
