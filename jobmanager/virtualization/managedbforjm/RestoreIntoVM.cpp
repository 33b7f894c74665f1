// The restore into a virtual machine (Revivo): the row of JMJobWF that pairs
// a Revivo job with its child restore, the state of either side, and the
// options the operation reads and resets.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobWF.h"
#include "Db/Tbl/JMRestoreStats.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/ReadTran.h"
#include "platform/db/DBtable.h"

namespace {

// This value is stored in childOpType of inserted JMJobWF rows. The parent, child and cleanup
// queries filter on it, and isRevivoJobRunning compares a job's opType to it.
constexpr int kRevivoOpType = 89;
constexpr unsigned long kClientNameOption = 20;
constexpr unsigned long kExtendedContext = 57;
// Bit value 4 of the extended context option. For example, a context of 6 has the bit set, while 3
// does not.
constexpr unsigned long kPhysicalToCloudBit = 4;

}  // namespace

// Upserts the Revivo pair for jobId and zorbitId. If a row exists, only its childJobId is
// rewritten. If none exists, a default row carrying the child and op type 89 is inserted. Once the
// transaction has started, every path either commits or rolls back before returning.
bool KMManageDBForJM::updateWFTableForRevivo(long long jobId, long long childJobId, unsigned long zorbitId)
{
    constexpr const char* tag = "updateWFTableForRevivo";
    // One write transaction around the read and the write: a second caller
    // waits for the first and then finds its row, so a job never gets two.
    DBtran tran;
    int rc = tran.startTran();
    if (rc != 0) {
        m_event.DebugJob(tag, jobId, "Failed to open table [JMJobWF] with errorcode [%d], error [%s].", rc,
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    JMJobWF wf(&tran);
    // The lookup matches on jobId and zorbitId only. A row of this job is therefore updated
    // whatever its childOpType.
    wf.setWhere("jobId = %ld and zorbitId = %ld", static_cast<long>(jobId), static_cast<long>(zorbitId));
    rc = getOneRow(&wf, false, -1, 0);
    if (rc == 0) {
        rc = wf.rowUpdate("childJobId = %ld", static_cast<long>(childJobId));
        // commitTran runs only after a successful update, and its code replaces rc. The log line
        // below therefore reports whichever step failed.
        if (rc == 0 && (rc = tran.commitTran(false)) == 0) {
            m_event.DebugLvl(3, tag, "Successfully updated childJobId [%d] in table [JMJobWF].",
                             static_cast<int>(childJobId));
            return true;
        }
        tran.rollbackTran();
        m_event.DebugJob(tag, jobId, "Failed to update childJobId [%d] in table [JMJobWF] with errorcode [%d], error [%s].",
                         static_cast<int>(childJobId), rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    if (rc == DB_NO_DATA) {
        JMJobWF_t& row = *wf.getDataPtr();
        // The row buffer is reset before filling, so every field not set here is inserted with its
        // default value rather than whatever the read left in the buffer.
        row = JMJobWF_t();
        row.jobId = static_cast<int>(jobId);
        row.zorbitId = static_cast<int>(zorbitId);
        row.childJobId = static_cast<int>(childJobId);
        row.childOpType = kRevivoOpType;
        rc = wf.rowInsert(true);
        if (rc == 0 && (rc = tran.commitTran(false)) == 0) {
            m_event.DebugLvl(3, tag, "Successfully inserted data childJobId [%d] in table [JMJobWF].",
                             static_cast<int>(childJobId));
            return true;
        }
        tran.rollbackTran();
        m_event.DebugJob(tag, jobId,
                         "Failed to insert data for childJobId [%d] in table [JMJobWF] with errorcode [%d], error [%s].",
                         static_cast<int>(childJobId), rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // Any read code other than success or no data ends up here.
    tran.rollbackTran();
    m_event.DebugJob(tag, jobId, "Failed to open table [JMJobWF] with errorcode [%d], error [%s].", rc,
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

// Returns true with parentJobId 0 when the child has no Revivo parent row. It returns false, also
// with parentJobId 0, only on a database error.
bool KMManageDBForJM::getParentRevivoJobId(long long childJobId, unsigned long zorbitId, long long& parentJobId)
{
    parentJobId = 0;
    JMJobWF wf(nullptr);
    wf.setWhere("childjobId = %ld and zorbitId = %ld and childOpType = %d", static_cast<long>(childJobId),
                static_cast<long>(zorbitId), kRevivoOpType);
    const int rc = getOneRow(&wf, false, -1, 0);
    if (rc == 0) {
        parentJobId = wf.getDataPtr()->jobId;
        return true;
    }
    if (rc == DB_NO_DATA)
        return true;
    m_event.DebugJob("getParentRevivoJobId", childJobId,
                     "Failed to check and get parent revivo job JobId [%d] in table [JMJobWF] with errorcode [%d], "
                     "error [%s].",
                     static_cast<int>(childJobId), rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

// Copies the phase, state and user of the job's JMJobInfo row. When the read fails, the outputs
// are left untouched.
bool KMManageDBForJM::getParentRevivoJobInfo(long long jobId, unsigned long zorbitId, JMRevivoJobPhase& phase,
                                             KMJobState& state, int& userId)
{
    JMJobInfo_t row;
    if (getOneRowFromJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::getParentRevivoJobInfo()", false, true,
                                  nullptr) != 0)
        return false;
    phase = static_cast<JMRevivoJobPhase>(row.currentPhase);
    state = static_cast<KMJobState>(row.state);
    userId = row.userId;
    return true;
}

// Finds the job's Revivo row and, when that row names a child, reads the child's state. A job with
// no row, or with childJobId 0, returns true with childJobId 0 and state 0. silent suppresses only
// the state-read log line, not the table-read one.
bool KMManageDBForJM::getChildRestoreJobForRevivo(long long jobId, unsigned long zorbitId, long long& childJobId,
                                                  KMJobState& state, bool silent)
{
    constexpr const char* tag = "getChildRestoreJobForRevivo";
    childJobId = 0;
    state = static_cast<KMJobState>(0);
    {
        JMJobWF wf(nullptr);
        wf.setWhere("jobId = %ld and zorbitId = %ld and childOpType = %d", static_cast<long>(jobId),
                    static_cast<long>(zorbitId), kRevivoOpType);
        const int rc = getOneRow(&wf, false, -1, 0);
        if (rc == 0) {
            childJobId = wf.getDataPtr()->childJobId;
        } else if (rc != DB_NO_DATA) {
            m_event.DebugJob(tag, jobId,
                             "Failed to check and get parent revivo job JobId [%d] in table [JMJobWF] with errorcode "
                             "[%d], error [%s].",
                             static_cast<int>(jobId), rc, DBtable::getErrorStr(rc).c_str());
            return false;
        }
    }
    if (childJobId == 0)
        return true;
    int dbResult = 0;
    if (GetJobStateForJobID(childJobId, state, &dbResult, zorbitId))
        return true;
    if (!silent)
        m_event.DebugJob(tag, jobId, "Failed to get jobs state for JobId [%d] with errorcode [%d].",
                         static_cast<int>(childJobId), dbResult);
    return false;
}

bool KMManageDBForJM::cleanupWFTableForRevivo(long long jobId, unsigned long zorbitId)
{
    constexpr const char* tag = "cleanupWFTableForRevivo";
    JMJobWF wf(nullptr);
    wf.setWhere("jobId = %ld and zorbitId = %ld and childOpType = %d", static_cast<long>(jobId),
                static_cast<long>(zorbitId), kRevivoOpType);
    // Deletes every Revivo row of the job. Finding none also counts as success, so a repeated
    // cleanup returns true.
    const int rc = wf.rowDelete();
    if (rc == 0) {
        m_event.DebugLvl(4, tag, "Successfully cleaned up table [JMJobWF].");
        return true;
    }
    if (rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(tag, jobId, "Failed to cleanup table [JMJobWF] with errorcode [%d], error [%s].", rc,
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::resetClientNameOptionForRevivo(long long jobId, unsigned long zorbitId)
{
    // The client name option is reset by deleting option 20 from the job's options.
    if (deleteJobOptions(zorbitId, jobId, kClientNameOption, nullptr))
        return true;
    m_event.DebugJob(kDbTag, jobId, "Failed to reset client name option.");
    return false;
}

// Checks the op type only. A readable Revivo job counts as running whatever its state, and a
// failed read answers false.
bool KMManageDBForJM::isRevivoJobRunning(long long jobId, int zorbitId)
{
    JMJobInfo_t row;
    if (getOneRowFromJobInfoTable(jobId, static_cast<unsigned long>(static_cast<long>(zorbitId)), &row,
                                  "isRevivoJobRunning", false, true, nullptr) != 0)
        return false;
    return row.opType == kRevivoOpType;
}

// Each output pointer may be null and is then skipped. On a failed read no output is written. The
// start and end times are narrowed to int.
bool KMManageDBForJM::getRestoreJobDetailsForRevivoJob(long long jobId, long long restoreJobId, int zorbitId,
                                                       KMJobStatus* status, int* startTime, int* endTime)
{
    JMRestoreStats_t row;
    if (getOneRowFromJMRestoreStats(jobId, restoreJobId, zorbitId, &row,
                                    "KMManageDBForJM::getRestoreJobDetailsForRevivoJob()", nullptr, true) != 0)
        return false;
    if (status != nullptr)
        *status = static_cast<KMJobStatus>(row.status);
    if (startTime != nullptr)
        *startTime = static_cast<int>(row.servStartTime);
    if (endTime != nullptr)
        *endTime = static_cast<int>(row.servEndTime);
    return true;
}

bool KMManageDBForJM::isRVOParentJobPhysicalToCloudOperation(long long jobId, long long parentJobId,
                                                             unsigned long zorbitId, DBtran* tran)
{
    // Never started: its statements run on their own, as with none.
    const jm::ReadTran read(tran, DB_HINT_READ_ALONE);
    unsigned long context = 0;
    // A failed option read answers false, the same as a parent whose bit is clear. The caller
    // cannot tell the two apart without the log.
    if (!getJobOptions(zorbitId, parentJobId, kExtendedContext, &context, nullptr, read.get())) {
        m_event.DebugJob(kDbTag, jobId, "Failed to get Extended Current context for parent job [%llu]",
                         static_cast<unsigned long long>(parentJobId));
        return false;
    }
    return (context & kPhysicalToCloudBit) != 0;
}
