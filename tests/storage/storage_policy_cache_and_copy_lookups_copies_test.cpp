// The copy lookups of auxiliary-copy and catalogue work: policies fed by a
// copy, application sizes of an attempt, the delayed-catalogue check, the
// skip-catalogue parameters and the job switches.
#include "StoragePolicyFixture.h"

#include "platform/event/EvEvent.h"
#include "platform/task/EvTask.h"

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace storage_policy_cache_and_copy_lookups_copies {

using namespace storagefx;

// The acting job of these lookups: the size test seeds its stats rows under 8001, and the
// delayed-catalogue check must tag its log line with it.
constexpr long long kJob = 8001;

// Each test runs on the fixture's seeded database once per mode; completed() adds the backup rows
// that the catalogue checks read, and db is the object every lookup here goes through.
class CopyLookups : public StoragePolicyTest {
protected:
    // JobSwitchesFromTaskAndJobOptions stores a task option with EvTask::setStoredOption; clearing
    // the store here keeps that option from turning IsGranularArchPrune true in whatever test runs
    // next.
    void TearDown() override
    {
        EvTask::clearStoredOptions();
        StoragePolicyTest::TearDown();
    }
    // A completed backup with its master row.
    void completed(long long jobId, int opType, int status, long long actedOn, int subOpType, int level = 1,
                   int refTime = 0, long long endTime = 0)
    {
        // The id goes in as a 32-bit int, and so does actedOn below: 3000000000 wraps to
        // 3000000000 - 2^32 = -1294967296, and the delayed check for 3000000000 is still expected
        // to match it.
        const std::string job = std::to_string(static_cast<int>(jobId));
        // Both rows are needed: the checks take the sub-type from JMJobStats and the status and
        // acted-on job from JMBkpStats, each under zorbit 2, which is the zorbit the tests pass
        // in.
        exec("INSERT INTO JMJobStats (jobId, zorbitId, opType, subOpType) VALUES (" + job + ", 2, " +
             std::to_string(opType) + ", " + std::to_string(subOpType) + ")");
        exec("INSERT INTO JMBkpStats (jobId, zorbitId, appId, opType, status, jobIdActedOn, bkpLevel, "
             "jobReferenceTime, servEndDate, failureReason) VALUES (" + job + ", 2, 1001, " + std::to_string(opType) +
             ", " + std::to_string(status) + ", " + std::to_string(static_cast<int>(actedOn)) + ", " +
             std::to_string(level) + ", " + std::to_string(refTime) + ", " + std::to_string(endTime) + ", '')");
    }
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, CopyLookups, ::testing::Values(1, 0), modeName);

TEST_P(CopyLookups, PoliciesFedByACopyAreJoinedAfterWhatTheCallerHad)
{
    struct Case {
        const char* before;
        int policy;
        int copy;
        const char* after;
    };
    const Case cases[] = {
        {"", 3, 12, "Tape, Vault"},         // copy 12 writes to copy 15, the default copy of 9 and 10
        {"x: ", 3, 0, "x: Tape, Vault"},    // any copy of policy 3 (12 and 13 both feed 15)
        {"kept", 3, 14, "kept"},            // copy 14 feeds copy 12, no policy's default copy
        {"ab", 5, 0, "ab"},                 // no copy of policy 5 has a media copy
        {"", 3, 15, ""},                    // copy 15 is not policy 3's
    };
    // names starts as the caller's text, so an expected value such as "x: Tape, Vault" shows the
    // found names appended after that text rather than replacing it.
    for (const Case& c : cases) {
        std::string names = c.before;
        // The call answers true even when no policy is found ("kept", "ab", ""), because finding
        // nothing is not a failure.
        EXPECT_TRUE(db.getGACPnameforauxjob(names, c.policy, c.copy)) << c.policy << "/" << c.copy;
        EXPECT_EQ(c.after, names) << c.policy << "/" << c.copy;
    }
}

TEST_P(CopyLookups, PoliciesFedByACopyFailLoggedKeepingTheText)
{
    // With the copy table gone the lookup cannot open its cursor; it must answer false, keep the
    // caller's text and log exactly one line.
    exec("DROP TABLE archGroupCopy");
    EvLogCapture capture;
    std::string names = "before";
    EXPECT_FALSE(db.getGACPnameforauxjob(names, 3, 12));
    EXPECT_EQ("before", names);
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    const EvLogRecord& line = capture.records()[0];
    EXPECT_EQ("KMManageDBForJM::getGACPnameforauxjob()", line.tag);
    // The call takes no job, so its log line carries job id 0.
    EXPECT_EQ(0, line.jobId);
    // rfind(prefix, 0) == 0 is a starts-with test; the database's error text after the bracket is
    // not fixed.
    EXPECT_EQ(0u, line.text.rfind("Database error encountered when opening cursor [ArchGroupTable], Error = [", 0))
        << line.text;
}

TEST_P(CopyLookups, AuxiliaryCopySizesComeFromTheProcedure)
{
    // The rows the size procedure reads: job 8001's master and info rows, a job size of 1000
    // bytes, and attempt 2 started at 77 with 300 bytes.
    exec("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (8001, 2)");
    exec("INSERT INTO JMJobInfo (jobId, zorbitId, opType) VALUES (8001, 2, 13)");
    exec("INSERT INTO JMAdminJobInfoTable (jobId, zorbitId, opType, uncompBytes) VALUES (8001, 2, 13, 1000)");
    exec("INSERT INTO JMAdminJobAttemptInfoTable (jobId, attemptNum, phaseNum, startTime, uncompBytes, "
         "zorbitId) VALUES (8001, 2, 1, 77, 300, 2)");
    struct Case {
        long long job;
        long long attemptIn;
        int result;
        long long attemptOut;
        long long jobOut;
    };
    // Worked: the job size is the job's 1000 bytes plus the attempt size, so a caller who gives
    // 250 gets 1000 + 250 = 1250, and a caller who gives 0 gets the recorded 300 and 1000 + 300 =
    // 1300.
    const Case cases[] = {
        {kJob, 250, 0, 250, 1250},  // the caller's attempt size counts
        {kJob, 0, 0, 300, 1300},    // none given: the attempt's recorded size
        {8002, 250, 1, 250, -1},    // no live row: the procedure's own answer, sizes untouched
    };
    for (const Case& c : cases) {
        long long attempt = c.attemptIn;
        long long jobSize = -1;
        EXPECT_EQ(c.result, db.getAuxAppSize(c.job, 2, 77, attempt, jobSize)) << c.job << "/" << c.attemptIn;
        EXPECT_EQ(c.attemptOut, attempt) << c.job << "/" << c.attemptIn;
        EXPECT_EQ(c.jobOut, jobSize) << c.job << "/" << c.attemptIn;
    }
}

TEST_P(CopyLookups, AuxiliaryCopySizesWithoutARowOrOnAnErrorAreLoggedAndUntouched)
{
    EvLogCapture capture;
    long long attempt = 250;
    long long jobSize = -1;
    // A stand-in body that answers with no row.
    exec("UPDATE KMDBProcedure SET body = 'RETURN' WHERE name = 'archAuxCopyJobAppSizeCalc'");
    // A body that yields no row makes getAuxAppSize answer 100 and log the attempt start and size
    // it was asked about.
    EXPECT_EQ(100, db.getAuxAppSize(kJob, 2, 77, attempt, jobSize));
    EXPECT_TRUE(logged(capture, "KMManageDBForJM::getAuxAppSize(), returned no rows for attemptStart[77], "
                                "attemptAppSize[250]"))
        << allLines(capture);

    // A fresh database, so this second failure comes from the dropped table rather than from the
    // body replaced above.
    openFresh();
    exec("DROP TABLE JMAdminJobInfoTable");
    capture.clear();
    const int rc = db.getAuxAppSize(kJob, 2, 77, attempt, jobSize);
    // The exact code from a missing table is not fixed; it must be neither success nor the no-row
    // 100, the log line must carry it, and both outputs keep the values they came in with.
    EXPECT_NE(0, rc);
    EXPECT_NE(100, rc);
    EXPECT_EQ(250, attempt);
    EXPECT_EQ(-1, jobSize);
    EXPECT_TRUE(anyLineHas(capture, "KMManageDBForJM::getAuxAppSize(), Failed on getOneRow call, Error [" +
                                        std::to_string(rc) + "], ["))
        << allLines(capture);
}

TEST_P(CopyLookups, DelayedCatalogueNeedsASuccessfulJobOfSubTypeNinetySix)
{
    // Arguments are job, opType, status, acted-on job and sub-type. Jobs 501 to 505 each act on a
    // different job, so each case below isolates one condition.
    completed(501, 4, 1, 400, 96);
    completed(502, 4, 2, 401, 96);          // failed
    completed(503, 4, 14, 402, 96);         // 14 counts as successful
    completed(504, 4, 1, 403, 12);          // another sub-type
    // Status 3 also counts as successful, and this row also tests an acted-on id too wide for an
    // int.
    completed(505, 4, 3, 3000000000LL, 96);  // acted on a job past 2^31
    EvLogCapture capture;
    struct Case {
        long long job;
        bool delayed;
    };
    // Nothing acts on 404, so it is not delayed.
    const Case cases[] = {{400, true}, {401, false}, {402, true}, {403, false}, {404, false}, {3000000000LL, true}};
    for (const Case& c : cases)
        EXPECT_EQ(c.delayed, db.isJobDelayedCatalogued(kJob, c.job, 2)) << c.job;
    // Only the positive answer for 400 is examined: it is logged at level 5 under the acting job,
    // not under the job checked.
    const EvLogRecord* line = findLine(capture, "Job [400] has been delayed catalogued.");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ(5, line->level);
    EXPECT_EQ(kJob, line->jobId);
}

TEST_P(CopyLookups, DelayedCatalogueCheckFailureIsLogged)
{
    // Without JMJobStats the check answers false, the same as not delayed; only the log line with
    // its code tells the two apart.
    exec("DROP TABLE JMJobStats");
    EvLogCapture capture;
    EXPECT_FALSE(db.isJobDelayedCatalogued(kJob, 400, 2));
    EXPECT_TRUE(anyLineHas(capture, "Failed to check if job [400] is catalogued or not. Error [1001-")) << allLines(capture);
}

TEST_P(CopyLookups, SkipCatalogueParametersOfTheSnapshotTheJobActedOn)
{
    // Job 590 is the snapshot: opType 59, level 2, reference time 1234, end time 5000. Job 600
    // acts on it, and 610 acts on job 0.
    completed(590, 59, 1, 0, 0, 2, 1234, 5000);
    completed(600, 4, 1, 590, 0);
    completed(610, 4, 1, 0, 0);  // acted on nothing
    long long snapJob = -1;
    int refTime = -1;
    KMBkpLevel snapLevel = level(-1);
    int endTime = -1;
    int valid = -1;
    const SnapJobQueryType query = static_cast<SnapJobQueryType>(1);
    // Every value comes from 590's row, reached through 600's acted-on id, and valid is set to 1.
    EXPECT_TRUE(db.getSkipCatalogParams(600, 0, level(1), query, snapJob, refTime, snapLevel, 2, &endTime, &valid));
    EXPECT_EQ(590, snapJob);
    EXPECT_EQ(1234, refTime);
    EXPECT_EQ(2, static_cast<int>(snapLevel));
    EXPECT_EQ(5000, endTime);
    EXPECT_EQ(1, valid);

    // Without the optional outputs; then a job with no snapshot leaves all.
    snapJob = -1;
    // The end-time and valid pointers are left out here, and the lookup must still succeed.
    EXPECT_TRUE(db.getSkipCatalogParams(600, 0, level(1), query, snapJob, refTime, snapLevel, 2));
    EXPECT_EQ(590, snapJob);
    EvLogCapture capture;
    snapJob = -1;
    refTime = -1;
    endTime = -1;
    // A job acting on nothing is a plain miss: false, outputs untouched and nothing logged.
    EXPECT_FALSE(db.getSkipCatalogParams(610, 0, level(1), query, snapJob, refTime, snapLevel, 2, &endTime, &valid));
    EXPECT_EQ(-1, snapJob);
    EXPECT_EQ(-1, refTime);
    EXPECT_EQ(-1, endTime);
    EXPECT_TRUE(capture.empty()) << allLines(capture);

    // With JMBkpStats gone the failure is logged with the query type, and snapJob still holds the
    // -1 set above.
    exec("DROP TABLE JMBkpStats");
    EXPECT_FALSE(db.getSkipCatalogParams(600, 0, level(1), query, snapJob, refTime, snapLevel, 2));
    EXPECT_TRUE(anyLineHas(capture, "Failed to get skip catalog params job with query type [1]. Error [")) << allLines(capture);
    EXPECT_EQ(-1, snapJob);
}

TEST_P(CopyLookups, JobSwitchesFromTaskAndJobOptions)
{
    exec("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (8001, 2), (8002, 2), (8003, 2)");
    EvLogCapture capture;
    // With no stored task option the granular-prune check answers false and logs that it could not
    // read the option.
    EXPECT_FALSE(db.IsGranularArchPrune(kJob));
    EXPECT_TRUE(logged(capture, "Failed to check DATAAGINGOPTION_IS_GRANULAR option.")) << allLines(capture);
    // Once this option is stored for kJob with value 1 the check turns true; TearDown clears the
    // store again.
    EvTask::setStoredOption(kJob, 0, 1157719732ULL, 1);
    EXPECT_TRUE(db.IsGranularArchPrune(kJob));

    ASSERT_TRUE(db.insertJobOptions(2, 8002, 43, "LREP seeding", 1, nullptr, false));
    ASSERT_TRUE(db.insertJobOptions(2, 8002, 56, "skip aux table", 5, nullptr, false));
    ASSERT_TRUE(db.insertJobOptions(2, 8003, 56, "skip aux table", -1, nullptr, false));
    struct Case {
        long long job;
        bool seeding;
        bool updateAux;
    };
    // kJob has no options, so it reads as not seeding and as updating the aux table. Value 5 of
    // attribute 56 turns the update off for 8002, while -1 on 8003 leaves it on, as if unset.
    const Case cases[] = {{kJob, false, true}, {8002, true, false}, {8003, false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.seeding, db.isLREPOfflineDataSeedingBackup(c.job, 2)) << c.job;
        EXPECT_EQ(c.updateAux, db.ShouldUpdateAuxCopyTable(c.job, 0)) << c.job;
    }
}

}  // namespace storage_policy_cache_and_copy_lookups_copies
}  // namespace
