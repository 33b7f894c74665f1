// Exchange, SharePoint and DAG properties: preselected backup levels, the
// Exchange database agent's version and options, DAG admission, SharePoint
// and RBS settings, and the previous RBS job's content.
#include "FilerFixture.h"

#include "support/BusyWriter.h"

#include <cstdio>
#include <map>
#include <utility>

namespace {

namespace ex = kmobj::exprop;

// The fourth argument of the mailbox clients is their release id: the DAG test reports 5 and 6 for
// mbx1 and mbx3.
constexpr int kDagClient = 60, kMbx0 = 64, kMbx1 = 61, kMbx2 = 62, kMbx3 = 63;
constexpr int kExchSc = 7001, kMailboxSc = 7002, kFsSc = 7003, kGoneSc = 7004, kSpSc = 7005;
// Agent type under which the Exchange database agent's properties are stored.
constexpr int kExchangeDB = 53;
// Copied to ints for building expected log text.
const int kNotFound = KM_PROP_NOT_FOUND, kBadValue = KM_PROP_BAD_VALUE;

// Fixture with one DAG client, four member clients and subclients of several agent types. The
// third argument of `addSubclient` is the agent type.
class ExchangeSharePoint : public FilerTest {
protected:
    void SetUp() override
    {
        FilerTest::SetUp();
        addClient(kDagClient, "exch1");
        addClient(kMbx0, "mbx0", 0, 0);
        addClient(kMbx1, "mbx1", 0, 5);
        addClient(kMbx2, "mbx2", 0, 5);
        addClient(kMbx3, "mbx3", 0, 6);
        addSubclient(kExchSc, kDagClient, 15);
        addSubclient(kMailboxSc, kDagClient, 54);
        addSubclient(kFsSc, kDagClient, 5);
        addSubclient(kGoneSc, kDagClient, 53, 0, 0, 0x4);  // uninstalled: no configuration
        addSubclient(kSpSc, kDagClient, 78, 0, 300);
    }
    // Adds a finished job for a subclient, starting 10 seconds before `endTime`. The RBS tests
    // pass 0x20 for an RBS job and 0x1 for one that is not.
    void backup(int jobId, int appId, long long attributesEx, long long endTime)
    {
        // An ASSERT here returns only from the helper, not from the test.
        ASSERT_EQ(0, addMasterRow(jobId));
        sql("INSERT INTO JMBkpStats (jobId, zorbitId, appId, status, servStartDate, servEndDate, bkpAttributesEx) "
            "VALUES (" +
            std::to_string(jobId) + ", 2, " + std::to_string(appId) + ", 1, " + std::to_string(endTime - 10) + ", " +
            std::to_string(endTime) + ", " + std::to_string(attributesEx) + ")");
    }
};
DB_MODES(ExchangeSharePoint);

// Application numbers take the form "2:<subclient>". The Exchange subclient returns its stored
// level 4. Types 5 and 54 preselect 2. The uninstalled subclient, an unknown one and a non-number
// fail. So does type 9 with no stored level. Each failure leaves the level at 99.
TEST_P(ExchangeSharePoint, PreselectedBackupLevel)
{
    subclientProp(kExchSc, "Exchange Backup Level", "4", 1);
    struct Case {
        const char* what;
        const char* appNumber;
        bool result;
        int level;  // afterwards, from 99
    };
    const Case cases[] = {
        {"Exchange subclient keeps its own level", "2:7001", true, 4},
        {"other agent types preselect 2", "2:7003", true, 2},
        {"mailbox agent type 54 preselects 2", "2:7002", true, 2},
        {"uninstalled Exchange database subclient", "2:7004", false, 99},
        {"unknown application", "2:9999", false, 99},
        {"not an application number", "subclient", false, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 99 marks an untouched level.
        KMBkpLevel level = static_cast<KMBkpLevel>(99);
        EXPECT_EQ(c.result, mgr.GetPreSelectBackupLevel(c.appNumber, level));
        EXPECT_EQ(c.level, static_cast<int>(level));
    }
    addSubclient(7010, kDagClient, 9);  // no level stored
    KMBkpLevel level = static_cast<KMBkpLevel>(99);
    EXPECT_FALSE(mgr.GetPreSelectBackupLevel("2:7010", level));
    EXPECT_EQ(99, static_cast<int>(level));
}

// Without a recorded version, the call fails yet sets 1 and logs one line with job id 8. With
// version 15 stored it returns 15, both inside the caller's transaction and without one.
TEST_P(ExchangeSharePoint, ExchangeDatabaseVersionStartsAtOne)
{
    unsigned long version = 0;
    {
        EvLogCapture log;
        EXPECT_FALSE(mgr.getExchangeDBOvuVersion(kDagClient, &version, nullptr, 8));
        EXPECT_EQ(1u, version);
        EXPECT_EQ(std::vector<std::string>{"Could not get getDAGExchVersion for getClientOvuVersion for clientId = "
                                           "60, application type = Exchange Database, ret = " +
                                           std::to_string(kNotFound)},
                  texts(log));
        EXPECT_EQ(8, log.records()[0].jobId);
    }
    agentProp(kDagClient, kExchangeDB, ex::kDAGExchVersion, "15");
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    EXPECT_TRUE(mgr.getExchangeDBOvuVersion(kDagClient, &version, &tran, 8));
    EXPECT_EQ(15u, version);
    // Committing works, so the call neither ended nor rolled back the caller's transaction.
    EXPECT_EQ(0, tran.commitTran(false));  // the caller's transaction is left as it was
    EXPECT_TRUE(mgr.getExchangeDBOvuVersion(kDagClient, &version, nullptr, 8));
}

// No property answers true with false, and "1" answers true. Unknown client 777 fails and logs the
// not-found code.
TEST_P(ExchangeSharePoint, DAGAssociatedClient)
{
    bool associated = true;
    EXPECT_TRUE(mgr.isDAGAssociatedClient(kDagClient, associated, nullptr, 1));
    EXPECT_FALSE(associated);
    clientProp(kDagClient, ex::kDAGAssociatedClient, "1");
    EXPECT_TRUE(mgr.isDAGAssociatedClient(kDagClient, associated, nullptr, 1));
    EXPECT_TRUE(associated);
    EvLogCapture log;
    EXPECT_FALSE(mgr.isDAGAssociatedClient(777, associated, nullptr, 1));
    EXPECT_EQ(std::vector<std::string>{"Could not get isDAGAssociatedClient for clientId = 777, ret = " +
                                       std::to_string(kNotFound)},
              texts(log));
}

// Versions 12 and 1000 read the snapshot-writer and failover options, and only 1000 sets the
// version flag. Version 11 or none fails with every output false. The replica output ends false in
// every case.
TEST_P(ExchangeSharePoint, ExchangeDatabaseBackupOptionsByVersion)
{
    struct Case {
        const char* version;  // null: none recorded
        bool result;
        bool isVersion1000;
        bool optionsRead;
    };
    const Case cases[] = {
        {"12", true, false, true},
        {"1000", true, true, true},
        {"11", false, false, false},
        {nullptr, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "none");
        sql("DELETE FROM APP_OVUProp");
        agentProp(kDagClient, kExchangeDB, ex::kUseSnapshotWriter, "1");
        agentProp(kDagClient, kExchangeDB, ex::kContinueFromReplicaAfterFailover, "1");
        if (c.version)
            agentProp(kDagClient, kExchangeDB, kmobj::prop::kOVUVersion, c.version);
        // Every output starts true, so each case shows what the call clears.
        bool writer = true, replica = true, failover = true, v1000 = true;
        EXPECT_EQ(c.result, mgr.getOsmineDBBackupOptions(kDagClient, writer, replica, failover, v1000));
        EXPECT_EQ(c.isVersion1000, v1000);
        EXPECT_EQ(c.optionsRead, writer);
        EXPECT_FALSE(replica);
        EXPECT_EQ(c.optionsRead, failover);
    }
}

// Members are client properties of the DAG client of the member-server type, with bits as the
// value. Only members with both bits set are compared. In "0, 5 and 6", release 0 is passed over,
// so 5 becomes the first and 6 fails. A host with no client fails with code 100.
TEST_P(ExchangeSharePoint, DAGJobRunsOnlyOnOneRelease)
{
    struct Member {
        const char* host;
        int bits;  // 1 selected, 2 Exchange database agent installed
    };
    struct Case {
        const char* what;
        std::vector<Member> members;
        bool result;
        const char* line;  // null: nothing logged
    };
    const Case cases[] = {
        {"no members", {}, true, nullptr},
        {"5 and 5", {{"mbx1.corp", 3}, {"mbx2.corp", 3}}, true, nullptr},
        {"5 and 6", {{"mbx1.corp", 3}, {"mbx3.corp", 3}}, false,
         "Unable to run DAG backup job because member servers are not of the same release. FirstReleaseID [5] "
         "Current ReleaseID [6]."},
        {"0, 5 and 6", {{"mbx0.corp", 3}, {"mbx1.corp", 3}, {"mbx3.corp", 3}}, false,
         "Unable to run DAG backup job because member servers are not of the same release. FirstReleaseID [5] "
         "Current ReleaseID [6]."},
        {"a member without the agent is not compared", {{"mbx1.corp", 3}, {"mbx3.corp", 1}}, true, nullptr},
        {"a member not selected is not compared", {{"mbx1.corp", 3}, {"mbx3.corp", 2}}, true, nullptr},
        {"a member that is no client", {{"ghost.corp", 3}}, false,
         "Error : Failed to get release ID of DAG member server [ghost.corp]. ErrorCode [100]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM APP_ClientProp");
        // Has a member's host name but the default property type, so the "no members" case still
        // passes.
        clientProp(kDagClient, "mbx3.corp", "3");  // same name, another type: not a member
        for (const Member& m : c.members)
            clientProp(kDagClient, m.host, std::to_string(m.bits), ex::kDAGMemberServerType);
        EvLogCapture log;
        EXPECT_EQ(c.result, mgr.canDAGJobRun(31, kDagClient));
        EXPECT_EQ(c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{}, texts(log));
    }
}

// Only agent type 54 is checked. Each failure logs one line: an unknown subclient gives code 100,
// the uninstalled one has no object, and the value "on" gives the bad-value code.
TEST_P(ExchangeSharePoint, ReferenceCopyPSTArchivingOfMailboxSubclients)
{
    subclientProp(kMailboxSc, ex::kReferenceCopyPSTArchiving, "1", 1);
    subclientProp(kExchSc, ex::kReferenceCopyPSTArchiving, "1", 1);
    EXPECT_TRUE(mgr.isExchMBReferencePSTArchiving(1, kMailboxSc, static_cast<KMAppType>(54)));
    EXPECT_FALSE(mgr.isExchMBReferencePSTArchiving(1, kExchSc, static_cast<KMAppType>(53)));  // type 54 only

    struct Case {
        unsigned long subclient;
        std::string line;
    };
    const Case cases[] = {
        {9999, "Error: Failed to check applicationId for subclient ID [9999]. ErrorCode = [100]."},
        {kGoneSc, "Error: Failed to get subclient object for ID [7004]."},
        {kFsSc, "Error: Failed to check if exchange MB subclient [7003] is a reference copy PST archiving. ErrorCode "
                "[" + std::to_string(kBadValue) + "]."},
    };
    subclientProp(kFsSc, ex::kReferenceCopyPSTArchiving, "on", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EvLogCapture log;
        EXPECT_FALSE(mgr.isExchMBReferencePSTArchiving(1, c.subclient, static_cast<KMAppType>(54)));
        EXPECT_EQ(std::vector<std::string>{c.line}, texts(log));
    }
}

// Subclient 7005 and backup set 300 are SharePoint databases, and 7005 has direct DIP. Backup set
// 301's value "x" fails with the bad-value code. Subclient 9999 fails as not found. Both isSPDB
// failures log at level 3.
TEST_P(ExchangeSharePoint, SharePointDatabasesAndDirectDip)
{
    subclientProp(kSpSc, ex::kSharePointDB, "1", 1);
    subclientProp(kSpSc, ex::kSharePointAlternateAccess, "1", 1);
    sql("INSERT INTO APP_BackupSetProp (componentNameId, attrName, attrType, attrVal, modified) "
        "VALUES (300, 'SharePoint Database Backup Set', 1, '1', 0), "
        "(301, 'SharePoint Database Backup Set', 1, 'x', 0)");
    EXPECT_TRUE(mgr.isSharepointDBfromSubclientID(1, kSpSc, nullptr));
    EXPECT_FALSE(mgr.isSharepointDBfromSubclientID(1, kFsSc, nullptr));
    EXPECT_TRUE(mgr.isSharepointDBfromBkpSetID(1, 300, nullptr));
    EXPECT_TRUE(mgr.isSharepointDirectDip(1, kSpSc, nullptr));
    EXPECT_FALSE(mgr.isSharepointDirectDip(1, kFsSc, nullptr));

    EvLogCapture log;
    EXPECT_FALSE(mgr.isSharepointDBfromSubclientID(1, 9999, nullptr));
    EXPECT_FALSE(mgr.isSharepointDBfromBkpSetID(1, 301, nullptr));
    EXPECT_FALSE(mgr.isSharepointDirectDip(1, 9999, nullptr));
    EXPECT_EQ((std::vector<std::string>{
                  "Failed to check if isSPDB for subclient [9999] ret=" + std::to_string(kNotFound) + ".",
                  "Failed to check if isSPDB for backupsetid [301] ret=" + std::to_string(kBadValue) + ".",
                  "Failed to check if direct dip is enabled for subclient [9999]",
              }),
              texts(log));
    EXPECT_EQ(3, log.records()[0].level);
    EXPECT_EQ(3, log.records()[1].level);
}

// The three RBS readers share one signature, so a table of member pointers drives them. Each
// answers false unless a value was read, and an unknown or unconfigured subclient logs one error
// line under the reader's name.
TEST_P(ExchangeSharePoint, RBSSettingsAnswerFalseUnlessRead)
{
    subclientProp(kSpSc, ex::kFileBLOBStorageArchiving, "1", 1);
    subclientProp(kSpSc, ex::kSharePointContentDBName, "WSS_Content");
    subclientProp(kFsSc, ex::kSharePointContentDirectory, "");  // an empty entry names nothing
    using Read = bool (JMAppMgr::*)(long long, unsigned long, bool&);
    struct Case {
        const char* what;
        Read read;
        unsigned long subclient;
        bool result;
        const char* tag;  // of the error line, null: none
        int code;
    };
    const Case cases[] = {
        {"stubbing on", &JMAppMgr::isSharePointRBSStubbing, kSpSc, true, nullptr, 0},
        {"stubbing never set", &JMAppMgr::isSharePointRBSStubbing, kFsSc, false, nullptr, 0},
        {"stubbing of an unknown subclient", &JMAppMgr::isSharePointRBSStubbing, 9999, false,
         "isSharePointRBSStubbing", 100},
        {"stubbing without a configuration", &JMAppMgr::isSharePointRBSStubbing, kGoneSc, false,
         "isSharePointRBSStubbing", kNotFound},
        {"one content database", &JMAppMgr::isSharePointRBSSql, kSpSc, true, nullptr, 0},
        {"no content database", &JMAppMgr::isSharePointRBSSql, kFsSc, false, nullptr, 0},
        {"content databases of an unknown subclient", &JMAppMgr::isSharePointRBSSql, 9999, false,
         "isSharePointRBSSql", kNotFound},
        {"no content folder", &JMAppMgr::isSharePointRBSFSBkp, kFsSc, false, nullptr, 0},
        {"content folders of an unknown subclient", &JMAppMgr::isSharePointRBSFSBkp, 9999, false,
         "isSharePointRBSFSBkp", kNotFound},
    };
    const std::map<std::string, std::string> errors = {
        {"isSharePointRBSStubbing", "Failed to check if FileBLOBStorage Archiving is enabled. Error {%d}"},
        {"isSharePointRBSSql", "Failed to isSharePointRBSSql(). Error {%d}"},
        {"isSharePointRBSFSBkp", "Failed to isSharePointRBSFSBkp(). Error {%d}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as the opposite of the expected answer, so the test sees that the call writes it.
        bool out = !c.result;
        EvLogCapture log;
        EXPECT_EQ(c.result, (mgr.*c.read)(1, c.subclient, out));
        EXPECT_EQ(c.result, out);
        if (!c.tag) {
            EXPECT_TRUE(log.empty());
            continue;
        }
        ASSERT_EQ(1u, log.size());
        char expected[200];
        // Puts the case's code into the message's %d to build the expected text.
        std::snprintf(expected, sizeof expected, errors.at(c.tag).c_str(), c.code);
        EXPECT_EQ(expected, log.records()[0].text);
        EXPECT_EQ(c.tag, log.records()[0].tag);
    }
    // Once a non-empty folder is stored, the file-system backup check answers true.
    subclientProp(kFsSc, ex::kSharePointContentDirectory, "D:\\RBS");
    bool isFS = false;
    EXPECT_TRUE(mgr.isSharePointRBSFSBkp(1, kFsSc, isFS));
    EXPECT_TRUE(isFS);
}

// The folder row is judged at the end of job 501, at time 1000. Job 502 is not an RBS job and job
// 503 belongs to another subclient, so both are passed over. Created at 500 gives true, created at
// 2000 gives false. Removed at 1500 gives true, removed at 900 gives false.
TEST_P(ExchangeSharePoint, PreviousRBSJobIsJudgedByItsContentAtItsEnd)
{
    struct Case {
        const char* what;
        long long created, modified;  // the content folder's row; created -1: none
        bool expected;
    };
    const Case cases[] = {
        {"folder configured before the job", 500, 0, true},
        {"folder added after the job", 2000, 0, false},
        {"folder removed after the job", 500, 1500, true},
        {"folder removed before the job ended", 500, 900, false},
        {"no folder", -1, 0, false},
    };
    backup(501, kSpSc, 0x20, 1000);
    backup(502, kSpSc, 0x1, 3000);   // newer, not an RBS job
    backup(503, kFsSc, 0x20, 5000);  // another subclient
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM APP_SubClientProp");
        if (c.created >= 0)
            subclientProp(kSpSc, ex::kSharePointContentDirectory, "E:\\blobs", 7, c.created, c.modified);
        EvLogCapture log;
        EXPECT_EQ(c.expected, mgr.isPrevJobRBSFileSystem(9, 2, kSpSc));
        for (const std::string& t : texts(log))
            EXPECT_EQ(std::string::npos, t.find("Error"));
    }
}

// With no RBS job, the call answers false and logs "not found" without a commit error. Another
// writer then starts with code 0 within 200 ms, so no transaction was left open.
TEST_P(ExchangeSharePoint, NoPreviousRBSJobStillCommits)
{
    backup(504, kSpSc, 0x1, 1000);
    EvLogCapture log;
    EXPECT_FALSE(mgr.isPrevJobRBSFileSystem(9, 2, kSpSc));
    EXPECT_TRUE(logged(log, "Previous job for RBS subclient [7005] was not found."));
    EXPECT_FALSE(logged(log, "Error : Failed to commit transaction to check if previous RBS job for subclient [7005] "
                             "backed up FS. Error [0]."));
    // Nothing is left open: a writer of another thread gets the database at once.
    kmdb::setWriterTimeoutMs(200);
    BusyWriter other("", "");
    EXPECT_EQ(0, other.startCode());
}

TEST_P(ExchangeSharePoint, PreviousRBSJobWhenTheTransactionCannotStart)
{
    backup(505, kSpSc, 0x20, 1000);
    subclientProp(kSpSc, ex::kSharePointContentDirectory, "E:\\blobs", 7, 10, 0);
    kmdb::setWriterTimeoutMs(100);
    // Holds the database while the call runs, so the call's transaction cannot start within 100
    // ms.
    BusyWriter holder("", "");
    ASSERT_EQ(0, holder.startCode());
    EvLogCapture log;
    EXPECT_FALSE(mgr.isPrevJobRBSFileSystem(9, 2, kSpSc));
    // Released once the call has returned, before the log is checked.
    holder.release();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("Error : Failed to start transaction to check if previous RBS job for subclient [7005] backed up FS. "
              "Error [1025].",
              log.records()[0].text);
    EXPECT_EQ(0u, log.records()[0].text.find("Error : Failed to start"));
    // The commit is still made, and fails, as the transaction never started.
    EXPECT_NE(std::string::npos, log.records().back().text.find("Error : Failed to commit transaction"));
}

}  // namespace
