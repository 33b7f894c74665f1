#pragma once
// One configuration for the physical-node resolvers of multi-node database,
// distributed and cloud application instances (local zorbit 2, both binding
// modes):
//
//   clients     61..66 node1..node6 (hosts nodeN.corp), 70 sql-cloud,
//               71 coordinator
//   agents      81 SQL Server (client 70: its cloud proxies)
//   instances   700 db2 (DPF), 701 hana, 702 ag, 703 sql-aws, 704 sql-plain,
//               705 cluster, 706 cloud-apps, 707 rds-linked (to 709),
//               708 rds-alone, 709 vsa-instance (member servers 64, 65)
//   backup set  800 hadoop
//   policies    900 content indexing (2/5, nodes 62, 61), 901 content
//               indexing without nodes, 902 another kind (1/5, node 61)
//   subclient   7100 sql 70/81 (instance 702)
#include "support/ConfigFixture.h"
#include "support/LocalZorbitFixture.h"

#include "objmodel/PhysicalNodePropNames.h"
#include "platform/msg/Messages.h"

#include <string>
#include <vector>

namespace pn {

constexpr int kNode1 = 61, kNode2 = 62, kNode3 = 63, kNode4 = 64, kNode5 = 65, kNode6 = 66;
constexpr int kSqlClient = 70, kCoordinator = 71, kSqlAgent = 81;
constexpr int kDb2 = 700, kHana = 701, kAg = 702, kSqlAws = 703, kSqlPlain = 704, kCluster = 705;
constexpr int kCloudApps = 706, kRdsLinked = 707, kRdsAlone = 708, kVsaInstance = 709;
constexpr int kHadoopSet = 800, kCIPolicy = 900, kEmptyCIPolicy = 901, kOtherPolicy = 902, kSqlSc = 7100;

inline std::string n(long long v) { return std::to_string(v); }

// Stand-ins in the id lists below: a member (replica) whose entity has no
// client id, and one without an entity.
constexpr long long kNoClientId = -1000000000000LL, kNoEntity = -2000000000000LL;

// An App::MemberServers text with one member per id, in order.
inline std::string memberServers(const std::vector<long long>& ids)
{
    App::MemberServers servers;
    std::vector<WXMessageBase> members;
    for (long long id : ids) {
        App::MemberServer member;
        KmEntities::GenericEntity entity;
        if (id != kNoClientId)
            entity.setint64(17, 47, id);
        if (id != kNoEntity)
            member.setObjectAccessor(1, 1, entity);
        members.push_back(member);
    }
    if (!members.empty())
        servers.setlistobject(1, 1, members);
    return servers.serialize();
}

// An App::SQLAvailabilityReplicas text with one replica per id, in order.
inline std::string replicas(const std::vector<long long>& ids)
{
    App::SQLAvailabilityReplicas all;
    std::vector<WXMessageBase> list;
    for (long long id : ids) {
        App::SQLAvailabilityReplica replica;
        KmEntities::ClientEntity client;
        if (id != kNoClientId)
            client.setint64(0, 0, id);
        if (id != kNoEntity)
            replica.setObjectAccessor(7, 10, client);
        list.push_back(replica);
    }
    if (!list.empty())
        all.setlistobject(1, 1, list);
    return all.serialize();
}

// The member server a job used last (job option 39), with its master row.
inline void lastUsed(int jobId, long long clientId)
{
    addMasterRow(jobId);
    cfg::sql("INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValueInt, "
             "attributeValue) VALUES (" + n(jobId) + ", 2, 39, 'Member Server', " + n(clientId) + ", NULL)");
}

inline void seed()
{
    cfg::sql("INSERT INTO APP_Zorbit (id, number, aliasName) VALUES (2, 1, 'pn-zorbit')");
    for (int id = kNode1; id <= kNode6; ++id)
        cfg::addClient(id, "node" + n(id - kNode1 + 1));
    cfg::addClient(kSqlClient, "sql-cloud");
    cfg::addClient(kCoordinator, "coordinator");
    const std::pair<int, const char*> instances[] = {
        {kDb2, "db2"},          {kHana, "hana"},         {kAg, "ag"},
        {kSqlAws, "sql-aws"},   {kSqlPlain, "sql-plain"}, {kCluster, "cluster"},
        {kCloudApps, "cloud-apps"}, {kRdsLinked, "rds-linked"}, {kRdsAlone, "rds-alone"},
        {kVsaInstance, "vsa-instance"}};
    for (const auto& i : instances)
        cfg::addInstance(i.first, i.second);
    cfg::addBackupSet(kHadoopSet, "hadoop");
    cfg::addSubclient(kSqlSc, kSqlClient, kSqlAgent, kAg, kHadoopSet, "sql");
    cfg::setInstanceProp(kSqlAws, "MSSQL Server Type", "Aws DataBase Engine");
    cfg::setInstanceProp(kRdsLinked, kmobj::nodeprop::kRDSVSAInstanceId, n(kVsaInstance));
    cfg::sql("INSERT INTO APP_VSMemberServer (entityType, entityId, clientId) VALUES (5, 709, 64), (5, 709, 65)");
    cfg::sql("INSERT INTO APP_ConfigurationPolicy (id, name, policyType, agentPolicyType) VALUES "
             "(900, 'ci', 2, 5), (901, 'ci-empty', 2, 5), (902, 'other', 1, 5)");
    cfg::sql("INSERT INTO APP_ConfigurationPolicyNode (policyId, clientId) VALUES (900, 62), (900, 61), (902, 61)");
}

}  // namespace pn

class PhysicalNodesTest : public LocalZorbitTest {
protected:
    void SetUp() override
    {
        LocalZorbitTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(pn::seed());
    }
    JMAppMgr app;
};
