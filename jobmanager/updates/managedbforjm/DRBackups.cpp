// The DR backups of the central database: the job's status on its dump, the
// status of a phase attempt, the DR jobs past a phase, the media a job wrote
// and the metadata state of its dump.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMUpdateDRBackupStatus.h"
#include "Db/Proc/archVolumeByJob.h"
#include "Db/Tbl/JMAdminJobAttemptInfoTable.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/NBDRDiff.h"
#include "Db/Tbl/NBDRFull.h"
#include "jobmanager/JMLogTags.h"
#include "objmodel/MountPaths.h"
#include "platform/db/DBtable.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr long long kDiskMediaType = 10001;
constexpr int kDifferentialLevel = 4;

}  // namespace

// The method fails in two ways: the procedure call itself fails, or the row it returns carries a
// nonzero errorCode.
bool KMManageDBForJM::UpdateDRBackupStatus(unsigned long zorbitId, long long jobId, KMJobStatus status, DBtran* tran)
{
    JMUpdateDRBackupStatus proc(tran);
    // jobId, zorbitId and status are all narrowed to int for the procedure.
    proc.setValues(static_cast<int>(jobId), static_cast<int>(zorbitId), static_cast<int>(status));
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId,
                         "Error: Failed to update DR backup status[%d] with error. ErrorCode [%d] ErrorString [%s].",
                         static_cast<int>(status), rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    if (proc.getDataPtr()->errorCode != 0) {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::UpdateDRBackupStatus() Failed to update DR backup status[%d] with error [%d].",
                         static_cast<int>(status), proc.getDataPtr()->errorCode);
        return false;
    }
    m_event.DebugJob(3, kDbTag, jobId, "Successfully updated DR backup status as [%d]", static_cast<int>(status));
    return true;
}

// The first argument is not used. An attempt of 0 places no condition on the attempt number, so
// TOP 1 with a descending order returns the latest attempt. For example, with attempts 1, 2 and 3
// of the phase, attempt 3's status is returned.
bool KMManageDBForJM::getAdminJobPhaseAttemptInfoStatus(unsigned long long, long long jobId, int phase,
                                                        KMJobStatus& status, int attempt, DBtran* tran)
{
    JMAdminJobAttemptInfoTable t(tran);
    t.setWhere("jobId = %ld and phaseNum = %d", static_cast<long>(static_cast<int>(jobId)), phase);
    if (attempt != 0)
        t.setCatWhere(" AND ", " attemptNum = %d ", attempt);
    t.setTop(1);
    t.setOrderBy(" attemptNum DESC ");
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId,
                         "Error: Failed to phase status for phase [%d] and attempt [%d]. ErrorCode [%d] ErrorString "
                         "[%s].",
                         phase, attempt, rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // status is written only on success, and it is left unchanged on failure.
    status = static_cast<KMJobStatus>(t.getDataPtr()->status);
    m_event.DebugJob(3, kDbTag, jobId, "Phase status for phase [%d] and attempt [%d] is [%d].", phase, attempt,
                     t.getDataPtr()->status);
    return true;
}

// The unnamed int and transaction are not used, and the table is read with no transaction. The
// where text takes the time limit once and the phase twice. Matching ids are appended to jobIds,
// which is not cleared first.
bool KMManageDBForJM::getTXDRBackupWithPhaseCompleted(long long jobId, int, int phase, long startTimeLimit,
                                                      std::vector<long long>& jobIds, DBtran*)
{
    JMJobInfo t(nullptr);
    t.setWhere(drbackups::kPhaseCompletedWhere, static_cast<int>(startTimeLimit), phase, phase);
    // The ids go to the log only when it will be written.
    const bool listIds = m_event.getDebugLevel() > 2;
    std::string ids;
    const int rc = kmdb::forEachRow(t, [&](const JMJobInfo_t& row) {
        jobIds.push_back(row.jobId);
        if (listIds)
            ids += std::to_string(row.jobId) + ",";
    });
    // DB_NO_DATA marks a read that reached its end. Any other code is an error, and ids appended
    // before it stay in jobIds.
    if (rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId,
                         "Error : Failed to read JMJobInfo to get active DR backup jobs with phase [%d] completed. "
                         "Error [%d - %s].",
                         phase, rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    m_event.DebugJob(3, kDbTag, jobId, "DR backup jobs in File System phase are [%s]", ids.c_str());
    return true;
}

// All volume rows are collected inside the inner scope, so the procedure's cursor is gone before
// the mount path lookups start. Without a caller transaction the read is uncommitted.
void KMManageDBForJM::getMediasForTXDRJOb(long long jobId, std::string& media, bool skipDisk,
                                          std::vector<std::string>* mediaList, DBtran* tran)
{
    std::vector<VolumeCopyEl_t> volumes;
    {
        ArchVolumeByJob proc(tran);
        if (tran == nullptr)
            proc.setIsolationType(kReadUncommitted);
        proc.setValues(static_cast<int>(jobId), 2, 0, 1);
        // Each row is copied field by field into a VolumeCopyEl_t.
        const int rc = kmdb::forEachRow(proc, [&](const ArchVolumeByJob_t& row) {
            VolumeCopyEl_t v;
            v.archCopyId = row.o_archCopyId;
            v.volumeId = row.o_volumeId;
            v.volumeFlags = row.o_volumeFlags;
            v.mediaId = row.o_mediaId;
            v.uniqueId = row.o_uniqueId;
            v.barCode = row.o_barCode;
            v.mediaTypeId = row.o_mediaTypeId;
            v.mediaFlags = row.o_mediaFlags;
            volumes.push_back(std::move(v));
        });
        if (rc != DB_NO_DATA) {
            m_event.DebugJob(kDbTag, jobId, "Error retrieving chunk records for job [%lld]: [%s]", jobId,
                             DBtable::getErrorStr(rc).c_str());
            // On a read error, media and mediaList are left exactly as passed in.
            return;
        }
    }
    // Unlike the joined text, the list is deduplicated by exact equality.
    auto addToList = [&](const std::string& name) {
        if (std::find(mediaList->begin(), mediaList->end(), name) == mediaList->end())
            mediaList->push_back(name);
    };
    for (const VolumeCopyEl_t& v : volumes) {
        const bool disk = v.mediaTypeId == kDiskMediaType;
        // With skipDisk set, disk volumes are left out of both the text and the list.
        if (skipDisk && disk)
            continue;
        // A substring search: a barcode inside one already listed counts as listed.
        if (media.find(v.barCode) == std::string::npos) {
            if (!media.empty())
                media += ",";
            media += v.barCode;
        }
        // With no list given, only the comma-joined text is built.
        if (mediaList == nullptr)
            continue;
        // Non-disk media are listed by barcode. Disk volumes are listed by mount path name, and by
        // the raw mount path when that name is empty.
        if (!disk) {
            addToList(v.barCode);
            continue;
        }
        MMDebug debug;
        MMMountPathDB mountPaths(debug);
        MMMountPath_t info;
        // A failed lookup leaves this volume out of the list, but its barcode is already in the
        // text.
        if (mountPaths.getInfoByVolId(static_cast<int>(v.volumeId), info, nullptr) != 0) {
            m_event.DebugJob(kDbTag, jobId, "Could not fetch mountPath Information for voluneId[%lu], continue ...",
                             static_cast<unsigned long>(v.volumeId));
            continue;
        }
        std::string name;
        mountPaths.getMountPathName(info.mountPathId, name, nullptr);
        addToList(name.empty() ? std::string(info.mountPath) : name);
    }
}

// Level 4 reads the state from NBDRDiff, and any other level reads it from NBDRFull. Both are
// looked up by the job id narrowed to int.
bool KMManageDBForJM::getDRBackupMetaDataState(long long jobId, KMBkpLevel level, int& state)
{
    char where[128];
    std::snprintf(where, sizeof where, " jobId = %d ", static_cast<int>(jobId));
    const bool differential = level == kDifferentialLevel;
    int rc;
    int value = 0;
    if (differential) {
        NBDRDiff t(nullptr);
        t.setWhere("%s", where);
        rc = getOneRow(&t, false, -1, 0);
        value = t.getDataPtr()->state;
    } else {
        NBDRFull t(nullptr);
        t.setWhere("%s", where);
        rc = getOneRow(&t, false, -1, 0);
        value = t.getDataPtr()->state;
    }
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, differential
                                          ? "Error : Failed to read NBDRDiff to get meta data state. Error [%d - %s]."
                                          : "Error : Failed to read NBDRFull to get meta data state. Error [%d - %s].",
                         rc, DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // state is assigned only after a successful read, so a failure leaves the caller's value
    // unchanged.
    state = value;
    m_event.DebugJob(3, kDbTag, jobId, "DR state of DR backup jobs is [%X]", static_cast<unsigned int>(state));
    return true;
}
