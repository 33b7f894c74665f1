// Suspend, resume and kill of job sets: which jobs the job-control client was
// asked about, and the suspend-all switch kept in step.
#include "WorkflowFixture.h"

#include "jobmanager/JMAppMgr.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/settings/KMGlobalParam.h"

namespace {

// The job id that every call passes for logging; each EXPECT_LINE below looks for it on the
// captured line.
constexpr long long kLogJob = 42;
// Op type 71, the same type that SetUp gives jobs 301-304, 306 and 307, so those are the update
// jobs these calls select.
const KMOpType kUpdate = static_cast<KMOpType>(71);

// Each test runs against seven live jobs. The suspend and resume calls choose among them by state,
// op type and zorbit.
class JobSets : public WorkflowTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the jobs below go into the tables it prepares.
        WorkflowTest::SetUp();
        // Update jobs of the local zorbit in several states, one of another
        // type, and update jobs of zorbit 0.
        live(301, 1, 71);
        // The second argument is the state. Suspend stops states 1, 2 and 14 (301, 302, 304), and
        // resume wakes only state 5 (303).
        live(302, 2, 71);
        live(303, 5, 71);
        live(304, 14, 71);
        // Job 305 has op type 4, so it never matches kUpdate.
        live(305, 1, 4);
        // The fourth argument 0 puts jobs 306 and 307 in zorbit 0, which is selected only when 0
        // is passed as the zorbit.
        live(306, 1, 71, 0);
        live(307, 5, 71, 0);
    }
    // Writes the central server host name. Once any job matches, suspendResumeJobs needs it and
    // fails with "Failed to get TX Hostname" without it. The name comes back as the host of the
    // "init" call.
    static void setHost() { ASSERT_EQ(0, KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_HOST_NAME), "cs01")); }
    static int switchValue()
    {
        int value = -1;
        // -1 means the row is missing or unreadable, which keeps it apart from the 0 and 1 the
        // code writes.
        return KMGlobalParam().get("SuspendallUpdateJobs", value) == 0 ? value : -1;  // -1: not there
    }
    // The calls recorded by the job-control client in order: first "init" with the host, then one
    // action carrying all of the selected job ids.
    static std::vector<kmjobctrl::JobCtrlCall> calls() { return kmjobctrl::recordedCalls(); }
};
// Every JobSets test runs twice, once with each of the values 1 and 0.
INSTANTIATE_TEST_SUITE_P(Modes, JobSets, ::testing::Values(1, 0), modeName);

TEST_P(JobSets, SuspendAsksToStopEveryJobNotSuspendedAndSetsTheSwitch)
{
    setHost();
    EvLogCapture log;
    EXPECT_TRUE(m_db.suspendResumeJobs(kLogJob, true, kUpdate, kLocalZorbit));
    const auto c = calls();
    ASSERT_EQ(2u, c.size());
    EXPECT_EQ("init", c[0].action);
    EXPECT_EQ("cs01", c[0].host);
    EXPECT_EQ("stop", c[1].action);
    // 303 is left out because it is already in state 5. 304 is stopped because state 14 is not
    // treated as suspended here.
    EXPECT_EQ((std::vector<long long>{301, 302, 304}), c[1].jobs) << "state 14 is not state 5";
    EXPECT_EQ(0, c[1].argument);
    // The suspend-all switch is written as 1 after the stop request.
    EXPECT_EQ(1, switchValue());
    EXPECT_LINE(log, "Database  ", kLogJob, "Set option to suspend all update jobs.");

    // Already set: true without writing it again.
    kmjobctrl::reset();
    log.clear();
    EXPECT_TRUE(m_db.suspendResumeJobs(kLogJob, true, kUpdate, kLocalZorbit));
    EXPECT_EQ(nullptr, findLine(log, "Set option to suspend all update jobs.")) << allLines(log);
    // The second suspend still connects and asks for a stop; only the switch write and its log
    // line are skipped.
    EXPECT_EQ(2u, calls().size());
}

TEST_P(JobSets, ResumeAsksToWakeTheSuspendedJobsAndClearsTheSwitch)
{
    setHost();
    // Pre-sets the switch so that the resume has a value to clear.
    ASSERT_TRUE(JMAppMgr().setSuspendAllUpdateJobs(1));
    EvLogCapture log;
    EXPECT_TRUE(m_db.suspendResumeJobs(kLogJob, false, kUpdate, kLocalZorbit));
    const auto c = calls();
    ASSERT_EQ(2u, c.size());
    EXPECT_EQ("wakeup", c[1].action);
    // Only the state-5 job is woken; 304 in state 14 gets no wakeup.
    EXPECT_EQ((std::vector<long long>{303}), c[1].jobs);
    EXPECT_EQ(0, switchValue());
    EXPECT_LINE(log, "Database  ", kLogJob, "Clear option to suspend all update jobs.");
}

TEST_P(JobSets, WithoutMatchingJobsNothingIsAskedAndTheSwitchIsStillKept)
{
    EvLogCapture log;
    // No host name is needed when no job matches.
    EXPECT_TRUE(m_db.suspendResumeJobs(kLogJob, true, static_cast<KMOpType>(88), kLocalZorbit));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(1, switchValue());
    EXPECT_LINE(log, "Database  ", kLogJob, "No running jobs found for this operation.");
    log.clear();
    EXPECT_TRUE(m_db.suspendResumeJobs(kLogJob, false, static_cast<KMOpType>(88), kLocalZorbit));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(0, switchValue());
    EXPECT_LINE(log, "Database  ", kLogJob, "No running jobs found for this operation.");
    // A resume writes the switch even when it is already clear.
    exec("DELETE FROM KMGlobalParam WHERE name = 'SuspendallUpdateJobs'");
    EXPECT_TRUE(m_db.suspendResumeJobs(kLogJob, false, static_cast<KMOpType>(88), kLocalZorbit));
    EXPECT_EQ(0, switchValue());
}

TEST_P(JobSets, ZorbitZeroIsTakenAsPassed)
{
    setHost();
    // With zorbit 0, only 306 (state 1) is stopped; 307 is already in state 5.
    EXPECT_TRUE(m_db.suspendResumeJobs(kLogJob, true, kUpdate, 0));
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ((std::vector<long long>{306}), calls()[1].jobs);
    kmjobctrl::reset();
    // The resume in zorbit 0 wakes 307 only.
    EXPECT_TRUE(m_db.suspendResumeJobs(kLogJob, false, kUpdate, 0));
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ((std::vector<long long>{307}), calls()[1].jobs);
}

TEST_P(JobSets, NoHostNameOrNoConnectionSendsNothingAndKeepsTheSwitch)
{
    // Pre-sets the switch to 0, so each failure below can be seen to leave it untouched.
    ASSERT_TRUE(JMAppMgr().setSuspendAllUpdateJobs(0));
    {
        EvLogCapture log;
        // No host is set yet: the call fails before any "init".
        EXPECT_FALSE(m_db.suspendResumeJobs(kLogJob, true, kUpdate, kLocalZorbit));
        EXPECT_LINE(log, "Database  ", kLogJob, "Failed to get TX Hostname to connect to JM.");
        EXPECT_TRUE(calls().empty());
        EXPECT_EQ(0, switchValue());
    }
    setHost();
    kmjobctrl::JobCtrlScript refused;
    refused.initSucceeds = false;
    // The client is scripted to refuse "init". Only that call is recorded, and no stop follows.
    kmjobctrl::setScript(refused);
    {
        EvLogCapture log;
        EXPECT_FALSE(m_db.suspendResumeJobs(kLogJob, true, kUpdate, kLocalZorbit));
        EXPECT_LINE(log, "Database  ", kLogJob, "Failed to initialize connection to JM.");
        ASSERT_EQ(1u, calls().size());
        EXPECT_EQ("init", calls()[0].action);
        EXPECT_EQ(0, switchValue());
    }
}

TEST_P(JobSets, ADatabaseErrorStopsBeforeAnyRequest)
{
    setHost();
    ASSERT_TRUE(JMAppMgr().setSuspendAllUpdateJobs(0));
    // With JMJobInfo gone, the job read fails with 1001 before any job-control call.
    exec("DROP TABLE JMJobInfo");
    EvLogCapture log;
    EXPECT_FALSE(m_db.suspendResumeJobs(kLogJob, true, kUpdate, kLocalZorbit));
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(0, switchValue());
    EXPECT_LINE(log, "Database  ", kLogJob,
                "KMManageDBForJM::suspendResumeJobs(), Failed to get rows from table [JMJobInfo]. Error [1001], [" +
                    DBtable::getErrorStr(1001) + "].");

    bool all = false;
    log.clear();
    EXPECT_FALSE(m_db.areAllJobsSuspended(kLogJob, all, kUpdate));
    // The failed read still leaves the out flag true, even though the call returns false.
    EXPECT_TRUE(all);
    EXPECT_LINE(log, "Database  ", kLogJob,
                "Failed to get rows from table [JMJobInfo]. Error [1001] = " + DBtable::getErrorStr(1001));
}

TEST_P(JobSets, AFailedSwitchWriteIsTheResult)
{
    setHost();
    // The switch write runs into the busy writer, and the shortened timeout lets it fail quickly.
    shortWriterTimeout();
    EvLogCapture log;
    {
        // Scoped so that the writer ends before the checks below.
        BusyWriter busy("", "");
        ASSERT_EQ(0, busy.startCode());
        EXPECT_FALSE(m_db.suspendResumeJobs(kLogJob, true, kUpdate, kLocalZorbit));
    }
    // The jobs were asked to stop; only the switch failed.
    ASSERT_EQ(2u, calls().size());
    EXPECT_EQ("stop", calls()[1].action);
    // -1 because no switch row was ever written: SetUp writes none, and this write failed.
    EXPECT_EQ(-1, switchValue());
    const EvLogRecord* line = findLine(log, "Failed to set value [1] for property SuspendallUpdateJobs");
    ASSERT_NE(nullptr, line) << allLines(log);
    // The failed switch write is logged at error level, and it alone makes the result false.
    EXPECT_EQ(EvDebug::kErrorLevel, line->level);
}

TEST_P(JobSets, AllSuspendedCountsStates5And14InTheLocalZorbit)
{
    bool all = false;
    // 301 and 302 are in states 1 and 2, so not every update job counts as suspended yet.
    EXPECT_TRUE(m_db.areAllJobsSuspended(kLogJob, all, kUpdate));
    EXPECT_FALSE(all);
    exec("UPDATE JMJobInfo SET state = 5 WHERE jobId IN (301, 302)");
    // 304 is in state 14; 306 (zorbit 0) and 305 (another type) do not count.
    EXPECT_TRUE(m_db.areAllJobsSuspended(kLogJob, all, kUpdate));
    // Now 301 and 302 are in state 5 and 303 as well, 304 is in state 14, and none of the kUpdate
    // jobs in the local zorbit is left unsuspended.
    EXPECT_TRUE(all);
    all = false;
    // No job has op type 88, so the flag comes back true when there is nothing to check.
    EXPECT_TRUE(m_db.areAllJobsSuspended(kLogJob, all, static_cast<KMOpType>(88)));
    EXPECT_TRUE(all);
}

// Adds cloud-laptop group data on top of JobSets' jobs; the kill and clean-up calls read it.
class CloudLaptopJobs : public JobSets {
protected:
    // Group 9: client 11 (a cloud laptop) and 12; client 13 outside it.
    // Backups 401 (client 11), 402 (12), 403 (13); restores 404 to client 12
    // and 405 to client 11.
    void SetUp() override
    {
        JobSets::SetUp();
        exec("INSERT INTO APP_CloudLaptopClient (clientId) VALUES (11)");
        // Group 9 holds clients 11 and 12. Client 13 stays outside every group.
        exec("INSERT INTO APP_ClientGroupAssoc (clientGroupId, clientId) VALUES (9, 11), (9, 12)");
        exec("INSERT INTO APP_Application (id, clientId) VALUES (1011, 11), (1012, 12), (1013, 13)");
        // Each job gets the live() defaults; the backup and restore rows below tie it to a client.
        for (int job : {401, 402, 403, 404, 405})
            live(job);
        // Backups reach their client through APP_Application: 1011 belongs to client 11, 1012 to
        // 12 and 1013 to 13.
        exec("INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId) VALUES (401, 2, 1011), (402, 2, 1012), "
             "(403, 2, 1013)");
        // Restores are tied to a client by their destination client id.
        exec("INSERT INTO JMRstJobInfo (jobId, zorbitId, destClientId) VALUES (404, 2, 12), (405, 2, 11)");
    }
    // Lists which of 401-405 still have a JMJobInfo row, each followed by a space. For example,
    // after client 11 is cleaned up it gives "402 403 404 ".
    static std::string liveJobs()
    {
        std::string out;
        for (int job = 401; job <= 405; ++job)
            if (countRows("JMJobInfo", "jobId = " + std::to_string(job)) == 1)
                out += std::to_string(job) + " ";
        return out;
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, CloudLaptopJobs, ::testing::Values(1, 0), modeName);

TEST_P(CloudLaptopJobs, KillAsksToKillTheGroupsJobsOfOtherClients)
{
    setHost();
    EvLogCapture log;
    // The kill list is 402 (backup of client 12) and 404 (restore to 12). 401 and 405 belong to
    // cloud laptop 11, and 403's client is outside group 9.
    EXPECT_TRUE(m_db.killNonCloudLaptopJobsForCG(9, kLogJob, 0));
    const auto c = calls();
    ASSERT_EQ(2u, c.size());
    EXPECT_EQ("kill", c[1].action);
    EXPECT_EQ((std::vector<long long>{402, 404}), c[1].jobs);
    EXPECT_LINE(log, "Database  ", kLogJob, "Killing Non-Cloud laptop job [402]");
    EXPECT_LINE(log, "Database  ", kLogJob, "Killing Non-Cloud laptop job [404]");
    // The zorbit changes nothing.
    kmjobctrl::reset();
    // Zorbit 7 gives the same kill list as zorbit 0.
    EXPECT_TRUE(m_db.killNonCloudLaptopJobsForCG(9, kLogJob, 7));
    EXPECT_EQ((std::vector<long long>{402, 404}), calls().at(1).jobs);
}

TEST_P(CloudLaptopJobs, AnEmptyKillListConnectsToNothing)
{
    EvLogCapture log;
    // Group 77 has no members, so the list is empty: the call returns true with no host and no
    // calls.
    EXPECT_TRUE(m_db.killNonCloudLaptopJobsForCG(77, kLogJob, 0));
    EXPECT_TRUE(calls().empty());
    EXPECT_LINE(log, "Database  ", kLogJob, "No running jobs found for cloud laptop clients.");
}

TEST_P(CloudLaptopJobs, KillFailures)
{
    {
        EvLogCapture log;
        // No host has been set yet in this test, so the call fails before "init".
        EXPECT_FALSE(m_db.killNonCloudLaptopJobsForCG(9, kLogJob, 0));
        EXPECT_LINE(log, "Database  ", kLogJob, "Failed to get TX Hostname to connect to JM.");
        EXPECT_TRUE(calls().empty());
    }
    setHost();
    kmjobctrl::JobCtrlScript refused;
    refused.initSucceeds = false;
    kmjobctrl::setScript(refused);
    {
        EvLogCapture log;
        EXPECT_FALSE(m_db.killNonCloudLaptopJobsForCG(9, kLogJob, 0));
        EXPECT_LINE(log, "Database  ", kLogJob, "Failed to initialize connection to JM.");
        EXPECT_EQ(1u, calls().size());
    }
    // The earlier refused "init" is still recorded, which is why the count below stays 1: the
    // failed read makes no new call.
    exec("DROP TABLE JMRstJobInfo");
    {
        EvLogCapture log;
        EXPECT_FALSE(m_db.killNonCloudLaptopJobsForCG(9, kLogJob, 0));
        EXPECT_LINE(log, "Database  ", kLogJob,
                    "KMManageDBForJM::killNonCloudLaptopJobsForCG(), Failed to get rows from table "
                    "[JMGetNonCloudLaptopJobsForCG]. Error [1001], [" +
                        DBtable::getErrorStr(1001) + "].");
        EXPECT_EQ(1u, calls().size());
    }
}

TEST_P(CloudLaptopJobs, CleanUpRemovesTheLaptopsLiveJobs)
{
    EvLogCapture log;
    // The result is false even here; success shows only in the log line and in the rows removed.
    EXPECT_FALSE(m_db.cleanUpCloudLaptopJobs(11));
    EXPECT_LINE(log, "Database  ", 0, "Successfully deleted cloud laptop jobs for client [11]");
    EXPECT_EQ("402 403 404 ", liveJobs());
    EXPECT_EQ(0, countRows("JMBkpJobInfo", "jobId = 401"));
    EXPECT_EQ(0, countRows("JMRstJobInfo", "jobId = 405"));
    // Only the live rows of 401 and 405 go: JMJobInfo and the backup/restore detail rows are
    // removed, while the JMJobStats row stays.
    EXPECT_EQ(1, countRows("JMJobStats", "jobId = 401")) << "the master row stays";

    // Not a cloud laptop: the procedure's own failure code.
    log.clear();
    // Client 12 is no cloud laptop. The procedure answers 1, and nothing is removed.
    EXPECT_FALSE(m_db.cleanUpCloudLaptopJobs(12));
    EXPECT_LINE(log, "Database  ", 0, "Error: Failed to clean up cloud laptop jobs for client [12]. Return Code [1]");
    EXPECT_EQ("402 403 404 ", liveJobs());

    // Client 0 never reaches the database.
    exec("DROP TABLE JMJobInfo");
    log.clear();
    EXPECT_FALSE(m_db.cleanUpCloudLaptopJobs(0));
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ("Invalid ClientID passed to clean up cloud laptop jobs.", log.records()[0].text);
}

TEST_P(CloudLaptopJobs, CleanUpFailuresAreOnlyLogged)
{
    // The clean-up's write meets the busy writer and fails with 1025, and no job is removed.
    shortWriterTimeout();
    EvLogCapture log;
    {
        BusyWriter busy("", "");
        ASSERT_EQ(0, busy.startCode());
        EXPECT_FALSE(m_db.cleanUpCloudLaptopJobs(11));
    }
    EXPECT_LINE(log, "Database  ", 0,
                "Error: Failed to clean up cloud laptop jobs for client [11]. Error [1025] = [" +
                    DBtable::getErrorStr(1025) + "].");
    EXPECT_EQ("401 402 403 404 405 ", liveJobs());

    // A body that answers no row: logged as a failure with 100.
    replaceBody("JMCleanUpCloudLaptopJobs", "@clientId", "DECLARE @x int SET @x = @clientId");
    log.clear();
    EXPECT_FALSE(m_db.cleanUpCloudLaptopJobs(11));
    EXPECT_LINE(log, "Database  ", 0,
                "Error: Failed to clean up cloud laptop jobs for client [11]. Error [100] = [" +
                    DBtable::getErrorStr(100) + "].");
}

}  // namespace
