// Stream rows apart from waiting streams: feeding totalToCopy, saving a copy
// of a row, and the deleters.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/JMJobStreams.h"
#include "Db/Tbl/JMJobStreamsTemp.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"
#include "platform/db/DBtable.h"

#include <string>
#include <vector>

namespace {

// Changes JMJobStreams rows outside the waiting-stream path. It adds a segment's size to a
// stream's totalToCopy, copies one stream row into JMJobStreamsTemp, and deletes stream rows by
// stream, by resource id, by job, or by copy and stream number. A stream is found either by the
// identity of job, source and destination resource ids and stream numbers, or, through
// setOneStream, by copy ids and stream numbers. deleteJMJobStreams is the one deleter that also
// removes the failure-reason messages the deleted rows name, doing both in one transaction; the
// other deleters remove rows only.
constexpr const char* kStreamIdentity =
    "jobId = %ld AND srcRcId = %d AND streamNum = %d AND destRcId = %d and destStreamNum = %d";

// The job id as the stream rows hold it: its low 32 bits.
bool bothSides(KMJobType jobType) { return jobType == 6 || jobType == 25; }

// Takes each stream number before its resource id, but the format wants the resource id first:
// srcRcId fills srcRcId, srcStreamNum fills streamNum, and the destination pair is placed the same
// way.
void setStreamIdentity(DBtable& t, long long jobId, int srcStreamNum, int srcRcId, int destStreamNum, int destRcId)
{
    t.setWhere(kStreamIdentity, low32(jobId), srcRcId, srcStreamNum, destRcId, destStreamNum);
}

void setOneStream(DBtable& t, long long jobId, KMJobType jobType, int srcCopyId, int srcStreamNum, int destCopyId,
                  int destStreamNum, unsigned long zorbitId)
{
    // For job types other than 6 and 25 the destination copy and stream are ignored, so every row
    // of the source copy and stream matches.
    if (bothSides(jobType))
        t.setWhere("(jobId = %ld) AND (zorbitId = %ld) AND (srcCopyId = %d) AND (streamNum = %d) AND "
                   "(destCopyId = %d)  AND (destStreamNum = %d)",
                   low32(jobId), zorbit(zorbitId), srcCopyId, srcStreamNum, destCopyId, destStreamNum);
    else
        t.setWhere("(jobId = %ld) AND (zorbitId = %ld) AND (srcCopyId = %d) AND (streamNum = %d)", low32(jobId),
                   zorbit(zorbitId), srcCopyId, srcStreamNum);
}

// Expanded once per column named in JMJobStreamsTemp_COLUMNS, copying that column from row into
// saved; it needs both names in scope, and each temp column must also exist in JMJobStreams_t.
#define JM_COPY_STREAM_COLUMN(name, ...) kmdb::copy(saved.name, row.name);

}  // namespace

bool KMManageDBForJM::feedJMJobStreams(long long jobId, int srcStreamNum, int srcRcId, int destStreamNum,
                                       int destRcId, long long segmentSize)
{
    JMJobStreams t(nullptr);
    setStreamIdentity(t, jobId, srcStreamNum, srcRcId, destStreamNum, destRcId);
    // Adds to the stored total rather than replacing it, so feeding the same segment twice counts
    // it twice.
    const int rc = t.rowUpdate("totalToCopy = totalToCopy + %lld", segmentSize);
    // A stream with no row counts as success, with nothing fed.
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, jobId,
                     "KMManageDBForJM::feedJMJobStreams(), Failed to update table [JMJobStreams] for srcStream %d, "
                     "srcRcid = %d, destStream = %d, destRcid = %d, segmentSize = %lld, Error [%d] = [%s].",
                     srcStreamNum, srcRcId, destStreamNum, destRcId, segmentSize, rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::saveJMJobStreams(long long jobId, int srcStreamNum, int srcRcId, int destStreamNum,
                                       int destRcId)
{
    JMJobStreams stream(nullptr);
    JMJobStreamsTemp temp(nullptr);
    setStreamIdentity(stream, jobId, srcStreamNum, srcRcId, destStreamNum, destRcId);
    // Only one row is read, and that row is the one copied.
    int rc = getOneRow(&stream, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::saveJMJobStreams(), Failed to retrieve stream info for srcStream %d, "
                         "srcRcid = %d, destStream = %d, destRcid = %d, Error [%d] = [%s].",
                         srcStreamNum, srcRcId, destStreamNum, destRcId, rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // No stream: there is nothing to save (a blank row would belong to no job).
    if (rc == DB_NO_DATA)
        return false;
    const JMJobStreams_t& row = *stream.getDataPtr();
    JMJobStreamsTemp_t& saved = *temp.getDataPtr();
    JMJobStreamsTemp_COLUMNS(JM_COPY_STREAM_COLUMN)
    rc = temp.rowInsert(true);
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, jobId,
                     "KMManageDBForJM::saveJMJobStreams(), Failed to save stream for srcStream %d, srcRcid = %d, "
                     "destStream = %d, destRcid = %d, Error [%d] = [%s].",
                     srcStreamNum, srcRcId, destStreamNum, destRcId, rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::deleteTempStreams(long long jobId, int srcStreamNum, int srcRcId, int destStreamNum,
                                        int destRcId)
{
    JMJobStreams t(nullptr);
    // A source stream number of 0 widens the delete to every JMJobStreams row of the job under any
    // zorbit, since that where clause names no zorbitId.
    if (srcStreamNum != 0)
        setStreamIdentity(t, jobId, srcStreamNum, srcRcId, destStreamNum, destRcId);
    else
        t.setWhere("jobId = %ld", low32(jobId));
    const int rc = t.rowDelete();
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, jobId,
                     "KMManageDBForJM::deleteTempStreams(), Failed to delete temp stream info for srcStream %d, "
                     "srcRcid = %d, destStream = %d, destRcid = %d, Error [%d] = [%s].",
                     srcStreamNum, srcRcId, destStreamNum, destRcId, rc, DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::deleteStream(long long jobId, int rcId, DBtran* tran, unsigned long zorbitId)
{
    JMJobStreams t(tran);
    // Matches rows where the resource id is on either side, across all stream numbers.
    t.setWhere("jobId = %d AND zorbitId = %ld AND (srcRcId = %d OR destRcId = %d)", static_cast<int>(jobId),
               zorbit(zorbitId), rcId, rcId);
    const int rc = t.rowDelete();
    if (rc == 0) {
        m_event.DebugJob(3, kDbTag, jobId, "[JMJobStreams] deleted for srcRCID [%d] or destRCID [%d]", rcId, rcId);
        return true;
    }
    if (rc == DB_NO_DATA)
        return true;
    m_event.DebugJob(kDbTag, jobId, "Failed to delete from JMJobStreams for srcRCID [%d] or destRCID [%d]", rcId, rcId);
    return false;
}

bool KMManageDBForJM::cleanJMJobStreamsByJobId(long long jobId, unsigned long zorbitId)
{
    JMJobStreams t(nullptr);
    t.setWhere("jobId = %ld AND zorbitId = %ld", low32(jobId), zorbit(zorbitId));
    const int rc = t.rowDelete();
    if (rc == 0) {
        m_event.DebugJob(3, kDbTag, jobId, "[JMJobStreams] deleted for job ID [%d] and zorbitId [%ld].",
                         static_cast<int>(jobId), zorbit(zorbitId));
        return true;
    }
    // Unlike the other deleters, finding no rows returns false, and it does so without a log
    // entry.
    if (rc != DB_NO_DATA)
        m_event.DebugJob(kDbTag, jobId, "Failed to delete rows from table [JMJobStreams]. Error [%d] = %s", rc,
                         DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::deleteJMJobStreams(long long jobId, KMJobType jobType, int srcCopyId, int srcStreamNum,
                                         int destCopyId, int destStreamNum, unsigned long zorbitId)
{
    const auto deleteFailed = [&](int rc) {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::deleteJMJobStreams(), Failed to delete stream in table [JMJobStreams] for "
                         "srcCopyId = %d, srcStream %d, destCopyId = %d, destStream = %d, Error [%d] = [%s].",
                         srcCopyId, srcStreamNum, destCopyId, destStreamNum, rc, DBtable::getErrorStr(rc).c_str());
        return false;
    };

    JMJobStreams first(nullptr);
    setOneStream(first, jobId, jobType, srcCopyId, srcStreamNum, destCopyId, destStreamNum, zorbitId);
    // This read runs outside the transaction; it only checks that a row exists and keeps that row
    // for the closing log. If none is found there is nothing to delete, and the call succeeds.
    int rc = getOneRow(&first, false, -1, 0);
    if (rc == DB_NO_DATA)
        return true;
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::deleteJMJobStreams(), Failed to lookup row in table [JMJobStreams] for "
                         "srcCopyId = %d, srcStream %d, destCopyId = %d, destStream = %d, Error [%d] = [%s].",
                         srcCopyId, srcStreamNum, destCopyId, destStreamNum, rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }

    // The rows go first and their messages after, in one unit: the messages
    // deleted are exactly those of the rows deleted, and no row is left
    // naming a message that is gone.
    DBtran tran(false);
    rc = tran.startTran();
    if (rc != 0)
        return deleteFailed(rc);
    std::vector<std::string> lists;
    {
        JMJobStreams rows(&tran);
        setOneStream(rows, jobId, jobType, srcCopyId, srcStreamNum, destCopyId, destStreamNum, zorbitId);
        // Collects the failureReason list of every matching row before the delete, since the lists
        // can no longer be read once the rows are gone; a complete read ends in DB_NO_DATA.
        rc = kmdb::forEachRow(rows, [&](const JMJobStreams_t& row) { lists.emplace_back(row.failureReason); });
        if (rc != DB_NO_DATA) {
            tran.rollbackTran();
            return deleteFailed(rc);
        }
    }
    {
        JMJobStreams rows(&tran);
        setOneStream(rows, jobId, jobType, srcCopyId, srcStreamNum, destCopyId, destStreamNum, zorbitId);
        rc = rows.rowDelete();
    }
    if (rc != 0) {
        tran.rollbackTran();
        return deleteFailed(rc);
    }
    for (const std::string& list : lists)
        JMFailureReasonUtils::deleteMessageStrings(jobId, list.c_str(), nullptr);
    rc = tran.commitTran(false);
    if (rc != 0)
        return deleteFailed(rc);

    // The log shows the row found by the first read, which is only one of the rows deleted when
    // several matched.
    const JMJobStreams_t& row = *first.getDataPtr();
    m_event.DebugJob(3, kDbTag, jobId,
                     "---- [JMJobStreams] deleted for srcStream [%d] destStream [%d] srcRCID [%d] destRCID [%d] "
                     "srcRID [%d] destRID [%d] status [%d]",
                     row.streamNum, row.destStreamNum, row.srcRcId, row.destRcId, row.srcReservationId,
                     row.destReservationId, row.status);
    m_event.DebugJob(kDbTag, jobId,
                     "KMManageDBForJM::deleteJMJobStreams(), Deleted stream in table [JMJobStreams] for srcCopyId = "
                     "%d, srcStream %d, destCopyId = %d, destStream = %d.",
                     srcCopyId, srcStreamNum, destCopyId, destStreamNum);
    return true;
}
