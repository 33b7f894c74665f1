// Deleting the history of completed jobs. A job's completed rows (backup,
// attempt, restore, administrative, data-copied and reference-copy rows) go
// with its JMJobStats master row through cascading foreign keys.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Cursor/JMDeleteJMJobStats.h"
#include "Db/KMDBFamily.h"
#include "Db/KMDBRows.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMJobStats.h"
#include "Db/Tbl/JMStubRecallJobs.h"
#include "platform/db/CascadeDelete.h"
#include "platform/db/DBtable.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The keys of completed administrative jobs, read from their table without
// the rest of the rows: a selection by time window or storage policy is
// served by that column's index, and reads no more than it deletes by.
#define AdminJobKeys_COLUMNS(COL) COL(jobId, i) COL(zorbitId, i)
KMDB_ROW_STRUCT(AdminJobKeys, AdminJobKeys_COLUMNS, KMDB_COPY_MEMBERWISE);
struct AdminJobKeys_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(AdminJobKeys);
    static constexpr const char* name = "AdminJobKeys";
    static constexpr const char* objectName = "JMAdminJobStatsTable";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "jobmanager/history/managedbforjm/HistoryDeletion";
    static constexpr const char* columnList = "jobId, zorbitId";
    static constexpr const char* structDef = "i|i|";
};
KMDB_SCHEMA_CLASS(AdminJobKeys);
class AdminJobKeys : public KMDBTable<AdminJobKeys_def, AdminJobKeys_t2> {
public:
    using KMDBTable::KMDBTable;
};

namespace {

constexpr unsigned int kNoMemoryEvent = 0x13000001;
constexpr size_t kIdsPerStatement = 5000;
constexpr size_t kBytesPerId = 70;

// Starts an own transaction. The writer lock is taken here rather than at
// the DELETE, so the statement's one retry after 1025 goes to the start.
// A failure is logged here, once for every caller.
int startOwnTran(EvEvent& event, DBtran& tran, long long jobId, const char* method)
{
    int rc = tran.startTran();
    if (rc == DB_DEADLOCK) {
        event.DebugJob(kDbTag, jobId, "KMManageDBForJM::%s(). Deadlock occurred. Retrying the query.", method);
        rc = tran.startTran();
    }
    if (rc != 0)
        event.DebugJob(kDbTag, jobId, "Failed to start a database transaction. Error [%s]",
                       DBtable::getErrorStr(rc).c_str());
    return rc;
}

// The master row of one job, in tran or in a transaction of its own.
bool deleteOneJob(KMManageDBForJM& db, EvEvent& event, long long jobId, DBtran* tran, unsigned long zorbitId)
{
    DBtran local(false);
    DBtran* work = tran;
    if (work == nullptr) {
        const int rc = startOwnTran(event, local, jobId, "deleteJMJobStatsInfoFromDB");
        if (rc != 0)
            return false;
        work = &local;
    }
    const bool ok = db.deleteJMJobStatsInfoFromDB(jobId, work, zorbitId);
    if (work == &local) {
        if (ok)
            local.commitTran(false);
        else
            local.rollbackTran();
    }
    return ok;
}

unsigned long localWhenZero(unsigned long zorbitId)
{
    return zorbitId != 0 ? zorbitId : static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID());
}

// Jobs deleted in one transaction of their own when the caller gives none:
// enough to make a commit count for little, few enough that a live job's
// update never waits long for the writer. A job's rows cost anything from a
// tenth of a millisecond (neighbours) to a millisecond (rows spread over a
// large table), so the batch grows or shrinks to take about kBatchTime.
constexpr size_t kJobsPerTransaction = 1000;
constexpr size_t kFirstBatch = 32;
constexpr std::chrono::milliseconds kBatchTime{15};

// The master rows of jobs of one zorbit (the single-job form's outcome for
// each, in order). With the caller's transaction job by job; else in one
// transaction of their own, with one set-based delete whose cascades run
// table by table. A failure there undoes the batch, and the jobs go again
// one by one, so the log and what stays deleted are the single-job form's.
bool deleteJobBatch(KMManageDBForJM& db, EvEvent& event, const long long* jobs, size_t count, DBtran* tran,
                    unsigned long zorbitId)
{
    if (tran == nullptr && count > 1) {
        kmdb::SetBasedCascades cascades; // before the transaction: foreign keys switch only outside one
        DBtran local(false);
        const int rc = startOwnTran(event, local, jobs[0], "deleteJMJobStatsInfoFromDB");
        if (rc != 0)
            return false;
        std::string ids;
        ids.reserve(count * 12);
        for (size_t i = 0; i < count; ++i)
            ids += (i ? ", " : "") + std::to_string(static_cast<long>(static_cast<uint32_t>(jobs[i])));
        JMJobStats table(&local);
        table.setWhere("zorbitId = %ld AND jobId IN (%s)", static_cast<long>(localWhenZero(zorbitId)), ids.c_str());
        const int deleted = table.rowDelete();
        if ((deleted == 0 || deleted == DB_NO_DATA) && local.commitTran(false) == 0)
            return true;
        local.rollbackTran();
    }
    for (size_t i = 0; i < count; ++i)
        if (!deleteOneJob(db, event, jobs[i], tran, zorbitId))
            return false;
    return true;
}

// Jobs (id, zorbit) in order, batch by batch: runs of one zorbit, at most
// kJobsPerTransaction each, sized by what the batch before took.
bool deleteJobsInBatches(KMManageDBForJM& db, EvEvent& event,
                         const std::vector<std::pair<long long, unsigned long>>& jobs, DBtran* tran)
{
    std::vector<long long> ids;
    size_t batch = kFirstBatch;
    for (size_t next = 0; next < jobs.size();) {
        const unsigned long zorbitId = jobs[next].second;
        ids.clear();
        for (; next < jobs.size() && jobs[next].second == zorbitId && ids.size() < batch; ++next)
            ids.push_back(jobs[next].first);
        const auto start = std::chrono::steady_clock::now();
        if (!deleteJobBatch(db, event, ids.data(), ids.size(), tran, zorbitId))
            return false;
        const double perJob = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                              static_cast<double>(ids.size());
        const double fits = std::chrono::duration<double>(kBatchTime).count() / std::max(perJob, 1e-6);
        batch = std::clamp<size_t>(static_cast<size_t>(fits), 1, kJobsPerTransaction);
    }
    return true;
}

// The restriction of a restore or stub-recall deletion to a backup set or a
// client; empty when neither is given.
std::string restoreFilter(unsigned long bkpSetId, unsigned long clientId, unsigned long appType,
                          unsigned long instanceId)
{
    char text[256];
    const long set = static_cast<long>(bkpSetId), client = static_cast<long>(clientId);
    const long type = static_cast<long>(appType), instance = static_cast<long>(instanceId);
    if (bkpSetId != 0)
        snprintf(text, sizeof text, " AND bkpSetID = %ld", set);
    else if (appType != 0 && clientId != 0 && instanceId != 0)
        snprintf(text, sizeof text, " AND appType = %ld AND (srcClientID = %ld OR destClientID = %ld) AND instanceID = %ld",
                 type, client, client, instance);
    else if (appType != 0 && clientId != 0)
        snprintf(text, sizeof text, " AND appType = %ld AND (srcClientID = %ld OR destClientID = %ld)", type, client,
                 client);
    else if (clientId != 0)
        snprintf(text, sizeof text, " AND (srcClientID = %ld OR destClientID = %ld)", client, client);
    else
        return std::string();
    return text;
}

// Jobs (id, zorbit) of the completed administrative rows the table object
// selects, read to the end before anything is deleted, in the order of the
// table's key (sorted here: the database reads them in its index's order).
// 0, or the failing code with the cursor closed; openFailed tells where it
// failed.
template <class Table>
int selectAdminJobs(Table& table, std::vector<std::pair<long long, unsigned long>>& jobs, bool& openFailed)
{
    kmdb::ReadEnd end;
    std::vector<std::pair<int, int>> keys;
    const int rc = kmdb::forEachRow(
        table, [&](const auto& row) { keys.emplace_back(row.jobId, row.zorbitId); }, &end);
    openFailed = end.openFailed;
    std::sort(keys.begin(), keys.end());
    for (const auto& k : keys)
        jobs.emplace_back(static_cast<long long>(k.first), static_cast<unsigned long>(static_cast<unsigned int>(k.second)));
    return rc == DB_NO_DATA && !openFailed ? 0 : rc;
}

}  // namespace

bool KMManageDBForJM::deleteBkpJobHistory(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    return deleteOneJob(*this, m_event, jobId, tran, localWhenZero(zorbitId));
}

bool KMManageDBForJM::deleteRstJobHistory(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    return deleteOneJob(*this, m_event, jobId, tran, localWhenZero(zorbitId));
}

bool KMManageDBForJM::deleteAdminJobHistory(long long jobId, DBtran* tran)
{
    return deleteOneJob(*this, m_event, jobId, tran, static_cast<unsigned long>(KMManageDBForJM::getDefaultZorbitID()));
}

bool KMManageDBForJM::deleteBkpHistory(unsigned long zorbitId, unsigned long appId, DBtran* tran)
{
    const char* tag = "KMManageDBForJM::deleteBkpHistory()";
    std::vector<long long> jobs;
    {
        JMBkpStats table(tran);
        table.setWhere("zorbitId = %ld and appId = %ld", static_cast<long>(zorbitId), static_cast<long>(appId));
        kmdb::ReadEnd end;
        const int rc = kmdb::forEachRow(
            table, [&](const JMBkpStats_t& row) { jobs.push_back(static_cast<long long>(row.jobId)); }, &end);
        if (end.openFailed && rc == DB_NO_DATA)
            return true;
        if (end.openFailed) {
            m_event.DebugJob(tag, 0, "Database error encountered with table [JMBkpStats], Error = [%s].",
                             DBtable::getErrorStr(rc).c_str());
            return false;
        }
        if (rc != DB_NO_DATA) {
            m_event.DebugJob(tag, 0, "Database error encountered fetching from table [JMBkpStats], Error = [%s].",
                             DBtable::getErrorStr(rc).c_str());
            return false;
        }
    }
    std::vector<std::pair<long long, unsigned long>> batch;
    batch.reserve(jobs.size());
    for (long long jobId : jobs)
        batch.emplace_back(jobId, localWhenZero(zorbitId));
    return deleteJobsInBatches(*this, m_event, batch, tran);
}

bool KMManageDBForJM::deleteRstHistory(unsigned long zorbitId, unsigned long bkpSetId, unsigned long clientId,
                                       unsigned long appType, DBtran* tran, unsigned long instanceId)
{
    const std::string filter = restoreFilter(bkpSetId, clientId, appType, instanceId);
    if (filter.empty()) {
        m_event.debug("Function::deleteRstHistory received Invalid parameters");
        return false;
    }
    const std::string where = "JMJobStats.zorbitId = " + std::to_string(static_cast<long>(zorbitId)) + filter;
    JMDeleteJMJobStats cursor(tran);
    cursor.setValues(where);
    int rc = getOneRow(&cursor, false, -1, 0);
    if (rc == DB_DEADLOCK) {
        m_event.DebugJob(kDbTag, 0, "KMManageDBForJM::deleteRstHistory(). Deadlock occurred. Retrying the query.");
        rc = getOneRow(&cursor, false, -1, 0);
    }
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, 0, "Failed to delete rows from table [JMJobStats]. Error [%d] = %s", rc,
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return deleteStubRecallJobHistory(zorbitId, bkpSetId, clientId, appType, tran, instanceId);
}

bool KMManageDBForJM::deleteStubRecallJobHistory(unsigned long zorbitId, unsigned long bkpSetId,
                                                 unsigned long clientId, unsigned long appType, DBtran* tran,
                                                 unsigned long instanceId)
{
    const std::string filter = restoreFilter(bkpSetId, clientId, appType, instanceId);
    if (filter.empty()) {
        m_event.debug("Function::deleteStubRecallJobHistory received Invalid parameters");
        return false;
    }
    JMStubRecallJobs table(tran);
    table.setWhere("zorbitId = %ld%s", static_cast<long>(zorbitId), filter.c_str());
    int rc = table.rowDelete();
    if (rc == DB_DEADLOCK) {
        m_event.DebugJob(kDbTag, 0,
                         "KMManageDBForJM::deleteStubRecallJobHistory(). Deadlock occurred. Retrying the query.");
        rc = table.rowDelete();
    }
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, 0, "Failed to delete rows from table [JMStubRecallJobs]. Error [%d] = %s", rc,
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::deleteMultipleRstJobHistory(const std::vector<long long>& jobIds, DBtran* tran,
                                                  unsigned long zorbitId)
{
    const long long firstJob = jobIds.empty() ? 0 : jobIds.front();
    const size_t bytes = (std::min(jobIds.size(), kIdsPerStatement) + 1) * kBytesPerId;
    std::string where;
    try {
        where.reserve(bytes);
    } catch (const std::bad_alloc&) {
        m_event.CriticalEvent(kNoMemoryEvent, 0, 0);
        m_event.DebugJob(kDbTag, firstJob, "Failed to obtain memory in deleteMultipleRstJobHistory [%lu]",
                         static_cast<unsigned long>(bytes));
        return false;
    }
    zorbitId = localWhenZero(zorbitId);

    // Every batch in one transaction of its own: cascades set-based.
    std::optional<kmdb::SetBasedCascades> cascades;
    if (tran == nullptr)
        cascades.emplace();
    DBtran local(false);
    DBtran* work = tran;
    if (work == nullptr) {
        const int rc = startOwnTran(m_event, local, firstJob, "deleteMultipleRstJobHistory");
        if (rc != 0)
            return false;
        work = &local;
    }

    // An empty list deletes nothing: no statement with an empty condition.
    bool ok = true;
    JMJobStats table(work);
    for (size_t next = 0; ok && next < jobIds.size();) {
        const size_t end = std::min(jobIds.size(), next + kIdsPerStatement);
        where = "(zorbitId = " + std::to_string(static_cast<long>(zorbitId)) + ") AND (";
        for (size_t i = next; i < end; ++i) {
            if (i != next)
                where += " OR ";
            where += "(jobId = " + std::to_string(static_cast<int>(jobIds[i])) + ")";
        }
        where += ")";
        next = end;
        const long long logJob = next < jobIds.size() ? jobIds[next] : 0;
        table.setWhere("%s", where.c_str());
        int rc = table.rowDelete();
        if (rc == DB_DEADLOCK) {
            m_event.DebugJob(kDbTag, logJob,
                             "KMManageDBForJM::deleteMultipleRstJobHistory(). Deadlock occurred. Retrying the query.");
            rc = table.rowDelete();
        }
        if (rc != 0 && rc != DB_NO_DATA) {
            m_event.DebugJob(kDbTag, logJob, "Failed to delete rows from table [JMJobStats]. Error [%d] = %s", rc,
                             DBtable::getErrorStr(rc).c_str());
            ok = false;
        }
    }
    if (work == &local) {
        if (ok)
            local.commitTran(false);
        else
            local.rollbackTran();
    }
    return ok;
}

bool KMManageDBForJM::deleteAdminHistory(unsigned long, unsigned long clientId, unsigned long appTypeId,
                                         unsigned long instanceId, unsigned long bkpSetId, unsigned long appId,
                                         DBtran* tran)
{
    const std::pair<const char*, unsigned long> criteria[] = {
        {"APP_application.clientId = ", clientId}, {"APP_application.appTypeId = ", appTypeId},
        {"APP_application.instance = ", instanceId}, {"APP_application.backupSet = ", bkpSetId},
        {"APP_application.id = ", appId}};
    std::string selection;
    for (const auto& c : criteria) {
        if (c.second == 0)
            continue;
        if (!selection.empty())
            selection += " AND ";
        selection += c.first + std::to_string(c.second);
    }
    if (selection.empty()) {
        m_event.DebugJob(kDbTag, 0,
                         "KMManageDBForJM::deleteAdminHistory(), No criteria specified for deleting admin history.");
        return false;
    }
    std::vector<std::pair<long long, unsigned long>> jobs;
    {
        JMAdminJobStatsTable table(tran);
        table.setWhere("appID IN (SELECT id FROM APP_application WHERE %s)", selection.c_str());
        bool openFailed = false;
        const int rc = selectAdminJobs(table, jobs, openFailed);
        if (rc != 0 && rc != DB_NO_DATA) {
            m_event.DebugJob("KMManageDBForJM::deleteAdminHistory()", 0,
                             "Database error encountered when opening cursor [JMAdminJobStatsTable], Error = [%s].",
                             DBtable::getErrorStr(rc).c_str());
            return false;
        }
    }
    for (const auto& job : jobs) {
        if (!deleteAllDataLinks(job.first, tran, job.second))
            return false;
        if (!deleteJMJobStatsInfoFromDB(job.first, tran, job.second))
            return false;
    }
    return true;
}

namespace {

// The selected administrative jobs, each deleted in its own transaction and
// in the zorbit its row names (the local zorbit's job of the same number is
// another job).
bool deleteSelectedAdminJobs(KMManageDBForJM& db, EvEvent& event, AdminJobKeys& table, const char* tag,
                             DBtran* tran)
{
    std::vector<std::pair<long long, unsigned long>> jobs;
    bool openFailed = false;
    const int rc = selectAdminJobs(table, jobs, openFailed);
    if (openFailed && rc == DB_NO_DATA)
        return true;
    if (rc != 0) {
        event.DebugJob(tag, 0,
                       openFailed
                           ? "Database error encountered when opening cursor [JMAdminJobStatsTable], Error = [%s]."
                           : "Database error encountered when fetching from cursor [JMAdminJobStatsTable], Error = [%s].",
                       DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return deleteJobsInBatches(db, event, jobs, tran);
}

}  // namespace

bool KMManageDBForJM::deleteAdminHistoryByTime(KMOpType opType, long windowStart, long windowEnd, DBtran* tran)
{
    AdminJobKeys table(nullptr);
    if (static_cast<int>(opType) == 1)
        table.setWhere("servStart >= %ld AND servEnd <= %ld", windowStart, windowEnd);
    else
        table.setWhere("servStart >= %ld AND servEnd <= %ld AND opType = %d", windowStart, windowEnd,
                       static_cast<int>(opType));
    return deleteSelectedAdminJobs(*this, m_event, table, "KMManageDBForJM::deleteAdminHistoryByTime()", tran);
}

bool KMManageDBForJM::deleteAdminHistoryByAG(unsigned long archGrpId, DBtran* tran)
{
    AdminJobKeys table(nullptr);
    table.setWhere("archGrpID = %ld", static_cast<long>(archGrpId));
    return deleteSelectedAdminJobs(*this, m_event, table, "KMManageDBForJM::deleteAdminHistoryByAG()", tran);
}
