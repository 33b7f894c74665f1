// The fail-over sources of a subclient, the pruning of old snapshots and the
// power-on of cloud virtual machines.
#include "SiteReplicationSupport.h"

#include "objmodel/Adapters.h"
#include "objmodel/ConfigProps.h"
#include "platform/msg/Messages.h"
#include "platform/task/EvTask.h"

using testlog::allLines;
using testlog::findLine;

namespace {

// Job id shared by every test in this file; it appears as "jobID [500]" in the expected log lines.
constexpr long long kReplicationJob = 500;

// ---- fail-over sources ----

// Both binding modes for ReplicationRecords: instantiated in
// site_replication_records_test.cpp.
class FailOverSources : public ReplicationRecords {
protected:
    // Forwards to getListOfFailOverVms so each test can call it without naming the db member.
    int list(long long job, EvBkpTask* task, std::vector<std::string>& guids, KMApplication& application,
             std::string& error)
    {
        return db.getListOfFailOverVms(job, task, guids, application, error);
    }
};
DB_MODES(FailOverSources);

TEST_P(FailOverSources, SourcesAreRecordsWithADestinationInAFailOverState)
{
    EvTask::setStoredOption(kReplicationJob, 0, EvBkpTask::kOptionAppId, vsa::kVsaSc);
    // Stored as 0 here; the fail-back test stores 1 for the same option and gets the fail-back
    // answer.
    EvTask::setStoredOption(kReplicationJob, 0, 1418416735, 0);
    EvBkpTask task(kReplicationJob);
    // "kept" shows the found sources are appended after what the list already held.
    std::vector<std::string> guids = {"kept"};
    KMApplication application;
    std::string error;
    EvLogCapture log;
    EXPECT_EQ(0, list(kReplicationJob, &task, guids, application, error));
    // Only records with a destination in a fail-over state are listed, in this order.
    EXPECT_EQ((std::vector<std::string>{"kept", "SRC-A", "SRC-B", "SRC-R2"}), guids)
        << "13 is in state 2, 14 has no destination";
    // The application is filled from the job's appId option as well as the list being built.
    EXPECT_EQ(vsa::kVsaSc, application.getSubclientId());
    EXPECT_NE(nullptr, findLine(log, "Adding source GUID [SRC-A]"));
    // With that option stored, reading it logs no error.
    EXPECT_EQ(nullptr, findLine(log, "[getOptionBool(VSABKPOPTION_IS_FAILBACK, isFailback) returned error. "
                                     "isFailback [false]. jobID [500]"));
}

TEST_P(FailOverSources, AFailBackJobFillsTheApplicationAndListsNothing)
{
    EvTask::setStoredOption(kReplicationJob, 0, EvBkpTask::kOptionAppId, vsa::kVsaSc);
    EvTask::setStoredOption(kReplicationJob, 0, 1418416735, 1);
    EvBkpTask task(kReplicationJob);
    std::vector<std::string> guids;
    KMApplication application;
    std::string error;
    EXPECT_EQ(0, list(kReplicationJob, &task, guids, application, error));
    EXPECT_TRUE(guids.empty());
    // On the fail-back path the call still answers 0 and fills the application, here with the
    // proxy client, but adds no GUIDs.
    EXPECT_EQ(vsa::kProxy, application.getClientId());
}

TEST_P(FailOverSources, EachFailingStepAnswersItsCodeAndAShortText)
{
    std::vector<std::string> guids;
    KMApplication application;
    std::string error;
    EvLogCapture log;

    EvBkpTask noApp(kReplicationJob);
    // With no appId option stored, the call returns EV_TASK_OPTION_NOT_SET with the short text in
    // error. The second option is also unset, so its read error is logged as well.
    EXPECT_EQ(EV_TASK_OPTION_NOT_SET, list(kReplicationJob, &noApp, guids, application, error));
    EXPECT_EQ("Failed to get appId for job.", error);
    EXPECT_NE(nullptr, findLine(log, "[EvBkpTask::getAppId] returned error."));
    EXPECT_NE(nullptr, findLine(log, "[getOptionBool(VSABKPOPTION_IS_FAILBACK, isFailback) returned error. "
                                     "isFailback [false]. jobID [500]"))
        << allLines(log);
    // A null task gives the same code as a task without the option.
    EXPECT_EQ(EV_TASK_OPTION_NOT_SET, list(kReplicationJob, nullptr, guids, application, error)) << "no task at all";

    EvTask::setStoredOption(kReplicationJob, 0, EvBkpTask::kOptionAppId, 9999);
    EvBkpTask unknownApp(kReplicationJob);
    // An appId that matches no application answers 1, and the log line adds the id that the short
    // text leaves out.
    EXPECT_EQ(1, list(kReplicationJob, &unknownApp, guids, application, error));
    EXPECT_EQ("Failed to get KMApplicationID details from appID.", error);
    EXPECT_NE(nullptr, findLine(log, "Failed to get KMApplicationID details from appID [9999]."));

    // The procedure's own failure ends the call with its code.
    EvTask::setStoredOption(kReplicationJob, 0, EvBkpTask::kOptionAppId, vsa::kVsaSc);
    EvBkpTask task(kReplicationJob);
    // Renaming the table makes the replication procedure fail, and its DB_STATEMENT code is
    // returned as is. Every earlier call failed before adding anything, so guids stays empty.
    exec("ALTER TABLE APP_VSASiteReplication RENAME TO kept");
    EXPECT_EQ(DB_STATEMENT, list(kReplicationJob, &task, guids, application, error));
    EXPECT_EQ("Failed to get replication records for job.", error);
    EXPECT_TRUE(guids.empty());
}

// ---- pruning and power-on ----

class PruneAndPowerOn : public VSAJobsTest {
protected:
    static std::string pendingPower(int client)
    {
        // Preset to "none" so the tests can tell that no request was recorded for the client.
        std::string value = "none";
        kmobj::getProp(kmobj::PropOwner::Client, client, "Power Request Pending", value, nullptr);
        return value;
    }
};
DB_MODES(PruneAndPowerOn);

TEST_P(PruneAndPowerOn, OnlyASubclientThatOverridesRetentionIsAged)
{
    EvLogCapture log;
    // With no override property, pruning still answers true but files no aging request and logs a
    // level-3 line.
    EXPECT_TRUE(db.PruneOldSnapShots(kReplicationJob, vsa::kVsaSc));
    EXPECT_EQ(0, countRows("MMAgeJobsRequest"));
    const EvLogRecord* notSet = findLine(log, "Subclient level retention override is not set");
    ASSERT_NE(nullptr, notSet) << allLines(log);
    EXPECT_EQ(3, notSet->level);

    cfg::setSubclientProp(vsa::kVsaSc, "Subclient Retention Override", "1");
    log.clear();
    EXPECT_TRUE(db.PruneOldSnapShots(kReplicationJob, vsa::kVsaSc));
    // Once the override is "1", one aging request is filed for subclient 5000, and the procedure's
    // response XML is logged.
    EXPECT_EQ(1, countRows("MMAgeJobsRequest", "subclientId = 5000"));
    EXPECT_NE(nullptr, findLine(log, "Subclient level retention override is set. Pruning old snapshots"));
    EXPECT_NE(std::string::npos, allLines(log).find("App_ExecuteSP Response XML ["));
}

TEST_P(PruneAndPowerOn, AnUnreadableSettingIsLoggedAndTakenAsNotSet)
{
    // "often" cannot be read as the setting. The KM_PROP_BAD_VALUE text is logged under the
    // "Database  " tag (with trailing spaces), and the call carries on as if the override were not
    // set.
    cfg::setSubclientProp(vsa::kVsaSc, "Subclient Retention Override", "often");
    EvLogCapture log;
    EXPECT_TRUE(db.PruneOldSnapShots(kReplicationJob, vsa::kVsaSc));
    EXPECT_EQ(0, countRows("MMAgeJobsRequest"));
    bool logged = false;
    for (const EvLogRecord& r : log.records())
        logged = logged || (r.tag == "Database  " &&
                            r.text.find(Subclient::getErrorString(KM_PROP_BAD_VALUE)) != std::string::npos);
    EXPECT_TRUE(logged) << allLines(log);
}

TEST_P(PruneAndPowerOn, TheAgingAnswerAndTheCallItselfCanFail)
{
    // With status 4 the aging procedure answers error 2, so pruning answers false and files
    // nothing.
    cfg::sql("UPDATE APP_Application SET subclientStatus = 4 WHERE id = 5000");
    cfg::setSubclientProp(vsa::kVsaSc, "Subclient Retention Override", "1");
    EvLogCapture log;
    EXPECT_FALSE(db.PruneOldSnapShots(kReplicationJob, vsa::kVsaSc)) << "an uninstalled subclient is not aged";
    EXPECT_NE(std::string::npos, allLines(log).find("] returned error [2]")) << allLines(log);
    EXPECT_EQ(0, countRows("MMAgeJobsRequest"));

    cfg::sql("UPDATE APP_Application SET subclientStatus = 8 WHERE id = 5000");
    // Status 8 lets the request through, but the dropped table makes the procedure fail with 1001,
    // which is logged.
    exec("DROP TABLE MMAgeJobsRequest");
    log.clear();
    EXPECT_FALSE(db.PruneOldSnapShots(kReplicationJob, vsa::kVsaSc));
    bool logged = false;
    for (const EvLogRecord& r : log.records())
        logged = logged || (r.tag == "Database  " && r.text.find("Error [1001]") != std::string::npos);
    EXPECT_TRUE(logged) << allLines(log);
}

TEST_P(PruneAndPowerOn, ACloudVirtualMachineIsAskedToPowerOn)
{
    // vmA is a cloud machine, vmB is explicitly not, and vmC has no such property.
    cfg::setClientProp(vsa::kVmA, "Cloud Virtual Machine", "1");
    cfg::setClientProp(vsa::kVmB, "Cloud Virtual Machine", "0");
    EvLogCapture log;
    EXPECT_TRUE(db.PowerOnIfCloudVM(kReplicationJob, vsa::kVmA));
    EXPECT_EQ("1", pendingPower(vsa::kVmA));
    const EvLogRecord* submitted =
        findLine(log, "KMManageDBForJM::PowerOnIfCloudVM() Power on request submitted for host [61]");
    ASSERT_NE(nullptr, submitted) << allLines(log);
    EXPECT_EQ(5, submitted->level);
    EXPECT_EQ("Database  ", submitted->tag);
    // Asking twice leaves one current request row (modified = 0), not two.
    EXPECT_TRUE(db.PowerOnIfCloudVM(kReplicationJob, vsa::kVmA));
    EXPECT_EQ(1, countRows("APP_ClientProp", "componentNameId = 61 AND attrName = 'Power Request Pending' AND "
                                             "modified = 0"))
        << "asked twice: one current request";

    log.clear();
    EXPECT_FALSE(db.PowerOnIfCloudVM(kReplicationJob, vsa::kVmB)) << "not a cloud VM";
    EXPECT_FALSE(db.PowerOnIfCloudVM(kReplicationJob, vsa::kVmC));
    // Both "not cloud" and "no property" answer false without logging.
    EXPECT_TRUE(log.empty()) << "other answers are silent: " << allLines(log);
    EXPECT_EQ("none", pendingPower(vsa::kVmB));

    EXPECT_FALSE(db.PowerOnIfCloudVM(kReplicationJob, 9999));
    ASSERT_EQ(1u, log.size());
    // An unknown host is the only failure here that logs; its line, tagged "JobSvr Obj", carries
    // the code 66503.
    EXPECT_EQ("Error: Failed to power on host [9999]. ErrorCode [66503].", log.records()[0].text);
    EXPECT_EQ("JobSvr Obj", log.records()[0].tag);
}

TEST_P(PruneAndPowerOn, APowerOnInsideTheCallersUnitGoesWithIt)
{
    cfg::setClientProp(vsa::kVmA, "Cloud Virtual Machine", "1");
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // Passing the caller's transaction makes the pending-power write part of it, so the
        // rollback removes it.
        EXPECT_TRUE(db.PowerOnIfCloudVM(kReplicationJob, vsa::kVmA, &tran));
        tran.rollbackTran();
    }
    EXPECT_EQ("none", pendingPower(vsa::kVmA));
}

TEST_P(PruneAndPowerOn, AFailingProcedureIsLoggedWithItsError)
{
    // Dropping the property table makes the procedure fail; its 1001 code and error text begin the
    // single logged line.
    exec("DROP TABLE APP_ClientProp");
    EvLogCapture log;
    EXPECT_FALSE(db.PowerOnIfCloudVM(kReplicationJob, vsa::kVmA));
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ(0u, log.records()[0].text.find("Error: Failed to power on host [61]. ErrorCode [1001] Error["))
        << allLines(log);
    EXPECT_EQ("JobSvr Obj", log.records()[0].tag);
}

}  // namespace

namespace {

// A deployment whose numbered procedure answers something that is no message.
void answerJunk(const std::string& name, long long number)
{
    // Deleting by name first keeps a single procedure of that name once the replacement is
    // inserted.
    cfg::sql("DELETE FROM KMDBProcedure WHERE name = " + cfg::q(name));
    // The body returns the text 'junk' (quotes doubled inside the SQL literal) under the caller's
    // procedure number, so the code under test gets an answer it cannot unserialize.
    cfg::sql("INSERT INTO KMDBProcedure (name, params, body, number) VALUES (" + cfg::q(name) +
             ", '@request', 'SELECT ''junk''', " + std::to_string(number) + ")");
}

TEST_P(FailOverSources, AnAnswerThatIsNoMessageEndsTheCall)
{
    // The replication procedure answers junk, so the call fails after the procedure itself
    // succeeded.
    answerJunk("AppGetVSAReplicationInfo", 518937344);
    EvTask::setStoredOption(kReplicationJob, 0, EvBkpTask::kOptionAppId, vsa::kVsaSc);
    EvBkpTask task(kReplicationJob);
    std::vector<std::string> guids;
    KMApplication application;
    std::string error;
    EvLogCapture log;
    // Any non-zero code counts, but the short text and the logged output XML must name the
    // unserialize failure.
    EXPECT_NE(0, list(kReplicationJob, &task, guids, application, error));
    EXPECT_EQ("Error while Unserializing output XML for job.", error);
    EXPECT_NE(std::string::npos, allLines(log).find("Unserialize Failed. Output XML[junk]. errorCode = ["))
        << allLines(log);
}

TEST_P(PruneAndPowerOn, AnAgingAnswerThatIsNoMessageIsFalse)
{
    // The aging procedure answers junk; with the override set, pruning reaches it and answers
    // false.
    answerJunk("MMArchAgeJobs", 182145919);
    cfg::setSubclientProp(vsa::kVsaSc, "Subclient Retention Override", "1");
    EvLogCapture log;
    EXPECT_FALSE(db.PruneOldSnapShots(kReplicationJob, vsa::kVsaSc));
    EXPECT_NE(nullptr, findLine(log, "Unserialize response failed. Response XML [junk]")) << allLines(log);
}

}  // namespace
