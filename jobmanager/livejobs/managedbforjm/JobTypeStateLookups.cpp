// What kind of job a job is and where it stands, from its rows.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "Db/Tbl/JMRestoreStats.h"
#include "Db/Tbl/JMRstJobInfo.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

namespace {

// The job type of a master row: its operation type, refined by the
// sub-operation type for the few types that carry one, else the generic
// type of its category.
int refinedJobType(int opType, int subOpType)
{
    // The listed operation types are checked before any category fallback, so each keeps its own
    // value or takes a sub-operation type even though its category is 1. For example, opType 4
    // with subOpType 136 or 148 returns that sub-type, with 114 returns 114, and with any other
    // sub-type returns 4.
    switch (opType) {
    case 4:
        if (subOpType == 136 || subOpType == 148)
            return subOpType;
        return subOpType == 114 ? 114 : opType;
    // For these types only sub-type 114 replaces the operation type. For example, opType 57 with
    // subOpType 136 stays 57, unlike opType 4.
    case 14: case 57: case 59: case 60: case 65: case 70:
        return subOpType == 114 ? 114 : opType;
    // Returned unchanged, whatever the sub-operation type.
    case 5: case 58: case 78: case 133:
        return opType;
    // For example, opType 31 with subOpType 106 yields 106, and with any other sub-type yields 31.
    case 31:
        return subOpType == 106 ? 106 : 31;
    default:
        break;
    }
    // Any type not listed above collapses onto a generic value: category 1 gives 4, category 2
    // gives 5, and category 3 keeps the operation type. For example, opType 22 is category 1 and
    // not listed, so it yields 4; opType 12 is category 2 and yields 5.
    switch (KMManageDBForJM::getJobCategoryFromOpType(static_cast<KMOpType>(opType))) {
    case 1:
        return 4;
    case 2:
        return 5;
    default:
        return opType;
    }
}

}  // namespace

// GetAppTypeForJobID sends category 1 to the backup lookups and category 2 to the restore lookups.
// Any value in neither list falls to 3, including 0, negative values and the sub-types that
// refinedJobType can return.
int KMManageDBForJM::getJobCategoryFromOpType(KMOpType opType)
{
    switch (static_cast<int>(opType)) {
    case 4: case 14: case 18: case 22: case 23: case 24: case 30: case 43: case 50: case 51: case 57: case 58:
    case 59: case 60: case 65: case 70: case 75: case 78: case 87: case 98: case 109: case 110: case 133:
        return 1;
    case 5: case 12: case 15: case 16: case 19: case 25: case 26: case 27: case 29: case 34: case 37: case 40:
    case 45: case 48: case 49: case 52: case 54: case 55: case 66: case 102: case 105:
        return 2;
    default:
        return 3;
    }
}

// Reads the JMJobInfo row without logging a missing row and without an uncommitted read. errorCode
// receives the raw code, so a caller can tell DB_NO_DATA from a database error. On failure, state
// is left as the caller passed it.
bool KMManageDBForJM::GetJobStateForJobID(long long jobId, KMJobState& state, int* errorCode, unsigned long zorbitId)
{
    JMJobInfo_t row;
    const int rc = getOneRowFromJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::GetJobStateForJobID()", true,
                                             false, nullptr);
    if (errorCode != nullptr)
        *errorCode = rc;
    if (rc != 0)
        return false;
    state = static_cast<KMJobState>(row.state);
    return true;
}

// Same read as GetJobStateForJobID. On failure, percent is left untouched.
bool KMManageDBForJM::GetPercentCompleteForJobID(long long jobId, unsigned int& percent, int* errorCode,
                                                 unsigned long zorbitId)
{
    JMJobInfo_t row;
    const int rc = getOneRowFromJobInfoTable(jobId, zorbitId, &row, "KMManageDBForJM::GetPercentCompleteForJobID()",
                                             true, false, nullptr);
    if (errorCode != nullptr)
        *errorCode = rc;
    if (rc != 0)
        return false;
    percent = static_cast<unsigned int>(row.percentcomplete);
    return true;
}

// Looks at the running backup row first and maps its application id to an app type. Only when that
// row cannot be read does it fall back to the completed backup lookup.
bool KMManageDBForJM::GetAppTypeForBackupJob(long long jobId, int& appType, int zorbitId)
{
    int appId = 0;
    // Once a running row is found, a failed app-type mapping returns false here; the completed-job
    // lookup is not tried.
    if (GetAppIDForRunningBackupJob(jobId, appId, zorbitId) == 0) {
        const int rc = GetAppTypeForAppID(appId, appType);
        if (rc != 0)
            m_event.Debug("GetAppTypeForBackupJob", "Failed to get apptype for backup job. Error Code = %d, Job ID [%lld]",
                          rc, jobId);
        return rc == 0;
    }
    // No running backup row (or it cannot be read): the completed backup.
    const int rc = GetAppTypeForCompletedBackupJob(jobId, appType, zorbitId);
    if (rc != 0)
        m_event.Debug("GetAppTypeForBackupJob", "Failed to get appId for backup job. Error Code = %d, Job ID [%lld]", rc,
                      jobId);
    return rc == 0;
}

bool KMManageDBForJM::GetJobTypeForJobID(long long jobId, KMOpType& jobType, int zorbitId, KMOpType* opType,
                                         KMOpType* subOpType)
{
    // A zero zorbit is taken as the local default before the WHERE text is built.
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    JMJobStats t(nullptr);
    t.setWhere("jobId = %ld AND zorbitId = %d", lowJobId(jobId), zorbitId);
    t.setIsolationType(4);
    // A missing row returns false silently. Any other code is logged with its error text.
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc != 0) {
        if (rc != DB_NO_DATA)
            m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::GetJobTypeForJobID(), Failed to get optype for job, error [%d]= [%s].",
                             rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // opType and subOpType receive the raw row values, while jobType receives the refined one.
    const JMJobStats_t& row = *t.getDataPtr();
    if (opType != nullptr)
        *opType = static_cast<KMOpType>(row.opType);
    if (subOpType != nullptr)
        *subOpType = static_cast<KMOpType>(row.subOpType);
    jobType = static_cast<KMOpType>(refinedJobType(row.opType, row.subOpType));
    return true;
}

bool KMManageDBForJM::GetJobStatusForJobID(long long jobId, KMJobStatus& status, int* errorCode)
{
    // status is reset to 0 first, so on every failure path the caller sees 0.
    status = static_cast<KMJobStatus>(0);
    // Without an errorCode pointer, nothing is read and the result is false.
    if (errorCode == nullptr)
        return false;
    const char* caller = "KMManageDBForJM::GetJobStatusForJobID()";
    JMBkpStats_t backup;
    *errorCode = getOneRowFromJMBkpStats(jobId, jobId, 0, &backup, caller, nullptr, true);
    if (*errorCode == 0) {
        status = static_cast<KMJobStatus>(backup.status);
        return true;
    }
    JMRestoreStats_t restore;
    *errorCode = getOneRowFromJMRestoreStats(jobId, jobId, 0, &restore, caller, nullptr, true);
    if (*errorCode == 0) {
        status = static_cast<KMJobStatus>(restore.status);
        return true;
    }
    JMAdminJobStatsTable_t admin;
    *errorCode = getOneRowFromJMAdminJobStats(jobId, jobId, 0, &admin, caller, nullptr, true);
    if (*errorCode == 0) {
        status = static_cast<KMJobStatus>(admin.status);
        return true;
    }
    return false;
}

bool KMManageDBForJM::GetAppTypeForJobID(long long jobId, int& appType, int zorbitId)
{
    // The category is taken from the refined type. For example, opType 4 with subOpType 136 gives
    // jobType 136, which is in neither category list, so the result is false.
    KMOpType jobType = static_cast<KMOpType>(0);
    if (!GetJobTypeForJobID(jobId, jobType, zorbitId, nullptr, nullptr))
        return false;
    switch (getJobCategoryFromOpType(jobType)) {
    case 1:
        return GetAppTypeForBackupJob(jobId, appType, zorbitId);
    case 2:
        return GetAppTypeForRestoreJob(jobId, appType, zorbitId);
    default:
        return false;
    }
}

namespace {

// Field order matters: the brace initialisers below fill files to transfer, files transferred,
// bytes to transfer and bytes transferred by position.
struct TransferCounters {
    long long filesToTransfer;
    long long filesTransferred;
    long long bytesToTransfer;
    long long bytesTransferred;
};

}  // namespace

bool KMManageDBForJM::GetJobUpdateDetailsForDdrWbaJobId(long long jobId, long long& filesToTransfer,
                                                        long long& filesTransferred, long long& bytesToTransfer,
                                                        long long& bytesTransferred, DBtran* tran)
{
    const char* caller = "KMManageDBForJM::GetJobUpdateDetailsForDdrWbaJobId()";
    const int zorbitId = JMAppMgr::getDefaultZorbitID();
    // The zorbit is sign-extended for the readers that take it as unsigned long; the
    // completed-table readers take the int.
    const unsigned long liveZorbit = static_cast<unsigned long>(static_cast<long>(zorbitId));

    // One source after the other, until one has the job's row.
    TransferCounters found{};
    const char* source = nullptr;
    // The sources are tried in a fixed order: running backup, completed backup, running restore,
    // completed restore. The loop stops at the first one whose read returns 0. For example, a job
    // that has no running backup row but does have completed backup stats stops at step 1.
    for (int step = 0; step < 4 && source == nullptr; ++step) {
        int rc = 0;
        const char* table = nullptr;
        switch (step) {
        case 0: {
            table = "JMBkpJobInfo";
            JMBkpJobInfo_t row;
            // The running-table reads skip logging of a missing row, read uncommitted, and use the
            // caller's transaction, which may be null.
            rc = getOneRowFromBkpJobInfoTable(jobId, liveZorbit, &row, caller, true, true, tran);
            if (rc == 0)
                found = {row.filesToXfer, row.filesXfered, row.unCompBytesToXfer, row.unCompBytes};
            break;
        }
        case 1: {
            table = "JMBkpStats";
            JMBkpStats_t row;
            rc = getOneRowFromJMBkpStats(jobId, jobId, zorbitId, &row, caller, tran, true);
            if (rc == 0)
                found = {row.filesToXfer, row.totalNumOfFiles, row.totalUncompBytesToXfer, row.totalUncompBytes};
            break;
        }
        case 2: {
            table = "JMRstJobInfo";
            JMRstJobInfo_t row;
            rc = getOneRowFromRstJobInfoTable(jobId, liveZorbit, &row, caller, true, true, tran);
            if (rc == 0)
                found = {row.totFiles2Xfer, row.totSuccess, row.totBytes2Xfer, row.totUnCompBytes};
            break;
        }
        default: {
            table = "JMRestoreStats";
            JMRestoreStats_t row;
            rc = getOneRowFromJMRestoreStats(jobId, jobId, zorbitId, &row, caller, tran, true);
            // Only the low halves of the completed restore's counters.
            if (rc == 0)
                found = {row.totFiles2Xfer_l, row.totSuccess_l, 0, row.totUncompBytes_l};
            break;
        }
        }
        // Any nonzero code moves on to the next source, whether it is a missing row or a database
        // error; only the level-5 log line records the difference.
        if (rc == 0) {
            source = table;
            m_event.DebugJob(5, kDbTag, jobId,
                             "%s, Got a row from %s Table for jobID[%lld], out_filesToTransfer[%lld], "
                             "out_filesTransferred[%lld], out_bytesToTransfer[%lld], out_bytesTransferred[%lld].",
                             caller, table, jobId, found.filesToTransfer, found.filesTransferred,
                             found.bytesToTransfer, found.bytesTransferred);
        } else {
            m_event.DebugJob(5, kDbTag, jobId, "%s, No row found in %s Table for jobID[%lld].", caller, table, jobId);
        }
    }
    // Reached only when all four sources failed.
    if (source == nullptr) {
        m_event.DebugJob(3, kDbTag, jobId, "%s, No rows found for jobID[%lld], [%s].", caller, jobId,
                         "Either from running or stats table of Backup and Restore");
        return false;
    }
    // The outputs are written only on success; on false they keep the caller's values.
    filesToTransfer = found.filesToTransfer;
    filesTransferred = found.filesTransferred;
    bytesToTransfer = found.bytesToTransfer;
    bytesTransferred = found.bytesTransferred;
    return true;
}
