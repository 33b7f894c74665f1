// The client lists of a software-update job: ids, names, statuses and
// categories, one client's record, every client's record, and the clients
// grouped by category, all read from the job's status rows.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/KMDBRows.h"
#include "Db/Tbl/JMFerlinUpdateStatus.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMSqlFragments.h"
#include "objmodel/KMClient.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"

namespace {

// Longest client name used in a name lookup; longer names are cut to this many characters before
// matching.
constexpr size_t kListNameChars = 510;


// Copies one status row into a client record; clientRegistry is copied only when the column is not
// null, so otherwise the record keeps its earlier value.
void fillStatus(const JMFerlinUpdateStatus_t& row, JMClientStatus& record)
{
    record.status = row.status;
    record.category = row.category;
    record.discoverPhaseStatus = row.discoverPhaseStatus;
    // The stored int passes through long first, so a negative id such as -1 becomes the largest
    // unsigned long.
    record.clientId = static_cast<unsigned long>(static_cast<long>(row.clientId));
    record.clientName = row.clientName;
    if (row.clientRegistry != nullptr)
        record.clientRegistry = row.clientRegistry;
}

void logReadError(EvEvent& event, const char* tag, long long jobId, int rc)
{
    event.DebugJob(tag, jobId, "Database error encountered when opening cursor [JMFerlinUpdateStatus], Error = [%s].",
                   DBtable::getErrorStr(rc).c_str());
}

// Calls take(row) for every status row of the job; false on a read error
// (logged with the tag).
template <class Take>
bool forEachStatusRow(EvEvent& event, const char* tag, long long jobId, unsigned long zorbitId, DBtran* tran,
                      Take take)
{
    JMFerlinUpdateStatus t(tran);
    t.setWhere("jobId = %d AND zorbitId = %ld", static_cast<int>(jobId), zorbitOrLocal(zorbitId));
    const int rc = kmdb::forEachRow(t, take);
    // DB_NO_DATA after the last row is success, also for a job with no rows; each row already
    // passed to take stays with the caller on an error.
    if (rc == DB_NO_DATA)
        return true;
    logReadError(event, tag, jobId, rc);
    return false;
}

}  // namespace

// Appends each row's values to whichever output vectors are not null, so index i in every filled
// vector refers to the same client; nothing is cleared first.
bool KMManageDBForJM::getFerlinUpdateClients(long long jobId, std::vector<unsigned long>* clientIds,
                                             std::vector<std::string>* clientNames, std::vector<int>* statuses,
                                             DBtran* tran, unsigned long zorbitId, std::vector<int>* categories)
{
    return forEachStatusRow(m_event, "KMManageDBForJM::getFerlinUpdateClients()", jobId, zorbitId, tran,
                            [&](const JMFerlinUpdateStatus_t& row) {
                                if (clientIds != nullptr)
                                    clientIds->push_back(static_cast<unsigned long>(static_cast<long>(row.clientId)));
                                if (clientNames != nullptr)
                                    clientNames->push_back(row.clientName);
                                if (statuses != nullptr)
                                    statuses->push_back(row.status);
                                if (categories != nullptr)
                                    categories->push_back(row.category);
                            });
}

// Appends one full record per row to clients without clearing it first.
bool KMManageDBForJM::getFerlinUpdateClientList(long long jobId, std::vector<JMClientStatus>& clients, DBtran* tran,
                                                unsigned long zorbitId)
{
    return forEachStatusRow(m_event, "KMManageDBForJM::getFerlinUpdateClientList()", jobId, zorbitId, tran,
                            [&](const JMFerlinUpdateStatus_t& row) {
                                JMClientStatus record;
                                fillStatus(row, record);
                                clients.push_back(std::move(record));
                            });
}

// Groups the job's clients by row category; each record carries only status, id and name, and a
// category becomes a key only when some row has it.
bool KMManageDBForJM::getJobSummary(long long jobId,
                                    std::map<JobManager::KMFerlinUpdateCategory, std::vector<JMClientStatus>>& summary,
                                    DBtran* tran, unsigned long zorbitId)
{
    return forEachStatusRow(m_event, "KMManageDBForJM::getJobSummary()", jobId, zorbitId, tran,
                            [&](const JMFerlinUpdateStatus_t& row) {
                                JMClientStatus record;
                                record.status = row.status;
                                record.clientId = static_cast<unsigned long>(static_cast<long>(row.clientId));
                                record.clientName = row.clientName;
                                summary[static_cast<JobManager::KMFerlinUpdateCategory>(row.category)].push_back(
                                    std::move(record));
                            });
}

// Finds one client's row by id, then by the given name, then by the client's own name; true also
// when no row is found, with clientStatus left unchanged, so true does not mean found.
bool KMManageDBForJM::getFerlinUpdateClientStatus(long long jobId, unsigned long clientId,
                                                  JMClientStatus& clientStatus, DBtran* tran, unsigned long zorbitId,
                                                  char* clientName)
{
    const char* const tag = "KMManageDBForJM::getFerlinUpdateClientStatus()";
    const int job = static_cast<int>(jobId);
    const long zorbit = zorbitOrLocal(zorbitId);
    JMFerlinUpdateStatus t(tran);
    t.setWhere("jobId = %d AND zorbitId = %ld AND clientId = %ld", job, zorbit, static_cast<long>(clientId));
    int rc = getOneRow(&t, false, -1, 0);
    // A name matches only itself, without case.
    auto readByName = [&](const std::string& name) {
        // For example, a 600-character name is matched on its first 510 characters.
        const std::string cut = name.size() > kListNameChars ? name.substr(0, kListNameChars) : name;
        t.setWhere("jobId = %d AND zorbitId = %ld AND clientName LIKE '%s'", job, zorbit,
                   kmdb::escapeSqlText(sqlLikeLiteral(cut)).c_str());
        return getOneRow(&t, false, -1, 0);
    };
    // Name lookups run only after the id finds nothing and a name is given; the own-name lookup
    // also needs a non-zero id.
    if (rc == DB_NO_DATA && clientName != nullptr) {
        rc = readByName(clientName);
        if (rc == DB_NO_DATA && clientId != 0) {
            std::string ownName;
            KMClient(clientId).getName(ownName);
            m_event.DebugJob(tag, jobId, "client with hostname[%s] not found, getting status with clientname [%s]",
                             clientName, ownName.c_str());
            // An empty own name is not looked up and counts as not found.
            rc = ownName.empty() ? static_cast<int>(DB_NO_DATA) : readByName(ownName);
        }
    }
    if (rc == DB_NO_DATA)
        return true;
    if (rc != 0) {
        logReadError(m_event, tag, jobId, rc);
        // The cursor is closed only on this error path.
        t.closeCursor();
        return false;
    }
    // clientStatus is written only here, from the row found by whichever lookup succeeded.
    fillStatus(*t.getDataPtr(), clientStatus);
    return true;
}
