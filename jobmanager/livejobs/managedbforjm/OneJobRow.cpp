// Reading one row of one of a job's tables, handing back the database code so
// that callers can tell a missing row from a database error.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"
#include "jobmanager/JobIdColumns.h"

#include "jobmanager/JMSqlFragments.h"

#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMJobControlInfo.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMJobStats.h"
#include "Db/Tbl/JMRestoreStats.h"
#include "Db/Tbl/JMRstJobInfo.h"
#include "platform/db/DBtable.h"
#include "platform/db/Errors.h"

#include <string>

namespace {

// Only 0 is replaced; every other value, including negative ones, passes through unchanged.
int localZorbitIfZero(int zorbitId) { return zorbitId == 0 ? JMAppMgr::getDefaultZorbitID() : zorbitId; }

// defaultCaller is printed when the caller passes no name. noRow is used only for DB_NO_DATA and
// only when it is set; failure is used for every other case.
struct ReaderTexts {
    const char* defaultCaller;
    const char* noRow;    // the failure text when null
    const char* failure;
};

// Every text takes the same four arguments in handOver's order: caller, job id, code, error
// string.
constexpr const char* kFailedOneRow = "%s, Failed to get one row for job [%lld], Error [%d] = [%s].";

// What every reader does once its read is done: the row handed back, or why
// not logged (a missing row only when the caller did not expect it).
template <class Table, class Row>
int handOver(EvEvent& event, Table& t, int rc, Row* row, const ReaderTexts& texts, long long logJobId,
             long long jobId, const char* callerName, bool missingRowNotLogged)
{
    // The row is copied only on success. A null row pointer lets a caller just test whether the
    // row exists.
    if (rc == 0) {
        if (row != nullptr)
            *row = *t.getDataPtr();
        return rc;
    }
    // Only a missing row can be silenced; database errors are always logged.
    if (rc == DB_NO_DATA && missingRowNotLogged)
        return rc;
    // The readers built by readCompletedRow have no noRow text, so a missing row that is logged
    // uses kFailedOneRow.
    event.DebugJob(kDbTag, logJobId, rc == DB_NO_DATA && texts.noRow ? texts.noRow : texts.failure,
                   callerName ? callerName : texts.defaultCaller, jobId, rc, DBtable::getErrorStr(rc).c_str());
    return rc;
}

// A live table read by the job's id and zorbit as the row's key.
template <class Table, class Row>
int readKeyedLiveRow(EvEvent& event, const ReaderTexts& texts, long long jobId, unsigned long zorbitId, Row* row,
                     const char* callerName, bool missingRowNotLogged, bool readUncommitted, DBtran* tran)
{
    Table t(tran);
    // The key is set by filling the row's key fields, with jobId narrowed to int, and
    // setPrimaryWhere builds the WHERE from them. Zorbit 0 is not defaulted here.
    t.getDataPtr()->jobId = static_cast<int>(jobId);
    t.getDataPtr()->zorbitId = static_cast<int>(zorbitId);
    t.setPrimaryWhere();
    // A transaction's own reads already see what it has not committed; the
    // level is set on the object whether or not there is one.
    if (readUncommitted)
        t.setIsolationType(kReadUncommitted);
    return handOver(event, t, getOneRow(&t, false, -1, 0), row, texts, jobId, jobId, callerName, missingRowNotLogged);
}

// A live table read by a WHERE text on the job's low 32 bits.
template <class Table, class Row>
int readLiveRowWhere(EvEvent& event, const ReaderTexts& texts, long long jobId, unsigned long zorbitId, Row* row,
                     const char* callerName, bool missingRowNotLogged, bool readUncommitted, DBtran* tran)
{
    Table t(tran);
    // The zorbit is used as given; 0 is not replaced by the default.
    t.setWhere("jobId = %ld AND zorbitId = %ld", lowJobId(jobId), static_cast<long>(zorbitId));
    if (readUncommitted)
        t.setIsolationType(kReadUncommitted);
    return handOver(event, t, getOneRow(&t, false, -1, 0), row, texts, jobId, jobId, callerName, missingRowNotLogged);
}

// The completed-job tables: logged under logJobId, printing the row's job id.
template <class Table, class Row>
int readCompletedRow(EvEvent& event, const char* defaultCaller, long long logJobId, long long jobId, int zorbitId,
                     Row* row, const char* callerName, DBtran* tran, bool missingRowNotLogged)
{
    Table t(tran);
    // Completed-table reads are uncommitted only when there is no transaction, and no caller flag
    // changes this.
    if (tran == nullptr)
        t.setIsolationType(kReadUncommitted);
    t.getDataPtr()->jobId = static_cast<int>(jobId);
    // Unlike the live readers, zorbit 0 is turned into the local default here.
    t.getDataPtr()->zorbitId = localZorbitIfZero(zorbitId);
    t.setPrimaryWhere();
    const ReaderTexts texts{defaultCaller, nullptr, kFailedOneRow};
    return handOver(event, t, getOneRow(&t, false, -1, 0), row, texts, logJobId, jobId, callerName,
                    missingRowNotLogged);
}

}  // namespace

int KMManageDBForJM::getOneRowFromJobInfoTable(long long jobId, unsigned long zorbitId, JMJobInfo_t* row,
                                               const char* callerName, bool missingRowNotLogged, bool readUncommitted,
                                               DBtran* tran)
{
    // Static texts are built once and shared by every call.
    static const ReaderTexts texts{"KMManageDBForJM::getOneRowFromJobInfoTable()",
                                   "%s, No row found in JMJobInfo for job [%lld], Error [%d] = [%s].", kFailedOneRow};
    return readLiveRowWhere<JMJobInfo>(m_event, texts, jobId, zorbitId, row, callerName, missingRowNotLogged,
                                       readUncommitted, tran);
}

int KMManageDBForJM::getOneRowFromBkpJobInfoTable(long long jobId, unsigned long zorbitId, JMBkpJobInfo_t* row,
                                                  const char* callerName, bool missingRowNotLogged,
                                                  bool readUncommitted, DBtran* tran)
{
    static const ReaderTexts texts{
        "KMManageDBForJM::getOneRowFromBkpJobInfoTable()",
        "%s, No row found in JMBkpJobInfo for job [%lld], Error [%d] = [%s].",
        "%s, Failed to get one row from [JMBkpJobInfo] for job [%lld], Error [%d] = [%s]."};
    // The read is keyed on the row's fields, so jobId is narrowed to int and zorbit 0 stays 0.
    return readKeyedLiveRow<JMBkpJobInfo>(m_event, texts, jobId, zorbitId, row, callerName, missingRowNotLogged,
                                          readUncommitted, tran);
}

int KMManageDBForJM::getOneRowFromRstJobInfoTable(long long jobId, unsigned long zorbitId, JMRstJobInfo_t* row,
                                                  const char* callerName, bool missingRowNotLogged,
                                                  bool readUncommitted, DBtran* tran)
{
    static const ReaderTexts texts{
        "KMManageDBForJM::getOneRowFromRstJobInfoTable()",
        "%s, No row found in [JMRstJobInfo] for job [%lld], Error [%d] = [%s].",
        "%s, Failed to get one row from [JMRstJobInfo] for job [%lld], Error [%d] = [%s]."};
    return readKeyedLiveRow<JMRstJobInfo>(m_event, texts, jobId, zorbitId, row, callerName, missingRowNotLogged,
                                          readUncommitted, tran);
}

int KMManageDBForJM::getOneRowFromAdminJobInfoTable(long long jobId, unsigned long zorbitId,
                                                    JMAdminJobInfoTable_t* row, const char* callerName,
                                                    bool missingRowNotLogged, bool readUncommitted, DBtran* tran)
{
    static const ReaderTexts texts{
        "KMManageDBForJM::getOneRowFromAdminJobInfoTable()",
        "%s, No row found in JMAdminJobInfoTable for job [%lld], Error [%d] = [%s].",
        "%s, Failed to get one row from [JMAdminJobInfoTable] for job [%lld], Error [%d] = [%s]."};
    return readKeyedLiveRow<JMAdminJobInfoTable>(m_event, texts, jobId, zorbitId, row, callerName,
                                                 missingRowNotLogged, readUncommitted, tran);
}

int KMManageDBForJM::getOneRowFromJMJobControlInfoTable(long long jobId, unsigned long zorbitId,
                                                        JMJobControlInfo_t* row, const char* extraCondition,
                                                        const char* callerName, bool missingRowNotLogged,
                                                        bool readUncommitted, DBtran* tran)
{
    // Unlike the keyed readers, this one selects by WHERE text and takes only the first row.
    JMJobControlInfo t(tran);
    // The table has no key: the first matching row.
    t.setTop(1);
    t.setWhere("jobId = %ld AND zorbitId = %ld", lowJobId(jobId), static_cast<long>(zorbitId));
    // A condition text, never a format: a % in it stays a %.
    if (extraCondition != nullptr)
        t.setCatWhere(" AND ", "%s", extraCondition);
    if (readUncommitted)
        t.setIsolationType(kReadUncommitted);
    int rc;
    // A condition that isOneSqlFragment refuses is never run. The call records DB_BAD_INPUT with
    // the refused text as the last error, and handOver then logs it with the failure text even
    // when missingRowNotLogged is set.
    if (extraCondition != nullptr && !isOneSqlFragment(extraCondition)) {
        rc = DB_BAD_INPUT;
        kmdb::setLastError(rc, std::string("condition refused: ") + extraCondition);
    } else {
        rc = getOneRow(&t, false, -1, 0);
    }
    static const ReaderTexts texts{"KMManageDBForJM::getOneRowFromJMJobControlInfoTable()",
                                   "%s, No row found in JMJobControlInfo for job [%lld], Error [%d] = [%s].",
                                   kFailedOneRow};
    return handOver(m_event, t, rc, row, texts, jobId, jobId, callerName, missingRowNotLogged);
}

int KMManageDBForJM::getOneRowFromJobStatsTable(long long jobId, JMJobStats_t* row, const char* callerName,
                                                bool missingRowNotLogged, bool readUncommitted, DBtran* tran,
                                                int zorbitId)
{
    JMJobStats t(tran);
    t.getDataPtr()->jobId = static_cast<int>(jobId);
    // The zorbit is defaulted as in the completed readers, but the isolation level follows the
    // caller's flag.
    t.getDataPtr()->zorbitId = localZorbitIfZero(zorbitId);
    t.setPrimaryWhere();
    if (readUncommitted)
        t.setIsolationType(kReadUncommitted);
    static const ReaderTexts texts{"KMManageDBForJM::getOneRowFromJobStatsTable()",
                                   "%s, No row found in JMJobStats for job [%lld], Error [%d] = [%s].", kFailedOneRow};
    return handOver(m_event, t, getOneRow(&t, false, -1, 0), row, texts, jobId, jobId, callerName,
                    missingRowNotLogged);
}

// logJobId tags the log lines, while jobId selects the row, so a caller can log under a different
// job.
int KMManageDBForJM::getOneRowFromJMBkpStats(long long logJobId, long long jobId, int zorbitId, JMBkpStats_t* row,
                                             const char* callerName, DBtran* tran, bool missingRowNotLogged)
{
    return readCompletedRow<JMBkpStats>(m_event, "KMManageDBForJM::getOneRowFromJMBkpStats()", logJobId, jobId,
                                        zorbitId, row, callerName, tran, missingRowNotLogged);
}

int KMManageDBForJM::getOneRowFromJMRestoreStats(long long logJobId, long long jobId, int zorbitId,
                                                 JMRestoreStats_t* row, const char* callerName, DBtran* tran,
                                                 bool missingRowNotLogged)
{
    return readCompletedRow<JMRestoreStats>(m_event, "KMManageDBForJM::getOneRowFromJMRestoreStats()", logJobId,
                                            jobId, zorbitId, row, callerName, tran, missingRowNotLogged);
}

int KMManageDBForJM::getOneRowFromJMAdminJobStats(long long logJobId, long long jobId, int zorbitId,
                                                  JMAdminJobStatsTable_t* row, const char* callerName, DBtran* tran,
                                                  bool missingRowNotLogged)
{
    return readCompletedRow<JMAdminJobStatsTable>(m_event, "KMManageDBForJM::getOneRowFromJMAdminJobStats()",
                                                  logJobId, jobId, zorbitId, row, callerName, tran,
                                                  missingRowNotLogged);
}

int KMManageDBForJM::getAdminJobInfoRecord(long long logJobId, long long jobId, int zorbitId,
                                           JMAdminJobInfoTable_t& row, DBtran* tran)
{
    // No isolation level is set here, and zorbit 0 becomes the default.
    JMAdminJobInfoTable t(tran);
    t.setWhere("jobId = %ld AND zorbitId = %ld", lowJobId(jobId), static_cast<long>(localZorbitIfZero(zorbitId)));
    const int rc = getOneRow(&t, false, -1, 0);
    // A missing row returns DB_NO_DATA without logging and leaves row untouched.
    if (rc == 0)
        row = *t.getDataPtr();
    else if (rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::getAdminJobInfoRecord()", logJobId,
                         "Database error encountered when opening tbl [JMAdminJobInfoTable], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
    return rc;
}
