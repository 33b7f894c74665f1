// Whether backups run for backup sets, for an application, or for an
// application and operation types among the jobs that started no later than
// the asking one; and whether a running synthetic full lets incrementals run.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JMTypeValues.h"
#include "jobmanager/runningjobs/SuspendedJobs.h"

#include "Db/TXView/RunningBackups.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

#include <cctype>
#include <cstdio>
#include <string>

namespace {

using runningjobs::kSuspended;
using runningjobs::kSuspendedByRule;
// kExcludedContext: running backups with this currentContext bit set are not counted by the
// operation-type checks. kAllowIncrementals: the bit read from the synthetic full's extended
// context option.
constexpr int kInactive = 21;
constexpr int kExcludedContext = 4096;
constexpr unsigned long kExtendedContextOption = 57;
constexpr long long kAllowIncrementals = 8;

// A list of decimal operation types: numbers separated by commas, blanks
// around them.
bool isNumberList(const std::string& text)
{
    // Splits the text at each comma and trims blanks and tabs from each item. For example, "12,
    // 34" gives "12" and "34", so the result is true. "12,,34", "12," and "" each give an empty
    // item and return false. "1 2" returns false on its inner blank.
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t first = item.find_first_not_of(" \t"), last = item.find_last_not_of(" \t");
        if (first == std::string::npos)
            return false;
        for (size_t i = first; i <= last; ++i)
            if (!std::isdigit(static_cast<unsigned char>(item[i])))
                return false;
        if (comma == std::string::npos)
            return true;
        start = comma + 1;
    }
}

}  // namespace

bool KMManageDBForJM::areJobsRunningForBackupsetIds(const std::vector<unsigned long>& backupSetIds,
                                                    bool ignoreSuspendedJobs)
{
    if (backupSetIds.empty())
        return false;
    std::string ids;
    // For example, ids {5, 9} give "5,9". The empty case returned earlier, so the IN list is never
    // empty.
    for (unsigned long id : backupSetIds) {
        char text[32];
        std::snprintf(text, sizeof text, "%lu", id);
        ids += (ids.empty() ? "" : ",") + std::string(text);
    }
    JMBkpJobInfo table(nullptr);
    table.setTop(1);
    // Only whether a row matches counts: no order, so the first match ends the read.
    table.setOrderBy("");
    table.setIsolationType(4);
    table.setWhere("applicationId IN (SELECT id FROM APP_application WHERE backupSet IN (%s))", ids.c_str());
    // Unlike the administrative check, the inactive state is also left out here.
    if (ignoreSuspendedJobs)
        table.setCatWhere(" AND ",
                          "NOT EXISTS (SELECT * FROM JMJobInfo WHERE jobId = JMBkpJobInfo.jobId AND "
                          "JMBkpJobInfo.zorbitId = JMJobInfo.zorbitId AND JMJobInfo.state IN (%d,%d,%d))",
                          kSuspended, kSuspendedByRule, kInactive);
    // A database error is logged but returns false, the same as no match.
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.debug("KMManageDBForJM::areJobsRunningForBackupsetIds(). API failed [%s]",
                      DBtable::getErrorStr(rc).c_str());
    return rc == 0;
}

// TOP 1 with no order, so when several jobs run, which one is reported is not fixed. A failed read
// returns true with *jobId set to 0.
bool KMManageDBForJM::areJobsRunningForAppId(unsigned long appId, long long* jobId, DBtran* tran)
{
    JMBkpJobInfo table(tran);
    table.setIsolationType(4);
    table.setWhere("applicationId = %ld", static_cast<long>(appId));
    table.setTop(1);
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc == 0) {
        if (jobId)
            *jobId = table.getDataPtr()->jobId;
        return true;
    }
    if (rc == DB_NO_DATA)
        return false;
    // A failed read counts as a running job: the caller must not go ahead.
    m_event.debug("Failed to retrieve job ID for appId [%ld]: %s", static_cast<long>(appId),
                  DBtable::getErrorStr(rc).c_str());
    if (jobId)
        *jobId = 0;
    return true;
}

// Finds the newest running backup of the application and operation type that started no later than
// the asking job, skipping those with the excluded context bit. It returns false on both no-data
// and error.
bool KMManageDBForJM::areJobsRunningForAppIdOfOpType(unsigned long appId, KMOpType opType, long long askingJobId,
                                                     long long* jobId, DBtran*)
{
    RunningBackups view(nullptr);
    view.setWhere(" applicationId = %d AND opType = %d AND jobStartTime <= (SELECT jInfo.jobStartTime FROM "
                  "JMJobInfo jInfo WHERE jInfo.jobId = %d)  \t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tAND ((currentContext & %d) = 0)",
                  static_cast<int>(appId), static_cast<int>(opType), static_cast<int>(askingJobId), kExcludedContext);
    view.setTop(1);
    view.setOrderBy(" jobStartTime DESC ");
    view.setIsolationType(4);
    const int rc = getOneRow(&view, false, -1, 0);
    if (rc == 0) {
        if (jobId)
            *jobId = view.getDataPtr()->jobID;
        return true;
    }
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, askingJobId,
                         "Failed to get running backup information for jobId [%ld] opType [%d]. Error [%d-%s].",
                         static_cast<long>(askingJobId), static_cast<int>(opType), rc,
                         DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::areJobsRunningForAppIdOfOpTypes(unsigned long appId, std::string opTypes, long long askingJobId,
                                                      long long* jobId, DBtran*)
{
    // The list goes into the condition as it is: only numbers may.
    if (!isNumberList(opTypes)) {
        m_event.DebugJob(kDbTag, askingJobId,
                         "Failed to get running backup information for appId [%lu] opTypes [%s]. Error [%d-%s].",
                         appId, opTypes.c_str(), DB_BAD_INPUT, "The operation types are not a list of numbers");
        return false;
    }
    RunningBackups view(nullptr);
    view.setWhere(" applicationId = %d AND opType IN (%s) AND jobStartTime <= (SELECT jInfo.jobStartTime FROM "
                  "JMJobInfo jInfo WHERE jInfo.jobId = %d)  \t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tAND ((currentContext & %d) = 0)",
                  static_cast<int>(appId), opTypes.c_str(), static_cast<int>(askingJobId), kExcludedContext);
    view.setTop(1);
    view.setOrderBy(" jobStartTime DESC ");
    view.setIsolationType(4);
    const int rc = getOneRow(&view, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, askingJobId,
                         "Failed to get running backup information for appId [%lu] opTypes [%s]. Error [%d-%s].",
                         appId, opTypes.c_str(), rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // True here means only that the query ran. The match is reported in *jobId, which is 0 when
    // there is no row or when the newest row's state is one of the listed values. Without jobId,
    // the caller learns only whether the query ran.
    if (jobId) {
        *jobId = 0;
        if (rc == 0) {
            // Only the newest match is examined. If its state is listed, *jobId stays 0 even when
            // an older matching job is in another state.
            switch (view.getDataPtr()->state) {
            case 4: case 9: case 10: case 11: case 12: case 19: case 23:
                break;
            default:
                *jobId = view.getDataPtr()->jobID;
            }
        }
    }
    return true;
}

// Finds any running synthetic full of the application (TOP 1, no order, not limited by start time)
// and reads its extended context option. Context 12 gives 12 & 8 = 8, so the method returns true.
// Context 4 gives false and reports the full job's id. When no full runs or a read fails, it
// returns false and leaves syntheticFullJobId untouched.
bool KMManageDBForJM::isAllowIncrWithSyntheticFullJobRunning(long long askingJobId, unsigned long appId,
                                                             long long* syntheticFullJobId, unsigned long zorbitId,
                                                             DBtran* tran)
{
    RunningBackups view(nullptr);
    view.setWhere(" applicationId = %d AND opType = %d", static_cast<int>(appId), kSynthFullOpType);
    view.setTop(1);
    view.setIsolationType(4);
    const int rc = getOneRow(&view, false, -1, 0);
    if (rc != 0) {
        if (rc != DB_NO_DATA)
            m_event.DebugJob(kDbTag, askingJobId,
                             "Failed to get running backup information for appId [%ld] . Error [%d-%s].",
                             static_cast<long>(appId), rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // The job id is narrowed to int for getJobOptions.
    const int fullJobId = view.getDataPtr()->jobID;
    long long context = 0;
    if (!getJobOptions(zorbitId, fullJobId, kExtendedContextOption, &context, nullptr, tran)) {
        m_event.DebugJob(kDbTag, askingJobId, "Failed to get Extended Current context for parent job [%d]", fullJobId);
        return false;
    }
    if ((context & kAllowIncrementals) != 0)
        return true;
    if (syntheticFullJobId)
        *syntheticFullJobId = fullJobId;
    return false;
}
