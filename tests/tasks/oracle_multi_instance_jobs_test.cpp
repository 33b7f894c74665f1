// One backup job over several Oracle instances: the task's instance entries,
// the per-instance job options and their states, and the live jobs that back
// up an instance.
#include "support/ConfigFixture.h"

#include "Db/Tbl/JMJobInfo.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/log/EvLogCapture.h"
#include "platform/task/EvTask.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// The job every test works on; SetUp adds its master row before anything is stored for it.
constexpr int kOracleJob = 800;
// Option number under which entry() stores instance entries by default; tests pass another number
// to show that entries outside it are ignored.
constexpr unsigned long long kEntryOption = 150001;

}  // namespace

class OracleInstances : public ConfigTest {
protected:
    void SetUp() override
    {
        ConfigTest::SetUp();
        // Stored task entries are shared state outside the database, so they are cleared before
        // and after each test to keep one test's entries out of the next.
        EvTask::clearStoredOptions();
        ASSERT_EQ(0, addMasterRow(kOracleJob));
    }
    void TearDown() override
    {
        EvTask::clearStoredOptions();
        ConfigTest::TearDown();
    }
    // Stores one task entry for the job; its text has the form "INSTANCE+rest", from which the
    // instance name is read.
    static void entry(long long jobId, const std::string& text, unsigned long long option = kEntryOption)
    {
        EvTask::addStoredFile(static_cast<unsigned long long>(jobId), 0, option, text);
    }
    // Marks a job as live by adding a JMJobInfo row for it in the given zorbit, 2 unless stated.
    void liveJob(int jobId, int zorbitId = 2)
    {
        JMJobInfo info(nullptr);
        info.getDataPtr()->jobId = jobId;
        info.getDataPtr()->zorbitId = zorbitId;
        ASSERT_EQ(0, info.rowInsert(true));
    }
    // The live job ids for an instance name, sorted so the checks do not depend on the order the
    // query returns them in.
    std::list<long long> runningFor(const char* name)
    {
        std::list<long long> ids;
        EXPECT_TRUE(m_db.isOracleMultiInstanceJobRunningForInstanceName(1, name, ids));
        ids.sort();
        return ids;
    }
    KMManageDBForJM m_db;
};

TEST_P(OracleInstances, InstanceNameFromAnEntry)
{
    struct Case {
        const char* text;
        bool ok;
        const char* name;
    } cases[] = {{"ORA_1+/scripts/a.rman", true, "ORA_1"},
                 {"ORA_1", true, "ORA_1"},
                 {"++ORA_1+x+y", true, "ORA_1"},
                 {"+ORAX1", true, "ORAX1"},
                 {"", false, ""},
                 {"+++", false, ""}};
    for (const Case& c : cases) {
        // A writable, null-terminated copy of the literal, because the method is given a char
        // pointer.
        std::vector<char> text(c.text, c.text + std::string(c.text).size() + 1);
        // Starts as "old" to show that the name is overwritten on success and cleared to "" on
        // failure.
        std::string name = "old";
        EvLogCapture log;
        EXPECT_EQ(c.ok, m_db.getOracleInstanceNameFromSchedName(text.data(), name)) << c.text;
        EXPECT_EQ(c.name, name) << c.text;
        // Only the failing cases log, and each logs exactly one line.
        if (!c.ok) {
            EXPECT_THAT(log.texts(), ElementsAre("KMManageDBForJM::getOracleInstanceNameFromSchedName(), no delimiter found"));
        }
    }
}

TEST_P(OracleInstances, MoveRecordsOneOptionPerInstance)
{
    entry(kOracleJob, "ORA_1+full");
    entry(kOracleJob, "ORAX1+full");
    // Stored under another option number, so it must not be moved.
    entry(kOracleJob, "other", 150002);
    {
        // The inserts are statements of their own; on a thread with an open
        // transaction the database layer runs them inside it.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        int unused = 0;
        // The last argument passes the open transaction; the count argument is not checked here.
        EXPECT_TRUE(m_db.moveOracleInstanceOptionsToJobOptions(kOracleJob, 0, unused, &tran));
        EXPECT_EQ(0, tran.commitTran());
    }
    std::vector<unsigned long> states;
    std::vector<std::string> texts;
    // Rows come back in the order the entries were stored, each keeping the full entry text rather
    // than just the instance name.
    ASSERT_TRUE(m_db.getJobOptions(2, kOracleJob, 12, &states, &texts));
    EXPECT_THAT(texts, ElementsAre("ORA_1+full", "ORAX1+full"));
    EXPECT_THAT(states, ElementsAre(12u, 12u));
    // Exactly two rows under attribute 'OracleInstanceScript' confirms that the entry under option
    // 150002 was left out.
    EXPECT_EQ(2, countRows("JMJobOptions", "jobId = 800 AND attributeName = 'OracleInstanceScript'"));
}

TEST_P(OracleInstances, EmptyTask)
{
    int unused = 0;
    // With no entries the move still succeeds and simply writes no rows.
    EXPECT_TRUE(m_db.moveOracleInstanceOptionsToJobOptions(kOracleJob, 0, unused, nullptr));
    EXPECT_EQ(0, countRows("JMJobOptions"));
    int count = 5;
    // count starts at 5 to show that an empty task sets it to 0, which is not the -1 given when
    // the entries cannot be read.
    EXPECT_TRUE(m_db.getOracleInstanceCount(kOracleJob, 0, count));
    EXPECT_EQ(0, count);

    EvLogCapture log;
    std::string name = "old";
    // Having no first instance is a failure, and name is cleared even so.
    EXPECT_FALSE(m_db.getFirstOracleInstance(kOracleJob, 0, name));
    EXPECT_EQ("", name);
    bool same = true;
    // With no rows there is nothing to compare, so the check fails and same is set to false rather
    // than left as it was.
    EXPECT_FALSE(m_db.areAllOracleInstancesSame(kOracleJob, 0, same));
    EXPECT_FALSE(same);
    EXPECT_THAT(log.texts(), ElementsAre("Did not find instance value for oracle one job, Error = [].",
                                         "KMManageDBForJM::areAllOracleInstancesSame(),no rows were retrieved."));
    // The first log line carries a different tag from the method names the other lines quote.
    EXPECT_EQ("JobSvr Obj", log.records()[0].tag);
}

TEST_P(OracleInstances, UnreadableTaskEntries)
{
    entry(kOracleJob, "ORA_1+a");
    // Every read of job 800's entries now fails with this text, which each log line below repeats
    // in brackets.
    EvTask::setStoredFilesError(kOracleJob, 0, "task store offline");
    EvLogCapture log;
    int unused = 0;
    // Both the move and the id lookup fail here and log the same transfer message, which is why it
    // appears twice in the log.
    EXPECT_FALSE(m_db.moveOracleInstanceOptionsToJobOptions(kOracleJob, 0, unused, nullptr));
    std::vector<std::string> names;
    std::vector<unsigned long> ids;
    EXPECT_FALSE(m_db.getOracleInstanceIds(kOracleJob, cfg::kServer, cfg::kOracleAgent, 0, names, ids, nullptr));
    int count = 3;
    EXPECT_FALSE(m_db.getOracleInstanceCount(kOracleJob, 0, count));
    // On a read failure the count is -1, unlike the 0 of an empty task.
    EXPECT_EQ(-1, count);
    std::string name = "old";
    EXPECT_FALSE(m_db.getFirstOracleInstance(kOracleJob, 0, name));
    EXPECT_EQ("", name);
    bool same = true;
    EXPECT_FALSE(m_db.areAllOracleInstancesSame(kOracleJob, 0, same));
    EXPECT_FALSE(same);
    const char* const move = "Database error encountered when transferring values from BackupFiles to JMJobOptions "
                             "table, Error = [task store offline].";
    EXPECT_THAT(log.texts(),
                ElementsAre(move, move,
                            "KMManageDBForJM::getOracleInstanceCount(), Error in opening cursor JMGetRowCount. [task "
                            "store offline]",
                            "Did not find instance value for oracle one job, Error = [task store offline].",
                            "KMManageDBForJM::areAllOracleInstancesSame(), Error in backupFilesTbl. [task store offline]",
                            "KMManageDBForJM::areAllOracleInstancesSame(),no rows were retrieved."));
    EXPECT_EQ("KMManageDBForJM::moveOracleInstanceOptionsToJobOptions()", log.records()[0].tag);
    // The count's log record carries job id 0, not the job's own id.
    EXPECT_EQ(0, log.records()[2].jobId);
    EXPECT_EQ(0, countRows("JMJobOptions"));
}

TEST_P(OracleInstances, CountFirstAndSameness)
{
    entry(kOracleJob, "ORA_1+a");
    entry(kOracleJob, "ORA_1+b");
    int count = 0;
    EXPECT_TRUE(m_db.getOracleInstanceCount(kOracleJob, 0, count));
    // Both entries name ORA_1, so the count is of entries, not of distinct instances.
    EXPECT_EQ(2, count);
    std::string name;
    EXPECT_TRUE(m_db.getFirstOracleInstance(kOracleJob, 0, name));
    EXPECT_EQ("ORA_1", name);
    bool same = false;
    EXPECT_TRUE(m_db.areAllOracleInstancesSame(kOracleJob, 0, same));
    EXPECT_TRUE(same);

    // Exact comparison: another case is another instance.
    entry(kOracleJob, "ora_1+c");
    EXPECT_TRUE(m_db.areAllOracleInstancesSame(kOracleJob, 0, same));
    EXPECT_FALSE(same);

    // The task's entries are not changed by reading their names.
    TaskFileList files;
    // Reading the entries back shows the first one still holds its full text "ORA_1+a".
    EvBkpTask(kOracleJob, 0, nullptr).getFiles(files, kEntryOption, nullptr);
    EXPECT_EQ("ORA_1+a", files.getList().front()->getValue());
}

TEST_P(OracleInstances, SamenessStopsAtAnUnreadableName)
{
    entry(kOracleJob, "ORA_1+a");
    // An entry with no instance name, stored after a readable one, so the comparison reaches it as
    // a non-first instance.
    entry(kOracleJob, "+++");
    EvLogCapture log;
    bool same = true;
    EXPECT_FALSE(m_db.areAllOracleInstancesSame(kOracleJob, 0, same));
    EXPECT_FALSE(same);
    // The name reader logs first, then the comparison gives up, so same ends false instead of
    // true.
    EXPECT_THAT(log.texts(), ElementsAre("KMManageDBForJM::getOracleInstanceNameFromSchedName(), no delimiter found",
                                         "KMManageDBForJM::areAllOracleInstancesSame(), could not get oracle instance "
                                         "name for non first instance."));
}

TEST_P(OracleInstances, InstanceIdsOfTheClient)
{
    entry(kOracleJob, "ORA_1+a");
    entry(kOracleJob, "NOSUCH+b");
    entry(kOracleJob, "+++");
    entry(kOracleJob, "orax1+c");
    std::vector<std::string> names;
    std::vector<unsigned long> ids;
    // Client and agent come from the shared configuration; ids are looked up among that client's
    // Oracle instances.
    EXPECT_TRUE(m_db.getOracleInstanceIds(kOracleJob, cfg::kServer, cfg::kOracleAgent, 0, names, ids, nullptr));
    // Names keep every readable entry in order, in its own case, including one the client does not
    // have; "+++" gives no name and is dropped.
    EXPECT_THAT(names, ElementsAre("ORA_1", "NOSUCH", "orax1"));
    // Only known instances get an id, so ids is shorter than names and the two cannot be matched
    // index by index; "orax1" is expected to give kOraX1's id.
    EXPECT_THAT(ids, ElementsAre(static_cast<unsigned long>(cfg::kOra1), static_cast<unsigned long>(cfg::kOraX1)));
}

TEST_P(OracleInstances, StatusUpdatesAndCounts)
{
    entry(kOracleJob, "ORA_1+a");
    entry(kOracleJob, "ORAX1+b");
    int unused = 0;
    ASSERT_TRUE(m_db.moveOracleInstanceOptionsToJobOptions(kOracleJob, 0, unused, nullptr));
    // Freshly moved options count as unsuccessful until a status is recorded for them.
    EXPECT_EQ(0, m_db.getNumberMultiOracleInstancesSuccessful(kOracleJob, 2, nullptr));
    EXPECT_EQ(2, m_db.getNumberMultiOracleInstancesUnsuccessful(kOracleJob, 2, nullptr));

    // Status 1 is counted as successful, so one option moves from the unsuccessful count to the
    // successful one.
    EXPECT_TRUE(m_db.updateMultiOracleJobStatus(kOracleJob, 2, "ORA_1+a", 1, nullptr));
    EXPECT_EQ(1, m_db.getNumberMultiOracleInstancesSuccessful(kOracleJob, 2, nullptr));
    EXPECT_EQ(1, m_db.getNumberMultiOracleInstancesUnsuccessful(kOracleJob, 2, nullptr));

    // An entry never recorded gets its option with the status given.
    EXPECT_TRUE(m_db.updateMultiOracleJobStatus(kOracleJob, 2, "O'QUOTE+x", 1, nullptr));
    EXPECT_EQ(2, m_db.getNumberMultiOracleInstancesSuccessful(kOracleJob, 2, nullptr));
    // Updating the same entry again changes its row rather than adding one, so status 4 moves it
    // back to unsuccessful and the job still has three rows.
    EXPECT_TRUE(m_db.updateMultiOracleJobStatus(kOracleJob, 2, "O'QUOTE+x", 4, nullptr));
    EXPECT_EQ(2, m_db.getNumberMultiOracleInstancesUnsuccessful(kOracleJob, 2, nullptr));
    EXPECT_EQ(3, countRows("JMJobOptions", "jobId = 800"));
}

TEST_P(OracleInstances, StatusUpdateJoinsTheTransactionAndReportsFailures)
{
    entry(kOracleJob, "ORA_1+a");
    int unused = 0;
    ASSERT_TRUE(m_db.moveOracleInstanceOptionsToJobOptions(kOracleJob, 0, unused, nullptr));
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        EXPECT_TRUE(m_db.updateMultiOracleJobStatus(kOracleJob, 2, "ORA_1+a", 1, &tran));
        // A count run in the same transaction sees the uncommitted update.
        EXPECT_EQ(1, m_db.getNumberMultiOracleInstancesSuccessful(kOracleJob, 2, &tran));
        EXPECT_EQ(0, tran.rollbackTran());
    }
    // After the rollback the update is gone.
    EXPECT_EQ(0, m_db.getNumberMultiOracleInstancesSuccessful(kOracleJob, 2, nullptr));

    // Makes every UPDATE on JMJobOptions fail, so the status update reports false and logs one
    // line with the database error code.
    refuse("JMJobOptions", "UPDATE");
    EvLogCapture log;
    EXPECT_FALSE(m_db.updateMultiOracleJobStatus(kOracleJob, 2, "ORA_1+a", 1, nullptr));
    ASSERT_EQ(1u, log.size());
    EXPECT_THAT(log.records()[0].text,
                ::testing::StartsWith("KMManageDBForJM::updateMultiOracleJobStatus(), Failed to update a database row "
                                      "in table [JMJobOptions], Error [103]"));
}

TEST_P(OracleInstances, RunningJobsForAnInstanceNameMatchTheNameLiterally)
{
    // Job 801 backs up ORAX1, job 802 ORA_1, job 803 ORA_1 but is no longer
    // live, job 804 ORA%1 in another zorbit.
    for (int job : {801, 802, 803})
        ASSERT_EQ(0, addMasterRow(job));
    ASSERT_EQ(0, addMasterRow(804, 5));
    ASSERT_TRUE(m_db.insertJobOptions(2, 801, 12, "OracleInstanceScript", 12, "ORAX1+a", false));
    ASSERT_TRUE(m_db.insertJobOptions(2, 802, 12, "OracleInstanceScript", 12, "ORA_1+a", false));
    ASSERT_TRUE(m_db.insertJobOptions(2, 803, 12, "OracleInstanceScript", 12, "ORA_1+a", false));
    ASSERT_TRUE(m_db.insertJobOptions(5, 804, 12, "OracleInstanceScript", 12, "ORA%1+a", false));
    liveJob(801);
    liveJob(802);
    liveJob(804, 5);

    // Job 803 stores ORA_1 but has no JMJobInfo row, so only 802 is found.
    EXPECT_THAT(runningFor("ORA_1"), ElementsAre(802));
    EXPECT_THAT(runningFor("ORAX1"), ElementsAre(801));
    // Job 804 is found though it is in zorbit 5, and "%" and "_" match only themselves, not any
    // character.
    EXPECT_THAT(runningFor("ORA%1"), ElementsAre(804));
    EXPECT_THAT(runningFor("ORA"), IsEmpty()) << "the name must be followed by '+'";
    // Brackets are matched as text as well, and a name holding quotes matches no job.
    EXPECT_THAT(runningFor("ORA[_]1"), IsEmpty());
    EXPECT_THAT(runningFor("x' OR '1'='1"), IsEmpty());
}

TEST_P(OracleInstances, RunningJobsReadFailureKeepsWhatWasFound)
{
    // Without JMJobInfo the read fails while fetching rows.
    exec("DROP TABLE JMJobInfo");
    std::list<long long> ids{5};
    EvLogCapture log;
    // ids holds 5 beforehand to show that a failed read neither clears the list nor adds to it.
    EXPECT_FALSE(m_db.isOracleMultiInstanceJobRunningForInstanceName(3, "ORA_1", ids));
    EXPECT_THAT(ids, ElementsAre(5));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("KMManageDBForJM::isOracleMultiInstanceJobRunningForInstance()", log.records()[0].tag);
    EXPECT_THAT(log.records()[0].text, ::testing::StartsWith("getNextRow failed. Error ["));
}

INSTANTIATE_TEST_SUITE_P(Modes, OracleInstances, ::testing::Values(1, 0), modeName);
