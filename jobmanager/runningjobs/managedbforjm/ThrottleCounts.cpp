// The counts job throttling compares with its limits (through the throttle
// procedures) and the totals of active jobs and of running backups.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Cursor/JMGetRowCount.h"
#include "Db/Proc/JMGetBkpJobCountForThrottle.h"
#include "Db/Proc/JMGetClientThrottleInfo.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

#include <cstdio>

namespace {

// Masks for the JMGetBkpJobCountForThrottle procedure. A data-backup count passes the data mask
// with 0 as the second mask. A log-backup count passes the log mask first and the data mask
// second.
constexpr long long kDataBackupMask = 0x0400000000000000LL;
constexpr long long kLogBackupMask = 0x0800000000000000LL;

}  // namespace

// Shared body of the data and log counts. The job id is narrowed to int, and the client id and app
// type come from app. On success count is the procedure's outJobCount. On any failure, including
// no row, count becomes -1 rather than 0.
bool KMManageDBForJM::getBkpJobCountForThrottle(long long jobId, KMApplication& app, long long firstMask,
                                                long long secondMask, int& count)
{
    count = 0;
    JMGetBkpJobCountForThrottle proc(nullptr);
    proc.setIsolationType(4);
    proc.setValues(static_cast<int>(jobId), app.getClientId(), static_cast<int>(app.getAppType()), firstMask,
                   secondMask);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0) {
        count = proc.getDataPtr()->outJobCount;
        return true;
    }
    m_event.DebugJob(kDbTag, 0,
                     "KMManageDBForJM::getBkpJobCountForThrottle(), Error [%d] in opening proc "
                     "JMGetBkpJobCountForThrottle. [%s]",
                     rc, DBtable::getErrorStr(rc).c_str());
    count = -1;
    return false;
}

bool KMManageDBForJM::getDataBkpJobCountForThrottle(long long jobId, KMApplication& app, int& count)
{
    return getBkpJobCountForThrottle(jobId, app, kDataBackupMask, 0, count);
}

// Same procedure as the data count, with the log mask first and the data mask as the second mask.
bool KMManageDBForJM::getLogBkpJobCountForThrottle(long long jobId, KMApplication& app, int& count)
{
    return getBkpJobCountForThrottle(jobId, app, kLogBackupMask, kDataBackupMask, count);
}

// Gets the data count, the log count and the client group in one procedure call, with flag passed
// as 1 or 0. Every output is reset first. On failure the two counts and the group id become -1,
// and clientGroupName stays empty.
bool KMManageDBForJM::getBkpJobCountForThrottle(long long jobId, int clientId, int& dataCount, int& logCount,
                                                int& clientGroupId, std::string& clientGroupName, bool flag)
{
    JMGetClientThrottleInfo proc(nullptr);
    dataCount = logCount = clientGroupId = 0;
    clientGroupName.clear();
    proc.setIsolationType(4);
    proc.setValues(static_cast<int>(jobId), clientId, flag ? 1 : 0);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0) {
        const JMGetClientThrottleInfo_t* row = proc.getDataPtr();
        dataCount = row->outDataCount;
        logCount = row->outLogCount;
        clientGroupId = row->outClientGroupId;
        clientGroupName = row->outClientGroupName;
        m_event.DebugJob(5, kDbTag, jobId,
                         "KMManageDBForJM::getBkpJobCountForThrottle, got data count [%d] log count [%d] client group "
                         "ID [%d]",
                         dataCount, logCount, clientGroupId);
        return true;
    }
    m_event.DebugJob(kDbTag, 0,
                     "KMManageDBForJM::getBkpJobCountForThrottle(), Error [%d] in opening proc JMGetClientThrottleInfo. "
                     "[%s]",
                     rc, DBtable::getErrorStr(rc).c_str());
    dataCount = logCount = clientGroupId = -1;
    return false;
}

// Counts JMJobInfo rows of zorbit 2 through JMGetRowCount. Without allOperationTypes, op types 33
// and 17 are left out. With ignoreSuspendedJobs, states 5, 14 and 20 are left out. For example,
// (true, false) counts every row whose opType is not 0. Returns 0 when no count row comes back and
// -1 on a database error.
int KMManageDBForJM::getTotalNumberOfJobsActiveJobs(bool allOperationTypes, bool ignoreSuspendedJobs)
{
    // The local zorbit's rows are kept under 2.
    const char* condition = allOperationTypes
                                ? (ignoreSuspendedJobs ? "zorbitId = 2 AND state NOT IN (5,14,20)"
                                                       : "zorbitId = 2 AND opType <> 0")
                                : (ignoreSuspendedJobs ? "zorbitId = 2 AND opType NOT IN (33,17) AND state NOT IN (5,14,20)"
                                                       : "zorbitId = 2 AND opType NOT IN (33,17)");
    JMGetRowCount count(nullptr);
    count.setIsolationType(4);
    count.setValues("JMJobInfo", condition);
    const int rc = getOneRow(&count, false, -1, 0);
    if (rc == 0)
        return count.getDataPtr()->rowCount;
    if (rc == DB_NO_DATA)
        return 0;
    m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::getTotalNumberOfJobsActiveJobs(), Error in opening cursor JMGetRowCount. [%s]",
                     DBtable::getErrorStr(rc).c_str());
    return -1;
}

// Counts RunningBackups rows in state 1 or 3. count is set to ~0ul before the no-row test. A true
// return with no row therefore carries that value, not a real count.
bool KMManageDBForJM::GetRunningAndWaitingBackupCount(long long, unsigned long& count)
{
    // 32 bytes hold "state IN(1,3)" with room to spare; snprintf truncates instead of overrunning.
    char condition[32];
    std::snprintf(condition, sizeof condition, "state IN(%d,%d)", 1, 3);
    JMGetRowCount rows(nullptr);
    rows.setIsolationType(4);
    rows.setValues("RunningBackups", condition);
    const int rc = getOneRow(&rows, false, -1, 0);
    if (rc == 0) {
        count = static_cast<unsigned long>(static_cast<long>(rows.getDataPtr()->rowCount));
        return true;
    }
    count = ~0ul;
    if (rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, 0,
                     "KMManageDBForJM::GetRunningAndWaitingBackupCount(), Error in opening cursor JMGetRowCount. [%s]",
                     DBtable::getErrorStr(rc).c_str());
    return false;
}
