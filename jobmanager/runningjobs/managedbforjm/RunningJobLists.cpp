// The running-job lists: each runs its cursor's batch with the conditions
// built from the arguments and copies every row it returns.
#include "jobmanager/KMManageDBForJM.h"

#include "jobmanager/runningjobs/listing/RunningJobListing.h"

bool KMManageDBForJM::GetRunningBackupJobs(std::vector<JMGetRunningBackupJobs_t>& jobs, int localeId, long long jobId,
                                           unsigned long clientId, unsigned long appType, unsigned long instanceId,
                                           unsigned long backupSetId, unsigned long subclientId,
                                           unsigned long zorbitId)
{
    using namespace runningjobs;
    // The arguments become the ListQuery's live, top and completed conditions, which the cursor
    // receives as its parameters.
    const ListQuery q = backupListQuery(jobId, clientId, appType, instanceId, backupSetId, subclientId, zorbitId);
    JMGetRunningBackupJobs cursor(nullptr);
    // The locale comes first, and then the three conditions built from the arguments.
    cursor.setValues(localeId, q.live, q.top, q.completed);
    // readList reads every row through the lambda, which copies each one into jobs. It logs
    // failures under the tag, job id and procedure name, and its result is returned as is.
    return readList(
        m_event, cursor, [&jobs](const JMGetRunningBackupJobs_t& row) { jobs.push_back(row); }, kBackupListTag,
        jobId, "JMGetRunningBackupJobs");
}

bool KMManageDBForJM::GetRunningRestoreJobs(std::vector<JMGetRunningRestoreJobs_t>& jobs, int localeId,
                                            long long jobId, unsigned long srcClientId, unsigned long appType,
                                            unsigned long instanceId, unsigned long backupSetId,
                                            unsigned long zorbitId)
{
    using namespace runningjobs;
    // Restores are filtered by source client and have no subclient condition.
    const ListQuery q = restoreListQuery(jobId, srcClientId, appType, instanceId, backupSetId, zorbitId);
    JMGetRunningRestoreJobs cursor(nullptr);
    cursor.setValues(localeId, q.live, q.top, q.completed);
    return readList(
        m_event, cursor, [&jobs](const JMGetRunningRestoreJobs_t& row) { jobs.push_back(row); }, kRestoreListTag,
        jobId, "JMGetRunningRestoreJobs");
}

bool KMManageDBForJM::GetRunningAdminJobs(std::vector<JMGetRunningAdminJobs_t>& jobs, int localeId, long long jobId,
                                          unsigned long zorbitId)
{
    using namespace runningjobs;
    // Admin jobs are filtered only by job id and zorbit.
    const ListQuery q = adminListQuery(jobId, zorbitId);
    JMGetRunningAdminJobs cursor(nullptr);
    cursor.setValues(localeId, q.live, q.top, q.completed);
    return readList(
        m_event, cursor, [&jobs](const JMGetRunningAdminJobs_t& row) { jobs.push_back(row); }, kAdminListTag, jobId,
        "JMGetRunningAdminJobs");
}
