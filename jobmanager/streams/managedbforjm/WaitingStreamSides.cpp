// Waiting streams, reader/writer form: one side's row, in a transaction of
// its own.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/Tbl/JMJobStreams.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"
#include "platform/db/DBtable.h"
#include "platform/time/MDTime.h"

#include <string>

namespace {

// Records why one side of a stream waits. It finds the job's JMJobStreams row whose source
// resource id (reader) or destination resource id (writer) is rcId, and stores each message as a
// failure reason. Their ids become the row's comma-separated failureReason list, trimmed to the
// column's width. The lookup, the inserts, the update and the deletion of the messages the old
// list named all run in one transaction, so a failure along the way leaves the row and its
// messages as they were. Only after the commit is the job's lastStateChangeTime touched.
constexpr size_t kMaxReasonList = 256;  // the column's width
// Any other side value addresses the destination side, as writer.
constexpr int kReader = 1;

// The longest run of whole items ("id,") from the start that fits.
std::string wholeItems(const std::string& list, size_t limit)
{
    // Example with limit 10: "1234,5678,90," has 13 characters, and the last comma at or before
    // index 9 is at 9, so "1234,5678," is kept. A first item longer than the limit leaves an empty
    // string. The limit passed here is never zero.
    if (list.size() <= limit)
        return list;
    const size_t lastComma = list.rfind(',', limit - 1);
    return lastComma == std::string::npos ? std::string() : list.substr(0, lastComma + 1);
}

}  // namespace

// The two unnamed unsigned long parameters are not used.
bool KMManageDBForJM::updateWaitingStream(long long jobId, int rcId, unsigned long, unsigned long,
                                          std::list<EvMessageContainer>* messages, int side, unsigned long zorbitId)
{
    const auto failed = [&](const char* what, int rc) {
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::updateWaitingStream(), Failed to %s for rcid = %d, Error [%d] = [%s].",
                         what, rcId, rc, DBtable::getErrorStr(rc).c_str());
        return false;
    };

    DBtran tran(false);
    JMJobStreams t(&tran);
    if (side == kReader)
        t.setWhere("jobId = %ld and zorbitId = %ld and  srcRcId = %d", low32(jobId), static_cast<long>(zorbitId), rcId);
    else
        t.setWhere("jobId = %ld and zorbitId = %ld and  destRcId = %d", low32(jobId), static_cast<long>(zorbitId), rcId);

    int rc = tran.startTran();
    if (rc != 0)
        return failed("start transaction to lookup row in table [JMJobStreams]", rc);
    // One row is read to get the list it holds now; finding no row is not an error.
    rc = getOneRow(&t, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA) {
        tran.rollbackTran();
        return failed("lookup row in table [JMJobStreams]", rc);
    }
    const bool found = rc == 0;
    const std::string oldList = found ? t.getDataPtr()->failureReason : "";

    std::string list;
    // Null messages leave the list empty, so a found row has its list cleared and the messages it
    // named deleted.
    if (messages != nullptr) {
        for (EvMessageContainer& message : *messages) {
            JMFailureReasonUtils::_tagFailureReasonKBHelper circumstances;
            const int id = JMFailureReasonUtils::insertFailureReason(jobId, circumstances, &message, nullptr, &tran);
            if (id == -1) {
                // Nothing of this call is left: the row keeps its list and
                // its messages.
                tran.rollbackTran();
                m_event.DebugJob(kDbTag, jobId,
                                 "KMManageDBForJM::updateWaitingStream(), Error in inserting failure reason for rcid "
                                 "[%d]. Rolling back the transaction",
                                 rcId);
                return false;
            }
            list += std::to_string(id) + ",";
        }
    }
    // Trimming drops only whole trailing ids, so the list never holds a partial id.
    list = wholeItems(list, kMaxReasonList);

    // When no row matches, nothing is written to JMJobStreams, and the commit keeps only the
    // inserted reasons.
    if (found) {
        rc = t.rowUpdate("failureReason = '%s'", list.c_str());
        if (rc != 0) {
            tran.rollbackTran();
            return failed("update stream in table [JMJobStreams]", rc);
        }
        m_event.DebugJob(3, kDbTag, jobId,
                         "KMManageDBForJM::updateWaitingStream(), Updated stream in table [JMJobStreams] for rcid = %d "
                         "as %s",
                         rcId, side == kReader ? "Reader" : "Writer");
        // A statement without a transaction runs inside the one this thread
        // has open: the old messages go with the commit, or not at all.
        if (list != oldList)
            JMFailureReasonUtils::deleteMessageStrings(jobId, oldList.c_str(), nullptr);
    }

    rc = tran.commitTran(false);
    if (rc != 0)
        return failed("commit transaction for table [JMJobStreams]", rc);
    // Runs after the commit and its result is not checked, so true is returned even if this update
    // fails.
    updateJobInfoTable(jobId, "lastStateChangeTime", "lastStateChangeTime = %lld", MDTime::getCurrentTimeInMSecs(),
                       zorbitId);
    return true;
}
