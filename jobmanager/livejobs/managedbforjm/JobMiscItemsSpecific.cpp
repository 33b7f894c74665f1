// Per-job miscellaneous items of the live job records: shadow copies, NAS
// contexts and proxies, snapshot-to-tape targets, restore restart values,
// indexing-failure flags and completion subscribers.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/JMMisc.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// The default zorbit. Shadow copies and NAS backup contexts always go here, whatever zorbit the
// job has.
unsigned long localZorbitId() { return static_cast<unsigned long>(KMManageDBForJM::getDefaultZorbitID()); }

// The WHERE text of a restore restart value. The key is stored cut to 32 bits
// and selected the same way, so a key past 32 bits finds its own row.
void selectRestartValue(JMMisc& t, long long jobId, unsigned long key, unsigned long zorbitId)
{
    t.setWhere("jobId = %ld AND zorbitId = %ld AND itemType = %d AND intData = %ld", lowJobId(jobId),
               static_cast<long>(zorbitId), static_cast<int>(JM_MISC_RESTORE_RESTART_VALUE),
               static_cast<long>(static_cast<int>(key)));
}

}  // namespace

// number is cut to int before it is stored in intData. True means the insert returned 0; nothing
// stops a duplicate row.
bool KMManageDBForJM::insertShadowCopyOnTable(long long jobId, long number, const char* text, DBtran* tran)
{
    return insertOneRowInJMMiscTable(jobId, JM_MISC_SHADOW_COPY, 0, static_cast<int>(number), text, tran,
                                     localZorbitId()) == 0;
}

// A number of 0 or a null text drops that condition. So deleteShadowCopyFromTable(job, 0, nullptr,
// tran) removes every shadow-copy row of the job in the local zorbit.
bool KMManageDBForJM::deleteShadowCopyFromTable(long long jobId, long number, const char* text, DBtran* tran)
{
    return deleteRowsFromJMMiscTable(jobId, JM_MISC_SHADOW_COPY, 0, static_cast<int>(number), text, tran,
                                     localZorbitId());
}

// Stored the same way as shadow copies, under its own item type.
bool KMManageDBForJM::insertNASBackupContextOnTable(long long jobId, long number, const char* text, DBtran* tran)
{
    return insertOneRowInJMMiscTable(jobId, JM_MISC_NAS_BACKUP_CONTEXT, 0, static_cast<int>(number), text, tran,
                                     localZorbitId()) == 0;
}

// Zero and null arguments widen the delete here just as they do for shadow copies.
bool KMManageDBForJM::deleteNASBackupContextFromTable(long long jobId, long number, const char* text, DBtran* tran)
{
    return deleteRowsFromJMMiscTable(jobId, JM_MISC_NAS_BACKUP_CONTEXT, 0, static_cast<int>(number), text, tran,
                                     localZorbitId());
}

// The policy id goes in intData with no text, in the given zorbit. No check is made for an
// existing row, so a repeated save adds a row, and the getter reads only the first match.
bool KMManageDBForJM::saveTargetArchGroupForSnapToTape(long long jobId, unsigned long zorbitId, int storagePolicyId,
                                                       DBtran* tran)
{
    return insertOneRowInJMMiscTable(jobId, JM_MISC_SNAP_TO_TAPE_TARGET, 0, storagePolicyId, nullptr, tran,
                                     zorbitId) == 0;
}

// False covers both a missing row and a failed read. In either case storagePolicyId is left as it
// was.
bool KMManageDBForJM::getTargetArchGroupForSnapToTape(long long jobId, unsigned long zorbitId, int& storagePolicyId,
                                                      DBtran* tran)
{
    return getOneRowFromJMMiscTable(jobId, JM_MISC_SNAP_TO_TAPE_TARGET, &storagePolicyId, nullptr, tran, zorbitId) == 0;
}

// Removes every snapshot-to-tape target row of the job in that zorbit; having none to remove is
// still success.
bool KMManageDBForJM::deleteTargetArchGroupForSnapToTape(long long jobId, unsigned long zorbitId, DBtran* tran)
{
    return deleteRowsFromJMMiscTable(jobId, JM_MISC_SNAP_TO_TAPE_TARGET, 0, 0, nullptr, tran, zorbitId);
}

// The media agent id is cut to int. The existence check passes no transaction, so it reads outside
// the caller's transaction, with isolation type 4. A media agent that is already listed returns
// true without a write.
bool KMManageDBForJM::insertNASProxyMA(long long jobId, unsigned long zorbitId, unsigned long mediaAgentId,
                                       DBtran* tran)
{
    const int mediaAgent = static_cast<int>(mediaAgentId);
    // Looked for in the zorbit the row goes to, or a job of another zorbit
    // would get a new row on every call.
    if (isExistInJMMiscTable(jobId, JM_MISC_NAS_PROXY_MA, mediaAgent, std::string(), nullptr, zorbitId))
        return true;
    return insertOneRowInJMMiscTable(jobId, JM_MISC_NAS_PROXY_MA, 0, mediaAgent, nullptr, tran, zorbitId) == 0;
}

// Upserts one value per job, key and zorbit. If a row is found, its text is rewritten in place; if
// none is found, a row is inserted with the key cut to int and the value as decimal text, e.g.
// 12345 becomes "12345". A lookup error other than no-data returns false and inserts nothing.
bool KMManageDBForJM::updateRestartStringForRestore(long long jobId, unsigned long key, long long value, DBtran* tran,
                                                    unsigned long zorbitId)
{
    int rc;
    {
        JMMisc t(tran);
        selectRestartValue(t, jobId, key, zorbitId);
        rc = getOneRow(&t, false, -1, 0);
        if (rc == 0) {
            rc = t.rowUpdate("data = '%lld'", value);
            if (rc != 0) {
                m_event.DebugJob(kDbTag, jobId, "Failed to update a database row in table [JMMisc], Error [%s].",
                                 DBtable::getErrorStr(rc).c_str());
                return false;
            }
            return true;
        }
    }
    if (rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId, "Failed to lookup database row in table [JMMisc], Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    const std::string text = std::to_string(value);
    return insertOneRowInJMMiscTable(jobId, JM_MISC_RESTORE_RESTART_VALUE, 0, static_cast<int>(key), text.c_str(),
                                     tran, zorbitId) == 0;
}

// The text is parsed as a base-10 number, so NULL or non-numeric text yields 0. On false, value is
// left unchanged.
bool KMManageDBForJM::lookupRestartStringForRestore(long long jobId, unsigned long key, long long& value, DBtran* tran,
                                                    unsigned long zorbitId)
{
    JMMisc t(tran);
    if (tran == nullptr)
        t.setIsolationType(4);
    selectRestartValue(t, jobId, key, zorbitId);
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0) {
        const char* text = t.getDataPtr()->data;
        value = std::strtoll(text ? text : "", nullptr, 10);
        return true;
    }
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::lookupRestartStringForRestore(), Failed to lookup database row in table "
                         "[JMMisc], Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
    return false;
}

// When setting, the type-9 row is inserted first; only if that succeeds is the failure time
// written to type 36 by update-or-insert, so repeated sets keep refreshing one time row. Type 23
// is added only when noIndexRestore is true, and independently of type 9. When clearing, both flag
// types are deleted whatever noIndexRestore says, and the type-36 time row stays. A part that is
// not attempted stays true, so the result is false only when an attempted part failed.
bool KMManageDBForJM::setIndexingFailureFlag(long long jobId, bool set, DBtran* tran, unsigned long zorbitId,
                                             bool noIndexRestore)
{
    bool failedFlag = true;
    bool noRestoreFlag = true;
    if (set) {
        failedFlag = insertOneRowInJMMiscTable(jobId, JM_MISC_INDEXING_FAILED, 0, 0, nullptr, tran, zorbitId) == 0;
        if (failedFlag)
            failedFlag = updateRowInJMMiscTable(jobId, JM_MISC_INDEXING_FAILED_TIME, 0,
                                                static_cast<int>(std::time(nullptr)), nullptr, tran, zorbitId) == 0;
        if (noIndexRestore)
            noRestoreFlag = insertOneRowInJMMiscTable(jobId, JM_MISC_INDEXING_FAILED_NO_RESTORE, 0, 0, nullptr, tran,
                                                      zorbitId) == 0;
    } else {
        failedFlag = deleteRowsFromJMMiscTable(jobId, JM_MISC_INDEXING_FAILED, 0, 0, nullptr, tran, zorbitId);
        noRestoreFlag = deleteRowsFromJMMiscTable(jobId, JM_MISC_INDEXING_FAILED_NO_RESTORE, 0, 0, nullptr, tran,
                                                  zorbitId);
    }
    return failedFlag && noRestoreFlag;
}

// Set means at least one type-9 row exists; a failed read is read as not set.
bool KMManageDBForJM::isIndexingFailureFlagSet(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    return getOneRowFromJMMiscTable(jobId, JM_MISC_INDEXING_FAILED, nullptr, nullptr, tran, zorbitId) == 0;
}

// Checked the same way, on the type-23 rows.
bool KMManageDBForJM::isIndexingFailureNoIndexRestoreFlagSet(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    return getOneRowFromJMMiscTable(jobId, JM_MISC_INDEXING_FAILED_NO_RESTORE, nullptr, nullptr, tran, zorbitId) == 0;
}

// Reads subscriber rows of the job from every zorbit, since no zorbit condition is given, highest
// attribute first. Rows are appended after whatever the list already holds.
bool KMManageDBForJM::getJobCompletionSubscriberList(long long jobId,
                                                     std::list<JMJobCompletionSubscribers>& subscribers, DBtran* tran)
{
    JMMisc t(tran);
    t.setWhere("jobId = %ld AND itemType= %d", lowJobId(jobId), static_cast<int>(JM_MISC_COMPLETION_SUBSCRIBER));
    t.setOrderBy("attribute DESC");
    const int rc = kmdb::forEachRow(t, [&](const JMMisc_t& row) {
        JMJobCompletionSubscribers s;
        s.attribute = row.attribute;
        s.intData = row.intData;
        s.data = row.data ? row.data : "";
        subscribers.push_back(std::move(s));
    });
    // Only DB_NO_DATA is taken as success here; any other code is logged under job 0, and false is
    // returned.
    if (rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, 0, "Database error encountered when opening table [JMMisc], Error = [%s].",
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

// Removes the job's subscriber rows across all zorbits; removing none is still success.
bool KMManageDBForJM::cleanupSubsciberList(long long jobId, DBtran* tran)
{
    JMMisc t(tran);
    t.setWhere("jobId = %ld AND itemType= %d", lowJobId(jobId), static_cast<int>(JM_MISC_COMPLETION_SUBSCRIBER));
    const int rc = t.rowDelete();
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, 0, "Database error encountered when deleting from table [JMMisc], Error = [%s].",
                     DBtable::getErrorStr(rc).c_str());
    return false;
}
