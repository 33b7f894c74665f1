// Whether jobs of an agent type run: the backup and restore lists filtered by
// the type, the administrative list walked, and the three asked in turn.
#include "jobmanager/KMManageDBForJM.h"

#include "jobmanager/runningjobs/listing/RunningJobListing.h"

namespace {

// Agent type 72 has administrative jobs only (operation type 39); types above
// 999 name administrative job types.
constexpr int kAdminOnlyAppType = 72;
constexpr int kLastAgentType = 999;
constexpr int kAdminOpTypeOf72 = 39;

bool isListedAgentType(int type) { return type <= kLastAgentType && type != kAdminOnlyAppType; }

}  // namespace

bool KMManageDBForJM::isBackupJobRunningForAppType(KMAppType appType, bool* dbError, unsigned long)
{
    using namespace runningjobs;
    bool running = false, queried = true;
    if (isListedAgentType(appType)) {
        // The backup list's own query; only whether a row came matters, so
        // the rows are not kept, and the first one ends the read (the layer
        // would otherwise copy every running backup ahead of the first). A
        // failure past that row is then never read, and the flag stays clear.
        const ListQuery q = backupListQuery(0, 0, static_cast<unsigned long>(static_cast<int>(appType)), 0, 0, 0,
                                            static_cast<unsigned long>(getDefaultZorbitID()));
        JMGetRunningBackupJobs cursor(nullptr);
        cursor.setValues(0, q.live, q.top, q.completed);
        cursor.setTop(1);
        queried = readList(
            m_event, cursor, [&running](const JMGetRunningBackupJobs_t&) { running = true; }, kBackupListTag, 0,
            "JMGetRunningBackupJobs");
    }
    if (dbError)
        *dbError = !queried;
    return running;
}

bool KMManageDBForJM::isRestoreJobRunningForAppType(KMAppType appType, bool* dbError, unsigned long zorbitId)
{
    using namespace runningjobs;
    bool running = false, queried = true;
    if (isListedAgentType(appType)) {
        const ListQuery q =
            restoreListQuery(0, 0, static_cast<unsigned long>(static_cast<int>(appType)), 0, 0, zorbitId);
        JMGetRunningRestoreJobs cursor(nullptr);
        cursor.setValues(0, q.live, q.top, q.completed);
        cursor.setTop(1);  // as for backups: one row answers
        queried = readList(
            m_event, cursor, [&running](const JMGetRunningRestoreJobs_t&) { running = true; }, kRestoreListTag, 0,
            "JMGetRunningRestoreJobs");
    }
    if (dbError)
        *dbError = !queried;
    return running;
}

bool KMManageDBForJM::isAdminJobRunningForAppType(KMAppType appType, bool* dbError, unsigned long zorbitId)
{
    using namespace runningjobs;
    bool running = false, queried = true;
    if (appType > kLastAgentType) {
        const ListQuery q = adminListQuery(0, zorbitId);
        JMGetRunningAdminJobs cursor(nullptr);
        cursor.setValues(0, q.live, q.top, q.completed);
        queried = readList(
            m_event, cursor,
            [&running, appType](const JMGetRunningAdminJobs_t& job) { running = running || job.appType == appType; },
            kAdminListTag, 0, "JMGetRunningAdminJobs");
    } else if (appType == kAdminOnlyAppType) {
        // Asked in the check's own zorbit: a zorbit of 0 would match no job
        // row, since the local zorbit's rows are kept under its own id.
        const unsigned long zorbit =
            zorbitId != 0 ? zorbitId : static_cast<unsigned long>(getDefaultZorbitID());
        bool failed = false;
        running = isAdminTypeJobRunning(static_cast<KMOpType>(kAdminOpTypeOf72), 0, zorbit, &failed, false);
        queried = !failed;
    }
    if (dbError)
        *dbError = !queried;
    return running;
}

bool KMManageDBForJM::isJobRunningForAppType(KMAppType appType, bool* dbError, unsigned long zorbitId)
{
    bool backupFailed = false, restoreFailed = false, adminFailed = false;
    const bool running = isBackupJobRunningForAppType(appType, &backupFailed, zorbitId) ||
                         isRestoreJobRunningForAppType(appType, &restoreFailed, zorbitId) ||
                         isAdminJobRunningForAppType(appType, &adminFailed, zorbitId);
    if (dbError)
        *dbError = backupFailed || restoreFailed || adminFailed;
    return running;
}
