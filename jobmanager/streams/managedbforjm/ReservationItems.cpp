// Reservation items of a job: the index-restore reservation cache and the
// multi-node reservations.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/JMMisc.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Keeps two kinds of per-job items in JMMisc rows, told apart by itemType. The first is a
// three-row cache of index-restore reservation details: the first id with its text, the second id,
// and the time the cache was written. The second is one row per multi-node reservation, keyed by
// attribute, whose data holds three numbers as "a:b:c" and whose intData marks whether it has been
// processed. setVolumeReservationDetails writes the cache and lookupVolumeReservationDetails reads
// it, deleting it through invalidateVolumeReservationDetails when it is stale or incomplete.
// Multi-node rows are saved unprocessed, given their intData by the update, read back in order by
// getAllProcessedMultiNodeReservationInfo and removed by deleteMultiNodeReservationDetails.
constexpr int kFirstIdItem = 6, kSecondIdItem = 7, kCacheTimeItem = 8;
// itemType of a multi-node reservation row; several such rows of one job are told apart by their
// attribute.
constexpr int kMultiNodeItem = 34;
// intData given to a multi-node row when it is saved; getAllProcessedMultiNodeReservationInfo
// stops at the first row still holding it.
constexpr int kNotProcessed = -1;
// A cache written at time T is served by the lookup up to and including T + 600 seconds; at T +
// 601 it is deleted instead.
constexpr long long kCacheLifeSeconds = 600;

// Heap copy made with new[], because the row's previous data is released with delete[] before each
// new copy is stored; text must not be null, since strlen reads it.
char* copyOf(const char* text)
{
    const size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

// The three values of "a:b:c", read as strtok and atoi would: missing ones
// stay as they are.
void readValues(const char* data, MultiNodeReservationInfo_t& info)
{
    // The parts are filled in order, and a run of colons counts as one separator. So "5::7" sets
    // dataPart1 to 5 and dataPart2 to 7 and leaves dataPart3 untouched, while null or empty data
    // changes nothing.
    int* values[] = {&info.dataPart1, &info.dataPart2, &info.dataPart3};
    std::string text = data ? data : "";
    size_t at = 0;
    for (int* value : values) {
        at = text.find_first_not_of(':', at);
        if (at == std::string::npos)
            break;
        // When no colon follows, end is npos and the substring runs to the end of the text; at
        // then becomes npos, so the next search ends the loop.
        const size_t end = text.find(':', at);
        *value = std::atoi(text.substr(at, end - at).c_str());
        at = end;
    }
}

}  // namespace

bool KMManageDBForJM::setVolumeReservationDetails(unsigned long zorbitId, long long jobId, unsigned long firstId,
                                                  const char* text, unsigned long secondId, long long cacheTime,
                                                  DBtran* tran)
{
    // A zero zorbit id stores the rows under the default zorbit.
    if (zorbitId == 0)
        zorbitId = static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID());
    JMMisc t(tran);
    // One row buffer is reused for all three inserts; only itemType, intData and data change
    // between them.
    JMMisc_t& row = *t.getDataPtr();
    row.jobId = static_cast<int>(jobId);
    row.zorbitId = static_cast<int>(zorbitId);
    // Inserted in the order second id, cache time, first id; only the first-id row carries text,
    // and the other two store null data.
    const struct {
        int itemType;
        long long intData;
        const char* data;
    } items[] = {{kSecondIdItem, static_cast<long long>(secondId), nullptr},
                 {kCacheTimeItem, cacheTime, nullptr},
                 {kFirstIdItem, static_cast<long long>(firstId), text}};
    for (const auto& item : items) {
        row.itemType = item.itemType;
        // Every value, cacheTime included, is narrowed to int before it is stored, so ids or times
        // beyond 32 bits do not survive the round trip.
        row.intData = static_cast<int>(item.intData);
        // Frees the copy made for the previous item before the next one is made.
        delete[] row.data;
        row.data = item.data ? copyOf(item.data) : nullptr;
        const int rc = t.rowInsert(true);
        // The first failing insert ends the loop; rows inserted before it are not removed here.
        if (rc != 0) {
            m_event.DebugJob(kDbTag, jobId, "Failed to insert a database row in table [JMMisc], Error [%s].",
                             DBtable::getErrorStr(rc).c_str());
            return false;
        }
    }
    return true;
}

bool KMManageDBForJM::lookupVolumeReservationDetails(long long jobId, long long* cacheTime, unsigned long* firstId,
                                                     std::string* text, unsigned long* secondId, DBtran* tran,
                                                     unsigned long zorbitId)
{
    JMMisc t(tran);
    if (tran == nullptr)
        t.setIsolationType(4);
    t.setWhere(" jobId = %ld AND zorbitId = %ld AND itemType IN (%d,%d,%d) ", low32(jobId), static_cast<long>(zorbitId),
               kFirstIdItem, kSecondIdItem, kCacheTimeItem);
    int rows = 0;
    long long cachedAt = 0;
    // Each row found fills the outputs its type feeds, so outputs may already be written even when
    // the call later returns false; null output pointers are skipped.
    const int rc = kmdb::forEachRow(t, [&](const JMMisc_t& row) {
        ++rows;
        // Kept in 32 bits; read back sign-extended.
        const long long value = row.intData;
        switch (row.itemType) {
        case kFirstIdItem:
            if (firstId)
                *firstId = static_cast<unsigned long>(value);
            if (text)
                *text = row.data ? row.data : "";
            break;
        case kSecondIdItem:
            if (secondId)
                *secondId = static_cast<unsigned long>(value);
            break;
        case kCacheTimeItem:
            cachedAt = value;
            if (cacheTime)
                *cacheTime = value;
            break;
        }
    });
    // A complete read ends in DB_NO_DATA, so any other code is treated as a read failure.
    if (rc != DB_NO_DATA) {
        m_event.DebugJob("KMManageDBForJM::lookupVolumeReservationDetails()", jobId,
                         "Failed to read the cached details for index restore reservation from table [JMMisc], Error "
                         "[%d], [%s].",
                         rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // No rows means no cache, and nothing is deleted.
    if (rows == 0)
        return false;
    // Only a complete set of three rows is usable; fewer rows, or more if items were inserted
    // twice, send the rows to invalidation.
    if (rows == 3) {
        // Example: cached at 1000 and checked at 1600 gives 600, still valid; checked at 1601, the
        // cache has expired.
        if (static_cast<long long>(std::time(nullptr)) - cachedAt <= kCacheLifeSeconds)
            return true;
        m_event.DebugJob(2, kDbTag, jobId, "Cached details for index restore reservation has expired. Invalidating cache.");
    } else {
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::lookupVolumeReservationDetails(), Invalid number of rows returned [%d].",
                         rows);
    }
    // Stale or malformed rows are deleted so the next lookup starts from no cache; the delete's
    // result does not change the false returned.
    invalidateVolumeReservationDetails(jobId, tran, zorbitId);
    return false;
}

bool KMManageDBForJM::invalidateVolumeReservationDetails(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    JMMisc t(tran);
    t.setWhere(" jobId = %ld AND zorbitId = %ld AND  itemType IN (%d,%d,%d) ", low32(jobId),
               static_cast<long>(zorbitId), kFirstIdItem, kSecondIdItem, kCacheTimeItem);
    const int rc = t.rowDelete();
    // Nothing to delete counts as success, so invalidating an absent cache returns true.
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, jobId, "Failed to delete rows from table [JMMisc]. Error [%d] = %s", rc,
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

int KMManageDBForJM::saveMultiNodeReservationInfo(long long jobId, const MultiNodeReservationInfo_t& info,
                                                  DBtran* tran, unsigned long zorbitId)
{
    // Three ints with two colons fit well within the buffer; the format is the one readValues
    // parses back.
    char data[1024];
    std::snprintf(data, sizeof data, "%d:%d:%d", info.dataPart1, info.dataPart2, info.dataPart3);
    JMMisc t(tran);
    JMMisc_t& row = *t.getDataPtr();
    row.jobId = static_cast<int>(jobId);
    row.zorbitId = static_cast<int>(zorbitId);
    row.itemType = kMultiNodeItem;
    row.attribute = info.attribute;
    // Every saved row starts as not processed; updateMultiNodeReservationInfo later writes its
    // real intData.
    row.intData = kNotProcessed;
    row.data = copyOf(data);
    // The database code is returned as is, 0 on success.
    const int rc = t.rowInsert(true);
    if (rc != 0)
        m_event.DebugJob(kDbTag, jobId,
                         "Failed to insert a row in the JMMisc table to save multinode reservation details. Error [%s]. "
                         "Item type [%d], Attribute [%d], Int Data [%d], Data [%s].",
                         DBtable::getErrorStr(rc).c_str(), kMultiNodeItem, info.attribute, kNotProcessed, data);
    else
        m_event.DebugJob(5, kDbTag, jobId,
                         "Successfully inserted a row in the JMMisc table to save multinode reservation details. Item "
                         "type [%d], Attribute [%d], Int Data [%d], Data [%s].",
                         kMultiNodeItem, info.attribute, kNotProcessed, data);
    return rc;
}

int KMManageDBForJM::updateMultiNodeReservationInfo(long long jobId, const MultiNodeReservationInfo_t& info,
                                                    DBtran* tran, unsigned long zorbitId)
{
    JMMisc t(tran);
    // Addresses this node's rows by attribute; only intData is written, and the three data parts
    // keep what was saved.
    t.setWhere("jobId = %ld AND zorbitId = %ld AND itemType = %d AND attribute = %d", low32(jobId),
               static_cast<long>(zorbitId), kMultiNodeItem, info.attribute);
    // Any nonzero code is logged as a failure and handed back to the caller.
    const int rc = t.rowUpdate("intData = %d", info.intData);
    if (rc != 0)
        m_event.DebugJob(kDbTag, jobId,
                         "Failed to update a row in the JMMisc table to save multinode reservation details. Error [%s]. "
                         "Item type [%d], Attribute [%d], Int Data [%d]",
                         DBtable::getErrorStr(rc).c_str(), kMultiNodeItem, info.attribute, info.intData);
    else
        m_event.DebugJob(5, kDbTag, jobId,
                         "Successfully updated a row in the JMMisc table to save multinode reservation details. Item "
                         "type [%d], Attribute [%d], Int Data [%d].",
                         kMultiNodeItem, info.attribute, info.intData);
    return rc;
}

int KMManageDBForJM::deleteMultiNodeReservationDetails(long long jobId, int attribute, DBtran* tran,
                                                       unsigned long zorbitId)
{
    // Returns 1 or 0 as a flag rather than a database code, unlike the save and update calls
    // beside it.
    if (!deleteRowsFromJMMiscTable(jobId, kMultiNodeItem, attribute, 0, nullptr, tran, zorbitId))
        return 0;
    m_event.DebugJob(5, kDbTag, jobId,
                     "Successfully deleted rows in the JMMisc table for multinode reservation details. Item type [%d], "
                     "Attribute [%d].",
                     kMultiNodeItem, attribute);
    return 1;
}

int KMManageDBForJM::getAllProcessedMultiNodeReservationInfo(long long jobId,
                                                             std::vector<MultiNodeReservationInfo_t>& records,
                                                             bool& allProcessed, DBtran* tran, unsigned long zorbitId)
{
    JMMisc t(tran);
    t.setWhere("jobId = %ld AND zorbitId = %ld AND itemType = %d", low32(jobId), static_cast<long>(zorbitId),
               kMultiNodeItem);
    if (tran == nullptr)
        t.setIsolationType(4);
    // Starts as true, so a job with no multi-node rows reports everything processed along with an
    // empty read.
    allProcessed = true;
    int fetched = 0;
    // Rows are appended to records, which is not cleared first. Returning false stops the read at
    // the first unprocessed row, and that row is still appended, so its entry is the last one.
    const int rc = kmdb::forEachRow(t, [&](const JMMisc_t& row) {
        ++fetched;
        MultiNodeReservationInfo_t info;
        info.attribute = row.attribute;
        // Parts absent from data keep the values info was constructed with.
        readValues(row.data, info);
        info.intData = row.intData;
        records.push_back(info);
        if (row.intData == kNotProcessed) {
            allProcessed = false;
            return false;
        }
        return true;
    });
    if (rc != 0 && rc != DB_NO_DATA) {
        // The database's code, so that a caller tells it from a stop (0) or
        // the end (100).
        m_event.DebugJob(kDbTag, jobId, "Failed to read rows row from JMMisc table. Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return rc;
    }
    // Zero rows is only logged; rc is DB_NO_DATA here and allProcessed stays true.
    if (fetched == 0)
        m_event.DebugJob(kDbTag, jobId, "Multinode reservation information not found.");
    return rc;
}
