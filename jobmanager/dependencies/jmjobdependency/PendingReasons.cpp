// Whether a job waits and why: its pending reason composed from its dirty
// waits, the removal of its client wait, the clean-up when it ends, and the
// clients that triggers wait on.
#include "jobmanager/dependencies/jmjobdependency/JMJobDependency.h"

#include "Db/Cursor/isJMDependencyExists.h"
#include "Db/KMDBRows.h"
#include "Db/Tbl/JMDependencyTable.h"
#include "Db/Tbl/JMDependencyTriggerTable.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/dependencies/jmjobdependency/DependencyHelpers.h"
#include "platform/db/DBtable.h"
#include "platform/strings/KmString.h"

#include <map>
#include <string>
#include <vector>

using jmjobdependency::jobKey;

namespace {

// The pending-reason message of each trigger code, and what it is told.
enum class ReasonArgument { None, AwaitedJobs, ClientName, Description };
// One table entry: the trigger code it matches, the message id set on the reason, and which text,
// if any, is streamed after the message.
struct PendingReason {
    int code;
    int messageId;
    ReasonArgument argument;
};
// Searched in order by pendingReasonOf; a code not listed here falls to kDescribedReason.
constexpr PendingReason kPendingReasons[] = {
    {JMDEP_JOB_LINKED, 0x13000299, ReasonArgument::AwaitedJobs},
    {JMDEP_CONDITION, 0x13000298, ReasonArgument::None},
    {JMDEP_JOB, 0x1300029A, ReasonArgument::AwaitedJobs},
    {JMDEP_CLIENT_ONLINE, 0x1300046B, ReasonArgument::ClientName},
    {JMDEP_LIVE_JOB_64, 0x1300080E, ReasonArgument::AwaitedJobs},
    {JMDEP_LIVE_JOB_128, 0x1300088A, ReasonArgument::AwaitedJobs},
};
// Every other code, 16 among them.
constexpr PendingReason kDescribedReason = {0, 0x1300052E, ReasonArgument::Description};

// A linear search where the first match wins. The fallback is a static object, so the returned
// reference stays valid.
const PendingReason& pendingReasonOf(int code)
{
    for (const PendingReason& r : kPendingReasons)
        if (r.code == code)
            return r;
    return kDescribedReason;
}

// Sets the reason of one code's dirty waits (in read order) on reason.
void composeReason(int code, const std::vector<IsJMDependencyExists_t>& waits, EvMessageContainer* reason)
{
    // waits always holds a row, because a group exists only once a dirty row was pushed into it.
    const PendingReason& r = pendingReasonOf(code);
    std::string argument;
    switch (r.argument) {
    case ReasonArgument::None:
        break;
    // Every awaited job in read order, joined by commas: waits on 12 and 15 give "12,15".
    case ReasonArgument::AwaitedJobs:
        for (const IsJMDependencyExists_t& w : waits) {
            if (!argument.empty())
                argument += ",";
            argument += std::to_string(w.dependsOnJobId);
        }
        break;
    case ReasonArgument::ClientName:
        // Only the first wait's name counts, trimmed at both ends. An empty name returns before
        // reason is touched, so a message set by a lower code stays.
        argument = trim_both(waits.front().clientName);
        if (argument.empty())
            return;  // no name to show: this code yields no reason
        break;
    case ReasonArgument::Description:
        argument = waits.front().triggerDesc;
        break;
    }
    // reason may be null when only awaitedJobIds turned grouping on. The argument is then built
    // but nothing is set.
    if (reason == nullptr)
        return;
    // Groups come in ascending code order, so a higher code's message is set over a lower one's.
    reason->SetMessageID(r.messageId, true);
    if (r.argument != ReasonArgument::None)
        *reason << argument.c_str();
}

}  // namespace

// Walks the job's waits of code once, counting rows, collecting awaited ids and the last row's
// client, and copying dirty rows into groups by code when a reason or id list is asked for. Only a
// walk that ends in DB_NO_DATA with a row seen composes the groups and marks every wait of the job
// clean. Clean rows may stop the walk once minRows is reached; dirty rows never do.
bool JMJobDependency::isJobOnDependencyList(long long jobId, JMDependencyCode code, EvMessageContainer* reason,
                                            DBtran* tran, bool* reasonComposed, unsigned long* clientId, int minRows,
                                            std::vector<long long>* awaitedJobIds)
{
    // Outputs are reset first, so every early return leaves false and 0.
    if (reasonComposed)
        *reasonComposed = false;
    if (clientId)
        *clientId = 0;
    IsJMDependencyExists waits(tran);
    waits.setValues(static_cast<int>(code), static_cast<int>(jobKey(jobId)));
    const bool grouping = reason != nullptr || awaitedJobIds != nullptr;
    std::map<int, std::vector<IsJMDependencyExists_t>> dirtyByCode;  // ascending code
    // The texts are emptied before every fetch.
    const auto clearTexts = [](IsJMDependencyExists_t& row) {
        row.triggerDesc[0] = '\0';
        row.clientName[0] = '\0';
    };
    clearTexts(*waits.getDataPtr());
    int count = 0;
    kmdb::ReadEnd end;
    int rc = kmdb::forEachRow(
        waits,
        [&](IsJMDependencyExists_t& row) {
            // Every row counts, dirty or clean.
            ++count;
            // Rows with job 0, such as client waits, add no id.
            if (awaitedJobIds && row.dependsOnJobId != 0)
                awaitedJobIds->push_back(row.dependsOnJobId);
            // The last row wins. The stored int is read as 32-bit unsigned, so -1 becomes
            // 4294967295.
            if (clientId)
                *clientId = static_cast<unsigned long>(static_cast<unsigned int>(row.clientId));
            // The dirty row is copied before its texts are cleared, so the copy keeps them; a
            // dirty row keeps the walk going whatever minRows is.
            if (grouping && row.dirtyFlag != 0) {
                dirtyByCode[row.triggerCode].push_back(row);
                if (reasonComposed)
                    *reasonComposed = true;
                clearTexts(row);
                return true;
            }
            // A clean wait: the host already holds the reason. Read no
            // further than minRows needs.
            if (count >= minRows)
                return false;
            clearTexts(row);
            return true;
        },
        &end);
    // A failed open returns false. DB_NO_DATA on open, meaning no rows at all, is not logged.
    if (end.openFailed) {
        if (rc != DB_NO_DATA)
            eventHandler.DebugJob(kDbTag, jobId,
                                  "JMJobDependency::isJobOnDependencyList(), Failed to open cursor, Error [%s].",
                                  DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // A fetch error is logged but not returned: the count so far still decides the result, and no
    // reason is composed.
    if (rc != 0 && rc != DB_NO_DATA)
        eventHandler.DebugJob(kDbTag, jobId,
                              "JMJobDependency::isJobOnDependencyList(), Failed to fetch cursor, Error [%s].",
                              DBtable::getErrorStr(rc).c_str());

    if (rc == DB_NO_DATA && count > 0) {
        for (const auto& group : dirtyByCode)
            composeReason(group.first, group.second, reason);
        // Clears the flag on every wait of the job, not only on those of code.
        rc = setDirtyFlag(false, jobId, tran);
        if (rc == DB_NO_DATA)
            eventHandler.DebugJob(kDbTag, jobId,
                                  "JMJobDependency::isJobOnDependencyList(), No rows were affected when setting the "
                                  "dirty flag after checking if dependency exists!!!");
        else if (rc != 0)
            eventHandler.DebugJob(kDbTag, jobId,
                                  "JMJobDependency::isJobOnDependencyList(), Failed to set the dirty flag on dependency "
                                  "table, Error [%s].",
                                  DBtable::getErrorStr(rc).c_str());
    }
    // At least one row is always needed: minRows 0 still needs one, and minRows 3 with two rows
    // gives false.
    return count > 0 && count >= minRows;
}

bool JMJobDependency::isJobOnDependencyList(long long jobId, EvMessageContainer* reason, DBtran* tran,
                                            bool* reasonComposed, unsigned long* clientId)
{
    return isJobOnDependencyList(jobId, JMDEP_ANY, reason, tran, reasonComposed, clientId, 1, nullptr);
}

bool JMJobDependency::removeClientDependency(long long jobId, DBtran* tran)
{
    unsigned long clientId = 0;
    // With no reason, no id list and minRows 1, the walk stops at the first row, so clientId is
    // that row's client.
    if (isJobOnDependencyList(jobId, JMDEP_CLIENT_ONLINE, nullptr, tran, nullptr, &clientId, 1, nullptr) &&
        clientId != 0)
        return removeTrigger(jobId, JMDEP_CLIENT_ONLINE, 0, clientId, tran);
    // No client wait, or one with client 0, is success with nothing removed.
    return true;
}

bool JMJobDependency::jobFinished(long long jobId, DBtran* tran)
{
    // Without a transaction of its own: on this thread that is inside the
    // caller's open one, if any, so the caller's rollback undoes it too.
    removeClientDependency(jobId, nullptr);
    // Removes the triggers that await this job (for JMDEP_JOB, its linked and described ones too);
    // each result is ignored.
    removeDependencyOnJob(jobId, JMDEP_JOB, tran);
    removeDependencyOnJob(jobId, JMDEP_LIVE_JOB_64, tran);
    removeDependencyOnJob(jobId, JMDEP_LIVE_JOB_128, tran);

    JMDependencyTable waits(tran);
    waits.setWhere("jobId = %ld", jobKey(jobId));
    // Only this final delete decides the result.
    const int rc = waits.rowDelete();
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    eventHandler.DebugJob(kDbTag, jobId, "JMJobDependency::jobFinished(), Failed to delete dependencies for this job, Error [%s].",
                          DBtable::getErrorStr(rc).c_str());
    return false;
}

bool JMJobDependency::getOfflineClientDependencies(std::vector<unsigned long>& clientIds)
{
    JMDependencyTriggerTable triggers(nullptr);
    // Appends the client of each trigger that has one, duplicates included; the vector is not
    // cleared first.
    triggers.setWhere("clientId <> 0");
    const int rc = kmdb::forEachRow(triggers, [&](const JMDependencyTriggerTable_t& row) {
        clientIds.push_back(static_cast<unsigned long>(static_cast<unsigned int>(row.clientId)));
    });
    // Only DB_NO_DATA, the end of the rows, is success.
    if (rc == DB_NO_DATA)
        return true;
    eventHandler.DebugJob("JMJobDependency::getOfflineClientDependencies()", 0,
                          "Database error encountered when opening cursor [JMDependencyTriggerTable], Error = [%s].",
                          DBtable::getErrorStr(rc).c_str());
    return false;
}

bool JMJobDependency::getOfflineClientIdForJob(long long jobId, unsigned long& clientId)
{
    // Stays 0 when the job has no client wait.
    clientId = 0;
    // Client triggers hold job 0: the job's own waits lead to them.
    JMDependencyTriggerTable triggers(nullptr);
    triggers.setWhere("triggerCode = %d AND id IN (SELECT triggerId FROM JMDependencyTable WHERE jobId = %ld)",
                      static_cast<int>(JMDEP_CLIENT_ONLINE), jobKey(jobId));
    const int rc = kmdb::forEachRow(triggers, [&](const JMDependencyTriggerTable_t& row) {
        // When several triggers match, the last row read wins.
        clientId = static_cast<unsigned long>(static_cast<unsigned int>(row.clientId));
    });
    if (rc == DB_NO_DATA)
        return true;
    eventHandler.DebugJob("JMJobDependency::getOfflineClientIdForJob()", jobId,
                          "Database error encountered when opening cursor [JMDependencyTriggerTable], Error = [%s].",
                          DBtable::getErrorStr(rc).c_str());
    return false;
}
