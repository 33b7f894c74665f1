// The streams of a running job: every stream with its counters and names, and
// whether one of them is active.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Cursor/JMGetRowCount.h"
#include "Db/KMDBRows.h"
#include "Db/Proc/JMGetActiveStream.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

#include <cstdio>
#include <vector>

// Clears streams, then appends every row the procedure returns. Only DB_NO_DATA after the last row
// counts as success, so a job without streams yields true and an empty list. On an error, rows
// already fetched stay in streams.
bool KMManageDBForJM::getJobStreamsInfo(std::vector<JMGetActiveStream_t>& streams, long long jobId,
                                        unsigned long zorbitId)
{
    JMGetActiveStream procedure(nullptr);
    streams.clear();
    procedure.setValues(jobId, static_cast<int>(zorbitId), 0, 0, 0);
    const int rc = kmdb::forEachRow(procedure, [&](const JMGetActiveStream_t& row) { streams.push_back(row); });
    if (rc != DB_NO_DATA) {
        m_event.DebugJob("KMManageDBForJM::getJobStreamsInfo()", 0,
                         "Database error encountered when fetching from stored proc [JMGetActiveStream], Error = [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

bool KMManageDBForJM::doesJobHaveActiveStream(long long jobId, int zorbitId)
{
    char where[512];
    // Counts the job's ActiveStreams rows in this zorbit whose status is 1.
    std::snprintf(where, sizeof where, "jobId = %lld AND zorbitId = %d AND status = %d", jobId, zorbitId, 1);
    JMGetRowCount count(nullptr);
    count.setIsolationType(4);
    count.setValues("ActiveStreams", where);
    int active = 0;
    const int rc = getOneRow(&count, false, -1, 0);
    // No row leaves the count at 0 without a log line. Any other error is logged and is also read
    // as no active stream.
    if (rc == 0) {
        active = count.getDataPtr()->rowCount;
        m_event.DebugJob(5, kDbTag, jobId, "Got active stream count [%d].", active);
    } else if (rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId, "Failed to get active stream count. Error [%d- %s].", rc,
                         DBtable::getErrorStr(rc).c_str());
    }
    return active > 0;
}
