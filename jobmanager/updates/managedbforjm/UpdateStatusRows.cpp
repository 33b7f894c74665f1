// The per-client status rows of software install and update jobs: a client's
// row is added once, then found by client id, name or host name whenever its
// status changes, and the job's last state-change time follows each change.
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/Tbl/JMFerlinUpdateStatus.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JMSqlFragments.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"
#include "objmodel/KMClient.h"
#include "platform/db/DBtable.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/strings/KmString.h"

#include <string>

namespace {

constexpr size_t kRowClientNameChars = 510;  // what the row keeps of a client name

// Keeps the first 510 characters of a longer name, the same cut the list lookups use.
std::string cutName(const std::string& name)
{
    return name.size() > kRowClientNameChars ? name.substr(0, kRowClientNameChars) : name;
}

// A client name as the quoted text of a LIKE that matches that name only
// (without case): a name such as "%" must not select every client's row.
std::string likeName(const std::string& name) { return kmdb::escapeSqlText(sqlLikeLiteral(cutName(name))); }


// Stores the container's message as a failure reason of the job; the id
// list naming it ("id,"), empty when there is none or it was not stored.
std::string storeStatusMessage(long long jobId, EvMessageContainer* message, DBtran* tran, std::string& rendered)
{
    // Nothing is stored for a null container or a message id of 0 or below, and rendered is then
    // left untouched.
    if (message == nullptr || message->GetMessageID() <= 0)
        return std::string();
    JMFailureReasonUtils::_tagFailureReasonKBHelper circumstances;
    // rendered receives the message text; a returned id of 42 gives the list "42,", while -1 means
    // the insert failed and the row gets no message.
    const int id = JMFailureReasonUtils::insertFailureReason(jobId, circumstances, message, &rendered, tran);
    return id == -1 ? std::string() : std::to_string(id) + ",";
}

// Inserts one status row with discoverPhaseStatus 0 and returns the database code, 0 on success;
// on failure the error text goes to errorText when given, and a log line is written.
int insertClientRow(EvEvent& event, long long jobId, unsigned long zorbitId, unsigned long clientId,
                    const char* clientName, int status, int category, const std::string& statusMessage,
                    std::string* errorText, DBtran* tran)
{
    JMFerlinUpdateStatus t(tran);
    JMFerlinUpdateStatus_t& row = *t.getDataPtr();
    row.jobId = static_cast<int>(jobId);
    row.zorbitId = static_cast<int>(zorbitId);
    row.clientId = static_cast<int>(clientId);
    // A null name is stored as empty, and the copies are bounded by the size of each column
    // buffer.
    kmstrcpy(row.clientName, clientName != nullptr ? clientName : "", sizeof row.clientName);
    row.status = status;
    row.category = category;
    row.discoverPhaseStatus = 0;
    kmstrcpy(row.statusMessage, statusMessage.c_str(), sizeof row.statusMessage);
    const int rc = t.rowInsert(true);
    if (rc != 0) {
        if (errorText != nullptr)
            *errorText = DBtable::getErrorStr(rc);
        event.DebugJob(kDbTag, jobId, "Failed to insert a row in the JMFerlinUpdateStatus table. Error [%s].",
                       DBtable::getErrorStr(rc).c_str());
    }
    return rc;
}

}  // namespace

// Adds a client row with no status message.
bool KMManageDBForJM::addFerlinUpdateClient(long long jobId, unsigned long zorbitId, unsigned long clientId,
                                            const char* clientName, JobManager::KMFerlinUpdateStatus status,
                                            JobManager::KMFerlinUpdateCategory category, std::string* errorText,
                                            DBtran* tran)
{
    return insertClientRow(m_event, jobId, zorbitId, clientId, clientName, status, category, std::string(), errorText,
                           tran) == 0;
}

// Stores the container's message as a failure reason first, then adds the row naming it; true only
// when the insert returns 0.
bool KMManageDBForJM::addFerlinUpdateClient(long long jobId, unsigned long zorbitId, unsigned long clientId,
                                            const char* clientName, int status, int category,
                                            EvMessageContainer* message, std::string* errorText, DBtran* tran)
{
    std::string rendered;
    const std::string statusMessage = storeStatusMessage(jobId, message, tran, rendered);
    if (!statusMessage.empty())
        m_event.DebugJob(5, kDbTag, jobId, "addFerlinUpdateClient - Status message set as [%s].", rendered.c_str());
    return insertClientRow(m_event, jobId, zorbitId, clientId, clientName, status, category, statusMessage,
                           errorText, tran) == 0;
}

// Looks for the client's row by id, then by name or host name, and updates status and category,
// plus the message when newMessage is given; returns 0 after an update, DB_NO_DATA when no lookup
// finds a row, or the first other database code.
int KMManageDBForJM::findAndUpdateFerlinClient(long long jobId, unsigned long clientId, unsigned long zorbitId,
                                               const char* clientName, DBtran* tran, int status, int category,
                                               const std::string* newMessage, std::string* previousMessage)
{
    JMFerlinUpdateStatus t(tran);
    const int job = static_cast<int>(jobId);
    const long zorbit = static_cast<long>(zorbitId);
    // Updates every row the condition that found the row selects.
    auto update = [&](bool compact) {
        if (previousMessage != nullptr)
            *previousMessage = t.getDataPtr()->statusMessage;
        // Without a new message the message column is left as it is.
        if (newMessage == nullptr)
            return t.rowUpdate("status = %ld,category = %ld", static_cast<long>(status), static_cast<long>(category));
        // newMessage goes between the quotes as given, so callers must pass it already escaped.
        return t.rowUpdate(compact ? "status = %ld,category = %ld,statusMessage='%s'"
                                   : "status = %ld,category = %ld,statusMessage = '%s'",
                           static_cast<long>(status), static_cast<long>(category), newMessage->c_str());
    };
    // A name that could not be found out matches no row, not the unnamed ones.
    auto readByName = [&](const std::string& name) {
        if (name.empty())
            return static_cast<int>(DB_NO_DATA);
        t.setWhere("jobId = %d AND clientName LIKE '%s' AND zorbitId = %ld", job, likeName(name).c_str(), zorbit);
        return getOneRow(&t, false, -1, 0);
    };

    t.setWhere("jobId = %d AND clientId = %ld AND zorbitId = %ld", job, static_cast<long>(clientId), zorbit);
    int rc = getOneRow(&t, false, -1, 0);
    // The row found by id is updated at once; names are not tried.
    if (rc == 0)
        return update(false);
    // Any code other than 0 or DB_NO_DATA ends the search.
    if (rc != DB_NO_DATA)
        return rc;

    const std::string name = clientName != nullptr ? clientName : "";
    // With a name: the name, then the host name when the id is not 0; without a name: the host
    // name, then the client's own name.
    if (!name.empty()) {
        m_event.DebugJob(kDbTag, jobId,
                         "No rows with clientId [%lu] in JMFerlinUpdateStatus table ,trying to update status with "
                         "clientName [%s]",
                         clientId, name.c_str());
        rc = readByName(name);
        if (rc == 0)
            return update(false);
        // A zero id gives no client to ask for a host name, so the search ends with the result of
        // the name lookup.
        if (rc != DB_NO_DATA || clientId == 0)
            return rc;
        std::string host;
        KMClient(clientId).getNetworkHostname(host);
        m_event.DebugJob(kDbTag, jobId,
                         "No rows with clientId [%lu] in JMFerlinUpdateStatus table ,trying to update status with "
                         "clientName [%s]",
                         clientId, host.c_str());
        rc = readByName(host);
        // This update differs from the others only in the spacing of its SQL text.
        return rc == 0 ? update(true) : rc;
    }

    // With neither a name nor an id there is nothing to search by.
    if (clientId == 0)
        return DB_NO_DATA;
    std::string host;
    KMClient(clientId).getNetworkHostname(host);
    m_event.DebugJob(kDbTag, jobId,
                     "No rows with clientId [%lu] in JMFerlinUpdateStatus table ,trying to update status with hostName "
                     "[%s]",
                     clientId, host.c_str());
    rc = readByName(host);
    if (rc == 0)
        return update(false);
    std::string ownName;
    KMClient(clientId).getName(ownName);
    m_event.DebugJob(kDbTag, jobId,
                     "No rows with clientId [%lu]  and hostname in JMFerlinUpdateStatus table , trying to update "
                     "status with clientName [%s]",
                     clientId, ownName.c_str());
    rc = readByName(ownName);
    return rc == 0 ? update(false) : rc;
}

bool KMManageDBForJM::updateFerlinUpdateStatus(long long jobId, unsigned long clientId,
                                               JobManager::KMFerlinUpdateStatus status, DBtran* tran,
                                               unsigned long zorbitId, const char* clientName)
{
    const unsigned long zorbit = static_cast<unsigned long>(zorbitOrLocal(zorbitId));
    // The category comes from the in-memory lists; a status in none of them is logged and written
    // with category 0.
    const int category = categoryOfStatus(status);
    if (category == 0)
        m_event.DebugJob(kDbTag, jobId, "Unable to determine category for status [%d]", static_cast<int>(status));
    // No new message is passed, so the row keeps its status message.
    const int rc = findAndUpdateFerlinClient(jobId, clientId, zorbit, clientName, tran, status, category, nullptr,
                                             nullptr);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "Failed to update rows in JMFerlinUpdateStatus table. Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // The state-change time is refreshed only after a successful row update.
    return updateJobLastStateChangeTime(jobId, zorbit) == 0;
}

// Takes the category from the PatchClientStatus table and replaces the row's status message with
// the container's, deleting the messages the row named before.
bool KMManageDBForJM::updateFerlinUpdateStatus(long long jobId, unsigned long clientId, int status,
                                               EvMessageContainer* message, DBtran* tran, unsigned long zorbitId,
                                               const char* clientName)
{
    const unsigned long zorbit = static_cast<unsigned long>(zorbitOrLocal(zorbitId));
    int category = 0;
    // A failed lookup is logged and the row gets category 0.
    if (!getFcategoryForFStatus(jobId, status, category)) {
        m_event.DebugJob(kDbTag, jobId, "Unable to determine category for status [%d]", status);
        category = 0;
    }
    // Stored before the row is looked for: it stays when no row is found.
    std::string rendered;
    const std::string newMessage = storeStatusMessage(jobId, message, tran, rendered);
    if (!newMessage.empty())
        m_event.DebugJob(5, kDbTag, jobId, "updateFerlinUpdateStatus - Status message will be set as [%s].",
                         rendered.c_str());

    // Escaped because findAndUpdateFerlinClient puts the text between quotes as given.
    const std::string quoted = kmdb::escapeSqlText(newMessage);
    std::string previous;
    const int rc = findAndUpdateFerlinClient(jobId, clientId, zorbit, clientName, tran, status, category, &quoted,
                                             &previous);
    if (rc != 0) {
        m_event.DebugJob(kDbTag, jobId, "Failed to update rows in JMFerlinUpdateStatus table. Error [%s].",
                         DBtable::getErrorStr(rc).c_str());
        return false;
    }
    // Only now does the row stop naming the old messages; on the caller's
    // transaction, a rollback keeps both.
    JMFailureReasonUtils::deleteMessageStrings(jobId, previous.c_str(), tran);
    return updateJobLastStateChangeTime(jobId, zorbit) == 0;
}

// Sets the discover-phase status on one client's row, or on every row of the job when clientId is
// 0; the foreign zorbit name and registry are written only for a single client.
bool KMManageDBForJM::updateFerlinUpdateStatusForDiscoverPhase(long long jobId, unsigned long clientId,
                                                               KMFerlinDiscoverPhaseStatus status,
                                                               const std::string& foreignZorbitName,
                                                               const std::string& clientRegistry, DBtran* tran,
                                                               unsigned long zorbitId)
{
    const long zorbit = zorbitOrLocal(zorbitId);
    JMFerlinUpdateStatus t(tran);
    if (clientId != 0)
        t.setWhere("jobId = %d AND clientId = %d AND zorbitId = %ld", static_cast<int>(jobId),
                   static_cast<int>(clientId), zorbit);
    else
        t.setWhere("jobId = %d AND zorbitId = %ld", static_cast<int>(jobId), zorbit);
    auto logFailure = [&](int rc) {
        if (rc != 0)
            m_event.DebugJob(kDbTag, jobId, "Failed to update rows in JMFerlinUpdateStatus table. Error [%s].",
                             DBtable::getErrorStr(rc).c_str());
    };
    // A failed update is logged but does not stop the ones after it; the return value depends only
    // on the state-change time update.
    logFailure(t.rowUpdate("discoverPhaseStatus = %ld", static_cast<long>(status)));
    // Only status 5 records the foreign zorbit name.
    if (clientId != 0 && status == 5)
        logFailure(t.rowUpdate("foreignZorbitName = '%s'", kmdb::escapeSqlText(foreignZorbitName).c_str()));
    if (clientId != 0 && !clientRegistry.empty())
        logFailure(t.rowUpdate("clientRegistry = '%s'", kmdb::escapeSqlText(clientRegistry).c_str()));
    return updateJobLastStateChangeTime(jobId, static_cast<unsigned long>(zorbit)) == 0;
}
