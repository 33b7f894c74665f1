// Job-update messages kept in JMJobUpdateMsg and turned back into messages.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/Tbl/JMJobUpdateMsg.h"
#include "platform/db/DBtable.h"

#include <cstring>
#include <ctime>

namespace {

constexpr const char* kDelayMsgTag = "Delay Msg ";

// Copies a text field of size bytes that may lack its terminator into dst of
// dstSize bytes, cut to fit and terminated.
void copyField(char* dst, size_t dstSize, const char* src, size_t size)
{
    // The copy stops at the first terminator or at size bytes, whichever comes first, and is then
    // cut to dstSize - 1, so dstSize must be at least 1. For example, an unterminated 8-byte
    // "ABCDEFGH" copied into 6 bytes becomes "ABCDE".
    size_t n = strnlen(src, size);
    if (n > dstSize - 1)
        n = dstSize - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
}

void rowToMessage(const JMJobUpdateMsg_t& row, JMNWJobCompleteToJM61& message)
{
    // Zeroing first means every message field not copied below reads as 0, and the text fields
    // stay terminated.
    std::memset(&message, 0, sizeof message);
    message.jobId = row.jobId;  // sign-extended
    message.jobType = row.jobType;
    message.status = row.status;
    message.statusFor = row.statusFor;
    message.restartPhase = row.restartPhase;
    message.retryPhase = row.retryPhase;
    message.flags = row.flags;
    message.pseudoRestartPhase = row.pseudoRestartPhase;
    message.pendingCause = row.pendingCause;
    copyField(message.moduleName, sizeof message.moduleName, row.moduleName, sizeof row.moduleName);
    copyField(message.token, sizeof message.token, row.token, sizeof row.token);
}

}  // namespace

bool KMManageDBForJM::saveJMJobUpdateMsg(JMNWJobCompleteToJM61* message, DBtran* tran)
{
    if (message == nullptr)
        return false;
    JMJobUpdateMsg t(tran);
    JMJobUpdateMsg_t& row = *t.getDataPtr();
    // The row keeps only the low 32 bits of the job id. The readers and deleters cast jobId to int
    // the same way, so their WHERE clauses match what was stored here.
    row.jobId = static_cast<int>(message->jobId);
    // The stamp is the save time in whole seconds, truncated to int.
    row.timeStamp = static_cast<int>(std::time(nullptr));
    row.jobType = message->jobType;
    row.status = message->status;
    row.statusFor = message->statusFor;
    row.restartPhase = message->restartPhase;
    row.retryPhase = message->retryPhase;
    row.flags = message->flags;
    row.pseudoRestartPhase = message->pseudoRestartPhase;
    row.pendingCause = message->pendingCause;
    copyField(row.moduleName, sizeof row.moduleName, message->moduleName, sizeof message->moduleName);
    copyField(row.token, sizeof row.token, message->token, sizeof message->token);
    // Rows are filed under the local zorbit, which is the zorbit the read and delete-by-job
    // queries filter on.
    row.zorbitId = static_cast<int>(getDefaultZorbitID());

    const int rc = t.rowInsert(true);
    if (rc == 0) {
        m_event.DebugJob(kDelayMsgTag, message->jobId,
                         "JMJobUpdateMsg table record saved [saveJMJobUpdateMsg]. status %d statusFor %d token<%s>",
                         row.status, row.statusFor, row.token);
        return true;
    }
    // A duplicate key counts as success, since the message is then already stored.
    if (rc == DB_DUP_PRIMARY || rc == DB_DUP_UNIQUE) {
        m_event.DebugJob(kDelayMsgTag, message->jobId,
                         "JMJobUpdateMsg table record already exists ignoring [saveJMJobUpdateMsg]. Error [%d] = %s", rc,
                         DBtable::getErrorStr(rc).c_str());
        return true;
    }
    m_event.DebugJob(kDelayMsgTag, message->jobId, "Failed to insert JMJobUpdateMsg table record [saveJMJobUpdateMsg]. Error [%d] = %s",
                     rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

// The job's oldest saved message in the local zorbit, into t's row.
static int readOldestSaved(JMJobUpdateMsg& t, long long jobId)
{
    t.setWhere("jobId = %d AND zorbitId = %ld", static_cast<int>(jobId),
               static_cast<long>(KMManageDBForJM::getDefaultZorbitID()));
    return getOneRow(&t, false, -1, 0);
}

bool KMManageDBForJM::getSavedJMJobUpdateMsg(long long jobId, jmSavedCompleteDBMsg* saved, DBtran* tran)
{
    JMJobUpdateMsg t(tran);
    // With a null saved pointer, the call only tells whether the job has a saved row.
    if (readOldestSaved(t, jobId) != 0)
        return false;
    if (saved != nullptr) {
        const JMJobUpdateMsg_t& row = *t.getDataPtr();
        saved->id = row.id;
        saved->timeStamp = row.timeStamp;
        rowToMessage(row, saved->message);
    }
    return true;
}

bool KMManageDBForJM::getSavedJMJobUpdateMsg(long long jobId, JMJobUpdateMsg_t* row, DBtran* tran)
{
    JMJobUpdateMsg t(tran);
    if (readOldestSaved(t, jobId) != 0)
        return false;
    if (row != nullptr) {
        const JMJobUpdateMsg_t& r = *t.getDataPtr();
        row->id = r.id;
        row->jobId = r.jobId;
        row->timeStamp = r.timeStamp;
        row->jobType = r.jobType;
        row->status = r.status;
        row->statusFor = r.statusFor;
        row->restartPhase = r.restartPhase;
        row->retryPhase = r.retryPhase;
        row->flags = r.flags;
        row->pseudoRestartPhase = r.pseudoRestartPhase;
        row->pendingCause = r.pendingCause;
        // The text fields go through copyField, so a source field without a terminator still ends
        // terminated in row.
        copyField(row->moduleName, sizeof row->moduleName, r.moduleName, sizeof r.moduleName);
        copyField(row->token, sizeof row->token, r.token, sizeof r.token);
    }
    return true;
}

bool KMManageDBForJM::convertJMSavedRecordToNetMessage(JMNWJobCompleteToJM61* message, JMJobUpdateMsg_t* row)
{
    if (message == nullptr || row == nullptr)
        return false;
    rowToMessage(*row, *message);
    return true;
}

bool KMManageDBForJM::deleteSavedJMJobUpdateMsgByJob(long long jobId, DBtran* tran)
{
    JMJobUpdateMsg t(tran);
    t.setWhere("jobId = %d AND zorbitId = %ld", static_cast<int>(jobId), static_cast<long>(getDefaultZorbitID()));
    // Every saved row of the job in the local zorbit is deleted, not just one.
    const int rc = t.rowDelete();
    if (rc == 0) {
        m_event.DebugJob(kDelayMsgTag, jobId, "successfully deleteSavedJMJobUpdateMsgByJob");
        return true;
    }
    // Finding no row counts as success, because the job is then left with no saved message, which
    // is the state the call aims for.
    if (rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDelayMsgTag, jobId,
                     "Failed to delete JMJobUpdateMsg table record by jobId [deleteSavedJMJobUpdateMsgByJob]. Error [%d] = %s",
                     rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::deleteSavedJMJobUpdateMsgById(long long jobId, int id, DBtran* tran)
{
    JMJobUpdateMsg t(tran);
    // Only the id selects the row. jobId here serves just to file the log lines.
    t.setWhere("id = %d", id);
    const int rc = t.rowDelete();
    if (rc == 0) {
        m_event.DebugJob(kDelayMsgTag, jobId, "successfully deleteSavedJMJobUpdateMsgById for id = %d", id);
        return true;
    }
    if (rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDelayMsgTag, jobId,
                     "Failed to delete JMJobUpdateMsg table record for id %d [deleteSavedJMJobUpdateMsgById]. Error [%d] = %s",
                     id, rc, DBtable::getErrorStr(rc).c_str());
    return false;
}
