#pragma once
// The layer's process-wide state belongs to the process that made it. A
// child forked while the database is open inherits that state as the fork
// found it: a mutex a thread of the parent held, the upkeep thread, which
// the child lacks, the parent's place in the writer's line, the parent's
// connections (which SQLite forbids the child to use or close). Each holder
// of such state registers how a child starts it afresh; it runs in every
// child, on its only thread, before fork returns there.
#include <atomic>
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

// The object slot holds, made at the first call and in every forked child
// made afresh by inChild (registered then). It lives for the process:
// threads may outlive statics.
template <class T>
T& processWide(std::atomic<T*>& slot, void (*inChild)())
{
    static const bool made = [&slot, inChild] {
        slot.store(new T(), std::memory_order_release);
        onForkedChild(inChild);
        return true;
    }();
    (void)made;
    return *slot.load(std::memory_order_acquire);
}

} // namespace kmdb
