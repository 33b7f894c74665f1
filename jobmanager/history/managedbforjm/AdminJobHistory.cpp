// Reads of the completed administrative-job table and the agent type of an
// application.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"

// Finds the job's application id in the live admin-job row first. Only when that row is missing
// (DB_NO_DATA) does it fall back to the completed admin-job stats. It then maps the id to a type
// through GetAppTypeForAppID. A zorbitId of 0 means the default zorbit.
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
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::GetAppTypeForAdminJob(), Failed to get one row, Error [%d].", rc);
        return false;
    }
    rc = GetAppTypeForAppID(appId, appType);
    if (rc == 0)
        return true;
    // An application with no APP_Application row gives a silent false. Other lookup errors are
    // logged under the job.
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::GetAppTypeForAdminJob(), Failed to get apptype for appid [%lu], Error [%d].",
                         static_cast<unsigned long>(static_cast<unsigned int>(appId)), rc);
    return false;
}

// Reads the application row by its primary key. appType is written only when the row is found. The
// raw code (0, DB_NO_DATA or an error) goes back to the caller, so "no such app" can be told apart
// from a failure. Only errors are logged.
int KMManageDBForJM::GetAppTypeForAppID(int appId, int& appType)
{
    APP_Application t(nullptr);
    t.getDataPtr()->id = appId;
    t.setIsolationType(4);
    t.setPrimaryWhere();
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0)
        appType = t.getDataPtr()->appTypeId;
    else if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::GetAppTypeForAppID(), Failed to get apptype for appid [%d], Error [%d] = [%s].",
                         appId, rc, DBtable::getErrorStr(rc).c_str());
    return rc;
}

// Reads the archive group and copy of a completed admin job. Any nonzero read result, a missing
// row included, gives false without logging and leaves both outputs as they were.
bool KMManageDBForJM::getArchGrpIDAndArchGrpCopyIDForCompletedAdminJobs(long long jobId, unsigned long zorbitId,
                                                                        int& archGrpId, int& archGrpCopyId)
{
    JMAdminJobStatsTable t(nullptr);
    t.setIsolationType(4);
    t.setWhere("jobId = %ld AND zorbitId = %ld", static_cast<long>(jobId), static_cast<long>(zorbitId));
    if (getOneRow(&t, false, -1, 0) != 0)
        return false;
    archGrpId = t.getDataPtr()->archGrpID;
    archGrpCopyId = t.getDataPtr()->archGrpCopyID;
    return true;
}

int KMManageDBForJM::getLastSuccessfulAnalyticsJobForSubclient(int appId, int zorbitId, long long& jobId,
                                                               long& startTime)
{
    // The zorbit takes no part in the query.
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    // Both outputs are zeroed first, so on a missing row or an error the caller reads 0 for the
    // job and the start time.
    jobId = 0;
    startTime = 0;
    JMAdminJobStatsTable t(nullptr);
    t.setIsolationType(4);
    t.setWhere("appId = %d AND status IN (%d, %d, %d) AND opType = %d AND EXISTS (SELECT 1 FROM JMJobStats WHERE "
               "JMJobStats.jobId = JMAdminJobStatsTable.jobId AND JMJobStats.zorbitId = JMAdminJobStatsTable.zorbitId "
               "AND subOpType IN (%d, %d, %d))",
               appId, 1, 3, 14, 53, 112, 130, 143);
    // Top 1 ordered by servEnd descending picks the matching admin job that finished last. Its
    // servStart, not its end, goes back as startTime.
    t.setTop(1);
    t.setOrderBy("servEnd DESC");
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0) {
        jobId = static_cast<long long>(t.getDataPtr()->jobId);
        startTime = static_cast<long>(t.getDataPtr()->servStart);
    }
    return rc;
}

// Returns the id of an application whose appTypeId is 1000. No order is set. Any failure, a
// missing row included, is logged and yields 0, so callers cannot tell an error from an id of 0.
int KMManageDBForJM::getAppIdForDefaultAppType()
{
    APP_Application t(nullptr);
    t.setWhere("appTypeId = %d", 1000);
    t.setIsolationType(4);
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0)
        return t.getDataPtr()->id;
    m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::GetAppIdForDefaultAppType(), Failed to get default appid , Error [%d] = [%s].",
                     rc, DBtable::getErrorStr(rc).c_str());
    return 0;
}
