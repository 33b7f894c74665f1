// Virtual-server settings of subclients, backup sets and instances, the
// selective virtual machine of a job, and the virtual machines picked for a
// synthetic full.
#include "VirtualizationSupport.h"

#include "Db/Tbl/JMMisc.h"
#include "objmodel/ClientProperties.h"

namespace {

using namespace vmt;
using kmobj::PropOwner;
namespace names = kmobj::prop;

// Shared setup: backup set 410 with its GUID, subclient 900 inside it, and instance 300. The ids
// 901, 411 and 301 are left unknown so that lookups on them fail.
class VMSettings : public VirtualizationTest {
protected:
    void SetUp() override
    {
        VirtualizationTest::SetUp();
        addSubclient(900, 410);
        addBackupSet(410, "SET-GUID");
        sql("INSERT INTO APP_InstanceName (id, name) VALUES (300, 'vcenter')");
    }
    static bool anyLineStartingWith(const EvLogCapture& log, const std::string& start)
    {
        for (const EvLogRecord& r : log.records())
            if (r.text.rfind(start, 0) == 0)
                return true;
        return false;
    }
    JMAppMgr app;
};
DB_MODES(VMSettings);

// Stores the blob as-is on subclient 900 and reads it back unchanged. On unknown subclient 901 the
// call returns false and logs at level 3 with tag AppManager, job 7 and the KM_PROP_NOT_FOUND
// code.
TEST_P(VMSettings, TheReferenceTimeBlobIsStoredWithItsSubclient)
{
    const std::string blob = "<refTimes vm='a'>1700000000</refTimes>";
    ASSERT_TRUE(app.setReferenceTimeBlob(7, 900, blob, nullptr));
    std::string stored;
    ASSERT_EQ(0, kmobj::getProp(PropOwner::Subclient, 900, names::kVMRefTimesBlob, stored, nullptr));
    EXPECT_EQ(blob, stored);

    EvLogCapture log;
    EXPECT_FALSE(app.setReferenceTimeBlob(7, 901, blob, nullptr));
    const EvLogRecord* line =
        findLine(log, "Failed to setReferenceTimeBlob for subclient [901] ret=" + std::to_string(KM_PROP_NOT_FOUND) + ".");
    ASSERT_TRUE(line) << allLines(log);
    EXPECT_EQ(3, line->level);
    EXPECT_EQ("AppManager", line->tag);
    EXPECT_EQ(7, line->jobId);
}

// mode follows the subclient's backup view level: 0 when never set, and 2 after setting 2. A
// failing lookup leaves the 77 preset in place and logs the not-found code.
TEST_P(VMSettings, TheBackupViewLevelIsTheVirtualAgentMode)
{
    int mode = 77;
    ASSERT_TRUE(app.getVirtualOvuMode(7, 900, mode, nullptr));
    EXPECT_EQ(0, mode);  // never set
    ASSERT_EQ(0, kmobj::setProp(PropOwner::Subclient, 900, names::kBackupViewLevel, 2LL, nullptr));
    ASSERT_TRUE(app.getVirtualOvuMode(7, 900, mode, nullptr));
    EXPECT_EQ(2, mode);

    mode = 77;
    EvLogCapture log;
    EXPECT_FALSE(app.getVirtualOvuMode(7, 901, mode, nullptr));
    EXPECT_EQ(77, mode);
    EXPECT_TRUE(findLine(log, "getBackupViewLevel returned error for subclient [901] ret=" +
                                  std::to_string(KM_PROP_NOT_FOUND) + "."))
        << allLines(log);
}

// The call returns the backup set's auto-discover flag. It is false with no log when unset and
// true once set, and it logs only when the backup set is unknown.
TEST_P(VMSettings, AutoDiscoveryIsOnlyRead)
{
    EvLogCapture log;
    EXPECT_FALSE(app.runVirtualOvuDiscover(7, 410, nullptr));
    EXPECT_TRUE(log.empty()) << allLines(log);
    ASSERT_EQ(0, kmobj::setProp(PropOwner::BackupSet, 410, names::kESXAutoDiscover, 1LL, nullptr));
    EXPECT_TRUE(app.runVirtualOvuDiscover(7, 410, nullptr));
    EXPECT_FALSE(app.runVirtualOvuDiscover(7, 411, nullptr));
    EXPECT_TRUE(findLine(log, "runVirtualOvuDiscover returned error for backupset [411] ret=" +
                                  std::to_string(KM_PROP_NOT_FOUND) + "."))
        << allLines(log);
}

// Reads type 12 back from instance 300. Instance 301 fails, keeps 77, and leaves an AppManager
// line for job 7 last in the log.
TEST_P(VMSettings, TheInstanceTypeOfAVirtualServerInstance)
{
    unsigned long long type = 77;
    ASSERT_EQ(0, kmobj::setProp(PropOwner::Instance, 300, names::kVirtualServerInstanceType, 12LL, nullptr));
    ASSERT_TRUE(app.getVMInstanceType(7, 300, type));
    EXPECT_EQ(12ULL, type);
    type = 77;
    EvLogCapture log;
    EXPECT_FALSE(app.getVMInstanceType(7, 301, type));
    EXPECT_EQ(77ULL, type);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("AppManager", log.records().back().tag);
    EXPECT_EQ(7, log.records().back().jobId);
}

// ---- the selective virtual machine ----

class SelectiveVM : public VirtualizationTest {
protected:
    // Job 100 gets a live row, and clients 31 to 34 get the names vm-31 to vm-34. Clients 32 and
    // 33 carry UUIDs, while one GUID equals 32's UUID and another is shared by 31 and 33.
    void SetUp() override
    {
        VirtualizationTest::SetUp();
        addLiveJob(100);
        for (int client : {31, 32, 33, 34})
            addClient(client, "vm-" + std::to_string(client));
        setUuid(32, "uuid-a");
        setUuid(33, "uuid-b");
        setGuid(34, "uuid-a");  // a GUID equal to another client's UUID
        setGuid(31, "guid-c");
        setGuid(33, "guid-c");  // two clients of one GUID
    }
    static void setUuid(int client, const std::string& value)
    {
        // A failed ASSERT here returns from this helper only; SetUp keeps running after the
        // failure is recorded.
        ASSERT_EQ(0, kmobj::setProp(PropOwner::Client, client, KM_PROP_VIRTUAL_SERVER_INSTANCE_UUID,
                                    kmobj::PROP_TYPE_TEXT, value, nullptr));
    }
    static void setGuid(int client, const std::string& value)
    {
        ASSERT_EQ(0, kmobj::setProp(PropOwner::Client, client, KM_PROP_VIRTUAL_SERVER_GUID, kmobj::PROP_TYPE_TEXT,
                                    value, nullptr));
    }
    // The clients of the job's selective-VM items, in the order added.
    static std::vector<int> selected()
    {
        std::vector<int> out;
        // Opens a cursor over the job's item-type-81 rows in id order. The loop stops when
        // getNextRow returns nonzero, and each row's intData is taken as the client.
        JMMisc t(nullptr);
        t.setWhere("jobId = 100 AND itemType = 81");
        t.setOrderBy("id");
        int state = 0;
        while (getNextRow(&t, &state, -1, 0) == 0) {
            EXPECT_EQ(0, t.getDataPtr()->attribute);
            out.push_back(t.getDataPtr()->intData);
        }
        t.closeCursor();
        return out;
    }
    KMManageDBForJM db;
};
DB_MODES(SelectiveVM);

TEST_P(SelectiveVM, TheInstanceUuidWinsThenTheGuidAndEveryCallAddsAnItem)
{
    struct Case {
        const char* what;
        std::string identifier;
        bool found;
        int client;
    };
    // The cases share one job, so expected grows only on found cases. The UUID beats the equal
    // GUID of 34, the UUID match ignores case, the shared GUID gives 31, and the quoted text finds
    // nothing.
    const Case cases[] = {
        {"by instance UUID, never by GUID", "uuid-a", true, 32},
        {"UUID compared without case", "UUID-B", true, 33},
        {"by GUID only: the first of two", "guid-c", true, 31},
        {"neither", "nothing", false, 0},
        {"quotes are only text", "x' OR '1'='1", false, 0},
    };
    std::vector<int> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.found, db.setSelectiveVMClientId(100, kLocalZorbit, c.identifier, nullptr));
        if (c.found)
            expected.push_back(c.client);
        EXPECT_EQ(expected, selected());
    }
    // Again: a second item, the first one kept.
    EXPECT_TRUE(db.setSelectiveVMClientId(100, kLocalZorbit, "uuid-a", nullptr));
    expected.push_back(32);
    EXPECT_EQ(expected, selected());
}

TEST_P(SelectiveVM, ClientsAreListedByTheirProperty)
{
    // The GUID listing returns 31 then 33 with their names and reflects a replaced value. After
    // statements on APP_ClientProp are made to fail, both the listing and setSelectiveVMClientId
    // fail.
    ClientProperties any(0);
    std::list<ClientWithProperty> clients;
    std::string error;
    ASSERT_EQ(0, any.getClientInfoWithProperty(clients, KM_PROP_VIRTUAL_SERVER_GUID, "guid-c", error));
    ASSERT_EQ(2u, clients.size());
    EXPECT_EQ(31UL, clients.front().clientId);
    EXPECT_EQ("vm-31", clients.front().clientName);
    EXPECT_EQ(33UL, clients.back().clientId);
    // A value replaced is no longer found.
    setGuid(31, "guid-d");
    clients.clear();
    ASSERT_EQ(0, any.getClientInfoWithProperty(clients, KM_PROP_VIRTUAL_SERVER_GUID, "guid-c", error));
    ASSERT_EQ(1u, clients.size());
    EXPECT_EQ(33UL, clients.front().clientId);

    failStatementsOn("APP_ClientProp");
    EXPECT_NE(0, any.getClientInfoWithProperty(clients, KM_PROP_VIRTUAL_SERVER_GUID, "guid-c", error));
    EXPECT_NE("", error);
    EXPECT_FALSE(db.setSelectiveVMClientId(100, kLocalZorbit, "uuid-a", nullptr));
}

// ---- the virtual machines picked for a synthetic full ----

class PickedJobs : public VirtualizationTest {
protected:
    // Only the JM database object is kept here; each test builds its own subclient and jobs.
    KMManageDBForJM db;
};
DB_MODES(PickedJobs);

// Each VM is picked from the newest completed backup of the synthetic full's subclient 900 whose
// vmStatus is 0 or 3 here. Client 11 has 0 in 60 and 3 in 70, so 70 wins. Client 12 has 1 in 70,
// so it falls back to 60 and takes 60's level 1. Client 13 with status 6, client 14 on subclient
// 901 and client 15 of job 100 itself are left out.
TEST_P(PickedJobs, EachVirtualMachineIsPickedFromItsNewestBackup)
{
    addSubclient(900, 410);
    addRunningBackup(100, 900);  // the synthetic full
    addCompletedBackup(60, 900);
    addCompletedBackup(70, 900);
    addCompletedBackup(80, 901);  // another subclient
    sql("UPDATE JMBkpStats SET bkpLevel = CASE jobId WHEN 60 THEN 1 ELSE 2 END");
    addProp(60, 11, "vmStatus", "0");
    addProp(70, 11, "vmStatus", "3");
    addProp(60, 12, "vmStatus", "3");
    addProp(70, 12, "vmStatus", "1");  // failed in the newest: picked from 60
    addProp(70, 13, "vmStatus", "6");  // never backed up
    addProp(80, 14, "vmStatus", "0");
    addProp(100, 15, "vmStatus", "0");  // the job itself

    // xml starts as "old" to show the call replaces the output rather than appending. zorbitId 2
    // and appId 900 in the header come from kLocalZorbit and the running job's subclient.
    std::string xml = "old";
    EvLogCapture log;
    ASSERT_TRUE(db.populateVMsForSyntheticFull(100, kLocalZorbit, xml, nullptr));
    EXPECT_EQ("<?xml version='1.0' encoding='utf-8' ?>"
              "<JMPickedJobsInfo jobId=\"100\" zorbitId=\"2\" appId=\"900\">"
              "<VM clientId=\"11\" pickedJobId=\"70\" bkpLevel=\"2\"/>"
              "<VM clientId=\"12\" pickedJobId=\"60\" bkpLevel=\"1\"/>"
              "</JMPickedJobsInfo>",
              xml);
    EXPECT_TRUE(findLine(log, "Successfully populated VM info records for synth full job.")) << allLines(log);

    // A job without a running backup row picks nothing.
    ASSERT_TRUE(db.populateVMsForSyntheticFull(101, kLocalZorbit, xml, nullptr));
    EXPECT_EQ("<?xml version='1.0' encoding='utf-8' ?><JMPickedJobsInfo jobId=\"101\" zorbitId=\"2\" appId=\"0\">"
              "</JMPickedJobsInfo>",
              xml);

    // With JMBkpJobInfo statements failing, the call returns false, empties xml and logs the
    // procedure name with errorcode -1.
    failStatementsOn("JMBkpJobInfo");
    log.clear();
    EXPECT_FALSE(db.populateVMsForSyntheticFull(100, kLocalZorbit, xml, nullptr));
    EXPECT_EQ("", xml);
    EXPECT_TRUE(findLine(log, "Error in processing JMPopulatePickedJobsInfoProc.  errorcode [-1]")) << allLines(log);
}

}  // namespace
