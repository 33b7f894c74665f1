// Waiting streams and the reasons why they wait: the full and the
// source-and-destination forms, whose statements run on their own.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/Tbl/JMJobStreams.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"
#include "platform/db/DBtable.h"
#include "platform/strings/KmString.h"
#include "platform/time/MDTime.h"

#include <functional>
#include <string>

namespace {

// The two forms that gather here keep the list one below the column's width.
constexpr size_t kReasonListMax = 255;
// Records why a stream waits, without a transaction: each message is stored as a failure reason by
// its own statement, and the ids are joined into a comma list of at most 255 characters that the
// job's JMJobStreams row receives. The full form finds the row by source resource id, and for job
// types 6 and 25 by destination resource id as well, inserting a waiting row with status 9 when
// none exists. The source-and-destination form only updates a row it finds. Both delete the
// messages the old list named once the row holds a different list, and both then touch the job's
// lastStateChangeTime.
constexpr int kWaiting = 9;

bool hasBothSides(KMJobType jobType) { return jobType == 6 || jobType == 25; }

// Stores each message as a failure reason of the job, every statement on its
// own, and lists their ids. A failed store is reported through onFailure and
// ends the list; the message that would make the list too long is deleted
// again and ends it too.
std::string gatherReasons(long long jobId, std::list<EvMessageContainer>* messages,
                          const std::function<void()>& onFailure)
{
    std::string list;
    if (messages == nullptr)
        return list;
    for (EvMessageContainer& message : *messages) {
        JMFailureReasonUtils::_tagFailureReasonKBHelper circumstances;
        const int id = JMFailureReasonUtils::insertFailureReason(jobId, circumstances, &message, nullptr, nullptr);
        // Reasons stored before the failure stay stored and stay in the list, as no transaction
        // undoes them.
        if (id == -1) {
            onFailure();
            break;
        }
        const std::string item = std::to_string(id) + ",";
        // Example: with 250 characters already listed, an item "12345," of 6 would make 256, so
        // that message is deleted again and the loop ends; later messages are not stored at all.
        if (list.size() + item.size() > kReasonListMax) {
            JMFailureReasonUtils::deleteMessageStrings(jobId, item.c_str(), nullptr);
            break;
        }
        list += item;
    }
    return list;
}

}  // namespace

// archGrpId, srcCopyId, destCopyId and srcBarCode are written only when a new row is inserted; an
// existing row keeps its own values.
bool KMManageDBForJM::updateWaitingStream(long long jobId, KMJobType jobType, int archGrpId, int srcCopyId,
                                          int srcStreamNum, int srcRcId, const std::string& srcBarCode,
                                          long long totalToCopy, int destCopyId, int destStreamNum, int destRcId,
                                          std::list<EvMessageContainer>* messages, unsigned long zorbitId)
{
    // Looked up and inserted under one zorbit, so that the next call finds
    // the row this one inserts.
    const long zorbit = zorbitId != 0 ? static_cast<long>(zorbitId) : static_cast<long>(JMAppMgr::getDefaultZorbitID());
    const auto failed = [&](const char* what, int rc) {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::updateWaitingStream(), Failed to %s in table [JMJobStreams] for srcCopyId = "
                         "%d, srcStream %d, srcRcid = %d, destCopyId = %d, destStream = %d, destRcid = %d, Error [%d] = "
                         "[%s].",
                         what, srcCopyId, srcStreamNum, srcRcId, destCopyId, destStreamNum, destRcId, rc,
                         DBtable::getErrorStr(rc).c_str());
        return false;
    };

    JMJobStreams t(nullptr);
    if (hasBothSides(jobType))
        t.setWhere("(jobId = %ld) AND (zorbitId = %ld) AND (srcRcId = %d) AND (destRcId = %d)", low32(jobId), zorbit,
                   srcRcId, destRcId);
    else
        t.setWhere("(jobId = %ld) AND (zorbitId = %ld)AND (srcRcId = %d)", low32(jobId), zorbit, srcRcId);
    t.setIsolationType(4);
    // Only one row is read, and its list is the one compared and later deleted.
    int rc = getOneRow(&t, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA)
        return failed("lookup row", rc);
    const bool found = rc == 0;
    const std::string oldList = found ? t.getDataPtr()->failureReason : "";
    // A stream number that differs from the row's is only logged; the row found by resource ids is
    // still the one updated.
    if (found) {
        const JMJobStreams_t& row = *t.getDataPtr();
        if (hasBothSides(jobType)) {
            if (row.destStreamNum != destStreamNum)
                m_event.DebugJob(kDbTag, jobId,
                                 "Warning : Mismatch in streamNumber. Called with params : srcRcId[%d], destRcId[%d] and "
                                 "destStream [%d].Valued from DB destStreamNum [%d].",
                                 srcRcId, destRcId, destStreamNum, row.destStreamNum);
        } else if (row.streamNum != srcStreamNum) {
            m_event.DebugJob(kDbTag, jobId,
                             "Warning : Mismatch in streamNumber. Called with params : srcRcId[%d], srcStream[%d].Valued "
                             "from DB streamNum [%d].",
                             srcRcId, srcStreamNum, row.streamNum);
        }
    }

    // Reasons are stored before the row is written, so they stay stored even if the insert or
    // update below fails.
    const std::string list = gatherReasons(jobId, messages, [&] {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::updateWaitingStream(), Error in inserting failure reason for srcCopyId = %d, "
                         "srcStream %d, srcRcid = %d, destCopyId = %d, destStream = %d, destRcid = %d. Rolling back the "
                         "transaction.",
                         srcCopyId, srcStreamNum, srcRcId, destCopyId, destStreamNum, destRcId);
    });

    if (!found) {
        JMJobStreams insert(nullptr);
        JMJobStreams_t& row = *insert.getDataPtr();
        row.jobId = static_cast<int>(jobId);
        row.archGrpId = archGrpId;
        row.srcCopyId = srcCopyId;
        row.streamNum = srcStreamNum;
        row.srcRcId = srcRcId;
        row.destCopyId = destCopyId;
        row.destStreamNum = destStreamNum;
        row.destRcId = destRcId;
        row.totalToCopy = totalToCopy;
        kmstrcpy(row.srcBarCode, srcBarCode.c_str(), sizeof row.srcBarCode);
        // An inserted row always starts in status 9; an existing row's status is never changed by
        // this call.
        row.status = kWaiting;
        row.zorbitId = static_cast<int>(zorbit);
        kmstrcpy(row.failureReason, list.c_str(), sizeof row.failureReason);
        rc = insert.rowInsert(true);
        // DB_NO_DATA from the insert is neither logged nor treated as a failure.
        if (rc == 0)
            m_event.DebugJob(3, kDbTag, jobId,
                             "---- [JMJobStreams] inserted for <Copy/Stream> Source <%d/%d> Target <%d/%d> ---- srcRCID "
                             "[%d] destRCID [%d] srcRID [%d] destRID [%d] status [%d]",
                             row.srcCopyId, row.streamNum, row.destCopyId, row.destStreamNum, row.srcRcId, row.destRcId,
                             row.srcReservationId, row.destReservationId, row.status);
        else if (rc != DB_NO_DATA)
            return failed("insert row", rc);
    } else if (list != oldList) {
        // An existing row is rewritten only when its list changes, so a new totalToCopy or
        // resource id arriving with an unchanged list is not stored.
        rc = t.rowUpdate("srcRcId = %d, destRcId = %d, totalToCopy = %lld, failureReason = '%s'", srcRcId, destRcId,
                         totalToCopy, list.c_str());
        if (rc != 0)
            return failed("update stream", rc);
        m_event.DebugJob(3, kDbTag, jobId,
                         "KMManageDBForJM::updateWaitingStream(),Updated stream in table [JMJobStreams] for srcCopyId = "
                         "%d, srcStream %d, srcRcid = %d, destCopyId = %d, destStream = %d, destRcid = %d.",
                         srcCopyId, srcStreamNum, srcRcId, destCopyId, destStreamNum, destRcId);
        // The old messages are deleted only after the row no longer names them.
        JMFailureReasonUtils::deleteMessageStrings(jobId, oldList.c_str(), nullptr);
    }

    // Reached on every successful path, including the one where nothing was written; its result is
    // not checked.
    updateJobInfoTable(jobId, "lastStateChangeTime", "lastStateChangeTime = %lld", MDTime::getCurrentTimeInMSecs(),
                       static_cast<unsigned long>(zorbit));
    return true;
}

// The three unnamed unsigned long parameters are not used, and zorbitId is used as given, with no
// default for zero.
bool KMManageDBForJM::updateWaitingStream(long long jobId, unsigned long, int srcRcId, unsigned long, int destRcId,
                                          unsigned long, std::list<EvMessageContainer>* messages,
                                          unsigned long zorbitId)
{
    const auto failed = [&](const char* what, int rc) {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::updateWaitingStream(), Failed to %s in table [JMJobStreams] for srcRcid = %d "
                         "and destRcid = %d, Error [%d] = [%s].",
                         what, srcRcId, destRcId, rc, DBtable::getErrorStr(rc).c_str());
        return false;
    };

    JMJobStreams t(nullptr);
    t.setWhere("(jobId = %ld) AND (zorbitId = %ld) AND (srcRcId = %d) AND (destRcId = %d)", low32(jobId),
               static_cast<long>(zorbitId), srcRcId, destRcId);
    t.setIsolationType(4);
    int rc = getOneRow(&t, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA)
        return failed("lookup row", rc);
    const bool found = rc == 0;
    const std::string oldList = found ? t.getDataPtr()->failureReason : "";

    const std::string list = gatherReasons(jobId, messages, [&] {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::updateWaitingStream(), Error in inserting failure reason for srcRcid = %d and "
                         "destRcid = %d. Rolling back the transaction",
                         srcRcId, destRcId);
    });

    // Unlike the full form, the list is written even when unchanged, and a missing row is not
    // inserted; the call still returns true and the gathered reasons stay stored.
    if (found) {
        rc = t.rowUpdate("failureReason = '%s'", list.c_str());
        if (rc != 0)
            return failed("update stream", rc);
        const JMJobStreams_t& row = *t.getDataPtr();
        m_event.DebugJob(3, kDbTag, jobId,
                         "[JMJobStreams] updated failure reason for <Copy/Stream> Source <%d/%d> Target <%d/%d> ---- "
                         "srcRCID [%d] destRCID [%d] srcRID [%d] destRID [%d] status [%d]",
                         row.srcCopyId, row.streamNum, row.destCopyId, row.destStreamNum, row.srcRcId, row.destRcId,
                         row.srcReservationId, row.destReservationId, row.status);
        if (list != oldList)
            JMFailureReasonUtils::deleteMessageStrings(jobId, oldList.c_str(), nullptr);
    }

    updateJobInfoTable(jobId, "lastStateChangeTime", "lastStateChangeTime = %lld", MDTime::getCurrentTimeInMSecs(),
                       zorbitId);
    return true;
}
