// Deleting a live job: the job-kind deleters, each in one transaction, and
// the single-table deleters under them.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/Tbl/JMAdminJobAttemptInfoTable.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMBkpAttemptInfo.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMJobDataLink.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "Db/Tbl/JMJobStreams.h"
#include "Db/Tbl/JMRstAttemptInfo.h"
#include "Db/Tbl/JMRstJobInfo.h"
#include "platform/db/DBtable.h"

#include <cstdint>
#include <string>

namespace {

// Raised only by deleteJobKind, when it cannot start its own transaction and the caller asked for
// the event.
constexpr unsigned int kTransactionFailedEvent = 0x1300004B;

// How one single-table deleter differs from the others.
struct TableDelete {
    // Named in the failure log line written by reportDelete.
    const char* table;
    const char* method;     // names the deadlock line
    bool retry;             // once more after 1025
    bool missingIsFailure;  // 100 is a failure
};

// Runs the DELETE already set up on table, retrying once on 1025 when asked.
int runDelete(EvEvent& event, DBtable& table, long long jobId, const TableDelete& what)
{
    // At most one retry. If the second attempt deadlocks too, its code is returned as is.
    int rc = table.rowDelete();
    if (rc == DB_DEADLOCK && what.retry) {
        event.DebugJob(kDbTag, jobId, "KMManageDBForJM::%s(). Deadlock occurred. Retrying the query.", what.method);
        rc = table.rowDelete();
    }
    return rc;
}

bool reportDelete(EvEvent& event, int rc, long long jobId, const TableDelete& what)
{
    // For example, deleting a job that has no JMJobInfo rows returns true with kJobInfo. The same
    // case with kAdminJobInfo logs the error and returns false.
    if (rc == 0 || (rc == DB_NO_DATA && !what.missingIsFailure))
        return true;
    event.DebugJob(kDbTag, jobId, "Failed to delete rows from table [%s]. Error [%d] = %s", what.table, rc,
                   DBtable::getErrorStr(rc).c_str());
    return false;
}

// Deletes the job's rows of one table, selected by job and zorbit.
template <class Table>
int deleteLiveJobRows(EvEvent& event, DBtran* tran, long long jobId, unsigned long zorbitId, const TableDelete& what)
{
    // The table object is bound to the caller's transaction, which may be null.
    Table table(tran);
    table.setWhere("jobId = %ld AND zorbitId = %ld", lowJobId(jobId), static_cast<long>(zorbitId));
    return runDelete(event, table, jobId, what);
}

template <class Table>
bool deleteJobTable(EvEvent& event, DBtran* tran, long long jobId, unsigned long zorbitId, const TableDelete& what)
{
    return reportDelete(event, deleteLiveJobRows<Table>(event, tran, jobId, zorbitId, what), jobId, what);
}

unsigned long localZorbitWhenZero(unsigned long zorbitId)
{
    // The default is sign-extended to unsigned long. Only the JMJobStats and data-link deleters
    // apply this; the other deleters pass a zero zorbit through as given.
    return zorbitId != 0 ? zorbitId : static_cast<unsigned long>(static_cast<long>(JMAppMgr::getDefaultZorbitID()));
}

// Only JMJobInfo, JMJobStats and the two admin tables retry on deadlock. Only JMAdminJobInfoTable
// treats finding no rows as a failure.
const TableDelete kJobInfo{"JMJobInfo", "deleteCommonInfoFromDB", true, false};
const TableDelete kJobStats{"JMJobStats", "deleteJMJobStatsInfoFromDB", true, false};
const TableDelete kBkpJobInfo{"JMBkpJobInfo", "deleteBkpJobInfoFromDB", false, false};
const TableDelete kBkpAttemptInfo{"JMBkpAttemptInfo", "deleteBkpAttemptInfoFromDB", false, false};
const TableDelete kJobStreams{"JMJobStreams", "deleteBkpStreamInfoFromDB", false, false};
const TableDelete kRstJobInfo{"JMRstJobInfo", "deleteRstJobInfoFromDB", false, false};
const TableDelete kRstAttemptInfo{"JMRstAttemptInfo", "deleteRstAttemptInfoFromDB", false, false};
const TableDelete kAdminJobInfo{"JMAdminJobInfoTable", "deleteAdminJobInfoFromDB", true, true};
const TableDelete kAdminJobAttemptInfo{"JMAdminJobAttemptInfoTable", "deleteAdminJobAttemptInfoFromDB", true, false};

// The three job-kind deleters: one row, the master row or the job
// information row, in the caller's transaction or in one of their own.
bool deleteJobKind(KMManageDBForJM& db, EvEvent& event, long long jobId, DBtran* tran, bool deleteMasterRow,
                   unsigned long zorbitId, bool eventOnStartFailure)
{
    // Created unstarted and started only when the caller passes no transaction.
    DBtran local(false);
    DBtran* work = tran;
    if (work == nullptr) {
        int rc = local.startTran();
        if (rc == DB_DEADLOCK) {
            // Here the writer lock is taken when the transaction starts, not
            // at the DELETE: the statement's one retry goes to the start.
            const TableDelete& what = deleteMasterRow ? kJobStats : kJobInfo;
            // The log names the single-table deleter that is about to run.
            event.DebugJob(kDbTag, jobId, "KMManageDBForJM::%s(). Deadlock occurred. Retrying the query.", what.method);
            rc = local.startTran();
        }
        if (rc != 0) {
            // Only deleteRstJobFromDB passes true here.
            if (eventOnStartFailure)
                event.MajorEvent(kTransactionFailedEvent, jobId, 0);
            event.DebugJob(kDbTag, jobId, "Failed to start a database transaction. Error [%s]",
                           DBtable::getErrorStr(rc).c_str());
            return false;
        }
        work = &local;
    }
    // Whatever the job kind, rows are deleted from one table here: JMJobStats when deleteMasterRow
    // is set, otherwise JMJobInfo.
    bool ok = deleteMasterRow ? db.deleteJMJobStatsInfoFromDB(jobId, work, zorbitId)
                              : db.deleteCommonInfoFromDB(jobId, work, zorbitId);
    // The method commits or rolls back only a transaction it started itself. A caller's
    // transaction is left open for the caller to finish.
    if (work == &local) {
        if (ok) {
            // A commit that fails has deleted nothing: not a success.
            const int rc = local.commitTran(false);
            if (rc != 0) {
                event.DebugJob(kDbTag, jobId, "Failed to commit a database transaction. Error [%s]",
                               DBtable::getErrorStr(rc).c_str());
                local.rollbackTran();
                ok = false;
            }
        } else {
            local.rollbackTran();
        }
    }
    return ok;
}

} // namespace

// The three job-kind deleters run the same steps and differ only in whether a failed transaction
// start raises the event.
bool KMManageDBForJM::deleteBkpJobFromDB(long long jobId, DBtran* tran, bool deleteMasterRow, unsigned long zorbitId)
{
    return deleteJobKind(*this, m_event, jobId, tran, deleteMasterRow, zorbitId, false);
}

bool KMManageDBForJM::deleteRstJobFromDB(long long jobId, DBtran* tran, bool deleteMasterRow, unsigned long zorbitId)
{
    return deleteJobKind(*this, m_event, jobId, tran, deleteMasterRow, zorbitId, true);
}

bool KMManageDBForJM::deleteAdminJobFromDB(long long jobId, DBtran* tran, bool deleteMasterRow, unsigned long zorbitId)
{
    return deleteJobKind(*this, m_event, jobId, tran, deleteMasterRow, zorbitId, false);
}

bool KMManageDBForJM::deleteCommonInfoFromDB(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    return deleteJobTable<JMJobInfo>(m_event, tran, jobId, zorbitId, kJobInfo);
}

bool KMManageDBForJM::deleteJMJobStatsInfoFromDB(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    // JMJobStats is the only single-table deleter here that turns zorbit 0 into the local default.
    return deleteJobTable<JMJobStats>(m_event, tran, jobId, localZorbitWhenZero(zorbitId), kJobStats);
}

bool KMManageDBForJM::deleteBkpJobInfoFromDB(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    return deleteJobTable<JMBkpJobInfo>(m_event, tran, jobId, zorbitId, kBkpJobInfo);
}

bool KMManageDBForJM::deleteBkpAttemptInfoFromDB(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    return deleteJobTable<JMBkpAttemptInfo>(m_event, tran, jobId, zorbitId, kBkpAttemptInfo);
}

bool KMManageDBForJM::deleteBkpStreamInfoFromDB(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    // Success is logged at level 3 with the job id narrowed to int. As with the other tables,
    // finding no rows is not a failure.
    const int rc = deleteLiveJobRows<JMJobStreams>(m_event, tran, jobId, zorbitId, kJobStreams);
    if (rc == 0)
        m_event.DebugJob(3, kDbTag, jobId, "[JMJobStreams] deleted for bkp job ID [%d] and zorbitId [%lu].",
                         static_cast<int>(lowJobId(jobId)), zorbitId);
    return reportDelete(m_event, rc, jobId, kJobStreams);
}

bool KMManageDBForJM::deleteRstJobInfoFromDB(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    return deleteJobTable<JMRstJobInfo>(m_event, tran, jobId, zorbitId, kRstJobInfo);
}

bool KMManageDBForJM::deleteRstAttemptInfoFromDB(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    return deleteJobTable<JMRstAttemptInfo>(m_event, tran, jobId, zorbitId, kRstAttemptInfo);
}

bool KMManageDBForJM::deleteAdminJobInfoFromDB(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    return deleteJobTable<JMAdminJobInfoTable>(m_event, tran, jobId, zorbitId, kAdminJobInfo);
}

bool KMManageDBForJM::deleteAdminJobAttemptInfoFromDB(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    return deleteJobTable<JMAdminJobAttemptInfoTable>(m_event, tran, jobId, zorbitId, kAdminJobAttemptInfo);
}

bool KMManageDBForJM::deleteAllDataLinks(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    // Zorbit 0 becomes the default, narrowed to int to match the %d in the WHERE text.
    const int zorbit = static_cast<int>(localZorbitWhenZero(zorbitId));
    JMJobDataLink links(tran);
    // The same table object runs two deletes: first the rows where the job is the parent, then the
    // rows where it is the child. Finding no rows on either side is accepted.
    links.setWhere("parentJobId = %ld AND zorbitId = %d", lowJobId(jobId), zorbit);
    int rc = links.rowDelete();
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId, "Failed to delete parent link rows from table [JMJobDataLink]. Error [%d] = %s", rc,
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    links.setWhere("childJobId = %ld AND zorbitId = %d", lowJobId(jobId), zorbit);
    rc = links.rowDelete();
    // If the child-side delete fails, the result is false even though the parent-side delete
    // already ran within the same tran.
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId, "Failed to delete child link rows from table [JMJobDataLink]. Error [%d] = %s", rc,
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}
