// The per-job option store: JMJobOptions rows written directly, read through
// JMGetJMJobOptions and deleted through JMDeleteJMJobOptions.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMDeleteJMJobOptions.h"
#include "Db/Proc/JMGetJMJobOptions.h"
#include "Db/Tbl/JMJobOptions.h"
#include "platform/db/DBtable.h"
#include "platform/db/Errors.h"

#include <algorithm>
#include <cstring>

namespace {

// Longest name copied into attributeName; the terminator goes at index kNameChars, so a
// 70-character name is stored as its first 64 characters.
constexpr size_t kNameChars = 64;

// Zorbit 0 on a read means the central server's, asked afresh each time.
int readZorbit(unsigned long zorbitId)
{
    // Any non-zero zorbit is used as given.
    if (zorbitId != 0)
        return static_cast<int>(zorbitId);
    JMAppMgr appMgr;
    return appMgr.getZorbitID();
}

// Copies the text and its terminator into a new[] buffer; "abc" gives 4 bytes.
char* ownedCopy(const char* text)
{
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

}  // namespace

bool KMManageDBForJM::insertJobOptions(unsigned long zorbitId, long long jobId, unsigned long attributeId,
                                       const char* name, long long valueInt, const char* value, bool replace,
                                       DBtran* tran)
{
    // Unlike the reads, zorbit 0 is written as 0 here and is not turned into the central server's.
    JMJobOptions table(tran);
    JMJobOptions_t& row = *table.getDataPtr();
    row.jobId = static_cast<int>(jobId);
    row.zorbitId = static_cast<int>(zorbitId);
    row.attributeId = static_cast<int>(attributeId);
    row.attributeValueInt = valueInt;
    // A null or empty name returns false before anything reaches the table.
    if (name == nullptr || name[0] == '\0')
        return false;
    // A null value leaves attributeValue as the table object set it; callers in this program pass
    // "" for an empty text.
    if (value != nullptr)
        row.attributeValue = ownedCopy(value);
    const size_t n = std::min(std::strlen(name), kNameChars);
    std::memcpy(row.attributeName, name, n);
    row.attributeName[n] = '\0';

    // With replace, the rows already held for this job, zorbit and attribute are deleted first; a
    // failed delete is only logged, and the insert still runs.
    if (replace && !deleteJobOptions(zorbitId, jobId, attributeId, tran))
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::insertJobOptions(), Failed to delete existing job option.");

    const int rc = table.rowInsert(true);
    // A non-zero insert code is logged with its error text and gives false.
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::insertJobOptions(), Failed to insert a database row in table [%s], "
                         "Error [%d], [%s].",
                         "JMJobOptions", rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

bool KMManageDBForJM::getJobOptions(unsigned long zorbitId, long long jobId, unsigned long attributeId,
                                    long long* valueInt, char* value, DBtran* tran, size_t textSize)
{
    // Zorbit 0 is resolved to the central server's before the lookup.
    const int zorbit = readZorbit(zorbitId);
    JMGetJMJobOptions proc(tran);
    // The empty name makes the attribute id the selection, as in the by-id vector read.
    proc.setValues(jobId, zorbit, static_cast<int>(attributeId), "");
    // Only one row is read, even when several rows share the attribute.
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == 0) {
        const JMGetJMJobOptions_t& row = *proc.getDataPtr();
        if (valueInt != nullptr)
            *valueInt = row.attributeValueInt;
        // The buffer comes without a size: stay within the one callers pass.
        if (value != nullptr && row.attributeValue != nullptr && textSize > 0) {
            // The text is cut to fit the buffer: a 1500-character value with textSize 1024 gives
            // 1023 characters and a terminator.
            const size_t n = std::min(std::strlen(row.attributeValue), textSize - 1);
            std::memcpy(value, row.attributeValue, n);
            value[n] = '\0';
        }
        // True even when the text buffer was left untouched because the row had no text or
        // textSize was 0.
        return true;
    }
    // No row is a quiet false; any other error code is logged as well.
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::getJobOptions(), Failed in getOneRow call in table [%s], Error [%d], [%s].",
                         "JMJobOptions", rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::getJobOptions(unsigned long zorbitId, long long jobId, unsigned long attributeId,
                                    unsigned long* valueInt, char* value, DBtran* tran, size_t textSize)
{
    // Reads as long long and then narrows, so a stored -1 comes back as the largest unsigned long.
    long long v = 0;
    const bool ok = getJobOptions(zorbitId, jobId, attributeId, &v, value, tran, textSize);
    if (valueInt != nullptr)
        *valueInt = static_cast<unsigned long>(v);
    return ok;
}

// The two vector reads differ only in the selection and in what a NULL text adds.
static bool readJobOptionRows(EvEvent& event, int zorbit, long long jobId, int attributeId, const char* name,
                              bool nullTextAsEmpty, std::vector<unsigned long>* valuesInt,
                              std::vector<std::string>* values, DBtran* tran)
{
    JMGetJMJobOptions proc(tran);
    proc.setValues(jobId, zorbit, attributeId, name);
    const int rc = kmdb::forEachRow(proc, [&](const JMGetJMJobOptions_t& row) {
        if (valuesInt != nullptr)
            valuesInt->push_back(static_cast<unsigned long>(row.attributeValueInt));
        // With nullTextAsEmpty false, rows without text add an integer but no string, so the two
        // vectors can differ in length.
        if (values != nullptr && (row.attributeValue != nullptr || nullTextAsEmpty))
            values->push_back(row.attributeValue ? row.attributeValue : "");
    });
    // Reaching the end of the rows is success; any other code logs and returns false, and the rows
    // appended before it stay in the vectors.
    if (rc == DB_NO_DATA)
        return true;
    event.DebugJob(kDbTag, jobId,
                   "KMManageDBForJM::getJobOptions(), Failed in multiple rows from table [JMJobOptions], Error [%d], "
                   "[%s].",
                   rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::getJobOptions(unsigned long zorbitId, long long jobId, unsigned long attributeId,
                                    std::vector<unsigned long>* valuesInt, std::vector<std::string>* values,
                                    DBtran* tran)
{
    // By attribute id: NULL texts become "", so values keeps one entry per row.
    return readJobOptionRows(m_event, readZorbit(zorbitId), jobId, static_cast<int>(attributeId), "", true,
                             valuesInt, values, tran);
}

bool KMManageDBForJM::getJobOptions(unsigned long zorbitId, long long jobId, const char* name,
                                    std::vector<unsigned long>* valuesInt, std::vector<std::string>* values,
                                    DBtran* tran)
{
    // By name: the attribute id is 0, a null name becomes "", and rows without text are skipped in
    // values.
    return readJobOptionRows(m_event, readZorbit(zorbitId), jobId, 0, name ? name : "", false, valuesInt, values,
                             tran);
}

bool KMManageDBForJM::deleteJobOptions(unsigned long zorbitId, long long jobId, unsigned long attributeId,
                                       DBtran* tran)
{
    JMDeleteJMJobOptions proc(tran);
    proc.setValues(static_cast<long long>(static_cast<int>(jobId)), static_cast<int>(zorbitId),
                   static_cast<int>(attributeId));
    const int rc = getOneRow(&proc, false, -1, 0);
    // No matching row counts as success, so replace on a first insert is not logged as a failure.
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::deleteJobOptions(), Stored procedure [%s] failed, Error [%d], [%s].",
                     "JMDeleteJMJobOptions", rc, DBtable::getErrorStr(rc).c_str());
    return false;
}
