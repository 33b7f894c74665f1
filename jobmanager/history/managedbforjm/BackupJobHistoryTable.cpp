// Reads of the completed-backup history table JMBkpStats.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "platform/db/DBtable.h"
#include "objmodel/ApplicationId.h"

#include <cstdio>

namespace {

// Minor event raised by GetAppIDForBkpHistory when opening the JMBkpStats cursor fails with no
// data.
constexpr unsigned int kMinorDatabaseError = 0x13000097;
constexpr int kVirtualServerAgent = 106;
// Bit of bkpAttributesEx that, together with app type kVirtualServerAgent, makes
// getBackupDataWrittenForJob report uncompressed bytes.
constexpr long long kPerVmMode = 0x40000000LL;
// In GetAppIdFromJobId, an admin job with this opType reports app type kDrBackupAppType and app id
// 0.
constexpr int kDrBackupOpType = 11;
constexpr int kDrBackupAppType = 1000;
constexpr int kAppAdminOpType = 64;
constexpr int kCycleStatus = 1;
// Together with kCycleStatus, these are the opTypes GetLastSuccessfulCycleTimeForBkpHistoryJob
// searches within a full cycle.
constexpr int kCycleOpTypes[] = {4, 18, 70, 59, 65};

// Keeps the low 32 bits of a job id, sign-extended, for the jobId text in queries. For example,
// 0x100000005 becomes 5.
long jobLow(long long jobId) { return static_cast<long>(static_cast<int>(jobId)); }

}  // namespace

// Reads one JMBkpStats row by low job id and zorbit into row, where a zorbit of 0 means the
// default. The row is copied only on success. A missing row comes back silently as DB_NO_DATA;
// other errors are logged under logJobId.
int KMManageDBForJM::getJMBkpStatsRecord(long long logJobId, long long jobId, int zorbitId, JMBkpStats_t& row,
                                         DBtran* tran)
{
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    JMBkpStats stats(tran);
    stats.setWhere("jobId = %ld and zorbitId = %d", static_cast<long>(static_cast<int>(jobId)), zorbitId);
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0)
        row = *stats.getDataPtr();
    else if (rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::getJMBkpStatsRecord()", logJobId,
                         "Database error encountered when opening tbl [JMBkpStats] for jobId %lld, Error = [%s].", jobId,
                         DBtable::getErrorStr(rc).c_str());
    return rc;
}

// Both a missing job and an error give false, and only the log tells them apart. cycleNumber is
// written only on success.
bool KMManageDBForJM::getFullCycleNumberForJob(long long logJobId, long long jobId, int zorbitId, int& cycleNumber,
                                               DBtran* tran)
{
    JMBkpStats_t row;
    const int rc = getJMBkpStatsRecord(logJobId, jobId, zorbitId, row, tran);
    if (rc == DB_NO_DATA) {
        m_event.DebugJob(kDbTag, logJobId, "Failed to get full cylce number for job [%d]. Job does not exist.",
                         static_cast<int>(jobId));
        return false;
    }
    if (rc != 0) {
        m_event.DebugJob(kDbTag, logJobId, "Error : Failed to get full cylce number for job [%d]. ErrorCode [%d].",
                         static_cast<int>(jobId), rc);
        return false;
    }
    cycleNumber = row.fullCycleNum;
    m_event.DebugJob(5, "AppManager", logJobId, "Got fullCycleNum = [%d] for job [%d].", cycleNumber,
                     static_cast<int>(jobId));
    return true;
}

// Same read as getJMBkpStatsRecord but keyed on job and application instead of zorbit, so no
// default zorbit is applied.
int KMManageDBForJM::getJMBkpStatsRecordFromJobAppId(long long logJobId, long long jobId, int appId, JMBkpStats_t& row,
                                                     DBtran* tran)
{
    JMBkpStats stats(tran);
    stats.setWhere("jobId = %ld and appId = %d", jobLow(jobId), appId);
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0)
        row = *stats.getDataPtr();
    else if (rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::getJMBkpStatsRecordFromJobAppId()", logJobId,
                         "Database error encountered when opening tbl [JMBkpStats] for jobId %lld, Error = [%s].", jobId,
                         DBtable::getErrorStr(rc).c_str());
    return rc;
}

bool KMManageDBForJM::GetAppIDForBkpHistory(long long jobId, KMApplication& app, int zorbitId)
{
    const char* const tag = "KMManageDBForJM::GetAppIDForBkpHistory()";
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    JMBkpStats stats(nullptr);
    stats.setWhere("jobId = %ld and zorbitId = %d ", jobLow(jobId), zorbitId);
    // readFirstRow reports an open failure through end, apart from the fetch code in rc, so the
    // checks below can tell the two apart.
    kmdb::ReadEnd end;
    const int rc = kmdb::readFirstRow(stats, &end);
    // An open failure with no data streams the job id into the event and raises the minor event.
    // Any other open failure is only logged.
    if (end.openFailed && rc == DB_NO_DATA) {
        m_event << jobId;
        m_event.MinorEvent(kMinorDatabaseError, jobId);
        return false;
    }
    if (end.openFailed) {
        m_event.DebugJob(tag, jobId, "Database error encountered when opening cursor [JMBkpStats], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // A fetch that finds no row returns false without a log line; other fetch errors are logged.
    if (rc != 0) {
        if (rc != DB_NO_DATA)
            m_event.DebugJob(tag, jobId, "Database error encountered when fetching from cursor [JMBkpStats], Error = [%s].",
                             DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // The app is resolved from the text "zorbit:appId" taken from the row. For example, zorbit 2
    // and app 57 give "2:57", and fillSymbolicAppDetails's result is returned.
    char number[32];
    std::snprintf(number, sizeof number, "%d:%d", stats.getDataPtr()->zorbitId, stats.getDataPtr()->appId);
    return JMAppMgr().fillSymbolicAppDetails(number, app, nullptr);
}

// Fills both times from one completed-backup row. On failure neither output changes.
bool KMManageDBForJM::GetBkpTimeForBkpHistoryJob(long long jobId, long& startTime, long& endTime, int zorbitId)
{
    JMBkpStats_t row;
    if (getOneRowFromJMBkpStats(jobId, jobId, zorbitId, &row, "KMManageDBForJM::GetBkpTimeForBkpHistoryJob()", nullptr,
                                true) != 0)
        return false;
    startTime = static_cast<long>(row.servStartDate);
    endTime = static_cast<long>(row.servEndDate);
    return true;
}

// Every output is first set from the job's own row, so when no later cycle member exists the job
// reports itself as the last one.
bool KMManageDBForJM::GetLastSuccessfulCycleTimeForBkpHistoryJob(long long logJobId, long long jobId, long& startTime,
                                                                 long& endTime, long long& lastJobId,
                                                                 long& lastStartTime, long& lastEndTime, int zorbitId)
{
    JMBkpStats_t row;
    if (getOneRowFromJMBkpStats(logJobId, jobId, zorbitId, &row,
                                "KMManageDBForJM::GetLastSuccessfulCycleTimeForBkpHistoryJob()", nullptr, true) != 0)
        return false;
    startTime = static_cast<long>(row.servStartDate);
    endTime = static_cast<long>(row.servEndDate);
    lastJobId = row.jobId;
    lastStartTime = static_cast<long>(row.servStartDate);
    lastEndTime = static_cast<long>(row.servEndDate);

    // Searches the same app, zorbit and full cycle for the latest-ending job with status
    // kCycleStatus and an opType in kCycleOpTypes.
    JMBkpStats cycle(nullptr);
    cycle.setIsolationType(4);
    cycle.setWhere("appId = %d AND zorbitId = %d AND fullCycleNum = %d AND status IN (%d) AND opType in "
                   "(%d,%d,%d,%d,%d)",
                   row.appId, row.zorbitId, row.fullCycleNum, kCycleStatus, kCycleOpTypes[0], kCycleOpTypes[1],
                   kCycleOpTypes[2], kCycleOpTypes[3], kCycleOpTypes[4]);
    cycle.setOrderBy("servEndDate DESC");
    cycle.setTop(1);
    const int rc = getOneRow(&cycle, false, -1, 0);
    // A missing row or a failed cycle query is only logged. The method still returns true, with
    // the last* outputs describing the job itself.
    if (rc == DB_NO_DATA) {
        m_event.DebugJob(kDbTag, logJobId, "GetLastSuccessfulCycleTimeForBkpHistoryJob: Failed to get any records for [%s].",
                         cycle.getWhereClause());
    } else if (rc != 0) {
        m_event.DebugJob(kDbTag, logJobId,
                         "GetLastSuccessfulCycleTimeForBkpHistoryJob: Failed to get last job in cycle for [%s] with "
                         "error [%d], [%s].",
                         cycle.getWhereClause(), rc, DBtable::getErrorStr(rc).c_str());
    } else if (cycle.getDataPtr()->servEndDate > startTime) {
        // Only a cycle job that ended after this job started replaces the last* outputs. For
        // example, with a start of 1000, an end of 1500 replaces them, while an end of 900 keeps
        // the job's own values.
        const JMBkpStats_t& last = *cycle.getDataPtr();
        lastJobId = last.jobId;
        lastStartTime = static_cast<long>(last.servStartDate);
        lastEndTime = static_cast<long>(last.servEndDate);
        m_event.DebugJob(2, kDbTag, logJobId, "GetLastSuccessfulCycleTimeForBkpHistoryJob: using JobId [%lld] (start = %d end = %d)",
                         lastJobId, static_cast<int>(lastStartTime), static_cast<int>(lastEndTime));
    }
    return true;
}

// Reads one completed-backup row and copies bkpattributes only on success. The read's code is
// returned unchanged.
int KMManageDBForJM::GetAttributesForBackupJob(int zorbitId, long long jobId, long long& attributes)
{
    JMBkpStats_t row;
    const int rc =
        getOneRowFromJMBkpStats(jobId, jobId, zorbitId, &row, "KMManageDBForJM::GetAttributesBackupJob()", nullptr, true);
    if (rc == 0)
        attributes = row.bkpattributes;
    return rc;
}

// Same as GetAttributesForBackupJob but for the extended attribute column.
int KMManageDBForJM::GetAttributesExForBackupJob(int zorbitId, long long jobId, long long& attributes)
{
    JMBkpStats_t row;
    const int rc = getOneRowFromJMBkpStats(jobId, jobId, zorbitId, &row,
                                           "KMManageDBForJM::GetAttributesExForBackupJob()", nullptr, true);
    if (rc == 0)
        attributes = row.bkpAttributesEx;
    return rc;
}

namespace {

// One UPDATE that ORs the bits in, so concurrent setters of other bits keep theirs.
int orAttributes(EvEvent& event, const char* column, const char* failure, long long logJobId, int zorbitId,
                 long long jobId, long long bits)
{
    // Matches the low 32 bits of jobId. Bits can only be added, never cleared, here; for example,
    // a stored 0x5 with bits 0x2 becomes 0x7.
    JMBkpStats stats(nullptr);
    stats.setWhere("jobId = %d AND zorbitId = %ld", static_cast<int>(jobId), static_cast<long>(zorbitId));
    const int rc = stats.rowUpdate("%s = %s | %lld", column, column, bits);
    // No matching row returns DB_NO_DATA without a log line. The failure text receives bits,
    // jobId, zorbitId, rc and the error text, in that order.
    if (rc != 0 && rc != DB_NO_DATA)
        event.DebugJob(kDbTag, logJobId, failure, bits, jobId, zorbitId, rc, DBtable::getErrorStr(rc).c_str());
    return rc;
}

}  // namespace

// logJobId only tags the log line. The database code comes back unchanged.
int KMManageDBForJM::SetAttributesForBackupJob(long long logJobId, int zorbitId, long long jobId, long long attributes)
{
    return orAttributes(m_event, "bkpAttributes",
                        "Failed to set backup attributes [%lld] for job [%lld] zorbitId [%d] in JMBkpStats table with "
                        "error [%d], [%s].",
                        logJobId, zorbitId, jobId, attributes);
}

// Same as SetAttributesForBackupJob but for the bkpAttributesEx column.
int KMManageDBForJM::SetAttributesExForBackupJob(long long logJobId, int zorbitId, long long jobId,
                                                 long long attributes)
{
    return orAttributes(m_event, "bkpAttributesEx",
                        "Failed to set extended backup attributes [%lld] for job [%lld] zorbitId [%d] in JMBkpStats "
                        "table with error [%d], [%s].",
                        logJobId, zorbitId, jobId, attributes);
}

// appId is written only when the completed-backup row is read.
int KMManageDBForJM::GetAppIDForCompletedBackupJob(long long jobId, int& appId, int zorbitId)
{
    JMBkpStats_t row;
    const int rc = getOneRowFromJMBkpStats(jobId, jobId, zorbitId, &row,
                                           "KMManageDBForJM::GetAppIDForCompletedBackupJob()", nullptr, true);
    if (rc == 0)
        appId = row.appId;
    return rc;
}

int KMManageDBForJM::GetAppIDForBackupJob(long long jobId, int& appId, int zorbitId)
{
    // Any nonzero result from the running-job lookup falls back to the completed-backup table.
    // When both lookups miss, the caller sees the second lookup's code.
    const int rc = GetAppIDForRunningBackupJob(jobId, appId, zorbitId);
    return rc == 0 ? rc : GetAppIDForCompletedBackupJob(jobId, appId, zorbitId);
}

// The stored status is cast straight to KMJobStatus. Any read failure gives false and leaves
// status untouched.
bool KMManageDBForJM::getStatusForBackupJob(long long logJobId, long long jobId, int zorbitId, KMJobStatus& status)
{
    JMBkpStats_t row;
    if (getOneRowFromJMBkpStats(logJobId, jobId, zorbitId, &row, "KMManageDBForJM::getStatusBackupJob()", nullptr,
                                false) != 0)
        return false;
    status = static_cast<KMJobStatus>(row.status);
    return true;
}

bool KMManageDBForJM::GetAppIdFromJobId(unsigned long zorbitId, long long jobId, KMAppType& appType,
                                        unsigned long& appId)
{
    const char* const tag = "KMManageDBForJM::GetAppIdFromJobId()";
    JMBkpStats_t row;
    // Completed backups are checked first. Only DB_NO_DATA there falls through to the admin-job
    // stats; any other error gives false.
    int rc = getOneRowFromJMBkpStats(jobId, jobId, static_cast<int>(zorbitId), &row, tag, nullptr, true);
    if (rc == 0) {
        appType = static_cast<KMAppType>(row.appType);
        appId = static_cast<unsigned long>(static_cast<long>(row.appId));
        return true;
    }
    if (rc != DB_NO_DATA)
        return false;
    JMAdminJobStatsTable_t admin;
    if (getOneRowFromJMAdminJobStats(jobId, jobId, static_cast<int>(zorbitId), &admin, tag, nullptr, true) != 0)
        return false;
    // opType kDrBackupOpType maps to app type 1000 with app id 0. opType kAppAdminOpType resolves
    // the app through ApplicationId and takes the type from its ids[5]. Any other admin opType
    // gives false.
    if (admin.opType == kDrBackupOpType) {
        appType = static_cast<KMAppType>(kDrBackupAppType);
        appId = 0;
        return true;
    }
    if (admin.opType == kAppAdminOpType) {
        appId = static_cast<unsigned long>(static_cast<long>(admin.appID));
        ApplicationId app(zorbitId, appId);
        app.getApplicationId(nullptr);
        appType = static_cast<KMAppType>(static_cast<int>(app.getAppIdInfo().ids[5]));
        return true;
    }
    return false;
}

int KMManageDBForJM::getArchGrpIdForCompletedBkpJob(long long jobId, unsigned long& archGroupId,
                                                    unsigned long zorbitId)
{
    const char* const tag = "KMManageDBForJM::getArchGrpIdForCompletedBkpJob()";
    JMBkpStats_t row;
    // Unlike GetAppIdFromJobId, any failure of the backup read, not only DB_NO_DATA, falls through
    // to the admin-job table. The returned code comes from the last read that ran.
    int rc = getOneRowFromJMBkpStats(jobId, jobId, static_cast<int>(zorbitId), &row, tag, nullptr, true);
    if (rc == 0) {
        archGroupId = static_cast<unsigned long>(static_cast<long>(row.dataArchGrpId));
        return rc;
    }
    JMAdminJobStatsTable_t admin;
    rc = getOneRowFromJMAdminJobStats(jobId, jobId, static_cast<int>(zorbitId), &admin, tag, nullptr, true);
    if (rc == 0)
        archGroupId = static_cast<unsigned long>(static_cast<long>(admin.archGrpID));
    return rc;
}

// attributes and attributesEx are optional outputs. Each is filled only when it is non-null and
// the row is found.
bool KMManageDBForJM::getJobReferenceTime(long long logJobId, long long jobId, int zorbitId, long& referenceTime,
                                          long long* attributes, long long* attributesEx)
{
    JMBkpStats_t row;
    if (getOneRowFromJMBkpStats(logJobId, jobId, zorbitId, &row, "getJobReferenceTime", nullptr, true) != 0)
        return false;
    referenceTime = row.jobReferenceTime;
    if (attributes)
        *attributes = row.bkpattributes;
    if (attributesEx)
        *attributesEx = row.bkpAttributesEx;
    return true;
}

bool KMManageDBForJM::getBackupDataWrittenForJob(long long jobId, unsigned long zorbitId, bool perVM, long long& bytes,
                                                 DBtran*)
{
    // bytes is cleared first, so a failed read reports 0. The transaction argument is ignored.
    bytes = 0;
    JMBkpStats_t row;
    if (getOneRowFromJMBkpStats(jobId, jobId, static_cast<int>(zorbitId), &row,
                                "KMManageDBForJM::getBackupDataWrittenForJob()", nullptr, true) != 0)
        return false;
    // When the caller asks with perVM, a kVirtualServerAgent job with the kPerVmMode bit reports
    // totalUncompBytes. Every other job reports totalBackupSize.
    const bool perVmJob = perVM && row.appType == kVirtualServerAgent && (row.bkpAttributesEx & kPerVmMode) != 0;
    bytes = perVmJob ? row.totalUncompBytes : row.totalBackupSize;
    return true;
}
