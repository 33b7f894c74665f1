#pragma once
// The history fixture (clients 10 laptop1, 11 server1, 12 oldbox; subclients
// 1001-1004 of agent 33) with what the completed-backup tests add: the local
// zorbit's row (2, "zb-local"), agent type names and CWE validity, and a
// client group.
#include "support/HistoryFixture.h"

#include "objmodel/ConfigProps.h"

class CompletedBackupsTest : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        sql("INSERT INTO APP_Zorbit (id, aliasName) VALUES (2, 'zb-local')");
        sql("INSERT INTO App_ovuType (type, isCWEjobValid, name) VALUES (33, 1, 'Windows File System'), "
            "(3, 0, 'Oracle')");
        sql("INSERT INTO APP_ClientGroup (id, name) VALUES (5, 'servers'), (6, 'laptops')");
        sql("INSERT INTO APP_ClientGroupAssoc (clientGroupId, clientId) VALUES (5, 11), (5, 12), (6, 10)");
    }

    // Sets a subclient property as the configuration would hold it.
    static void setSubclientNumber(unsigned long subclientId, const char* name, long long value)
    {
        ASSERT_EQ(0, kmobj::setProp(kmobj::PropOwner::Subclient, subclientId, name, value, nullptr));
    }

    // Runs both inserts of a completed backup.
    static void add(const CompletedBackup& b) { ASSERT_EQ(0, b.insert()) << "job " << b.jobId; }
};

// Names a case in the failure output.
#define CASE_TRACE(c) SCOPED_TRACE(c.what)
