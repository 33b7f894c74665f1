// The backups of an instance, a backup set or a subclient: whether they run,
// and which of them are logs-only online fulls, in a phase, inactive,
// synthetic fulls or selective online fulls.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/runningjobs/SuspendedJobs.h"

#include "Db/Cursor/JMIsBkpJobInPhase.h"
#include "Db/Cursor/JMIsSelectiveOnlineFullRunning.h"
#include "Db/KMDBRows.h"
#include "Db/Proc/JMChkBkpJobRunningForSC.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "platform/db/DBtable.h"

namespace {

using runningjobs::kSuspended;
using runningjobs::kSuspendedByRule;
// This is the JMJobInfo.state value matched by getInactiveJobsForSubclient.
constexpr int kInactiveJob = 21;
// This is the JMJobInfo opType that areCommandLineBackupsRunningForInstance requires for the
// backup's job.
constexpr int kCommandLineBackup = 18;
// These are bit masks tested against bkpattributes in the logs-only query; kSelectiveOnlineFull is
// also passed to the selective online full cursor.
constexpr int kLogsOnly = 256, kSelectiveOnlineFull = 32;
// This second mask is passed with kSelectiveOnlineFull to the selective online full cursor.
constexpr long long kSelectiveOnlineFullEx = 0x100000;

long long asJobId(int id) { return static_cast<long long>(id); }

// A zorbit id of 0 stands for the local zorbit: 0 gives JMAppMgr::getDefaultZorbitID(), while 7
// stays 7.
int localIfZero(unsigned long zorbitId)
{
    return zorbitId != 0 ? static_cast<int>(zorbitId) : JMAppMgr::getDefaultZorbitID();
}

// Opens the cursor and appends each row's job id to ids; false, logged under
// tag, on an error (ids appended before it stay).
template <class Table, class Ids>
bool appendJobIds(EvEvent& event, Table& table, Ids& ids, const char* tag, long long jobId)
{
    // end tells a failed open apart from a failed fetch, since both arrive as a bare code in rc.
    kmdb::ReadEnd end;
    const int rc = kmdb::forEachRow(table, [&](const auto& row) { ids.push_back(asJobId(row.jobId)); }, &end);
    // A failed open returns false. It is logged only when the code is not DB_NO_DATA, so an open
    // that reports no data fails silently.
    if (end.openFailed) {
        if (rc != DB_NO_DATA)
            event.DebugJob(tag, jobId, "Open cursor failed. Error [%d] = %s", rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // Once the cursor is open, only DB_NO_DATA, all rows read, is success. Any other code is a
    // fetch error.
    if (rc == DB_NO_DATA)
        return true;
    event.DebugJob(tag, jobId, "Fetch cursor failed. Error [%d] = %s", rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

}  // namespace

// The result is true only when a row was read. No match and a read error both give false, and only
// the error is logged.
bool KMManageDBForJM::areBackupsRunningForInstance(unsigned long instanceId, unsigned long zorbitId)
{
    JMBkpJobInfo table(nullptr);
    table.setIsolationType(4);
    // The instance id and zorbit id are narrowed to int for the %d fields; a zorbit of 0 becomes
    // the local one.
    table.setWhere("applicationId IN (SELECT id FROM APP_application WHERE instance = %d AND zorbitId = %d)",
                   static_cast<int>(instanceId), localIfZero(zorbitId));
    table.setTop(1);
    // Only whether a row matches counts: no order, so the first match ends the read.
    table.setOrderBy("");
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.debug("KMManageDBForJM::areBackupsRunningForInstance() Get one row failed. Error [%d] = %s", rc,
                      DBtable::getErrorStr(rc).c_str());
    // A read error is logged above but gives the same false as no match.
    return rc == 0;
}

// This works like areBackupsRunningForInstance but matches applications by backup set instead of
// instance.
bool KMManageDBForJM::areBackupsRunningForBackupset(unsigned long backupSetId, unsigned long zorbitId)
{
    JMBkpJobInfo table(nullptr);
    table.setIsolationType(4);
    table.setWhere("applicationId IN (SELECT id FROM APP_application WHERE backupSet = %d AND zorbitId = %d)",
                   static_cast<int>(backupSetId), localIfZero(zorbitId));
    table.setTop(1);
    // Only whether a row matches counts: no order, so the first match ends the read.
    table.setOrderBy("");
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.debug("KMManageDBForJM::areBackupsRunningForBackupset() Get one row failed. Error [%d] = %s", rc,
                      DBtable::getErrorStr(rc).c_str());
    return rc == 0;
}

// The backup must have a JMJobInfo row for the same job with opType kCommandLineBackup. Unlike the
// two checks above, there is no zorbit filter and no TOP 1.
bool KMManageDBForJM::areCommandLineBackupsRunningForInstance(unsigned long instanceId)
{
    JMBkpJobInfo table(nullptr);
    table.setIsolationType(4);
    table.setWhere(" EXISTS ( SELECT * FROM JMJobInfo WHERE opType = %d AND JMJobInfo.jobId = JMBkpJobInfo.jobId) AND "
                   "applicationId IN (SELECT id FROM APP_application WHERE instance = %d)",
                   kCommandLineBackup, static_cast<int>(instanceId));
    // Only whether a row matches counts: no order, so the first match ends the read.
    table.setOrderBy("");
    const int rc = getOneRow(&table, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.debug("KMManageDBForJM::areCommandLineBackupsRunningForInstance() Read failed. Error [%d] = %s", rc,
                      DBtable::getErrorStr(rc).c_str());
    return rc == 0;
}

bool KMManageDBForJM::getLogsOnlyOnlineFullBackupsRunningForInstance(long long jobId, unsigned long instanceId,
                                                                     std::list<long long>& jobIds)
{
    JMBkpJobInfo table(nullptr);
    table.setIsolationType(4);
    // Rows need the logs-only bit set and the selective-online-full bit clear. For example,
    // bkpattributes 256 matches, but 288 (256|32) does not. The job must also still exist in
    // JMJobInfo.
    table.setWhere(" (bkpattributes & %d) = %d AND (bkpattributes & %d) <> %d AND EXISTS ( SELECT * FROM JMJobInfo "
                   "WHERE JMJobInfo.jobId = JMBkpJobInfo.jobId) AND applicationId IN (SELECT id FROM APP_application "
                   "WHERE instance = %d)",
                   kLogsOnly, kLogsOnly, kSelectiveOnlineFull, kSelectiveOnlineFull, static_cast<int>(instanceId));
    // Every matching row's job id is appended. False means an open or fetch error, with earlier
    // ids kept.
    return appendJobIds(m_event, table, jobIds, "KMManageDBForJM::getLogsOnlyOnlineFullBackupsRunningForInstance()",
                        jobId);
}

bool KMManageDBForJM::getJobsInPhaseForInstance(long long jobId, unsigned long instanceId, KMOpType opType, int phase,
                                                std::vector<long long>& jobIds)
{
    JMIsBkpJobInPhase cursor(nullptr);
    cursor.setIsolationType(4);
    // No agent type and no application: the instance's branch of the batch,
    // or for instance 0 the local zorbit's.
    cursor.setValues(static_cast<int>(opType), phase, static_cast<int>(instanceId), 0, 0);
    return appendJobIds(m_event, cursor, jobIds, "KMManageDBForJM::getJobsInPhaseForInstance()", jobId);
}

bool KMManageDBForJM::areBackupsRunningForSubClient(unsigned long subclientId, bool firstFlag, bool secondFlag,
                                                    DBtran* tran)
{
    // Unlike the other checks in this file, this one reads inside the caller's transaction.
    JMChkBkpJobRunningForSC proc(tran);
    // The two flags become 1 or 0. The suspended state values go along so the procedure can tell
    // those jobs apart.
    proc.setValues(static_cast<int>(subclientId), firstFlag ? 1 : 0, secondFlag ? 1 : 0, kSuspended,
                   kSuspendedByRule);
    const int rc = getOneRow(&proc, false, -1, 0);
    // With a row read, the procedure's flag decides: any nonzero value means running.
    if (rc == 0)
        return proc.getDataPtr()->isBackupsRunningForSc != 0;
    if (rc != DB_NO_DATA)
        m_event.debug("KMManageDBForJM::areBackupsRunningForSubClient() Get one row failed. Error [%d] = %s", rc,
                      DBtable::getErrorStr(rc).c_str());
    // No row and a read error both give false; only the error is logged.
    return false;
}

// The unnamed second argument is not used.
bool KMManageDBForJM::IsSynthFullJobRunningForSubClient(unsigned long subclientId, unsigned long, long long jobId)
{
    JMBkpJobInfo table(nullptr);
    table.setIsolationType(4);
    // The query matches this subclient's rows at backup level 64. The subclient id is printed with
    // %ld.
    table.setWhere("applicationId = %ld AND bkpLevel = 64", static_cast<long>(subclientId));
    table.setTop(1);
    // Only whether a row matches counts: no order, so the first match ends the read.
    table.setOrderBy("");
    const int rc = getOneRow(&table, false, -1, 0);
    // A matching row means a synthetic full is running.
    if (rc == 0)
        return true;
    if (rc == DB_NO_DATA)
        return false;
    // A failed read counts as a running synthetic full: the caller must wait.
    m_event.DebugJob(kDbTag, jobId, "Failed to retrieve job ID for appId [%ld]: %s", static_cast<long>(subclientId),
                     DBtable::getErrorStr(rc).c_str());
    return true;
}

bool KMManageDBForJM::getInactiveJobsForSubclient(long long jobId, int subclientId, std::vector<long long>& jobIds)
{
    JMBkpJobInfo table(nullptr);
    table.setIsolationType(4);
    // The JMJobInfo row must match on both jobId and zorbitId and be in state kInactiveJob.
    table.setWhere("applicationId = %d AND EXISTS(SELECT 1 FROM JMJobInfo JI WITH(NOLOCK) WHERE JI.jobId = "
                   "JMBkpJobInfo.jobId AND JI.zorbitId = JMBkpJobInfo.zorbitId AND JI.state = %d)",
                   subclientId, kInactiveJob);
    // There is no TOP here, so every matching row's job id is appended.
    const int rc =
        kmdb::forEachRow(table, [&](const JMBkpJobInfo_t& row) { jobIds.push_back(asJobId(row.jobId)); });
    // Only DB_NO_DATA, all rows read, is success. Ids appended before an error stay in jobIds.
    if (rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, jobId,
                     "KMManageDBForJM::getInactiveJobsForSubclient(), Failed to get multiple rows from table "
                     "[JMBkpJobInfo], Error [%d], [%s].",
                     rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::isSelectiveOnlineFullInProgress(long long jobId, unsigned long clientId, KMAppType appType,
                                                      int zorbitId, unsigned long instanceId,
                                                      std::list<long long>& jobIds)
{
    // A zorbit id of 0 is replaced by the local zorbit before the cursor is set.
    if (zorbitId == 0)
        zorbitId = JMAppMgr::getDefaultZorbitID();
    JMIsSelectiveOnlineFullRunning cursor(nullptr);
    *cursor.getDataPtr() = JMIsSelectiveOnlineFullRunning_t();
    // Both selective-online-full masks are passed so the batch can test either attribute form.
    cursor.setValues(zorbitId, static_cast<int>(clientId), static_cast<int>(appType), static_cast<int>(instanceId),
                     kSelectiveOnlineFull, kSelectiveOnlineFullEx);
    bool found = false;
    const int rc = kmdb::forEachRow(cursor, [&](const JMIsSelectiveOnlineFullRunning_t& row) {
        // The batch answers a row of zeros when there is none.
        const int id = row.selOnlineFullJobID;
        if (id != 0) {
            jobIds.push_back(asJobId(id));
            found = true;
        }
    });
    // The result is true only if a nonzero id was seen. For example, a single all-zero row gives
    // false and leaves jobIds unchanged.
    if (rc == DB_NO_DATA)
        return found;
    // Any other code is logged under the method's name as tag, and the check reports false.
    m_event.DebugJob("KMManageDBForJM::isSelectiveOnlineFullInProgress()", jobId, "getNextRow failed. Error [%d] = %s",
                     rc, DBtable::getErrorStr(rc).c_str());
    return false;
}
