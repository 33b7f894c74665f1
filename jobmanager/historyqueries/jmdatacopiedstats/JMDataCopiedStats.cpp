// Data-copied statistics of a job's copies: the rows' readers and writers.
#include "jobmanager/historyqueries/jmdatacopiedstats/JMDataCopiedStats.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMUpdateDataCopiedStats.h"
#include "Db/Tbl/JMDataCopiedStatsTable.h"
#include "Db/Tbl/archGroupCopy.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JMMessageFields.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/strings/KmString.h"

#include <cstdio>
#include <cstring>

namespace {

// Every method here returns one of these two codes: kStored when the row was written or nothing
// needed writing, kCopyFailed when a database step failed.
constexpr int kStored = 2;
constexpr int kCopyFailed = 1;
// failureReason holds 256 characters and its terminator.
constexpr size_t kFailureListMax = 256;
// A list built here stays below the column's width.
constexpr size_t kBuiltListMax = 255;

// A list that does not fit the column is cut after its last whole id, so a
// cut never leaves part of an id that would name another message.
std::string fitFailureList(std::string list)
{
    // Example: for a 300-character list whose 256th character falls inside an id, the resize keeps
    // 256 characters and the rfind then cuts back to just after the last comma. A list with no
    // comma in its first 256 characters stays at 256.
    if (list.size() <= kFailureListMax)
        return list;
    list.resize(kFailureListMax);
    const size_t comma = list.rfind(',');
    if (comma != std::string::npos)
        list.resize(comma + 1);
    return list;
}

// The copy entity of an ArchCopyInfo field, or null.
const WXMessageBase* copyEntity(const JobManager::ArchCopyInfo& info, int field) { return info.findMessage(field); }

// A missing entity gives 0, and a zero id decides which WHERE form updateDataProcessed uses
// further on.
int copyIdOf(const WXMessageBase* entity) { return entity ? static_cast<int>(jmNumberField(*entity, 1)) : 0; }

// Builds an entity that carries only the id in field 1, so a bare copy id can travel in an
// ArchCopyInfo.
KmEntities::StoragePolicyCopyEntity copyEntityWithId(int copyId)
{
    KmEntities::StoragePolicyCopyEntity entity;
    entity.setInt64(1, copyId);
    return entity;
}

} // namespace

// Reads the destination copy (field 1), the source copy (field 4), the media usage time (3), the
// bytes moved (2), the data to copy (5) and the failure list (7). It then updates the matching row
// or inserts a new one, all inside a transaction of its own. Field 3 is narrowed to int before it
// is widened to long.
int JMDataCopiedStats::updateDataProcessed(JobManager::ArchCopyInfo& copy, long long jobId, unsigned long zorbitId)
{
    const WXMessageBase* destination = copyEntity(copy, 1);
    int copyId = copyIdOf(destination);
    const int srcCopyId = copyIdOf(copyEntity(copy, 4));
    const long mediaUsageTime = static_cast<long>(static_cast<int>(jmNumberField(copy, 3)));
    const long long bytesXferred = jmNumberField(copy, 2);
    const long long dataToCopy = jmNumberField(copy, 5);
    // The list is cut to fit before either branch uses it, so the update and the insert store the
    // same text.
    const std::string failure = fitFailureList(copy.getString(7));

    // The name is looked up before the id is mapped.
    std::string copyName;
    // The name is used only when a row is inserted. It comes from the entity's string field 2,
    // else from a lookup by id, else it is "Unavailable".
    if (destination != nullptr && destination->fieldType(2) == WXFieldType::String) {
        copyName = destination->getString(2);
    } else if (copyId != 0) {
        char name[1024] = {};
        copyName = getArchGroupCopyName(copyId, name, nullptr, nullptr);
    } else {
        copyName = "Unavailable";
    }
    // Called only for a nonzero id; the WHERE clause and the inserted row use copyId as it stands
    // after this call.
    if (copyId != 0)
        fixCopyIDForGACP(jobId, archGroupId, copyId);

    // The read and the write that follows are one unit behind the writer
    // lock: the table has no key, so two callers that both found no row would
    // otherwise both insert one for the same copy.
    DBtran tran(false);
    int rc = tran.startTran();
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId, "Failed to getOneRow() from JMDataCopiedToStatsTable. Error [%d] = [%s]",
                         rc, error.c_str());
        return kCopyFailed;
    }

    JMDataCopiedStatsTable table(&tran);
    // Example: copyId 5 with srcCopyId 0 takes the third form and matches only the destination.
    // With both ids 0, the third form looks for archGrpCopyId = 0.
    if (copyId != 0 && srcCopyId != 0)
        table.setWhere("jobId =%ld and zorbitId =%ld and archGrpCopyId = %ld and srcCopyId =%ld", low32(jobId),
                       static_cast<long>(zorbitId), static_cast<long>(copyId), static_cast<long>(srcCopyId));
    else if (srcCopyId != 0)
        table.setWhere("jobId =%ld and zorbitId =%ld and srcCopyId =%ld", low32(jobId), static_cast<long>(zorbitId),
                       static_cast<long>(srcCopyId));
    else
        table.setWhere("jobId =%ld and zorbitId =%ld and archGrpCopyId =%ld", low32(jobId),
                       static_cast<long>(zorbitId), static_cast<long>(copyId));

    // A return of 0 means a matching row was read into the table object, which sends the update
    // branch; DB_NO_DATA sends the insert branch.
    rc = getOneRow(&table, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId, "Failed to getOneRow() from JMDataCopiedToStatsTable. Error [%d] = [%s]",
                         rc, error.c_str());
        tran.rollbackTran();
        return kCopyFailed;
    }

    if (rc == 0) {
        const std::string escaped = kmdb::escapeSqlText(failure);
        int updated;
        // The branches are checked in this order. Example: a media usage time of 0, 500 bytes and
        // the list "7," take the third branch, so only BytesXferred is written and the list is not
        // stored.
        if (mediaUsageTime != 0 && bytesXferred != 0 && !failure.empty()) {
            updated = table.rowUpdate("mediaUsageTime = %ld, BytesXferred = %lld, failureReason = '%s'",
                                      mediaUsageTime, bytesXferred, escaped.c_str());
        } else if (mediaUsageTime != 0 && bytesXferred != 0) {
            updated = table.rowUpdate("mediaUsageTime = %ld, BytesXferred = %lld", mediaUsageTime, bytesXferred);
        } else if (bytesXferred != 0) {
            updated = table.rowUpdate("BytesXferred = %lld", bytesXferred);
        } else if (!failure.empty()) {
            // The list being replaced names messages nothing else refers to.
            const std::string current = table.getDataPtr()->failureReason;
            JMFailureReasonUtils::deleteMessageStrings(jobId, current.c_str(), nullptr);
            updated = table.rowUpdate("failureReason = '%s'", escaped.c_str());
        } else {
            // With nothing to change, the rollback only ends the transaction opened for the read,
            // and the call still counts as stored.
            tran.rollbackTran();
            return kStored;
        }
        if (updated != 0) {
            const std::string error = DBtable::getErrorStr(updated);
            m_event.DebugJob(kDbTag, jobId,
                             "Failed to update [mediaUsageTime and BytesXferred] in table JMDataCopiedStatsTable. "
                             "Error [%d] = [%s]",
                             updated, error.c_str());
            tran.rollbackTran();
            return kCopyFailed;
        }
    } else {
        JMDataCopiedStatsTable_t* row = table.getDataPtr();
        row->jobId = static_cast<int>(jobId);
        row->archGrpCopyID = copyId;
        row->BytesXferred = bytesXferred;
        row->mediaUsageTime = static_cast<int>(mediaUsageTime);
        row->zorbitId = static_cast<int>(zorbitId);
        // copyName is a heap array held by the row: the old one is freed before the copy is made,
        // and the copy includes the terminator.
        delete[] row->copyName;
        row->copyName = new char[copyName.size() + 1];
        std::memcpy(row->copyName, copyName.c_str(), copyName.size() + 1);
        row->srcCopyId = srcCopyId;
        row->dataToCopy = dataToCopy;
        row->muxFactor = 0;
        row->destCombinedStreams = 0;
        // The copy is bounded by the field's size; the list already fits, since fitFailureList cut
        // it to 256 characters.
        kmstrcpy(row->failureReason, failure.c_str(), sizeof row->failureReason);
        const int inserted = table.rowInsert(false);
        if (inserted != 0) {
            const std::string error = DBtable::getErrorStr(inserted);
            m_event.DebugJob(kDbTag, jobId, "Failed to insert a database row in table [%s], Error [%s].",
                             "JMDataCopiedStatsTable", error.c_str());
            tran.rollbackTran();
            return kCopyFailed;
        }
    }

    // The commit's own result decides the outcome, and no rollback follows a failed commit.
    rc = tran.commitTran(false);
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId, "Failed to commit the statistics of copy [%d] in table "
                         "JMDataCopiedStatsTable. Error [%d] = [%s]", copyId, rc, error.c_str());
        return kCopyFailed;
    }
    return kStored;
}

// Stores each message through insertFailureReason and collects the returned ids into one list for
// the copy. For opType 31 or 106, the source id moves into the destination slot and the source is
// cleared, so the row is then matched by archGrpCopyId alone.
int JMDataCopiedStats::updateFailureReason(std::list<EvMessageContainer>& messages, long long jobId, int srcCopyId,
                                           int copyId, KMOpType opType, int phaseNumber, int agentType,
                                           unsigned long zorbitId)
{
    JMFailureReasonUtils::_tagFailureReasonKBHelper context;
    context.clientVersion = 0;
    context.opType = static_cast<int>(opType);
    context.phaseNumber = phaseNumber;
    context.Ovu = agentType;
    if (static_cast<int>(opType) == 31 || static_cast<int>(opType) == 106) {
        copyId = srcCopyId;
        srcCopyId = 0;
    }

    std::string list;
    for (EvMessageContainer& message : messages) {
        const int id = JMFailureReasonUtils::insertFailureReason(jobId, context, &message, nullptr, nullptr);
        if (id < 0) {
            // Nothing was stored: an id of -1 would name no message.
            m_event.DebugJob(kDbTag, jobId,
                             "Failed to store failure reason [%d] of copy [%d]; it is left out of the copy's list.",
                             message.GetMessageID(), copyId);
            continue;
        }
        char item[16];
        std::snprintf(item, sizeof item, "%d,", id);
        // Example: with a 250-character list, the item "12345," would make 256, which is over 255.
        // The strings of that just-stored message are deleted, and the loop stops, leaving any
        // remaining messages unstored.
        if (list.size() + std::strlen(item) > kBuiltListMax) {
            JMFailureReasonUtils::deleteMessageStrings(jobId, item, nullptr);
            break;
        }
        // Each id goes to the front, so the newest comes first: ids 4 and then 9 give "9,4,".
        list.insert(0, item);
    }

    // The ArchCopyInfo carries only the two copy ids and the list; fields 2, 3 and 5 are never
    // set.
    JobManager::ArchCopyInfo info;
    info.setMessage(4, copyEntityWithId(srcCopyId));
    info.setMessage(1, copyEntityWithId(copyId));
    info.setString(7, list);
    return updateDataProcessed(info, jobId, zorbitId);
}

// This is the single-message form: a message that was not stored leaves an empty list, which is
// still passed on to updateDataProcessed.
int JMDataCopiedStats::updateFailureReason(EvMessageContainer& message, long long jobId, int srcCopyId, int copyId,
                                           KMOpType opType, int phaseNumber, int agentType, unsigned long zorbitId)
{
    JMFailureReasonUtils::_tagFailureReasonKBHelper context;
    context.clientVersion = 0;
    context.opType = static_cast<int>(opType);
    context.phaseNumber = phaseNumber;
    context.Ovu = agentType;
    if (static_cast<int>(opType) == 31 || static_cast<int>(opType) == 106) {
        copyId = srcCopyId;
        srcCopyId = 0;
    }

    std::string list;
    const int id = JMFailureReasonUtils::insertFailureReason(jobId, context, &message, nullptr, nullptr);
    if (id < 0) {
        m_event.DebugJob(kDbTag, jobId,
                         "Failed to store failure reason [%d] of copy [%d]; it is left out of the copy's list.",
                         message.GetMessageID(), copyId);
    } else {
        char item[16];
        std::snprintf(item, sizeof item, "%d,", id);
        list = item;
    }

    JobManager::ArchCopyInfo info;
    info.setMessage(4, copyEntityWithId(srcCopyId));
    info.setMessage(1, copyEntityWithId(copyId));
    info.setString(7, list);
    return updateDataProcessed(info, jobId, zorbitId);
}

// Passing zero ids makes the callee take its broad form, which clears the list of every copy of
// the job in that zorbit.
int JMDataCopiedStats::clearFailureReason(long long jobId, unsigned long zorbitId)
{
    return clearFailureReason(jobId, 0, 0, zorbitId);
}

int JMDataCopiedStats::clearFailureReason(long long jobId, int srcCopyId, int copyId, unsigned long zorbitId)
{
    if (copyId != 0)
        fixCopyIDForGACP(jobId, archGroupId, copyId);
    JMDataCopiedStatsTable table(nullptr);
    // When either id is zero the else form applies, so every row of the job in that zorbit is
    // cleared, not one copy only.
    if (srcCopyId != 0 && copyId != 0)
        table.setWhere("jobId = %ld and zorbitId = %ld and archGrpCopyId=%d And srcCopyId=%d", low32(jobId),
                       static_cast<long>(zorbitId), copyId, srcCopyId);
    else
        table.setWhere("jobId =%ld and zorbitId =%ld", low32(jobId), static_cast<long>(zorbitId));
    const int rc = table.rowUpdate("failureReason=''");
    if (rc == 0 || rc == DB_NO_DATA)
        return kStored;
    const std::string error = DBtable::getErrorStr(rc);
    m_event.DebugJob("clearFailureReason", jobId,
                     "Failed to update failure reason in jmdatacopiedStatsTable. RetCode[%d] ErrorString[%s]", rc,
                     error.c_str());
    return kCopyFailed;
}

// Clears each reservation of each reader with a fixed zorbitId of 2. The results of the individual
// calls are dropped, and kStored is always returned.
int JMDataCopiedStats::clearFailureReason(long long jobId, std::map<int, AMStreamReaderInfo>& readers)
{
    for (const auto& reader : readers)
        for (const auto& reservation : reader.second.copyReservations)
            clearFailureReason(jobId, reader.second.srcCopyId, reservation.first, 2);
    return kStored;
}

// Each row is turned back into the field layout that updateDataProcessed reads; a null copyName
// becomes an empty string.
int JMDataCopiedStats::getArchiveDataProcessed(std::vector<JobManager::ArchCopyInfo>& copies, long long jobId,
                                               unsigned long zorbitId)
{
    copies.clear();
    JMDataCopiedStatsTable table(nullptr);
    table.setWhere("jobId = %ld AND zorbitId = %ld", low32(jobId), static_cast<long>(zorbitId));
    const int rc = kmdb::forEachRow(table, [&](const JMDataCopiedStatsTable_t& row) {
        JobManager::ArchCopyInfo info;
        KmEntities::StoragePolicyCopyEntity destination = copyEntityWithId(row.archGrpCopyID);
        destination.setString(2, row.copyName ? row.copyName : "");
        info.setMessage(1, destination);
        info.setMessage(4, copyEntityWithId(row.srcCopyId));
        info.setInt64(5, row.dataToCopy);
        info.setInt64(2, row.BytesXferred);
        info.setInt64(3, row.mediaUsageTime);
        info.setString(7, row.failureReason);
        copies.push_back(info);
    });
    // DB_NO_DATA marks a read that ran to its end, an empty result included. Any other code is a
    // failure, and copies may then still hold the rows read before the error.
    if (rc != DB_NO_DATA) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob("KMManageDBForJM::getArchiveDataProcessed()", 0,
                         "Database error encountered when fetching from cursor [JMDataCopiedStatsTable], Error = [%s].",
                         error.c_str());
        return kCopyFailed;
    }
    return kStored;
}

// Passes the job id, cut to int, and the text to the procedure; failure comes either from the
// call's database code or from the errorCode the procedure returns.
int JMDataCopiedStats::addDataProcessed(long long jobId, std::string text, unsigned long zorbitId)
{
    JMUpdateDataCopiedStats procedure(nullptr);
    procedure.setValues(static_cast<int>(jobId), text);
    const int rc = getOneRow(&procedure, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob("addDataProcessed", jobId,
                         "Failed to execute JMUpdateDataCopiedStats sp. ErrorCode[%d], ErrorString[%s]", rc,
                         error.c_str());
        return kCopyFailed;
    }
    // The procedure's errorCode is checked only when the call returned a row.
    if (rc == 0 && procedure.getDataPtr()->errorCode != 0) {
        m_event.DebugJob("addDataProcessed", jobId, "JMUpdateDataCopiedStats returned errorCode[%d]",
                         procedure.getDataPtr()->errorCode);
        return kCopyFailed;
    }
    return kStored;
}
