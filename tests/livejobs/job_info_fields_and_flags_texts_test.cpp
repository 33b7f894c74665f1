// The job's XML, description and current activity, the largest job id, the
// job manager's ready status, file-operation jobs, network proxy items and
// the commit check.
#include "support/LookupsSupport.h"
#include "support/JmTestSupport.h"
#include "Db/Tbl/JMMisc.h"
#include "Db/Tbl/TM_Jobs.h"
#include "platform/task/EvTask.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Fixture whose static helpers read stored rows directly, so the assertions check what was written
// rather than trusting the readers under test.
class JobInfoTexts : public LookupsTest {
protected:
    // Options stored for EvTask in the file-operation test are cleared here before the base
    // teardown, so they do not reach the next test.
    void TearDown() override
    {
        EvTask::clearStoredOptions();
        LookupsTest::TearDown();
    }
    // The job's master row as stored, or null.
    static JMJobStats_t* master(JMJobStats& t, int job)
    {
        // Looks only in the local zorbit. A return of 0 from getOneRow means a row was found, and
        // the pointer handed back belongs to t, so t must outlive its use; that is why the second
        // job is read through a separate t2.
        t.setWhere("jobId = %d AND zorbitId = %d", job, kLocalZorbit);
        return getOneRow(&t, false, -1, 0) == 0 ? t.getDataPtr() : nullptr;
    }
    // Counts a job's JMMisc rows of one item type in any zorbit. The same state variable is fed
    // back into each getNextRow call, and the loop stops at the first non-zero return.
    static int items(int job, int itemType)
    {
        JMMisc t(nullptr);
        t.setWhere("jobId = %d AND itemType = %d", job, itemType);
        int n = 0;
        int state = 0;
        while (getNextRow(&t, &state, -1, 0) == 0)
            ++n;
        // Closes the cursor that the getNextRow loop opened.
        t.closeCursor();
        return n;
    }
    // Returns a new[] copy of the text, for the char* fields of row structs such as jobDescription
    // and xmlJobInfo.
    static char* ownedText(const char* text)
    {
        char* copy = new char[std::strlen(text) + 1];
        std::strcpy(copy, text);
        return copy;
    }
};
DB_MODES(JobInfoTexts);

// Writes and reads a job's XML through its master row. Passing zorbit 0 to either call behaves
// like passing the local zorbit.
TEST_P(JobInfoTexts, TheXmlOfAJobGoesThroughItsMasterRow)
{
    ASSERT_EQ(0, addMaster(1));
    ASSERT_EQ(0, addMaster(2));
    // The single quotes, the doubled quote and the double dash check that the text comes back byte
    // for byte.
    const std::string xml = "<job name='it''s'><note>a -- b; c</note></job>";
    EXPECT_TRUE(db.setXmlBlobForJob(1, xml, 0)) << "zorbit 0 is the local zorbit";
    std::string read = "before";
    EXPECT_TRUE(db.getXmlBlobForJob(1, read, kLocalZorbit));
    EXPECT_EQ(xml, read);
    // Job 2 has a master row but no XML. The read still succeeds and overwrites the caller's
    // string with the empty text.
    EXPECT_TRUE(db.getXmlBlobForJob(2, read, 0));
    EXPECT_EQ("", read) << "a null XML reads as empty";

    EvLogCapture capture;
    read = "before";
    // Job 3 has no master row. The read fails quietly and leaves the string untouched, while the
    // failed write below logs exactly one error line.
    EXPECT_FALSE(db.getXmlBlobForJob(3, read, kLocalZorbit));
    EXPECT_EQ("before", read);
    EXPECT_TRUE(capture.empty());
    EXPECT_FALSE(db.setXmlBlobForJob(3, xml, kLocalZorbit));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("Error : Failed to update XML job info in DB. Proc return code [0], errorCode [1].", capture.texts()[0]);

    {
        // Inside a caller's transaction the reader sees its own write.
        DBtran tran;
        // The row exists only inside this transaction. Handing &tran to the reader lets it see the
        // row, and the rollback leaves no job 4 behind.
        ASSERT_EQ(0, tran.startTran());
        JMJobStats t(&tran);
        t.getDataPtr()->jobId = 4;
        t.getDataPtr()->zorbitId = kLocalZorbit;
        t.getDataPtr()->xmlJobInfo = ownedText("<x/>");
        ASSERT_EQ(0, t.rowInsert(true));
        EXPECT_TRUE(db.getXmlBlobForJob(4, read, 0, &tran));
        EXPECT_EQ("<x/>", read);
        ASSERT_EQ(0, tran.rollbackTran());
    }
}

// The new text goes in front of the stored description. Starting from B, adding A gives AB, then
// adding "it's " gives "it's AB". The whole row is written back, which is why the other fields are
// checked too.
TEST_P(JobInfoTexts, TheDescriptionGrowsAtItsFront)
{
    ASSERT_EQ(0, addRow<JMJobStats>([](JMJobStats_t& r) {
                  r.jobId = 1;
                  r.zorbitId = kLocalZorbit;
                  r.status = 1;
                  r.opType = 14;
                  r.jobDescription = JobInfoTexts::ownedText("B");
                  r.xmlJobInfo = JobInfoTexts::ownedText("<kept/>");
              }));
    ASSERT_EQ(0, addMaster(2));
    EXPECT_TRUE(db.setJobDescriptionForJobId(1, "A", kLocalZorbit));
    EXPECT_TRUE(db.setJobDescriptionForJobId(1, "it's ", 0));
    // Job 2 starts with no description, so prepending A leaves exactly A.
    EXPECT_TRUE(db.setJobDescriptionForJobId(2, "A", kLocalZorbit));
    JMJobStats t(nullptr);
    JMJobStats_t* r = master(t, 1);
    ASSERT_NE(nullptr, r);
    EXPECT_STREQ("it's AB", r->jobDescription);
    EXPECT_STREQ("<kept/>", r->xmlJobInfo) << "the rest of the row is written back as it was";
    EXPECT_EQ(14, r->opType);
    EXPECT_EQ(1, r->status);
    JMJobStats t2(nullptr);
    EXPECT_STREQ("A", master(t2, 2)->jobDescription);

    EvLogCapture capture;
    // For a missing job, one line is logged under the method's name with job id 0. The zorbit
    // appears as 2, the value kLocalZorbit has here.
    EXPECT_FALSE(db.setJobDescriptionForJobId(3, "A", kLocalZorbit));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("setJobDescriptionForJobId", capture.records()[0].tag);
    EXPECT_EQ(0, capture.records()[0].jobId);
    EXPECT_EQ("There is no job in [JMJobStats] for jobId[3], zorbitId[2].", capture.texts()[0]);
    // Makes the next JMJobStats update fail with a deadlock, so the second log line carries that
    // error's text.
    kmdb::injectFault(kmdb::FaultKind::Update, "JMJobStats", DB_DEADLOCK);
    EXPECT_FALSE(db.setJobDescriptionForJobId(1, "C", kLocalZorbit));
    ASSERT_EQ(2u, capture.size());
    EXPECT_EQ(lineOf("Could not update [JmJobStats] table for JobId[%d], zorbitId[%d], Error = [%s].", 1, kLocalZorbit,
                     DBtable::getErrorStr(DB_DEADLOCK).c_str()),
              capture.texts()[1]);
}

// Reading before any activity was stored still succeeds and leaves the caller's string as it was.
TEST_P(JobInfoTexts, TheCurrentActivityIsTheJobsOption24)
{
    ASSERT_EQ(0, addMaster(1));
    std::string activity = "before";
    EXPECT_TRUE(db.getCurrentActivityForJob(1, kLocalZorbit, activity));
    EXPECT_EQ("before", activity) << "no option yet";
    EXPECT_TRUE(db.updateCurrentActivityForJob(1, kLocalZorbit, "Scanning"));
    // The second update replaces the first; getJobOptions then returns a single Current Activity
    // name.
    EXPECT_TRUE(db.updateCurrentActivityForJob(1, kLocalZorbit, "Writing 'data'"));
    EXPECT_TRUE(db.getCurrentActivityForJob(1, kLocalZorbit, activity));
    EXPECT_EQ("Writing 'data'", activity) << "the update replaces the option";
    std::vector<std::string> names;
    ASSERT_TRUE(db.getJobOptions(kLocalZorbit, 1, "Current Activity", nullptr, &names));
    EXPECT_EQ(1u, names.size());

    // With the options table broken, both calls fail, and the failed read keeps the last value in
    // activity.
    breakTable("JMJobOptions");
    EXPECT_FALSE(db.getCurrentActivityForJob(1, kLocalZorbit, activity));
    EXPECT_FALSE(db.updateCurrentActivityForJob(1, kLocalZorbit, "x"));
    EXPECT_EQ("Writing 'data'", activity);
}

// The answer is the largest id among master rows, TM_Jobs rows and the id handed out by the app
// manager. With none of them it is 0.
TEST_P(JobInfoTexts, TheLargestJobIdKnown)
{
    EXPECT_EQ(0, db.getCurrentMaxJobID());
    ASSERT_EQ(0, addMaster(70));
    ASSERT_EQ(0, addMaster(5));
    EXPECT_EQ(70, db.getCurrentMaxJobID());
    ASSERT_EQ(0, addRow<TM_Jobs>([](TM_Jobs_t& r) { r.jobId = 90; }));
    EXPECT_EQ(90, db.getCurrentMaxJobID());
    JMAppMgr app;
    // Handing out an id counts as well, so the result is the larger of 90 and that id.
    const long long next = app.getNextJobID();
    ASSERT_GT(next, 0);
    EXPECT_EQ(std::max(90LL, next), db.getCurrentMaxJobID());

    EvLogCapture capture;
    // A failed read also returns 0, the same as an empty database, and logs one line under a tag
    // with two trailing spaces.
    breakTable("JMJobStats");
    EXPECT_EQ(0, db.getCurrentMaxJobID());
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("Database  ", capture.records()[0].tag);
    EXPECT_EQ(0, capture.texts()[0].find("Failed to execute proc [JMGetCurrentMaxJobId]. Error [1001-"));
}

// Each set records the caller's process id as the owner. A shutdown (status 2) from a process
// other than the recorded one is refused and logged; any other status is accepted from anyone.
TEST_P(JobInfoTexts, AShutdownIsTakenOnlyFromTheProcessThatSetTheStatus)
{
    const unsigned int self = static_cast<unsigned int>(getpid());
    db.setJMReadyStatus(JMReadyStatus(3));
    unsigned int owner = 0;
    EXPECT_EQ(3, db.getJMReadyStatus(&owner));
    EXPECT_EQ(self, owner);
    // The owner out-parameter may be null when only the status is wanted.
    EXPECT_EQ(3, db.getJMReadyStatus(nullptr));

    // Pretends another process set the status, so this process's next shutdown request is refused
    // and the owner stays self + 1.
    g_JMprocessId = self + 1;  // another process set the status last
    EvLogCapture capture;
    db.setJMReadyStatus(JMReadyStatus(2));
    EXPECT_EQ(3, db.getJMReadyStatus(&owner));
    EXPECT_EQ(self + 1, owner);
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(lineOf("JM Status shutdown sent by processId %u rather than %u", self, self + 1), capture.texts()[0]);

    db.setJMReadyStatus(JMReadyStatus(4));  // any other status from anyone
    EXPECT_EQ(4, db.getJMReadyStatus(&owner));
    EXPECT_EQ(self, owner);
    // This process now owns the status, so the shutdown is accepted. The status is then set to 1
    // so later tests do not start from a shutdown.
    db.setJMReadyStatus(JMReadyStatus(2));
    EXPECT_EQ(2, db.getJMReadyStatus(nullptr));
    db.setJMReadyStatus(JMReadyStatus(1));
}

// A null task is refused and logged before any option is read.
TEST_P(JobInfoTexts, FileOperationJobsSkipActivityChecks)
{
    EvLogCapture capture;
    EXPECT_FALSE(db.ignoreActivityForJob(1, nullptr));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("JobSvr Obj", capture.records()[0].tag);
    EXPECT_EQ("Invalid Task pointer.", capture.texts()[0]);

    const struct {
        long long option;
        bool ignored;
    } cases[] = {{8, true}, {16, true}, {32, true}, {128, true}, {64, false}, {0, false}, {1, false}, {136, false}};
    long long job = 10;
    for (const auto& c : cases) {
        // Each case gets its own job id so options stored for earlier cases are not picked up.
        ++job;
        EvTask::setStoredOption(job, 0, 92613148, c.option);
        EvTask task(job, 0);
        EXPECT_EQ(c.ignored, db.ignoreActivityForJob(job, &task)) << "option " << c.option;
    }
    capture.clear();
    // A task whose option was never stored makes the lookup fail. The answer is false, and the
    // failure is logged at level 2.
    EvTask unset(99, 0);
    EXPECT_FALSE(db.ignoreActivityForJob(99, &unset));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("Failed to get File operation option.", capture.texts()[0]);
    EXPECT_EQ(2, capture.records()[0].level);
}

// Clearing runs only when the job has a type 79 item with attribute 0, intData 0 and no text. It
// then removes every type 79 item of that job, keeps other types, and logs one level 1 line.
TEST_P(JobInfoTexts, NetworkProxyItemsAreClearedWhenTheJobHasOne)
{
    // Job 1 has the proxy item and more items of its type; job 2 only items
    // of the type with other data; job 3 none.
    for (int job : {1, 2, 3})
        ASSERT_EQ(0, addMaster(job));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 79, 0, 0, nullptr, nullptr, kLocalZorbit));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 79, 3, 5, "proxy:8403", nullptr, kLocalZorbit));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 36, 0, 7, nullptr, nullptr, kLocalZorbit));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(2, 79, 0, 5, "proxy", nullptr, kLocalZorbit));

    EvLogCapture capture;
    db.clearJobNetworkInfo(1);
    EXPECT_EQ(0, items(1, 79));
    EXPECT_EQ(1, items(1, 36)) << "other item types stay";
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(1, capture.records()[0].level);
    EXPECT_EQ("Clearing JM Misc job network proxy information for job id:[1]", capture.texts()[0]);

    capture.clear();
    db.clearJobNetworkInfo(2);
    db.clearJobNetworkInfo(3);
    EXPECT_EQ(1, items(2, 79)) << "only a job with the proxy item itself is cleared";
    EXPECT_TRUE(capture.empty());

    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(3, 79, 0, 0, nullptr, nullptr, kLocalZorbit));
    // The trigger aborts every delete on JMMisc, so the item stays and the failure is logged.
    exec("CREATE TRIGGER refuse_delete BEFORE DELETE ON JMMisc BEGIN SELECT RAISE(ABORT, 'injected'); END");
    db.clearJobNetworkInfo(3);
    EXPECT_EQ(1, items(3, 79));
    EXPECT_TRUE(hasLine(capture, "Failed to clear JM Misc job network proxy information"));
}

// The commit option is read once per process: each check runs in a fresh one.
TEST_P(JobInfoTexts, CommittingIsAnsweredOnlyWithTheCommitFeature)
{
    // Job 1's context counts as being committed, job 2's does not, and job 3 has no row at all.
    ASSERT_EQ(0, addJobInfo(1, [](JMJobInfo_t& r) { r.currentContext = 0x10000 | 0x4; }));
    ASSERT_EQ(0, addJobInfo(2, [](JMJobInfo_t& r) { r.currentContext = 0x20000; }));

    EXPECT_IN_FRESH_PROCESS([&]() -> std::string {
        if (KMGlobalParam().set(KM_PARAM_ENABLE_COMMIT, 1) != 0)
            return "cannot set the option";
        EvLogCapture capture;
        // The first call reads the commit setting once and logs that the feature is on. Later
        // calls in this process reuse that answer.
        if (!db.isJobBeingCommitted(1, kLocalZorbit))
            return "job 1 is being committed";
        if (!hasLine(capture, "User Commit feature enabled."))
            return "the first read is logged";
        if (db.isJobBeingCommitted(2, kLocalZorbit))
            return "job 2 is not";
        capture.clear();
        // A job without a row answers false and logs the miss.
        if (db.isJobBeingCommitted(3, kLocalZorbit))
            return "job 3 has no row";
        if (capture.empty())
            return "a missing row is logged";
        if (KMGlobalParam().set(KM_PARAM_ENABLE_COMMIT, 0) != 0 || !db.isJobBeingCommitted(1, kLocalZorbit))
            return "the option is read once per process";
        return "";
    });
    EXPECT_IN_FRESH_PROCESS([&]() -> std::string {
        if (KMGlobalParam().set(KM_PARAM_ENABLE_COMMIT, 0) != 0)
            return "cannot set the option";
        // With the feature off, the answer is false before the table is touched, so breaking the
        // table produces no log line.
        breakTable("JMJobInfo");  // not read at all
        EvLogCapture capture;
        if (db.isJobBeingCommitted(1, kLocalZorbit))
            return "no commit without the feature";
        if (!capture.empty())
            return "nothing is read or logged: " + capture.texts()[0];
        return "";
    });
    EXPECT_IN_FRESH_PROCESS([&]() -> std::string {
        // No setting at all: the feature is off for the process.
        if (db.isJobBeingCommitted(1, kLocalZorbit))
            return "no setting, no commit";
        // Once a first read finds no setting, writing the setting afterwards does not turn the
        // feature on in this process.
        if (KMGlobalParam().set(KM_PARAM_ENABLE_COMMIT, 1) != 0 || db.isJobBeingCommitted(1, kLocalZorbit))
            return "a failed first read holds for the process";
        return "";
    });
}

}  // namespace
