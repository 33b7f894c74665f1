#pragma once
// The database facade: one class whose operations are spread by topic over
// jobmanager/<subsystem>/managedbforjm/<Topic>.cpp, each topic declaring its
// operations in <Topic>.inc beside it (and its own types in <Topic>.h); a new
// topic adds files and edits none.
//
// Facade objects are cheap locals: the host and the library build one per
// call or per worker and never share one between threads.
#include "jobmanager/JMSharedRecords.h"
#include "platform/event/EvEvent.h"
// The types the topics' operations take (jobmanager/<subsystem>/managedbforjm/<Topic>.h).
#include "KMManageDBForJMTypes.inc"
#include "platform/msg/JobManagerEnums.h"

#include <atomic>
#include <list>
#include <vector>

// The job manager's ready status; 1 at load, 2 is the shutdown status.
enum JMReadyStatus : int {};

// ---- process-wide state (shell) ----
// Atomic so that threads may read and write them at once; they read and
// assign like the plain values they hold.
extern std::atomic<JMReadyStatus> g_JMReadyStatus;  // 1 at load
extern std::atomic<unsigned int> g_JMprocessId;     // 0 at load
// The log context of the dependency and virtual-machine-property modules.
extern EvEvent eventHandler;

class KMManageDBForJM {
public:
    // ---- shell ----
    KMManageDBForJM();
    ~KMManageDBForJM();

    // The operations of every topic: one
    // jobmanager/<subsystem>/managedbforjm/<Topic>.inc each (declarations),
    // listed by the build, beside <Topic>.cpp.
#include "KMManageDBForJMMembers.inc"

private:
    friend struct KMManageDBForJMInspector;  // tests look at the lists

    EvEvent m_event;  // log and event context of every operation

    // One list per update-status category; the declared order is fixed.
    std::vector<JobManager::KMFerlinUpdateStatus> m_statusCategory2;
    std::vector<JobManager::KMFerlinUpdateStatus> m_statusCategory1;
    std::vector<JobManager::KMFerlinUpdateStatus> m_statusCategory3;
    std::vector<JobManager::KMFerlinUpdateStatus> m_statusCategory4;
    std::vector<JobManager::KMFerlinUpdateStatus> m_statusCategory6;
    std::vector<JobManager::KMFerlinUpdateStatus> m_statusCategory5;
    std::vector<JobManager::KMFerlinUpdateStatus> m_statusCategory7;
    std::vector<JobManager::KMFerlinUpdateStatus> m_statusCategory8;
};
