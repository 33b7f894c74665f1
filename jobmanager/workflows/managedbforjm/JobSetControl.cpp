// Suspend, resume and kill sets of jobs: the job ids come from the database,
// the requests go to the job manager through the job-control client.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMCleanUpCloudLaptopJobs.h"
#include "Db/Proc/JMGetNonCloudLaptopJobsForCG.h"
#include "Db/Tbl/JMJobInfo.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/db/DBtable.h"
#include "platform/task/KMJobCtrlGUIAPI.h"

namespace {

// The state suspendResumeJobs treats as suspended: suspending picks the jobs not in it, and
// resuming picks the jobs in it.
constexpr long kSuspendedJobState = 5;

// Connects the client to the job manager of the central server; false (and
// logged) without a host name or a connection.
bool connect(EvEvent& event, long long jobId, KMJobCtrlGUIAPI& control)
{
    KMPlatformInfo info;
    char host[256] = {};
    // A return of 0 is taken as no host name. The buffer starts zeroed and is offered with its
    // full size of 256.
    if (info.findTarvexServerHostName(host, 256) == 0) {
        event.DebugJob(kDbTag, jobId, "Failed to get TX Hostname to connect to JM.");
        return false;
    }
    // Called only after the job ids have been added to control, just before the request goes out.
    if (!control.init(host)) {
        event.DebugJob(kDbTag, jobId, "Failed to initialize connection to JM.");
        return false;
    }
    return true;
}

}  // namespace

// Suspends every not-yet-suspended job of one operation type in one zorbit, or resumes every
// suspended one, and then sets or clears the option to suspend all update jobs. Answers false on a
// read error, a failed connection or a failed option write.
bool KMManageDBForJM::suspendResumeJobs(long long jobId, bool suspend, KMOpType opType, unsigned long zorbitId,
                                        DBtran* tran)
{
    JMJobInfo jobs(tran);
    KMJobCtrlGUIAPI control;
    JMAppMgr appMgr;
    // zorbitId is used as given; 0 is not mapped to the local zorbit.
    jobs.setWhere(suspend ? "opType = %ld AND zorbitId = %ld AND state <> %ld"
                          : "opType = %ld AND zorbitId = %ld AND state = %ld",
                  static_cast<long>(opType), static_cast<long>(zorbitId), kSuspendedJobState);
    bool found = false;
    // Every matching job id goes into the one control client, so a single request covers them all.
    const int rc = kmdb::forEachRow(jobs, [&](const JMJobInfo_t& row) {
        control.add(row.jobId);
        found = true;
    });
    // A read error returns before any request is sent and before the option is touched.
    if (rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::suspendResumeJobs(), Failed to get rows from table [JMJobInfo]. Error [%d], "
                         "[%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    if (found) {
        // A failed connection returns before the option is changed, so the option keeps its old
        // value.
        if (!connect(m_event, jobId, control))
            return false;
        if (suspend)
            control.stop(0);
        else
            control.wakeup(0);
    } else {
        m_event.DebugJob(kDbTag, jobId, "No running jobs found for this operation.");
    }
    // The option is changed even when no job matched.
    if (suspend) {
        // If the option is already set, nothing is written and the call succeeds.
        if (appMgr.isSuspendAllUpdateJobs())
            return true;
        m_event.DebugJob(kDbTag, jobId, "Set option to suspend all update jobs.");
        return appMgr.setSuspendAllUpdateJobs(1);
    }
    m_event.DebugJob(kDbTag, jobId, "Clear option to suspend all update jobs.");
    // Resuming always writes 0, even when the option was already clear.
    return appMgr.setSuspendAllUpdateJobs(0);
}

// Sets allSuspended to false when any job of the operation type in the default zorbit is in a
// state other than suspended or 14. True means no such job exists, including when there are no
// jobs at all.
bool KMManageDBForJM::areAllJobsSuspended(long long jobId, bool& allSuspended, KMOpType opType, DBtran* tran)
{
    JMJobInfo jobs(tran);
    // Starting from true means that finding no row leaves the answer as all suspended. On a read
    // error the method answers false while allSuspended stays true, so callers check the return
    // before the flag.
    allSuspended = true;
    jobs.setWhere("opType = %ld AND zorbitId = %ld AND state NOT IN (%ld, %ld)", static_cast<long>(opType),
                  static_cast<long>(JMAppMgr::getDefaultZorbitID()), kSuspendedJobState, 14L);
    // One row is enough to decide.
    const int rc = getOneRow(&jobs, false, -1, 0);
    if (rc == 0) {
        allSuspended = false;
        return true;
    }
    if (rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, jobId, "Failed to get rows from table [JMJobInfo]. Error [%d] = %s", rc,
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

// Kills the jobs the procedure lists for one client group; the last, unnamed argument is not used.
// Answers true when nothing was found or once the kill request has been sent.
bool KMManageDBForJM::killNonCloudLaptopJobsForCG(unsigned int clientGroupId, long long jobId, unsigned long,
                                                  DBtran* tran)
{
    JMGetNonCloudLaptopJobsForCG listed(tran);
    KMJobCtrlGUIAPI control;
    listed.setValues(static_cast<int>(clientGroupId));
    bool found = false;
    const int rc = kmdb::forEachRow(listed, [&](const JMGetNonCloudLaptopJobsForCG_t& row) {
        // The job id is held as an int for both the request and the log.
        const int killed = row.o_jobId;
        control.add(killed);
        found = true;
        m_event.DebugJob(kDbTag, jobId, "Killing Non-Cloud laptop job [%d]", killed);
    });
    if (rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::killNonCloudLaptopJobsForCG(), Failed to get rows from table "
                         "[JMGetNonCloudLaptopJobsForCG]. Error [%d], [%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // Nothing to kill counts as success and needs no connection.
    if (!found) {
        m_event.DebugJob(kDbTag, jobId, "No running jobs found for cloud laptop clients.");
        return true;
    }
    if (!connect(m_event, jobId, control))
        return false;
    control.kill(0);
    return true;
}

// Runs the cleanup procedure for one client and logs one of three outcomes: a failed call, a
// nonzero errorCode from the procedure, or success.
bool KMManageDBForJM::cleanUpCloudLaptopJobs(unsigned long clientId, DBtran* tran)
{
    JMCleanUpCloudLaptopJobs cleanUp(tran);
    // Client 0 is refused before the procedure runs.
    if (clientId == 0) {
        m_event.DebugJob(kDbTag, 0, "Invalid ClientID passed to clean up cloud laptop jobs.");
        return false;
    }
    cleanUp.setValues(static_cast<int>(clientId));
    // An rc of 0 means the procedure returned its result row, and that row's errorCode then tells
    // whether the cleanup itself worked.
    const int rc = getOneRow(&cleanUp, false, -1, 0);
    if (rc != 0)
        m_event.DebugJob(kDbTag, 0, "Error: Failed to clean up cloud laptop jobs for client [%lu]. Error [%d] = [%s].",
                         clientId, rc, DBtable::getErrorStr(rc).c_str());
    else if (cleanUp.getDataPtr()->errorCode != 0)
        m_event.DebugJob(kDbTag, 0, "Error: Failed to clean up cloud laptop jobs for client [%lu]. Return Code [%d]",
                         clientId, cleanUp.getDataPtr()->errorCode);
    else
        m_event.DebugJob(kDbTag, 0, "Successfully deleted cloud laptop jobs for client [%lu]", clientId);
    return false;
}
