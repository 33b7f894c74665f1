#pragma once
// One configuration shared by the configuration tests: clients, agents,
// instances, backup sets, subclients, their properties, users and sessions.
// Each test gets a fresh database (both binding modes) whose local zorbit is 2.
//
//   clients     20 "cfg-server" (host cfg-server.corp, ports 8400/8401)
//               21 "cfg-laptop" (host cfg-laptop.corp)
//               22 "cfg-farm"   (SharePoint farm; members 23 "cfg-sp1", 24 "cfg-sp2")
//               25 "cfg-standby" (holds the PostgreSQL standby and the MySQL proxy)
//   agents      33 file system, 22 Oracle, 78 SharePoint, 125 PostgreSQL, 104 MySQL
//   instances   300 "ORA_1", 301 "ORAX1" (Oracle, client 20)
//               302 "pg-primary" (client 20), 303 "pg-standby" (client 25)
//               304 "mysql-prod" (client 20), 305 "mysql-proxy" (client 25)
//   sets        400 "defaultBackupSet", 401 "userSet", 402 "farmSet"
//   subclients  2001 "default"      20/33/0/400   status 0x8 (default subclient)
//               2002 "docs"         20/33/0/401   status 0
//               2003 "hidden"       20/33/0/401   status 0x10 (not offered)
//               2004 "flag40"       20/33/0/401   status 0x40 (offered)
//               2005 "laptop"       21/33/0/400
//               2006 "farm"         22/78/0/402
//               2007 "ora1"         20/22/300/400
//               2008 "orax1"        20/22/301/400
//               2009 "pg"           20/125/302/400
//               2010 "mysql"        20/104/304/400
//   properties  subclient 2001 "Job Priority"=5; client 20 "Job Priority"=3;
//               instance 300 "Oracle SID"="ORA_1"; backup set 401 "Set Kind"="user";
//               agent 33 of client 20 "OVU Version"="11"
//   users       1 "admin", 5 "alice", 6 "bob" (disabled)
//   sessions    kAliceSession -> 5, kBobSession -> 6
//
// The row helpers of namespace cfg are free functions: other fixtures may
// call them to add rows of their own.
#include "support/JmTestSupport.h"
#include "support/LocalZorbitFixture.h"
#include "support/LogLines.h"

#include "platform/log/EvLogCapture.h"
#include "objmodel/ConfigProps.h"

#include <gtest/gtest.h>

#include <string>

namespace cfg {

constexpr int kServer = 20, kLaptop = 21, kFarm = 22, kFarmMember1 = 23, kFarmMember2 = 24, kStandby = 25;
constexpr int kFsAgent = 33, kOracleAgent = 22, kSharePointAgent = 78, kPostgresAgent = 125, kMySqlAgent = 104;
constexpr int kOra1 = 300, kOraX1 = 301, kPgPrimary = 302, kPgStandby = 303, kMySqlProd = 304, kMySqlProxy = 305;
constexpr int kDefaultSet = 400, kUserSet = 401, kFarmSet = 402;
constexpr int kDefaultSc = 2001, kDocsSc = 2002, kHiddenSc = 2003, kFlag40Sc = 2004, kLaptopSc = 2005,
              kFarmSc = 2006, kOra1Sc = 2007, kOraX1Sc = 2008, kPgSc = 2009, kMySqlSc = 2010;
constexpr int kAdmin = 1, kAlice = 5, kBob = 6;
constexpr const char* kServerGuid = "6F1D2C3B-0000-4000-8000-000000000020";
constexpr const char* kAliceSession = "A11CE000-5E55-4000-8000-000000000005";
constexpr const char* kBobSession = "B0B00000-5E55-4000-8000-000000000006";
// The table the session procedure reads; the session check owns it.
constexpr const char* kSessionTable = "UMSessions";

// Single quotes doubled, for the texts the helpers paste into SQL.
inline std::string q(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

inline void sql(const std::string& text) { ASSERT_EQ("", runSql(text)); }

using testlog::allLines;
using testlog::findLine;

inline bool tableExists(const std::string& name)
{
    return runSql("SELECT 1 FROM " + name + " LIMIT 0").empty();
}

struct ClientRow {
    int id = 0;
    std::string name;
    std::string host;
    std::string guid;
    int kmdPort = 8400;
    int evmgrcPort = 8401;
    int status = 0;
    int releaseId = 0;
    std::string password = "client-secret";
};

inline void addClient(const ClientRow& c)
{
    sql("INSERT INTO APP_Client (id, name, net_hostname, GUID, kmdPort, evmgrcPort, status, releaseId, "
        "client_password, displayName, clientDescription) VALUES (" +
        std::to_string(c.id) + ", " + q(c.name) + ", " + q(c.host) + ", " + q(c.guid) + ", " +
        std::to_string(c.kmdPort) + ", " + std::to_string(c.evmgrcPort) + ", " + std::to_string(c.status) + ", " +
        std::to_string(c.releaseId) + ", " + q(c.password) + ", " + q(c.name) + ", " + q("client " + c.name) + ")");
}

inline void addClient(int id, const std::string& name)
{
    ClientRow c;
    c.id = id;
    c.name = name;
    c.host = name + ".corp";
    addClient(c);
}

inline void addInstance(int id, const std::string& name) {
    sql("INSERT INTO APP_InstanceName (id, name) VALUES (" + std::to_string(id) + ", " + q(name) + ")");
}

inline void addBackupSet(int id, const std::string& name)
{
    sql("INSERT INTO APP_BackupSetName (id, name) VALUES (" + std::to_string(id) + ", " + q(name) + ")");
}

inline void addSubclient(int id, int clientId, int appType, int instance, int backupSet, const std::string& name,
                         int status = 0, const std::string& guid = "")
{
    sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, subclientStatus, "
        "GUID) VALUES (" +
        std::to_string(id) + ", " + std::to_string(clientId) + ", " + std::to_string(appType) + ", " +
        std::to_string(instance) + ", " + std::to_string(backupSet) + ", " + q(name) + ", " +
        std::to_string(status) + ", " + q(guid) + ")");
}

// Current property values (modified 0), with the creation time given.
inline void setSubclientProp(int subclientId, const std::string& name, const std::string& value, long long created = 0,
                             int type = kmobj::PROP_TYPE_TEXT)
{
    sql("INSERT INTO APP_SubClientProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES (" +
        std::to_string(subclientId) + ", " + q(name) + ", " + std::to_string(type) + ", " + q(value) + ", " +
        std::to_string(created) + ", 0)");
}

inline void setClientProp(int clientId, const std::string& name, const std::string& value)
{
    sql("INSERT INTO APP_ClientProp (componentNameId, attrName, attrType, attrVal) VALUES (" +
        std::to_string(clientId) + ", " + q(name) + ", 7, " + q(value) + ")");
}

inline void setInstanceProp(int instanceId, const std::string& name, const std::string& value)
{
    sql("INSERT INTO APP_InstanceProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES (" +
        std::to_string(instanceId) + ", " + q(name) + ", 7, " + q(value) + ", 0, 0)");
}

inline void setBackupSetProp(int backupSetId, const std::string& name, const std::string& value)
{
    sql("INSERT INTO APP_BackupSetProp (componentNameId, attrName, attrType, attrVal, modified) VALUES (" +
        std::to_string(backupSetId) + ", " + q(name) + ", 7, " + q(value) + ", 0)");
}

// A property of a client's agent: its component row (id = client * 1000 +
// agent type) and the property row.
inline void setAgentProp(int clientId, int appType, const std::string& name, const std::string& value)
{
    const std::string component = std::to_string(clientId * 1000 + appType);
    sql("INSERT OR IGNORE INTO APP_OVUName (id, clientId, appTypeId) VALUES (" + component + ", " +
        std::to_string(clientId) + ", " + std::to_string(appType) + ")");
    sql("INSERT INTO APP_OVUProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES (" +
        component + ", " + q(name) + ", 7, " + q(value) + ", 0, 0)");
}

// One content entry of a subclient, after those it has.
inline void addSubclientContent(int subclientId, int contentType, const std::string& data)
{
    sql("INSERT INTO APP_SubclientContent (subclientId, contentType, data) VALUES (" + std::to_string(subclientId) +
        ", " + std::to_string(contentType) + ", " + q(data) + ")");
}

struct UserRow {
    int id = 0;
    std::string name;
    std::string login;
    std::string email;
    int enabled = 1;
    std::string guid;
    std::string password = "pbkdf2$hash-of-the-password";
    std::string salt = "salt-of-the-user";
};

inline void addUser(const UserRow& u)
{
    sql("INSERT INTO UMUsers (id, name, login, email, enabled, userGuid, password, salt) VALUES (" +
        std::to_string(u.id) + ", " + q(u.name) + ", " + q(u.login) + ", " + q(u.email) + ", " +
        std::to_string(u.enabled) + ", " + q(u.guid) + ", " + q(u.password) + ", " + q(u.salt) + ")");
}

// A session of a user, in the session table the session procedure reads.
inline void addSession(const std::string& guid, int userId, const std::string& host = "cfg-laptop.corp")
{
    sql(std::string("INSERT INTO ") + kSessionTable + " (sessionGuid, userId, clientHostName) VALUES (" + q(guid) +
        ", " + std::to_string(userId) + ", " + q(host) + ")");
}

// The configuration described at the top of this file.
inline void seedConfiguration()
{
    ClientRow server;
    server.id = kServer;
    server.name = "cfg-server";
    server.host = "cfg-server.corp";
    server.guid = kServerGuid;
    addClient(server);
    addClient(kLaptop, "cfg-laptop");
    addClient(kFarm, "cfg-farm");
    addClient(kFarmMember1, "cfg-sp1");
    addClient(kFarmMember2, "cfg-sp2");
    addClient(kStandby, "cfg-standby");

    sql("INSERT OR IGNORE INTO App_ovuType (type, isCWEjobValid, name) VALUES (33, 1, 'File System'), "
        "(22, 0, 'Oracle'), (78, 0, 'SharePoint Server'), (125, 0, 'PostgreSQL'), (104, 0, 'MySQL')");

    addInstance(kOra1, "ORA_1");
    addInstance(kOraX1, "ORAX1");
    addInstance(kPgPrimary, "pg-primary");
    addInstance(kPgStandby, "pg-standby");
    addInstance(kMySqlProd, "mysql-prod");
    addInstance(kMySqlProxy, "mysql-proxy");

    addBackupSet(kDefaultSet, "defaultBackupSet");
    addBackupSet(kUserSet, "userSet");
    addBackupSet(kFarmSet, "farmSet");

    addSubclient(kDefaultSc, kServer, kFsAgent, 0, kDefaultSet, "default", 0x8);
    addSubclient(kDocsSc, kServer, kFsAgent, 0, kUserSet, "docs");
    addSubclient(kHiddenSc, kServer, kFsAgent, 0, kUserSet, "hidden", 0x10);
    addSubclient(kFlag40Sc, kServer, kFsAgent, 0, kUserSet, "flag40", 0x40);
    addSubclient(kLaptopSc, kLaptop, kFsAgent, 0, kDefaultSet, "laptop");
    addSubclient(kFarmSc, kFarm, kSharePointAgent, 0, kFarmSet, "farm");
    addSubclient(kOra1Sc, kServer, kOracleAgent, kOra1, kDefaultSet, "ora1");
    addSubclient(kOraX1Sc, kServer, kOracleAgent, kOraX1, kDefaultSet, "orax1");
    addSubclient(kPgSc, kServer, kPostgresAgent, kPgPrimary, kDefaultSet, "pg");
    addSubclient(kMySqlSc, kServer, kMySqlAgent, kMySqlProd, kDefaultSet, "mysql");

    setSubclientProp(kDefaultSc, "Job Priority", "5");
    setClientProp(kServer, "Job Priority", "3");
    setInstanceProp(kOra1, "Oracle SID", "ORA_1");
    setBackupSetProp(kUserSet, "Set Kind", "user");
    setAgentProp(kServer, kFsAgent, "OVU Version", "11");

    addUser({kAdmin, "admin", "admin", "admin@corp.example", 1, "U-0001"});
    addUser({kAlice, "alice", "alice", "alice@corp.example", 1, "U-0005"});
    addUser({kBob, "bob", "bob", "bob@corp.example", 0, "U-0006"});
    addSession(kAliceSession, kAlice);
    addSession(kBobSession, kBob, "cfg-server.corp");
}

}  // namespace cfg

// The shared configuration on a fresh database whose local zorbit is 2
// (parameterised by the binding mode: instantiate with
// INSTANTIATE_TEST_SUITE_P(Modes, X, ::testing::Values(1, 0), modeName)).
class ConfigTest : public LocalZorbitTest {
protected:
    void SetUp() override
    {
        LocalZorbitTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(cfg::seedConfiguration());
    }
};
