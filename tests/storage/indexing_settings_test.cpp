// Indexing settings of subclients and clients through the configuration
// facade: the indexing subclient and its storage policy, content-indexing
// and indexing-version flags, clouds, plans, advanced indexing status and the
// jobs that left incomplete large files.
#include "IndexingSettingsFixture.h"

#include "Db/Tbl/APP_Application.h"
#include "objmodel/ApplicationId.h"
#include "objmodel/ClientProperties.h"
#include "objmodel/ConfigProps.h"
#include "objmodel/KMApplication.h"

#include <string>
#include <utility>
#include <vector>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace indexing_settings {

using namespace storagefx;
namespace sp = kmobj::storageprop;

constexpr long long kJob = 6161;
const std::string kNoSubclientCode = std::to_string(KM_PROP_NOT_FOUND);

// Every test in this suite runs once for each Modes value. Each test gets its own JMAppMgr and
// helpers that write subclient properties or status bits straight into the tables.
class IndexingSettings : public IndexingSettingsTest {
protected:
    JMAppMgr app;

    // A subclient counts as an indexing subclient when its kTurboMode property is "1".
    // IndexSubclientFlag shows that a non-numeric value in the same property is treated as an
    // error, not as false.
    void makeIndexing(int subclientId) { setProp(subclientId, kmobj::prop::kTurboMode, "1"); }
    void makeDefault(int subclientId)
    {
        // Sets bit 8 of subclientStatus, which the storage-policy tests use to mark 1001 as the
        // default subclient. The failure loop clears the same bit so that no case inherits it.
        exec("UPDATE APP_Application SET subclientStatus = subclientStatus | 8 WHERE id = " +
             std::to_string(subclientId));
    }
    // The subclient's data and log storage policies.
    static std::pair<int, int> policies(int subclientId)
    {
        // Reads the row directly instead of going through app, so the tests see what
        // getIndexingSubclientsStoragePolicy actually stored.
        APP_Application a(nullptr);
        a.setWhere("id = %d", subclientId);
        // This is EXPECT, not ASSERT, because gtest's ASSERT cannot be used in a function that
        // returns a value. A missing row is reported, but the pair is still returned.
        EXPECT_EQ(0, getOneRow(&a, false, -1, 0));
        return {a.getDataPtr()->dataArchGrpID, a.getDataPtr()->logArchGrpID};
    }
};
// Each test runs twice, with parameter 1 and with 0, and modeName names the two instances.
INSTANTIATE_TEST_SUITE_P(Modes, IndexingSettings, ::testing::Values(1, 0), modeName);

TEST_P(IndexingSettings, IndexingSubclientIsTheLowestInstalledIndexSubclient)
{
    // sub starts at 77 so the first call, made before any subclient is marked, shows that a failed
    // lookup leaves the output alone.
    unsigned long sub = 77;
    EXPECT_FALSE(app.getIndexingSubclient(kJob, 20, 33, sub));
    EXPECT_EQ(77u, sub);
    makeIndexing(1006);  // uninstalled
    makeIndexing(1004);
    // 1003 is marked after 1004. The result 1003 therefore comes from id order, not from the order
    // the properties were written.
    makeIndexing(1003);
    EXPECT_TRUE(app.getIndexingSubclient(kJob, 20, 33, sub));
    EXPECT_EQ(1003u, sub);
    // Changing either the client (20 to 21) or the third argument (33 to 603) finds no indexing
    // subclient, so both must match.
    EXPECT_FALSE(app.getIndexingSubclient(kJob, 21, 33, sub));
    EXPECT_FALSE(app.getIndexingSubclient(kJob, 20, 603, sub));
}

TEST_P(IndexingSettings, StoragePolicyOfTheIndexingSubclient)
{
    // Indexing subclient 1002 has its own policy 5: taken as it is.
    makeIndexing(1002);
    unsigned long policy = 0;
    // Returns 1 on success. Since 1002 has a policy other than 1, its own policy 5 is returned and
    // no default subclient is needed.
    EXPECT_EQ(1, app.getIndexingSubclientsStoragePolicy(kJob, 2, 20, 33, 1, policy));
    EXPECT_EQ(5u, policy);

    // Indexing subclient 1003 on policy 1 takes the default subclient's (1001: 5/3),
    // as data and log policy.
    exec("DELETE FROM APP_SubClientProp");
    makeIndexing(1003);
    makeDefault(1001);
    // Captured so the test can show that the fallback to the default subclient writes no log
    // record.
    EvLogCapture log;
    policy = 0;
    EXPECT_EQ(1, app.getIndexingSubclientsStoragePolicy(kJob, 2, 20, 33, 1, policy));
    EXPECT_EQ(5u, policy);
    // policies() reads the row back. This checks that both data and log policy of 1003 were
    // rewritten to 5, not just that the output was set.
    EXPECT_EQ(std::make_pair(5, 5), policies(1003));
    EXPECT_TRUE(log.empty()) << allLines(log);

    // Both on policy 1: 1 with policy 1 and nothing written.
    setDataPolicy(1003, 1);
    // Log policy 0 makes an unchanged pair (1, 0) afterwards prove that nothing was written back.
    exec("UPDATE APP_Application SET logArchGrpID = 0 WHERE id = 1003");
    setDataPolicy(1001, 1);
    policy = 0;
    EXPECT_EQ(1, app.getIndexingSubclientsStoragePolicy(kJob, 2, 20, 33, 1, policy));
    EXPECT_EQ(1u, policy);
    EXPECT_EQ(std::make_pair(1, 0), policies(1003));
}

TEST_P(IndexingSettings, StoragePolicyFailuresNameTheStep)
{
    // steps: 0 nothing, 1 an indexing subclient on policy 1, 2 also a default
    // subclient and a refused update.
    struct Case {
        const char* name;
        int steps;
        const char* line;
        unsigned long policy;  // the output afterwards (0: untouched)
    };
    // The expected policy values trace the steps. Case one stops before any output is written, so
    // it stays 0. Case two writes 1003's own policy 1 before failing to find a default. Case three
    // has already taken 1001's policy 5 when the row update is refused.
    const Case cases[] = {
        {"no indexing subclient", 0, "Failed to get the indexing subclient", 0},
        {"no default subclient", 1, "Failed to get the default subclient", 1},
        {"policy cannot be written", 2, "Failed to set the storage policy for the indexing subclient", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The three statements reset everything the cases change: properties, the refusal trigger
        // and the default bit. Each case then starts from the same state whatever ran before.
        exec("DELETE FROM APP_SubClientProp");
        exec("DROP TRIGGER IF EXISTS refuse_UPDATE_APP_Application");
        exec("UPDATE APP_Application SET subclientStatus = subclientStatus & ~8");
        if (c.steps >= 1)
            makeIndexing(1003);
        if (c.steps >= 2) {
            makeDefault(1001);
            // Refusing updates to APP_Application lets the lookup steps succeed and makes only the
            // final write fail.
            refuse("APP_Application", "UPDATE");
        }
        unsigned long policy = 0;
        EvLogCapture log;
        // Every failure returns 0. Only the log line tells which step failed.
        EXPECT_EQ(0, app.getIndexingSubclientsStoragePolicy(kJob, 2, 20, 33, 1, policy));
        EXPECT_EQ(c.policy, policy);
        const EvLogRecord* line = findLine(log, c.line);
        ASSERT_NE(nullptr, line) << allLines(log);
        // Each failure record carries the caller's job id and the AppManager tag.
        EXPECT_EQ(kJob, line->jobId);
        EXPECT_EQ("AppManager", line->tag);
    }
}

TEST_P(IndexingSettings, ContentIndexEngineFlagOfTheClient)
{
    setClientProp(20, sp::kContentIndexEngine, "1");
    // "1" reads as installed and "0" as not. Client 99 has no property at all and also gives
    // false, with no log.
    setClientProp(21, sp::kContentIndexEngine, "0");
    EvLogCapture log;
    EXPECT_TRUE(app.isContentIndexEngineInstalled(20, kJob));
    EXPECT_FALSE(app.isContentIndexEngineInstalled(21, kJob));
    EXPECT_FALSE(app.isContentIndexEngineInstalled(99, kJob));  // no such client
    // A non-numeric value reads as false too. The empty-log check below covers all four calls.
    exec("UPDATE APP_ClientProp SET attrVal = 'yes' WHERE componentNameId = 20");
    EXPECT_FALSE(app.isContentIndexEngineInstalled(20, kJob));
    EXPECT_TRUE(log.empty()) << allLines(log);

    bool on = true;
    // getPropertyFlag on a missing property returns KM_PROP_NOT_FOUND and leaves the flag at its
    // prior value, true.
    EXPECT_EQ(KM_PROP_NOT_FOUND, ClientProperties(21).getPropertyFlag(1017, on, nullptr));
    EXPECT_TRUE(on);
}

TEST_P(IndexingSettings, CloudOfASubclient)
{
    setProp(1001, sp::kFastContentIndexId, "12");
    // Starting at 5 shows that subclient 1002, which has no cloud property, still succeeds but
    // overwrites the output with 0.
    unsigned long cloud = 5;
    EXPECT_TRUE(app.getCloudId(kJob, 1001, cloud));
    EXPECT_EQ(12u, cloud);
    EXPECT_TRUE(app.getCloudId(kJob, 1002, cloud));
    EXPECT_EQ(0u, cloud);
    cloud = 5;
    EvLogCapture log;
    // An unknown subclient also writes 0, but returns false and logs its id.
    EXPECT_FALSE(app.getCloudId(kJob, 9999, cloud));
    EXPECT_EQ(0u, cloud);
    EXPECT_TRUE(logged(log, "Failed to get cloudId for subclient [9999].")) << allLines(log);
}

TEST_P(IndexingSettings, IndexSubclientFlag)
{
    makeIndexing(1001);
    // A value that is not a number, unlike a missing property, is what makes the call log.
    setProp(1002, kmobj::prop::kTurboMode, "x");
    struct Case {
        unsigned long app;
        bool result, flag;
        bool logs;
    };
    // Only 1001 gives true. A missing property, a missing application and an uninstalled subclient
    // give false silently, while 1002's unparsable value gives false with a warning.
    const Case cases[] = {
        {1001, true, true, false},
        {1003, false, false, false},  // read: not an index subclient
        {9999, false, false, false},  // no such application
        {1006, false, false, false},  // uninstalled: no subclient
        {1002, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.app);
        bool flag = false;
        EvLogCapture log;
        EXPECT_EQ(c.result, app.isIndexSubClient(kJob, 2, c.app, flag));
        EXPECT_EQ(c.flag, flag);
        if (c.logs) {
            const EvLogRecord* line =
                findLine(log, "Failed to check if subclient with id [1002] is in Turbo Mode. Assuming current job type "
                              "as regular backup.");
            ASSERT_NE(nullptr, line) << allLines(log);
            // The log tag here is "JobSvr Obj", not the AppManager tag used by the storage-policy
            // calls.
            EXPECT_EQ("JobSvr Obj", line->tag);
        } else {
            EXPECT_TRUE(log.empty()) << allLines(log);
        }
    }
}

TEST_P(IndexingSettings, DataClassificationPlans)
{
    setClientProp(20, sp::kDataClassificationPlan, "31");
    int plan = 0;
    // This call returns 0 on success, while getAssociatedDCPlanId below returns 1.
    EXPECT_EQ(0, app.getDataClassificationPlanId(kJob, 20, plan));
    EXPECT_EQ(31, plan);
    EvLogCapture log;
    plan = 4;
    // For client 99 it returns KM_PROP_NOT_FOUND, leaves plan at 4 and logs the client id.
    EXPECT_EQ(KM_PROP_NOT_FOUND, app.getDataClassificationPlanId(kJob, 99, plan));
    EXPECT_EQ(4, plan);
    EXPECT_TRUE(logged(log, "JMAppMgr::getDataClassificationPlanId(), Could get the data classification plan for "
                            "client [99]"))
        << allLines(log);

    // Of a subclient, through its application.
    setProp(1001, sp::kDCPlanId, "32");
    setProp(1002, sp::kDCPlanId, "x");
    ApplicationId loaded(2, 1001);
    // getApplicationId must succeed first. getAssociatedDCPlanId needs a loaded ApplicationId, as
    // notLoaded below shows.
    ASSERT_EQ(0, loaded.getApplicationId(nullptr));
    plan = 0;
    EXPECT_EQ(1, app.getAssociatedDCPlanId(kJob, &loaded, plan));
    EXPECT_EQ(32, plan);

    ApplicationId bad(2, 1002);
    ASSERT_EQ(0, bad.getApplicationId(nullptr));
    // Same ids as loaded, but getApplicationId is never called on it, so its subclient properties
    // cannot be read.
    ApplicationId notLoaded(2, 1001);
    log.clear();
    // Each of the three failures returns 0 and writes one log line, and plan keeps the 32 from the
    // successful call.
    EXPECT_EQ(0, app.getAssociatedDCPlanId(kJob, nullptr, plan));
    EXPECT_EQ(0, app.getAssociatedDCPlanId(kJob, &notLoaded, plan));
    EXPECT_EQ(0, app.getAssociatedDCPlanId(kJob, &bad, plan));
    EXPECT_EQ(32, plan);
    // The lines come in call order: null pointer, unloaded application, unparsable plan value.
    EXPECT_EQ((std::vector<std::string>{"JMAppMgr::getAssociatedDCPlanId() Input ApplicationId pointer is NULL",
                                        "JMAppMgr::getAssociatedDCPlanId() Unable to get subclient props.",
                                        "JMAppMgr::getAssociatedDCPlanId() Unable to get associated DC planId."}),
              log.texts());
}

TEST_P(IndexingSettings, AdvancedIndexingStatusOfSubclientsAndVirtualMachines)
{
    setProp(1002, sp::kAdvancedIndexingStatus, "3");
    // The status is the stored number cast to the enum, here 3.
    App::Indexingstatus status = static_cast<App::Indexingstatus>(0);
    EXPECT_EQ(0, app.getAdvancedIndexingStatus(kJob, 1002, status));
    EXPECT_EQ(3, static_cast<int>(status));
    EvLogCapture log;
    // An unknown subclient returns KM_PROP_NOT_FOUND, and the log line ends with that code's
    // decimal text.
    EXPECT_EQ(KM_PROP_NOT_FOUND, app.getAdvancedIndexingStatus(kJob, 9999, status));
    EXPECT_TRUE(logged(log, "JMAppMgr::getAdvancedIndexingStatus(), Could not get the indexing status for subclient "
                            "[9999], " + kNoSubclientCode))
        << allLines(log);

    // A virtual machine (client 21) cataloged by the subclient that discovered it.
    struct Case {
        const char* name;
        const char* cataloged;   // null: not set
        const char* discovered;  // null: not set
        int status;              // -1: untouched
    };
    // Status 3, read from subclient 1002, is written only when the cataloged and discovered
    // subclients are the same id. In every other case the call still returns 0 and leaves the
    // output untouched.
    const Case cases[] = {
        {"same subclient", "1002", "1002", 3},
        {"different subclients", "1002", "1001", -1},
        {"not cataloged", "0", "1002", -1},
        {"not discovered", "1002", nullptr, -1},
        {"nothing set", nullptr, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Client properties are cleared per case so one case's cataloged or discovered values do
        // not reach the next.
        exec("DELETE FROM APP_ClientProp");
        if (c.cataloged)
            setClientProp(21, sp::kVSASubclientCataloged, c.cataloged);
        if (c.discovered)
            setClientProp(21, "VSA Discovered Subclient Id", c.discovered);
        // The -1 sentinel lets the test tell an untouched output from one that was written.
        status = static_cast<App::Indexingstatus>(-1);
        EXPECT_EQ(0, app.getAdvancedIndexingStatusForVMSubclient(kJob, 21, 0, status));
        EXPECT_EQ(c.status, static_cast<int>(status));
    }
    log.clear();
    // Only an unknown client fails, returning KM_PROP_NOT_FOUND and naming client 99.
    EXPECT_EQ(KM_PROP_NOT_FOUND, app.getAdvancedIndexingStatusForVMSubclient(kJob, 99, 0, status));
    EXPECT_TRUE(logged(log, "JMAppMgr::getAdvancedIndexingStatusForVMSubclient(), Could not get the indexing status "
                            "for client [99], " + kNoSubclientCode))
        << allLines(log);
}

TEST_P(IndexingSettings, IncompleteLargeFilesAgainstIndexQueriedJobs)
{
    struct Case {
        const char* name;
        const char* incomplete;
        const char* queried;
        long long job;
    };
    // The job is handed out when the queried job is not later than the incomplete one (700 against
    // 700 or 650 gives 700, against 701 gives 0). A missing queried value counts as 0, and a
    // missing incomplete value gives 0.
    const Case cases[] = {
        {"both equal", "700", "700", 700},
        {"queried earlier", "700", "650", 700},
        {"queried later", "700", "701", 0},
        {"none", nullptr, "650", 0},
        {"never queried", "700", nullptr, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM APP_SubClientProp");
        if (c.incomplete)
            setProp(1001, sp::kLastJobWithIncompleteLargeFiles, c.incomplete);
        if (c.queried)
            setProp(1001, sp::kLastJobIndexQueried, c.queried);
        long long job = -1;
        EvLogCapture log;
        EXPECT_TRUE(app.getJobWithIncompleteLargeFiles(kJob, 2, 1001, job));
        EXPECT_EQ(c.job, job);
        // Whenever a job is handed out, the first record is at level 2 and shows both values, with
        // 0 for a queried value that was never set.
        if (c.job != 0) {
            const EvLogRecord* line = log.empty() ? nullptr : &log.records()[0];
            ASSERT_NE(nullptr, line);
            EXPECT_EQ(2, line->level);
            EXPECT_EQ("JMAppMgr::getJobWithIncompleteLargeFiles() pf_jobWithIncompleteLargeFiles [700], "
                      "iq_jobWhenIndexWasQueried [" + std::string(c.queried ? c.queried : "0") + "] ",
                      line->text);
        }
    }

    // The job that queries the index is recorded; from then on no job is handed out.
    exec("DELETE FROM APP_SubClientProp");
    setProp(1001, sp::kLastJobWithIncompleteLargeFiles, "700");
    // Recording 701 as the querying job makes queried later than 700, so the next lookup returns
    // 0.
    EXPECT_TRUE(app.setJobQueriedIndexForIncompleteLargeFiles(701, 2, 1001));
    long long job = -1;
    EXPECT_TRUE(app.getJobWithIncompleteLargeFiles(kJob, 2, 1001, job));
    EXPECT_EQ(0, job);

    EvLogCapture log;
    EXPECT_FALSE(app.getJobWithIncompleteLargeFiles(kJob, 2, 9999, job));
    EXPECT_FALSE(app.setJobQueriedIndexForIncompleteLargeFiles(kJob, 2, 9999));
    setProp(1002, sp::kLastJobWithIncompleteLargeFiles, "x");
    EXPECT_FALSE(app.getJobWithIncompleteLargeFiles(kJob, 2, 1002, job));
    setProp(1003, sp::kLastJobIndexQueried, "x");
    EXPECT_FALSE(app.getJobWithIncompleteLargeFiles(kJob, 2, 1003, job));
    // Refusing both insert and update makes the write fail whichever statement it uses for the
    // existing row.
    refuse("APP_SubClientProp", "INSERT");
    refuse("APP_SubClientProp", "UPDATE");
    EXPECT_FALSE(app.setJobQueriedIndexForIncompleteLargeFiles(kJob, 2, 1001));
    // job still holds the 0 from before the failing gets.
    EXPECT_EQ(0, job);
    // Each failure writes exactly one line, in call order, naming the subclient and the step that
    // failed.
    EXPECT_EQ((std::vector<std::string>{
                  "JMAppMgr::getJobWithIncompleteLargeFiles() Failed to get subclient info for subclient [9999]",
                  "JMAppMgr::setJobQueriedIndexForIncompleteLargeFiles() Failed to get subclient info [9999]",
                  "JMAppMgr::getJobWithIncompleteLargeFiles() Failed to get last job with incomplete large files for "
                  "subclient [1002]",
                  "JMAppMgr::getJobWithIncompleteLargeFiles() Failed to get last job when index was queried for "
                  "subclient [1003]",
                  "JMAppMgr::setJobQueriedIndexForIncompleteLargeFiles() Failed to set that job queried index for "
                  "incomplete large files for subclient [1001]"}),
              log.texts());
}

TEST_P(IndexingSettings, IndexingVersion21Flag)
{
    // Client 20 starts without the flag. Setting it returns 0 and makes it read true, while client
    // 21 stays false.
    EXPECT_FALSE(app.isUsingIndexingV2_1(kJob, 20));
    EXPECT_EQ(0, app.setUsingIndexingV2_1(kJob, 20));
    EXPECT_TRUE(app.isUsingIndexingV2_1(kJob, 20));
    EXPECT_FALSE(app.isUsingIndexingV2_1(kJob, 21));

    EvLogCapture log;
    // Both failure lines embed this error text for KM_PROP_NOT_FOUND.
    const std::string text = ClientProperties::getErrorString(KM_PROP_NOT_FOUND);
    // Client 99 does not exist, so setting returns the code and checking returns false.
    EXPECT_EQ(KM_PROP_NOT_FOUND, app.setUsingIndexingV2_1(kJob, 99));
    EXPECT_FALSE(app.isUsingIndexingV2_1(kJob, 99));
    EXPECT_EQ((std::vector<std::string>{"Could not set flag for indexing V2.1 on client ID [99] ret = [" + text + "]",
                                        "Could not determine if indexing V2.1 is set for client ID [99] ret = [" +
                                            text + "]"}),
              log.texts());
}

TEST_P(IndexingSettings, IndexServerOfTheSinglexArchivingAgent)
{
    exec("INSERT INTO APP_OVUName (id, clientId, appTypeId) VALUES (501, 20, 137), (502, 21, 137)");
    // The property is read per client through APP_OVUName, which links each id (501, 502) to a
    // client.
    exec("INSERT INTO APP_OVUProp (componentNameId, attrName, attrType, attrVal, created, modified) VALUES "
         "(501, 'Index Server Client Id', 1, '40', 1, 0), (502, 'Index Server Client Id', 1, '-2', 1, 0)");
    unsigned long server = 0;
    EXPECT_TRUE(app.getExchSinglexIndexServer(kJob, 0, 20, server));
    EXPECT_EQ(40u, server);
    EXPECT_TRUE(app.getExchSinglexIndexServer(kJob, 0, 21, server));
    EXPECT_EQ(static_cast<unsigned long>(-2L), server);  // widened with its sign
    server = 7;
    EvLogCapture log;
    // Client 22 has no row, so the call fails, leaves server at 7 and logs the client.
    EXPECT_FALSE(app.getExchSinglexIndexServer(kJob, 0, 22, server));
    EXPECT_EQ(7u, server);
    EXPECT_TRUE(logged(log, "Failed to get Singlex index server client for the client [22]")) << allLines(log);
}

// The body of APPGetIndexingProxyClient: the subclient's current setting.
TEST_P(IndexingSettings, IndexingProxyIsTheSubclientsCurrentSetting)
{
    setProp(1001, sp::kIndexingProxyClient, "31");
    // The rows holding 31 are marked modified = 1 before 32 is set. The expected 32 shows that the
    // older value is not the one returned.
    exec("UPDATE APP_SubClientProp SET modified = 1 WHERE componentNameId = 1001");
    setProp(1001, sp::kIndexingProxyClient, "32");
    KMApplication application;
    // The second number is the subclient, the one the failure message below names.
    application.setNumerics(20, 1001, 1);
    int proxy = 0;
    EXPECT_TRUE(app.getIndexingProxyClient(kJob, application, proxy));
    EXPECT_EQ(32, proxy);

    application.setNumerics(20, 1002, 1);
    proxy = -1;
    EvLogCapture log;
    // Subclient 1002 has no proxy setting, so the call returns false, leaves proxy at -1 and logs
    // ErrorCode [100].
    EXPECT_FALSE(app.getIndexingProxyClient(kJob, application, proxy));
    EXPECT_EQ(-1, proxy);
    EXPECT_TRUE(logged(log, "Error: Failed to get indexing proxy client for subclient ID [1002]. ErrorCode [100]."))
        << allLines(log);
}

}  // namespace indexing_settings
}  // namespace
