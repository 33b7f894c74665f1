// What a job did before and where it stands: its attempts, restart strings,
// whether it is active and whether its data can be committed.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMGetFailedFilesExistStatus.h"
#include "Db/Proc/JMGetRestartStringForJob.h"
#include "Db/Tbl/JMAdminJobAttemptInfoTable.h"
#include "Db/Tbl/JMBkpAttemptInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

#include <string>

namespace {

// The newest attempt row of the job whose phase is not `phase`.
template <class Table>
int readPreviousAttempt(Table& t, long long jobId, unsigned long zorbitId, int phase)
{
    // The job id goes through lowJobId, as in every where clause of this file.
    t.setWhere("jobId = %ld AND zorbitId = %ld AND phaseNum <> %d", lowJobId(jobId), static_cast<long>(zorbitId),
               phase);
    // Ordering by endTime, newest first, with top 1 gives the newest attempt.
    t.setOrderBy("endTime DESC");
    t.setTop(1);
    return getOneRow(&t, false, -1, 0);
}

// A read that answers a question: true with its row there; false when there
// is none, or on a database error, which is logged in the method's own text
// (its two arguments: the code and the error text).
bool answered(EvEvent& event, long long logJobId, int rc, const char* failureText)
{
    if (rc == 0)
        return true;
    if (rc != DB_NO_DATA)
        event.DebugJob(kDbTag, logJobId, failureText, rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

// The status of the newest attempt of the job before `phase`.
template <class Table>
bool previousAttemptStatus(EvEvent& event, long long jobId, int phase, KMJobStatus* status, unsigned long zorbitId,
                           const char* failureText)
{
    // The read runs outside any caller's transaction.
    Table t(nullptr);
    if (!answered(event, jobId, readPreviousAttempt(t, jobId, zorbitId, phase), failureText))
        return false;
    // A null status still gives true; the caller learns only that such an attempt exists.
    if (status != nullptr)
        *status = static_cast<KMJobStatus>(t.getDataPtr()->status);
    return true;
}

}  // namespace

// restartString is cleared first, so it is empty after any failure. Every nonzero code, including
// no data, is logged and returns false. A null or empty column gives true with an empty string.
bool KMManageDBForJM::getRestartStringForJobID(long long jobId, std::string& restartString, unsigned long zorbitId)
{
    JMGetRestartStringForJob proc(nullptr);
    proc.setValues(static_cast<int>(jobId), static_cast<int>(zorbitId));
    restartString.clear();
    const int rc = kmdb::readFirstRow(proc);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "Error: Failed to get restart string for job [%lld]. ErrorCode [%d] ErrorString [%s].",
                         jobId, rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    const char* text = proc.getDataPtr()->restartString;
    if (text != nullptr && *text != '\0')
        restartString = text;
    m_event.DebugJob(3, kDbTag, jobId, "Restart string for the job [%lld] = [%s].", jobId, restartString.c_str());
    return true;
}

// Only attempts of exactly this phase with a non-empty restart string qualify, and they must have
// started after the intData of the job's jmmisc row of item type 36, or after 0 when that row is
// absent. The newest by endTime wins. Every failure, including no row, returns false without a
// log.
bool KMManageDBForJM::getRestartStringFromAttemptInfo(long long jobId, std::string& restartString, int phase,
                                                      unsigned long zorbitId)
{
    restartString.clear();
    JMBkpAttemptInfo t(nullptr);
    const long job = lowJobId(jobId);
    const long zorbit = static_cast<long>(zorbitId);
    t.setWhere("jobId = %ld AND zorbitId = %ld AND phaseNum = %d AND Datalength(restartString) > 0 AND startTime > "
               "ISNULL((select intData from jmmisc where jobid = %ld and zorbitId = %ld and itemType = %d), 0)",
               job, zorbit, phase, job, zorbit, 36);
    t.setOrderBy("endTime DESC");
    t.setTop(1);
    if (getOneRow(&t, false, -1, 0) != 0)
        return false;
    const char* text = t.getDataPtr()->restartString;
    restartString = text ? text : "";
    return true;
}

// The attempt is the newest one whose phase differs from phase, read from the backup attempt
// table; the admin variant below reads the admin table.
bool KMManageDBForJM::getPreviousAttemptPhaseStatusForBackup(long long jobId, int phase, KMJobStatus* status,
                                                             unsigned long zorbitId)
{
    return previousAttemptStatus<JMBkpAttemptInfo>(
        m_event, jobId, phase, status, zorbitId,
        "KMManageDBForJM::getPreviousAttemptPhaseStatusForBackup(), Failed on getOneRow call, Error [%d], [%s].");
}

bool KMManageDBForJM::getPreviousAttemptPhaseStatusForAdmin(long long jobId, int phase, KMJobStatus* status,
                                                            unsigned long zorbitId)
{
    return previousAttemptStatus<JMAdminJobAttemptInfoTable>(
        m_event, jobId, phase, status, zorbitId,
        "KMManageDBForJM::getPreviousAttemptPhaseStatusForAdmin(), Failed on getOneRow call, Error [%d], [%s].");
}

// Returns the newest attempt of the job in any phase; any output pointer may be null.
bool KMManageDBForJM::getLastAttemptForBackup(long long jobId, int* phase, int* attempt, KMJobStatus* status,
                                              unsigned long zorbitId)
{
    JMBkpAttemptInfo t(nullptr);
    t.setWhere("jobId = %ld AND zorbitId = %ld ", lowJobId(jobId), static_cast<long>(zorbitId));
    t.setOrderBy("endTime DESC");
    t.setTop(1);
    if (!answered(m_event, jobId, getOneRow(&t, false, -1, 0),
                  "KMManageDBForJM::getLastAttemptForBackup(), Failed on getOneRow call, Error [%d], [%s]."))
        return false;
    const JMBkpAttemptInfo_t& row = *t.getDataPtr();
    if (phase != nullptr)
        *phase = row.phaseNum;
    if (attempt != nullptr)
        *attempt = row.attemptNum;
    if (status != nullptr)
        *status = static_cast<KMJobStatus>(row.status);
    return true;
}

bool KMManageDBForJM::canChunkBeCommitted(long long jobId, bool& canCommit)
{
    KMJobState state = static_cast<KMJobState>(0);
    // The state is always read for the default zorbit. If it cannot be read, canCommit keeps its
    // old value.
    if (!GetJobStateForJobID(jobId, state, nullptr, static_cast<unsigned long>(getDefaultZorbitID())))
        return false;
    // States 1, 6, 7, 8, 13 and 18.
    const unsigned int s = static_cast<unsigned int>(state);
    // The bound check keeps the shift below 19 bits. For example, state 7 has bit 7 set in
    // 0x421C2, so it can commit; state 17 has no bit, so it cannot.
    canCommit = s <= 18 && ((0x421C2u >> s) & 1u) != 0;
    return true;
}

// Called without an object by runningTest, and it logs through a local EvEvent. A zero zorbitId
// means the default zorbit. logJobId only labels the log, while jobId is queried. Status 1 counts
// as active. With no row, the result is false without a log and active is untouched.
bool KMManageDBForJM::isJobActive(long long logJobId, unsigned long zorbitId, long long jobId, bool& active,
                                  DBtran* tran)
{
    JMJobStats t(tran);
    if (zorbitId == 0)
        zorbitId = static_cast<unsigned long>(static_cast<long>(JMAppMgr::getDefaultZorbitID()));
    t.setWhere("jobId = %ld AND zorbitId = %ld", lowJobId(jobId), static_cast<long>(zorbitId));
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0) {
        active = t.getDataPtr()->status == 1;
        return true;
    }
    if (rc != DB_NO_DATA) {
        EvEvent event;
        event.DebugJob(kDbTag, logJobId, "KMManageDBForJM::isJobActive(), Failed get status of job [%lld], Error[%d] = [%s].",
                       jobId, rc, DBtable::getErrorStr(rc).c_str());
    }
    return false;
}

bool KMManageDBForJM::getFailedFileExistStatus(long long jobId, unsigned long long first, int second, int& status)
{
    JMGetFailedFilesExistStatus proc(nullptr);
    // Only first, narrowed to int, and second reach the procedure; jobId only labels the log.
    proc.setValues(static_cast<int>(first), second);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0) {
        status = proc.getDataPtr()->doesFailedFileExists;
        return true;
    }
    // Every nonzero code, including no data, is logged here.
    m_event.DebugJob(kDbTag, jobId,
                     "KMManageDBForJM::getFailedFileExistStatus(). Failed in getting failedFileExist(ffe) status. Retcode [%d], [%s].",
                     rc, DBtable::getErrorStr(rc).c_str());
    return false;
}
