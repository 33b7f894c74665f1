// Archive files of a job and of a backup cycle, the source volumes read by an
// administrative job, the forever shares of the distributed file shares and
// the auxiliary-copy chunk population interval.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JMTypeValues.h"

#include "Db/KMDBRows.h"
#include "Db/KMDBWrapperInstances.h"
#include "Db/Proc/JMCheckSpoolCopyJob.h"
#include "Db/Proc/JMGetHEXFSForeverShareClientIdListForAuxCopy.h"
#include "Db/Tbl/APP_HEXFSExportProps.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMMisc.h"
#include "Db/Tbl/archFile.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/ReadTran.h"
#include "platform/db/DBtable.h"
#include "platform/mm/MMConfigsDB.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// Item type under which saveSourceVolumesReadByAdminJob both looks up and inserts JMMisc rows, so
// the duplicate check and the inserts see the same rows.
constexpr int kSourceVolumeItem = 13;
// Fixed zorbit used for the archFile lookup in IsAFileValidInCurrentCycle and for every
// source-volume row, whatever zorbit the caller is working in.
constexpr int kArchiveLocalZorbit = 2;
// Status bit tested in both forever-share readers: a row with this bit set is left out of the
// client and share lists. For example, status 12 has it and is skipped, while status 4 is kept.
constexpr int kShareSkipped = 8;
// Bit that SetHEXFSRefreshExportflag ORs into a share's status; the OR leaves every other status
// bit as it was.
constexpr int kShareRefreshExport = 4;
// Minutes returned by getAuxCopyChunkPopulateIntervalInMins when the config value cannot be read.
constexpr int kDefaultChunkPopulateMinutes = 45;

// The share ids as decimal numbers joined by commas, rebuilt from the
// caller's text; false when it holds anything but such ids.
bool decimalIdList(const std::string& text, std::string& ids)
{
    // ids is rebuilt from empty. On a false return it may still hold the ids accepted before the
    // bad item, and the only caller discards it then.
    ids.clear();
    size_t start = 0;
    // The loop runs while start <= size, so text ending in a comma gets one more, empty, item and
    // is rejected. For example, "12," fails, and so does empty text, because its single item is
    // empty.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        const size_t first = item.find_first_not_of(" \t");
        const size_t last = item.find_last_not_of(" \t");
        // Blanks and tabs around an item are trimmed, and an all-blank item becomes empty. For
        // example, " 12 " becomes "12" and "  " becomes "".
        item = first == std::string::npos ? "" : item.substr(first, last - first + 1);
        // Only plain digits pass, so signs, blanks inside an item and other characters all fail.
        // For example, "1 2" and "-3" are both rejected.
        if (item.empty() || item.find_first_not_of("0123456789") != std::string::npos)
            return false;
        // errno is cleared first so that an ERANGE reported by strtoull for too many digits can be
        // told apart from an error left over from earlier.
        errno = 0;
        const unsigned long long id = std::strtoull(item.c_str(), nullptr, 10);
        // The cap keeps every id within the range of a signed 32-bit int. So "2147483647" passes
        // and "2147483648" fails.
        if (errno != 0 || id > 2147483647ULL)
            return false;
        if (!ids.empty())
            ids += ",";
        // Writing the parsed value back drops leading zeros. For example, " 007 ,12" comes out as
        // "7,12".
        ids += std::to_string(id);
        // This step moves past the comma. On the last item end equals the size, so start becomes
        // size + 1 and the loop stops.
        start = end + 1;
    }
    return !ids.empty();
}

}  // namespace

// Two reads are made. The first takes the newest qualifying JMBkpStats row of the application and
// zorbit, by servEndDate, and its fullCycleNum. The second looks for any valid archive file of the
// application in a backup of that cycle. The return value is the database code: 0 when a file is
// found, DB_NO_DATA when either read finds nothing, or the error code.
int KMManageDBForJM::IsAFileValidInCurrentCycle(long long jobId, unsigned long appId, int zorbitId, bool& valid)
{
    // valid starts true and stays true when the first read finds nothing and when either read
    // fails. Callers must therefore check the return code before trusting valid.
    valid = true;
    JMBkpStats stats(nullptr);
    stats.setIsolationType(4);
    stats.setWhere("appId = %lu AND zorbitId = %d and status in (1,3,14)  and opType <> %d ", appId, zorbitId,
                   kMovedSnapOpType);
    stats.setOrderBy("servEndDate DESC");
    // With the descending order on servEndDate, TOP 1 picks the most recently ended backup that
    // matches.
    stats.setTop(1);
    int rc = getOneRow(&stats, false, -1, 0);
    if (rc == DB_NO_DATA)
        return rc;
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::IsAFileValidInCurrentCycle(), Failed on getOneRow call, Error [%d], [%s].",
                         rc, error.c_str());
        return rc;
    }
    const int cycle = stats.getDataPtr()->fullCycleNum;
    // A cycle number of 0 is treated as "no current cycle": valid becomes false and the method
    // returns success, without reading any archive file.
    if (cycle == 0) {
        valid = false;
        return 0;
    }
    // Whether one valid file of the application belongs to a backup of the
    // cycle: tested file by file (the set of every backup of the cycle is
    // never built), and no order, so the first match ends the read.
    ArchFile file(nullptr);
    file.setIsolationType(4);
    file.setWhere("appId = %d AND ZorbitId = %d AND isValid = 1 AND EXISTS (SELECT 1 FROM JMbkpstats WITH (NOLOCK) "
                  "WHERE JMbkpstats.jobid = archFile.jobid AND fullCycleNum = %d )",
                  static_cast<int>(appId), kArchiveLocalZorbit, cycle);
    // An empty order lets the database stop at any one matching file, since only existence matters
    // here.
    file.setOrderBy("");
    file.setTop(1);
    rc = getOneRow(&file, false, -1, 0);
    // When no valid file is found in the cycle, valid becomes false and the method returns
    // DB_NO_DATA, not 0.
    if (rc == DB_NO_DATA) {
        valid = false;
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::IsAFileValidInCurrentCycle(), No valid afiles in current cycle.");
        return rc;
    }
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::IsAFileValidInCurrentCycle(), Failed on getOneRow call, Error [%d], [%s].",
                         rc, error.c_str());
    }
    return rc;
}

// The stored procedure's cursor is converted to XML and unserialized into message. The return
// value reports only whether that read succeeded.
bool KMManageDBForJM::getValidAfsAndMasForJob(long long jobId, unsigned long zorbitId, KMOpType opType,
                                              JobManager::ValidAFsAndMasForJob& message)
{
    ArchGetValidAfilesForBkpJobSproc sproc("KMManageDBForJM::getValidAfsAndMasForJob", nullptr);
    const int type = static_cast<int>(opType);
    // The two flags come from the operation type. A snap job passes (1, 0), a moved-snap job
    // passes (0, 1), and any other type passes (0, 0). The raw type is passed as well.
    sproc.getCursor()->setValues(static_cast<int>(jobId), static_cast<int>(zorbitId), type == kSnapOpType ? 1 : 0,
                                 type == kMovedSnapOpType ? 1 : 0, type);
    std::string xml;
    const int rc = sproc.getXMLFromCursor(xml, nullptr, false, true);
    // unserialize runs even when the read failed, so message may be filled from empty or partial
    // XML. Callers must check the result.
    message.unserialize(xml);
    return rc == 0;
}

// A job counts as a spool copy only when no secondary sync vault exists and the low bit of the
// primary snap-spool value is set. A read error returns false, the same answer as "not a spool
// copy".
bool KMManageDBForJM::IsSpoolCopySnapJob(long long jobId, unsigned int zorbitId)
{
    JMCheckSpoolCopyJob proc(nullptr);
    proc.setValues(jobId, static_cast<int>(zorbitId));
    int primarySnapSpool = 0;
    int secondarySyncVault = 0;
    // Each row overwrites both values, so the last row returned decides. With no rows both stay 0
    // and the answer is false.
    const int rc = kmdb::forEachRow(proc, [&](const JMCheckSpoolCopyJob_t& row) {
        primarySnapSpool = row.o_isPrimarySnapSpool;
        secondarySyncVault = row.o_secondarySyncVaultExists;
    });
    // A completed row walk ends with DB_NO_DATA, so any other code means the read failed.
    if (rc != DB_NO_DATA) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId, "Error: Failed to check if it is spool copy. JMCheckSpoolCopyJob returned error [%d] = [%s].",
                         rc, error.c_str());
        return false;
    }
    // For example, primary 3 with secondary 0 gives true, primary 2 gives false because its low
    // bit is clear, and any nonzero secondary gives false.
    const bool spool = secondarySyncVault == 0 && (primarySnapSpool & 1) != 0;
    m_event.DebugJob(5, kDbTag, jobId, "Is spool copy returning [%s].", spool ? "true" : "false");
    return spool;
}

// An empty list returns false. Otherwise ids already stored for the job are removed from the
// caller's list, and each remaining id gets its own insert. Insert failures are only logged, so
// true is returned once the duplicate check succeeds. The third argument is not used.
bool KMManageDBForJM::saveSourceVolumesReadByAdminJob(long long jobId, std::list<int>& volumeIds, unsigned long)
{
    if (volumeIds.empty())
        return false;
    std::string joined;
    // For example, {5, 9} gives "5,9". The elements are ints, so the IN list holds only decimal
    // numbers.
    for (const int id : volumeIds)
        joined += (joined.empty() ? "" : ",") + std::to_string(id);

    // Read under the zorbit the items are written in, or every call would
    // miss its own rows and add them again.
    {
        JMMisc misc(nullptr);
        misc.setIsolationType(4);
        misc.setWhere("jobId = %d AND zorbitId = %ld AND itemType = %d AND intData IN (%s)", static_cast<int>(jobId),
                      static_cast<long>(kArchiveLocalZorbit), kSourceVolumeItem, joined.c_str());
        // std::list::remove drops every copy of a stored id. Ids not yet stored that appear twice
        // stay twice, and each copy gets its own insert.
        const int rc = kmdb::forEachRow(misc, [&](const JMMisc_t& row) { volumeIds.remove(row.intData); });
        if (rc != DB_NO_DATA) {
            const std::string error = DBtable::getErrorStr(rc);
            m_event.debug("KMManageDBForJM::saveSourceVolumesReadByAdminJob() failed for volumeId [%s]. Error [%d] = %s",
                          joined.c_str(), rc, error.c_str());
            return false;
        }
    }
    // After the removal, the caller's list holds only the ids this call tries to insert.
    for (const int volumeId : volumeIds) {
        JMMisc misc(nullptr);
        JMMisc_t* row = misc.getDataPtr();
        row->jobId = static_cast<int>(jobId);
        row->selfRefId = 0;
        row->itemType = kSourceVolumeItem;
        row->attribute = 0;
        row->intData = volumeId;
        row->data = new char[1]{'\0'};
        row->zorbitId = kArchiveLocalZorbit;
        // A failed insert is logged and the loop goes on with the next volume, so one bad id does
        // not stop the others.
        const int rc = misc.rowInsert(true);
        if (rc != 0) {
            const std::string error = DBtable::getErrorStr(rc);
            m_event.debug("KMManageDBForJM::saveSourceVolumesReadByAdminJob() failed for volumeId [%d]. Error [%d] = %s",
                          volumeId, rc, error.c_str());
        }
    }
    return true;
}

// Forever shares are matched by either the subclient or the backup set, and skipped shares are
// left out. clientIds and shareIds are filled in step, so the same index refers to the same share.
// On a read error the vectors may keep the rows collected before it.
bool KMManageDBForJM::getHEXFSForeverShareClientId(long long jobId, int subclientId, int backupSetId,
                                                   std::vector<int>& clientIds, std::vector<unsigned int>& shareIds,
                                                   DBtran* tran)
{
    clientIds.clear();
    shareIds.clear();
    // The read uses the caller's transaction when one is given. Otherwise it runs alone, as the
    // hint requests.
    const jm::ReadTran read(tran, DB_HINT_READ_ALONE);
    APP_HEXFSExportProps shares(read.get());
    shares.setWhere("(subclientId = %d OR backupsetId = %d) AND foreverShare = 1", subclientId, backupSetId);
    const int rc = kmdb::forEachRow(shares, [&](const APP_HEXFSExportProps_t& row) {
        if (row.status & kShareSkipped)
            return;
        clientIds.push_back(row.hexfsServerId);
        shareIds.push_back(static_cast<unsigned int>(row.id));
    });
    if (rc == DB_NO_DATA)
        return true;
    const std::string error = DBtable::getErrorStr(rc);
    m_event.DebugJob(kJobServerTag, jobId, "Error: Failed to get HEXFS forever Share client ID. ErrorCode [%d], ErrorStr [%s]",
                     rc, error.c_str());
    return false;
}

// shareIds must be a comma list of decimal ids. Anything else is logged with DB_BAD_INPUT and
// returns false without touching the database. Only rows that are forever shares get the refresh
// bit.
bool KMManageDBForJM::SetHEXFSRefreshExportflag(long long jobId, std::string shareIds, DBtran* tran)
{
    // The list lands in the statement: only decimal ids pass, rebuilt here.
    std::string ids;
    if (!decimalIdList(shareIds, ids)) {
        m_event.DebugJob(kJobServerTag, jobId,
                         "Error: Failed to Set HEXFS forever share refresh status for share ID list [%s]. ErrorCode [%d], "
                         "ErrorStr [%s]",
                         shareIds.c_str(), static_cast<int>(DB_BAD_INPUT), "not a list of share ids");
        return false;
    }
    const jm::ReadTran own(tran, DB_HINT_READ_ALONE);
    APP_HEXFSExportProps shares(own.get());
    shares.setWhere("id IN (%s) and foreverShare = 1", ids.c_str());
    // Because the bit is ORed in, repeating the call changes nothing more. For example, status 8
    // becomes 12, and 12 stays 12.
    const int rc = shares.rowUpdate("status = (status | %d)", kShareRefreshExport);
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kJobServerTag, jobId,
                         "Error: Failed to Set HEXFS forever share refresh status for share ID list [%s]. ErrorCode [%d], "
                         "ErrorStr [%s]",
                         ids.c_str(), rc, error.c_str());
        return false;
    }
    return true;
}

// The filtering matches getHEXFSForeverShareClientId, but rows come from a stored procedure keyed
// by zorbit and job, with 64-bit output vectors filled in step. On a read error the vectors may
// keep the rows collected before it.
bool KMManageDBForJM::getHEXFSForeverShareClientIdListForAuxCopy(long long jobId, int zorbitId,
                                                                 std::vector<long long>& clientIds,
                                                                 std::vector<long long>& shareIds, DBtran* tran)
{
    clientIds.clear();
    shareIds.clear();
    m_event.DebugJob(5, kDbTag, jobId, "Getting HEXFS forever share client ID list for aux copy job zorbitId [%d] jobId [%lld] .",
                     zorbitId, jobId);
    JMGetHEXFSForeverShareClientIdListForAuxCopy proc(tran);
    // jobId is narrowed to int for the procedure, and the zorbit comes first in its argument
    // order.
    proc.setValues(zorbitId, static_cast<int>(jobId));
    const int rc = kmdb::forEachRow(proc, [&](const JMGetHEXFSForeverShareClientIdListForAuxCopy_t& row) {
        if (row.status & kShareSkipped)
            return;
        clientIds.push_back(row.forEverShareClientId);
        shareIds.push_back(row.shareId);
    });
    if (rc == DB_NO_DATA)
        return true;
    const std::string error = DBtable::getErrorStr(rc);
    m_event.DebugJob(kDbTag, jobId,
                     "Error: Failed to get HEXFS forever share client ID list for aux copy job zorbitId [%d] jobId [%lld], "
                     "Error [%d] = [%s].",
                     zorbitId, jobId, rc, error.c_str());
    return false;
}

// The config lookup is made on every call, with no caching. A successful read returns the stored
// value as read, and any failure falls back to 45 minutes.
int KMManageDBForJM::getAuxCopyChunkPopulateIntervalInMins()
{
    MMDebug debug;
    MMConfigsDB configs(debug);
    int minutes = 0;
    const int rc = configs.getConfigParamValue("MMS2_CONFIG_AUXCOPY_CHUNK_POPULATE_INTERVAL_MINS", minutes, nullptr);
    if (rc != 0) {
        minutes = kDefaultChunkPopulateMinutes;
        m_event.Debug(kDbTag,
                      "Unable to get MM config [MMS2_CONFIG_AUXCOPY_CHUNK_POPULATE_INTERVAL_MINS], return code [%d]. "
                      "Defaulting to [%d] minutes.",
                      rc, kDefaultChunkPopulateMinutes);
    }
    return minutes;
}
