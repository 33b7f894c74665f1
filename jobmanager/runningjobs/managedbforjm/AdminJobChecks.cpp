// Running administrative jobs of one kind (by operation type, policy and
// zorbit; the DV2 and data-analytics lists) and jobs of an agentless policy.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/runningjobs/SuspendedJobs.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMChkJobRunningForAgentlessPolicy.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "platform/db/DBtable.h"

namespace {

using runningjobs::kSuspended;
using runningjobs::kSuspendedByRule;
// 103 and 112 serve both as JMJobInfo.subOpType values and as operation types that callers may
// pass to isAdminTypeJobRunning.
constexpr int kContentAnalysisOpType = 53;
constexpr int kSubOpType103 = 103, kDataAnalyticsSubOpType = 112;
constexpr int kDV2OpType = 31;
constexpr int kWaitingForAnalysisState = 15;

}  // namespace

// A TOP 1 probe of JMAdminJobInfoTable. storagePolicyId 0 drops the archGrpID condition, so any
// policy matches. It returns true only on a row. A database error returns false and sets *dbError,
// while no-data returns false with *dbError clear.
bool KMManageDBForJM::isAdminTypeJobRunning(KMOpType opType, unsigned long storagePolicyId, unsigned long zorbitId,
                                            bool* dbError, bool ignoreSuspendedJobs)
{
    JMAdminJobInfoTable table(nullptr);
    const int type = static_cast<int>(opType);
    if (storagePolicyId == 0)
        table.setWhere("opType = %d AND zorbitId = %ld", type, static_cast<long>(zorbitId));
    else
        table.setWhere("opType = %d AND archGrpID = %d AND zorbitId = %ld", type, static_cast<int>(storagePolicyId),
                       static_cast<long>(zorbitId));
    // Content-analysis jobs exclude those whose JMJobInfo row has sub-op 103 or 112. Asking for
    // 103 or 112 instead requires both the operation type and the JMJobInfo sub-op to equal it:
    // for example, 112 matches only rows with opType 112 whose JMJobInfo.subOpType is also 112.
    if (type == kContentAnalysisOpType)
        table.setCatWhere(" AND ",
                          "NOT EXISTS (SELECT * FROM JMJobInfo WHERE jobId = JMAdminJobInfoTable.jobId AND "
                          "JMAdminJobInfoTable.zorbitId = JMJobInfo.zorbitId AND JMJobInfo.subOpType IN( %d,%d))",
                          kSubOpType103, kDataAnalyticsSubOpType);
    else if (type == kSubOpType103 || type == kDataAnalyticsSubOpType)
        table.setCatWhere(" AND ",
                          "EXISTS (SELECT * FROM JMJobInfo WHERE jobId = JMAdminJobInfoTable.jobId AND "
                          "JMAdminJobInfoTable.zorbitId = JMJobInfo.zorbitId AND JMJobInfo.subOpType = %d)",
                          type);
    // Suspension is read from the JMJobInfo row of the same job and zorbit.
    if (ignoreSuspendedJobs)
        table.setCatWhere(" AND ",
                          "NOT EXISTS (SELECT * FROM JMJobInfo WHERE jobId = JMAdminJobInfoTable.jobId AND "
                          "JMAdminJobInfoTable.zorbitId = JMJobInfo.zorbitId AND JMJobInfo.state IN (%d,%d))",
                          kSuspended, kSuspendedByRule);
    table.setTop(1);
    // Only whether a row matches counts: no order, so the first match ends the read.
    table.setOrderBy("");
    table.setIsolationType(4);
    const int rc = getOneRow(&table, false, -1, 0);
    const bool failed = rc != 0 && rc != DB_NO_DATA;
    if (failed)
        m_event.debug("KMManageDBForJM::isAdminJobRunningForStoragePolicy() Get one row failed. Error [%d] = %s", rc,
                      DBtable::getErrorStr(rc).c_str());
    if (dbError)
        *dbError = failed;
    return rc == 0;
}

// Appends the ids of DV2 rows in the default zorbit that have cloudId > 0. It returns true only if
// at least one row was appended and the read ended with DB_NO_DATA. On a read error it returns
// false, but ids already appended stay in the list. jobId serves only the log line.
bool KMManageDBForJM::getRunningDV2JobList(long long jobId, std::list<int>* jobIds)
{
    JMAdminJobInfoTable table(nullptr);
    if (!jobIds)
        return false;
    table.setWhere("opType = %ld and zorbitId = %ld and cloudId > 0", static_cast<long>(kDV2OpType),
                   static_cast<long>(JMAppMgr::getDefaultZorbitID()));
    bool found = false;
    const int rc = kmdb::forEachRow(table, [&](const JMAdminJobInfoTable_t& row) {
        jobIds->push_back(row.jobId);
        found = true;
    });
    if (rc != DB_NO_DATA) {
        m_event.DebugJob("Servant   ", jobId, "dv2RunningJobList(), Database error encountered, Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return found;
}

// Collects content-analysis jobs of the subclient whose JMJobInfo sub-op is data analytics,
// excluding the asking job. With onlyInState15, only those waiting for analysis are collected. An
// empty result still returns true. A read error returns false, and ids appended before the error
// stay in the list.
bool KMManageDBForJM::getRunningContentIndexJobList(long long jobId, unsigned int subclientId,
                                                    std::list<int>& jobIds, bool onlyInState15, DBtran* tran)
{
    JMAdminJobInfoTable table(tran);
    // The isolation type is set only when no transaction is given.
    if (!tran)
        table.setIsolationType(4);
    // jobId is narrowed to int for the condition.
    const int askingJob = static_cast<int>(jobId);
    if (onlyInState15)
        table.setWhere("opType = %d AND appID = %d AND jobId <> %d AND jobId IN (SELECT jobId FROM JMJobInfo "
                       "(NOLOCK) WHERE subOpType = %d AND state = %d)",
                       kContentAnalysisOpType, static_cast<int>(subclientId), askingJob, kDataAnalyticsSubOpType,
                       kWaitingForAnalysisState);
    else
        table.setWhere("opType = %d AND appID = %d AND jobId <> %d AND jobId IN (SELECT jobId FROM JMJobInfo "
                       "(NOLOCK) WHERE subOpType = %d)",
                       kContentAnalysisOpType, static_cast<int>(subclientId), askingJob, kDataAnalyticsSubOpType);
    const int rc = kmdb::forEachRow(table, [&](const JMAdminJobInfoTable_t& row) {
        const int found = row.jobId;
        // "%u" then the letter l, as the log readers know the line.
        m_event.DebugJob(5, kDbTag, jobId, "Got Data analytics job [%d] already running for subclient [%ul]",
                         found, subclientId);
        jobIds.push_back(found);
    });
    if (rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId,
                         "Error : Failed to open table [JMAdminJobInfoTable] to check for Data Verification jobs "
                         "running for subclient [%ul].",
                         subclientId);
        return false;
    }
    return true;
}

// The procedure returns a count, and any value above 0 means running. The suspended states are
// passed so that the procedure can skip them when the flag is 1. No-data and errors both return
// false; only errors are logged.
bool KMManageDBForJM::areJobsRunningForAgentLessPolicy(unsigned long policyId, bool ignoreSuspendedJobs,
                                                       DBtran* tran)
{
    JMChkJobRunningForAgentlessPolicy proc(tran);
    proc.setValues(static_cast<int>(policyId), ignoreSuspendedJobs ? 1 : 0, kSuspended, kSuspendedByRule);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0)
        return proc.getDataPtr()->isJobRunningForAgentlessPolicy > 0;
    if (rc != DB_NO_DATA)
        m_event.debug("KMManageDBForJM::areJobsRunningForAgentLessPolicy() Get one row failed. Error [%d] = %s", rc,
                      DBtable::getErrorStr(rc).c_str());
    return false;
}
