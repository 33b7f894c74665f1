// Reads of the completed-backup table JMBkpStats.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMBkpStats.h"

// appType is set only on success. The read's return code is passed back unchanged, so the caller
// sees the same code getOneRowFromJMBkpStats gave.
int KMManageDBForJM::GetAppTypeForCompletedBackupJob(long long jobId, int& appType, int zorbitId)
{
    JMBkpStats_t row;
    const int rc = getOneRowFromJMBkpStats(jobId, jobId, zorbitId, &row,
                                           "KMManageDBForJM::GetAppTypeForCompletedBackupJob", nullptr, false);
    if (rc == 0)
        appType = row.appType;
    return rc;
}
