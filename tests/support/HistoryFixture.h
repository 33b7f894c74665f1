#pragma once
// A configuration of clients, agents, instances, backup sets and subclients
// with completed backup jobs, for the history and configuration tests. Each
// test gets a fresh database (both binding modes) whose local zorbit is 2.
//
//   clients    10 "laptop1" (host laptop1.corp), 11 "server1", 12 "oldbox"
//   instances  100 "inst1", 101 "inst2" (agent 33 of client 11)
//   sets       200 "defaultBackupSet", 201 "userSet", 202 "otherSet"
//   subclients 1001 "default" (11/33/100/200, status 0x8 default)
//              1002 "sc2"     (11/33/100/201)
//              1003 "sc3"     (11/33/101/202, status 0x4 uninstalled)
//              1004 "laptopSC" (10/33/100/200)
#include "support/JmTestSupport.h"
#include "support/LogLines.h"

#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_BackupSetName.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMJobStats.h"
#include "platform/log/EvLogCapture.h"
#include "platform/strings/KmString.h"

#include <string>

class HistoryTest : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // Read once per process: configured before anything asks for it.
        ASSERT_EQ(0, setLocalZorbitId("2"));
        addClient(10, "laptop1", "laptop1.corp");
        addClient(11, "server1", "server1.corp");
        addClient(12, "oldbox", "oldbox.corp");
        sql("INSERT INTO APP_InstanceName (id, name) VALUES (100, 'inst1'), (101, 'inst2')");
        addBackupSet(200, "defaultBackupSet", 1600000000);
        addBackupSet(201, "userSet", 1600000100);
        addBackupSet(202, "otherSet", 1600000200, 7);
        addSubclient(1001, 11, 33, 100, 200, "default", 0x8);
        addSubclient(1002, 11, 33, 100, 201, "sc2", 0);
        addSubclient(1003, 11, 33, 101, 202, "sc3", 0x4);
        addSubclient(1004, 10, 33, 100, 200, "laptopSC", 0);
    }

    void sql(const std::string& text) { ASSERT_EQ("", runSql(text)); }

    static void addClient(int id, const char* name, const char* host, int status = 0, int releaseId = 0,
                          int offlineEntity = 0)
    {
        APP_Client t(nullptr);
        APP_Client_t& r = *t.getDataPtr();
        r.id = id;
        kmstrcpy(r.name, name, sizeof r.name);
        kmstrcpy(r.net_hostname, host, sizeof r.net_hostname);
        r.status = status;
        r.releaseId = releaseId;
        r.offlineEntity = offlineEntity;
        ASSERT_EQ(0, t.rowInsert(false)) << "client " << id;
        keepId("APP_Client", id);
    }

    static void addBackupSet(int id, const char* name, long long refTime, int origZBId = 0)
    {
        APP_BackupSetName t(nullptr);
        APP_BackupSetName_t& r = *t.getDataPtr();
        r.id = id;
        kmstrcpy(r.name, name, sizeof r.name);
        r.refTime = refTime;
        r.origZBId = origZBId;
        ASSERT_EQ(0, t.rowInsert(false)) << "backup set " << id;
        keepId("APP_BackupSetName", id);
    }

    static void addSubclient(int id, int clientId, int appType, int instance, int backupSet, const char* name,
                             int status, int dataArchGrpId = 0)
    {
        APP_Application t(nullptr);
        APP_Application_t& r = *t.getDataPtr();
        r.id = id;
        r.clientId = clientId;
        r.appTypeId = appType;
        r.instance = instance;
        r.backupSet = backupSet;
        kmstrcpy(r.subclientName, name, sizeof r.subclientName);
        r.subclientStatus = status;
        r.dataArchGrpID = dataArchGrpId;
        ASSERT_EQ(0, t.rowInsert(false)) << "subclient " << id;
        keepId("APP_Application", id);
    }

    // The insert leaves the identity column to the database: give the row
    // just added (the highest id) the id the fixture names.
    static void keepId(const char* table, int id)
    {
        const std::string t = table;
        ASSERT_EQ("", runSql("UPDATE " + t + " SET id = " + std::to_string(id) + " WHERE id = (SELECT MAX(id) FROM " + t +
                             ")"));
    }
};

// One completed backup job: its master row and its history row.
struct CompletedBackup {
    int jobId = 0;
    int appId = 1002;
    int zorbitId = 2;
    int status = 1;
    int level = 1;
    int opType = 4;
    int subOpType = 0;
    long long start = 0;
    long long end = 0;
    long long attributes = 0;
    long long attributesEx = 0;
    int cycle = 1;
    int dataStatus = 0;
    int targetClientId = 0;

    // 0, or the first failing insert's code.
    int insert() const
    {
        JMJobStats master(nullptr);
        master.getDataPtr()->jobId = jobId;
        master.getDataPtr()->zorbitId = zorbitId;
        master.getDataPtr()->status = status;
        master.getDataPtr()->opType = opType;
        master.getDataPtr()->subOpType = subOpType;
        int rc = master.rowInsert(true);
        if (rc != 0)
            return rc;
        JMBkpStats stats(nullptr);
        JMBkpStats_t& r = *stats.getDataPtr();
        r.jobId = jobId;
        r.zorbitId = zorbitId;
        r.appId = appId;
        r.appType = 33;
        r.status = status;
        r.bkpLevel = level;
        r.opType = opType;
        r.servStartDate = start;
        r.servEndDate = end;
        r.bkpattributes = attributes;
        r.bkpAttributesEx = attributesEx;
        r.fullCycleNum = cycle;
        r.dataStatus = dataStatus;
        r.targetClientId = targetClientId;
        return stats.rowInsert(true);
    }
};

// A backup with job id, start and end, the rest as defaults; adjust the copy.
inline CompletedBackup backup(int jobId, long long start, long long end)
{
    CompletedBackup b;
    b.jobId = jobId;
    b.start = start;
    b.end = end;
    return b;
}

using testlog::allLines;
using testlog::findLine;
using testlog::logged;

inline std::string errorText(int rc) { return DBtable::getErrorStr(rc); }
