// The data-copied statistics of a job's copies, as the database facade reads
// and clears them; JMDataCopiedStats writes them.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/JMDataCopiedStatsTable.h"
#include "platform/db/DBtable.h"
#include "platform/strings/KmString.h"

#include <string>

// Clears copies, then appends one record per JMDataCopiedStatsTable row matching the job and
// zorbit, in cursor order. An empty result leaves copies empty and returns true. On a cursor error
// it returns false, and the records read before the error stay in copies.
bool KMManageDBForJM::getArchiveDataProcessed(std::vector<JMNWDataProcessed>& copies, long long jobId,
                                              unsigned long zorbitId)
{
    copies.clear();
    JMDataCopiedStatsTable table(nullptr);
    table.setWhere("jobId = %ld AND zorbitId = %ld", low32(jobId), static_cast<long>(zorbitId));
    // forEachRow ends with DB_NO_DATA once every row is read; any other code is treated as an
    // error below.
    const int rc = kmdb::forEachRow(table, [&](const JMDataCopiedStatsTable_t& row) {
        JMNWDataProcessed record;
        record.copyId = row.archGrpCopyID;
        record.bytesXferred = row.BytesXferred;
        record.mediaUsageTime = row.mediaUsageTime;
        // A null copyName leaves the zero-filled array, which is an empty name. kmstrcpy is
        // bounded by the array size.
        if (row.copyName != nullptr)
            kmstrcpy(record.copyName, row.copyName, sizeof record.copyName);
        copies.push_back(record);
    });
    if (rc != DB_NO_DATA) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob("KMManageDBForJM::getArchiveDataProcessed()", 0,
                         "Database error encountered when fetching from cursor [JMDataCopiedStatsTable], Error = [%s].",
                         error.c_str());
        return false;
    }
    return true;
}

// Deletes every statistics row of the job in zorbitId.
bool KMManageDBForJM::clearArchiveDataProcessed(long long jobId, unsigned long zorbitId)
{
    JMDataCopiedStatsTable table(nullptr);
    table.setWhere("jobId = %ld AND zorbitId = %ld", low32(jobId), static_cast<long>(zorbitId));
    const int rc = table.rowDelete();
    // DB_NO_DATA means there was nothing to delete and counts as success, so clearing twice does
    // no harm.
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    const std::string error = DBtable::getErrorStr(rc);
    m_event.DebugJob("JobSvr Obj", jobId,
                     "Database error encountered when deleting from table [JMDataCopiedStatsTable], Error = [%s].",
                     error.c_str());
    return false;
}
