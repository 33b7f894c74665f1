// The per-job storage-policy cache and the copy lookups of auxiliary-copy work.
#include "jobmanager/KMManageDBForJM.h"

#include "Db/KMDBRows.h"
#include "Db/Proc/JMGetSkipCatalogParams.h"
#include "Db/Proc/archAuxCopyJobAppSizeCalc.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMJobOptions.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "platform/db/DBtable.h"
#include "platform/strings/KmString.h"
#include "platform/task/EvTask.h"

#include <cstdio>
#include <string>

namespace {

// The attribute id of every cached storage-policy row in JMJobOptions; the clean-up deletes rows
// by this id alone.
constexpr int kCacheAttribute = 48;
constexpr int kLREPOfflineSeedingAttribute = 43;
constexpr int kSkipAuxCopyTableAttribute = 56;
constexpr int kDelayedCatalogueSubOpType = 96;
constexpr unsigned long long kGranularDataAgingOption = 1157719732ULL;

// The job column holds the low 32 bits of the job id; compare those, so that
// a job id past 2^31 still finds its rows.
long long storedJobId(long long jobId) { return static_cast<int>(jobId); }

// The cache entry's key in a zero-filled buffer of the name column's width
// (64 characters and the terminator; the longest key is 58).
struct CacheKey {
    // 64 characters plus the terminator. snprintf cuts a longer key short and always terminates
    // it.
    char text[65] = {};
    CacheKey(KMOpType opType, KMBkpLevel level, int kind)
    {
        // For example, opType 1, level 2 and kind 0 give "CachedStoragePolicyFor:1:2:0".
        std::snprintf(text, sizeof text, "CachedStoragePolicyFor:%d:%d:%d", static_cast<int>(opType),
                      static_cast<int>(level), kind);
    }
};

void whereCacheEntry(JMJobOptions& options, long long jobId, const CacheKey& key)
{
    // The key is placed between quotes unescaped. It only ever holds the fixed prefix, digits,
    // minus signs and colons, so it stays one value.
    options.setWhere("jobId = %lld AND zorbitId = %d AND attributeId = %ld AND attributeName = '%s'",
                     storedJobId(jobId), JMAppMgr::getDefaultZorbitID(), static_cast<long>(kCacheAttribute),
                     key.text);
}

void logCacheReadFailure(EvEvent& event, long long jobId, const CacheKey& key, int rc)
{
    const std::string error = DBtable::getErrorStr(rc);
    event.DebugJob(kDbTag, jobId,
                   "Failed to read from table [JMJobOptions] to check if cached storage policy property [%s] exists or "
                   "not. Error [%d-%s].",
                   key.text, rc, error.c_str());
}

}  // namespace

// Gives the same text that the cache rows store as attributeName, so callers can name an entry
// without reading it.
std::string KMManageDBForJM::getCachedStoragePolicyOptionName(KMOpType opType, KMBkpLevel level, int kind)
{
    return CacheKey(opType, level, kind).text;
}

// archGroupId is written only on a hit. A miss and a read error both return false, and only the
// error is logged.
bool KMManageDBForJM::getArchGroupIdForJob(long long jobId, KMOpType opType, KMBkpLevel level, int kind,
                                           int& archGroupId, DBtran* tran)
{
    const CacheKey key(opType, level, kind);
    JMJobOptions options(tran);
    whereCacheEntry(options, jobId, key);
    const int rc = getOneRow(&options, false, -1, 0);
    if (rc == 0) {
        archGroupId = static_cast<int>(options.getDataPtr()->attributeValueInt);
        return true;
    }
    if (rc != DB_NO_DATA)
        logCacheReadFailure(m_event, jobId, key, rc);
    return false;
}

bool KMManageDBForJM::saveArchGroupIdForJob(long long jobId, KMOpType opType, KMBkpLevel level, int kind,
                                            int archGroupId, DBtran* tran)
{
    // Two writers of one new key may both insert; a reader then takes the
    // first row by id.
    const CacheKey key(opType, level, kind);
    JMJobOptions options(tran);
    whereCacheEntry(options, jobId, key);
    int rc = getOneRow(&options, false, -1, 0);
    if (rc == DB_NO_DATA) {
        JMJobOptions_t* row = options.getDataPtr();
        // Stores the same low 32 bits that storedJobId compares, so the reads above find this row
        // again.
        row->jobId = static_cast<int>(jobId);
        row->zorbitId = JMAppMgr::getDefaultZorbitID();
        row->attributeId = kCacheAttribute;
        // Copies at most 64 characters and the terminator, the width the key buffer was built for.
        kmstrcpy(row->attributeName, key.text, 64 + 1);
        row->attributeValueInt = archGroupId;
        rc = options.rowInsert(true);
        if (rc != 0) {
            const std::string error = DBtable::getErrorStr(rc);
            m_event.DebugJob(kDbTag, jobId,
                             "Failed to insert row to table [JMJobOptions] with cached storage policy property [%s] "
                             "value [%d]. Error [%d-%s].",
                             key.text, archGroupId, rc, error.c_str());
            return false;
        }
        return true;
    }
    if (rc == 0) {
        // The update uses the same filter again, so it rewrites every row of this key, including
        // any duplicates left by two racing inserts.
        whereCacheEntry(options, jobId, key);
        rc = options.rowUpdate("attributeValueInt = %d", archGroupId);
        if (rc != 0) {
            const std::string error = DBtable::getErrorStr(rc);
            m_event.DebugJob(kDbTag, jobId,
                             "Failed to update table [JMJobOptions] with cached storage policy property [%s] value "
                             "[%d]. Error [%d-%s].",
                             key.text, archGroupId, rc, error.c_str());
            return false;
        }
        return true;
    }
    // Any other read code stops the save without writing.
    logCacheReadFailure(m_event, jobId, key, rc);
    return false;
}

bool KMManageDBForJM::cleanupStoragePolicyCache(long long jobId, DBtran* tran)
{
    // Deletes every cached entry of the job under the default zorbit at once, whatever its op
    // type, level or kind.
    if (!deleteJobOptions(JMAppMgr::getDefaultZorbitID(), jobId, kCacheAttribute, tran)) {
        m_event.DebugJob(kDbTag, jobId, "Failed to delete rows from table [JMJobOptions] to clean up cached storage policies.");
        return false;
    }
    return true;
}

// Appends a comma-separated list of policy names to names, which is not cleared first. copyId 0
// takes the destination copies of every copy in archGroupId; a non-zero copyId takes only that
// copy's. Finding no rows still returns true, with names unchanged.
bool KMManageDBForJM::getGACPnameforauxjob(std::string& names, int archGroupId, int copyId)
{
    ArchGroup policy(nullptr);
    policy.setIsolationType(4);
    if (copyId != 0)
        policy.setWhere("defaultCopy in (select destMediaCopyId from archGroupCopy where archGroupId = %d and id = %d "
                        "and destMediaCopyId <> 0)",
                        archGroupId, copyId);
    else
        policy.setWhere("defaultCopy in (select destMediaCopyId from archGroupCopy where archGroupId = %d and "
                        "destMediaCopyId <> 0 ) ",
                        archGroupId);
    int rows = 0;
    const int rc = kmdb::forEachRow(policy, [&](const ArchGroup_t& row) {
        names += row.name;
        names += ", ";
        ++rows;
    });
    // DB_NO_DATA marks the normal end of the rows; any other code is a failure, and names may
    // already hold part of the list.
    if (rc != DB_NO_DATA) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob("KMManageDBForJM::getGACPnameforauxjob()", 0,
                         "Database error encountered when opening cursor [ArchGroupTable], Error = [%s].",
                         error.c_str());
        return false;
    }
    // Removes only the trailing ", ", for example "A, B, " becomes "A, B". Text the caller passed
    // in is kept when no rows were added.
    if (rows > 0 && names.size() > 2)
        names.erase(names.size() - 2);
    return true;
}

bool KMManageDBForJM::fixCopyIDForGACP(long long jobId, int archGroupId, int& copyId)
{
    ArchGroupCopy copy(nullptr);
    copy.setIsolationType(4);
    // Matches either the copy with this id, or a copy with extendedFlags bit 2 set whose
    // destMediaCopyId equals it. Only the first row read is used.
    copy.setWhere("archGroupId = %d AND ((id = %d) OR (extendedFlags & %d = %d AND destMediaCopyId = %d))",
                  archGroupId, copyId, 2, 2, copyId);
    const int rc = getOneRow(&copy, false, -1, 0);
    // copyId is left unchanged on any failure, including when no copy matches.
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId, "Failed to fix copyId for GACP. Error [%d - %s].", rc, error.c_str());
        return false;
    }
    m_event.DebugJob(5, kDbTag, jobId, "Got mapped copyId [%d] for input copyId [%d].", copy.getDataPtr()->id,
                     copyId);
    copyId = copy.getDataPtr()->id;
    return true;
}

int KMManageDBForJM::getAuxAppSize(long long jobId, unsigned long zorbitId, int attemptStart,
                                   long long& attemptAppSize, long long& jobAppSize, DBtran* tran)
{
    ArchAuxCopyJobAppSizeCalc proc(tran);
    // attemptAppSize is both an input to the procedure and an output, so its value on entry
    // matters.
    proc.setValues(static_cast<int>(jobId), static_cast<int>(zorbitId), attemptStart, attemptAppSize);
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc == DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId,
                         "KMManageDBForJM::getAuxAppSize(), returned no rows for attemptStart[%d], attemptAppSize[%lld]",
                         attemptStart, attemptAppSize);
        // DB_NO_DATA is handed back as is and leaves both sizes unchanged.
        return rc;
    }
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::getAuxAppSize(), Failed on getOneRow call, Error [%d], [%s].",
                         rc, error.c_str());
        return rc;
    }
    const ArchAuxCopyJobAppSizeCalc_t* row = proc.getDataPtr();
    // A non-zero procedure result is returned as is, without touching either size.
    if (row->o_retVal != 0)
        return row->o_retVal;
    attemptAppSize = row->o_attemptUnCompSize;
    jobAppSize = row->o_jobUnCompSize;
    return 0;
}

// The third argument is ignored. Returns true only when a JMBkpStats row that acted on jobToCheck
// has one of the listed statuses and its job has the delayed-catalogue sub-op type. A read error
// also gives false, only logged.
bool KMManageDBForJM::isJobDelayedCatalogued(long long jobId, long long jobToCheck, unsigned long)
{
    // The EXISTS names JMBkpStats bare: the outer read must not alias it.
    JMBkpStats stats(nullptr);
    stats.setIsolationType(4);
    stats.setWhere("jobIdActedOn = %lld AND status IN(%d, %d, %d) AND EXISTS(SELECT 1 FROM JMJobStats WHERE "
                   "JMJobStats.jobId = JMBkpStats.jobId AND JMJobStats.zorbitId = JMBkpStats.zorbitId AND subOpType = %d)",
                   storedJobId(jobToCheck), 1, 3, 14, kDelayedCatalogueSubOpType);
    const int rc = getOneRow(&stats, false, -1, 0);
    if (rc == 0) {
        m_event.DebugJob(5, kDbTag, jobId, "Job [%lld] has been delayed catalogued.", jobToCheck);
        return true;
    }
    if (rc != DB_NO_DATA) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId, "Failed to check if job [%lld] is catalogued or not. Error [%d-%s]", jobToCheck,
                         rc, error.c_str());
    }
    return false;
}

bool KMManageDBForJM::getSkipCatalogParams(long long jobId, int selector, KMBkpLevel level,
                                           SnapJobQueryType queryType, long long& snapJobId, int& snapRefTime,
                                           KMBkpLevel& snapLevel, unsigned long zorbitId, int* snapJobEndTime,
                                           int* validInSnapCopy)
{
    JMGetSkipCatalogParams proc(nullptr);
    proc.setValues(static_cast<int>(jobId), selector, static_cast<int>(level), static_cast<int>(zorbitId),
                   static_cast<int>(queryType));
    const int rc = getOneRow(&proc, false, -1, 0);
    // No matching row is a plain false without a log line; the outputs are written only on
    // success.
    if (rc == DB_NO_DATA)
        return false;
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId, "Failed to get skip catalog params job with query type [%d]. Error [%d-%s]",
                         static_cast<int>(queryType), rc, error.c_str());
        return false;
    }
    const JMGetSkipCatalogParams_t* row = proc.getDataPtr();
    snapJobId = row->outSnapJobId;
    snapRefTime = row->outSnapRefTime;
    snapLevel = static_cast<KMBkpLevel>(row->outSnapBkpLevel);
    // The two trailing outputs are optional; a null pointer skips that value.
    if (snapJobEndTime)
        *snapJobEndTime = row->outSnapJobEndTime;
    if (validInSnapCopy)
        *validInSnapCopy = row->outIsJobValidInSnapCopy;
    return true;
}

bool KMManageDBForJM::IsGranularArchPrune(long long jobId)
{
    EvAdmTask task(static_cast<unsigned long long>(jobId), 0, nullptr);
    bool granular = false;
    // If the option cannot be read, granular stays false, so the job is treated as not granular.
    if (task.getOptionBool(kGranularDataAgingOption, granular) != 0)
        m_event.DebugJob(kDbTag, jobId, "Failed to check DATAAGINGOPTION_IS_GRANULAR option.");
    return granular;
}

bool KMManageDBForJM::isLREPOfflineDataSeedingBackup(long long jobId, unsigned long zorbitId, DBtran* tran)
{
    long long value = 0;
    // The return code is ignored; value starts at 0, so the answer is true only when a non-zero
    // value is stored into it.
    getJobOptions(zorbitId, jobId, kLREPOfflineSeedingAttribute, &value, nullptr, tran);
    return value != 0;
}

bool KMManageDBForJM::ShouldUpdateAuxCopyTable(long long jobId, unsigned long zorbitId, DBtran* tran)
{
    long long value = 0;
    getJobOptions(zorbitId, jobId, kSkipAuxCopyTableAttribute, &value, nullptr, tran);
    // value starts at 0, so unless a positive value is stored, the answer is true and the table is
    // updated.
    return value <= 0;
}
