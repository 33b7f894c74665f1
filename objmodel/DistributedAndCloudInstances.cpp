// What the configuration records of distributed clusters, Hadoop backup
// sets, cloud application and RDS instances (their properties), and the
// nodes associated with a configuration policy.
#include "objmodel/Adapters.h"
#include "objmodel/BackupSetTypes.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/ConfigRead.h"
#include "objmodel/InstanceTypes.h"
#include "objmodel/PhysicalNodePropNames.h"
#include "platform/db/DBResult.h"
#include "platform/msg/Messages.h"
#include "platform/settings/KMGlobalParam.h"

#include "Db/Cursor/JMGetRowCount.h"
#include "Db/KMDBFamily.h"
#include "Db/KMDBRows.h"

#include <cstdio>
#include <vector>

// The nodes of configuration policies are ours
// (source/schema/virtualization/APP_ConfigurationPolicyNode.sql).
#define APP_ConfigurationPolicyNode_COLUMNS(COL) \
    COL(id, i)                                   \
    COL(policyId, i)                             \
    COL(clientId, i)

KMDB_ROW_STRUCT(APP_ConfigurationPolicyNode, APP_ConfigurationPolicyNode_COLUMNS, KMDB_COPY_MEMBERWISE);

// Schema of the policy-node table, one row per client associated with a policy, ordered by id.
struct APP_ConfigurationPolicyNode_def : KMDBFamilyDefaults {
    KMDB_DEF_COLUMNS(APP_ConfigurationPolicyNode);
    static constexpr const char* name = "APP_ConfigurationPolicyNode";
    static constexpr int headerType = KMDB_TABLE;
    static constexpr const char* headerPath = "objmodel/DistributedAndCloudInstances";
    static constexpr const char* revision = "1.0.0.1";
    static constexpr const char* orderBy = "id";
    static constexpr const char* columnList = "id, policyId, clientId";
    static constexpr const char* structDef = "i|i|i|";
    static constexpr const char* keys[] = {"id"};
};
KMDB_SCHEMA_CLASS(APP_ConfigurationPolicyNode);

class APP_ConfigurationPolicyNode : public KMDBTable<APP_ConfigurationPolicyNode_def, APP_ConfigurationPolicyNode_t2> {
public:
    using KMDBTable::KMDBTable;
};

namespace nodeprop = kmobj::nodeprop;
using kmobj::PropOwner;

namespace {

// Reads the property as a long long and narrows it to the caller's number or enum type; on any
// nonzero code, value is left unchanged.
template <class Number>
int nodeNumber(PropOwner owner, unsigned long ownerId, const char* name, Number& value, void* tran)
{
    long long v = 0;
    const int rc = kmobj::getProp(owner, ownerId, name, v, tran);
    if (rc == 0)
        value = static_cast<Number>(v);
    return rc;
}

}  // namespace

int DistributedClusterInstance::getCoordinatorNode(unsigned long& clientId, void* tran)
{
    return nodeNumber(PropOwner::Instance, getInstanceId(), nodeprop::kCoordinatorNode, clientId, tran);
}

int DistributedClusterInstance::getClusterType(App::DistributedClusterType& type, void* tran)
{
    // The cluster type is an enum, filled by casting the stored number.
    return nodeNumber(PropOwner::Instance, getInstanceId(), nodeprop::kDistributedClusterType, type, tran);
}

int DistributedClusterInstance::getDistributedBackupClusterTypeName(std::string& name, void* tran)
{
    App::DistributedClusterType type{};
    const int rc = getClusterType(type, tran);
    // The name is looked up only when the type was read; on failure, name keeps its old value.
    if (rc == 0)
        name = WXMessageBase::getEnumString("DistributedClusterType", static_cast<int>(type));
    return rc;
}

int HadoopAppsBackupSet::getHadoopAppType(int& type, void* tran)
{
    return nodeNumber(PropOwner::BackupSet, getBackupSetId(), nodeprop::kHadoopAppType, type, tran);
}

int CloudAppsInstance::getProxyServers(std::string& xml, void* tran)
{
    // Proxy servers are kept as one XML text property and read as they are.
    return kmobj::getProp(PropOwner::Instance, getInstanceId(), nodeprop::kCloudAppsProxyServers, xml, tran);
}

int CloudAppsInstance::getInstanceType(App::CloudAppsInstanceType& type, void* tran)
{
    return nodeNumber(PropOwner::Instance, getInstanceId(), nodeprop::kCloudAppsInstanceType, type, tran);
}

int CloudAppsInstance::getInstanceTypeName(std::string& name, void* tran)
{
    App::CloudAppsInstanceType type{};
    const int rc = getInstanceType(type, tran);
    if (rc == 0)
        name = WXMessageBase::getEnumString("CloudAppsInstanceType", static_cast<int>(type));
    return rc;
}

int RDSInstance::getVSAInstanceId(unsigned long& instanceId, void* tran)
{
    const int rc = nodeNumber(PropOwner::Instance, getInstanceId(), nodeprop::kRDSVSAInstanceId, instanceId, tran);
    // A missing property is not an error: it reads as instance id 0 with result 0. Any other code,
    // success included, is returned as read.
    if (rc != KM_PROP_NOT_FOUND)
        return rc;
    instanceId = 0;
    return 0;
}

int ConfigurationPolicy::getNodesAssociatedForConfigurationPolicy(unsigned long policyId,
                                                                  Ovu::ConfigurationPolicyType type,
                                                                  Ovu::OVUConfigurationPolicyType agentType,
                                                                  std::string& xml, void* tran)
{
    // Cleared first, so m_error describes only this call.
    m_error.clear();
    JMGetRowCount policy(kmobj::asTran(tran));
    char where[160];
    // The policy must match id, policy type and agent policy type together; a policy of another
    // type counts as missing.
    std::snprintf(where, sizeof where, "id = %d AND policyType = %d AND agentPolicyType = %d",
                  static_cast<int>(policyId), static_cast<int>(type), static_cast<int>(agentType));
    // Counts the matching rows of APP_ConfigurationPolicy through JMGetRowCount instead of reading
    // the policy itself.
    policy.setValues("APP_ConfigurationPolicy", where);
    int rc = kmobj::readOneRow(policy);
    // A count of 0 is turned into KM_PROP_NOT_FOUND, so a missing policy fails with its own
    // message rather than returning an empty node list.
    if (rc == 0 && policy.getDataPtr()->rowCount == 0)
        rc = KM_PROP_NOT_FOUND;
    if (rc != 0) {
        m_error = rc == KM_PROP_NOT_FOUND ? "No such configuration policy" : DBtable::getErrorStr(rc);
        return rc;
    }
    // Each node is a client entity that carries only the row's clientId.
    std::vector<WXMessageBase> nodes;
    APP_ConfigurationPolicyNode node(kmobj::asTran(tran));
    node.setIsolationType(4);
    node.setWhere("policyId = %d", static_cast<int>(policyId));
    // Ordered by id, the same order the schema's orderBy gives.
    node.setOrderBy("id");
    rc = kmdb::forEachRow(node, [&](const APP_ConfigurationPolicyNode_t& row) {
        KmEntities::ClientEntity client;
        client.setint64(0, 0, row.clientId);
        nodes.push_back(client);
    });
    // Any end other than DB_NO_DATA is a read failure, and xml is then not written.
    if (rc != DB_NO_DATA) {
        m_error = DBtable::getErrorStr(rc);
        return rc;
    }
    Ovu::GetNodesAssociatedForConfigurationPolicyResp answer;
    // With no nodes the list is not set, so the answer serializes without it.
    if (!nodes.empty())
        answer.setlistobject(1, 1, nodes);
    // xml is written only on success.
    xml = answer.serialize();
    return 0;
}
