// Questions about the backup cycles of a subclient.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JMTypeValues.h"

#include "Db/Proc/JMGetCommittedJobDetails.h"
#include "Db/Tbl/JMBkpAttemptInfo.h"
#include "Db/Tbl/JMBkpStats.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"

#include <string>

namespace {

// Bit of bkpAttributesEx; getLastSuccessFullNonFailedVMJobOfCycle counts a row only when this bit
// is clear.
constexpr unsigned long kFailedOnlyVmOptions = 0x200000UL;
// Bit of bkpattributes that both system-state queries require to be set.
constexpr long long kSystemState = 0x100000LL;
// The displayStatus value that isPreviousBackupCommitted accepts as committed.
constexpr int kCommitted = 16;

}  // namespace

// Looks up the cycle of jobId, then reads a row from the cycle before it. For example, cycle 7
// searches cycle 6. The row must have bkpLevel 2, the given appId, opType and zorbitId, and status
// 1, 3 or 14; the newest by servEndDate wins. Returns true both when a row is found and when none
// is; with no row, incrJobId stays 0, so callers must test it. Returns false only when the cycle
// lookup fails or the database reports an error.
bool KMManageDBForJM::getLastSuccessfulIncrInPrevCycle(long long jobId, unsigned int zorbitId, unsigned long appId,
                                                       KMOpType opType, long long& incrJobId, DBtran* tran)
{
    // Reset first so that every exit, including the failure ones, leaves 0 unless a row was read.
    incrJobId = 0;
    // A zorbitId of 0 means the default zorbit; it is resolved before the cycle lookup and the
    // filter both use it.
    if (zorbitId == 0)
        zorbitId = static_cast<unsigned int>(JMAppMgr::getDefaultZorbitID());
    int cycle = 0;
    if (!getFullCycleNumberForJob(jobId, jobId, static_cast<int>(zorbitId), cycle, nullptr))
        return false;
    JMBkpStats stats(tran);
    stats.setWhere("bkpLevel = 2 AND appId = %lu AND opType = %ld AND fullCycleNum = %d AND status IN (1,3,14) AND "
                   "zorbitId = %d",
                   appId, static_cast<long>(opType), cycle - 1, static_cast<int>(zorbitId));
    // Descending end date plus top 1 makes getOneRow return the latest-ending matching row.
    stats.setOrderBy("servEndDate DESC");
    stats.setTop(1);
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0)
        incrJobId = stats.getDataPtr()->jobId;
    stats.closeCursor();
    // DB_NO_DATA is the normal no-such-job outcome here, so it is neither logged nor reported as
    // failure.
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, jobId,
                     "Error encountered when getting last sucessful incr job in prev cycle, Error = [%d-%s].", rc,
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

// Among rows of appId in cycleNumber with status 1, 3 or 14 and bkpLevel 1, 64 or 128, takes the
// jobId of the row with the latest servEndDate. The zorbitId parameter is not read, and the filter
// has no zorbit term. fullJobId is written only on success. With no row or a database error it
// keeps its input value and false is returned; only the error is logged.
bool KMManageDBForJM::getFirstSuccessFullJobOfCycle(long long jobId, unsigned long, unsigned long appId,
                                                    int cycleNumber, long long& fullJobId, DBtran* tran)
{
    // Cycle 0 is rejected before any query runs.
    if (cycleNumber == 0) {
        m_event.DebugJob(kDbTag, jobId, "Invalid Cycle number received");
        return false;
    }
    JMBkpStats stats(tran);
    // Outside a transaction the read uses isolation type 4; inside one, the transaction's own
    // setting stays.
    if (!tran)
        stats.setIsolationType(4);
    stats.setWhere(" appId = %d AND status IN (%d, %d, %d) AND bkpLevel IN(%d,%d,%d) AND fullCycleNum = %d",
                   static_cast<int>(appId), 1, 3, 14, 1, 64, 128, cycleNumber);
    stats.setOrderBy("servEndDate DESC");
    stats.setTop(1);
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0) {
        fullJobId = stats.getDataPtr()->jobId;
        m_event.DebugJob(5, kDbTag, jobId, "First SuccessFul Job of Cycle is [%llu]",
                         static_cast<unsigned long long>(fullJobId));
        return true;
    }
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId, "Failed to check if previous cycle has System State Incremental job, Error [%d-%s]",
                         rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

// Same search as getFirstSuccessFullJobOfCycle but with no backup-level filter, and it skips rows
// whose bkpAttributesEx has the kFailedOnlyVmOptions bit set. lastJobId is written only when true
// is returned.
bool KMManageDBForJM::getLastSuccessFullNonFailedVMJobOfCycle(long long jobId, unsigned long, unsigned long appId,
                                                              int cycleNumber, long long& lastJobId, DBtran* tran)
{
    if (cycleNumber == 0) {
        m_event.DebugJob(kDbTag, jobId, "Invalid Cycle number received");
        return false;
    }
    JMBkpStats stats(tran);
    if (!tran)
        stats.setIsolationType(4);
    // The mask test keeps a row only when the bit is clear. With bkpAttributesEx 0x200001 the mask
    // gives 0x200000, which equals the constant, so the row is excluded; with 0x1 it gives 0 and
    // the row stays.
    stats.setWhere(" appId = %d AND status IN (%d, %d, %d) AND fullCycleNum = %d AND (bkpAttributesEx & %lu) <> %lu ",
                   static_cast<int>(appId), 1, 3, 14, cycleNumber, kFailedOnlyVmOptions, kFailedOnlyVmOptions);
    stats.setOrderBy("servEndDate DESC");
    stats.setTop(1);
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0) {
        lastJobId = stats.getDataPtr()->jobId;
        m_event.DebugJob(kDbTag, jobId, "Last SuccessFul Job of Cycle without failed only VM options is [%llu]",
                         static_cast<unsigned long long>(lastJobId));
        return true;
    }
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId, "Failed to get last successful job of the cycle, Error [%d-%s]", rc,
                         DBtable::getErrorStr(rc).c_str());
    return false;
}

// True when the current backup cycle that JMAppMgr reports has at least one row of appId and
// zorbitId with status 1, 3 or 14 and totalUncompBytes above zero. A database error also yields
// false and cannot be told apart from no row.
bool KMManageDBForJM::isValidDataBeingBackedUpInCycle(long long jobId, unsigned long zorbitId, unsigned long appId,
                                                      DBtran* tran)
{
    // The cycle number is narrowed to int to match the %d in the filter.
    const long long cycle = JMAppMgr().getBackupCycleNumber(zorbitId, appId, tran, jobId);
    JMBkpStats stats(tran);
    stats.setIsolationType(4);
    stats.setWhere("appId = %lu AND zorbitId = %lu AND fullCycleNum = %d AND totalUncompBytes > 0 AND status in (1, 3, 14)",
                   appId, zorbitId, static_cast<int>(cycle));
    return getOneRow(&stats, false, -1, 0) == 0;
}

// Reads the newest row by servEndDate of the synthetic-full op type for appId and zorbitId with
// status 1, 3 or 14. Returns true when that row's dataStatus is 1 or 2. No row or a database error
// gives false.
bool KMManageDBForJM::isLastSynthFullDeleted(long long jobId, unsigned long zorbitId, unsigned long appId)
{
    JMBkpStats stats(nullptr);
    stats.setWhere("appId = %ld AND opType = %d AND zorbitId = %d AND status IN (%d, %d, %d)", static_cast<long>(appId),
                   kSynthFullOpType, static_cast<int>(zorbitId), 1, 3, 14);
    stats.setOrderBy("servEndDate DESC");
    stats.setTop(1);
    stats.setIsolationType(4);
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0) {
        const int dataStatus = stats.getDataPtr()->dataStatus;
        m_event.DebugJob(2, kDbTag, jobId, " datastatus is [%d]", dataStatus);
        return dataStatus == 1 || dataStatus == 2;
    }
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::getLastJobForBkpLevel(), Failed on getOneRow call, Error [%d], [%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

namespace {

// Pairs a filter format with its log texts so the two system-state checks share one body. The
// format must take, in order, an int appId, a long long attribute bit, an int cycle and three int
// statuses, as systemStateInCycle passes them.
struct SystemStateQuery {
    const char* where;
    const char* errorText;
    const char* noneText;  // logged on no row, or null
};

}  // namespace

// Resolves the current cycle through JMAppMgr; a cycle of 0 or -1 ends the check with false before
// any query. Otherwise it reads the newest matching row by servEndDate. On success it writes that
// row's servStartDate, narrowed to int, into systemStateTime. systemStateTime is untouched on
// every false path.
static bool systemStateInCycle(EvEvent& event, const SystemStateQuery& query, unsigned long zorbitId,
                               unsigned long appId, long long jobId, int& systemStateTime, DBtran* tran)
{
    const long long cycle = JMAppMgr().getBackupCycleNumber(zorbitId, appId, tran, jobId);
    if (cycle == 0) {
        event.DebugJob(kDbTag, jobId, "Got previous cycle number as zero. This job does not includes system state backup.");
        return false;
    }
    if (cycle == -1) {
        event.DebugJob(kDbTag, jobId, "Failed to previous cycle number.");
        return false;
    }
    JMBkpStats stats(tran);
    if (!tran)
        stats.setIsolationType(4);
    // The variadic arguments follow the placeholder order of both where strings: %d appId, %lld
    // kSystemState, %d cycle, then the three statuses.
    stats.setWhere(query.where, static_cast<int>(appId), kSystemState, static_cast<int>(cycle), 1, 3, 14);
    stats.setOrderBy("servEndDate DESC");
    stats.setTop(1);
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0) {
        systemStateTime = static_cast<int>(stats.getDataPtr()->servStartDate);
        event.DebugJob(5, kDbTag, jobId, "Current Synthfull job includes system state backup and last system state time is [%d]",
                       systemStateTime);
        return true;
    }
    // A missing row is logged only when the query supplies noneText; database errors are always
    // logged.
    if (rc != DB_NO_DATA)
        event.DebugJob(kDbTag, jobId, query.errorText, rc, DBtable::getErrorStr(rc).c_str());
    else if (query.noneText)
        event.DebugJob(5, kDbTag, jobId, "%s", query.noneText);
    return false;
}

// Requires bkpLevel 2 besides the system-state bit. Its noneText is null, so a cycle with no such
// row returns false without a log line.
bool KMManageDBForJM::IsSystemStateIncrPresentForSynthFull(unsigned long zorbitId, unsigned long appId,
                                                           long long jobId, int& systemStateTime, DBtran* tran)
{
    static const SystemStateQuery query = {
        "appId = %d AND (bkpattributes & %lld) <> 0 AND bkpLevel = 2 AND fullCycleNum = %d AND status IN (%d, %d, %d)",
        "Failed to check if previous cycle has System State Incremental job, Error [%d-%s]", nullptr};
    return systemStateInCycle(m_event, query, zorbitId, appId, jobId, systemStateTime, tran);
}

// Accepts any backup level that carries the system-state bit, and logs when the cycle has none.
bool KMManageDBForJM::IsSystemStateJobPresentForSynthFull(unsigned long zorbitId, unsigned long appId,
                                                          long long jobId, int& systemStateTime, DBtran* tran)
{
    static const SystemStateQuery query = {
        "appId = %d AND (bkpattributes & %lld) <> 0 AND fullCycleNum = %d AND status IN (%d, %d, %d)",
        "Failed to check if previous cycle has System State job, Error [%d-%s]",
        "Previous cycle does not have System State job."};
    return systemStateInCycle(m_event, query, zorbitId, appId, jobId, systemStateTime, tran);
}

// Asks the JMGetCommittedJobDetails procedure for the last committed job in jobId's current cycle
// and its backup level. Both outputs are reset to 0 first, so a false result always leaves them
// zeroed. A zorbitId of 0 is replaced by the default zorbit. Only a database error is logged; no
// row just yields false.
bool KMManageDBForJM::IsUserCommittedJobInCurrentCycle(long long jobId, int zorbitId, long long& committedJobId,
                                                       KMBkpLevel& committedLevel)
{
    const char* const tag = "IsUserCommittedJobInCurrentCycle";
    committedJobId = 0;
    committedLevel = static_cast<KMBkpLevel>(0);
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    JMGetCommittedJobDetails proc(nullptr);
    // jobId is narrowed to int for the procedure parameter.
    proc.setValues(zorbitId, static_cast<int>(jobId));
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0) {
        committedJobId = proc.getDataPtr()->outLastCommittedJobInCycle;
        committedLevel = static_cast<KMBkpLevel>(proc.getDataPtr()->outLastCommittedJobBackupLevel);
        m_event.DebugJob(3, tag, jobId, "The last user committed job in current cycle is [%lld] backup level [%d]",
                         committedJobId, static_cast<int>(committedLevel));
        return true;
    }
    if (rc != DB_NO_DATA)
        m_event.DebugJob(tag, jobId, "Get one row failed. Error [%d] = %s", rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

// Reads the newest row by servEndDate of appId in the default zorbit with opType 4, status 1, 3 or
// 14, and bit 0x10000000000 of bkpAttributesEx clear. Returns true and fills the outputs only if
// that row's displayStatus is kCommitted. A newest row with any other displayStatus gives false,
// even if an older row was committed. jobId is used only in log lines, and the outputs are not
// reset on false.
bool KMManageDBForJM::isPreviousBackupCommitted(long long jobId, int appId, long long& committedJobId,
                                                KMBkpLevel& committedLevel)
{
    JMBkpStats stats(nullptr);
    stats.setIsolationType(4);
    stats.setWhere("appId = %d AND zorbitId = %d AND opType = %d AND status in (%d, %d, %d) AND (bkpAttributesEx & "
                   "0x10000000000) = 0",
                   appId, JMAppMgr::getDefaultZorbitID(), 4, 1, 3, 14);
    stats.setOrderBy("servEndDate DESC");
    stats.setTop(1);
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0) {
        const JMBkpStats_t& row = *stats.getDataPtr();
        m_event.DebugJob(5, kDbTag, jobId,
                         "Got previous backup job [%d] with status [%d] displayStatus [%d].", row.jobId,
                         row.status, row.displayStatus);
        if (row.displayStatus != kCommitted)
            return false;
        committedJobId = row.jobId;
        committedLevel = static_cast<KMBkpLevel>(row.bkpLevel);
        return true;
    }
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId,
                         "Failed to get one row from table JMBkpStats to check if previous job was committed, Error "
                         "[%d], [%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
    // A failed read is no evidence of a commit.
    return false;
}

// Copies the restart string saved for committedJobId into the attempt row of jobId with the latest
// endTime in zorbitId. Returns false if the string cannot be read, if there is no attempt row
// (DB_NO_DATA counts as failure here), or if the update fails. The transaction argument is unused;
// both steps run without one.
bool KMManageDBForJM::copyRestartStringOfCommittedJob(long long jobId, long long committedJobId, unsigned long zorbitId,
                                                      DBtran*)
{
    std::string restartString;
    if (!getRestartStringForJobID(committedJobId, restartString, zorbitId)) {
        m_event.DebugJob(kDbTag, jobId, "Error : Failed to get restart string for committed job [%d].",
                         static_cast<int>(committedJobId));
        return false;
    }
    JMBkpAttemptInfo attempts(nullptr);
    attempts.setWhere("jobId = %ld AND zorbitId = %ld ", static_cast<long>(static_cast<int>(jobId)),
                      static_cast<long>(zorbitId));
    attempts.setOrderBy("endTime DESC");
    attempts.setTop(1);
    // An UPDATE takes no ORDER BY or TOP here: find the newest attempt row
    // first, then update that row by its key.
    int rc = getOneRow(&attempts, false, -1, 0);
    if (rc == 0) {
        const JMBkpAttemptInfo_t& row = *attempts.getDataPtr();
        attempts.setWhere("jobId = %ld AND zorbitId = %ld AND attemptNum = %d AND phaseNum = %d AND copyId = %d",
                          static_cast<long>(row.jobId), static_cast<long>(row.zorbitId), row.attemptNum, row.phaseNum,
                          row.copyId);
        // The same object is reused for the update, so the select's ordering and top limit remain
        // on it until they are reset here.
        attempts.setOrderBy("");
        attempts.setTop(0);
        // The restart string is the client's text: quoted, never pasted.
        rc = attempts.rowUpdate("restartString = '%s'", kmdb::escapeSqlText(restartString).c_str());
    }
    // rc holds either the select's failure code or the update's result, so one log line covers
    // both.
    if (rc == 0)
        return true;
    m_event.DebugJob(kDbTag, jobId,
                     "Error : Failed to update restart string from committed job [%d] in attempts table. Error [%d - %s].",
                     static_cast<int>(committedJobId), rc, DBtable::getErrorStr(rc).c_str());
    return false;
}
