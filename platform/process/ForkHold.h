#pragma once
// Process-wide locks held across fork(): the forking thread takes each one
// before the fork and lets go of it after, in the parent and in the child,
// so that a child never finds one as another thread of its parent left it
// (a copy half-made, or a lock nobody there will ever free). The standard
// pthread_atfork pattern, with one order for all the holders.
#include <mutex>

namespace kmdb {

// The order the locks are taken in before a fork. A lock of a lower rank is
// never taken while one of a higher rank is held, so taking them all in
// this order waits only for threads that are on their way to let go.
enum class ForkRank : int {
    TableJoin = 10,  // the table objects' joining of a transaction
    Handles = 20,    // the database layer's count of SQLite handles
    Database = 30,   // the opening's options and the host's connection set-up
    KeptCounts = 40, // kept counts to count afresh
    Procedures = 50, // native procedure bodies and parsed procedures
    CascadeGraph = 60,
    FaultSeam = 70,
    Log = 90,        // takes no other lock while held
};

struct ForkHold {
    ForkRank rank;
    std::mutex* mutex = nullptr; // locked before take(), unlocked after the others
    void (*take)() = nullptr;     // before the fork, in the forking thread
    void (*inParent)() = nullptr; // after it, in the parent
    void (*inChild)() = nullptr;  // after it, in the child, on its only thread
};

// Applies hold to every fork from now on; holders register once each, as
// their lock is made (there are at most a few).
void holdAcrossFork(const ForkHold& hold);

} // namespace kmdb
