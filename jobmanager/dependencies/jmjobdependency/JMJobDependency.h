#pragma once
// Why a job waits: triggers (JMDependencyTriggerTable) that jobs wait on
// (JMDependencyTable), the pending reasons composed from them, the host's
// callbacks, and the links between parent and child jobs (JMJobDataLink).
//
// Objects are cheap stack locals with no state of their own. Given a
// transaction, every table object joins it and nothing commits or rolls back;
// what is done before a failure is the caller's to keep or undo.
#include "jobmanager/JMDependencyCode.h"
#include "platform/event/EvEvent.h"
#include "platform/msg/KMJobEnums.h"

#include <list>
#include <vector>

class DBtran;

class JMJobDependency {
public:
    JMJobDependency() {}
    ~JMJobDependency() {}

    // ---- triggers and waits ----
    // Makes jobId wait on one trigger per awaited job. An awaited job that
    // already waits on jobId (directly or through others) is skipped, so no
    // wait closes a cycle. Codes 8, 64 and 128 need the awaited job to be
    // live; a trigger of the same job, client and code is shared unless
    // duplicateTrigger. *triggerId gets the last trigger obtained;
    // *addedJobIds the awaited jobs not skipped. Failures are only logged.
    void addDependency(long long jobId, long long* dependsOnJobIds, int count, JMDependencyCode code, bool isVolatile,
                       bool duplicateTrigger, const char* triggerDesc, unsigned long clientId, const char* clientName,
                       int* triggerId, DBtran* tran, std::list<long long>* addedJobIds);
    void addDependency(long long jobId, long long dependsOnJobId, JMDependencyCode code, bool isVolatile,
                       bool duplicateTrigger, const char* triggerDesc, int* triggerId, DBtran* tran = nullptr);
    // An empty list or vector does nothing at all.
    void addDependency(long long jobId, const std::list<long long>& dependsOnJobIds, JMDependencyCode code,
                       bool isVolatile, bool duplicateTrigger, const char* triggerDesc, int* triggerId,
                       DBtran* tran = nullptr, std::list<long long>* addedJobIds = nullptr);
    void addDependency(long long jobId, const std::vector<long long>& dependsOnJobIds, JMDependencyCode code,
                       bool isVolatile, bool duplicateTrigger, const char* triggerDesc, int* triggerId,
                       DBtran* tran = nullptr, std::list<long long>* addedJobIds = nullptr);
    // Makes jobId wait until the client comes online; one trigger (job 0) per
    // client and code, shared by every job that waits on it.
    void addClientDependency(long long jobId, unsigned long clientId, JMDependencyCode code, int* triggerId,
                             DBtran* tran = nullptr);

    // Removes triggers with the waits on them and, when waits went, tells the
    // callbacks. By trigger id, else by awaited job and code (code 8 also
    // takes 1 and 16), or for code 32 by client: with jobId 0 every wait on
    // the client goes, with a job only that job's.
    bool removeTrigger(long long jobId, JMDependencyCode code, int triggerId, unsigned long clientId,
                       DBtran* tran = nullptr);
    bool removeTrigger(int triggerId, DBtran* tran = nullptr);
    bool removeDependencyOnJob(long long jobId, JMDependencyCode code, DBtran* tran = nullptr);
    // Records the client online and removes its triggers of code.
    bool setClientOnline(unsigned long clientId, JMDependencyCode code, DBtran* tran = nullptr);
    // Triggers that await oldJobId (of code, or of any code for 0) await newJobId.
    bool replaceJobID(long long oldJobId, long long newJobId, JMDependencyCode code, DBtran* tran = nullptr);
    // Deletes the waits of jobId; its triggers stay.
    bool removeJobDependency(long long jobId, DBtran* tran = nullptr);
    // The waits of jobId, or with jobId 0 every wait of the other value, get
    // the flag; the database result (0, 100 none matched, or an error).
    int setDirtyFlag(bool dirty, long long jobId, DBtran* tran = nullptr);
    // Deletes every wait; triggers stay.
    void deleteAllTriggers();
    // Start-up clean-up, run by the host once: volatile triggers, code-8
    // triggers and waits of jobs without a live row go; every wait is dirty.
    bool initialize();

    // ---- callbacks ----
    // Calls every registered callback, in registration order.
    void fireCallbackFunction(JMDependencyCode code);
    // Add and remove only while no other thread can remove triggers.
    static void addCallbackFunction(void (*callback)(JMDependencyCode));
    static void removeCallbackFunction(void (*callback)(JMDependencyCode));

    // ---- pending reasons and clean-up ----
    // True when jobId has at least minRows (and one) waits of code (0: any).
    // When reason or awaitedJobIds is given and the waits are dirty, the
    // pending reason is composed into reason (the highest code's message
    // wins) and the waits are marked clean. *clientId: the last wait's
    // client; *awaitedJobIds gets the awaited jobs.
    bool isJobOnDependencyList(long long jobId, JMDependencyCode code, EvMessageContainer* reason, DBtran* tran,
                               bool* reasonComposed, unsigned long* clientId, int minRows,
                               std::vector<long long>* awaitedJobIds);
    bool isJobOnDependencyList(long long jobId, EvMessageContainer* reason, DBtran* tran = nullptr,
                               bool* reasonComposed = nullptr, unsigned long* clientId = nullptr);
    // Removes jobId's wait on a client.
    bool removeClientDependency(long long jobId, DBtran* tran = nullptr);
    // The clean-up when a job ends: its client wait (outside tran), the
    // triggers that await it, and its own waits (in tran).
    bool jobFinished(long long jobId, DBtran* tran = nullptr);
    // Appends the client of every trigger that has one (once per trigger).
    bool getOfflineClientDependencies(std::vector<unsigned long>& clientIds);
    // The client jobId waits on, 0 when none.
    bool getOfflineClientIdForJob(long long jobId, unsigned long& clientId);

    // ---- job data links (one at a time in the process) ----
    bool addDataLink(long long parentJobId, long long childJobId, unsigned long parentAppId, unsigned long childAppId,
                     KMJobDataLinkType linkType, int childJobStatus, DBtran* tran = nullptr);
    // The links where jobId is the parent, then those where it is the child.
    void deleteAllDataLinks(long long jobId, DBtran* tran = nullptr);
    // A link type of 0 means any type.
    bool getAllDataLinks(long long parentJobId, KMJobDataLinkType linkType, std::vector<long long>* childJobIds,
                         DBtran* tran = nullptr);
    // True when the child has a link; *parentJobId gets the first one's parent.
    bool isDataLinkExists(long long childJobId, KMJobDataLinkType linkType, long long* parentJobId,
                          DBtran* tran = nullptr);
    bool updateChildJobStatus(long long childJobId, KMJobStatus status, DBtran* tran = nullptr);
    // zorbitId 0: the central server's zorbit.
    bool getParentDataLinkForChildJob(long long childJobId, int zorbitId, KMJobDataLinkType linkType,
                                      std::vector<long long>* parentJobIds, std::vector<int>* parentAppIds,
                                      DBtran* tran = nullptr);
};
