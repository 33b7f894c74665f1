// Member clients of multi-node jobs, kept as the job's per-job item 27.
#include "jobmanager/configuration/jmmemberclients/JMMemberClients.h"

#include "platform/db/DBtable.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/ContentCache.h"
#include "objmodel/Entities.h"
#include "objmodel/KMClient.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Codes answered by every operation here; only the farm initMemberClients also answers 0, for a
// client that is not a farm.
constexpr int kSuccess = 2;
constexpr int kFailure = 1;
// The JMMisc item number of the member row; the read, the delete and the insert all use it, so
// changing it strands lists stored under the old number.
constexpr int kMemberItem = 27;
// Content type asked of the subclient's getFiles when looking for the farm's servers.
constexpr int kFarmContentType = 21;

// Fields of the messages, with the keys the definitions give them.
constexpr int kMembersList = 1;
constexpr unsigned long kMembersClassKey = 365330926, kMembersListKey = 4330161;
// Field numbers of a member message; initMemberClients writes all four, and the status helpers
// below read and write the third.
constexpr int kClientId = 1, kField2 = 2, kStatus = 3, kRetryCount = 4;
constexpr unsigned long kMemberClassKey = 368436005;
constexpr unsigned long kClientIdKey = 2438726, kField2Key = 9878009, kStatusKey = 13488114, kRetryKey = 10594119;
// Field and index under which a SharePoint item holds the path that the server id is cut from.
constexpr int kPathField = 8, kPathIndex = 26;
constexpr unsigned long kItemClassKey = 233964484, kPathKey = 13379646;

// Member statuses as stored; updateActiveMemberClientStatus writes a MemberStatus as its int
// value, so the enum's values must agree with these numbers.
constexpr int kNotTried = 0, kActive = 1, kFinished = 3, kFailed = 4;

// The stored int64 is narrowed to int for comparison with the status constants.
int statusOf(const WXMessageBase& m) { return static_cast<int>(m.getint64(kStatus, kMemberClassKey, kStatusKey)); }

void setStatus(WXMessageBase& m, int status) { m.setint64(kStatus, 0, status, kMemberClassKey, kStatusKey); }

}  // namespace

JMMemberClients::JMMemberClients(long long jobId, const ApplicationId& application)
    : m_jobId(jobId), m_application(application)
{
}

JMMemberClients::~JMMemberClients() = default;

int JMMemberClients::initMemberClients() { return kFailure; }

// A copy of the list: callers change the copy and hand it back through setMembers, since nothing
// here edits the stored list in place.
std::vector<WXMessageBase> JMMemberClients::members() const
{
    return m_memberClients.getlistobject(kMembersList, 0, kMembersClassKey, kMembersListKey);
}

void JMMemberClients::setMembers(const std::vector<WXMessageBase>& list)
{
    m_memberClients.setlistobject(kMembersList, 0, list, kMembersClassKey, kMembersListKey);
}

int JMMemberClients::initFromDB() { return updateFromDB(); }

int JMMemberClients::updateFromDB()
{
    // The row's text is parsed into a separate message, so a failed read or parse leaves
    // m_memberClients as it was.
    std::string text;
    const int rc = m_db.getOneRowFromJMMiscTable(m_jobId, kMemberItem, nullptr, &text, nullptr,
                                                 KMManageDBForJM::getDefaultZorbitID());
    if (rc != 0) {
        m_event.DebugJob("updateFromDB", m_jobId, "Failed to get the memberInfo row from JMMisc table");
        return kFailure;
    }
    JobManager::MemberClients loaded;
    if (loaded.unserialize(text) != WXMSG_OK) {
        m_event.DebugJob("updateFromDB", m_jobId, "Failed to unserialize the memberNodes string[%s]", text.c_str());
        return kFailure;
    }
    // Replaced only after a successful parse.
    m_memberClients = loaded;
    return kSuccess;
}

int JMMemberClients::updateInDB()
{
    std::string text;
    // Serialized before the transaction starts, so a serialization failure leaves the stored row
    // alone.
    if (m_memberClients.serialize(text, false) != WXMSG_OK) {
        m_event.DebugJob("updateInDB", m_jobId, "Failed to seralize the nodes object.");
        return kFailure;
    }
    const unsigned long zorbitId = KMManageDBForJM::getDefaultZorbitID();
    // Delete and insert as one unit: a failed insert keeps the stored list.
    DBtran tran;
    if (tran.startTran() != 0) {
        m_event.DebugJob("updateInDB", m_jobId, "Failed to delete the member info row from JMMisc table");
        return kFailure;
    }
    if (!m_db.deleteRowsFromJMMiscTable(m_jobId, kMemberItem, 0, 0, nullptr, &tran, zorbitId)) {
        tran.rollbackTran();
        m_event.DebugJob("updateInDB", m_jobId, "Failed to delete the member info row from JMMisc table");
        return kFailure;
    }
    // The commit is tried only after the insert succeeds; a failed insert or commit rolls back the
    // delete too.
    if (m_db.insertOneRowInJMMiscTable(m_jobId, kMemberItem, 0, 0, text.c_str(), &tran, zorbitId) != 0 ||
        tran.commitTran(false) != 0) {
        tran.rollbackTran();
        m_event.DebugJob("updateInDB", m_jobId, "Failed to insert the member info row from JMMisc table");
        return kFailure;
    }
    return kSuccess;
}

int JMMemberClients::resetMemberClients()
{
    // Works on the list in memory, not a reloaded one, and the store replaces whatever was stored.
    std::vector<WXMessageBase> list = members();
    for (WXMessageBase& m : list)
        setStatus(m, kNotTried);
    setMembers(list);
    return updateInDB();
}

int JMMemberClients::areAllNodesDone(bool& done)
{
    // Starts true so an empty list counts as done; the first member not in 3 or 4 ends the search,
    // e.g. statuses 3, 1, 4 give false at the second.
    done = true;
    for (const WXMessageBase& m : members()) {
        const int status = statusOf(m);
        if (status != kFinished && status != kFailed) {
            done = false;
            break;
        }
    }
    return kSuccess;
}

int JMMemberClients::isPartialSucces(bool& partial)
{
    // Starts false so an empty list is no partial success; statuses 3, 4 give true.
    partial = false;
    for (const WXMessageBase& m : members()) {
        if (statusOf(m) == kFailed) {
            partial = true;
            break;
        }
    }
    return kSuccess;
}

int JMMemberClients::getActiveMemberClient(JobManager::MemberClient& member, bool activate)
{
    (void)updateFromDB();  // on failure the list in memory serves
    for (const WXMessageBase& m : members()) {
        if (statusOf(m) != kActive)
            continue;
        // Only the message part of member is assigned from the list entry.
        static_cast<WXMessageBase&>(member) = m;
        std::string name;
        // The client's name serves the log line only; a failed lookup leaves it empty.
        KMClient client(static_cast<unsigned long>(m.getint64(kClientId, kMemberClassKey, kClientIdKey)));
        (void)client.getName(name);
        m_event.DebugJob(5, "getActiveMemberClient", m_jobId, "ActiveNode: ClientName[%s], status[%d], retryCount[%d]",
                         name.c_str(), statusOf(m),
                         static_cast<int>(m.getint64(kRetryCount, kMemberClassKey, kRetryKey)));
        return kSuccess;
    }
    // The second call passes false, so activation is tried at most once; that call reloads and
    // sees the status just stored.
    if (activate && setNextMemberClientAsActive() == kSuccess)
        return getActiveMemberClient(member, false);
    return kFailure;
}

int JMMemberClients::setNextMemberClientAsActive()
{
    (void)updateFromDB();
    // Reloaded first so the choice rests on the stored statuses; with statuses 3, 0, 0 the second
    // member becomes 1 and the third stays 0.
    std::vector<WXMessageBase> list = members();
    bool made = false;
    for (WXMessageBase& m : list) {
        if (statusOf(m) == kNotTried) {
            setStatus(m, kActive);
            made = true;
            break;
        }
    }
    if (made)
        setMembers(list);
    (void)updateInDB();
    return made ? kSuccess : kFailure;
}

int JMMemberClients::updateActiveMemberClientStatus(JobManager::MemberStatus status)
{
    // Unlike activation, the list in memory is used without reloading; only the first active
    // member is changed.
    std::vector<WXMessageBase> list = members();
    bool found = false;
    for (WXMessageBase& m : list) {
        if (statusOf(m) == kActive) {
            setStatus(m, static_cast<int>(status));
            found = true;
            break;
        }
    }
    if (found)
        setMembers(list);
    (void)updateInDB();
    return found ? kSuccess : kFailure;
}

int JMSPPFarmMemberClients::initMemberClients()
{
    unsigned long clientId = 0;
    // The client is looked up only when the application is loaded or getApplicationId answers 0;
    // otherwise clientId stays 0 and the call fails.
    if (m_application.isLoaded() || m_application.getApplicationId(nullptr) == 0) {
        if (KMClient* client = m_application.getClient(nullptr))
            clientId = client->getId();
    }
    if (clientId == 0) {
        m_event.DebugJob("initMemberClients", m_jobId, "Failed to fetch the clientId from the appNumber");
        return kFailure;
    }
    bool farm = false;
    (void)ClientProperties(clientId).isSharePointFarmClient(farm, nullptr);
    if (!farm) {
        m_event.DebugJob(5, "initMemberClients", m_jobId, "Not a SharePoint farm client.");
        return 0;
    }
    std::list<int> servers;
    if (!GetMemberServersForSubClient(servers)) {
        m_event.Error("initMemberClients", "GetMemberServersForSubClient() failed.");
        return kFailure;
    }
    std::vector<WXMessageBase> list;
    // The ids arrive ascending, so setNextMemberClientAsActive activates the lowest server id
    // first; each member starts in status 0 with field 2 and the retry count at 0.
    for (int serverId : servers) {
        JobManager::MemberClient member;
        member.setint64(kClientId, 0, serverId, kMemberClassKey, kClientIdKey);
        member.setint64(kField2, 0, 0, kMemberClassKey, kField2Key);
        member.setint64(kStatus, 0, kNotTried, kMemberClassKey, kStatusKey);
        member.setint64(kRetryCount, 0, 0, kMemberClassKey, kRetryKey);
        list.push_back(member);
    }
    // The new list replaces any stored one; success is answered even when the store fails.
    setMembers(list);
    (void)updateInDB();
    return kSuccess;
}

bool JMSPPFarmMemberClients::GetMemberServersForSubClient(std::list<int>& serverIds)
{
    Subclient subclient(static_cast<unsigned long>(m_application.getAppId()));
    BackupContent content;
    if (subclient.getFiles(kFarmContentType, content, nullptr) != 0) {
        m_event.Error("GetMemberServersForSubClient", "getFiles() failed.");
        return false;
    }
    // Cleared only after getFiles succeeds, so on that failure the caller's list is untouched.
    serverIds.clear();
    for (const std::string* entry : content.getList()) {
        EVGui::SharePointItem item;
        if (item.unserialize(*entry) != WXMSG_OK) {
            m_event.Error("GetMemberServersForSubClient", "failed to get subclient files");
            return false;
        }
        std::string path = item.getstring(kPathField, kPathIndex, kItemClassKey, kPathKey);
        // A path such as \MB\12\Sites loses the marker to give 12\Sites, is cut at the first
        // backslash to 12, and atoi yields 12; text before the marker stays in front of the
        // digits.
        const size_t at = path.find("\\MB\\");
        if (at == std::string::npos)
            return false;
        path.erase(at, 4);
        const size_t slash = path.find('\\');
        if (slash != std::string::npos)
            path.erase(slash);
        const int serverId = std::atoi(path.c_str());
        // A path with no leading digits gives 0 and ends the scan with false.
        if (serverId == 0)
            return false;
        serverIds.push_back(serverId);
    }
    // unique drops only adjacent repeats, so the sort must come first: 5, 3, 5 becomes 3, 5.
    serverIds.sort();
    serverIds.unique();
    return true;
}
