// Small questions about one live job, each answered from one of its rows.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMBkpJobInfo.h"

int KMManageDBForJM::GetAppIDForRunningBackupJob(long long jobId, int& appId, int zorbitId)
{
    JMBkpJobInfo_t row;
    const int rc = getOneRowFromBkpJobInfoTable(jobId, static_cast<unsigned long>(static_cast<long>(zorbitId)), &row,
                                                "GetAppIDForRunningBackupJob", true, true, nullptr);
    if (rc == 0)
        appId = row.applicationId;
    return rc;
}
