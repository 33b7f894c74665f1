// Jobs waiting on jobs and on clients: triggers made and shared, the live-job
// test, cycles refused, texts kept whole, and failures on the way.
#include "JobDependencySupport.h"

#include "objmodel/ConfigProps.h"

#include <list>

DB_MODES(Waits);

TEST_P(Waits, AJobWaitsOnALiveJobThroughOneTrigger)
{
    // Job 20 must be live because code 8 is one of the codes that need a live awaited job, as the
    // next test shows.
    ASSERT_EQ(0, addLiveJob(20));
    int triggerId = -1;
    // added starts with a stray 99, so the check at the end shows the list ends holding only what
    // was added.
    std::list<long long> added{99};
    long long awaited[] = {20};
    // The fourth argument true appears below as isVolatile 1. The description comes back padded,
    // so it is compared through trim_both.
    dep.addDependency(10, awaited, 1, code(8), true, false, "the backup", 0, nullptr, &triggerId, nullptr, &added);

    const std::vector<JMDependencyTriggerTable_t> all = triggers();
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(triggerId, all[0].id);
    EXPECT_EQ(20, all[0].jobId);
    EXPECT_EQ(8, all[0].triggerCode);
    EXPECT_EQ(1, all[0].isVolatile);
    EXPECT_EQ(0, all[0].clientId);
    EXPECT_EQ("the backup", trim_both(all[0].triggerDesc));
    // Job 10 gets exactly one wait row, on the trigger whose id came back through triggerId.
    EXPECT_EQ(std::vector<std::string>{std::to_string(triggerId) + ":1"}, waitsOf(10));
    EXPECT_EQ(std::list<long long>{20}, added);
}

TEST_P(Waits, CodesThatNeedALiveJobMakeNothingForAJobWithoutOne)
{
    // Job 21 lives in another zorbit only: not live for the test.
    ASSERT_EQ(0, addLiveJob(21, 3));
    // Codes 8, 64 and 128 need the awaited job to be live in the local zorbit. Job 20 has no live
    // row at all, and job 21 has one only in zorbit 3, so both are refused.
    for (int c : {8, 64, 128}) {
        for (long long awaited : {20LL, 21LL}) {
            SCOPED_TRACE("code " + std::to_string(c) + " job " + std::to_string(awaited));
            EvLogCapture capture;
            int triggerId = -1;
            std::list<long long> added;
            dep.addDependency(10, &awaited, 1, code(c), false, false, "", 0, nullptr, &triggerId, nullptr, &added);
            EXPECT_EQ(0, countRows("JMDependencyTriggerTable"));
            EXPECT_EQ(0, countRows("JMDependencyTable"));
            // triggerId keeps its -1 because no trigger was found or made.
            EXPECT_EQ(-1, triggerId);
            EXPECT_EQ(std::list<long long>{awaited}, added);  // not skipped, though nothing was made
            // The refusal is silent: no log line is written for it.
            EXPECT_TRUE(capture.empty()) << capture.texts()[0];
        }
    }
    // The codes without the test wait on anything.
    for (int c : {1, 4, 16}) {
        // triggerId starts at 0, so a nonzero value proves a trigger was made on job 20 even
        // though it is not live.
        int triggerId = 0;
        dep.addDependency(10, 20, code(c), false, false, "", &triggerId);
        EXPECT_NE(0, triggerId) << c;
    }
    // There is one wait for each of codes 1, 4 and 16; the loop above added none.
    EXPECT_EQ(3, countRows("JMDependencyTable", "jobId = 10"));
}

TEST_P(Waits, TriggersAreSharedUnlessDuplicatesAreAsked)
{
    ASSERT_EQ(0, addLiveJob(20));
    int a = 0, b = 0, c = 0, d = 0;
    // With the fifth argument false, a wait on the same awaited job with the same code reuses the
    // trigger already there, so jobs 10 and 11 get one id.
    dep.addDependency(10, 20, code(8), false, false, "", &a);
    dep.addDependency(11, 20, code(8), false, false, "", &b);
    EXPECT_EQ(a, b);
    // The same wait again: a second wait row on the same trigger.
    dep.addDependency(10, 20, code(8), false, false, "", &b);
    EXPECT_EQ(a, b);
    EXPECT_EQ((std::vector<std::string>{std::to_string(a) + ":1", std::to_string(a) + ":1"}), waitsOf(10));
    // Another code or another awaited job is another trigger.
    dep.addDependency(11, 20, code(64), false, false, "", &b);
    EXPECT_NE(a, b);
    // The fifth argument true asks for a fresh trigger on each call even when one matches, so c
    // and d differ from a and from each other.
    dep.addDependency(12, 20, code(8), false, true, "", &c);
    dep.addDependency(13, 20, code(8), false, true, "", &d);
    EXPECT_NE(a, c);
    EXPECT_NE(c, d);
    EXPECT_NE(b, c);
    // The four triggers are a (code 8), b (code 64), c and d.
    EXPECT_EQ(4, countRows("JMDependencyTriggerTable"));
}

TEST_P(Waits, AddingMarksEveryWaitOfTheJobDirtyButEmptyContainersDoNothing)
{
    dep.addDependency(10, 30, code(4), false, false, "", nullptr);
    // Clearing job 10's flag first lets the later counts show which calls set it again.
    ASSERT_EQ(0, dep.setDirtyFlag(false, 10));
    ASSERT_EQ(1, countRows("JMDependencyTable", "jobId = 10 AND dirtyFlag = 0"));

    // Empty containers end the call before the job's waits are touched, so the flag stays 0.
    dep.addDependency(10, std::list<long long>{}, code(4), false, false, "", nullptr);
    dep.addDependency(10, std::vector<long long>{}, code(4), false, false, "", nullptr);
    EXPECT_EQ(1, countRows("JMDependencyTable", "jobId = 10 AND dirtyFlag = 0"));

    // The array form with no job still reads and marks the job's waits.
    dep.addDependency(10, nullptr, 0, code(4), false, false, "", 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(1, countRows("JMDependencyTable", "jobId = 10 AND dirtyFlag = 1"));

    ASSERT_EQ(0, dep.setDirtyFlag(false, 10));
    dep.addDependency(10, std::vector<long long>{31, 32}, code(4), false, false, "", nullptr);
    // The two new waits plus the old one are all dirty now.
    EXPECT_EQ(3, countRows("JMDependencyTable", "jobId = 10 AND dirtyFlag = 1"));
}

TEST_P(Waits, TextsLandWholeWhateverTheyHold)
{
    // A quote at the cut: cutting after escaping would split its doubled form.
    const std::string atCut = std::string(1023, 'a') + "'" + "tail";
    // 1500 quotes run past the 1024-character cut, so 1024 quotes are expected.
    const std::string quotes(1500, '\'');
    const std::string attack = "x'); DELETE FROM JMJobStats; --";
    // The master row of job 77 is the only JMJobStats row, and the final count shows that the
    // attack text ran as no statement.
    ASSERT_EQ(0, addMasterRow(77));
    struct Case {
        std::string description;
        std::string expected;
    } cases[] = {
        {attack, attack},
        {atCut, std::string(1023, 'a') + "'"},
        {quotes, std::string(1024, '\'')},
        {"n\xC3\xA4me '%s' 100%", "n\xC3\xA4me '%s' 100%"},
    };
    long long awaited = 40;
    for (const Case& c : cases) {
        int triggerId = 0;
        // The same text goes in both as the trigger description and as the client name. The sixth
        // argument true gives each case its own trigger row.
        dep.addDependency(10, &awaited, 1, code(4), false, true, c.description.c_str(), 0, c.description.c_str(),
                          &triggerId, nullptr, nullptr);
        const std::vector<JMDependencyTriggerTable_t> rows = triggers("id = " + std::to_string(triggerId));
        ASSERT_EQ(1u, rows.size()) << c.description.substr(0, 40);
        // Only expected.size() characters are compared because the stored field may be padded. The
        // description keeps at most 1024 characters, so atCut keeps its 1023 'a' and the whole
        // quote, and "tail" is dropped.
        EXPECT_EQ(c.expected, std::string(rows[0].triggerDesc).substr(0, c.expected.size()));
        // The client name keeps at most 255 characters of the same text.
        EXPECT_EQ(c.expected.substr(0, 255), std::string(rows[0].clientName).substr(0, std::min<size_t>(255, c.expected.size())));
    }
    EXPECT_EQ(1, countRows("JMJobStats"));
}

TEST_P(Waits, NoWaitClosesACycle)
{
    // 1 waits on 2, 2 on 3, 3 on 4: each of them is in the way of 4.
    dep.addDependency(1, 2, code(1), false, false, "", nullptr);
    dep.addDependency(2, 3, code(16), false, false, "", nullptr);
    dep.addDependency(3, 4, code(4), false, false, "", nullptr);
    // Each of 1, 2 and 3 already waits on 4, directly or through the others, so 4 waiting on any
    // of them would close a cycle.
    for (long long first : {1LL, 2LL, 3LL}) {
        SCOPED_TRACE(first);
        EvLogCapture capture;
        std::list<long long> added;
        long long awaited[] = {first, 5};
        // 4 asks for first and 5 together. Only first is refused, with the log line, and 5 still
        // goes in.
        dep.addDependency(4, awaited, 2, code(1), false, false, "", 0, nullptr, nullptr, nullptr, &added);
        EXPECT_EQ(std::list<long long>{5}, added);
        EXPECT_TRUE(loggedContaining(capture, "JMJobDependency::addDependency(), JobId " + std::to_string(first) +
                                        " is already dependent on this job. Skipping it to avoid circular dependency"));
    }
    // 4 waits only on 5; nothing awaits 1, which nobody waited on before.
    EXPECT_EQ(0, countRows("JMDependencyTable",
                           "jobId = 4 AND triggerId IN (SELECT id FROM JMDependencyTriggerTable WHERE jobId <> 5)"));
    // No trigger on job 1 exists either, so the refusal happens before any trigger is inserted.
    EXPECT_EQ(0, countRows("JMDependencyTriggerTable", "jobId = 1"));
    // A job waits on itself neither, for the codes that await jobs.
    ASSERT_EQ(0, addLiveJob(6));
    // Job 6 is live, so being dead is not what stops codes 8, 64 and 128. The wait on itself is
    // refused for every code listed.
    for (int c : {1, 8, 16, 64, 128}) {
        std::list<long long> added;
        long long self = 6;
        dep.addDependency(6, &self, 1, code(c), false, false, "", 0, nullptr, nullptr, nullptr, &added);
        EXPECT_TRUE(added.empty()) << c;
    }
    EXPECT_EQ(0, countRows("JMDependencyTable", "jobId = 6"));
    // 7 waits on 4 too; 8 is nowhere in 4's way.
    dep.addDependency(7, 4, code(1), false, false, "", nullptr);
    // 7 waits on 4, so 4 waiting on 7 is refused, and no trigger on 7 is made.
    dep.addDependency(4, 7, code(1), false, false, "", nullptr);
    dep.addDependency(8, 9, code(1), false, false, "", nullptr);
    // 8 waits only on 9, which has no link to 4, so this wait is made.
    dep.addDependency(4, 8, code(1), false, false, "", nullptr);
    EXPECT_EQ(0, countRows("JMDependencyTriggerTable", "jobId = 7"));
    EXPECT_EQ(1, countRows("JMDependencyTable", "jobId = 4 AND triggerId IN (SELECT id FROM JMDependencyTriggerTable WHERE jobId = 8)"));
}

TEST_P(Waits, ACycleAlreadyInTheTablesEndsTheWalk)
{
    // Written past the check: 1 and 2 wait on each other.
    exec("INSERT INTO JMDependencyTriggerTable (jobId, triggerCode, triggerDesc, isVolatile, clientId, clientName) "
         "VALUES (1, 1, '', 0, 0, ''), (2, 1, '', 0, 0, '')");
    // This row makes 2 wait on 1's trigger, and the next makes 1 wait on 2's, which forms a loop
    // the check never saw.
    exec("INSERT INTO JMDependencyTable (jobId, triggerId, dirtyFlag) SELECT 2, id, 1 FROM JMDependencyTriggerTable WHERE jobId = 1");
    exec("INSERT INTO JMDependencyTable (jobId, triggerId, dirtyFlag) SELECT 1, id, 1 FROM JMDependencyTriggerTable WHERE jobId = 2");
    std::list<long long> added;
    long long awaited[] = {2, 3};
    // The walk from 2 finds that 2 waits on 1, so 2 is refused. The loop in the rows does not keep
    // the walk going, and 3 goes in.
    dep.addDependency(1, awaited, 2, code(1), false, false, "", 0, nullptr, nullptr, nullptr, &added);
    EXPECT_EQ(std::list<long long>{3}, added);
}

TEST_P(Waits, CallersTransactionSeesItsOwnWaits)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // Passing tran makes the insert part of the caller's transaction.
    dep.addDependency(1, 2, code(4), false, false, "", nullptr, &tran);
    // The list is read outside the transaction, which on this thread is
    // inside it: the uncommitted wait counts.
    std::list<long long> added{0};
    // 2 waiting on 1 would close a cycle with the uncommitted wait of 1 on 2, so nothing is added.
    // added, seeded with 0, is emptied.
    dep.addDependency(2, std::list<long long>{1}, code(4), false, false, "", nullptr, &tran, &added);
    EXPECT_TRUE(added.empty());
    // After the rollback neither table has a row, so both writes went through tran.
    ASSERT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(0, countRows("JMDependencyTable"));
    EXPECT_EQ(0, countRows("JMDependencyTriggerTable"));
}

TEST_P(Waits, AFailedListReadStopsEverything)
{
    dep.addDependency(10, 30, code(4), false, false, "", nullptr);
    ASSERT_EQ(0, dep.setDirtyFlag(false, 10));
    // Pointing the stored procedure at a missing table makes the cursor open of the list read
    // fail.
    exec("UPDATE KMDBProcedure SET body = 'SELECT jobId FROM NoSuchTable' WHERE name = 'JMGetDependencyList'");
    EvLogCapture capture;
    int triggerId = -1;
    std::list<long long> added{99};
    long long awaited = 31;
    dep.addDependency(10, &awaited, 1, code(4), false, false, "", 0, nullptr, &triggerId, nullptr, &added);
    // Nothing is written back: triggerId, added and the row counts all stay as they were.
    EXPECT_EQ(-1, triggerId);
    EXPECT_EQ(std::list<long long>{99}, added);
    EXPECT_EQ(1, countRows("JMDependencyTriggerTable"));
    // The old wait stays clean, so the failed read ends the call before any wait is marked dirty.
    EXPECT_EQ(1, countRows("JMDependencyTable", "dirtyFlag = 0"));
    // Exactly one log line is written, tagged with the method and naming the cursor.
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("JMJobDependency::addDependency", capture.records()[0].tag);
    EXPECT_THAT(capture.records()[0].text,
                ::testing::StartsWith("Database error encountered when opening cursor [JMGetDependencyList], Error = ["));
}

TEST_P(Waits, AFailureForOneAwaitedJobLeavesTheOthers)
{
    int shared = 0;
    dep.addDependency(11, 31, code(4), false, false, "", &shared);
    // With trigger inserts refused, job 30 fails because it has no trigger yet, while job 31
    // reuses the trigger made just above.
    refuse("JMDependencyTriggerTable", "INSERT");
    EvLogCapture capture;
    int triggerId = -1;
    long long awaited[] = {30, 31};
    dep.addDependency(10, awaited, 2, code(4), false, false, "", 0, nullptr, &triggerId, nullptr, nullptr);
    EXPECT_TRUE(loggedContaining(capture, "JMJobDependency::addDependency(), Failed to add dependency with Error ["));
    EXPECT_TRUE(loggedContaining(capture, "]. on Job = 30."));
    // The existing trigger of 31 needs no insert.
    EXPECT_EQ(shared, triggerId);
    EXPECT_EQ(std::vector<std::string>{std::to_string(shared) + ":1"}, waitsOf(10));

    // Now wait inserts are refused too. The trigger is still found and returned, and the failed
    // insert is logged with that trigger's id.
    refuse("JMDependencyTable", "INSERT");
    capture.clear();
    triggerId = -1;
    dep.addDependency(12, 31, code(4), false, false, "", &triggerId);
    EXPECT_EQ(shared, triggerId);
    EXPECT_TRUE(loggedContaining(capture, "JMJobDependency::addDependency(), Failed to insert row in job dependency table, Error ["));
    EXPECT_TRUE(loggedContaining(capture, "]. Dependant Trigger = " + std::to_string(shared) + "."));
}

// ---- clients ----

TEST_P(Waits, JobsWaitingOnAClientShareItsTrigger)
{
    // The apostrophes in the client name must survive in both the name and the description.
    ASSERT_EQ(0, addClient(7, "O'Brien's laptop"));
    int a = 0, b = 0;
    // A client trigger has jobId 0, is not volatile, and is shared by every job waiting on the
    // same client.
    dep.addClientDependency(10, 7, code(32), &a);
    dep.addClientDependency(11, 7, code(32), &b);
    EXPECT_EQ(a, b);
    const std::vector<JMDependencyTriggerTable_t> all = triggers();
    ASSERT_EQ(1u, all.size());
    EXPECT_EQ(0, all[0].jobId);
    EXPECT_EQ(7, all[0].clientId);
    EXPECT_EQ(0, all[0].isVolatile);
    EXPECT_EQ("O'Brien's laptop", trim_both(all[0].clientName));
    // The description is built from the client's name.
    EXPECT_EQ("Waiting for client O'Brien's laptop to come online", trim_both(all[0].triggerDesc));
    EXPECT_EQ(1, countRows("JMDependencyTable", "jobId = 11"));
}
