// Per-job miscellaneous items: the generic reads and writes of JMMisc rows.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/Tbl/JMMisc.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"

#include <cstring>
#include <string>

namespace {

// A text between quotes in a condition or SET text: quotes doubled, so the
// text stays one literal whatever it holds.
std::string quoted(const char* text) { return kmdb::escapeSqlText(text ? text : ""); }

}  // namespace

// Reads the first row that matches the job (as lowJobId gives it), the zorbit (as zorbit gives it)
// and the item type. It returns 0 when a row was found, DB_NO_DATA when none matched, or the error
// code. Either out pointer may be null and is then skipped. A row whose text is NULL hands back
// the empty string.
int KMManageDBForJM::getOneRowFromJMMiscTable(long long jobId, int itemType, int* intData, std::string* data,
                                              DBtran* tran, unsigned long zorbitId)
{
    JMMisc t(tran);
    t.setWhere("jobId = %ld AND zorbitId = %ld AND itemType = %d", lowJobId(jobId), zorbit(zorbitId), itemType);
    t.setTop(1);
    // Isolation type 4 is set only when the read runs outside a caller's transaction; inside one,
    // the read keeps what the transaction uses.
    if (tran == nullptr)
        t.setIsolationType(4);
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc != 0) {
        // No matching row is a normal outcome, so it is not logged. It is still returned, so
        // callers can tell absence from a failed read.
        if (rc != DB_NO_DATA)
            m_event.DebugJob(kDbTag, jobId, "Failed to get one row from JMMisc table. Error [%s].",
                             DBtable::getErrorStr(rc).c_str());
        return rc;
    }
    const JMMisc_t& row = *t.getDataPtr();
    if (intData != nullptr)
        *intData = row.intData;
    if (data != nullptr)
        *data = row.data ? row.data : "";
    return rc;
}

// Each zero among itemType, attribute and intData, and a null data, drops that condition and so
// widens the delete. For example, itemType 9 with the rest 0 removes every type-9 row of the job
// in that zorbit, and itemType 0 as well removes all of the job's rows there. Deleting nothing
// still counts as success.
bool KMManageDBForJM::deleteRowsFromJMMiscTable(long long jobId, int itemType, int attribute, int intData,
                                                const char* data, DBtran* tran, unsigned long zorbitId)
{
    JMMisc t(tran);
    t.setWhere("jobId = %ld AND zorbitId = %ld", lowJobId(jobId), zorbit(zorbitId));
    if (itemType != 0)
        t.setCatWhere(" AND ", " itemType = %d ", itemType);
    if (attribute != 0)
        t.setCatWhere(" AND ", " attribute = %d ", attribute);
    if (intData != 0)
        t.setCatWhere(" AND ", " intData = %d ", intData);
    if (data != nullptr)
        t.setCatWhere(" AND ", " data='%s' ", quoted(data).c_str());
    const int rc = t.rowDelete();
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, jobId, "Failed to delete row from JMMisc table. Error [%s].", DBtable::getErrorStr(rc).c_str());
    return false;
}

// jobId and zorbitId are narrowed to int as they are stored. With null data the text field is left
// untouched; otherwise the row gets its own copy of the text, including the terminator. The raw
// database code is returned, and anything but 0 is logged with the item's values.
int KMManageDBForJM::insertOneRowInJMMiscTable(long long jobId, int itemType, int attribute, int intData,
                                               const char* data, DBtran* tran, unsigned long zorbitId)
{
    JMMisc t(tran);
    JMMisc_t& row = *t.getDataPtr();
    row.jobId = static_cast<int>(jobId);
    row.zorbitId = static_cast<int>(zorbitId);
    row.itemType = itemType;
    row.attribute = attribute;
    row.intData = intData;
    if (data != nullptr) {
        const size_t n = std::strlen(data);
        row.data = new char[n + 1];
        std::memcpy(row.data, data, n + 1);
    }
    const int rc = t.rowInsert(true);
    if (rc != 0)
        m_event.DebugJob(kDbTag, jobId,
                         "Failed to insert a row in the JMMisc table. Error [%s]. Item type [%d], Attribute [%d], "
                         "Int Data [%d], Data [%s]",
                         DBtable::getErrorStr(rc).c_str(), itemType, attribute, intData, data ? data : "");
    return rc;
}

// Rewrites intData and data on every row that matches the job, the zorbit and any nonzero itemType
// and attribute; null data is written as the empty text. When nothing matched, it inserts a row
// instead.
int KMManageDBForJM::updateRowInJMMiscTable(long long jobId, int itemType, int attribute, int intData,
                                            const char* data, DBtran* tran, unsigned long zorbitId)
{
    int rc;
    {
        JMMisc t(tran);
        t.setWhere("jobId = %ld AND zorbitId = %ld", lowJobId(jobId), zorbit(zorbitId));
        if (itemType != 0)
            t.setCatWhere(" AND ", " itemType = %d ", itemType);
        if (attribute != 0)
            t.setCatWhere(" AND ", " attribute = %d ", attribute);
        rc = t.rowUpdate("intData = %ld, data = '%s'", static_cast<long>(intData), quoted(data).c_str());
    }
    if (rc == 0)
        return rc;
    // For example, the first time an indexing-failure time is recorded there is no type-36 row, so
    // the update returns DB_NO_DATA and one row is inserted. The insert stores null data as no
    // text at all, where the update path would have written ''.
    if (rc == DB_NO_DATA) {
        // Nothing matched: the new item goes under the local zorbit.
        rc = insertOneRowInJMMiscTable(jobId, itemType, attribute, intData, data, tran,
                                       static_cast<unsigned long>(getDefaultZorbitID()));
        if (rc != 0)
            m_event.DebugJob(kDbTag, jobId,
                             "KMManageDBForJM::updateRowInJMMiscTable(), Failed to insert a database row in table [%s], "
                             "Error [%d], [%s].",
                             "JMMisc", rc, DBtable::getErrorStr(rc).c_str());
        return rc;
    }
    m_event.DebugJob(kDbTag, jobId,
                     "KMManageDBForJM::updateRowInJMMiscTable(), Failed to update a database row in table [%s], Error "
                     "[%d], [%s].",
                     "JMMisc", rc, DBtable::getErrorStr(rc).c_str());
    return rc;
}

// Returns true only when a row matched. A failed read is logged but also gives false, so callers
// cannot tell it from absence.
bool KMManageDBForJM::isExistInJMMiscTable(long long jobId, int itemType, int intData, std::string data, DBtran* tran,
                                           unsigned long zorbitId)
{
    JMMisc t(tran);
    if (data.empty())
        // Items written without text hold no text at all, and their callers
        // test them with the empty text.
        t.setWhere("jobId = %ld AND zorbitId = %ld AND itemType = %d AND intData = %ld AND (data = '' OR data IS NULL)",
                   lowJobId(jobId), zorbit(zorbitId), itemType, static_cast<long>(intData));
    else
        t.setWhere("jobId = %ld AND zorbitId = %ld AND itemType = %d AND intData = %ld AND data = '%s'", lowJobId(jobId),
                   zorbit(zorbitId), itemType, static_cast<long>(intData), kmdb::escapeSqlText(data).c_str());
    t.setTop(1);
    if (tran == nullptr)
        t.setIsolationType(4);
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId, "Failed to get one row from JMMisc table. Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
    return rc == 0;
}
