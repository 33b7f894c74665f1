// The physical clients and kinds of distributed clusters, Hadoop backup
// sets, cloud-apps and RDS instances, and the nodes of a content-indexing
// policy.
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/JMLogTags.h"
#include "jobmanager/JobIdColumns.h"

#include "Db/KMDBWrapperInstances.h"
#include "jobmanager/KMManageDBForJM.h"
#include "jobmanager/ReadTran.h"
#include "objmodel/Adapters.h"
#include "objmodel/BackupSetTypes.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/KMClient.h"
#include "platform/msg/Messages.h"

#include <list>
#include <string>

namespace {

// Read under the default zorbit, not a caller-given one. A stored 0 is treated the same as a
// missing option.
constexpr unsigned long kPrimaryMemberOption = 39;
// Serves both as the entity type in the request and as the value of field 3 in the answer that
// marks an instance-level result.
constexpr long long kInstanceEntity = 5;
// Written into type before the read, so a failed read leaves this default rather than the caller's
// value.
constexpr int kHadoopDefault = 2;
// This value and the next are the policy types passed when reading the nodes of a content-indexing
// policy.
constexpr int kContentIndexingPolicy = 2;
constexpr int kContentIndexingAgentPolicy = 5;

using jm::ReadTran;

// The job's primary member server (option 39), appended first when set; 0
// when it is not.
unsigned long primaryFirst(EvEvent& log, long long jobId, std::vector<unsigned long>& nodes)
{
    KMManageDBForJM db;
    unsigned long value = 0;
    // getJobOptions must succeed and give a non-zero value. That value is pushed before any
    // member, so it leads the list.
    if (db.getJobOptions(static_cast<unsigned long>(JMAppMgr::getDefaultZorbitID()), jobId, kPrimaryMemberOption,
                         &value, nullptr, nullptr) &&
        value != 0) {
        nodes.push_back(value);
        return value;
    }
    log.DebugJob(5, kAppMgrTag, jobId, "The primary member server of the job is not available.");
    return 0;
}

// Appends the members of an App::MemberServers whose entity and client id
// are set, but not the primary.
void appendMembers(const WXMessageBase& servers, unsigned long primary, std::vector<unsigned long>& nodes)
{
    for (const WXMessageBase& member : servers.getlistobject(1, 1)) {
        const WXMessageBase* client = member.isSet(1) ? member.findMessage(1) : nullptr;
        if (client == nullptr || !client->isSet(17))
            continue;
        const unsigned long id = widened(client->getint64(17));
        // Skipping the primary stops it appearing twice. For example, with primary 7 and members 7
        // and 9, nodes gets 7 then 9, not 7, 7, 9. With primary 0, a member with id 0 is skipped
        // too.
        if (id != primary)
            nodes.push_back(id);
    }
}

// True only for a set, non-empty list in field 1. Callers use it to choose between the procedure's
// answer and a fallback list.
bool hasMembers(const WXMessageBase& servers) { return servers.isSet(1) && !servers.getlistobject(1, 1).empty(); }

// The member servers of an instance through AppGetVSMemberServers, as its
// response. False (logged) when it cannot be asked or answered.
bool instanceMembers(EvEvent& log, long long jobId, unsigned long instanceId, const char* callerTag,
                     App::GetVSMemberServersResponse& answer)
{
    App::GetVSMemberServersRequest request;
    KmEntities::GenericEntity entity;
    // The request names the instance as a generic entity, with kInstanceEntity in field 0 and the
    // instance id, narrowed to int, in field 29. Field 2 of the request is set to 1.
    entity.setint64(0, 0, kInstanceEntity);
    entity.setint64(11, 29, static_cast<int>(instanceId));
    request.setObjectAccessor(1, 1, entity);
    request.setint64(2, 2, 1);
    std::string requestXml;
    if (request.serialize(requestXml, false) != WXMSG_OK) {
        log.DebugJob(kAppMgrTag, jobId, "Error : Failed to serialize App::GetVSMemberServersRequest.");
        return false;
    }
    log.DebugJob(5, kAppMgrTag, jobId, "Input to GetVSMemberServersProc:[%s]", requestXml.c_str());
    // Runs without a caller transaction. callerTag only labels the procedure call.
    AppGetVSMemberServersSproc proc(callerTag, nullptr);
    proc.getCursor()->setValues(requestXml);
    std::string answerXml, error;
    const int rc = proc.getXMLFromCursor(answerXml, &error, false, true);
    if (rc != 0) {
        log.DebugJob(kAppMgrTag, jobId,
                     "Error : Failed to execute procedure AppGetVSMemberServers. ErrorCode [%d]. ErrorString[%s].", rc,
                     error.c_str());
        return false;
    }
    log.DebugJob(5, kAppMgrTag, jobId, "Output of GetVSMemberServersProc:[%s]", answerXml.c_str());
    if (answer.unserialize(answerXml) != WXMSG_OK) {
        log.DebugJob(kAppMgrTag, jobId, "Error : Failed to unserialize App::GetVSMemberServersResponse.");
        return false;
    }
    return true;
}

// The end of both member-server readers: false on an empty list, the
// instance-level line when the response says so.
bool finishMembers(EvEvent& log, long long jobId, const App::GetVSMemberServersResponse* answer,
                   const std::vector<unsigned long>& nodes)
{
    // The check covers everything in nodes, including a primary pushed by primaryFirst and ids
    // present on entry. So a list holding only the primary still counts as success.
    if (nodes.empty()) {
        log.DebugJob(kAppMgrTag, jobId,
                     "Error : Failed to get member servers as proc AppGetVSMemberServers returned empty result.");
        return false;
    }
    // Field 3 equal to kInstanceEntity only adds this log line and does not change the result.
    if (answer != nullptr && answer->isSet(3) && answer->getint64(3) == kInstanceEntity)
        log.DebugJob(2, kAppMgrTag, jobId, "No member servers configured in subclient. Using from instance level.");
    return true;
}

}  // namespace

// All reads go through one ReadTran built from tran. A coordinator id of 0 fails like a lookup
// error. clientName is optional and read only when given.
bool JMAppMgr::getDistributedBackupNode(long long jobId, unsigned long instanceId, unsigned long& clientId,
                                        std::string& hostName, std::string* clientName, DBtran* tran)
{
    const ReadTran read(tran, DB_HINT_READ);
    DistributedClusterInstance cluster(instanceId);
    const int rc = cluster.getCoordinatorNode(clientId, read.get());
    // Both rc and the id are checked, because a zero id with rc 0 still leaves no node to use.
    if (rc != 0 || clientId == 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to get cluster node for Distributed cluster instance [%lu] with ErrorCode [%d]",
                         cluster.getInstanceId(), rc);
        return false;
    }
    KMClient node(clientId);
    node.getNetworkHostname(hostName, read.get());
    if (clientName != nullptr)
        node.getName(*clientName, read.get());
    m_event.DebugJob(3, kAppMgrTag, jobId, "Master Client Information : ClientID [%lu], ClientHostName [%s]", clientId,
                     hostName.c_str());
    return true;
}

bool JMAppMgr::getDistributedBackupClusterType(long long jobId, unsigned long instanceId,
                                               App::DistributedClusterType& type, DBtran* tran)
{
    const ReadTran read(tran, DB_HINT_READ);
    DistributedClusterInstance cluster(instanceId);
    const int rc = cluster.getClusterType(type, read.get());
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to get cluster type for Distributed cluster instance [%lu] with ErrorCode [%d]",
                         instanceId, rc);
        return false;
    }
    return true;
}

bool JMAppMgr::getDistributedBackupClusterType(long long jobId, unsigned long instanceId, std::string& typeName,
                                               DBtran* tran)
{
    const ReadTran read(tran, DB_HINT_READ);
    DistributedClusterInstance cluster(instanceId);
    const int rc = cluster.getDistributedBackupClusterTypeName(typeName, read.get());
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to get cluster type name for Distributed cluster instance [%lu] with "
                         "ErrorCode [%d]",
                         cluster.getInstanceId(), rc);
        return false;
    }
    return true;
}

bool JMAppMgr::getHadoopAppType(long long jobId, unsigned long backupSetId, App::HadoopAppType& type, DBtran* tran)
{
    const ReadTran read(tran, DB_HINT_READ);
    HadoopAppsBackupSet backupSet(backupSetId);
    // Set before the read, so a failed read still returns with kHadoopDefault in type.
    type = static_cast<App::HadoopAppType>(kHadoopDefault);
    int value = 0;
    const int rc = backupSet.getHadoopAppType(value, read.get());
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to get hadoop app type for Hadoop backupset [%lu] with ErrorCode [%d]",
                         backupSetId, rc);
        return false;
    }
    type = static_cast<App::HadoopAppType>(value);
    return true;
}

bool JMAppMgr::getCloudAppsInstanceType(long long jobId, unsigned long instanceId, App::CloudAppsInstanceType& type,
                                        DBtran* tran)
{
    const ReadTran read(tran, DB_HINT_READ);
    CloudAppsInstance instance(instanceId);
    const int rc = instance.getInstanceType(type, read.get());
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to get instance type for Cloud Apps instance [%lu] with ErrorCode [%d]",
                         instanceId, rc);
        return false;
    }
    return true;
}

bool JMAppMgr::getCloudAppsInstanceType(long long jobId, unsigned long instanceId, std::string& typeName,
                                        DBtran* tran)
{
    const ReadTran read(tran, DB_HINT_READ);
    CloudAppsInstance instance(instanceId);
    const int rc = instance.getInstanceTypeName(typeName, read.get());
    if (rc != 0) {
        m_event.DebugJob(kAppMgrTag, jobId,
                         "Error : Failed to get instance type name for Cloud Apps instance [%lu] with ErrorCode [%d]",
                         instanceId, rc);
        return false;
    }
    return true;
}

// The bool parameter is unused. An empty member list fails like a lookup error. On success, nodes
// is replaced, not appended to.
bool JMAppMgr::getPhysicalNodeForCloudApps(long long jobId, unsigned long instanceId, std::vector<unsigned long>& nodes,
                                           bool, DBtran* tran)
{
    const ReadTran read(tran, DB_HINT_READ);
    CloudAppsInstance instance(instanceId);
    std::list<unsigned long> members;
    const int rc = instance.getMemberServers(members, read.get());
    if (rc != 0 || members.empty()) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to get physical client for Cloud Apps instance [%lu] with ErrorCode [%d]",
                         instance.getInstanceId(), rc);
        return false;
    }
    nodes.assign(members.begin(), members.end());
    // The joined text is built only when level-5 output will be written.
    if (m_event.getDebugLevel() > 4) {
        std::string joined;
        for (unsigned long id : members)
            joined += (joined.empty() ? "" : ",") + std::to_string(id);
        m_event.DebugJob(5, kAppMgrTag, jobId, "Member servers for Cloud App Instance [%lu] are [%s]", instance.getInstanceId(),
                         joined.c_str());
    }
    return true;
}

// The response is read first, so a failed procedure returns before primaryFirst touches nodes.
// After that come the primary, then the other members, then the empty-list check.
bool JMAppMgr::getPhysicalNodeForCloud(long long jobId, unsigned long instanceId, std::vector<unsigned long>& nodes,
                                       bool primaryMemberFirst)
{
    App::GetVSMemberServersResponse answer;
    if (!instanceMembers(m_event, jobId, instanceId, "getPhysicalNodeForCloud", answer))
        return false;
    const unsigned long primary = primaryMemberFirst ? primaryFirst(m_event, jobId, nodes) : 0;
    const WXMessageBase* servers = answer.isSet(2) ? answer.findMessage(2) : nullptr;
    if (servers != nullptr && hasMembers(*servers))
        appendMembers(*servers, primary, nodes);
    return finishMembers(m_event, jobId, &answer, nodes);
}

bool JMAppMgr::getPhysicalNodeForRDSCloudApps(long long jobId, unsigned long rdsInstanceId,
                                              std::vector<unsigned long>& nodes, bool primaryMemberFirst)
{
    // When the RDS instance is linked to a VSA instance, members come from AppGetVSMemberServers
    // for that instance. Otherwise they come from the proxy servers of the RDS instance itself.
    RDSInstance rds(rdsInstanceId);
    unsigned long linked = 0;
    if (rds.getVSAInstanceId(linked, nullptr) != 0) {
        m_event.DebugJob(5, kAppMgrTag, jobId, "RDSInstance::getVSAInstanceId module failed for RDS instance ID [%ld]",
                         static_cast<long>(rdsInstanceId));
        // A failed link lookup is only logged and treated as no link.
        linked = 0;
    }
    const unsigned long instanceId = linked != 0 ? linked : rdsInstanceId;

    App::GetVSMemberServersResponse answer;
    App::MemberServers proxies;
    if (linked != 0) {
        if (!instanceMembers(m_event, jobId, instanceId, "getPhysicalNodeForRDSCloudApps", answer))
            return false;
    } else {
        std::string xml;
        // A failed proxy read is only logged. The parse below then decides, and a parse failure
        // returns false.
        if (CloudAppsInstance(instanceId).getProxyServers(xml, nullptr) != 0)
            m_event.DebugJob(5, kAppMgrTag, jobId,
                             "CloudAppsInstance::getProxyServers module failed for instance ID [%lu]", instanceId);
        if (proxies.unserialize(xml) != WXMSG_OK) {
            m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to unserialize App::MemberServers.");
            return false;
        }
    }
    const unsigned long primary = primaryMemberFirst ? primaryFirst(m_event, jobId, nodes) : 0;
    // answer is filled only in the linked branch. In the other branch, the proxies list supplies
    // the members when it is set.
    const WXMessageBase* servers = answer.isSet(2) ? answer.findMessage(2) : nullptr;
    if (servers != nullptr && hasMembers(*servers))
        appendMembers(*servers, primary, nodes);
    else if (proxies.isSet(1))
        appendMembers(proxies, primary, nodes);
    // The instance-level log test reads answer, which the unlinked branch never fills.
    return finishMembers(m_event, jobId, &answer, nodes);
}

// An empty XML fails the same way as a lookup error. Success does not require any node, so nodes
// may be unchanged, and it is appended to rather than cleared.
bool JMAppMgr::getPhysicalNodeInfoForMultiNodeCI(long long jobId, unsigned long policyId,
                                                 std::vector<unsigned long>& nodes)
{
    ConfigurationPolicy policy;
    std::string xml;
    if (policy.getNodesAssociatedForConfigurationPolicy(
            policyId, static_cast<Ovu::ConfigurationPolicyType>(kContentIndexingPolicy),
            static_cast<Ovu::OVUConfigurationPolicyType>(kContentIndexingAgentPolicy), xml, nullptr) != 0 ||
        xml.empty()) {
        m_event.DebugJob(kAppMgrTag, jobId, "Error : Failed to get associated nodes for CI policy");
        return false;
    }
    m_event.DebugJob(4, kAppMgrTag, jobId, "XML string for nodes associated to CI policy [%s]", xml.c_str());
    Ovu::GetNodesAssociatedForConfigurationPolicyResp answer;
    if (answer.unserialize(xml) != WXMSG_OK) {
        m_event.DebugJob(kAppMgrTag, jobId, "XML unserialize failed for XML [%s]", xml.c_str());
        return false;
    }
    if (answer.isSet(1)) {
        // Field 0 of each listed client is its id. Clients without it are skipped.
        for (const WXMessageBase& client : answer.getlistobject(1, 1))
            if (client.isSet(0))
                nodes.push_back(widened(client.getint64(0)));
    }
    return true;
}
