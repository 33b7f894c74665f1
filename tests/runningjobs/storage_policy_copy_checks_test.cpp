// Whether jobs run against a storage policy or one of its copies.
#include "PolicyConflictPendingSupport.h"

#include "Db/Tbl/JMJobInfo.h"

#include <string>

using testlog::allLines;
using testlog::findLine;

// Fixture for checks of running backup and administrative jobs against a storage policy or copy,
// in every mode DB_MODES gives.
class StoragePolicyCopyChecks : public PolicyConflictPendingTest {};
DB_MODES(StoragePolicyCopyChecks);

TEST_P(StoragePolicyCopyChecks, BackupFiltersBySnapshotTypesAndSuspendedStates)
{
    // Policy 5: a snapshot (59), a snapshot backup copy (65), another
    // snapshot type (60) and a plain backup (4), each running; policy 6 has
    // one backup in each state that may be left out.
    backupJob(101, 59, 1, 1, 5);
    // Arguments run job, operation type, state, then policy. The second argument is what filters 1
    // and 2 below select on.
    backupJob(102, 65, 1, 1, 5);
    backupJob(103, 60, 1, 1, 5);
    backupJob(104, 4, 1, 1, 5);
    // Jobs 201 to 203 carry states 5, 14 and 21, the ones the ignore-suspended flag leaves out.
    backupJob(201, 4, 5, 1, 6);
    backupJob(202, 4, 14, 1, 6);
    backupJob(203, 4, 21, 1, 6);
    backupJob(301, 4, 1, 1, 7);  // policy 7: only job 301, a plain backup

    struct Case {
        const char* name;
        unsigned long policy;
        bool ignoreSuspended;
        int filter;
        bool running;
        const char* ids;
    };
    // Ids come back joined with ", " in job order. When nothing runs, the caller's text keeps "as
    // it was". A filter value other than 1 or 2 (here 9) selects every backup, as filter 0 does.
    const Case cases[] = {
        {"no filter: every backup", 5, false, 0, true, "101, 102, 103, 104"},
        {"filter 1: 59, 65 and 60 only", 5, false, 1, true, "101, 102, 103"},
        {"filter 2: not 59 or 65", 5, false, 2, true, "103, 104"},
        {"filter 1 on a policy with a plain backup only", 7, false, 1, false, "as it was"},
        {"filter 2 keeps the plain backup", 7, false, 2, true, "301"},
        {"another filter value counts all", 7, false, 9, true, "301"},
        {"suspended and inactive count without the flag", 6, false, 0, true, "201, 202, 203"},
        {"states 5, 14 and 21 are left out with the flag", 6, true, 0, false, "as it was"},
        {"the flag and a filter together", 5, true, 2, true, "103, 104"},
        {"a policy without backups", 8, false, 0, false, "as it was"},
    };
    // Each case is asked twice, with and without the id list. Both calls must answer true even
    // when no backup runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag starts opposite to the answer expected, so the call has to write it.
        bool running = !c.running;
        std::string ids = "as it was";
        EXPECT_TRUE(db.areBackupJobsRunningForArchGroup(c.policy, running, nullptr, c.ignoreSuspended, c.filter, &ids));
        EXPECT_EQ(c.running, running);
        EXPECT_EQ(c.ids, ids);
        // Without a list only the answer comes back.
        running = !c.running;
        EXPECT_TRUE(db.areBackupJobsRunningForArchGroup(c.policy, running, nullptr, c.ignoreSuspended, c.filter, nullptr));
        EXPECT_EQ(c.running, running);
    }
}

TEST_P(StoragePolicyCopyChecks, BackupCheckJoinsTheCallersTransactionAndSeesItsRows)
{
    // Job 101 is written inside this transaction. Passing the transaction lets the check see the
    // row before it is committed.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    backupJob(101, 4, 1, 1, 5);
    bool running = false;
    std::string ids;
    EXPECT_TRUE(db.areBackupJobsRunningForArchGroup(5, running, &tran, false, 0, &ids));
    EXPECT_TRUE(running);
    EXPECT_EQ("101", ids);
    // After rollback, job 101 is gone. The next check answers no backup and leaves the ids text as
    // the first call wrote it.
    tran.rollbackTran();
    EXPECT_TRUE(db.areBackupJobsRunningForArchGroup(5, running, nullptr, false, 0, &ids));
    EXPECT_FALSE(running);
    EXPECT_EQ("101", ids) << "no running backup leaves the text alone";
}

TEST_P(StoragePolicyCopyChecks, BackupCheckFailureIsLoggedAndAnswersFalse)
{
    backupJob(101, 4, 1, 1, 5);
    // With the backup table gone, the query fails: the call answers false, sets the flag false
    // even from true, and leaves the caller's text "kept".
    dropTable("JMBkpJobInfo");
    EvLogCapture log;
    bool running = true;
    std::string ids = "kept";
    EXPECT_FALSE(db.areBackupJobsRunningForArchGroup(5, running, nullptr, true, 1, &ids));
    EXPECT_FALSE(running);
    EXPECT_EQ("kept", ids);
    EXPECT_NE(nullptr, findLine(log, "Failed to execute database query "
                                     "KMManageDBForJM::areBackupJobsRunningForStoragePolicy(inArchGroupID=5)"))
        << allLines(log);
}

TEST_P(StoragePolicyCopyChecks, AdminJobsOnAPolicyFollowTheRuleOfItsFlag)
{
    // Policy 10 (plain): copies 11 and 12; copy 12 writes to media copy 21,
    // the default copy of policy 20. Policy 30 is flagged 0x4000 with default
    // copy 31; copy 41 of policy 40 writes to it.
    policy(10, 11);
    // Copy arguments are copy, owning policy, then the media copy it writes to. Policy arguments
    // are policy, default copy, then flags.
    copy(11, 10);
    copy(12, 10, 21);
    policy(20, 21);
    copy(21, 20);
    policy(30, 31, 0x4000 | 1);
    copy(31, 30);
    policy(40, 42);
    copy(41, 40, 31);
    copy(42, 40);

    struct Case {
        const char* name;
        int policy, copy;  // of the one administrative job
        unsigned long asked;
        bool running;
    };
    const Case cases[] = {
        {"plain: a job on the policy itself", 10, 0, 10, true},
        {"plain: a job on a policy whose default copy one of ours writes to", 20, 0, 10, true},
        {"plain: a job elsewhere", 40, 0, 10, false},
        {"flagged: a job on a copy writing to our default copy", 40, 41, 30, true},
        {"flagged: a copy-less job on a policy owning such a copy", 40, 0, 30, true},
        {"flagged: a job on another copy of that policy", 40, 42, 30, false},
        {"flagged: a job on the flagged policy itself does not count", 30, 0, 30, false},
        {"flagged: a job on the flagged policy's own copy does not count", 30, 31, 30, false},
    };
    // Job ids count up from 501, so each case gets a fresh admin job.
    long long jobId = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the stats leaves only the one admin job written in this case to be seen by the
        // check.
        exec("DELETE FROM JMJobStats");
        // Each job has operation type 11 and state 1, on the case's policy and copy (0 names no
        // copy).
        adminJob(++jobId, 11, 1, c.policy, c.copy);
        bool running = !c.running;
        EXPECT_TRUE(db.areAdminJobsRunningForArchGroup(c.asked, running, nullptr));
        EXPECT_EQ(c.running, running);
    }
}

TEST_P(StoragePolicyCopyChecks, AdminCheckFailsOnAMissingPolicyAndOnADatabaseError)
{
    adminJob(101, 11, 1, 10, 0);
    {
        EvLogCapture log;
        bool running = true;
        EXPECT_FALSE(db.areAdminJobsRunningForArchGroup(10, running, nullptr)) << "no archGroup row";
        EXPECT_FALSE(running);
        EXPECT_NE(nullptr, findLine(log, "Failed to execute database query KMManageDBForJM::"
                                         "areAdminJobsRunningForArchGroup for storage policy(inArchGroupID=10)"))
            << allLines(log);
    }
    // Once the policy exists, dropping the admin job table makes the query fail with the second
    // log line.
    policy(10, 11);
    dropTable("JMAdminJobInfoTable");
    EvLogCapture log;
    bool running = true;
    EXPECT_FALSE(db.areAdminJobsRunningForArchGroup(10, running, nullptr));
    EXPECT_FALSE(running);
    EXPECT_NE(nullptr, findLine(log, "Failed to execute database query "
                                     "KMManageDBForJM::areAdminJobsRunningForArchGroup(inArchGroupID=10)"))
        << allLines(log);
}

TEST_P(StoragePolicyCopyChecks, AdminJobsOnACopyByOperationTypeAndState)
{
    // Arguments run job, operation type, state, policy, then copy. Jobs 102 (state 5) and 103
    // (state 14) are the ones the ignore-suspended flag leaves out.
    adminJob(101, 11, 1, 10, 12);
    adminJob(102, 13, 5, 10, 12);
    adminJob(103, 74, 14, 10, 12);
    adminJob(104, 11, 1, 10, 13);  // another copy
    adminJob(105, 11, 1, 10, 0);   // no copy

    struct Case {
        const char* name;
        unsigned long copy;
        bool ignoreSuspended;
        const char* opTypes;
        bool running;
        const char* ids;
    };
    // The operation-type text is a comma list that may carry blanks around items. An empty text
    // means every type.
    const Case cases[] = {
        {"every operation type", 12, false, "", true, "101, 102, 103"},
        {"suspended jobs left out", 12, true, "", true, "101"},
        {"one operation type", 12, false, "13", true, "102"},
        {"a list with blanks", 12, false, " 11 , 74", true, "101, 103"},
        {"a type that does not run", 12, false, "4", false, "as it was"},
        {"only suspended jobs of that type", 12, true, "13,74", false, "as it was"},
        {"copy 0 names no copy", 0, false, "", false, "as it was"},
        {"a copy without jobs", 99, false, "", false, "as it was"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool running = !c.running;
        std::string ids = "as it was";
        EXPECT_TRUE(db.areAdminJobsRunningForArchGroupCopy(0, c.copy, running, nullptr, c.ignoreSuspended, c.opTypes,
                                                           &ids));
        EXPECT_EQ(c.running, running);
        EXPECT_EQ(c.ids, ids);
        // The first argument has no effect.
        running = !c.running;
        EXPECT_TRUE(db.areAdminJobsRunningForArchGroupCopy(12345, c.copy, running, nullptr, c.ignoreSuspended,
                                                           c.opTypes, nullptr));
        EXPECT_EQ(c.running, running);
    }
}

TEST_P(StoragePolicyCopyChecks, CopyCheckTakesTheProceduresAnswerAsItComes)
{
    // Each case replaces the procedure's body. The facade reads its first column as a count and
    // its second as the id text.
    struct Case {
        const char* name;
        const char* body;
        bool result, running;
        const char* ids;
    };
    // A count of 0 answers no job even with ids, and leaves the caller's text. A positive count
    // with NULL ids empties the text. No row at all answers true with no job.
    const Case cases[] = {
        {"a count of 0 with ids answers no job", "SELECT 0, '7, 8'", true, false, "as it was"},
        {"a count without ids empties the caller's text", "SELECT 2, NULL", true, true, ""},
        {"ids as the procedure wrote them", "SELECT 1, '42'", true, true, "42"},
        {"no row answers no job", "SELECT 1, 'x' WHERE 1 = 0", true, false, "as it was"},
        {"a failing body is a failure", "SELECT * FROM NoSuchTable", false, false, "as it was"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installBody("JMAreAdminJobsRunningForArchGroupCopy", "@copyId, @ignoreSuspended, @opTypes", c.body);
        EvLogCapture log;
        bool running = !c.running;
        std::string ids = "as it was";
        // Copy 12, the ignore flag and "11,13" show up in the failure line as
        // inArchGroupCopyID=12, bIgnoreSuspendedJobs=1, opType=11,13.
        EXPECT_EQ(c.result, db.areAdminJobsRunningForArchGroupCopy(0, 12, running, nullptr, true, "11,13", &ids));
        EXPECT_EQ(c.running, running);
        EXPECT_EQ(c.ids, ids);
        if (!c.result) {
            ASSERT_EQ(1u, log.size());
            // find returning 0 means the log line starts with this text; more may follow it.
            EXPECT_EQ(0u, log.records()[0].text.find("Failed to execute database query KMManageDBForJM::"
                                                     "areAdminJobsRunningForArchGroupCopy(inArchGroupCopyID=12, "
                                                     "bIgnoreSuspendedJobs=1, opType=11,13)"))
                << allLines(log);
        }
    }
}

TEST_P(StoragePolicyCopyChecks, AnOperationTypeTextWithAQuoteStaysOneValueAndIsRefused)
{
    adminJob(101, 11, 1, 10, 12);
    // Texts with quotes, statement separators, a non-number or an empty item: each call answers
    // false, clears the flag and leaves the caller's text.
    for (const char* text : {"11' OR '1' = '1", "11); DELETE FROM JMJobInfo; --", "11,x", "11,,13"}) {
        SCOPED_TRACE(text);
        bool running = true;
        std::string ids = "as it was";
        EXPECT_FALSE(db.areAdminJobsRunningForArchGroupCopy(0, 12, running, nullptr, false, text, &ids));
        EXPECT_FALSE(running);
        EXPECT_EQ("as it was", ids);
    }
    // Reading job 101's row with result 0 shows none of the texts above removed it.
    JMJobInfo info(nullptr);
    info.setWhere("jobId = 101");
    EXPECT_EQ(0, getOneRow(&info, false, -1, 0)) << "the job's row is still there";
}

TEST_P(StoragePolicyCopyChecks, TheOperationTypeTextReachesTheProcedureWhole)
{
    // The body echoes its text input back as the id list.
    installBody("JMAreAdminJobsRunningForArchGroupCopy", "@copyId, @ignoreSuspended, @opTypes", "SELECT 1, @opTypes");
    for (const char* text : {"4', '5", "it''s", "x'); DELETE FROM JMJobInfo; --"}) {
        SCOPED_TRACE(text);
        bool running = false;
        std::string ids;
        // Each text, quotes and separators included, comes back equal to what was passed, so it
        // reached the procedure as one value.
        EXPECT_TRUE(db.areAdminJobsRunningForArchGroupCopy(0, 12, running, nullptr, false, text, &ids));
        EXPECT_TRUE(running);
        EXPECT_EQ(text, ids);
    }
}

using kmdb::FaultKind;
using partway::failTableFetchAfter;
using partway::injectedRead;

// The part-way fixture is instantiated here too; the test below uses the partway helpers.
DB_MODES(PolicyConflictPendingReadsFailingPartWay);

// With the list wanted, a failure after the first row keeps the answer and
// the ids read, and says the list is incomplete; before any row it is a
// failed query. Without the list one row is read and nothing can fail later.
TEST_P(PolicyConflictPendingReadsFailingPartWay, BackupsOfAPolicyKeepTheAnswerOnceARowCame)
{
    // Three backups on policy 5 give a whole read of "101, 102, 103". Each case stops it after 0,
    // 1 or 2 rows.
    backupJob(101, 4, 1, 1, 5);
    backupJob(102, 4, 1, 1, 5);
    backupJob(103, 4, 1, 1, 5);
    const struct {
        int rows;
        bool result, running;
        const char* ids;
        std::string line;
    } cases[] = {
        {0, false, false, "as it was",
         "Failed to execute database query KMManageDBForJM::areBackupJobsRunningForStoragePolicy(inArchGroupID=5)"},
        {1, true, true, "101",
         "KMManageDBForJM::areBackupJobsRunningForStoragePolicy(inArchGroupID=5): the list of running jobs is "
         "incomplete, Error = [" + injectedRead("JMBkpJobInfo") + "]"},
        {2, true, true, "101, 102",
         "KMManageDBForJM::areBackupJobsRunningForStoragePolicy(inArchGroupID=5): the list of running jobs is "
         "incomplete, Error = [" + injectedRead("JMBkpJobInfo") + "]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows read");
        EvLogCapture log;
        failTableFetchAfter("JMBkpJobInfo", c.rows);
        // Flag and text start opposite to what each case expects, so an untouched value would
        // fail. With zero rows read, the text stays "as it was".
        bool running = !c.running;
        std::string list = "as it was";
        EXPECT_EQ(c.result, db.areBackupJobsRunningForArchGroup(5, running, nullptr, false, 0, &list));
        EXPECT_EQ(c.running, running);
        EXPECT_EQ(c.ids, list);
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ(c.line, log.records()[0].text);
        // No armed fault left shows the failing fetch was reached in every case.
        EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMBkpJobInfo"));
    }
    // No list: the one-row read ends with its first row.
    failTableFetchAfter("JMBkpJobInfo", 1);
    bool running = false;
    EXPECT_TRUE(db.areBackupJobsRunningForArchGroup(5, running, nullptr, false, 0, nullptr));
    EXPECT_TRUE(running);
    EXPECT_EQ(1, kmdb::armedFaults(FaultKind::Read, "JMBkpJobInfo")) << "no further fetch";
    // Clearing the still-armed fault keeps it from firing in a later test.
    kmdb::clearFaults();
}
