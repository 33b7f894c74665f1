// The archive-index parameters of a backup or catalog job, index
// carry-forward and the index-copy question.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JMTypeValues.h"

#include "Db/Proc/JMShouldRunJobAsIndexCopyJob.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMBkpStats.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/ReadTran.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/Entities.h"
#include "platform/db/DBtable.h"
#include "platform/indexing/IndexingUtils.h"

#include <string>
#include <vector>

namespace {

// JMMisc item type read by isIndexCarryForward.
constexpr int kIndexCarryForwardItem = 41;
// Job-option attribute whose nonzero value sets the index-option field.
constexpr int kIndexOptionAttribute = 82;
// Caller name passed to getOneRowFromJMBkpStats, used only in the catalog branch of the moved-snap
// step.
constexpr const char* kCatalogCaller =
    "bool KMManageDBForJM::GetArchiveIndexParamXMLForCatalogJob(KMJobID, KMJobID, long unsigned int, "
    "JobManager::ArchiveIndexParam&, long unsigned int, DBtran*)";

// Fields of JobManager::ArchiveIndexParam (id, key).
enum Field {
    // Each enumerator indexes the row of kFieldIds holding its id and key pair. The enum and the
    // table must keep the same order and length, 18 entries each.
    kZorbit,
    kJob,
    kActedOn,
    kActedOnStart,
    kActedOnEnd,
    kStart,
    kToken,
    kSetGuid,
    kServers,
    kClient,
    kValidFiles,
    kSubclientGuid,
    kClientIdParam,
    kAgentType,
    kServerInfos,
    kIndexNumber,
    kIndexOption,
    kSpool
};
// Rows follow the Field order. For example, kSetGuid is enumerator 7, so it uses {8, 11}, and
// kSpool is enumerator 17, so it uses {33, 57}.
constexpr int kFieldIds[][2] = {{1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},
                                {7, 7},   {8, 11},  {9, 15},  {10, 16}, {11, 17}, {14, 23},
                                {15, 27}, {16, 28}, {19, 31}, {21, 33}, {28, 43}, {33, 57}};

// Looks up the id and key pair for f and stores a 64-bit value under it.
void setInt(JobManager::ArchiveIndexParam& param, Field f, long long value)
{
    param.setint64(kFieldIds[f][0], kFieldIds[f][1], value);
}

// Looks up the id and key pair for f and stores a string under it.
void setText(JobManager::ArchiveIndexParam& param, Field f, const std::string& value)
{
    param.setstring(kFieldIds[f][0], kFieldIds[f][1], value);
}

// What the two fillers differ in.
struct Variant {
    long long logJob;         // the job every log line names
    long long dataJob;        // whose type, times, files and acted-on job
    long long indexJob;       // whose id, token and job option
    // Cast to IDX_SERVER_TYPE for getIdxSrvrsForBkpSet: 0 for a backup job, 1 for a catalog job.
    int engineType;           // index servers listed
    // Selects the catalog log texts, the start-time lookup for a completed VM backup, and reading
    // the acted-on job from JMBkpStats rather than from JMBkpJobInfo.
    bool catalog;
};

}  // namespace

bool KMManageDBForJM::GetArchiveIndexParamXMLForJob(KMJobID jobId, unsigned long appId,
                                                    JobManager::ArchiveIndexParam& param, unsigned long zorbitId,
                                                    DBtran* tran)
{
    // For a plain backup, one job is logged, read and indexed.
    const Variant backup{jobId, jobId, jobId, 0, false};
    return fillArchiveIndexParam(&backup, appId, param, zorbitId, tran);
}

bool KMManageDBForJM::GetArchiveIndexParamXMLForCatalogJob(KMJobID vmJobId, KMJobID catalogJobId,
                                                           unsigned long appId, JobManager::ArchiveIndexParam& param,
                                                           unsigned long zorbitId, DBtran* tran)
{
    // For a catalog job, the VM backup job supplies type, times, files and acted-on job, while the
    // catalog job supplies the logged id, token and options.
    const Variant catalog{catalogJobId, vmJobId, catalogJobId, 1, true};
    return fillArchiveIndexParam(&catalog, appId, param, zorbitId, tran);
}

// The steps run in order: application, job type, start time, token, index servers, valid files,
// GUIDs, index-DB cache, the moved-snap times, server lists, then the index number and option. The
// first failing step returns false and leaves param partly filled.
bool KMManageDBForJM::fillArchiveIndexParam(const void* what, unsigned long appId,
                                            JobManager::ArchiveIndexParam& param, unsigned long zorbitId, DBtran* tran)
{
    // what must point to a Variant. Both public entry points pass the address of their own local
    // Variant.
    const Variant& v = *static_cast<const Variant*>(what);
    const int zorbit = static_cast<int>(zorbitId);
    // Never started: with no caller's transaction the reads run alone.
    const jm::ReadTran read(tran, DB_HINT_READ_ALONE);
    DBtran* reads = read.get();

    ApplicationId app(zorbitId, appId);
    // The application is resolved with the shared read. Its return value is not checked, and its
    // backup set, client and type are used below.
    app.getApplicationId(reads);

    KMOpType opType = static_cast<KMOpType>(0);
    if (!GetJobTypeForJobID(v.dataJob, opType, zorbit)) {
        if (v.catalog)
            m_event.DebugJob(kDbTag, v.logJob, "Failed to get job type for VM job id [%lld]", v.dataJob);
        else
            m_event.DebugJob(kDbTag, v.logJob, "Failed to get job type");
        return false;
    }
    long startTime = 0;
    // A catalog job takes the start time of the completed VM backup. A backup job takes its own
    // start time.
    const bool started = v.catalog ? getStartTimeCompletedVmBkpJob(v.dataJob, v.indexJob, zorbit, startTime, tran)
                                   : getJobStartTime(v.dataJob, startTime, zorbit);
    if (!started) {
        if (v.catalog)
            m_event.DebugJob(kDbTag, v.logJob, "Failed to get job start time for VM backup job id [%lld]", v.dataJob);
        else
            m_event.DebugJob(kDbTag, v.logJob, "Failed to get job start time");
        return false;
    }
    std::string token;
    if (!getCurrentJobToken(v.indexJob, token, zorbitId)) {
        m_event.DebugJob(kDbTag, v.logJob, "Failed to get current Token");
        return false;
    }
    const unsigned long backupSetId = app.getBackupSetId();
    std::vector<std::string> servers;
    if (getIdxSrvrsForBkpSet(static_cast<unsigned int>(backupSetId), static_cast<IDX_SERVER_TYPE>(v.engineType),
                             servers) != 0) {
        m_event.DebugJob(kDbTag, v.logJob, "Failed to get Idx Servers for backup set [%lu]", backupSetId);
        return false;
    }
    // The valid-files object is fetched before the read and gets the result even when the read
    // fails, just before false is returned.
    WXMessageBase* files = param.getObjectAccessor(true, true, kFieldIds[kValidFiles][0], kFieldIds[kValidFiles][1],
                                                   0, 0, 21, 168);
    JobManager::ValidAFsAndMasForJob valid;
    const bool gotFiles = getValidAfsAndMasForJob(v.dataJob, zorbitId, opType, valid);
    if (files)
        *files = valid;
    if (!gotFiles) {
        if (v.catalog)
            m_event.DebugJob(kDbTag, v.logJob, "Failed to get valid archive files and media agents from VM backup job id [%lld]",
                             v.dataJob);
        else
            m_event.DebugJob(kDbTag, v.logJob, "Failed to get valid archive files and media agents");
        return false;
    }
    setInt(param, kJob, v.indexJob);
    setInt(param, kZorbit, static_cast<long long>(static_cast<unsigned int>(zorbitId)));
    setInt(param, kStart, startTime);
    param.setliststring(kFieldIds[kServers][0], kFieldIds[kServers][1], servers);
    // The spool field is written only for snap jobs, as 1 or 0.
    if (static_cast<int>(opType) == kSnapOpType)
        setInt(param, kSpool, IsSpoolCopySnapJob(v.dataJob, static_cast<unsigned int>(zorbitId)) ? 1 : 0);

    Subclient subclient(appId);
    std::string subclientGuid;
    // The return value is not checked, so an empty subclient GUID can be stored.
    subclient.getGUIDStr(subclientGuid, reads);
    setText(param, kSubclientGuid, subclientGuid);
    BackupSet backupSet(backupSetId);
    std::string setGuid;
    // A failure here returns false, and the log may show an empty GUID because setGuid is printed
    // after the failed read.
    if (backupSet.getGUIDStr(setGuid, reads) != 0) {
        m_event.DebugJob(kDbTag, v.logJob, "Failed to get backup set GUID for backup set [%s]", setGuid.c_str());
        return false;
    }
    const int agentType = static_cast<int>(app.getAppTypeId());
    setText(param, kSetGuid, setGuid);
    setText(param, kToken, token);
    setInt(param, kClientIdParam, static_cast<int>(app.getClientId()));
    setInt(param, kAgentType, agentType);

    bool perSubclient = false;
    // The cache key is the subclient GUID when the index DB is per subclient, and the set GUID
    // otherwise. If this query fails, perSubclient stays false and the set GUID is used.
    I2::Utils::TarvexServeCallHelper::Instance(false)->IsIdxDbPerSubclient(setGuid, perSubclient, true);
    const std::string key = perSubclient ? subclientGuid : setGuid;
    const WXMessageBase* client = param.getObjectAccessor(true, false, kFieldIds[kClient][0], kFieldIds[kClient][1], 0,
                                                          0, 18, 4);
    // The client name comes from the kClient object when param holds one, and is empty otherwise.
    const std::string clientName = client ? client->getstring(1, 1) : std::string();
    std::vector<I2::Utils::IdxSrvrInfo> records;
    const CFeError cached =
        I2::Utils::IdxDbInfoCache::Instance()->FetchOrSetIdxSrvrForDb(key, setGuid, agentType, clientName, records);
    // A cache error or an empty record list fails the fill. Only the catalog variant logs the
    // error text.
    if (cached.IsError() || records.empty()) {
        if (v.catalog && cached.IsError())
            m_event.DebugJob(kDbTag, v.logJob,
                             "I2::Utils::IdxDbInfoCache::Instance()->FetchOrSetIdxSrvrForDb() call has failed. Error "
                             "details [%s]",
                             cached.AsString().c_str());
        return false;
    }

    // For moved snaps, the acted-on job is read, stored, and its backup start and end times are
    // added.
    if (static_cast<int>(opType) == kMovedSnapOpType) {
        long long actedOn = 0;
        if (v.catalog) {
            JMBkpStats_t row{};
            if (getOneRowFromJMBkpStats(v.indexJob, v.dataJob, zorbit, &row, kCatalogCaller, tran, false) != 0) {
                m_event.DebugJob(kDbTag, v.logJob, "Failed to get running job info for job [%llu], zorbit [%lu]",
                                 static_cast<unsigned long long>(v.dataJob), zorbitId);
                return false;
            }
            actedOn = row.jobIdActedOn;
        } else {
            JMBkpJobInfo_t row{};
            if (getOneRowFromBkpJobInfoTable(v.dataJob, zorbitId, &row, "", false, true, nullptr) != 0) {
                m_event.DebugJob(kDbTag, v.logJob, "Failed to get running job info for job [%llu], zorbit [%lu]",
                                 static_cast<unsigned long long>(v.dataJob), zorbitId);
                return false;
            }
            actedOn = row.jobIdActedOn;
        }
        setInt(param, kActedOn, actedOn);
        long start = 0, end = 0;
        if (!GetBkpTimeForBkpHistoryJob(actedOn, start, end, zorbit)) {
            m_event.DebugJob(kDbTag, v.logJob, "Failed to get start and end time of moved snap job [%d], zorbit [%lu]",
                             static_cast<int>(actedOn), zorbitId);
            return false;
        }
        setInt(param, kActedOnStart, start);
        setInt(param, kActedOnEnd, end);
    }

    // The first cache record's server is appended after those from getIdxSrvrsForBkpSet. For
    // example, servers {A, B} and first record C give {A, B, C}.
    std::vector<std::string> listed = param.getliststring(kFieldIds[kServers][0], kFieldIds[kServers][1]);
    listed.push_back(records.front().server);
    param.setliststring(kFieldIds[kServers][0], kFieldIds[kServers][1], listed);
    std::vector<WXMessageBase> infos = param.getlistobject(kFieldIds[kServerInfos][0], kFieldIds[kServerInfos][1]);
    // Every cache record becomes an IdxSrvrInfo appended to any already in param, with its engine
    // types stored as ints.
    for (const I2::Utils::IdxSrvrInfo& record : records) {
        JobManager::IdxSrvrInfo info;
        info.setstring(1, 1, record.server);
        std::vector<long long> engineTypes;
        for (const App::IdxDbEngineType type : record.engineTypes)
            engineTypes.push_back(static_cast<int>(type));
        info.setlistint(2, 5, engineTypes);
        infos.push_back(info);
    }
    param.setlistobject(kFieldIds[kServerInfos][0], kFieldIds[kServerInfos][1], infos);

    short version2 = 0;
    bool flag = false;
    unsigned long number = 0;
    // Only the index number is used. The version and flag outputs are discarded.
    const int rc = shouldUseIndexingV2(zorbitId, static_cast<int>(appId), version2, flag, number);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, v.logJob, "ShouldUseIndexingV2 failed ret [%d]", rc);
        return false;
    }
    setInt(param, kIndexNumber, static_cast<int>(number));
    long long option = 0;
    // The return value is not checked. If the lookup fails, option stays 0 and the field is
    // written as 0.
    getJobOptions(zorbitId, v.indexJob, kIndexOptionAttribute, &option, nullptr);
    // Any nonzero option is stored as 1.
    setInt(param, kIndexOption, option != 0 ? 1 : 0);
    return true;
}

// True only when the job's JMMisc carry-forward row holds a positive intData. A failed lookup
// leaves 0, which reads as false.
bool KMManageDBForJM::isIndexCarryForward(long long jobId, int zorbitId)
{
    int intData = 0;
    getOneRowFromJMMiscTable(jobId, kIndexCarryForwardItem, &intData, nullptr, nullptr,
                             static_cast<unsigned long>(zorbitId));
    return intData > 0;
}

// Returns 0 with indexCopy false when the procedure returns no row. On a database error the code
// is returned and indexCopy stays false. jobId is used only in the log lines.
int KMManageDBForJM::shouldRunAsIndexCopyJob(long long jobId, int zorbitId, unsigned long appId, bool& indexCopy,
                                             DBtran* tran)
{
    indexCopy = false;
    JMShouldRunJobAsIndexCopyJob proc(tran);
    m_event.DebugJob(5, kDbTag, jobId, "Get should run as index copy job zorbitId [%d] appId [%lu] .", zorbitId, appId);
    proc.setValues(zorbitId, static_cast<int>(appId));
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0 && rc != DB_NO_DATA) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(kDbTag, jobId,
                         "Error: Failed to get should run as index copy job for zorbitId [%d] appId [%lu], Error [%d] = "
                         "[%s].",
                         zorbitId, appId, rc, error.c_str());
        return rc;
    }
    if (rc == 0)
        indexCopy = proc.getDataPtr()->shouldRunAsIndexCopyJob != 0;
    return 0;
}
