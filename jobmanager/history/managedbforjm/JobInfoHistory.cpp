// The job info history: one row per job and creation time in the history
// database, written inside the caller's transaction when there is one.
#include "jobmanager/KMManageDBForJM.h"

#include "HistoryDB/Tbl/JMJobInfoHistory.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"

#include <ctime>

namespace {

// The current time broken down as UTC and read back as local standard time:
// the stored value is shifted by the zone's standard offset, which readers
// of these rows expect.
long long historyCreateTime()
{
    const time_t now = time(nullptr);
    struct tm parts {};
    gmtime_r(&now, &parts);
    parts.tm_isdst = 0;
    return static_cast<long long>(mktime(&parts));
}

}  // namespace

bool KMManageDBForJM::addToJMJobInfoHistory(JMJobInfoHistory_t& row, bool replaceExisting, DBtran* tran)
{
    JMJobInfoHistory table(tran);
    if (replaceExisting) {
        table.setWhere("JobId = %ld AND ZorbitId = %d", static_cast<long>(row.jobId), row.zorbitId);
        const int rc = table.rowDelete();
        if (rc != 0 && rc != DB_NO_DATA) {
            m_event.DebugJob(kDbTag, row.jobId,
                             "Error: Failed to delete existing job info in history table for job [%d], Error [%d] = [%s]",
                             row.jobId, rc, DBtable::getErrorStr(rc).c_str());
            return false;
        }
    }
    row.createTime = historyCreateTime();
    table.setValues(&row);
    const int rc = table.rowInsert(false);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, row.jobId, "Error: Failed add job info to history table for job [%d], Error [%d] = [%s].",
                         row.jobId, rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

bool KMManageDBForJM::setUnsetJobHistoryFlags(int jobId, int zorbitId, int createTime, bool set, int flagBits,
                                              DBtran* tran)
{
    JMJobInfoHistory table(tran);
    table.setWhere("(jobId = %d) AND (zorbitId = %d) AND (createTime = %d)", jobId, zorbitId, createTime);
    int rc = getOneRow(&table, false, -1, 0);
    if (rc == DB_NO_DATA)
        return false;
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "Failed to query for job history for JobId [%d], Error [%d] = [%s]", jobId, rc,
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    const int flags = table.getDataPtr()->flags;
    int newFlags;
    if (set && (flags & flagBits) != flagBits)
        newFlags = flags | flagBits;
    else if (!set && (flags & flagBits) != 0)
        newFlags = flags & ~flagBits;
    else
        return true;
    rc = table.rowUpdate("flags = %d", newFlags);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "Failed to %s flags for jobId [%d], Error [%d] = [%s]", set ? "Set" : "Reset",
                         jobId, rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}
