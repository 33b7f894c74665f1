// Flags and small values of a running job kept in its rows, and the job
// manager's own ready status.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/Proc/JMGetCurrentMaxJobId.h"
#include "Db/Proc/JMUpdateXMLJobInfo.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/process/MDProcess.h"
#include "platform/task/JobStateNames.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A one-column update of a live row: a job without row is no failure.
bool updated(int rc) { return rc == 0 || rc == DB_NO_DATA; }

// The running set {1, 6, 7, 8, 13, 17, 18}.
bool isRunningState(int state) { return state >= 0 && state <= 18 && ((0x621C2 >> state) & 1) != 0; }

}  // namespace

bool KMManageDBForJM::setSequenceNumber(long long jobId, long long sequenceNumber, unsigned long zorbitId)
{
    // A missing job row counts as success, so true does not prove that a row changed.
    return updated(updateJobInfoTable(jobId, "seqNumber", "seqNumber = %lld", sequenceNumber, zorbitId));
}

bool KMManageDBForJM::setResourceAllocatedForJob(long long jobId, bool allocated, unsigned long zorbitId)
{
    return updated(updateJobInfoTable(jobId, "resourcesAllocated", "resourcesAllocated = %lld", allocated ? 1 : 0,
                                      zorbitId));
}

bool KMManageDBForJM::setRecoveredFromServiceRestart(long long jobId, bool recovered, unsigned long zorbitId)
{
    return updated(updateJobInfoTable(jobId, "recoveredFromServiceRestart", "recoveredFromServiceRestart = %lld",
                                      recovered ? 1 : 0, zorbitId));
}

// The monitor counts: JMJobInfo first; a replication-pair job has no such row
// and keeps its count in JMRpxJobs.
bool KMManageDBForJM::incrementGuiMonitors(long long jobId, unsigned long zorbitId)
{
    // The increment is written as a SQL expression, so the count changes in the database without a
    // prior read.
    const char* set = "noOfGUIMonitors = noOfGUIMonitors + 1";
    int rc = updateJobInfoTable(jobId, "noOfGUIMonitors", set, 0, zorbitId);
    // The pair table is tried only when the job has no JMJobInfo row. Any other error goes
    // straight to the result.
    if (rc == DB_NO_DATA)
        rc = updateRPXJobTable(jobId, "noOfGUIMonitors", set, 0, zorbitId);
    return updated(rc);
}

bool KMManageDBForJM::decrementGuiMonitors(long long jobId, unsigned long zorbitId)
{
    // The CASE keeps the count from going below zero: a count of 0 stays 0.
    const char* set = "noOfGUIMonitors = CASE WHEN noOfGUIMonitors > 0 then noOfGUIMonitors - 1 ELSE 0 END";
    int rc = updateJobInfoTable(jobId, "noOfGUIMonitors", set, 0, zorbitId);
    if (rc == DB_NO_DATA)
        rc = updateRPXJobTable(jobId, "noOfGUIMonitors", set, 0, zorbitId);
    return updated(rc);
}

bool KMManageDBForJM::resetAllGuiMonitors()
{
    // Both tables are updated even when the first update fails. The result is true only if neither
    // update gives a code other than 0 or DB_NO_DATA.
    const int info = updateJobInfoTable(0, "noOfGUIMonitors", "noOfGUIMonitors = 0", 0, 0);
    const int pairs = updateRPXJobTable(0, "noOfGUIMonitors", "noOfGUIMonitors = 0", 0, 0);
    return updated(info) && updated(pairs);
}

bool KMManageDBForJM::setRestartStringForJobId(long long jobId, std::string restartString, unsigned long zorbitId)
{
    JMJobInfo t(nullptr);
    t.setWhere("jobId = %ld and zorbitId = %ld", lowJobId(jobId), static_cast<long>(zorbitId));
    // The text lands between quotes: its quotes are doubled.
    const int rc = t.rowUpdate("restartString = N'%s'", kmdb::escapeSqlText(restartString).c_str());
    if (updated(rc))
        return true;
    m_event.DebugJob(kDbTag, jobId, "Failed to update job info in table [%s], for field [%s] with error [%d], [%s].",
                     "JMJobInfo", "restartString", rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::setUserForCurrentOperation(long long jobId, const char* user, unsigned long zorbitId)
{
    // A null user fails without a log.
    if (user == nullptr)
        return false;
    JMJobInfo t(nullptr);
    t.setWhere("jobId = %ld and zorbitId = %ld", lowJobId(jobId), static_cast<long>(zorbitId));
    const int rc = t.rowUpdate("opUsername = N'%s'", kmdb::escapeSqlText(user).c_str());
    if (updated(rc))
        return true;
    m_event.DebugJob(kDbTag, jobId, "Failed to update job info in table [%s], for field [%s] with error [%d], [%s].",
                     "JMJobInfo", "opUsername", rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

// True when failureReason is non-empty. It is also true on a read error other than no data; a
// missing row gives false.
bool KMManageDBForJM::isJobPendingReasonSetForJob(long long jobId, unsigned long zorbitId)
{
    JMJobInfo_t row;
    const int rc = getOneRowFromJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::isJobPendingReasonSetForJob()",
                                             true, false, nullptr);
    if (rc == 0)
        return row.failureReason[0] != '\0';
    return rc != DB_NO_DATA;
}

bool KMManageDBForJM::GetPriorityAndRestartableForJobID(long long jobId, int& priority, bool& restartable,
                                                        bool* preemptable, unsigned long zorbitId)
{
    JMJobInfo_t row;
    // On any failure the outputs keep their old values; preemptable is optional.
    if (getOneRowFromJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::GetPriorityAndRestartableForJobID()", true,
                                  false, nullptr) != 0)
        return false;
    priority = row.combPriority;
    restartable = row.restartable != 0;
    if (preemptable != nullptr)
        *preemptable = row.preemptable != 0;
    return true;
}

bool KMManageDBForJM::isJobBeingMonitored(long long jobId, bool& monitored, unsigned long zorbitId)
{
    JMJobInfo_t row;
    if (getOneRowFromJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::isJobBeingMonitored()", true, false,
                                  nullptr) != 0)
        return false;
    monitored = row.noOfGUIMonitors != 0;
    return true;
}

bool KMManageDBForJM::isRecoveredFromServiceRestart(long long jobId, bool& recovered, unsigned long zorbitId)
{
    JMJobInfo_t row;
    if (getOneRowFromJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::isRecoveredFromServiceRestart()", true,
                                  false, nullptr) != 0)
        return false;
    recovered = row.recoveredFromServiceRestart != 0;
    return true;
}

// A failed read, including a missing row, answers true.
bool KMManageDBForJM::areResourcesAllocatedForJob(long long jobId, unsigned long zorbitId)
{
    JMJobInfo_t row;
    if (getOneRowFromJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::areResourcesAllocatedForJob()", true,
                                  false, nullptr) != 0)
        return true;
    return row.resourcesAllocated != 0;
}

bool KMManageDBForJM::getUserForCurrentOperation(long long jobId, std::string& user, unsigned long zorbitId)
{
    JMJobInfo_t row;
    const int rc = getOneRowFromJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::getUserForCurrentOperation()",
                                             true, true, nullptr);
    // A missing row gives true with user untouched. A null column gives an empty string.
    if (rc == DB_NO_DATA)
        return true;
    if (rc != 0)
        return false;
    user = row.opUsername ? row.opUsername : "";
    return true;
}

bool KMManageDBForJM::isJobBeingCommitted(long long jobId, int zorbitId)
{
    // When the commit feature is off, the answer is false without reading the row.
    if (!JMAppMgr().isCommitFeatureEnabled())
        return false;
    JMJobInfo_t row;
    if (getOneRowFromJobInfoTable(jobId, static_cast<unsigned long>(static_cast<long>(zorbitId)), &row,
                                  "isJobBeingCommitted", false, true, nullptr) != 0)
        return false;
    // Only bit 0x10000 of currentContext is tested.
    return (row.currentContext & 0x10000) != 0;
}

namespace {

// What the running tests share: the live state, or state 4 for a job whose
// JMJobInfo row is gone while its master row remains.
template <class IsRunning>
bool runningTest(KMManageDBForJM& db, long long jobId, bool& running, std::string* stateName, KMJobState* state,
                 unsigned long zorbitId, IsRunning isRunning)
{
    KMJobState current = static_cast<KMJobState>(0);
    // Without a live state, a job that still has its JMJobStats row is reported as state 4 and not
    // running. The active flag read back is ignored; only the success of the read matters. When
    // both reads fail, the result is false and the outputs are untouched.
    if (!db.GetJobStateForJobID(jobId, current, nullptr, zorbitId)) {
        bool active = false;
        // jobId serves both as the log id and as the queried id.
        if (!KMManageDBForJM::isJobActive(jobId, zorbitId, jobId, active, nullptr))
            return false;
        current = static_cast<KMJobState>(4);
        running = false;
    } else {
        running = isRunning(static_cast<int>(current));
    }
    if (stateName != nullptr)
        *stateName = getJobStateName(current);
    if (state != nullptr)
        *state = current;
    return true;
}

}  // namespace

bool KMManageDBForJM::isJobOnRUNNINGState(long long jobId, bool& running, std::string* stateName, KMJobState* state,
                                          unsigned long zorbitId)
{
    // Only state 1 counts here.
    return runningTest(*this, jobId, running, stateName, state, zorbitId, [](int s) { return s == 1; });
}

bool KMManageDBForJM::isJobRunning(long long jobId, bool& running, std::string* stateName, KMJobState* state,
                                   unsigned long zorbitId)
{
    // This set equals canChunkBeCommitted's set plus state 17, so a job in state 17 is running but
    // cannot commit a chunk.
    return runningTest(*this, jobId, running, stateName, state, zorbitId, isRunningState);
}

bool KMManageDBForJM::getXmlBlobForJob(long long jobId, std::string& xml, int zorbitId, DBtran* tran)
{
    JMJobStats_t row;
    if (getOneRowFromJobStatsTable(jobId, &row, "KMManageDBForJM::getXmlBlobForJob", true, false, tran, zorbitId) != 0)
        return false;
    // A null blob comes back as an empty string.
    xml = row.xmlJobInfo ? row.xmlJobInfo : "";
    return true;
}

bool KMManageDBForJM::setXmlBlobForJob(long long jobId, std::string xml, int zorbitId)
{
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    JMUpdateXMLJobInfo proc(nullptr);
    proc.setValues(static_cast<int>(jobId), zorbitId, xml);
    const int rc = getOneRow(&proc, false, -1, 0);
    // The procedure reports its own errorCode in the row, which is read only when a row came back.
    // Both it and rc must be 0.
    const int errorCode = rc == 0 ? proc.getDataPtr()->errorCode : 0;
    if (rc != 0 || errorCode != 0) {
        m_event.DebugJob(kDbTag, jobId, "Error : Failed to update XML job info in DB. Proc return code [%d], errorCode [%d].",
                         rc, errorCode);
        return false;
    }
    return true;
}

bool KMManageDBForJM::setJobDescriptionForJobId(long long jobId, std::string text, int zorbitId)
{
    if (text.find('\0') != std::string::npos)
        return false; // the row holds a C text: a NUL would cut it short there
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    const char* tag = "setJobDescriptionForJobId";
    JMJobStats t(nullptr);
    // The row is read whole and then written back by rowUpdate with its description changed.
    t.setWhere("jobId = %ld and zorbitId = %d", lowJobId(jobId), zorbitId);
    int rc = getOneRow(&t, false, -1, 0);
    if (rc == DB_NO_DATA) {
        m_event.DebugJob(tag, 0, "There is no job in [JMJobStats] for jobId[%d], zorbitId[%d].",
                         static_cast<int>(jobId), zorbitId);
        return false;
    }
    if (rc != 0) {
        m_event.DebugJob(tag, 0, "Database error encountered when opening table [JMJobStats], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    JMJobStats_t& row = *t.getDataPtr();
    // The new text goes in front of the stored one: text "A" and stored "B" give "AB".
    std::string description = text;
    if (row.jobDescription != nullptr)
        description += row.jobDescription;
    // The row's buffer is released with delete[] and replaced by a new one of size plus one bytes,
    // so the row keeps owning its description text.
    delete[] row.jobDescription;
    row.jobDescription = new char[description.size() + 1];
    std::memcpy(row.jobDescription, description.c_str(), description.size() + 1);
    rc = t.rowUpdate();
    if (rc != 0) {
        m_event.DebugJob(tag, 0, "Could not update [JmJobStats] table for JobId[%d], zorbitId[%d], Error = [%s].",
                         static_cast<int>(jobId), zorbitId, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

bool KMManageDBForJM::updateCurrentActivityForJob(long long jobId, int zorbitId, std::string activity)
{
    if (activity.find('\0') != std::string::npos)
        return false; // the row holds a C text: a NUL would cut it short there
    // Stored as job option item 24, named "Current Activity", which getCurrentActivityForJob reads
    // back.
    return insertJobOptions(static_cast<unsigned long>(static_cast<long>(zorbitId)), jobId, 24, "Current Activity", 0,
                            activity.c_str(), true, nullptr);
}

bool KMManageDBForJM::getCurrentActivityForJob(long long jobId, int zorbitId, std::string& activity)
{
    std::vector<std::string> texts;
    if (!getJobOptions(static_cast<unsigned long>(static_cast<long>(zorbitId)), jobId, 24, nullptr, &texts, nullptr))
        return false;
    // Only the first text is used; with none, the result is true and activity keeps its old value.
    if (!texts.empty())
        activity = texts.front();
    return true;
}

long long KMManageDBForJM::getCurrentMaxJobID()
{
    JMGetCurrentMaxJobId proc(nullptr);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0)
        return static_cast<long long>(proc.getDataPtr()->currentMaxJobID);
    m_event.Error(kDbTag, "Failed to execute proc [JMGetCurrentMaxJobId]. Error [%d-%s].", rc,
                  DBtable::getErrorStr(rc).c_str());
    // A failure returns 0, which cannot be told apart from a real maximum of 0.
    return 0;
}

void KMManageDBForJM::setJMReadyStatus(JMReadyStatus status)
{
    MDProcess process;
    process.setProcessInfo();
    const unsigned int caller = process.getProcessId();
    // Status 2, which the log calls shutdown, is accepted only from the process that set the
    // status last. Any other status is accepted from any process, which then becomes the recorded
    // one. For example, if process 100 set status 1, status 2 from process 200 is ignored, while
    // status 1 from 200 records 200.
    if (status == JMReadyStatus(2) && caller != g_JMprocessId.load()) {
        m_event.DebugJob(kDbTag, 0, "JM Status shutdown sent by processId %u rather than %u", caller,
                         g_JMprocessId.load());
        return;
    }
    g_JMReadyStatus = status;
    g_JMprocessId = caller;
}

JMReadyStatus KMManageDBForJM::getJMReadyStatus(unsigned int* processId)
{
    // processId is optional; when given, it receives the recorded process id.
    if (processId != nullptr)
        *processId = g_JMprocessId.load();
    return g_JMReadyStatus.load();
}

bool KMManageDBForJM::ignoreActivityForJob(long long jobId, EvTask* task)
{
    if (task == nullptr) {
        m_event.DebugJob("JobSvr Obj", jobId, "Invalid Task pointer.");
        return false;
    }
    int fileOperation = 0;
    // If the option cannot be read, fileOperation stays 0 and activity checks are kept.
    if (task->getOptionInt(92613148, fileOperation, nullptr) != 0)
        m_event.DebugJob(2, "JobSvr Obj", jobId, "Failed to get File operation option.");
    switch (fileOperation) {
    // Only these four option values make the job skip activity checks.
    case 8: case 16: case 32: case 128:
        m_event.DebugJob(2, "JobSvr Obj", jobId, "Activity checks will be ignored for File Ops job.");
        return true;
    default:
        return false;
    }
}

void KMManageDBForJM::clearJobNetworkInfo(long long jobId)
{
    // Both the check and the delete use the local default zorbit.
    const unsigned long localZorbit = static_cast<unsigned long>(getDefaultZorbitID());
    // Rows of item type 79 are deleted, and the action logged, only when such a row exists.
    if (!isExistInJMMiscTable(jobId, 79, 0, std::string(), nullptr, localZorbit))
        return;
    m_event.DebugJob(1, kDbTag, jobId, "Clearing JM Misc job network proxy information for job id:[%lld]", jobId);
    if (!deleteRowsFromJMMiscTable(jobId, 79, 0, 0, nullptr, nullptr, localZorbit))
        m_event.DebugJob(kDbTag, jobId, "Failed to clear JM Misc job network proxy information");
}
