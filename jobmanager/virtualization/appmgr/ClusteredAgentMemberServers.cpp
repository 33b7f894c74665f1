// The machines that run the jobs of agents whose data lives elsewhere: the
// SRM proxy, the members of an Exchange DAG, of Singlex Exchange, SharePoint,
// Azure AD and OneDrive pseudo-clients, the access node of a distributed
// system and the indexing proxy of a subclient.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/KMDBWrapperInstances.h"
#include "Db/Proc/APPGetIndexingProxyClient.h"
#include "objmodel/Adapters.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/ApplicationTypes.h"
#include "objmodel/ClientApplicationList.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/KMClient.h"
#include "platform/db/DBtable.h"
#include "platform/msg/Messages.h"

#include <list>
#include <string>

namespace {

// Results of the int-returning member lookups below. kLookupSuccess means the lookup completed,
// which for most of them holds even when it added no member. kLookupFailure means a read or parse
// failed.
constexpr int kLookupSuccess = 2;
constexpr int kLookupFailure = 1;
// The release id a DAG member's client must report to be kept. A member whose release lookup fails
// is read as release 0 and dropped.
constexpr unsigned long kDAGMemberRelease = 16;

}  // namespace

// Returns true only with a resolved, non-empty host name. On every failure after the proxy id is
// read, proxyName is cleared. proxyClientId, when given, receives the id even if it is 0 or does
// not resolve.
bool JMAppMgr::getSRMProxyHostName(unsigned long clientId, KMAppType appType, std::string& proxyName,
                                   unsigned long* proxyClientId, long long jobId)
{
    const int type = static_cast<int>(appType);
    unsigned long proxyId = 0;
    ApplicationTypeSRM srm(clientId, static_cast<unsigned long>(type));
    const int rc = srm.getProxyClientId(proxyId, nullptr);
    if (rc != 0) {
        m_event.DebugJob(4, kAppMgrTag, jobId, "getSRMProxyHostName client [%lu] appType = [%d] failed getting proxyId ret = %d.",
                         clientId, type, rc);
        return false;
    }
    if (proxyClientId != nullptr)
        *proxyClientId = proxyId;
    if (proxyId == 0) {
        m_event.DebugJob(4, kAppMgrTag, jobId, "getSRMProxyHostName client [%lu] appType = [%d] returned 0 proxyId.", clientId,
                         type);
        proxyName.clear();
        return false;
    }
    if (!getKMClientName(proxyId, proxyName, true)) {
        m_event.DebugJob(2, kAppMgrTag, jobId, "getSRMProxyHostName client [%lu] appType = [%d] proxyId [%lu] does not resolve.",
                         clientId, type, proxyId);
        proxyName.clear();
        return false;
    }
    if (proxyName.empty()) {
        m_event.DebugJob(2, kAppMgrTag, jobId, "getSRMProxyHostName client [%lu] appType = [%d] proxyId [%lu] returned 0 size.",
                         clientId, type, proxyId);
        proxyName.clear();
        return false;
    }
    return true;
}

bool JMAppMgr::getSRMProxyDetails(long long jobId, unsigned long zorbitId, unsigned long clientId, KMAppType appType,
                                  unsigned long& storagePolicyId, unsigned long& subclientId)
{
    // Reset first, so a failed default-subclient lookup leaves 0 rather than the caller's value.
    subclientId = 0;
    ClientApplicationList lists;
    if (lists.getDefaultSubclient(clientId, static_cast<unsigned long>(static_cast<int>(appType)), subclientId,
                                  nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get the default subclient");
        return false;
    }
    // The application is built from the zorbit and the default subclient. Its id must be loaded
    // before the storage policy can be read from it.
    ApplicationId app(zorbitId, subclientId);
    if (app.getApplicationId(nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get application id for the default subclient");
        return false;
    }
    if (app.getDataArchiveGroup(storagePolicyId, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get storage policy id for the default subclient");
        return false;
    }
    return true;
}

// Returns the rc of the last lookup made: the SRM check's when the client is an SRM proxy,
// otherwise the file-system lookup's. name is overwritten in every case and stays empty unless the
// file-system lookup succeeds.
int JMAppMgr::isSRMProxyAgent(unsigned long clientId, KMAppType& appType, std::string& name, DBtran* tran)
{
    bool isProxy = false;
    ApplicationTypeSRM srm(clientId, static_cast<unsigned long>(static_cast<int>(appType)));
    int rc = srm.isSRMproxyAgent(isProxy, &appType, tran);
    std::string found;
    // Only a client that is not an SRM proxy reaches the file-system lookup, and that lookup's rc
    // replaces the SRM rc.
    if (!isProxy) {
        ApplicationTypeFS fileSystem(clientId, static_cast<unsigned long>(static_cast<int>(appType)));
        std::string text;
        rc = fileSystem.getFSAppTypeNumber(clientId, appType, text, tran);
        if (rc == 0)
            found = text;
    }
    name = found;
    return rc;
}

// Returns true whenever the properties can be read, even if no member qualifies. Qualifying ids
// are appended to members.
bool JMAppMgr::getDAGMemberServers(unsigned long dagClientId, long long jobId, std::vector<unsigned long>& members,
                                   DBtran* tran)
{
    (void)jobId;
    (void)tran;
    ClientProperties props(dagClientId);
    PropertiesList list;
    if (props.getProperties(list, nullptr) != 0) {
        m_event.Error("getDAGMemberServers", "Client Properties lookup failed.");
        return false;
    }
    std::vector<std::string> names;
    // A property is kept only when it has type 125, is a DAGMemberServerProperty, is selected for
    // the DAG client and reports isExchDBOvuInstalled. All four tests must pass.
    for (const ApplProperty* property : list) {
        const auto* member = dynamic_cast<const DAGMemberServerProperty*>(property);
        if (property->getType() == 125 && member != nullptr && member->isSelectedForDAGClient() &&
            member->isExchDBOvuInstalled())
            names.push_back(property->getName());
    }
    for (const std::string& name : names) {
        // Each kept property name is resolved as a client. A failed id lookup leaves id 0, and
        // that 0 is still pushed if the release matches.
        KMClient client(name.c_str(), true, 0);
        unsigned long id = 0, release = 0;
        if (client.getClientId(id, nullptr) != 0)
            id = 0;
        if (client.getReleaseId(release, nullptr) != 0)
            release = 0;
        if (release == kDAGMemberRelease)
            members.push_back(id);
    }
    return true;
}

int JMAppMgr::getSharePointMemberServers(unsigned long zorbitId, unsigned long subclientId, long long jobId,
                                         std::vector<unsigned long>& members, DBtran* tran)
{
    (void)tran;
    ApplicationId app(zorbitId, subclientId);
    app.getApplicationId(nullptr);
    // A null application type ends the lookup before the pseudo-client is read.
    if (app.getApplicationType(nullptr) == nullptr) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get ApplicationTypeSharePointV2Doc");
        return kLookupFailure;
    }
    KMClient* pseudoClient = app.getClient(nullptr);
    unsigned long pseudoClientId = 0;
    if (pseudoClient == nullptr || pseudoClient->getClientId(pseudoClientId, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get pseudo-client from sub-client [%lu]", subclientId);
        return kLookupFailure;
    }
    std::string pseudoName;
    // The name only feeds the log lines. When it cannot be read, a label built from the id stands
    // in, for example PseudoClientID_42.
    if (pseudoClient->getName(pseudoName, nullptr) != 0)
        pseudoName = "PseudoClientID_" + std::to_string(pseudoClientId);
    m_event.DebugJob(2, kAppMgrTag, jobId, "Retrieved pseudo-client (%s) [%lu] from sub-client [%lu]",
                     pseudoName.c_str(), pseudoClientId, subclientId);
    std::vector<KmEntities::ClientEntity> found;
    std::string error;
    SharePointWebSitePlanPolicyAssociation association;
    // Members come from the pseudo-client's SharePoint association, as entities with the id in
    // field 0 and the name in field 1. An empty result still returns kLookupSuccess.
    if (association.GetO365SharePointMemberServers(pseudoClientId, found, error, 0) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get member servers");
        return kLookupFailure;
    }
    for (const KmEntities::ClientEntity& member : found) {
        // The id is narrowed to int before widening, which matches the %d used to log it.
        const int id = static_cast<int>(member.getint64(0));
        const std::string name = member.getstring(1, 1);
        members.push_back(widened(id));
        m_event.DebugJob(2, kAppMgrTag, jobId, "Found Member Server (%s) [%d] for Pseudo-client (%s) [%ld]",
                         name.c_str(), id, pseudoName.c_str(), static_cast<long>(pseudoClientId));
    }
    return kLookupSuccess;
}

// Only firstId is used, sent as field 2 with jobId as field 1. The serialized request is the
// procedure's single cursor value and runs in tran. Each answered member with a non-zero client id
// is appended.
int JMAppMgr::getExchangeSinglexMemberServers(unsigned long firstId, unsigned long secondId, long long jobId,
                                              std::vector<unsigned long>& members, DBtran* tran)
{
    (void)secondId;
    App::GetExchangeMemberClientsReq request;
    request.setint64(1, 1, jobId);
    request.setint64(2, 2, static_cast<int>(firstId));
    std::string requestXml;
    int rc = request.serialize(requestXml);
    if (rc != WXMSG_OK) {
        m_event.DebugJob(kAppMgrTag, jobId, memberservers::kSinglexRequestNotSerialized, rc);
        return kLookupFailure;
    }
    AppGetExchangeMemberClientsSproc proc("getExchangeSinglexMemberServers", tran);
    proc.getCursor()->setValues(requestXml);
    std::string answerXml, error;
    rc = proc.getXMLFromCursor(answerXml, &error, false, true);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to execute procedure AppGetExchangeMemberClients. ErrorCode [%d]. "
                         "ErrorString[%s].",
                         rc, error.c_str());
        return kLookupFailure;
    }
    App::MemberServers servers;
    rc = servers.unserialize(answerXml);
    if (rc != WXMSG_OK) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to unserialize App::MemberServers. ErrorCode [%d].", rc);
        return kLookupFailure;
    }
    for (const WXMessageBase& listed : servers.getlistobject(1, 1)) {
        // Reached with the accessors that make what is missing: no member, no id.
        WXMessageBase member = listed;
        // The accessor is called on a non-const copy of the listed entry, so the list read from
        // servers is not modified.
        const WXMessageBase* entity = member.getObjectAccessor(true, true, 1, 1, 0, 0, 18, 46);
        const long long id = entity->getint64(17);
        // An id whose low 32 bits are zero means no client, and such an entry is skipped.
        if (static_cast<int>(id) != 0)
            members.push_back(widened(id));
    }
    return kLookupSuccess;
}

// Unlike the other member readers, an unset or empty list is a failure here. Entries without an
// entity or client id are only skipped, so success can still add nothing.
int JMAppMgr::getAzureADMemberServers(unsigned long firstId, unsigned long clientId, KMAppType appType,
                                      long long jobId, std::vector<unsigned long>& members, DBtran* tran)
{
    (void)firstId;
    (void)tran;
    std::string xml;
    ApplicationTypeAzureActiveDirectory azure(clientId, static_cast<unsigned long>(static_cast<int>(appType)));
    if (azure.getMemberServers(xml, nullptr) != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to get member servers");
        return kLookupFailure;
    }
    App::MemberServers servers;
    if (servers.unserialize(xml) != WXMSG_OK) {
        m_event.DebugJob(kAppMgrTag, jobId, "Failed to unserialize getMemberServers [%s]", xml.c_str());
        return kLookupFailure;
    }
    if (!servers.isSet(1)) {
        m_event.DebugJob(kAppMgrTag, jobId, "Member servers list is not set in the XML [%s]", xml.c_str());
        return kLookupFailure;
    }
    const std::vector<WXMessageBase> listed = servers.getlistobject(1, 1);
    if (listed.empty()) {
        m_event.DebugJob(kAppMgrTag, jobId, "No member server returned");
        return kLookupFailure;
    }
    for (const WXMessageBase& member : listed) {
        const WXMessageBase* entity = member.isSet(1) ? member.findMessage(1) : nullptr;
        if (entity == nullptr || !entity->isSet(17))
            continue;
        // Field 17 of the entity is the client id, widened before it is stored.
        const unsigned long id = widened(entity->getint64(17));
        members.push_back(id);
        m_event.DebugJob(5, kAppMgrTag, jobId, "Found client ID [%lu]", id);
    }
    return kLookupSuccess;
}

// Appends the instance's member-server ids in list order. Only the lookup's rc decides the result,
// so an empty list still returns kLookupSuccess.
int JMAppMgr::getOneDriveV2MemberServers(unsigned long firstId, unsigned long instanceId, long long jobId,
                                         std::vector<unsigned long>& members, DBtran* tran)
{
    (void)firstId;
    (void)tran;
    std::list<unsigned long> ids;
    OneDriveInstance instance(instanceId);
    const int rc = instance.getMemberServers(ids, nullptr, 0);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error OneDriveInstance::getMemberServers(%ld) ret [%d]",
                         static_cast<long>(instanceId), rc);
        return kLookupFailure;
    }
    members.insert(members.end(), ids.begin(), ids.end());
    return kLookupSuccess;
}

// Reads exactly one access node. The XML is a single client entity, and its field 0 is appended as
// the id. A missing field 0 is a failure.
int JMAppMgr::getDistributedSystemAccessNodes(unsigned long firstId, unsigned long clientId, KMAppType appType,
                                              long long jobId, std::vector<unsigned long>& accessNodes, DBtran* tran)
{
    (void)firstId;
    (void)tran;
    std::string xml;
    ApplicationTypeDistributedSystem system(clientId, static_cast<unsigned long>(static_cast<int>(appType)));
    int rc = system.getAccessNode(xml, nullptr);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to get access node. ErrorCode [%d]", rc);
        return kLookupFailure;
    }
    KmEntities::ClientEntity node;
    rc = node.unserialize(xml);
    if (rc != WXMSG_OK) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to unserialize getAccessNode [%s]. ErrorCode [%d]",
                         xml.c_str(), rc);
        return kLookupFailure;
    }
    if (!node.isSet(0)) {
        m_event.DebugJob(kAppMgrTag, jobId, "ClientId is not set in the XML [%s]", xml.c_str());
        return kLookupFailure;
    }
    accessNodes.push_back(widened(node.getint64(0)));
    return kLookupSuccess;
}

// Reads one row of APPGetIndexingProxyClient for the subclient in the caller's transaction.
// proxyClientId is written only when rc is 0.
bool JMAppMgr::getIndexingProxyClient(long long jobId, const KMApplication& app, int& proxyClientId, DBtran* tran)
{
    APPGetIndexingProxyClient proc(tran);
    proc.setIsolationType(4);
    proc.setValues(app.getSubclientId());
    const int rc = getOneRow(&proc, false, -1, 0);
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error: Failed to get indexing proxy client for subclient ID [%d]. ErrorCode [%d].",
                         app.getSubclientId(), rc);
        return false;
    }
    proxyClientId = proc.getDataPtr()->proxyClientId;
    return true;
}
