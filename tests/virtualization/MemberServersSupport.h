#pragma once
// One configuration for the member-server and proxy resolvers (local zorbit
// 2, both binding modes):
//
//   clients     80 srm-host, 81 srm-proxy (host srm-proxy.corp), 82 dag,
//               83 ex1 / 84 ex2 (release 16), 85 ex3 (release 15), 86 sp-pseudo,
//               87 sp-member1, 88 sp-member2, 89 azure-pseudo, 90 od-a, 91 od-b,
//               92 sql-client, 93 rbs-client, 94 fs-node1, 95 fs-node2,
//               96 ora-proxy, 97 no-host (empty host name)
//   agents      44 SRM, 33 file system, 78 SharePoint, 137 Exchange Singlex,
//               139 Azure AD, 64 distributed system, 81 SQL Server, 22 Oracle
//   subclients  8000 srm 80/44 default (policy 12), 8001 sp 86/78,
//               8002 singlex 80/137, 8003 oracle 80/22, 8004 sp-content 86/78,
//               8005 fs-multi 94/33 default, 8006 fs-single 95/33,
//               8010 sql 92/81 (instance 611 "SQLSRV01")
//   instances   610 "od-instance", 611 "SQLSRV01"; backup set 710
//   members     singlex 8002: 83, 0, 84; multi-node 8005: 94, 95 (value 42)
#include "support/ConfigFixture.h"
#include "support/LocalZorbitFixture.h"

#include "objmodel/MemberServerPropNames.h"

#include <string>

namespace ms {

constexpr int kSrmHost = 80, kSrmProxy = 81, kDag = 82, kEx1 = 83, kEx2 = 84, kEx3 = 85, kSpPseudo = 86;
constexpr int kSpMember1 = 87, kSpMember2 = 88, kAzurePseudo = 89, kOdA = 90, kOdB = 91, kSqlClient = 92;
constexpr int kRbsClient = 93, kFsNode1 = 94, kFsNode2 = 95, kOraProxy = 96, kNoHost = 97;
constexpr int kSrmAgent = 44, kFsAgent = 33, kSpAgent = 78, kSinglexAgent = 137, kAzureAgent = 139;
constexpr int kDistAgent = 64, kSqlAgent = 81, kOracleAgent = 22;
constexpr int kSrmSc = 8000, kSpSc = 8001, kSinglexSc = 8002, kOracleSc = 8003, kSpContentSc = 8004;
constexpr int kMultiSc = 8005, kSingleSc = 8006, kSqlSc = 8010;
constexpr int kOdInstance = 610, kSqlInstance = 611, kBackupSet = 710;

inline std::string n(long long v) { return std::to_string(v); }

inline void client(int id, const std::string& name, const std::string& host, int release = 0)
{
    cfg::ClientRow c;
    c.id = id;
    c.name = name;
    c.host = host;
    c.releaseId = release;
    cfg::addClient(c);
}

// A client property of its own type (DAG members are type 125).
inline void typedClientProp(int clientId, const std::string& name, int type, const std::string& value)
{
    cfg::sql("INSERT INTO APP_ClientProp (componentNameId, attrName, attrType, attrVal) VALUES (" + n(clientId) + ", " +
             cfg::q(name) + ", " + n(type) + ", " + cfg::q(value) + ")");
}

// Replaces a procedure's body with a T-SQL one, as a deployment would.
inline void procedureBody(const std::string& name, const std::string& params, const std::string& body)
{
    cfg::sql("DELETE FROM KMDBProcedure WHERE name = " + cfg::q(name));
    cfg::sql("INSERT INTO KMDBProcedure (name, params, body) VALUES (" + cfg::q(name) + ", " + cfg::q(params) + ", " +
             cfg::q(body) + ")");
}

inline void seed()
{
    cfg::sql("INSERT INTO APP_Zorbit (id, number, aliasName) VALUES (2, 1, 'ms-zorbit')");
    client(kSrmHost, "srm-host", "srm-host.corp");
    client(kSrmProxy, "srm-proxy", "srm-proxy.corp");
    client(kDag, "dag", "dag.corp");
    client(kEx1, "ex1", "ex1.corp", 16);
    client(kEx2, "ex2", "ex2.corp", 16);
    client(kEx3, "ex3", "ex3.corp", 15);
    client(kSpPseudo, "sp-pseudo", "sp-pseudo.corp");
    client(kSpMember1, "sp-member1", "sp-member1.corp");
    client(kSpMember2, "sp-member2", "sp-member2.corp");
    client(kAzurePseudo, "azure-pseudo", "azure-pseudo.corp");
    client(kOdA, "od-a", "od-a.corp");
    client(kOdB, "od-b", "od-b.corp");
    client(kSqlClient, "sql-client", "sql-client.corp");
    client(kRbsClient, "rbs-client", "rbs-client.corp");
    client(kFsNode1, "fs-node1", "fs-node1.corp");
    client(kFsNode2, "fs-node2", "fs-node2.corp");
    client(kOraProxy, "ora-proxy", "ora-proxy.corp");
    client(kNoHost, "no-host", "");
    cfg::sql("INSERT OR IGNORE INTO App_ovuType (type, isCWEjobValid, name) VALUES (33, 1, 'Windows File System'), "
             "(44, 0, 'SRM'), (78, 0, 'SharePoint'), (81, 0, 'SQL Server'), (22, 0, 'Oracle')");
    cfg::addInstance(kOdInstance, "od-instance");
    cfg::addInstance(kSqlInstance, "SQLSRV01");
    cfg::addBackupSet(kBackupSet, "defaultBackupSet");
    cfg::addSubclient(kSrmSc, kSrmHost, kSrmAgent, kOdInstance, kBackupSet, "srm", 0x8);
    cfg::sql("UPDATE APP_Application SET dataArchGrpID = 12 WHERE id = 8000");
    cfg::addSubclient(kSpSc, kSpPseudo, kSpAgent, kOdInstance, kBackupSet, "sp");
    cfg::addSubclient(kSinglexSc, kSrmHost, kSinglexAgent, kOdInstance, kBackupSet, "singlex");
    cfg::addSubclient(kOracleSc, kSrmHost, kOracleAgent, kOdInstance, kBackupSet, "oracle");
    cfg::addSubclient(kSpContentSc, kSpPseudo, kSpAgent, kOdInstance, kBackupSet, "sp-content");
    cfg::addSubclient(kMultiSc, kFsNode1, kFsAgent, kOdInstance, kBackupSet, "fs-multi", 0x8);
    cfg::addSubclient(kSingleSc, kFsNode2, kFsAgent, kOdInstance, kBackupSet, "fs-single");
    cfg::addSubclient(kSqlSc, kSqlClient, kSqlAgent, kSqlInstance, kBackupSet, "sql");

    cfg::sql("INSERT INTO APP_ExchangeMemberClient (subclientId, clientId) VALUES (8002, 83), (8002, 0), (8002, 84)");
    cfg::sql("INSERT INTO APP_MultiNodeFSNode (subclientId, clientId) VALUES (8005, 94), (8005, 95)");
    cfg::sql("INSERT INTO APP_MultiNodeFSConfig (subclientId, configValue, nodeLimit) VALUES (8005, 42, 2)");
}

}  // namespace ms

class MemberServersTest : public LocalZorbitTest {
protected:
    void SetUp() override
    {
        LocalZorbitTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(ms::seed());
    }
    JMAppMgr app;
};
