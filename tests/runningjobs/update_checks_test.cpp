// Whether jobs run that a software update would disturb: the whole local
// zorbit with its out-flags, a client's own jobs, and a client as a media
// agent (running backups through it, then the job-query client).
#include "RunningJobRows.h"

#include "platform/jobquery/KMJobQuery.h"
#include "platform/log/EvDebug.h"

namespace rj {
namespace {

// Update-check tests; SetUp adds application 7 of client 5 and clients 5 and 6, whose host name
// holds a single quote, and clears the recorded job-query calls.
class UpdateChecks : public RunningJobsTest {
protected:
    void SetUp() override
    {
        RunningJobsTest::SetUp();
        application(7, 5, 33);
        exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (5, 'five', 'five.corp'), "
             "(6, 'six', 'o''six.corp')");
        kmjobquery::clearRecordedCalls();
    }
    void TearDown() override
    {
        // The answerer is reset so one test's lambda cannot answer in the next test.
        kmjobquery::setAnswerer(nullptr);
        RunningJobsTest::TearDown();
    }
    // The zorbit mode's answer and out-flags, as "answer report op33".
    std::string zorbitMode(bool reportFlag = false, bool op33Flag = false)
    {
        // The first three flags are all set; report and op33 start from the caller's values so
        // clearing them shows, and resources starts true and must stay so.
        bool report = reportFlag, op33 = op33Flag, resources = true;
        const bool answer =
            db.checkJobsRunningBeforeFerlinUpdate(5, true, true, true, &report, &resources, &op33, false, false);
        EXPECT_TRUE(resources) << "the media-agent flag is not touched";
        // e.g. "1 1 0" is a true answer with report set and op33 cleared.
        return std::to_string(answer) + " " + std::to_string(report) + " " + std::to_string(op33);
    }
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, UpdateChecks, ::testing::Values(1, 0), modeName);

TEST_P(UpdateChecks, TheWholeLocalZorbit)
{
    // Both out-flags start true and come back cleared when no job runs.
    EXPECT_EQ("0 0 0", zorbitMode(true, true)) << "no job: the flags are cleared";
    live(101, 2, 4, 5, 0);
    EXPECT_EQ("0 0 0", zorbitMode()) << "only a suspended backup";
    // Operation types 35 and 68 on zorbit 2, and any job of zorbit 3, do not count.
    live(102, 2, 35, 1, 0);
    live(103, 2, 68, 1, 0);
    live(104, 3, 4, 1, 0);
    EXPECT_EQ("0 0 0", zorbitMode()) << "install jobs and another zorbit's job";
    // A report job (type 17) counts even in state 14 and sets the report flag; a type-33 job then
    // sets op33 as well, both reads running.
    live(105, 2, 17, 14, 0);
    EXPECT_EQ("1 1 0", zorbitMode()) << "a suspended report job";
    live(106, 2, 33, 1, 0);
    EXPECT_EQ("1 1 1", zorbitMode()) << "both reads run";
    exec("DELETE FROM JMJobInfo WHERE jobId = 105");
    EXPECT_EQ("1 0 1", zorbitMode());
    // Once a running backup (type 4, state 1) is there, the answer is true and both flags are
    // cleared even though type-17 and type-33 jobs remain.
    live(107, 2, 4, 1, 0);
    live(108, 2, 17, 1, 0);
    EXPECT_EQ("1 0 0", zorbitMode()) << "a running backup answers first";
}

TEST_P(UpdateChecks, FailedReadsCountAsRunningJobs)
{
    // Breaking a column makes the first read of JMJobInfo fail; the check then assumes jobs run,
    // answers true, leaves both flags cleared and logs exactly one line.
    breakColumn("JMJobInfo", "xmlJobInfo");
    EvLogCapture capture;
    EXPECT_EQ("1 0 0", zorbitMode());
    ASSERT_EQ(1u, capture.size()) << "no hidden-job read after a failed first read: " << lines(capture);
    EXPECT_EQ(0u, capture.records()[0].text.rfind(
                      "KMManageDBForJM::checkJobsRunningBeforeFerlinUpdate(), Failed to check if jobs are running for "
                      "the tarvexserver. Assuming that the jobs are running. Error [1001] = [",
                      0));
    EXPECT_EQ("Database  ", capture.records()[0].tag);
}

TEST_P(UpdateChecks, NoModeAndTheClientMode)
{
    live(101, 2, 4, 1, 0);
    // All three start true; with no mode flag set the call answers false, touches none of them and
    // never asks the job query.
    bool report = true, resources = true, op33 = true;
    EXPECT_FALSE(db.checkJobsRunningBeforeFerlinUpdate(5, false, false, false, &report, &resources, &op33, false,
                                                       false));
    EXPECT_TRUE(report && resources && op33) << "no out-flag is touched";
    EXPECT_TRUE(kmjobquery::recordedCalls().empty());

    // In the client mode client 5 has no job yet: job 101 has no backup row on its applications.
    EXPECT_FALSE(db.checkJobsRunningBeforeFerlinUpdate(5, false, true, false, &report, &resources, &op33, false,
                                                       false));
    liveBackup(102, 2, 7, 5);
    // A backup on application 7, client 5's, counts even in state 5, but not once the eighth
    // argument is true.
    EXPECT_TRUE(db.checkJobsRunningBeforeFerlinUpdate(5, false, true, false, &report, &resources, &op33, false,
                                                      false));
    EXPECT_FALSE(db.checkJobsRunningBeforeFerlinUpdate(5, false, true, false, &report, &resources, &op33, true,
                                                       false));
    // The central server's own client is answered by the zorbit-wide count.
    EXPECT_TRUE(db.checkJobsRunningBeforeFerlinUpdate(2, false, true, false, nullptr, nullptr, nullptr, false, false));
    EXPECT_TRUE(report && resources && op33);
}

TEST_P(UpdateChecks, TheMediaAgentMode)
{
    // The backup names client 5's host as its media agent, so client 5 is answered from the
    // database, resources cleared, with no job-query call.
    liveBackup(101, 2, 7, 1, 1000, "mediaAgentName='five.corp'");
    bool resources = true;
    EXPECT_TRUE(db.checkJobsRunningBeforeFerlinUpdate(5, false, false, true, nullptr, &resources, nullptr, false,
                                                      false));
    EXPECT_FALSE(resources) << "answered by a running backup through the client";
    EXPECT_TRUE(kmjobquery::recordedCalls().empty());

    // A quote in the client's host name is matched, not executed.
    exec("UPDATE JMBkpJobInfo SET mediaAgentName = 'o''six.corp'");
    resources = true;
    EXPECT_TRUE(db.checkJobsRunningBeforeFerlinUpdate(6, false, false, true, nullptr, &resources, nullptr, false,
                                                      false));
    EXPECT_FALSE(resources);
    // Suspended backups are left out; with no answerer set the job query fails and the answer is
    // false.
    exec("UPDATE JMJobInfo SET state = 5");
    EXPECT_FALSE(db.checkJobsRunningBeforeFerlinUpdate(6, false, false, true, nullptr, &resources, nullptr, false,
                                                       false))
        << "suspended backups are left out; no answerer: the job query fails";

    // The job-query client, asked with the machine's host name.
    kmjobquery::clearRecordedCalls();
    // The fake answerer reports resources allocated only for client 6 and fails only for client 9.
    kmjobquery::setAnswerer([](const std::string&, unsigned long client, bool& allocated) {
        allocated = client == 6;
        return client != 9;
    });
    const struct {
        unsigned long client;
        bool expected, resources;
    } cases[] = {{6, true, true}, {5, false, false}, {9, false, false}, {77, false, false}};
    for (const auto& c : cases) {
        resources = false;
        EXPECT_EQ(c.expected, db.checkJobsRunningBeforeFerlinUpdate(c.client, false, false, true, nullptr, &resources,
                                                                    nullptr, false, false))
            << c.client;
        EXPECT_EQ(c.resources, resources) << c.client;
    }
    const std::vector<kmjobquery::Call> calls = kmjobquery::recordedCalls();
    // Each client asked brings an init call and then an ask, two calls for each of the four
    // clients; the init names this machine's host and the last ask is for client 77.
    ASSERT_EQ(8u, calls.size()) << "client 77, whose name cannot be read, is still asked";
    EXPECT_EQ("init", calls[0].what);
    EXPECT_EQ(EvDebug::getHostName(), calls[0].host);
    EXPECT_EQ("areResourcesAllocatedOnMediaAgent", calls[1].what);
    EXPECT_EQ(6ul, calls[1].clientId);
    EXPECT_EQ(77ul, calls[7].clientId);
}

}  // namespace
}  // namespace rj
