// Per-node stream rows of jobs spread over several machines (Oracle RAC
// instances and hosts, Exchange DAG member servers, Documentum clients), the
// RAC hosts a job used, and its active control node.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMOracleRACClientsUsed.h"
#include "Db/Tbl/JMOracleRACStreamInfo.h"
#include "platform/db/DBResult.h"
#include "platform/db/DBtable.h"

#include <algorithm>

namespace {

// The filter on one job's rows, shared by the readers, the deletes and the updates that are given
// no node.
const char* const kJobRows = "jobId = %d AND zorbitId = %ld";
const char* const kUpdateFailed = "Failed to update rows in JMOracleRACStreamInfo table. Error [%s].";
const char* const kCursorFailed = "Database error encountered when opening cursor [%s], Error = [%s].";
constexpr unsigned long kActiveControlNodeOption = 36;

// Every table here keys its rows by the job id cut down to int.
int job32(long long jobId) { return static_cast<int>(jobId); }

}  // namespace

bool KMManageDBForJM::addOracleRACStreamInfo(long long jobId, unsigned long racInstanceId, unsigned long racHostId,
                                             int dataStreamsNeeded, int logStreamsNeeded, DBtran* tran,
                                             unsigned long zorbitId)
{
    // One row per node of the job holds its needed counts. Allocated counts and status are not set
    // here and are written later by the updates.
    JMOracleRACStreamInfo t(tran);
    JMOracleRACStreamInfo_t& row = *t.getDataPtr();
    row.jobId = job32(jobId);
    row.racInstanceId = static_cast<int>(racInstanceId);
    row.racHostId = static_cast<int>(racHostId);
    row.dataStreamsNeeded = dataStreamsNeeded;
    row.logsStreamsNeeded = logStreamsNeeded;
    row.zorbitId = static_cast<int>(zorbitId);
    // Any non-zero code, a duplicate key included, makes the answer false.
    const int rc = t.rowInsert(true);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "Failed to insert a row in the JMOracleRACStreamInfo table. Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

bool KMManageDBForJM::deleteOracleRACStreamInfo(long long jobId, DBtran* tran, unsigned long zorbitId)
{
    JMOracleRACStreamInfo t(tran);
    t.setWhere(kJobRows, job32(jobId), zorbit(zorbitId));
    // All node rows of the job are removed at once, and a job with none counts as success.
    const int rc = t.rowDelete();
    if (rc != 0 && rc != DB_NO_DATA) {
        m_event.DebugJob(kDbTag, jobId, "Failed to delete rows from JMOracleRACStreamInfo table. Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

namespace {

// The rule of the stream-count setters: no matching row is false, but no failure.
bool updateResult(EvEvent& event, long long jobId, int rc)
{
    // This returns true when at least one row was updated. DB_NO_DATA gives false without a log
    // line, and any other code gives false with one.
    if (rc == 0)
        return true;
    if (rc != DB_NO_DATA)
        event.DebugJob(kDbTag, jobId, kUpdateFailed, DBtable::getErrorStr(rc).c_str());
    return false;
}

}  // namespace

bool KMManageDBForJM::updateOracleRACStreamInfo(long long jobId, unsigned long racInstanceId,
                                                int dataStreamsAllocated, int logsStreamsAllocated, DBtran* tran,
                                                unsigned long zorbitId)
{
    JMOracleRACStreamInfo t(tran);
    // An instance id of 0 gives every node row of the job the same counts. For example, (0, 2, 1)
    // sets 2 data and 1 log stream on each instance.
    if (racInstanceId != 0)
        t.setWhere("jobId = %d  AND zorbitId = %ld AND racInstanceId = %d", job32(jobId), zorbit(zorbitId),
                   static_cast<int>(racInstanceId));
    else
        t.setWhere(kJobRows, job32(jobId), zorbit(zorbitId));
    return updateResult(m_event, jobId,
                        t.rowUpdate("dataStreamsAllocated = %d, logsStreamsAllocated = %d", dataStreamsAllocated,
                                    logsStreamsAllocated));
}

bool KMManageDBForJM::updateOracleRACStreamInfoForExchangeDAG(long long jobId, unsigned long racHostId,
                                                              int dataStreamsAllocated, int logsStreamsAllocated,
                                                              DBtran* tran, unsigned long zorbitId)
{
    JMOracleRACStreamInfo t(tran);
    // This works like the update above, but nodes are chosen by racHostId, and host 0 again means
    // every row of the job.
    if (racHostId != 0)
        t.setWhere("jobId = %d  AND zorbitId = %ld AND racHostId = %d", job32(jobId), zorbit(zorbitId),
                   static_cast<int>(racHostId));
    else
        t.setWhere(kJobRows, job32(jobId), zorbit(zorbitId));
    return updateResult(m_event, jobId,
                        t.rowUpdate("dataStreamsAllocated = %d, logsStreamsAllocated = %d", dataStreamsAllocated,
                                    logsStreamsAllocated));
}

bool KMManageDBForJM::updateOracleRACStreamInfoForDocumentum(long long jobId, unsigned long racHostId,
                                                             int dataStreamsAllocated, DBtran* tran,
                                                             unsigned long zorbitId)
{
    JMOracleRACStreamInfo t(tran);
    // There is no fallback to all rows here, so racHostId 0 matches only a row stored with host 0.
    t.setWhere("jobId = %d AND zorbitId = %ld AND racHostId = %d", job32(jobId), zorbit(zorbitId),
               static_cast<int>(racHostId));
    return updateResult(m_event, jobId, t.rowUpdate("dataStreamsAllocated = %d", dataStreamsAllocated));
}

bool KMManageDBForJM::setDocumentumStreamForSAClients(long long jobId, unsigned long racHostId,
                                                      int dataStreamsAllocated, DBtran* tran, unsigned long zorbitId)
{
    JMOracleRACStreamInfo t(tran);
    // This makes the same update as updateOracleRACStreamInfoForDocumentum, on the same host
    // filter.
    t.setWhere("jobId = %d AND zorbitId = %ld and racHostId = %d", job32(jobId), zorbit(zorbitId),
               static_cast<int>(racHostId));
    return updateResult(m_event, jobId, t.rowUpdate("dataStreamsAllocated = %d", dataStreamsAllocated));
}

bool KMManageDBForJM::setStatusForDocumentumClients(long long jobId, unsigned long racHostId, int status,
                                                    DBtran* tran, unsigned long zorbitId)
{
    JMOracleRACStreamInfo t(tran);
    // Only status 0 together with host 0 resets every row of the job; any other pair targets the
    // one host.
    if (racHostId != 0 || status != 0)
        t.setWhere("jobId = %d AND zorbitId = %ld and racHostId = %d", job32(jobId), zorbit(zorbitId),
                   static_cast<int>(racHostId));
    else
        t.setWhere(kJobRows, job32(jobId), zorbit(zorbitId));
    const int rc = t.rowUpdate("status =  %d", status);
    // Unlike the stream-count setters, no matching row (DB_NO_DATA) is logged here and answered
    // false.
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId,
                         "Failed to update status of documentum client in JMOracleRACStreamInfo table. Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

namespace {

// Reads every per-node row of the job, handing each to take; a failed
// fetch is logged under tag and ends the read with false.
template <class Take>
bool readNodeRows(EvEvent& event, const char* tag, long long jobId, DBtran* tran, unsigned long zorbitId,
                         Take take)
{
    JMOracleRACStreamInfo t(tran);
    t.setWhere(kJobRows, job32(jobId), zorbit(zorbitId));
    // take is called once for each row, in the order the cursor returns them. A normal end is
    // DB_NO_DATA, and rows handed over before an error stay in the caller's vectors.
    const int rc = kmdb::forEachRow(t, take);
    if (rc != DB_NO_DATA) {
        event.DebugJob(tag, jobId, kCursorFailed, "JMOracleRACStreamInfo", DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

}  // namespace

bool KMManageDBForJM::getOracleRACAllocatedStreamInfo(long long jobId, bool data,
                                                      std::vector<unsigned long>& instanceIds,
                                                      std::vector<unsigned long>& allocated, DBtran* tran,
                                                      unsigned long zorbitId)
{
    return readNodeRows(m_event, "KMManageDBForJM::getOracleRACAllocatedStreamInfo()", jobId, tran, zorbitId,
                        [&](const JMOracleRACStreamInfo_t& row) {
                            // data picks the data counts, otherwise the log counts. Nodes with
                            // fewer than one allocated stream are left out, and the two vectors
                            // stay parallel: instance 3 with 2 streams adds 3 to instanceIds and 2
                            // to allocated at the same index.
                            const int count = data ? row.dataStreamsAllocated : row.logsStreamsAllocated;
                            if (count < 1)
                                return;
                            instanceIds.push_back(static_cast<unsigned long>(static_cast<long>(row.racInstanceId)));
                            allocated.push_back(static_cast<unsigned long>(count));
                        });
}

bool KMManageDBForJM::getStreamInfoForExchangeDAG(long long jobId, std::vector<JMExchangeDAGStreamInfo>& members,
                                                  bool data, DBtran* tran, unsigned long zorbitId)
{
    return readNodeRows(m_event, "getStreamInfoForExchangeDAG", jobId, tran, zorbitId,
                        [&](const JMOracleRACStreamInfo_t& row) {
                            JMExchangeDAGStreamInfo member;
                            member.racHostId = row.racHostId;
                            // Every node row is returned, even those with nothing allocated.
                            const int needed = data ? row.dataStreamsNeeded : row.logsStreamsNeeded;
                            member.streamsAllocated = data ? row.dataStreamsAllocated : row.logsStreamsAllocated;
                            // streamsNeeded holds what is still missing, not the stored need. For
                            // example, needed 4 with 1 allocated gives 3, and it goes below zero
                            // when more were allocated than needed.
                            member.streamsNeeded = needed - member.streamsAllocated;
                            members.push_back(member);
                        });
}

bool KMManageDBForJM::getDocumentumStreamForSAClients(long long jobId, std::vector<int>& statuses,
                                                      std::vector<unsigned long>& hostIds,
                                                      std::vector<int>& allocated, DBtran* tran,
                                                      unsigned long zorbitId)
{
    return readNodeRows(m_event, "getDocumentumStreamForSAClients", jobId, tran, zorbitId,
                        [&](const JMOracleRACStreamInfo_t& row) {
                            // Only hosts that got at least one data stream are listed, with the
                            // three vectors parallel by index.
                            if (row.dataStreamsAllocated < 1)
                                return;
                            statuses.push_back(row.status);
                            hostIds.push_back(static_cast<unsigned long>(static_cast<long>(row.racHostId)));
                            allocated.push_back(row.dataStreamsAllocated);
                        });
}

bool KMManageDBForJM::getPrimaryRACHostId(long long jobId, int& hostId)
{
    // hostId is 0 on every false return.
    hostId = 0;
    JMOracleRACStreamInfo t(nullptr);
    t.setIsolationType(4);
    t.setWhere(kJobRows, job32(jobId), static_cast<long>(getDefaultZorbitID()));
    // With no ordering set, the host is taken from the first row the fetch returns, in the default
    // zorbitId.
    const int rc = getOneRow(&t, false, -1, 0);
    if (rc == 0) {
        hostId = t.getDataPtr()->racHostId;
        return true;
    }
    // A job without node rows is answered false without a log line.
    if (rc != DB_NO_DATA)
        m_event.DebugJob("KMManageDBForJM::getPrimaryRACHostId()", jobId, kCursorFailed, "JMOracleRACStreamInfo",
                         DBtable::getErrorStr(rc).c_str());
    return false;
}

bool KMManageDBForJM::addOracleRACClientUsed(long long jobId, unsigned long racInstanceId, unsigned long racHostId,
                                             bool isControlHost, DBtran* tran)
{
    const int localZorbit = JMAppMgr::getDefaultZorbitID();
    JMJobInfo_t job;
    // The row is tagged with the job's current phase and attempt, read from JMJobInfo. If that
    // read fails, nothing is inserted.
    if (getOneRowFromJobInfoTable(jobId, static_cast<unsigned long>(localZorbit), &job,
                                  "KMManageDBForJM::addOracleRACClientUsed()", false, true, nullptr) != 0)
        return false;
    JMOracleRACClientsUsed t(tran);
    JMOracleRACClientsUsed_t& row = *t.getDataPtr();
    row.jobId = job32(jobId);
    row.zorbitId = localZorbit;
    row.phaseNumber = job.currentPhase;
    row.attemptNumber = job.runAttempts;
    row.racInstanceId = static_cast<int>(racInstanceId);
    row.racHostId = static_cast<int>(racHostId);
    row.isControlHost = isControlHost ? 1 : 0;
    const int rc = t.rowInsert(true);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "Failed to insert a row in the JMOracleRACClientsUsed table. Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

bool KMManageDBForJM::getOracleRACControlClients(long long jobId, std::vector<unsigned long>& hostIds,
                                                 unsigned long zorbitId, DBtran* tran)
{
    if (zorbitId == 0)
        zorbitId = static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID());
    JMOracleRACClientsUsed t(tran);
    t.setWhere(kJobRows, job32(jobId), zorbit(zorbitId));
    // Every client row of the job is read, with no filter on isControlHost. Hosts are appended
    // without duplicates, and this includes any hosts already in the caller's vector.
    const int rc = kmdb::forEachRow(t, [&](const JMOracleRACClientsUsed_t& row) {
        const unsigned long host = static_cast<unsigned long>(static_cast<long>(row.racHostId));
        if (std::find(hostIds.begin(), hostIds.end(), host) == hostIds.end())
            hostIds.push_back(host);
    });
    if (rc != DB_NO_DATA) {
        m_event.DebugJob("KMManageDBForJM::getOracleRACControlClients()", jobId, kCursorFailed,
                         "JMOracleRACClientsUsed", DBtable::getErrorStr(rc).c_str());
        return false;
    }
    return true;
}

bool KMManageDBForJM::updateLastControlNodeForRAC(long long jobId, int clientId)
{
    const char* const tag = "updateLastControlNodeForRAC";
    m_event.DebugJob(tag, jobId, "Called with parameters job Id [%lld] client Id [%d].", jobId, clientId);
    const unsigned long zorbitId = static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID());
    // The client id goes in as the number of the option, with empty text, whereas
    // AddMediaAgentForJob stores its id as text.
    const bool done = insertJobOptions(zorbitId, jobId, kActiveControlNodeOption, "RAC Active Control Node",
                                       clientId, "", true, nullptr);
    if (!done)
        m_event.DebugJob(tag, jobId, "Error : Failed to insert active node information in job options.");
    return done;
}
