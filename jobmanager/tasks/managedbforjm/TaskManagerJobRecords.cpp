// Links between jobs and the task manager's tasks and requests.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"

#include "Db/Cursor/JMGetScheduleTimeToLocalTime.h"
#include "Db/KMDBRows.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMRstJobInfo.h"
#include "Db/Tbl/TM_JobRequest.h"
#include "Db/Tbl/TM_Jobs.h"
#include "Db/Tbl/TM_SubTask.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/task/EvTask.h"

#include <chrono>
#include <thread>

namespace {
// Maps a job to its `TM_Jobs` request row; the three task id lookups below share it.
constexpr const char* kJobToRequest =
    "jobRequestId = (select jobRequestId from TM_Jobs WITH (READUNCOMMITTED) where jobId = %d)";
// How often SetJobSubmissionStatus retries a failed update without a
// caller's transaction, one second apart.
constexpr const char* kSubmissionStatusRetries = "JMSubmissionStatusRetries";
// With 30 retries, `SetJobSubmissionStatus` makes up to 31 update attempts with 30 one-second
// sleeps, about 30 seconds in all.
constexpr int kDefaultSubmissionStatusRetries = 30;
constexpr int kScheduleClientId = 2;

// A missing setting or a negative value falls back to the default. A value of 0 allows one attempt
// only.
int submissionStatusRetries()
{
    int retries = kDefaultSubmissionStatusRetries;
    KMGlobalParam param;
    if (param.get(kSubmissionStatusRetries, retries) != 0 || retries < 0)
        retries = kDefaultSubmissionStatusRetries;
    return retries;
}
}  // namespace

// Any failure, including a job with no request row, returns false with `taskId` unchanged.
bool KMManageDBForJM::getTaskIDForJob(long long jobId, unsigned long& taskId)
{
    TM_JobRequest t(nullptr);
    t.setIsolationType(kReadUncommitted);
    t.setWhere(kJobToRequest, static_cast<int>(jobId));
    if (getOneRow(&t, false, -1, 0) != 0)
        return false;
    // Widened with its sign, as the column is 32-bit.
    taskId = static_cast<unsigned long>(static_cast<long>(t.getDataPtr()->taskId));
    return true;
}

// The transaction parameter is ignored; the job type is always read without the caller's
// transaction.
bool KMManageDBForJM::GetJobCategory(long long jobId, KMJobCategory& category, DBtran*, unsigned long zorbitId)
{
    KMOpType opType = static_cast<KMOpType>(0);
    if (!GetJobTypeForJobID(jobId, opType, static_cast<int>(zorbitId), nullptr, nullptr))
        return false;
    category = static_cast<KMJobCategory>(getJobCategoryFromOpType(opType));
    return true;
}

// Returns the raw database code so callers can tell `DB_NO_DATA` from real errors; `taskId` is set
// only when the code is 0.
int KMManageDBForJM::getTaskIDForJobPlusDBStatus(long long jobId, unsigned long& taskId)
{
    TM_JobRequest t(nullptr);
    t.setIsolationType(kReadUncommitted);
    t.setWhere(kJobToRequest, static_cast<int>(jobId));
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0)
        taskId = static_cast<unsigned long>(static_cast<long>(t.getDataPtr()->taskId));
    return rc;
}

// Both outputs are written only when the code is 0.
int KMManageDBForJM::getTaskSubTaskIDForJob(long long jobId, unsigned long& taskId, unsigned long& subTaskId)
{
    TM_JobRequest t(nullptr);
    t.setIsolationType(kReadUncommitted);
    t.setWhere(kJobToRequest, static_cast<int>(jobId));
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0) {
        taskId = static_cast<unsigned long>(static_cast<long>(t.getDataPtr()->taskId));
        subTaskId = static_cast<unsigned long>(static_cast<long>(t.getDataPtr()->subTaskId));
    }
    return rc;
}

bool KMManageDBForJM::getTaskIdForRestoreJob(long long jobId, unsigned long long& taskId, unsigned long zorbitId)
{
    // Zero-initialised, so no field of the row is left unset if the lookup fills only part of it.
    JMRstJobInfo_t row{};
    if (getOneRowFromRstJobInfoTable(jobId, zorbitId, &row, "getTaskIdForRestoreJob", true, true, nullptr) != 0)
        return false;
    taskId = static_cast<unsigned long long>(static_cast<long long>(row.rstTaskID));
    return true;
}

bool KMManageDBForJM::getTaskIdForBackupJob(long long jobId, unsigned long& taskId, unsigned long zorbitId)
{
    JMBkpJobInfo_t row{};
    if (getOneRowFromBkpJobInfoTable(jobId, zorbitId, &row, "getTaskIdForBackupJob", true, true, nullptr) != 0)
        return false;
    taskId = static_cast<unsigned long>(static_cast<long>(row.backupTaskId));
    return true;
}

bool KMManageDBForJM::getScheduleRunId(long long jobId, long long& runId)
{
    TM_Jobs t(nullptr);
    t.setIsolationType(kReadUncommitted);
    t.setWhere("jobId = %d", static_cast<int>(jobId));
    if (getOneRow(&t, false, -1, 0) != 0)
        return false;
    // The run id is the job's `jobRequestId` in `TM_Jobs`.
    runId = t.getDataPtr()->jobRequestId;
    return true;
}

int KMManageDBForJM::getJobIdFromTaskId(unsigned long taskId, long long& jobId)
{
    TM_Jobs t(nullptr);
    t.setIsolationType(kReadUncommitted);
    // Takes the task's newest request, the one with the largest `jobRequestId`.
    t.setWhere("jobRequestId in (select max(jobRequestId) from TM_JobRequest WITH (READUNCOMMITTED) where taskId = %d)",
               static_cast<int>(taskId));
    // Returns 0 on success and -1 otherwise. Only a real error is logged; "no row" returns -1
    // without a log.
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0) {
        jobId = t.getDataPtr()->jobId;
        return 0;
    }
    if (rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::getJobIdFromTaskId", 0, "Failed to get the jobId for the taskId=[%lu], Error = [%s].",
                         taskId, DBtable::getErrorStr(rc).c_str());
    return -1;
}

bool KMManageDBForJM::getJobIdFromRestoreTaskId(unsigned long taskId, long long& jobId)
{
    // The task id is returned unchanged as the job id, and the call always succeeds.
    jobId = static_cast<long long>(taskId);
    return true;
}

int KMManageDBForJM::getSubTaskListForTaskID(unsigned long taskId, std::vector<unsigned long>& subTaskIds)
{
    TM_SubTask t(nullptr);
    t.setIsolationType(kReadUncommitted);
    t.setWhere("taskId = %d", static_cast<int>(taskId));
    // Appends to the caller's vector. Ids read before an error stay in it.
    const int rc = kmdb::forEachRow(t, [&](const TM_SubTask_t& row) {
        subTaskIds.push_back(static_cast<unsigned long>(static_cast<long>(row.subTaskId)));
    });
    // A complete scan ends with `DB_NO_DATA`, which maps to 0; any other code is logged and
    // returned.
    if (rc == DB_NO_DATA)
        return 0;
    m_event.DebugJob("getSubTaskListForTaskID", 0, "Database error encountered when opening table [TM_SubTask], Error = [%s].",
                     DBtable::getErrorStr(rc).c_str());
    return rc;
}

bool KMManageDBForJM::getTaskIDAndJobCategoryForJob(long long jobId, unsigned long& taskId, KMJobCategory& category,
                                                    DBtran*, unsigned long zorbitId)
{
    // The category is looked up before the task id, so it may already be set when the task id
    // lookup then returns false.
    if (!GetJobCategory(jobId, category, nullptr, zorbitId))
        return false;
    return getTaskIDForJob(jobId, taskId);
}

// The job category picks the task class used to read the owner: category 1 uses a backup task, 2 a
// restore task, and any other an admin task. A `userId` of 0 never matches, and the zorbit id is
// always 2.
bool KMManageDBForJM::isUserJob(long long jobId, unsigned long userId)
{
    KMJobCategory category = static_cast<KMJobCategory>(0);
    if (!GetJobCategory(jobId, category, nullptr, 2))
        return false;
    long long taskUser = 0;
    const unsigned long long id = static_cast<unsigned long long>(jobId);
    if (category == 1)
        taskUser = EvBkpTask(id, 0, nullptr).getUserId();
    else if (category == 2)
        taskUser = EvRstTask(id, 0, nullptr, false).getUserId();
    else
        taskUser = EvAdmTask(id, 0, nullptr).getUserId();
    return userId != 0 && static_cast<long long>(userId) == taskUser;
}

bool KMManageDBForJM::isDoNotAllowOtherSchedulesOnMedia(long long jobId, bool& flag)
{
    unsigned long taskId = 0;
    const int rc = getTaskIDForJobPlusDBStatus(jobId, taskId);
    // A job with no task manager request counts as having no restriction.
    if (rc == DB_NO_DATA) {
        flag = false;
        return true;
    }
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::isDoNotAllowOtherSchedulesOnMedia(), Failed to get taskid for job");
        return false;
    }
    constexpr const char* tag = "KMManageDBForJM::isDoNotAllowOtherSchedulesOnMedia";
    EvBkpTask task(static_cast<unsigned long long>(jobId), 0, nullptr);
    // If the option cannot be read, the method still returns true, and `flag` is not inverted.
    if (task.isExtOptionSet(5, 13, flag) != 0) {
        m_event.DebugJob(2, tag, jobId,
                         "[evBkpTask.isExtOptionSet(BackupExtendedOptions, EB_EX_DO_NOT_USE_MEDIA_STARTED_OTHER_JOB, "
                         "isDoNotAllowOtherSchedulesOnMedia)] returned error.");
        return true;
    }
    m_event.DebugJob(2, tag, jobId,
                     "[evBkpTask.isExtOptionSet(BackupExtendedOptions, EB_EX_DO_NOT_USE_MEDIA_STARTED_OTHER_JOB, "
                     "isDoNotAllowOtherSchedulesOnMedia)] returned [%s].",
                     flag ? "true" : "false");
    // `flag` reports the opposite of the extended option: an option read as true yields false.
    flag = !flag;
    return true;
}

int KMManageDBForJM::getSchedulePolicyId(long long, KMJobCategory, unsigned long)
{
    // Returns 0 for every input.
    return 0;
}

bool KMManageDBForJM::SetJobSubmissionStatus(long long jobId, KMJobSubmissionStatus status, DBtran* tran,
                                             bool updateSynthFullStatus)
{
    constexpr const char* tag = "SetJobSubmissionStatus";
    TM_Jobs t(tran);
    // Only an update without a caller's transaction reads uncommitted and is retried; inside the
    // caller's transaction `retries` is 0, so there is a single attempt.
    if (tran == nullptr)
        t.setIsolationType(kReadUncommitted);
    t.setWhere("jobId = %lld", jobId);
    const int retries = tran == nullptr ? submissionStatusRetries() : 0;
    bool result = false;
    for (int attempt = 0;; ++attempt) {
        const int rc = t.rowUpdate("status = %d", static_cast<int>(status));
        if (rc == 0) {
            result = true;
            break;
        }
        // A missing `TM_Jobs` row is logged but counts as success, and no retry follows.
        if (rc == DB_NO_DATA) {
            m_event.DebugJob(0, tag, jobId, "TM_Jobs record not found, value = %d Error = [%s].", rc,
                             DBtable::getErrorStr(rc).c_str());
            result = true;
            break;
        }
        m_event.DebugJob(0, tag, jobId,
                         "Database error encountered when setting status field in TM_Jobs table, value = %d Error = [%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
        if (attempt >= retries)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        m_event.DebugJob(0, tag, jobId, "Retrying to set the jobstatus [%d] in TM_Jobs for jobid [%lld]",
                         static_cast<int>(status), jobId);
    }
    // Runs whatever the outcome of the status update, and its result is ignored.
    if (updateSynthFullStatus)
        updateAutoSynthFullStatus(jobId, status, tran);
    return result;
}

// Reads the request's created time through the caller's transaction, then converts it with the
// schedule cursor outside any transaction. If the conversion fails, `timeStamp` already holds the
// unconverted value and false is returned.
bool KMManageDBForJM::getTimeStampByJobID(long long jobId, long& timeStamp, DBtran* tran)
{
    TM_JobRequest t(tran);
    t.setWhere("jobRequestId = (select jobRequestId from TM_Jobs where jobId = %d)", static_cast<int>(jobId));
    if (getOneRow(&t, false, -1, 0) != 0)
        return false;
    timeStamp = t.getDataPtr()->created;
    JMGetScheduleTimeToLocalTime cursor(nullptr);
    cursor.setValues(static_cast<int>(timeStamp), kScheduleClientId);
    if (getOneRow(&cursor, false, -1, 0) != 0)
        return false;
    timeStamp = cursor.getDataPtr()->UTCTime_out;
    return true;
}
