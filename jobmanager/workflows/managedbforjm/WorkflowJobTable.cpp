// The rows of a workflow job: one per processed job and step, with the child
// job started for it and the row's submit status.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Cursor/JMGetRowCount.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMJobWF.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/workflows/WorkflowIds.h"
#include "jobmanager/workflows/WorkflowRows.h"
#include "platform/db/DBtable.h"

#include <cstdio>

namespace {

// This message is shared by cursor and update failures on JMJobWF; its one %s takes
// DBtable::getErrorStr.
const char* const kJobWFCursorError = "Database error encountered when opening cursor [JMJobWF], Error = [%s].";
const char* const kInsertError = "Failed to insert table record [JMJobWF]. Error [%d] = %s";

// Duplicate primary or unique keys count as success, so inserting a row that already exists does
// not fail a save, and saving the same list again succeeds.
bool insertedOrPresent(int rc) { return rc == 0 || rc == DB_DUP_PRIMARY || rc == DB_DUP_UNIQUE; }

}  // namespace

// Among the rows of processed job a, finds the workflow job that owns the row pairing processed
// job b with child c. That job's row for a then gets child d and submit status 2,
// KM_WF_JOB_HANDED_OVER. zorbitId goes into both conditions as passed, with no localIfZero
// mapping, and DB_NO_DATA is not logged.
int KMManageDBForJM::updateJMJobWF(long long a, long long b, long long c, long long d, unsigned long zorbitId)
{
    JMJobWF t(nullptr);
    const long zorbit = static_cast<long>(zorbitId);
    // TOP 1 keeps the subquery to one job id even when several workflow jobs hold the pair b and
    // c.
    t.setWhere(" processedJobId = %ld AND zorbitId = %ld AND jobid = (SELECT TOP 1 jobid FROM JMJobWF WITH(NOLOCK) "
               "WHERE processedJobId = %ld AND childJobId = %ld AND  zorbitId = %ld)",
               kmwf::lowLong(a), zorbit, kmwf::lowLong(b), kmwf::lowLong(c), zorbit);
    // The child column is 32-bit and every reader looks children up by their
    // low 32 bits: store those, or a child of 2^31 or more is never found.
    const int rc = t.rowUpdate(" childJobId = %ld, submitStatus = %d ", kmwf::lowLong(d), 2);
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, c, "Failed to update JMJobWF with error [%d], [%s].", rc,
                         DBtable::getErrorStr(rc).c_str());
    return rc;
}

// Submit status 0 is KM_WF_JOB_NOT_SUBMITTED, so rows receives the processed jobs whose child is
// not yet submitted.
int KMManageDBForJM::getJobsRemainingToWFDB(long long jobId, unsigned long zorbitId, std::list<JMJobWF_t>* rows)
{
    JMJobWF t(nullptr);
    t.setWhere("jobId = %d AND zorbitId = %d AND submitStatus = %d", kmwf::low32(jobId), kmwf::localIfZero(zorbitId),
               0);
    return kmwf::countRows(m_event, t, "KMManageDBForJM::getJobsRemainingToWFDB()", jobId, rows);
}

int KMManageDBForJM::getJobsRemainingToSnapTapeWFDB(long long jobId, unsigned long zorbitId,
                                                    std::list<JMJobWF_t>* rows)
{
    return getJobsRemainingToWFDB(jobId, zorbitId, rows);
}

// Counts the workflow's JMJobWF rows through JMGetRowCount. DB_NO_DATA yields total 0 and true.
// Any other failure is logged, sets total to -1 and returns false, which getWFCompletionStatus
// relies on.
bool KMManageDBForJM::getTotalJobsToWFDB(long long jobId, unsigned long zorbitId, int& total)
{
    JMGetRowCount count(nullptr);
    count.setIsolationType(4);
    // 96 characters hold the filter with both ids at their widest: "jobId = -2147483648 AND
    // zorbitId = " plus a 20-digit unsigned long comes to 55.
    char condition[96];
    std::snprintf(condition, sizeof condition, "jobId = %d AND zorbitId = %lu", kmwf::low32(jobId),
                  static_cast<unsigned long>(kmwf::localIfZero(zorbitId)));
    count.setValues("JMJobWF", condition);
    const int rc = getOneRow(&count, false, -1, 0);
    if (rc == 0) {
        total = count.getDataPtr()->rowCount;
        return true;
    }
    if (rc == DB_NO_DATA) {
        total = 0;
        return true;
    }
    m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::getTotalJobsToWFDB(), Error in opening cursor JMGetRowCount. [%s]",
                     DBtable::getErrorStr(rc).c_str());
    total = -1;
    return false;
}

bool KMManageDBForJM::getTotalJobsToSnapTapeWFDB(long long jobId, unsigned long zorbitId, int& total)
{
    return getTotalJobsToWFDB(jobId, zorbitId, total);
}

// Matches the row by workflow job, zorbit, processed job, application and child op type. A
// childJobId of 0 leaves the child column as it is and updates only the submit status, so a status
// change need not know the child.
int KMManageDBForJM::updateWFDB(long long jobId, unsigned long zorbitId, long long processedJobId, int appId,
                                KMOpType childOpType, KMWFJobSubmitStatus status, long long childJobId, DBtran* tran)
{
    JMJobWF t(tran);
    t.setWhere("jobId = %d AND zorbitId = %d AND processedJobId = %d AND applicationId = %d AND childOpType = %d",
               kmwf::low32(jobId), kmwf::localIfZero(zorbitId), kmwf::low32(processedJobId), appId,
               static_cast<int>(childOpType));
    const int rc = childJobId != 0 ? t.rowUpdate("childJobId = %d, submitStatus = %d", kmwf::low32(childJobId),
                                                 static_cast<int>(status))
                                   : t.rowUpdate("submitStatus = %d", static_cast<int>(status));
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::updateWFDB()", jobId, kJobWFCursorError, DBtable::getErrorStr(rc).c_str());
    return rc;
}

// Moves the rows held by the given child to another processed job; processedZorbitId is stored as
// passed, without localIfZero.
int KMManageDBForJM::updateWFDBbyChildJobId(unsigned long zorbitId, long long childJobId,
                                            unsigned long processedZorbitId, long long processedJobId, DBtran* tran)
{
    JMJobWF t(tran);
    t.setWhere("childJobId = %d AND zorbitId = %d", kmwf::low32(childJobId), kmwf::localIfZero(zorbitId));
    const int rc = t.rowUpdate("processedJobId = %d, processedZorbitId = %d", kmwf::low32(processedJobId),
                               static_cast<int>(processedZorbitId));
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::updateWFDBbyChildJobId()", childJobId, kJobWFCursorError,
                         DBtable::getErrorStr(rc).c_str());
    return rc;
}

// Sets the submit status of the rows held by the given child; logJobId only tags the log line.
int KMManageDBForJM::updateWFDBbyChildJobId(long long logJobId, unsigned long zorbitId, long long childJobId,
                                            KMWFJobSubmitStatus status, DBtran* tran)
{
    JMJobWF t(tran);
    t.setWhere("childJobId = %d AND zorbitId = %d", kmwf::low32(childJobId), kmwf::localIfZero(zorbitId));
    const int rc = t.rowUpdate("submitStatus = %d", static_cast<int>(status));
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::updateWFDBbyChildJobId()", logJobId, kJobWFCursorError,
                         DBtable::getErrorStr(rc).c_str());
    return rc;
}

// Inserts one not-submitted, childless row per job to materialize, as step 1 of the workflow job
// under the default zorbit. Returns false at the first insert that fails for any reason other than
// a duplicate key, and rows inserted before it are not removed here. An empty list inserts nothing
// and returns true.
bool KMManageDBForJM::saveMaterializeJobsList(long long jobId, GetJobsToMaterializeRet_t& jobs, KMOpType childOpType)
{
    JMJobWF t(nullptr);
    for (const ArchGetJobsToMaterialize_t& entry : jobs) {
        // The table's single buffer is reused for each entry. Resetting it keeps any column not
        // set below at its default instead of the previous entry's value.
        JMJobWF_t* row = t.getDataPtr();
        *row = JMJobWF_t();
        row->jobId = kmwf::low32(jobId);
        row->zorbitId = JMAppMgr::getDefaultZorbitID();
        row->applicationId = entry.appId;
        row->processedJobId = entry.jobId;
        row->processedZorbitId = entry.zorbitId;
        row->archGroupId = entry.archGroupId;
        row->childOpType = static_cast<int>(childOpType);
        row->step = 1;
        row->stepType = 0;
        // These defaults stay when the op type is 14 or when no JMBkpStats row is found for the
        // processed job.
        row->bkpOptions = 1;
        row->fullCycleNum = 0;
        row->servEndDate = 0;
        if (static_cast<int>(childOpType) != 14) {
            // A processed job without its completed row still gets its row.
            JMBkpStats_t stats;
            if (getOneRowFromJMBkpStats(jobId, entry.jobId, entry.zorbitId, &stats, "saveMaterializeJobsList",
                                        nullptr, false) == 0) {
                // Example: bkpLevel 1 with a nonzero indexOverride gives 1 | 0x10 = 0x11 (17).
                row->bkpOptions = stats.bkpLevel | (stats.indexOverride != 0 ? 0x10 : 0);
                row->fullCycleNum = stats.fullCycleNum;
                row->servEndDate = stats.servEndDate;
            }
        }
        row->childJobId = 0;
        row->submitStatus = 0;
        const int rc = t.rowInsert(true);
        if (!insertedOrPresent(rc)) {
            m_event.DebugJob("Delay Msg ", jobId, kInsertError, rc, DBtable::getErrorStr(rc).c_str());
            return false;
        }
    }
    return true;
}

// Copies each given row's identity and backup columns into a fresh not-submitted row with no
// child; stepType and archGroupId are not copied and keep their defaults. Stops at the first
// failed insert. Returns true only when every row was inserted or already present and there was at
// least one. For example, 3 rows with the third failing give inserted 2 and false, and an empty
// vector returns false.
bool KMManageDBForJM::saveFDCJobsList(long long jobId, std::vector<JMJobWF_t>& rows)
{
    JMJobWF t(nullptr);
    bool result = true;
    int inserted = 0;
    for (const JMJobWF_t& from : rows) {
        JMJobWF_t* row = t.getDataPtr();
        *row = JMJobWF_t();
        row->jobId = kmwf::low32(jobId);
        row->zorbitId = from.zorbitId;
        row->applicationId = from.applicationId;
        row->processedJobId = from.processedJobId;
        row->processedZorbitId = from.processedZorbitId;
        row->childOpType = from.childOpType;
        row->step = from.step;
        row->bkpOptions = from.bkpOptions;
        row->fullCycleNum = from.fullCycleNum;
        row->servEndDate = from.servEndDate;
        row->childJobId = 0;
        row->submitStatus = 0;
        const int rc = t.rowInsert(true);
        if (!insertedOrPresent(rc)) {
            m_event.DebugJob("Delay Msg ", jobId, kInsertError, rc, DBtable::getErrorStr(rc).c_str());
            result = false;
            break;
        }
        ++inserted;
    }
    // Also reached when the very first insert fails, so that case logs both messages.
    if (inserted == 0) {
        m_event.DebugJob("Delay Msg ", jobId, "no child jobs inserted");
        return false;
    }
    return result;
}

// Looks up the processed job of the row held by the child. If processedJobId is given, it is set
// to 0 when no row is found or the read fails, and only the return code tells those cases apart.
int KMManageDBForJM::getJobIdBeingSnapToTaped(long long childJobId, unsigned long zorbitId, long long* processedJobId)
{
    JMJobWF t(nullptr);
    t.setWhere("childJobId = %d AND zorbitId = %d", kmwf::low32(childJobId), kmwf::localIfZero(zorbitId));
    const int rc = getOneRow(&t, false, -1, 0);
    if (processedJobId != nullptr)
        *processedJobId = rc == 0 ? t.getDataPtr()->processedJobId : 0;
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::getJobIdBeingSnapToTaped()", childJobId, kJobWFCursorError,
                         DBtable::getErrorStr(rc).c_str());
    return rc;
}

// row is overwritten only when a row is found. On DB_NO_DATA or an error it keeps what the caller
// passed, so check the return code before reading it.
int KMManageDBForJM::getJMJobWFRecordForChildJobId(long long logJobId, long long childJobId, int zorbitId,
                                                   JMJobWF_t& row, DBtran* tran)
{
    JMJobWF t(tran);
    t.setWhere("childJobId = %ld and zorbitId = %d", kmwf::lowLong(childJobId),
               kmwf::localIfZero(static_cast<unsigned long>(zorbitId)));
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0)
        row = *t.getDataPtr();
    else if (rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::getJMJobWFRecordForChildJobId()", logJobId,
                         "Database error encountered when opening tbl [JMJobWF], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
    return rc;
}
