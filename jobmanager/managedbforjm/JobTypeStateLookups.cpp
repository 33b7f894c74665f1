// What kind of job a job is and where it stands, from its rows.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMJobInfo.h"

// Maps each listed op type to category 1 or 2. Every other value, including ones not in either
// list, falls into category 3.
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

// errorCode is optional and, when given, receives the raw read code on every path, so it is 0 on
// success. state is written only on success.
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

// Follows the same pattern as GetJobStateForJobID, reading the percent from the same job-info row.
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

// When the running backup row yields an app id, the answer comes from that id alone. If the app
// type lookup then fails, the completed row is not tried.
bool KMManageDBForJM::GetAppTypeForBackupJob(long long jobId, int& appType, int zorbitId)
{
    int appId = 0;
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
