#pragma once
// The conditions of the running-job list cursors, built from the facade's
// arguments, and the read of a list's rows into whatever wants them (the
// lists copy each row; the checks by agent type only need to know one came).
#include "Db/KMDBRows.h"
#include "platform/db/DBtable.h"
#include "platform/event/EvEvent.h"

#include <string>

namespace runningjobs {

// The two conditions and the TOP count of one list's batch.
struct ListQuery {
    std::string live, completed;
    int top = 0;
};

ListQuery backupListQuery(long long jobId, unsigned long clientId, unsigned long appType, unsigned long instanceId,
                          unsigned long backupSetId, unsigned long subclientId, unsigned long zorbitId);
ListQuery restoreListQuery(long long jobId, unsigned long srcClientId, unsigned long appType,
                           unsigned long instanceId, unsigned long backupSetId, unsigned long zorbitId);
ListQuery adminListQuery(long long jobId, unsigned long zorbitId);

// Hands each row of the cursor to take(row) until the end; false, logged
// under tag, on a database error (rows taken before it stay taken).
template <class Cursor, class Take>
bool readList(EvEvent& event, Cursor& cursor, Take take, const char* tag, long long jobId, const char* cursorName)
{
    const int rc = kmdb::forEachRow(cursor, take);
    if (rc != DB_NO_DATA)
        event.DebugJob(tag, jobId, "Database error encountered when opening cursor [%s], Error = [%s].", cursorName,
                       DBtable::getErrorStr(rc).c_str());
    return rc == DB_NO_DATA;
}

// The log tags and cursor names of the three lists.
constexpr const char* kBackupListTag = "KMManageDBForJM::GetRunningBackupJobs()";
constexpr const char* kRestoreListTag = "KMManageDBForJM::GetRunningRestoreJobs()";
// The lower-case g is the one the log readers know.
constexpr const char* kAdminListTag = "KMManageDBForJM::getRunningAdminJobs()";

}  // namespace runningjobs
