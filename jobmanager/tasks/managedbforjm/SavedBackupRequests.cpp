// Backup requests kept for later, and the job-task links they refer to.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMJobTaskLink.h"
#include "Db/Tbl/JMSaveBkpJob.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"
#include "platform/db/Errors.h"
#include "platform/strings/KmString.h"

namespace {

// A null text leaves the field as the row buffer already holds it.
template <size_t N> void copyText(char (&field)[N], const char* text)
{
    if (text != nullptr)
        kmstrcpy(field, text, N);  // keeps at most N - 1 characters
}

}  // namespace

// In one transaction of its own, sets the task link's status to 2 and inserts the saved request;
// both are committed together or rolled back together. If a saved row already exists, the call
// counts as saved and the task link row for this id and timestamp is deleted after the commit. A
// null request, a zero link id or a transaction that fails to start returns false with nothing
// changed.
bool KMManageDBForJM::writeSaveBkpJobDatabaseRecord(JMNWBkpReq90* request, long timeStamp)
{
    if (request == nullptr || request->taskLinkId == 0)
        return false;
    DBtran tran;
    if (tran.startTran() != 0)
        return false;

    bool saved = false;
    bool duplicate = false;
    {
        JMSaveBkpJob save(&tran);
        JMJobTaskLink link(&tran);
        link.getDataPtr()->ID = static_cast<int>(request->taskLinkId);
        link.setPrimaryWhere();
        const int updated = link.rowUpdate("status = %d", 2);
        // If the link update fails, nothing is inserted, `saved` stays false and the transaction
        // is rolled back, so the link status is not changed.
        if (updated != 0) {
            m_event.DebugJob(kDbTag, 0, "Failed to update row in JMJobTaskLink table. Error [%s].",
                             DBtable::getErrorStr(updated).c_str());
        } else {
            JMSaveBkpJob_t& row = *save.getDataPtr();
            row.id = 0;
            copyText(row.appNumber, request->appNumber);
            row.symbolic = request->symbolic;
            row.number = request->number;
            row.userId = request->userId;
            row.optype = request->opType;
            copyText(row.appArgs, request->appArgs);
            row.initFrom = request->initFrom;
            row.nStreams = request->nStreams;
            row.bkpLevel = request->bkpLevel;
            row.indexOverride = request->indexOverride;
            row.startNewMedia = request->startNewMedia;
            row.bkpTaskID = static_cast<int>(request->bkpTaskId);
            row.taskLinkId = static_cast<int>(request->taskLinkId);
            row.timeStamp = static_cast<int>(timeStamp);
            const int inserted = save.rowInsert(true);
            if (inserted == 0) {
                saved = true;
            } else if (inserted == DB_DUP_PRIMARY || inserted == DB_DUP_UNIQUE) {
                saved = true;
                duplicate = true;
            } else {
                m_event.DebugJob(kDbTag, 0, "Failed to insert a row in the JMSaveBkpJob table. Error [%s].",
                                 DBtable::getErrorStr(inserted).c_str());
            }
        }
    }
    // The commit result is ignored, so `saved` reports the insert outcome, not the commit outcome.
    if (saved)
        (void)tran.commitTran(false);
    else
        (void)tran.rollbackTran();
    // Runs outside the finished transaction, with job id 0 only for logging; its result does not
    // change the return value.
    if (duplicate)
        (void)deleteTaskByTaskIdTimeStamp(request->taskLinkId, timeStamp, 0, nullptr);
    return saved;
}

// A zero link id or zero timestamp deletes nothing and returns true. Finding no row also counts as
// success.
bool KMManageDBForJM::deleteTaskByTaskIdTimeStamp(long long taskLinkId, long timeStamp, long long jobId, DBtran* tran)
{
    if (taskLinkId == 0 || timeStamp == 0)
        return true;
    JMJobTaskLink t(tran);
    t.setWhere("ID = %d and timeStamp = %d", static_cast<int>(taskLinkId), static_cast<int>(timeStamp));
    const int rc = t.rowDelete();
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, jobId, "Failed to delete rows from table [JMJobTaskLink]. Error [%d] = %s", rc,
                     DBtable::getErrorStr(rc).c_str());
    return false;
}

// Deleting by link id treats "no rows" as success, while deleting by save id below treats it as
// failure.
bool KMManageDBForJM::deleteSaveBkpJobRecordByTaskID(long long taskLinkId, DBtran* tran)
{
    JMSaveBkpJob t(tran);
    t.setWhere("taskLinkId = %d", static_cast<int>(taskLinkId));
    const int rc = t.rowDelete();
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, 0, "Failed to delete SaveJobBkpRecord table (linkid=%d) [deleteSaveJobBkpRecord]. Error [%d] = %s",
                     static_cast<int>(taskLinkId), rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::deleteSaveBkpJobRecordBySaveID(int saveId, DBtran* tran)
{
    JMSaveBkpJob t(tran);
    t.setWhere("id = %d", saveId);
    const int rc = t.rowDelete();
    if (rc == 0)
        return true;
    m_event.DebugJob(kDbTag, 0, "Failed to delete SaveJobBkpRecord table (id=%d) [deleteSaveJobBkpRecord]. Error [%d] = %s",
                     saveId, rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

// Any read error also reads as "not present".
bool KMManageDBForJM::isSaveBkpJobRecordPresent(long long taskLinkId)
{
    JMSaveBkpJob t(nullptr);
    t.setWhere("taskLinkId = %d", static_cast<int>(taskLinkId));
    return getOneRow(&t, false, -1, 0) == 0;
}
