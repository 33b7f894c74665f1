// Lookups of content-indexing jobs: clouds and their clients, offline
// content-indexing counts, jobs with their content-indexing status, index
// servers, data access nodes and the media agent with a job's index cache.
#include "jobmanager/KMManageDBForJM.h"

#include "jobmanager/JMAppMgr.h"
#include "Db/KMDBRows.h"
#include "Db/KMDBWrapperInstances.h"
#include "Db/Proc/JMGetDANForMultiNodeCIStartedFromDCPlan.h"
#include "Db/Proc/JMGetExchangeIndexServer.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "Db/Tbl/JMJobStats.h"
#include "jobmanager/JMLogTags.h"
#include "objmodel/Adapters.h"
#include "platform/db/DBtable.h"
#include "platform/msg/ContentIndexingMessages.h"

#include <string>
#include <vector>

namespace {

// The admin-job operation type that getIndexServerForSubclientContentIndexJob requires before it
// looks up an index server.
constexpr int kSubclientContentIndexOpType = 113;
// Flag bit in the cloud client list that marks the client to return. The first client with the bit
// set wins.
constexpr long long kServesCloud = 4;
// Returned by GetMAWithTheIndexCache when the error response itself cannot be serialized.
constexpr long kResponseSerializeFailed = 0xB0002;

// Zorbit 0 means the default zorbit; any other id is used unchanged.
int localZorbit(int zorbitId) { return zorbitId == 0 ? JMAppMgr::getDefaultZorbitID() : zorbitId; }

}  // namespace

// The cloud list is read under the default zorbit and searched for cloudId. The scan stops at the
// shorter of the two parallel vectors. name is left untouched when there is no match.
bool KMManageDBForJM::getCloudNameFromId(int cloudId, std::string& name)
{
    ContentIndexEngine engine(static_cast<unsigned long>(static_cast<long>(cloudId)));
    std::vector<long long> ids;
    std::vector<std::string> names;
    std::string error;
    engine.getCloudList(ids, names, static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID()), error, nullptr);
    for (size_t i = 0; i < ids.size() && i < names.size(); ++i)
        if (ids[i] == cloudId) {
            name = names[i];
            return true;
        }
    return false;
}

bool KMManageDBForJM::bSetFastOfflineContentIndexHistoryCounts(long long jobId, long long successCount,
                                                               long long failureCount, int zorbitId)
{
    JMAdminJobStatsTable stats(nullptr);
    // jobId is narrowed to int before use. An update that touches no row (DB_NO_DATA) still counts
    // as success.
    stats.setWhere("jobId = %ld AND zorbitId = %d", static_cast<long>(static_cast<int>(jobId)), localZorbit(zorbitId));
    const int rc = stats.rowUpdate("successIndex = %lld, failIndex = %lld", successCount, failureCount);
    if (rc == 0 || rc == DB_NO_DATA)
        return true;
    const std::string error = DBtable::getErrorStr(rc);
    m_event.DebugJob(kDbTag, jobId, "Failed to update JMAdminJobStatsTable, for field [%s] with error [%d], [%s].",
                     "successIndex,failIndex", rc, error.c_str());
    return false;
}

// Reads the admin job info row under the default zorbit. Both outputs are left untouched on
// failure.
bool KMManageDBForJM::bGetOCIJobIndexSkippedCounts(long long jobId, long long& fileCount, long long& skippedCount)
{
    JMAdminJobInfoTable_t row;
    if (getOneRowFromAdminJobInfoTable(jobId, static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID()), &row,
                                       "KMManageDBForJM::bGetOCIJobIndexSkippedCounts", false, false, nullptr) != 0)
        return false;
    fileCount = row.numFiles;
    skippedCount = row.skippedItems;
    return true;
}

// The job's XML details are read from JMJobStats to find the cloud id, then the cloud's client
// list is read, and the first client carrying kServesCloud is returned. A null XML is read as
// empty, which yields cloud id 0 and false.
bool KMManageDBForJM::getClientIDForInfoMgmtTaggingJob(int jobId, int& clientId)
{
    JMJobStats_t row;
    if (getOneRowFromJobStatsTable(jobId, &row, "KMManageDBForJM::getClientIDForInfoMgmtTaggingJob", true, false,
                                   nullptr, JMAppMgr::getDefaultZorbitID()) != 0)
        return false;
    JobManager::AdminJobDetailsXml details;
    details.unserialize(row.xmlJobInfo ? row.xmlJobInfo : "");
    long long cloudId = 0;
    WXMessageBase* info = details.getObjectAccessor(true, false, 3, 3, 0, 0, 21, 185);
    WXMessageBase* cloud = info ? info->getObjectAccessor(true, false, 2, 2, 0, 0, 21, 138) : nullptr;
    if (cloud)
        cloudId = cloud->getint64(1);
    if (cloudId == 0) {
        m_event.DebugJob(kDbTag, jobId, "KMManageDBForJM::getClientIDForInfoMgmtTaggingJob, Unable to get the cloudID");
        return false;
    }
    std::vector<long long> clients, flags;
    std::string error;
    const int rc = ContentIndexEngine(static_cast<unsigned long>(cloudId)).getCloudClientList(clients, flags, error,
                                                                                               nullptr);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "Error [%d-%s] returned from getCloudClientList.", rc, error.c_str());
        return false;
    }
    // For example, flags {1, 5} pick the second client, because 5 has bit 4 set.
    for (size_t i = 0; i < clients.size() && i < flags.size(); ++i)
        if ((flags[i] & kServesCloud) != 0) {
            clientId = static_cast<int>(clients[i]);
            return true;
        }
    m_event.DebugJob(kDbTag, jobId, "Unable to get the clientID");
    return false;
}

// Rows are appended to jobs without clearing it first. On a read error the rows collected before
// the failure stay in the vector.
bool KMManageDBForJM::getJobsWithCIStatus(int subclientId, int fromTime, int toTime,
                                          std::vector<JMGetJobsWithCIStatus_t>& jobs)
{
    const char* tag = "getJobsWithCIStatus";
    m_event.DebugLvl(5, tag, "Called with parameters Sublient ID [%d], FromTime [%d], ToTime [%d].", subclientId,
                     fromTime, toTime);
    JMGetJobsWithCIStatus proc(nullptr);
    proc.setValues(subclientId, fromTime, toTime);
    int rows = 0;
    const int rc = kmdb::forEachRow(proc, [&](const JMGetJobsWithCIStatus_t& row) {
        jobs.push_back(row);
        ++rows;
    });
    if (rc != DB_NO_DATA) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.Error(tag, "Error : JMGetJobsWithCIStatus failed with error code [%d]. Error String [%s].", rc,
                      error.c_str());
        return false;
    }
    m_event.DebugLvl(5, tag, "Executed successfully and returned [%d] jobs.", rows);
    return true;
}

// The job's op type and application come from the live admin job info. If that read fails, they
// come from the admin job stats row. Only a subclient content-indexing job with an application
// goes on to the index-server procedure.
bool KMManageDBForJM::getIndexServerForSubclientContentIndexJob(unsigned long zorbitId, long long jobId,
                                                                std::string& name, std::string& displayName, int& id)
{
    int opType = 0;
    int appId = 0;
    JMAdminJobInfoTable_t live;
    const int liveRc = getAdminJobInfoRecord(jobId, jobId, static_cast<int>(zorbitId), live, nullptr);
    if (liveRc == 0) {
        opType = live.opType;
        appId = live.appID;
    } else {
        JMAdminJobStatsTable_t stats;
        if (getOneRowFromJMAdminJobStats(jobId, jobId, static_cast<int>(zorbitId), &stats,
                                         "getIndexServerForSubclientContentIndexJob", nullptr, true) != 0) {
            m_event.DebugJob(5, kDbTag, jobId,
                             "KMManageDBForJM::getIndexServerForSubclientContentIndexJob() Database error encountered "
                             "when fetching index server, retCode = [%d].",
                             liveRc);
            return false;
        }
        opType = stats.opType;
        appId = stats.appID;
    }
    // When the job is not of that type, or has no application, the lookup stops here and returns
    // false.
    if (opType != kSubclientContentIndexOpType || appId == 0) {
        m_event.DebugJob(5, kDbTag, jobId,
                         "KMManageDBForJM::getIndexServerForSubclientContentIndexJob() opType=[%d] appID=[%d]. No "
                         "Subclient Content Indexing Job Index Server UnAvailable",
                         opType, appId);
        return false;
    }
    JMGetExchangeIndexServer proc(nullptr);
    proc.setValues(appId);
    // Only the first row is used. Any nonzero code, including no row, returns false and leaves the
    // outputs untouched.
    const int rc = kmdb::readFirstRow(proc);
    if (rc != 0) {
        const std::string error = DBtable::getErrorStr(rc);
        m_event.DebugJob(5, kDbTag, jobId,
                         "KMManageDBForJM::getIndexServerForSubclientContentIndexJob() Database error encountered when "
                         "executing SP [JMGetExchangeIndexServer], Error = [%s].",
                         error.c_str());
        return false;
    }
    name = proc.getDataPtr()->name;
    displayName = proc.getDataPtr()->displayName;
    id = proc.getDataPtr()->id;
    return true;
}

// a, b and c are passed to the procedure as ints, in order. Nodes are appended without clearing,
// jobId appears only in the log, and the transaction argument is not used.
bool KMManageDBForJM::getDANForMultiNodeCIStartedFromDCPlan(long long jobId, unsigned long a, unsigned long b,
                                                            unsigned long c, std::vector<unsigned long>& nodes,
                                                            DBtran*)
{
    JMGetDANForMultiNodeCIStartedFromDCPlan proc(nullptr);
    proc.setValues(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c));
    const int rc = kmdb::forEachRow(proc, [&](const JMGetDANForMultiNodeCIStartedFromDCPlan_t& row) {
        nodes.push_back(static_cast<unsigned long>(static_cast<long>(row.dataAccessNodeId)));
    });
    if (rc == DB_NO_DATA)
        return true;
    const std::string error = DBtable::getErrorStr(rc);
    m_event.DebugJob(kDbTag, jobId,
                     "Database error encountered in stored proc [JMGetDANForMultiNodeCIStartedFromDCPlan], ErrorCode "
                     "[%d], ErrorStr [%s].",
                     rc, error.c_str());
    return false;
}

// xml carries the request in and the result out. On a database error it is replaced by a
// serialized GenericResp error, and the database code is returned. An empty result returns -1.
long KMManageDBForJM::GetMAWithTheIndexCache(std::string& xml)
{
    const char* tag = "GetMAWithTheIndexCache";
    JMGetMAWithIndexCacheSproc wrapper(tag, nullptr);
    // Bound as typed, or pasted between quotes by the database layer, which escapes it.
    wrapper.getCursor()->setValues(xml);
    // The string is cleared only after the request is bound to the cursor, so the response
    // replaces the request in the same string.
    xml.clear();
    const int rc = wrapper.getXMLFromCursor(xml, nullptr, false, true);
    if (rc != 0) {
        JobManager::GenericResp response;
        JobManager::Error error;
        error.setint64(1, 1, -1);
        error.setstring(2, 2, "DB error");
        response.setlistobject(4, 13, std::vector<WXMessageBase>{error});
        m_event.Debug(tag, "Error in processing the GetMAWithIndexCache");
        // When the error response serializes, the original database code is returned; otherwise
        // kResponseSerializeFailed is returned.
        return response.serialize(xml, false) == WXMSG_OK ? rc : kResponseSerializeFailed;
    }
    if (xml.empty()) {
        m_event.Debug(tag, "Possible error calling oGetMAWithIndexCache. Return string is empty");
        return -1;
    }
    return 0;
}
