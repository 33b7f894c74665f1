// Reads of the completed-restore table JMRestoreStats.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMRestoreStats.h"
#include "Db/Tbl/JMRstJobInfo.h"

// Looks first at the live restore row and then at the completed-restore row, each keyed by job and
// zorbit, and stops at the first found. A zorbitId of 0 means the local default zorbit before
// either lookup. It returns false, with one debug line, only when neither row could be read.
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
    // The history row is fetched by its primary key, which is made from the jobId, cut to int, and
    // the resolved zorbitId.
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

bool KMManageDBForJM::getStatusForRestoreJob(long long logJobId, long long jobId, int zorbitId, KMJobStatus& status)
{
    JMRestoreStats_t row;
    if (getOneRowFromJMRestoreStats(logJobId, jobId, zorbitId, &row, "KMManageDBForJM::getStatusForRestoreJob()",
                                    nullptr, false) != 0)
        return false;
    status = static_cast<KMJobStatus>(row.status);
    return true;
}

namespace {
// A 64-bit counter stored as two int columns: high * 2^31 + low.
long long joinHalves(int high, int low) { return static_cast<long long>(high) * 2147483648LL + low; }
}  // namespace

// Prefers the live row, whose three counts are copied as they stand. The completed row keeps its
// large counters split in two and gives no failed count, so that count is derived from the others.
bool KMManageDBForJM::getFilesTransferredForRestoreJob(long long jobId, long long& restored, long long& failed,
                                                       long long& skipped, int zorbitId)
{
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    JMRstJobInfo_t live;
    if (getOneRowFromRstJobInfoTable(jobId, static_cast<unsigned long>(zorbitId), &live,
                                     "getFilesTransferredForRestoreJob", true, true, nullptr) == 0) {
        restored = live.totSuccess;
        failed = live.totFailures;
        skipped = live.totSkipped;
        return true;
    }
    JMRestoreStats history(nullptr);
    history.getDataPtr()->jobId = static_cast<int>(jobId);
    history.getDataPtr()->zorbitId = zorbitId;
    history.setPrimaryWhere();
    const int rc = getOneRow(&history, false, -1, 0);
    if (rc == 0) {
        const JMRestoreStats_t& r = *history.getDataPtr();
        restored = joinHalves(r.totSuccess_h, r.totSuccess_l);
        skipped = r.totSkipped;
        // Example: totFiles2Xfer_h 1 and _l 5 make 2147483653; with 2147483000 restored and 600
        // skipped, failed comes out as 53.
        failed = joinHalves(r.totFiles2Xfer_h, r.totFiles2Xfer_l) - (restored + skipped);
        return true;
    }
    // A missing history row returns false without a log line; only other database codes are
    // logged.
    if (rc != DB_NO_DATA)
        m_event.Debug("getFilesTransferredForRestoreJob", "Failed to get files transferred for restore job ID [%lld]",
                      jobId);
    return false;
}
