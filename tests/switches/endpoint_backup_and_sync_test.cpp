// Laptops backed up through an endpoint drive, and the sync status of sync
// groups.
#include "support/HistoryFixture.h"
#include "support/RowCount.h"

#include "Db/Cursor/JMGetRowCount.h"
#include "Db/Tbl/App_SyncCloudConfig.h"
#include "jobmanager/JMAppMgr.h"
#include "platform/event/EvEvent.h"
#include "objmodel/ConfigProps.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

using kmobj::PropOwner;
namespace prop = kmobj::prop;

// The message id the container holds when a drive job is refused.
constexpr int kCannotRun = 0x1300084E;
// Set in attributesEx to mark a finished job as a selective-sync job.
constexpr long long kSelectiveSyncJob = 0x200000000000LL;

class Endpoint : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        // The sync feature switch is static and shared by all tests, so it is turned off here and
        // again in TearDown. That way one test's setting cannot carry into the next.
        JMAppMgr::setSyncFeatureEnabled(false);
        // Laptop 10's drive is subclient 1004, synced with drive folder 40 of user 7.
        sql("INSERT INTO App_SyncCloudFolder (syncWebFolderName, flag, ownerId, syncWebFolderId) VALUES "
            "('drive', 16, 7, 40), ('plain', 0, 8, 41), ('drive2', 16, 9, 42)");
        sql("INSERT INTO App_SyncCloudConfig (syncConfigId, syncWebFolderId, clientId, subclientId, syncType, flag) "
            "VALUES (1, 40, 10, 1004, 3, 0)");
    }
    void TearDown() override
    {
        JMAppMgr::setSyncFeatureEnabled(false);
        HistoryTest::TearDown();
    }
    void setDriveFlag(int flag) { sql("UPDATE App_SyncCloudConfig SET flag = " + std::to_string(flag) + " WHERE syncConfigId = 1"); }
    static int driveFlag(int configId = 1)
    {
        App_SyncCloudConfig c(nullptr);
        c.setWhere("syncConfigId = %d", configId);
        // -1 when the configuration row does not exist.
        return getOneRow(&c, false, -1, 0) == 0 ? c.getDataPtr()->flag : -1;
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, Endpoint, ::testing::Values(1, 0), modeName);

TEST_P(Endpoint, TheDriveFlagsDecideWhetherAJobRuns)
{
    struct Case {
        const char* what;
        int flag;
        bool runs, force, selective;
        int message;
        const char* line;  // the first line, or null for none
    };
    // Flag bits: 0x1 (paused) and 0x20 (blacklisted) each stop the job. With both set only the
    // paused line is logged. 0x40 lets the job run and forces a sync down; 0x100 reports selective
    // sync; the two combine.
    const Case cases[] = {
        {"nothing set", 0, true, false, false, 0, nullptr},
        {"paused", 0x1, false, false, false, kCannotRun,
         "Tesk drive is paused for laptop client [10] and tesk drive subclient [1004]. Job cannot run."},
        {"paused and blacklisted: the paused line only", 0x21, false, false, false, kCannotRun,
         "Tesk drive is paused for laptop client [10] and tesk drive subclient [1004]. Job cannot run."},
        {"blacklisted", 0x20, false, false, false, kCannotRun,
         "Tesk drive is blacklisted for laptop client [10] and tesk drive subclient [1004]. Job cannot run."},
        {"unblacklisted", 0x40, true, true, false, 0,
         "Tesk drive has been unblacklisted for laptop client [10] and tesk drive subclient [1004]. Sync down will be forced."},
        {"unblacklisted and selective", 0x140, true, true, true, 0,
         "Tesk drive has been unblacklisted for laptop client [10] and tesk drive subclient [1004]. Sync down will be forced."},
        {"selective", 0x100, true, false, true, 0,
         "Tesk drive is in selective sync mode for laptop client [10] and tesk drive subclient [1004]."},
    };
    JMAppMgr app;
    for (const Case& c : cases) {
        setDriveFlag(c.flag);
        EvMessageContainer msg;
        bool force = false, selective = false, switched = false;
        EvLogCapture capture;
        EXPECT_EQ(c.runs, app.canTeskDriveJobRunOnLaptop(5, 1004, 10, &msg, &force, &selective, &switched)) << c.what;
        EXPECT_EQ(c.force, force) << c.what;
        EXPECT_EQ(c.selective, selective) << c.what;
        // With no finished jobs in the history, no switch from selective sync is reported.
        EXPECT_FALSE(switched) << c.what;
        EXPECT_EQ(c.message, msg.GetMessageID()) << c.what;
        if (c.line) {
            ASSERT_FALSE(capture.empty()) << c.what;
            EXPECT_EQ(c.line, capture.records()[0].text) << c.what;
            EXPECT_EQ("AppManager", capture.records()[0].tag);
        }
        // For 0x21 exactly one line is logged, so the blacklisted check is never reached.
        if (c.flag == 0x21) {
            EXPECT_EQ(1u, capture.size()) << allLines(capture);
        }
        // Without outputs or a container nothing breaks.
        EXPECT_EQ(c.runs, app.canTeskDriveJobRunOnLaptop(5, 1004, 10, nullptr, nullptr, nullptr, nullptr)) << c.what;
    }
}

TEST_P(Endpoint, ADriveThatCannotBeReadMayRun)
{
    JMAppMgr app;
    struct Case {
        const char* what;
        int subclient, client;
    };
    const Case cases[] = {
        {"no configuration", 1002, 11},
        {"a configuration that is not a drive's", 1004, 12},
    };
    // Folder 41 is not a drive folder, so this configuration does not count as the drive of client
    // 12.
    sql("INSERT INTO App_SyncCloudConfig (syncConfigId, syncWebFolderId, clientId, subclientId, syncType, flag) "
        "VALUES (2, 41, 12, 1004, 3, 1)");  // folder 41 is no drive folder
    for (const Case& c : cases) {
        EvLogCapture capture;
        // When the drive state cannot be read (code 100, no row), the job is allowed to run, and
        // one line is logged giving the reason.
        EXPECT_TRUE(app.canTeskDriveJobRunOnLaptop(5, c.subclient, c.client, nullptr, nullptr, nullptr, nullptr)) << c.what;
        ASSERT_EQ(1u, capture.size()) << allLines(capture);
        EXPECT_EQ("Unable to get tesk drive state for laptop client [" + std::to_string(c.client) + "] tesk drive subclient [" +
                      std::to_string(c.subclient) + "]. Reason : [100- " + errorText(100) + "]. Allowing backup anyways",
                  capture.records()[0].text);
    }
}

TEST_P(Endpoint, ASwitchFromSelectiveSyncIsSeenInTheLastBackup)
{
    JMAppMgr app;
    bool switched = false;
    // A switch is reported only when the last finished job of this laptop on the drive subclient
    // was a selective-sync job and the drive is no longer in selective mode.
    EXPECT_TRUE(app.canTeskDriveJobRunOnLaptop(5, 1004, 10, nullptr, nullptr, nullptr, &switched)) << "no history";
    EXPECT_FALSE(switched);

    CompletedBackup b = backup(861, 100, 200);  // selective-sync job of this laptop
    b.appId = 1004;
    b.attributesEx = kSelectiveSyncJob;
    b.targetClientId = 10;
    ASSERT_EQ(0, b.insert());
    EvLogCapture capture;
    EXPECT_TRUE(app.canTeskDriveJobRunOnLaptop(5, 1004, 10, nullptr, nullptr, nullptr, &switched));
    EXPECT_TRUE(switched);
    EXPECT_TRUE(logged(capture, "Tesk drive has been switched from selective sync mode to sync All. Prev Job[861] for laptop "
                                "client [10] and tesk drive subclient [1004]."))
        << allLines(capture);

    // Job 862 ends later but belongs to laptop 12, and only jobs whose target client is this
    // laptop count. Job 863 is laptop 10's newest (end 350 after 200) and syncs all, so no switch
    // is reported.
    b = backup(862, 300, 400);  // a newer job of another laptop does not count
    b.appId = 1004;
    b.targetClientId = 12;
    ASSERT_EQ(0, b.insert());
    b = backup(863, 300, 350);  // the newest of this laptop syncs all
    b.appId = 1004;
    b.targetClientId = 10;
    ASSERT_EQ(0, b.insert());
    switched = false;
    EXPECT_TRUE(app.canTeskDriveJobRunOnLaptop(5, 1004, 10, nullptr, nullptr, nullptr, &switched));
    EXPECT_FALSE(switched);

    // While the drive is still selective the history is never read, so the renamed table goes
    // unnoticed.
    setDriveFlag(0x100);  // still selective: history is not read
    sql("ALTER TABLE JMBkpStats RENAME TO JMBkpStatsAway");
    EXPECT_TRUE(app.canTeskDriveJobRunOnLaptop(5, 1004, 10, nullptr, nullptr, nullptr, &switched));
    setDriveFlag(0);
    capture.clear();
    // Out of selective mode the history is read. With the table gone, the job is refused and the
    // log carries code 1001.
    EXPECT_FALSE(app.canTeskDriveJobRunOnLaptop(5, 1004, 10, nullptr, nullptr, nullptr, &switched)) << "history unreadable";
    EXPECT_TRUE(logged(capture, "Failed to get previous successful tesk drive job for laptop client [10] and tesk drive "
                                "subclient [1004]. ErrorCode: [1001]."))
        << allLines(capture);
    // Without the switched output the history is skipped, so the missing table does not matter.
    EXPECT_TRUE(app.canTeskDriveJobRunOnLaptop(5, 1004, 10, nullptr, nullptr, nullptr, nullptr))
        << "without the output history is not read";
}

TEST_P(Endpoint, ResettingTheForcedSyncDownTouchesOnlyThatBit)
{
    // Only rows for client 10, subclient 1004 and sync type 3 are reset. Config 2 loses only bit
    // 0x40 (0x141 becomes 0x101), while config 3 (sync type 2) and config 4 (client 11) keep their
    // flag.
    sql("INSERT INTO App_SyncCloudConfig (syncConfigId, syncWebFolderId, clientId, subclientId, syncType, flag) VALUES "
        "(2, 40, 10, 1004, 3, 0x141), (3, 40, 10, 1004, 2, 0x40), (4, 40, 11, 1004, 3, 0x40)");
    setDriveFlag(0x40);
    JMAppMgr app;
    EvLogCapture capture;
    EXPECT_TRUE(app.resetForceSyncDownFlag(5, 1004, 10));
    EXPECT_EQ(0, driveFlag(1));
    EXPECT_EQ(0x101, driveFlag(2)) << "other bits stay";
    EXPECT_EQ(0x40, driveFlag(3)) << "not the drive's sync type";
    EXPECT_EQ(0x40, driveFlag(4)) << "another laptop";
    const EvLogRecord* line = findLine(
        capture, "Successfully reset force sync down flag for laptop client [10] and tesk drive subclient [1004].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    // The success line is logged at level 5.
    EXPECT_EQ(5, line->level);

    capture.clear();
    // A second reset matches no row still carrying the bit, reports 100 and returns false.
    EXPECT_FALSE(app.resetForceSyncDownFlag(5, 1004, 10)) << "no bit left to clear";
    EXPECT_TRUE(logged(capture, "Failed to reset force sync down flag for laptop client [10] and tesk drive subclient "
                                "[1004]. Error [100 - " + errorText(100) + "]."))
        << allLines(capture);
}

TEST_P(Endpoint, TheDriveFolderBySubclientOrBackupSet)
{
    addSubclient(1030, 10, 33, 100, 202, "drive2", 0);
    // Subclient 1030 is linked both to drive folder 42 and to folder 41, which is not a drive
    // folder. Only the drive folder is returned.
    sql("INSERT INTO App_SyncCloudConfig (syncConfigId, syncWebFolderId, clientId, subclientId, syncType) VALUES "
        "(2, 42, 10, 1030, 3), (3, 41, 10, 1030, 3)");
    struct Case {
        const char* what;
        int backupSet, subclient;
        bool ok;
        int owner, folder;
    };
    // Lookup is either by subclient (backup set 0) or by backup set (subclient 0). A backup set
    // with no drive folder fails, logs once, and leaves owner and folder at -1.
    const Case cases[] = {
        {"by subclient", 0, 1004, true, 7, 40},
        {"by subclient, drive folders only", 0, 1030, true, 9, 42},
        {"by backup set", 200, 0, true, 7, 40},
        {"by backup set 202", 202, 0, true, 9, 42},
        {"nothing", 201, 0, false, -1, -1},
    };
    JMAppMgr app;
    for (const Case& c : cases) {
        int owner = -1, folder = -1;
        EvLogCapture capture;
        EXPECT_EQ(c.ok, app.getTeskDriveInformation(5, c.backupSet, c.subclient, owner, folder)) << c.what;
        EXPECT_EQ(c.owner, owner) << c.what;
        EXPECT_EQ(c.folder, folder) << c.what;
        if (!c.ok) {
            EXPECT_TRUE(logged(capture, "Error : Failed to read from table App_SyncCloudFolder. Error[100 - " +
                                            errorText(100) + "]."))
                << allLines(capture);
        }
    }
    // Two drive folders of one backup set: the lowest folder id.
    sql("INSERT INTO App_SyncCloudConfig (syncConfigId, syncWebFolderId, clientId, subclientId, syncType) VALUES "
        "(4, 42, 10, 1004, 3)");
    int owner = -1, folder = -1;
    EXPECT_TRUE(app.getTeskDriveInformation(5, 200, 0, owner, folder));
    EXPECT_EQ(40, folder);
}

TEST_P(Endpoint, TheSyncStatusGoesToTheSyncGroupOnlyWithTheFeatureOn)
{
    JMAppMgr app;
    EvLogCapture capture;
    // With the switch off nothing is written and nothing is logged.
    app.updateStatusForSyncGroup(871, 1004, 2, nullptr);
    EXPECT_TRUE(capture.empty()) << allLines(capture);
    EXPECT_EQ(0, countRows("App_SyncGroupStatus")) << "the switch is off";

    JMAppMgr::setSyncFeatureEnabled(true);
    app.updateStatusForSyncGroup(871, 1004, 2, nullptr);
    const EvLogRecord* line = findLine(capture, "Successfully updated sync status to [SYNC_STATUS_COMPLETED] for subclient [1004].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    // The success line is logged at level 4, carries the job id, and names status 2
    // SYNC_STATUS_COMPLETED.
    EXPECT_EQ(4, line->level);
    EXPECT_EQ(871, line->jobId);
    EXPECT_EQ(1, countRows("App_SyncGroupStatus", "subclientId = 1004 AND status = 2 AND jobId = 871"));

    // A new status replaces the subclient's row instead of adding a second one.
    app.updateStatusForSyncGroup(872, 1004, 3, nullptr);
    EXPECT_EQ(1, countRows("App_SyncGroupStatus", "subclientId = 1004 AND status = 3 AND jobId = 872")) << "replaced";
    EXPECT_EQ(1, countRows("App_SyncGroupStatus"));

    capture.clear();
    app.updateStatusForSyncGroup(873, 1002, 2, nullptr);
    EXPECT_TRUE(capture.empty()) << "a subclient in no sync group: nothing\n" << allLines(capture);
    EXPECT_EQ(1, countRows("App_SyncGroupStatus"));

    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // Given the caller's transaction, the update is undone when that transaction rolls back,
        // so job 872's row stays.
        app.updateStatusForSyncGroup(874, 1004, 1, &tran);
        ASSERT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ(1, countRows("App_SyncGroupStatus", "jobId = 872")) << "rolled back with the caller's transaction";

    // Without the procedure's registration the call fails with 1001. The failure only appears in
    // the log, because the method returns nothing.
    sql("DELETE FROM KMDBProcedure WHERE name = 'AppUpdateStatusForSync'");
    capture.clear();
    app.updateStatusForSyncGroup(875, 1004, 1, nullptr);
    EXPECT_TRUE(logged(capture, "Error : Failed to update sync group stats for subclient [1004]. ErrorCode [1001]. ErrorString [" +
                                    errorText(1001) + "]."))
        << allLines(capture);
}

TEST_P(Endpoint, TheSyncSwitchLogsOnlyChangesEvenFromManyThreads)
{
    EvLogCapture capture;
    JMAppMgr::setSyncFeatureEnabled(true);
    // Setting the switch to the value it already has logs nothing, so two enables give one line
    // and the disable adds a second.
    JMAppMgr::setSyncFeatureEnabled(true);
    EXPECT_TRUE(JMAppMgr::isSyncFeatureEnabled());
    EXPECT_EQ(std::vector<std::string>{"Sync feature is [enabled]."}, capture.texts());
    JMAppMgr::setSyncFeatureEnabled(false);
    EXPECT_FALSE(JMAppMgr::isSyncFeatureEnabled());
    EXPECT_EQ(2u, capture.size());

    // Threads turning it on at once: exactly one of them changed it and logged.
    std::atomic<bool> go{false};
    std::atomic<int> lines{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&go, &lines] {
            // Each thread has its own capture, so the sum over threads counts how many threads
            // logged. It equals 1 only if exactly one thread saw the switch change.
            EvLogCapture own;  // captures are per thread
            // Each thread spins here until go is set, so all eight call the setter at nearly the
            // same moment.
            while (!go.load()) {
            }
            JMAppMgr::setSyncFeatureEnabled(true);
            lines += static_cast<int>(own.size());
        });
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(JMAppMgr::isSyncFeatureEnabled());
    EXPECT_EQ(1, lines.load());
}

TEST_P(Endpoint, DriveClientsAndTheirServers)
{
    // systemDriveType 0 or 1 is returned as the systemDrive output. Client 11 has no row here.
    sql("INSERT INTO APP_TeskDriveWebserver (teskClientId, webserverId, webserverUrl, indexServerId, systemDriveType) "
        "VALUES (10, 3, 'https://web.corp/drive', 4, 0), (12, 3, 'https://web.corp/sys', 4, 1)");
    JMAppMgr app;
    struct Case {
        int client;
        bool tesk;
        bool systemDrive;
    };
    const Case cases[] = {{10, true, false}, {12, true, true}, {11, false, true}};
    for (const Case& c : cases) {
        bool systemDrive = true;  // untouched when the client is no drive client
        // For a client that is not a drive client the call returns false and leaves systemDrive as
        // it was.
        EXPECT_EQ(c.tesk, app.isTeskDriveClient(5, c.client, systemDrive, nullptr)) << c.client;
        EXPECT_EQ(c.systemDrive, systemDrive) << c.client;
    }

    std::string url;
    EvLogCapture capture;
    EXPECT_TRUE(app.getTeskIndexServerUrl(5, 1004, url, nullptr));
    EXPECT_EQ("https://web.corp/drive", url);
    EXPECT_TRUE(logged(capture, "Got Web server url [https://web.corp/drive] for subclient [1004].")) << allLines(capture);
    // Subclient 1002 has no web server, so the lookup fails and the log carries KM_PROP_NOT_FOUND.
    EXPECT_FALSE(app.getTeskIndexServerUrl(5, 1002, url, nullptr));
    EXPECT_TRUE(logged(capture, "getTeskWebServerUrl failed with error [" + std::to_string(KM_PROP_NOT_FOUND) + "]."))
        << allLines(capture);

    // Member servers are stored as comma-separated text and come back as a list in the same order.
    ASSERT_EQ(0, kmobj::setProp(PropOwner::Client, 10, prop::kObjServerMemberServers, kmobj::PROP_TYPE_TEXT, "31,32", nullptr));
    std::list<unsigned long> servers;
    EXPECT_TRUE(app.getTeskMemberServers(5, 10, servers, nullptr));
    EXPECT_EQ((std::list<unsigned long>{31, 32}), servers);
}

TEST_P(Endpoint, CloudLaptopsFromTheView)
{
    sql("INSERT INTO APP_CloudLaptopClient (clientId) VALUES (10)");
    JMAppMgr app;
    bool laptop = false;
    EXPECT_TRUE(app.isCloudLaptopClient(5, 10, laptop, nullptr));
    EXPECT_TRUE(laptop);
    laptop = true;
    EvLogCapture capture;
    // A client missing from the view returns false, leaves the output unchanged and logs nothing.
    EXPECT_FALSE(app.isCloudLaptopClient(5, 11, laptop, nullptr));
    EXPECT_TRUE(laptop) << "untouched";
    EXPECT_TRUE(capture.empty()) << allLines(capture);

    // With the view dropped, the read fails and logs one line at level 5 starting with code 1001.
    sql("DROP VIEW ZorbitCloudLaptopClients");
    EXPECT_FALSE(app.isCloudLaptopClient(5, 10, laptop, nullptr));
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ(5, capture.records()[0].level);
    EXPECT_EQ(0u, capture.records()[0].text.rfind("Error : Failed to read from view ZorbitCloudLaptopClients. Error[1001 - ", 0));
}

TEST_P(Endpoint, ParallelDriveBackupsNeedTheSettingAtOne)
{
    JMAppMgr app;
    EvLogCapture capture;
    // A missing setting means not allowed and logs nothing.
    EXPECT_FALSE(app.isAllowParallelTeskBkp()) << "missing";
    EXPECT_TRUE(capture.empty()) << allLines(capture);
    struct Case {
        const char* value;
        bool allowed;
    };
    // Only the value "1" allows parallel drive backups; "2" and "0" do not.
    const Case cases[] = {{"1", true}, {"2", false}, {"0", false}};
    for (const Case& c : cases) {
        ASSERT_EQ(0, KMGlobalParam().set("JMEnableParallelBackupsForTesk", std::string(c.value)));
        EXPECT_EQ(c.allowed, app.isAllowParallelTeskBkp()) << c.value;
    }
}

TEST_P(Endpoint, FirstAndLastDriveJobs)
{
    JMAppMgr app;
    long long first = -1;
    // With no first job recorded, the read succeeds and returns 0.
    EXPECT_TRUE(app.getTeskFirstJobId(5, 1004, first, nullptr));
    EXPECT_EQ(0, first) << "none yet";
    EXPECT_TRUE(app.updateJobIdForTesk(881, 1004));
    // The first job is written only once; later calls succeed without changing it.
    EXPECT_TRUE(app.updateJobIdForTesk(882, 1004)) << "written once";
    EXPECT_TRUE(app.getTeskFirstJobId(5, 1004, first, nullptr));
    EXPECT_EQ(881, first);

    EvLogCapture capture;
    first = -1;
    // For a missing subclient the read fails, sets the output to 0 and logs nothing.
    EXPECT_FALSE(app.getTeskFirstJobId(5, 9999, first, nullptr)) << "no such subclient";
    EXPECT_EQ(0, first);
    EXPECT_TRUE(capture.empty()) << "missing is silent\n" << allLines(capture);
    // A missing subclient and a subclient without an object both fail the update, and each logs
    // the same line.
    for (unsigned long subclient : {9999ul, 1003ul}) {
        EXPECT_FALSE(app.updateJobIdForTesk(883, subclient));
        EXPECT_TRUE(logged(capture, "Failed to check and update first jobID for tesk.")) << allLines(capture);
    }

    // The last incremental drive job is stored under the level-suffixed property and overwritten
    // on every call.
    EXPECT_TRUE(app.updateLastTeskJobId("2:1004", 884, 2));
    long long last = 0;
    ASSERT_EQ(0, kmobj::getProp(PropOwner::Subclient, 1004, std::string(prop::kLastIncrTeskJobId) + "2", last, nullptr));
    EXPECT_EQ(884, last);
    EXPECT_TRUE(app.updateLastTeskJobId("2:1004", 885, 2));
    ASSERT_EQ(0, kmobj::getProp(PropOwner::Subclient, 1004, std::string(prop::kLastIncrTeskJobId) + "2", last, nullptr));
    EXPECT_EQ(885, last) << "overwritten";

    capture.clear();
    EXPECT_FALSE(app.updateLastTeskJobId("2:9999", 886, 2));
    EXPECT_FALSE(app.updateLastTeskJobId("2:1003", 886, 2));
    // An application number that resolves to no application, and one whose subclient has no
    // object, each log a different line, in this order.
    EXPECT_EQ((std::vector<std::string>{"Unable to fetch ApplicationId from appNumber[2:9999]",
                                        "Unable to update tesk job id. Subclient is NULL for appNumber[2:1003]"}),
              capture.texts());
}

TEST_P(Endpoint, UserCentricClients)
{
    ASSERT_EQ(0, kmobj::setProp(PropOwner::Client, 10, prop::kUserCentricClient, kmobj::PROP_TYPE_TEXT, "1", nullptr));
    ASSERT_EQ(0, kmobj::setProp(PropOwner::Client, 10, prop::kUserCentricAssociation, kmobj::PROP_TYPE_TEXT, "12", nullptr));
    ASSERT_EQ(0, kmobj::setProp(PropOwner::Client, 11, prop::kUserCentricClient, kmobj::PROP_TYPE_TEXT, "1", nullptr));
    JMAppMgr app;
    int association = -1;
    // The association is read only for a user-centric client, and only when a pointer is given; a
    // null pointer still returns true.
    EXPECT_TRUE(app.isUserCentricClient(5, 10, &association));
    EXPECT_EQ(12, association);
    EXPECT_TRUE(app.isUserCentricClient(5, 10, nullptr));
    association = -1;
    // A client that is not user-centric returns false without touching the association.
    EXPECT_FALSE(app.isUserCentricClient(5, 12, &association));
    EXPECT_EQ(-1, association) << "not user-centric: not read";
    EvLogCapture capture;
    // A user-centric client without an association property fails and logs KM_PROP_NOT_FOUND.
    EXPECT_FALSE(app.isUserCentricClient(5, 11, &association)) << "user-centric without an association";
    EXPECT_TRUE(logged(capture, "Error: Failed to get user centric client association for client [11]. ErrorCode [" +
                                    std::to_string(KM_PROP_NOT_FOUND) + "]."))
        << allLines(capture);

    // Its read transaction never stays open.
    DBtran tran;
    // Starting and committing a new transaction here succeeds only if the earlier calls left no
    // read transaction open.
    EXPECT_EQ(0, tran.startTran());
    EXPECT_EQ(0, tran.commitTran());
}

}  // namespace
