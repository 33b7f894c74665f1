// Triggers and the waits on them: adding, removing, moving and flagging
// them, the callbacks told of freed jobs, and the start-up clean-up.
#include "jobmanager/dependencies/jmjobdependency/JMJobDependency.h"

#include "Db/Cursor/addJMDependencyTrigger.h"
#include "Db/Cursor/cleanupJMDependencies.h"
#include "Db/KMDBRows.h"
#include "Db/Proc/JMGetDependencyList.h"
#include "Db/Proc/RemoveJMDependencyTrigger.h"
#include "Db/Tbl/JMDependencyTable.h"
#include "Db/Tbl/JMDependencyTriggerTable.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/dependencies/jmjobdependency/DependencyHelpers.h"
#include "jobmanager/dependencies/jmjobdependency/DependencyState.h"
#include "platform/db/DBtable.h"

#include <algorithm>
#include <string>
#include <vector>

using jmjobdependency::callbackFunctions;
using jmjobdependency::cutChars;
using jmjobdependency::jobKey;

namespace {

// The batch holds the description in char(1024) and the name in char(255).
constexpr size_t kDescriptionChars = 1024;
constexpr size_t kClientNameChars = 255;

// Codes whose awaited job must be live. The answer is passed as the trigger batch's first value,
// and a trigger id of 0 back from the batch means there was no live job to wait on.
bool needsLiveJob(JMDependencyCode code)
{
    return code == JMDEP_JOB || code == JMDEP_LIVE_JOB_64 || code == JMDEP_LIVE_JOB_128;
}

// Codes whose trigger holds the awaited job.
bool awaitsJob(JMDependencyCode code)
{
    // Codes outside this set, the client code among them, leave jobId off the cycle list in
    // addDependency.
    return needsLiveJob(code) || code == JMDEP_JOB_LINKED || code == JMDEP_JOB_DESCRIBED;
}

// The jobs that already wait on jobId, directly or through others (and
// jobId itself): waiting on any of them would close a cycle. Outside any
// transaction of the caller's, which on this thread means inside the one it
// has open, so waits it added but has not committed count too.
bool readDependants(long long jobId, std::vector<int>& dependants)
{
    JMGetDependencyList list(nullptr);
    list.setValues(static_cast<int>(jobKey(jobId)));
    // Only DB_NO_DATA, the normal end of the rows, counts as success. A job that nothing waits on
    // gives an empty list and true; any other result is logged and makes addDependency add
    // nothing.
    const int rc =
        kmdb::forEachRow(list, [&](const JMGetDependencyList_t& row) { dependants.push_back(row.dependantJobId); });
    if (rc == DB_NO_DATA)
        return true;
    eventHandler.DebugJob("JMJobDependency::addDependency", jobId,
                          "Database error encountered when opening cursor [JMGetDependencyList], Error = [%s].",
                          DBtable::getErrorStr(rc).c_str());
    return false;
}

}  // namespace

// Works in three phases. The cycle list is read, the awaited jobs are filtered against it, then
// each one left gets a trigger from the batch and, when the trigger id is not 0, a dirty wait row
// for jobId. Last, every wait of jobId is marked dirty, so the next isJobOnDependencyList
// recomposes the whole pending reason.
void JMJobDependency::addDependency(long long jobId, long long* dependsOnJobIds, int count, JMDependencyCode code,
                                    bool isVolatile, bool duplicateTrigger, const char* triggerDesc,
                                    unsigned long clientId, const char* clientName, int* triggerId, DBtran* tran,
                                    std::list<long long>* addedJobIds)
{
    std::vector<int> dependants;
    // A failed read returns before anything is written, so *triggerId and *addedJobIds are left as
    // they were.
    if (!readDependants(jobId, dependants))
        return;

    // A job never waits on itself either; codes that key their trigger with
    // something other than a job may.
    if (awaitsJob(code))
        dependants.push_back(static_cast<int>(jobKey(jobId)));

    // Keeps the caller's order and duplicates. An id given twice is not on the cycle list, so it
    // is tried twice.
    std::list<long long> toAdd;
    for (int i = 0; i < count; ++i) {
        const long long awaited = dependsOnJobIds[i];
        // Compared on the low 32 bits, so ids that differ only above bit 31 match: 4294967301
        // (0x100000005) and 5 both key to 5.
        if (std::find(dependants.begin(), dependants.end(), static_cast<int>(jobKey(awaited))) != dependants.end()) {
            eventHandler.DebugJob(kDbTag, jobId,
                                  "JMJobDependency::addDependency(), JobId %lld is already dependent on this job. "
                                  "Skipping it to avoid circular dependency",
                                  awaited);
            continue;
        }
        toAdd.push_back(awaited);
    }

    // Both objects join tran, so the triggers and waits made below stay in the caller's
    // transaction, to be kept or undone together.
    JMDependencyTable waits(tran);
    AddJMDependencyTrigger trigger(tran);
    // Cut once and shared by every awaited job; a null text becomes empty.
    const std::string description = cutChars(triggerDesc, kDescriptionChars);
    const std::string name = cutChars(clientName, kClientNameChars);
    for (long long awaited : toAdd) {
        // Values in order: live-job flag, code, duplicate flag, volatile flag, description,
        // awaited job key, client id narrowed to int, client name. The narrower overloads pass
        // client 0 and a null name, which cutChars turns into an empty name.
        trigger.setValues(needsLiveJob(code) ? 1 : 0, code, duplicateTrigger ? 1 : 0, isVolatile ? 1 : 0,
                          description, static_cast<int>(jobKey(awaited)), static_cast<int>(clientId), name);
        // Closing finishes the batch; a batch that fails there made no trigger.
        int rc = getOneRow(&trigger, false, -1, 0);
        // A failed batch only skips this job. The job stays in toAdd, so *addedJobIds still lists
        // it.
        if (rc != 0) {
            eventHandler.DebugJob(kDbTag, jobId,
                                  "JMJobDependency::addDependency(), Failed to add dependency with Error [%s]. on Job "
                                  "= %lld.",
                                  DBtable::getErrorStr(rc).c_str(), awaited);
            continue;
        }
        const int id = trigger.getDataPtr()->triggerId;
        if (id == 0)
            continue;  // the awaited job is not live: nothing to wait on
        // Overwritten on each success, so with several awaited jobs the caller sees the last
        // trigger. It is left untouched when no trigger was obtained.
        if (triggerId)
            *triggerId = id;
        // The wait row is written through the table object's own buffer, with every field set
        // again on each pass before the insert.
        JMDependencyTable_t& wait = *waits.getDataPtr();
        wait.jobId = static_cast<int>(jobKey(jobId));
        wait.triggerId = id;
        wait.dirtyFlag = 1;
        // An insert failure is only logged; the trigger already made is not removed here.
        rc = waits.rowInsert(false);
        if (rc != 0)
            eventHandler.DebugJob(kDbTag, jobId,
                                  "JMJobDependency::addDependency(), Failed to insert row in job dependency table, "
                                  "Error [%s]. Dependant Trigger = %d.",
                                  DBtable::getErrorStr(rc).c_str(), id);
    }

    // Gets the filtered list, not only the jobs that got a wait: jobs whose batch failed or
    // returned trigger 0 are in it too.
    if (addedJobIds)
        *addedJobIds = toAdd;

    // Marks every wait of jobId dirty, older ones included, so the next composed reason covers all
    // its codes. It runs even when toAdd is empty, and DB_NO_DATA (a job with no waits) is not an
    // error.
    waits.setWhere("jobId = %ld", jobKey(jobId));
    const int rc = waits.rowUpdate("dirtyFlag = 1");
    if (rc != 0 && rc != DB_NO_DATA)
        eventHandler.DebugJob(kDbTag, jobId,
                              "JMJobDependency::addDependency(), Failed to set the dirty flag on dependency table, "
                              "Error [%s].",
                              DBtable::getErrorStr(rc).c_str());
}

void JMJobDependency::addDependency(long long jobId, long long dependsOnJobId, JMDependencyCode code, bool isVolatile,
                                    bool duplicateTrigger, const char* triggerDesc, int* triggerId, DBtran* tran)
{
    // One awaited job, passed by address as a one-element array, with no client: client id 0 and a
    // null name.
    addDependency(jobId, &dependsOnJobId, 1, code, isVolatile, duplicateTrigger, triggerDesc, 0, nullptr, triggerId,
                  tran, nullptr);
}

void JMJobDependency::addDependency(long long jobId, const std::list<long long>& dependsOnJobIds, JMDependencyCode code,
                                    bool isVolatile, bool duplicateTrigger, const char* triggerDesc, int* triggerId,
                                    DBtran* tran, std::list<long long>* addedJobIds)
{
    // Returning early skips the cycle read and the dirty-flag update that the main overload would
    // still run with a count of 0.
    if (dependsOnJobIds.empty())
        return;
    // Copied into a vector because the main overload takes a contiguous array.
    std::vector<long long> ids(dependsOnJobIds.begin(), dependsOnJobIds.end());
    addDependency(jobId, ids.data(), static_cast<int>(ids.size()), code, isVolatile, duplicateTrigger, triggerDesc, 0,
                  nullptr, triggerId, tran, addedJobIds);
}

void JMJobDependency::addDependency(long long jobId, const std::vector<long long>& dependsOnJobIds,
                                    JMDependencyCode code, bool isVolatile, bool duplicateTrigger,
                                    const char* triggerDesc, int* triggerId, DBtran* tran,
                                    std::list<long long>* addedJobIds)
{
    if (dependsOnJobIds.empty())
        return;
    // Copied because the main overload takes a non-const pointer and dependsOnJobIds is const.
    std::vector<long long> ids(dependsOnJobIds);
    addDependency(jobId, ids.data(), static_cast<int>(ids.size()), code, isVolatile, duplicateTrigger, triggerDesc, 0,
                  nullptr, triggerId, tran, addedJobIds);
}

void JMJobDependency::addClientDependency(long long jobId, unsigned long clientId, JMDependencyCode code,
                                          int* triggerId, DBtran* tran)
{
    std::string name;
    // The name feeds both the trigger description and the name column passed to the batch.
    JMAppMgr().getKMClientName(clientId, name, false);
    const std::string description = "Waiting for client " + name + " to come online";
    // Job key 0, with the client id and name given in its place.
    long long awaited = 0;
    addDependency(jobId, &awaited, 1, code, false, false, description.c_str(), clientId, name.c_str(), triggerId,
                  tran, nullptr);
}

// Builds the six procedure inputs (trigger id, code, two extra codes, job key, client). It may
// first check that a matching trigger exists, then runs the removal procedure; callbacks fire only
// when the procedure reports freed waits. A nonzero trigger id skips both the check and the code
// widening.
bool JMJobDependency::removeTrigger(long long jobId, JMDependencyCode code, int triggerId, unsigned long clientId,
                                    DBtran* tran)
{
    const int job = static_cast<int>(jobKey(jobId));
    const int client = static_cast<int>(clientId);
    // The two extra code slots stay 0 unless JMDEP_JOB, given without a trigger id, widens them
    // below.
    int inputs[6] = {triggerId, code, 0, 0, job, client};
    if (triggerId == 0) {
        // Only these codes get the existence check; any other code goes straight to the procedure.
        if (code == JMDEP_JOB || code == JMDEP_CLIENT_ONLINE || code == JMDEP_JOB_LINKED ||
            code == JMDEP_LIVE_JOB_64 || code == JMDEP_LIVE_JOB_128) {
            // Running the procedure only when something matches keeps the
            // common "nothing waits on this job" case to one read.
            JMDependencyTriggerTable triggers(tran);
            // Outside a transaction the check reads with isolation type 4; inside one it keeps the
            // transaction's.
            if (tran == nullptr)
                triggers.setIsolationType(4);
            // The client check ignores jobId, so with a job given it still passes whenever any
            // trigger waits on that client. The JMDEP_JOB check covers the three codes the
            // procedure is given below.
            if (code == JMDEP_CLIENT_ONLINE)
                triggers.setWhere("clientId = %ld AND triggerCode = %d", static_cast<long>(clientId), 32);
            else if (code == JMDEP_JOB)
                triggers.setWhere("jobId = %ld AND triggerCode IN (%d, %d, %d)", jobKey(jobId), 8, 1, 16);
            else
                triggers.setWhere("jobId = %ld AND triggerCode IN (%d)", jobKey(jobId), static_cast<int>(code));
            int rc = triggers.openCursor();
            // No matching trigger: there is nothing to remove and no callback, so the method
            // returns true at once.
            if (rc == DB_NO_DATA) {
                triggers.closeCursor();
                return true;
            }
            // A failed check is logged and falls through. The procedure still runs, so an error
            // here never stops the removal.
            if (rc != 0) {
                eventHandler.DebugJob(kDbTag, jobId,
                                      "JMJobDependency::removeTrigger(), Failed to open table [JMDependencyTriggerTable] "
                                      "to check if dependency [%d] exists for client [%ld] or jobId [%lld]. Error [%s].",
                                      static_cast<int>(code), static_cast<long>(clientId), jobId,
                                      DBtable::getErrorStr(rc).c_str());
            } else {
                // Counts the rows the cursor matched. Zero rows ends as DB_NO_DATA does above; a
                // count error is logged and falls through.
                const long long rows = triggers.getRowsInTable(&rc, true);
                if (rc == DB_NO_DATA || (rc == 0 && rows == 0)) {
                    triggers.closeCursor();
                    return true;
                }
                if (rc != 0)
                    eventHandler.DebugJob(kDbTag, jobId,
                                          "JMJobDependency::removeTrigger(), Failed to get rows in table "
                                          "[JMDependencyTriggerTable] to check if dependency [%d] exists for client "
                                          "[%ld] or jobId [%lld]. Error [%s].",
                                          static_cast<int>(code), static_cast<long>(clientId), jobId,
                                          DBtable::getErrorStr(rc).c_str());
            }
            triggers.closeCursor();
        }
        // JMDEP_JOB also removes the linked and described triggers of the same job, through the
        // two extra code slots.
        if (code == JMDEP_JOB) {
            inputs[2] = JMDEP_JOB_LINKED;
            inputs[3] = JMDEP_JOB_DESCRIBED;
        }
    }

    RemoveJMDependencyTrigger remove(tran);
    remove.setValues(inputs[0], inputs[1], inputs[2], inputs[3], inputs[4], inputs[5]);
    // A failed procedure returns false before the callbacks are reached.
    const int rc = getOneRow(&remove, false, -1, 0);
    if (rc != 0) {
        eventHandler.DebugJob(kDbTag, jobId, "JMJobDependency::removeTrigger(), Failed to remove dependencies with Error [%s].",
                              DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // Callbacks fire only when waits were deleted, and with the caller's code rather than the
    // extra codes, so removal by trigger id fires JMDEP_ANY.
    const int freed = remove.getDataPtr()->freedDependencies;
    if (freed > 0) {
        eventHandler.DebugJob(5, kDbTag, jobId, "JMJobDependency::removeTrigger(), No of dependencies deleted = %d.",
                              freed);
        fireCallbackFunction(code);
    }
    return true;
}

bool JMJobDependency::removeTrigger(int triggerId, DBtran* tran)
{
    // The nonzero trigger id skips the pre-check, and the procedure gets JMDEP_ANY with job and
    // client 0.
    return removeTrigger(0, JMDEP_ANY, triggerId, 0, tran);
}

bool JMJobDependency::removeDependencyOnJob(long long jobId, JMDependencyCode code, DBtran* tran)
{
    return removeTrigger(jobId, code, 0, 0, tran);
}

bool JMJobDependency::setClientOnline(unsigned long clientId, JMDependencyCode code, DBtran* tran)
{
    // The readiness row is updated first, outside tran, and its result is not checked; only the
    // removal's result is returned.
    KMManageDBForJM().updateClientReadinessTable(0, static_cast<int>(clientId), 0);
    // Job 0 with the client: every wait on the client goes, not only one job's.
    return removeTrigger(0, code, 0, clientId, tran);
}

bool JMJobDependency::replaceJobID(long long oldJobId, long long newJobId, JMDependencyCode code, DBtran* tran)
{
    JMDependencyTriggerTable triggers(tran);
    const int oldJob = static_cast<int>(jobKey(oldJobId));
    const int newJob = static_cast<int>(jobKey(newJobId));
    // JMDEP_ANY matches the old job's triggers of every code.
    if (code == JMDEP_ANY)
        triggers.setWhere("jobID = %d", oldJob);
    else
        triggers.setWhere("jobId = %d AND triggerCode = %d", oldJob, static_cast<int>(code));
    const int rc = triggers.rowUpdate("jobId = %d", newJob);
    // DB_NO_DATA means no trigger awaited the old job, which counts as success.
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    eventHandler.DebugJob(kDbTag, newJobId,
                          "JMJobDependency::replaceJobID(), Failed to replace job id [%d] with job id [%d], Error [%s].",
                          oldJob, newJob, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool JMJobDependency::removeJobDependency(long long jobId, DBtran* tran)
{
    JMDependencyTable waits(tran);
    waits.setWhere("jobId = %ld", jobKey(jobId));
    // Only wait rows go; the triggers jobId awaits stay, and a job with no waits is not an error.
    const int rc = waits.rowDelete();
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    eventHandler.DebugJob(kDbTag, jobId,
                          "JMJobDependency::removeJobDependency(), Failed to delete dependencies for this job, Error [%s].",
                          DBtable::getErrorStr(rc).c_str());
    return false;
}

int JMJobDependency::setDirtyFlag(bool dirty, long long jobId, DBtran* tran)
{
    JMDependencyTable waits(tran);
    // With a job, all its waits get the flag. With 0, only waits of the opposite value are
    // touched: dirty true turns flags of 0 into 1.
    if (jobId != 0)
        waits.setWhere("jobId = %ld", jobKey(jobId));
    else
        waits.setWhere("dirtyFlag = %d", dirty ? 0 : 1);
    return waits.rowUpdate("dirtyFlag = %d", dirty ? 1 : 0);
}

void JMJobDependency::deleteAllTriggers()
{
    JMDependencyTable waits(nullptr);
    // '1 = 1' matches every wait row; the delete's result is neither checked nor logged.
    waits.setWhere("1 = 1");
    waits.rowDelete();
}

bool JMJobDependency::initialize()
{
    CleanupJMDependencies cleanup(nullptr);
    // JMDEP_JOB's value is handed to the batch as text.
    cleanup.setValues(std::to_string(static_cast<int>(JMDEP_JOB)));
    // The batch's statements after its row run as the cursor closes.
    kmdb::ReadEnd end;
    // Reads at most the first row; end records whether opening failed and what closing returned.
    const int rc = kmdb::readFirstRow(cleanup, &end);
    if (rc != 0 && rc != DB_NO_DATA) {
        eventHandler.DebugJob(kDbTag, 0,
                              end.openFailed ? "JMJobDependency::initialize(), Failed to open cursor, Error [%s]."
                                             : "JMJobDependency::initialize(), Failed to fetch cursor, Error [%s].",
                              DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // The row's errorCode counts only when a row came back. DB_NO_DATA means no row, which is
    // treated as code 0.
    const int errorCode = rc == 0 ? cleanup.getDataPtr()->errorCode : 0;
    const int closed = end.closed;
    if (errorCode != 0) {
        eventHandler.DebugJob(kDbTag, 0, "JMJobDependency::initialize(), CleanupJMDependencies cursor returned errorcode = %d.",
                              errorCode);
        return false;
    }
    // Checked last because closing runs the batch's remaining statements; DB_NO_DATA there is
    // accepted.
    if (closed != 0 && closed != DB_NO_DATA) {
        eventHandler.DebugJob(kDbTag, 0, "JMJobDependency::initialize(), Failed to fetch cursor, Error [%s].",
                              DBtable::getErrorStr(closed).c_str());
        return false;
    }
    return true;
}

// Runs each callback on the calling thread under no lock. One registered during the walk is also
// called in this walk, because the size is read again on each pass.
void JMJobDependency::fireCallbackFunction(JMDependencyCode code)
{
    // By index: a callback may register another one while the list is walked.
    for (size_t i = 0; i < callbackFunctions.size(); ++i)
        callbackFunctions[i](code);
}

void JMJobDependency::addCallbackFunction(void (*callback)(JMDependencyCode))
{
    // No duplicate check: a pointer added twice is called twice per fire.
    callbackFunctions.push_back(callback);
}

void JMJobDependency::removeCallbackFunction(void (*callback)(JMDependencyCode))
{
    // Removes only the first match, so each remove undoes one add; a pointer that was never added
    // is ignored.
    const auto it = std::find(callbackFunctions.begin(), callbackFunctions.end(), callback);
    if (it != callbackFunctions.end())
        callbackFunctions.erase(it);
}
