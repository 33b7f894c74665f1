// Reads of the completed-restore table JMRestoreStats.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMRestoreStats.h"
#include "Db/Tbl/JMRstJobInfo.h"

bool KMManageDBForJM::GetAppTypeForRestoreJob(long long jobId, int& appType, int zorbitId)
{
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    JMRstJobInfo_t live;
    // A database error on the live row sends us to the history row too.
    if (getOneRowFromRstJobInfoTable(jobId, static_cast<unsigned long>(zorbitId), &live, "GetAppTypeForRestoreJob",
                                     true, true, nullptr) == 0) {
        appType = live.appType;
        return true;
    }
    JMRestoreStats history(nullptr);
    history.getDataPtr()->jobId = static_cast<int>(jobId);
    history.getDataPtr()->zorbitId = zorbitId;
    history.setPrimaryWhere();
    if (getOneRow(&history, false, -1, 0) == 0) {
        appType = history.getDataPtr()->appType;
        return true;
    }
    m_event.Debug("GetAppTypeForRestoreJob", "Failed to get apptype for restore job ID [%lld]", jobId);
    return false;
}
