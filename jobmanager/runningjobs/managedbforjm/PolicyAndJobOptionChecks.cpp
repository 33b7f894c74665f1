// Counts and checks of running jobs by job option, monitoring policy and
// media agent.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Proc/JMChkJobRunningForMonitoringPolicy.h"
#include "Db/Proc/JMCountRunningJobsForJobOption.h"
#include "Db/Tbl/JMJobInfo.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

bool KMManageDBForJM::getNoOfJobsRunningForJobOption(KMOpType opType, long long attributeId, std::string value,
                                                     bool ignoreSuspendedJobs, int& count)
{
    JMCountRunningJobsForJobOption proc(nullptr);
    // The attribute id is cut to its low 32 bits, as the procedure takes an int.
    proc.setValues(static_cast<int>(static_cast<unsigned int>(attributeId)), static_cast<int>(opType), value,
                   ignoreSuspendedJobs ? 1 : 0);
    // The procedure answers with one row holding the count.
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0) {
        count = proc.getDataPtr()->countOfRunningJobs;
        return true;
    }
    // No row means no running jobs: count is 0 and the call still succeeds.
    if (rc == DB_NO_DATA) {
        count = 0;
        return true;
    }
    // On an error, count is left as the caller had it, and the call returns false.
    m_event.Debug(kDbTag, "JMCountRunningJobsForJobOption returned error [%d]. ErrorString [%s].", rc,
                  DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::areJobsRunningForMonitoringPolicy(unsigned long policyId, bool ignoreSuspendedJobs, DBtran* tran)
{
    JMChkJobRunningForMonitoringPolicy proc(tran);
    // The values 5 and 14 go to the procedure. They are the same two values the catalog-migration
    // check excludes as states when suspended jobs are ignored.
    proc.setValues(static_cast<int>(static_cast<unsigned int>(policyId)), ignoreSuspendedJobs ? 1 : 0, 5, 14);
    const int rc = getOneRow(&proc, false, -1, 0);
    // Only a positive value from the procedure means a job is running.
    if (rc == 0)
        return proc.getDataPtr()->isJobRunningForMonitoringPolicy > 0;
    if (rc != DB_NO_DATA)
        m_event.debug("KMManageDBForJM::areJobsRunningForMonitoringLessPolicy() Get one row failed. Error [%d] = %s", rc,
                      DBtable::getErrorStr(rc).c_str());
    // No row and a read error both give false; only the error is logged.
    return false;
}

bool KMManageDBForJM::isCatalogMigrationJobRunningForMA(unsigned long mediaAgentId, long long jobId,
                                                        long long& runningJobId, bool ignoreSuspendedJobs,
                                                        DBtran* tran)
{
    JMJobInfo info(tran);
    // Isolation 4 is set only when no transaction is given; inside a transaction its own setting
    // stays.
    if (tran == nullptr)
        info.setIsolationType(4);
    // A job whose details name no media agent counts as media agent 0.
    info.setWhere("opType = 107 AND  ISNULL(CONVERT(XML,CONVERT(VARCHAR(max),xmljobinfo)).value('(JobManager_"
                  "AdminJobDetailsXml/catalogMigrationJobInfo/mediaAgent/@mediaAgentId)[1]','INTEGER'),0) = %d",
                  static_cast<int>(mediaAgentId));
    if (ignoreSuspendedJobs)
        info.setCatWhere(" AND ", " state NOT IN (%d,%d)", 5, 14);
    const int rc = getOneRow(&info, false, -1, 0);
    // No row is the only case that reports no running job; it is logged at level 3.
    if (rc == DB_NO_DATA) {
        m_event.DebugJob(3, kDbTag, jobId, "No catalog migration job is running for Media Agent [%lu]", mediaAgentId);
        return false;
    }
    if (rc == 0) {
        // The first matching row's job id is what the caller receives.
        runningJobId = static_cast<long long>(info.getDataPtr()->jobId);
        m_event.DebugJob(kDbTag, jobId, "Catalog Migration job[%lld] is running for Media Agent [%lu]", runningJobId,
                         mediaAgentId);
        return true;
    }
    // A read error counts as running but with runningJobId 0, so the caller must not rely on the
    // id alone.
    runningJobId = 0;
    m_event.DebugJob(kDbTag, jobId,
                     "Error [%d] occurred while checking if catalog migration job is running for MediaAgent [%lu]", rc,
                     mediaAgentId);
    return true;
}
