// The last successful backups of a subclient, an instance and a client, the
// last full backup time, the switch between ordinary and snapshot backups,
// and the direct history query of a subclient's last successful job.
#include "support/CompletedBackupsFixture.h"
#include "LastSuccessfulJobSupport.h"

#include "jobmanager/KMManageDBForJM.h"

namespace {

// Fixture of seven completed backups whose start and end times are staggered so queries ordered by
// start and by end pick different jobs.
class LastSuccessfulQueries : public CompletedBackupsTest {
protected:
    void SetUp() override
    {
        CompletedBackupsTest::SetUp();
        // Subclient 1002 (instance 100 of client 11), local zorbit.
        CompletedBackup b = backup(801, 100, 200);  // full
        add(b);
        b = backup(802, 300, 400);                  // incremental, partial
        b.level = 2;
        b.status = 3;
        add(b);
        b = backup(803, 500, 600);                  // incremental, status 14
        b.level = 2;
        b.status = 14;
        add(b);
        b = backup(804, 700, 800);                  // failed snapshot backup
        b.level = 2;
        b.status = 2;
        b.opType = 65;
        add(b);
        b = backup(805, 550, 560);                  // synthetic full, started late, ended early
        b.level = 64;
        b.opType = 14;
        b.attributes = 0x5;
        // 805 starts last of the successful jobs (550) but ends before 803 (600), so start-ordered
        // queries pick 805 and end-ordered ones 803.
        b.targetClientId = 12;
        add(b);
        // Subclient 1004 (client 10): one full of another zorbit, one of 2.
        b = backup(811, 1000, 1100);
        b.appId = 1004;
        b.zorbitId = 3;
        add(b);
        b = backup(812, 900, 950);
        b.appId = 1004;
        add(b);
        // Only 802 gets an uncompressed size, for the size query.
        sql("UPDATE JMBkpStats SET totalUncompBytes = 4096 WHERE jobId = 802");
    }
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, LastSuccessfulQueries, ::testing::Values(1, 0), modeName);

TEST_P(LastSuccessfulQueries, LastSuccessfulBackupJobByStartTime)
{
    long long jobId = -1;
    KMBkpLevel level = static_cast<KMBkpLevel>(-1);
    long start = -1;
    KMJobStatus status = static_cast<KMJobStatus>(-1);
    // Successful starts are 100, 300, 500 and 550; failed 804 does not count, so 805 wins with
    // level 64 and status 1.
    ASSERT_EQ(0, db.getLastSuccessfulBackupJob(1002, 0, &jobId, &level, &start, &status, nullptr));
    EXPECT_EQ(805, jobId) << "newest start wins, zorbit 0 is the local one";
    EXPECT_EQ(64, static_cast<int>(level));
    EXPECT_EQ(550, start);
    EXPECT_EQ(1, static_cast<int>(status));
    // Null outputs are allowed; in zorbit 3 only 811 matches.
    ASSERT_EQ(0, db.getLastSuccessfulBackupJob(1004, 3, &jobId, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(811, jobId);
    jobId = -1;
    // No jobs for 1001: 100 comes back and jobId is not written.
    EXPECT_EQ(100, db.getLastSuccessfulBackupJob(1001, 2, &jobId, &level, &start, &status, nullptr));
    EXPECT_EQ(-1, jobId);
}

TEST_P(LastSuccessfulQueries, GeneralQueryFiltersAndOutputs)
{
    const KMOpType snapshot = static_cast<KMOpType>(65);
    const KMOpType synthFull = static_cast<KMOpType>(14);
    const KMBkpLevel incremental = static_cast<KMBkpLevel>(2);
    const long long mask5 = 0x5, mask0 = 0, mask7 = 0x7;
    struct Case {
        const char* what;
        unsigned long zorbitId;
        const KMOpType* opType;
        const KMBkpLevel* level;
        const long long* attributes;
        const char* extra;
        int rc;
        long long job;
    };
    const Case cases[] = {
        {"no filter: newest end of 1, 3, 14", 2, nullptr, nullptr, nullptr, "", 0, 803},
        {"zorbit 0 matches nothing", 0, nullptr, nullptr, nullptr, "", 100, -1},
        {"level", 2, nullptr, &incremental, nullptr, "", 0, 803},
        {"every mask bit must be set", 2, nullptr, nullptr, &mask5, "", 0, 805},
        {"a mask of 0 holds for every row", 2, nullptr, nullptr, &mask0, "", 0, 803},
        {"a missing bit", 2, nullptr, nullptr, &mask7, "", 100, -1},
        {"operation type", 2, &synthFull, nullptr, nullptr, "", 0, 805},
        {"a failed job never counts", 2, &snapshot, nullptr, nullptr, "", 100, -1},
        {"extra condition built from numbers", 2, nullptr, nullptr, nullptr, "targetClientId=12", 0, 805},
        {"a second statement is refused", 2, nullptr, nullptr, nullptr, "1=1; DELETE FROM JMBkpStats", 1004, -1},
    };
    // Filters combine with the fixed status set 1, 3, 14: mask 5 is found only on 805, mask 7 on
    // no row, op type 14 only on 805, and the only op 65 job failed.
    for (const Case& c : cases) {
        CASE_TRACE(c);
        long long last = -1;
        long start = -1, end = -1;
        JMBkpStats_t row;
        // const_cast only because the method takes non-const filter pointers; the case data stays
        // const.
        EXPECT_EQ(c.rc, db.getLastSuccessfulJobForAppId(9, c.zorbitId, 1002, const_cast<KMOpType*>(c.opType),
                                                        const_cast<KMBkpLevel*>(c.level),
                                                        const_cast<long long*>(c.attributes), nullptr, last, nullptr,
                                                        &start, &end, c.extra, &row));
        EXPECT_EQ(c.job, last);
        if (c.rc == 0) {
            EXPECT_EQ(c.job, row.jobId);
            EXPECT_EQ(row.servStartDate, start);
            EXPECT_EQ(row.servEndDate, end);
        } else {
            EXPECT_EQ(-1, start);
        }
    }
}

TEST_P(LastSuccessfulQueries, GeneralQueryLogLines)
{
    EvLogCapture capture;
    long long last = 0;
    const KMBkpLevel level = static_cast<KMBkpLevel>(128);
    // Level 128 matches nothing, so 100 comes back; the logged where clause shows the appId,
    // zorbit, status set and level filter as built.
    EXPECT_EQ(100, db.getLastSuccessfulJobForAppId(9, 2, 1002, nullptr, const_cast<KMBkpLevel*>(&level), nullptr,
                                                   nullptr, last));
    const EvLogRecord* where = findLine(capture, "KMManageDBForJM::getLastSuccessfulJobForAppId(), Calling with where "
                                                 "clause [appId = 1002 AND zorbitId = 2 and status in (1, 3, 14)AND "
                                                 "bkpLevel = 128 ].");
    ASSERT_NE(nullptr, where) << allLines(capture);
    EXPECT_EQ(5, where->level);
    EXPECT_EQ("Database  ", where->tag);
    EXPECT_TRUE(logged(capture, "KMManageDBForJM::getLastSuccessfulJobForAppId(), No job found for selected criteria."));
}

TEST_P(LastSuccessfulQueries, LastFullBackupTimeFollowsTheAgentsCweValidity)
{
    struct Case {
        const char* what;
        int cwe;           // isCWEjobValid of agent 33
        int status, level, opType;
        int rc;
    };
    const Case cases[] = {
        {"full of status 1", 0, 1, 1, 4, 0},
        {"status 3 without CWE validity", 0, 3, 1, 4, 100},
        {"status 3 with CWE validity", 1, 3, 1, 4, 0},
        {"level 32768 counts as full", 0, 1, 32768, 4, 0},
        {"incremental is no full", 1, 1, 2, 4, 100},
        {"operation 58 never counts", 1, 1, 1, 58, 100},
        {"operation 60 never counts", 1, 1, 64, 60, 100},
    };
    int job = 900;
    // Each case adds one job for 1001 and deletes it after, so the query sees only that job; agent
    // 33's CWE flag decides whether status 3 counts.
    for (const Case& c : cases) {
        CASE_TRACE(c);
        sql("UPDATE App_ovuType SET isCWEjobValid = " + std::to_string(c.cwe) + " WHERE type = 33");
        ++job;
        CompletedBackup b = backup(job, 5000 + job, 6000 + job);
        b.appId = 1001;
        b.status = c.status;
        b.level = c.level;
        b.opType = c.opType;
        add(b);
        long start = -1;
        long long found = -1;
        // Zorbit 0 here, read as the local one; the found start is the job's own 5000 + job.
        EXPECT_EQ(c.rc, db.getLastSuccessfulFullBackupJobTime(1001, 0, &start, &found, nullptr));
        EXPECT_EQ(c.rc == 0 ? job : -1, found);
        EXPECT_EQ(c.rc == 0 ? 5000 + job : -1, start);
        sql("DELETE FROM JMBkpStats WHERE appId = 1001");
    }
}

TEST_P(LastSuccessfulQueries, LastJobOfALevelAndOfTheApplication)
{
    long long last = -1;
    // Level 2 jobs are 802, 803 and 804; failed 804 is newest and is taken.
    EXPECT_TRUE(db.getLastJobForBkpLevel(1, 2, 1002, static_cast<KMBkpLevel>(2), last));
    EXPECT_EQ(804, last) << "the newest of the level, failed or not";
    last = -1;
    // Zorbit 0 gives nothing for this query, and last keeps -1.
    EXPECT_FALSE(db.getLastJobForBkpLevel(1, 0, 1002, static_cast<KMBkpLevel>(2), last));
    EXPECT_EQ(-1, last);

    long long current = 801;
    // With 803 and failed 804 out, the candidates are 801, 802 and 805.
    EXPECT_EQ(0, db.getLastJobForAppId(2, 1002, last, current));
    EXPECT_EQ(805, last) << "status 14 is not in this query's set";
    current = 805;
    EXPECT_EQ(0, db.getLastJobForAppId(2, 1002, last, current));
    EXPECT_EQ(802, last) << "the job to leave out is left out";

    long long size = -1;
    // 803 has no size set, so 0 comes back; once it is deleted 802's 4096 is found; level 4 has no
    // job and size is untouched.
    EXPECT_TRUE(db.getLastSuccessBackupSizeJob(1, 2, 1002, size, static_cast<KMBkpLevel>(2)));
    EXPECT_EQ(0, size) << "803 (status 14) is newer than 802";
    sql("DELETE FROM JMBkpStats WHERE jobId = 803");
    EXPECT_TRUE(db.getLastSuccessBackupSizeJob(1, 2, 1002, size, static_cast<KMBkpLevel>(2)));
    EXPECT_EQ(4096, size);
    size = -1;
    EXPECT_FALSE(db.getLastSuccessBackupSizeJob(1, 2, 1002, size, static_cast<KMBkpLevel>(4)));
    EXPECT_EQ(-1, size);
}

TEST_P(LastSuccessfulQueries, InstanceAndClientIgnoreTheZorbitAndHiddenSubclients)
{
    // Agent type 33 joins group 35, which the instance and client queries require.
    sql("INSERT INTO APP_AppGroupAppType (appGroupId, appTypeId) VALUES (35, 33)");
    CompletedBackup hidden = backup(820, 9000, 9100);  // of an uninstalled subclient
    hidden.appId = 1003;
    add(hidden);
    // 1003 is moved under instance 100 and its job ends last at 9100, yet neither query returns
    // it.
    sql("UPDATE APP_Application SET instance = 100 WHERE id = 1003");
    // Zorbits 0, 2 and 7 give the same answers, so the zorbit plays no part in these queries.
    for (int zorbit : {0, 2, 7}) {
        SCOPED_TRACE(zorbit);
        long long jobId = -1;
        KMBkpLevel level = static_cast<KMBkpLevel>(-1);
        KMOpType opType = static_cast<KMOpType>(-1);
        long start = -1;
        KMJobStatus status = static_cast<KMJobStatus>(-1);
        ASSERT_EQ(0, db.getLastSuccessfulBackupJobForInstance(100, zorbit, &jobId, &level, &opType, &start, &status,
                                                              nullptr));
        EXPECT_EQ(811, jobId) << "newest end of the instance's shown subclients, operations 4, 18, 59";
        EXPECT_EQ(4, static_cast<int>(opType));
        ASSERT_EQ(0, db.getLastSuccessfulBackupJobForClient(11, zorbit, &jobId, &level, &opType, &start, &status));
        EXPECT_EQ(803, jobId) << "805 is a synthetic full, 820 a hidden subclient's";
        EXPECT_EQ(2, static_cast<int>(level));
        EXPECT_EQ(500, start);
        EXPECT_EQ(14, static_cast<int>(status));
    }
    // With no agent types in group 35 the client query finds nothing, returns 100 and leaves jobId
    // alone.
    sql("DELETE FROM APP_AppGroupAppType");
    long long jobId = -1;
    EXPECT_EQ(100, db.getLastSuccessfulBackupJobForClient(11, 2, &jobId, nullptr, nullptr, nullptr, nullptr))
        << "agent types outside group 35 do not count";
    EXPECT_EQ(-1, jobId);
}

TEST_P(LastSuccessfulQueries, OperationTypeSwitches)
{
    struct Case {
        const char* what;
        int current;
        int appId;
        bool changed;
        int lastOpType;
        long long lastJob;
    };
    // 1002's newest backup by start is the failed snapshot 804 (operation 65);
    // 1004's in zorbit 2 is the full 812 (operation 4).
    const Case cases[] = {
        {"ordinary after a failed snapshot", 18, 1002, true, 65, 804},
        {"snapshot after snapshot is no change", 59, 1002, false, 65, 804},
        {"snapshot after ordinary", 59, 1004, true, 4, 812},
        {"ordinary after ordinary", 4, 1004, false, 4, 812},
        {"a synthetic full is never compared", 14, 1002, false, -1, -1},
        {"no previous backup", 4, 1001, false, -1, -1},
    };
    for (const Case& c : cases) {
        CASE_TRACE(c);
        KMOpType last = static_cast<KMOpType>(-1);
        long long lastJob = -1;
        // The call takes the current op type, 1, the subclient and two outputs; when nothing is
        // compared both outputs keep -1.
        EXPECT_EQ(c.changed, db.hasOpTypeChangedSinceLastBackup(static_cast<KMOpType>(c.current), 1,
                                                                static_cast<unsigned long>(c.appId), &last, &lastJob));
        EXPECT_EQ(c.lastOpType, static_cast<int>(last));
        EXPECT_EQ(c.lastJob, lastJob);
    }
}

TEST_P(LastSuccessfulQueries, IndexRestorePhaseAfterASyntheticFull)
{
    // Last successful by end is 803; once 805, a synthetic full, ends last at 10000 the phase is
    // needed.
    EXPECT_FALSE(db.isSnapbackupBCDIndexRestorePhaseNeeded(1, 2, 1002, nullptr)) << "the last one is 803";
    sql("UPDATE JMBkpStats SET servEndDate = 10000 WHERE jobId = 805");
    EXPECT_TRUE(db.isSnapbackupBCDIndexRestorePhaseNeeded(1, 2, 1002, nullptr));

    EvLogCapture capture;
    // 1001 has no backups: the lookup's 100 is logged under the job server tag and the answer is
    // false.
    EXPECT_FALSE(db.isSnapbackupBCDIndexRestorePhaseNeeded(1, 2, 1001, nullptr));
    const EvLogRecord* line =
        findLine(capture, "Error: Failed to get last successful backup job for subclient [1001]. ErrorCode [100].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("JobSvr Obj", line->tag);
    EXPECT_EQ(5, line->level);
}

TEST_P(LastSuccessfulQueries, DatabaseErrors)
{
    // The injected read fault on JMBkpStats makes each query below meet DB_DEADLOCK, showing how
    // each reports a read error.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMBkpStats", DB_DEADLOCK, 100);
    EvLogCapture capture;
    long long last = -1;
    EXPECT_EQ(DB_DEADLOCK, db.getLastSuccessfulJobForAppId(9, 2, 1002, nullptr, nullptr, nullptr, nullptr, last));
    EXPECT_TRUE(logged(capture, "KMManageDBForJM::getLastSuccessfulJobForAppId(), Failed on getOneRow call, Error "
                                "[1025], [" + errorText(DB_DEADLOCK) + "]."))
        << allLines(capture);
    // This query reports the failure only as false, logging the code.
    EXPECT_FALSE(db.getLastJobForBkpLevel(1, 2, 1002, static_cast<KMBkpLevel>(1), last));
    EXPECT_TRUE(logged(capture, "KMManageDBForJM::getLastJobForBkpLevel(), Failed on getOneRow call, Error [1025], [" +
                                    errorText(DB_DEADLOCK) + "]."));
    long long current = 0;
    // These return the code itself, and the outputs keep -1.
    EXPECT_EQ(DB_DEADLOCK, db.getLastJobForAppId(2, 1002, last, current));
    EXPECT_EQ(DB_DEADLOCK, db.getLastSuccessfulBackupJob(1002, 2, &last, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(-1, last);
    KMOpType op = static_cast<KMOpType>(-1);
    // The switch check gives false and leaves the op type output at -1.
    EXPECT_FALSE(db.hasOpTypeChangedSinceLastBackup(static_cast<KMOpType>(4), 1, 1002, &op, &last));
    EXPECT_EQ(-1, static_cast<int>(op));
}

}  // namespace

// The direct history query of a subclient's last successful job. Both
// binding modes: the suite is instantiated in
// last_successful_job_procedure_test.cpp.
TEST_P(LastSuccessfulJob, TheHistoryQueryNarrowsByEachGivenFilter)
{
    KMManageDBForJM db;
    KMBkpLevel incremental = static_cast<KMBkpLevel>(2);
    KMOpType snapshot = static_cast<KMOpType>(59);
    long long attrs = 0x4, attrsEx = 0x20, none = 0;
    struct Case {
        const char* what;
        KMOpType* opType;
        KMBkpLevel* level;
        long long* attributes;
        long long* attributesEx;
        int expected;
    };
    // 606 is newest overall and of level 2; only 602 has attribute bit 0x4 and extended bit 0x20;
    // only 603 is op type 59; a mask of 0 drops the filter.
    const Case cases[] = {
        {"no filter", nullptr, nullptr, nullptr, nullptr, 606},
        {"level", nullptr, &incremental, nullptr, nullptr, 606},
        {"attribute bits", nullptr, nullptr, &attrs, nullptr, 602},
        {"extended attribute bits", nullptr, nullptr, nullptr, &attrsEx, 602},
        {"a mask of 0 is no filter", nullptr, nullptr, &none, &none, 606},
        {"operation type", &snapshot, nullptr, nullptr, nullptr, 603},
    };
    for (const Case& c : cases) {
        long long last = 0;
        // First argument 5, zorbit 2, subclient 1002; the four filter pointers are null or point
        // at the case's value.
        EXPECT_EQ(0, db.getLastSuccessfulJobForAppId(5, 2, 1002, c.opType, c.level, c.attributes, c.attributesEx, last))
            << c.what;
        EXPECT_EQ(c.expected, last) << c.what;
    }
}

TEST_P(LastSuccessfulJob, TheHistoryQueryHandsBackTimesAndTheRow)
{
    KMManageDBForJM db;
    long long last = 0;
    long start = 0, end = 0;
    JMBkpStats_t row;
    EvLogCapture capture;
    // The extra condition is appended to the where clause; start, end and the whole row of 603
    // come back through the out pointers.
    EXPECT_EQ(0, db.getLastSuccessfulJobForAppId(5, 2, 1002, nullptr, nullptr, nullptr, nullptr, last, nullptr, &start,
                                                 &end, "opType = 59", &row));
    EXPECT_EQ(603, last);
    EXPECT_EQ(500, start);
    EXPECT_EQ(600, end);
    EXPECT_EQ(59, row.opType);
    EXPECT_EQ(1002, row.appId);
    EXPECT_TRUE(logged(capture, "KMManageDBForJM::getLastSuccessfulJobForAppId(), Calling with where clause [appId = 1002 "
                                "AND zorbitId = 2 and status in (1, 3, 14)AND opType = 59 ]."))
        << allLines(capture);
}

TEST_P(LastSuccessfulJob, TheHistoryQueryReportsNoneAndErrors)
{
    KMManageDBForJM db;
    long long last = -3;
    EvLogCapture capture;
    // 100 comes back, last keeps -3, and the no-job line is logged at level 5.
    EXPECT_EQ(100, db.getLastSuccessfulJobForAppId(5, 0, 1002, nullptr, nullptr, nullptr, nullptr, last));
    EXPECT_EQ(-3, last) << "zorbit 0 matches no row";
    const EvLogRecord* none =
        findLine(capture, "KMManageDBForJM::getLastSuccessfulJobForAppId(), No job found for selected criteria.");
    ASSERT_NE(nullptr, none) << allLines(capture);
    EXPECT_EQ(5, none->level);

    capture.clear();
    // An unknown column makes the read fail; its code 1001 is returned and logged with its text.
    EXPECT_EQ(1001, db.getLastSuccessfulJobForAppId(5, 2, 1002, nullptr, nullptr, nullptr, nullptr, last, nullptr, nullptr,
                                                    nullptr, "noSuchColumn = 1"));
    EXPECT_EQ(-3, last);
    EXPECT_TRUE(logged(capture, "KMManageDBForJM::getLastSuccessfulJobForAppId(), Failed on getOneRow call, Error [1001], [" +
                                    errorText(1001) + "]."))
        << allLines(capture);
}

TEST_P(LastSuccessfulJob, AnExtraConditionThatIsNoPlainConditionIsRefused)
{
    KMManageDBForJM db;
    // A second statement, a line comment and a block comment are each refused with 1004 before
    // anything runs.
    for (const char* condition : {"1 = 1; DELETE FROM JMBkpStats", "1 = 1 -- rest", "1 = 1 /* rest */"}) {
        long long last = -3;
        EvLogCapture capture;
        EXPECT_EQ(1004, db.getLastSuccessfulJobForAppId(5, 2, 1002, nullptr, nullptr, nullptr, nullptr, last, nullptr,
                                                        nullptr, nullptr, condition))
            << condition;
        EXPECT_EQ(-3, last);
    }
    JMBkpStats stats(nullptr);
    int code = 0;
    // The table still holds its six rows.
    EXPECT_EQ(6, stats.getRowsInTable(&code, false)) << "nothing was deleted";
}
