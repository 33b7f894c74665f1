// The pending resource-allocation request of a job.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/JMMisc.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"

#include <cstring>
#include <string>

namespace {

// Every query here filters JMMisc on this item type.
constexpr int kRequestItem = 35;
// The request is kept as one text of at most 1023 bytes: both parts and the
// colon between them.
constexpr size_t kMaxRequestParts = 1022;
constexpr const char* kReadFailed =
    "Failed to read rows row from JMMisc table to get pending resource allocation request. Error [%s].";

int defaultZorbit() { return JMAppMgr::getDefaultZorbitID(); }

void setJobRequest(DBtable& t, long long jobId)
{
    // Filters on low32 of the job id, the default zorbit and the request item type. Reads, writes
    // and deletes all use it, so they address the same row.
    t.setWhere("jobId = %ld AND zorbitId = %d AND itemType = %d", low32(jobId), defaultZorbit(), kRequestItem);
}

// The two parts of "key:data" as strtok on ":" finds them; a missing part
// leaves its field as it is.
void readRequest(const JMMisc_t& row, AllocationRequestInfo_t& info)
{
    // Runs of colons are skipped before each part, so "::a::b:c" gives key "a" and data "b". Text
    // after the second part is dropped, so stored "k:x:y" reads back data "x". A null data pointer
    // reads as empty text.
    info.jobId = row.jobId;
    const std::string text = row.data ? row.data : "";
    std::string* parts[] = {&info.requestKey, &info.requestData};
    size_t at = 0;
    for (std::string* part : parts) {
        at = text.find_first_not_of(':', at);
        if (at == std::string::npos)
            break;
        const size_t end = text.find(':', at);
        *part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end;
    }
}

// A key as a LIKE pattern that matches only itself: its wildcards taken as
// characters, its quotes doubled.
std::string likeLiteral(const std::string& key)
{
    // Each %, _ and [ is wrapped in brackets, so "a_b" becomes "a[_]b"; escapeSqlText is applied
    // to the result.
    std::string out;
    for (char c : key) {
        if (c == '%' || c == '_' || c == '[')
            out += std::string("[") + c + "]";
        else
            out += c;
    }
    return kmdb::escapeSqlText(out);
}

}  // namespace

bool KMManageDBForJM::insertAllocationRequestInfo(long long jobId, std::string requestKey, std::string requestData)
{
    // The stored text is the key, a colon, then the data. Because readRequest splits at colons, a
    // colon inside either part changes what is read back.
    const std::string text = requestKey + ":" + requestData;
    if (text.find('\0') != std::string::npos)
        return false; // a new row holds a C text: a NUL would cut it short there
    // The limit counts only the two parts. With the colon and the terminator, the text takes at
    // most 1024 bytes: parts of 1000 and 22 pass, 1000 and 23 are refused.
    if (requestKey.size() + requestData.size() > kMaxRequestParts) {
        m_event.DebugJob(kDbTag, jobId,
                         "Failed to save the pending resource allocation request: its two parts hold %zu characters, "
                         "more than %zu. Item type [%d].",
                         requestKey.size() + requestData.size(), kMaxRequestParts, kRequestItem);
        return false;
    }
    // Logs the failure with the full request text and returns false, so each failing path below
    // ends in one statement.
    const auto failed = [&](const char* what, int rc) {
        m_event.DebugJob(kDbTag, jobId, "Failed to %s the JMMisc table. Error [%s]. Item type [%d], Data [%s].", what,
                         DBtable::getErrorStr(rc).c_str(), kRequestItem, text.c_str());
        return false;
    };

    // Looking the request up and writing it are one unit: callers saving a
    // job's request at once leave one row.
    DBtran tran(false);
    // A failed start is reported with the insert wording, since whether the row exists is not yet
    // known.
    int rc = tran.startTran();
    if (rc != 0)
        return failed("insert a row in", rc);
    bool exists;
    {
        JMMisc t(&tran);
        t.setIsolationType(4);
        setJobRequest(t, jobId);
        rc = getOneRow(&t, false, -1, 0);
        if (rc != 0 && rc != DB_NO_DATA) {
            tran.rollbackTran();
            m_event.DebugJob(kDbTag, jobId, kReadFailed, DBtable::getErrorStr(rc).c_str());
            return false;
        }
        // Only a row actually read marks the request as existing; DB_NO_DATA leads to an insert.
        exists = rc == 0;
    }
    {
        JMMisc t(&tran);
        if (exists) {
            setJobRequest(t, jobId);
            // An existing row keeps its id columns and only has its data replaced, escaped for the
            // SQL text.
            rc = t.rowUpdate("data = '%s'", kmdb::escapeSqlText(text).c_str());
        } else {
            JMMisc_t& row = *t.getDataPtr();
            row.jobId = static_cast<int>(jobId);
            row.zorbitId = defaultZorbit();
            row.itemType = kRequestItem;
            // The new row's data is a heap copy of the text, including its terminator.
            row.data = new char[text.size() + 1];
            std::memcpy(row.data, text.c_str(), text.size() + 1);
            rc = t.rowInsert(true);
        }
    }
    const char* what = exists ? "update a row in" : "insert a row in";
    if (rc != 0) {
        // A failed write rolls back the whole transaction, lookup included, before logging.
        tran.rollbackTran();
        return failed(what, rc);
    }
    rc = tran.commitTran(false);
    // A failed commit is logged and returns false, with no rollback call here.
    if (rc != 0)
        return failed(what, rc);
    m_event.DebugJob(5, kDbTag, jobId, "Successfully %s a row in the JMMisc table. Item type [%d], Data [%s].",
                     exists ? "updated" : "inserted", kRequestItem, text.c_str());
    return true;
}

// An empty key deletes the job's request whatever its key. Otherwise, only a row whose text starts
// with that key and a colon is removed. No matching row still counts as success.
bool KMManageDBForJM::deleteAllocationRequestInfo(long long jobId, std::string requestKey)
{
    JMMisc t(nullptr);
    setJobRequest(t, jobId);
    if (!requestKey.empty()) {
        // Built here: the pattern's own '%' must not meet a format.
        const std::string condition = "data like '" + likeLiteral(requestKey) + ":%'";
        t.setCatWhere(" AND ", "%s", condition.c_str());
    }
    const int rc = t.rowDelete();
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, jobId, "Failed to delete row from JMMisc table. Error [%s].", DBtable::getErrorStr(rc).c_str());
    return false;
}

// Appends to requests without clearing it. An error after some rows leaves those rows appended and
// returns false.
bool KMManageDBForJM::getPendingResourceAllocationRequests(std::list<AllocationRequestInfo_t>& requests)
{
    JMMisc t(nullptr);
    t.setIsolationType(4);
    t.setWhere("zorbitId = %d AND itemType = %d", defaultZorbit(), kRequestItem);
    const int rc = kmdb::forEachRow(t, [&](const JMMisc_t& row) {
        AllocationRequestInfo_t info;
        readRequest(row, info);
        requests.push_back(info);
    });
    if (rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, 0, "Failed to read rows row from JMMisc table. Error [%s].", DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::getPendingResourceAllocationRequest(long long jobId, AllocationRequestInfo_t& request)
{
    JMMisc t(nullptr);
    t.setIsolationType(4);
    setJobRequest(t, jobId);
    const int rc = getOneRow(&t, false, -1, 0);
    // No row returns false without a log line. request is filled only after a successful read.
    if (rc == DB_NO_DATA)
        return false;
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, kReadFailed, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    readRequest(*t.getDataPtr(), request);
    return true;
}
