// Whether jobs run against a storage policy or one of its copies.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMAreAdminJobsRunningForArchGroupCopy.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/archGroup.h"
#include "platform/db/DBtable.h"

#include <string>

namespace {

// Values of areBackupJobsRunningForArchGroup's opTypeFilter. Any other value adds no op-type
// condition to the query.
constexpr int kFilterSnapAndSnapBackupCopies = 1;  // only 59, 65, 60
constexpr int kFilterNotSnapshots = 2;             // not 59, 65
// Bit in the policy row's flags that makes areAdminJobsRunningForArchGroup match admin jobs
// through the policy's defaultCopy instead of through the policy id.
constexpr int kFlagCopiesToDefaultCopy = 0x4000;

}  // namespace

// Sets running when any JMBkpJobInfo row has currentPolicy equal to inArchGroupID after the
// optional filters. The return value only says whether the question could be answered, so running
// is meaningful only after a true return. With runningJobIds the matched job ids are written as
// one text: for example, jobs 7 and 9 give "7, 9".
bool KMManageDBForJM::areBackupJobsRunningForArchGroup(unsigned long inArchGroupID, bool& running, DBtran* tran,
                                                       bool ignoreSuspendedJobs, int opTypeFilter,
                                                       std::string* runningJobIds)
{
    // Cleared first, so every false return also leaves running false.
    running = false;
    JMBkpJobInfo bkp(tran);
    bkp.setIsolationType(4);
    bkp.setWhere("currentPolicy = %ld", static_cast<long>(inArchGroupID));
    // The op-type filter and the suspension filter are appended independently, so both can narrow
    // the same query.
    if (opTypeFilter == kFilterSnapAndSnapBackupCopies)
        bkp.setCatWhere(" AND ",
                        "EXISTS (SELECT * FROM JMJobInfo WHERE jobId = JMBkpJobInfo.jobId AND JMBkpJobInfo.zorbitId = "
                        "JMJobInfo.zorbitId AND JMJobInfo.optype IN(%d, %d, %d))",
                        59, 65, 60);
    else if (opTypeFilter == kFilterNotSnapshots)
        bkp.setCatWhere(" AND ",
                        " NOT EXISTS (SELECT * FROM JMJobInfo WHERE jobId = JMBkpJobInfo.jobId AND JMBkpJobInfo.zorbitId "
                        "= JMJobInfo.zorbitId AND JMJobInfo.optype IN(%d, %d))",
                        59, 65);
    // Drops backup rows whose JMJobInfo row, with the same jobId and zorbitId, is in state 5, 14
    // or 21.
    if (ignoreSuspendedJobs)
        bkp.setCatWhere(" AND ",
                        "NOT EXISTS (SELECT * FROM JMJobInfo WHERE jobId = JMBkpJobInfo.jobId AND JMBkpJobInfo.zorbitId = "
                        "JMJobInfo.zorbitId AND JMJobInfo.state IN (%d,%d,%d))",
                        5, 14, 21);

    // With a list wanted every row is read; else one row answers (a one-row
    // read lets its cursor go at once).
    bool listed = false;
    int rc;
    // The caller's text is touched only when a row arrives. If nothing matches, runningJobIds
    // keeps whatever it held before the call.
    if (runningJobIds)
        rc = kmdb::forEachRow(bkp, [&](const JMBkpJobInfo_t& row) {
            // The first id replaces the caller's text instead of being appended to it. Later ids
            // are joined with ", ".
            if (listed)
                *runningJobIds += ", " + std::to_string(row.jobId);
            else
                *runningJobIds = std::to_string(row.jobId);
            listed = true;
        });
    else
        rc = getOneRow(&bkp, false, -1, 0);
    // A read that fails before yielding any row is a failed query. Once an id has been listed, a
    // later failure does not undo the answer.
    if (!listed && rc != 0 && rc != DB_NO_DATA) {
        m_event.debug("Failed to execute database query KMManageDBForJM::areBackupJobsRunningForStoragePolicy("
                      "inArchGroupID=%lu)",
                      inArchGroupID);
        return false;
    }
    // No matching row means the query succeeded and running stays false.
    if (!listed && rc == DB_NO_DATA)
        return true;
    running = true;
    // The answer stands; only the list may be short.
    if (listed && rc != DB_NO_DATA)
        m_event.debug("KMManageDBForJM::areBackupJobsRunningForStoragePolicy(inArchGroupID=%lu): the list of "
                      "running jobs is incomplete, Error = [%s]",
                      inArchGroupID, DBtable::getErrorStr(rc).c_str());
    return true;
}

// Reads the policy row first to choose between two match rules, then asks for at most one
// admin-job row. running is true when such a row exists. Returns false, with running false, when
// either read fails.
bool KMManageDBForJM::areAdminJobsRunningForArchGroup(unsigned long inArchGroupID, bool& running, DBtran* tran)
{
    running = false;
    JMAdminJobInfoTable admin(tran);
    ArchGroup policy(tran);

    policy.setIsolationType(4);
    policy.setWhere("id = %d", static_cast<int>(inArchGroupID));
    // Any non-zero result counts as a failure here, including no policy row with this id.
    if (getOneRow(&policy, false, -1, 0) != 0) {
        m_event.debug("Failed to execute database query KMManageDBForJM::areAdminJobsRunningForArchGroup for storage "
                      "policy(inArchGroupID=%lu)",
                      inArchGroupID);
        return false;
    }

    // With the flag set, an admin job matches in two cases: its copy's destMediaCopyId equals the
    // policy's defaultCopy, or it has copy id 0 and belongs to a policy that has such a copy.
    if (policy.getDataPtr()->flags & kFlagCopiesToDefaultCopy) {
        const int defaultCopy = policy.getDataPtr()->defaultCopy;
        admin.setWhere("archGrpCopyID in (select id from archGroupCopy where destMediaCopyId = %d) OR (archGrpCopyId = "
                       "0 AND archGrpID in (select archGroupId from archGroupCopy where destMediaCopyId = %d))",
                       defaultCopy, defaultCopy);
    } else {
        // Otherwise an admin job matches by its own policy id. It also matches when its policy's
        // defaultCopy is the destMediaCopyId (greater than 0) of a copy of this policy.
        admin.setIsolationType(4);
        admin.setWhere("archGrpID = %ld OR archGrpID IN ( SELECT AG.id FROM archGroup AG WITH (READUNCOMMITTED), "
                       "ArchGroupCopy AGC WITH (READUNCOMMITTED)\t\t\t\t\t\t\t\t\t\t\tWHERE AGC.archGroupId = %ld AND "
                       "AG.defaultCopy = AGC.destMediaCopyId AND AGC.destMediaCopyId > 0)",
                       static_cast<long>(inArchGroupID), static_cast<long>(inArchGroupID));
    }
    // Only existence matters, so one row is enough.
    admin.setTop(1);
    const int rc = getOneRow(&admin, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.debug("Failed to execute database query KMManageDBForJM::areAdminJobsRunningForArchGroup("
                      "inArchGroupID=%lu)",
                      inArchGroupID);
        return false;
    }
    running = rc == 0;
    return true;
}

// Delegates to the JMAreAdminJobsRunningForArchGroupCopy procedure, passing the copy id, the
// suspension switch as 1 or 0, and opType unchanged. running is true only when the procedure's
// o_areJobsRunning is positive.
bool KMManageDBForJM::areAdminJobsRunningForArchGroupCopy(unsigned long, unsigned long inArchGroupCopyID,
                                                          bool& running, DBtran* tran, bool bIgnoreSuspendedJobs,
                                                          std::string opType, std::string* runningJobIds)
{
    running = false;
    JMAreAdminJobsRunningForArchGroupCopy proc(tran);
    proc.setValues(static_cast<int>(inArchGroupCopyID), bIgnoreSuspendedJobs ? 1 : 0, opType);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.debug("Failed to execute database query KMManageDBForJM::areAdminJobsRunningForArchGroupCopy("
                      "inArchGroupCopyID=%lu, bIgnoreSuspendedJobs=%d, opType=%s), Error = [%s]",
                      inArchGroupCopyID, bIgnoreSuspendedJobs ? 1 : 0, opType.c_str(),
                      DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // No row from the procedure counts as nothing running. runningJobIds is then left as the
    // caller passed it, and the same holds when the count is 0.
    if (rc == DB_NO_DATA)
        return true;
    const JMAreAdminJobsRunningForArchGroupCopy_t* row = proc.getDataPtr();
    running = row->o_areJobsRunning > 0;
    // A count without ids leaves no stale list behind: the text is emptied.
    if (running && runningJobIds)
        *runningJobIds = row->o_runningJobIds ? row->o_runningJobIds : "";
    return true;
}
