// Reads of the completed administrative-job table and the agent type of an
// application.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"

namespace {
constexpr const char* kTag = "Database  ";
}

// Finds the application id from the live admin-job row, or from the completed-stats row only when
// the live row is absent. Any other read error, or a missing stats row, returns false. A zorbitId
// of 0 means the default zorbit. The id then goes through GetAppTypeForAppID, and a missing
// application returns false without logging.
bool KMManageDBForJM::GetAppTypeForAdminJob(long long jobId, int& appType, int zorbitId)
{
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    int appId = 0;
    JMAdminJobInfoTable_t live;
    int rc = getOneRowFromAdminJobInfoTable(jobId, static_cast<unsigned long>(zorbitId), &live, "GetAppTypeForAdminJob",
                                            true, true, nullptr);
    if (rc == 0) {
        appId = live.appID;
    } else if (rc == DB_NO_DATA) {
        JMAdminJobStatsTable_t history;
        if (getOneRowFromJMAdminJobStats(jobId, jobId, zorbitId, &history, "GetAppTypeForAdminJob", nullptr, false) != 0)
            return false;
        appId = history.appID;
    } else {
        m_event.DebugJob(kTag, jobId, "KMManageDBForJM::GetAppTypeForAdminJob(), Failed to get one row, Error [%d].", rc);
        return false;
    }
    rc = GetAppTypeForAppID(appId, appType);
    if (rc == 0)
        return true;
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kTag, jobId,
                         "KMManageDBForJM::GetAppTypeForAdminJob(), Failed to get apptype for appid [%lu], Error [%d].",
                         static_cast<unsigned long>(static_cast<unsigned int>(appId)), rc);
    return false;
}

int KMManageDBForJM::GetAppTypeForAppID(int appId, int& appType)
{
    // The row is read by primary key with isolation value 4, the same value TaskManagerJobRecords
    // names kReadUncommitted. appType is written only when the read returns 0.
    APP_Application t(nullptr);
    t.getDataPtr()->id = appId;
    t.setIsolationType(4);
    t.setPrimaryWhere();
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0)
        appType = t.getDataPtr()->appTypeId;
    else if (rc != DB_NO_DATA)
        m_event.DebugJob(kTag, 0, "KMManageDBForJM::GetAppTypeForAppID(), Failed to get apptype for appid [%d], Error [%d] = [%s].",
                         appId, rc, DBtable::getErrorStr(rc).c_str());
    // The raw database code is returned so that callers can tell DB_NO_DATA apart from real
    // errors.
    return rc;
}
