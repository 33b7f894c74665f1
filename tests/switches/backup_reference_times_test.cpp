// Backup reference times, the last job of each level, the first turbo job and
// the removal of reference times after the current job.
#include "support/HistoryFixture.h"

#include "Db/Proc/JMPreviousSucessfullJobInfo.h"
#include "Db/Tbl/APP_SubClientProp.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "objmodel/ConfigProps.h"

#include <ctime>
#include <vector>

namespace {

using kmobj::PropOwner;
namespace prop = kmobj::prop;

constexpr int kBit20 = 1048576, kBit22 = 4194304, kBit23 = 8388608, kBit24 = 16777216;

// Fixture helpers that name and read a subclient's number properties; each property name is a
// fixed prefix followed by a decimal type or level, so the tests can address one row per type.
class ReferenceTimes : public HistoryTest {
protected:
    // The subclient's current number property, or -1 when it has none.
    static long long number(unsigned long subclientId, const std::string& name)
    {
        // getProp returns 0 on success; any other code becomes -1, so a caller cannot tell a
        // missing property from a stored -1, and the tests use -1 to mean "absent or removed".
        long long value = 0;
        return kmobj::getProp(PropOwner::Subclient, subclientId, name, value, nullptr) == 0 ? value : -1;
    }
    static void setNumber(unsigned long subclientId, const std::string& name, long long value)
    {
        // In a void helper a failing ASSERT returns only from the helper; the failure is still
        // recorded, but the calling test keeps running.
        ASSERT_EQ(0, kmobj::setProp(PropOwner::Subclient, subclientId, name, value, nullptr)) << name;
    }
    // For example, type 2 gives the kBackupRefTime prefix followed by "2".
    static std::string refTime(int type) { return prop::kBackupRefTime + std::to_string(type); }
    static std::string jobId(int level, bool snapshot = false)
    {
        // Snapshot jobs use a separate prefix, so a snapshot id and a regular id of the same level
        // are separate properties and never overwrite each other.
        return (snapshot ? prop::kLastSnapBackupJobId : prop::kLastBackupJobId) + std::to_string(level);
    }
    // The marker's value is the reason code that checkAndResetRefTime logs and keeps as the change
    // reason when it removes that type's time.
    static std::string marker(int type) { return prop::kRemoveBackupTimeAfterJob + std::to_string(type); }

    // The reference-time types of subclient 1002's current rows, in the order written.
    static std::vector<int> refTimesInOrder()
    {
        std::vector<int> types;
        APP_SubClientProp p(nullptr);
        // setWhere formats its text like printf, so each %% becomes a literal % wildcard. Rows
        // ending in "Reason" are excluded because the change-reason property shares the same
        // prefix, and modified = 0 keeps only current rows.
        p.setWhere("componentNameId = 1002 AND modified = 0 AND attrName LIKE 'Backup Reference Time %%' AND attrName "
                   "NOT LIKE '%%Reason'");
        // Ordering by id yields the rows in the order they were inserted, which is what lets the
        // tests check that partner types are written before the requested type.
        p.setOrderBy("id");
        int state = 0;
        // getNextRow returns 0 for each row and advances the cursor kept in state; any other code
        // ends the loop, including the end of the result set.
        while (getNextRow(&p, &state, -1, 0) == 0)
            types.push_back(std::stoi(std::string(p.getDataPtr()->attrName).substr(22)));
        return types;
    }
};
// Every test runs twice, once with parameter 1 and once with 0, and modeName names the two runs.
INSTANTIATE_TEST_SUITE_P(Modes, ReferenceTimes, ::testing::Values(1, 0), modeName);

TEST_P(ReferenceTimes, RecordingATypeWritesItsPartners)
{
    struct Case {
        const char* what;
        int type;
        bool fullOnly;
        std::vector<int> written;
    };
    // The written lists give the row order. A full without fullOnly writes the incremental time
    // (2) before the full (1). Bit 20 also writes bit 22, and bit 23 also writes bit 24, but never
    // the other way round. Any type not listed here, for example 4, is stored as the incremental
    // time.
    const Case cases[] = {
        {"a full sets the incremental time first", 1, false, {2, 1}},
        {"a full alone", 1, true, {1}},
        {"bit 20 with bit 22", kBit20, false, {kBit20, kBit22}},
        {"bit 22 alone", kBit22, false, {kBit22}},
        {"bit 23 with bit 24", kBit23, false, {kBit23, kBit24}},
        {"bit 24 alone", kBit24, false, {kBit24}},
        {"an incremental", 2, false, {2}},
        {"any other type is the incremental time", 4, false, {2}},
    };
    JMAppMgr app;
    for (const Case& c : cases) {
        // Emptying the table lets refTimesInOrder see only the rows this case wrote.
        sql("DELETE FROM APP_SubClientProp");
        EXPECT_TRUE(app.updateBkpRefTime("2:1002", c.type, 1700000000, c.fullOnly)) << c.what;
        EXPECT_EQ(c.written, refTimesInOrder()) << c.what;
        // Every partner row carries the same timestamp as the requested type.
        for (int type : c.written)
            EXPECT_EQ(1700000000, number(1002, refTime(type))) << c.what;
    }
    // An application number whose id has no application fails, and so does a string that does not
    // parse as an application number.
    EXPECT_FALSE(app.updateBkpRefTime("2:9999", 1, 5, false)) << "no such application";
    EXPECT_FALSE(app.updateBkpRefTime("not a number", 1, 5, false));
}

TEST_P(ReferenceTimes, ReadingATimeNeedsOneThatWasSet)
{
    JMAppMgr app;
    // fullOnly keeps this call from also writing the incremental time, so the incremental can be
    // given its own later value of 1700000500.
    ASSERT_TRUE(app.updateBkpRefTime("2:1002", 1, 1700000000, true));
    ASSERT_TRUE(app.updateBkpRefTime("2:1002", 2, 1700000500, false));
    // The turbo full time is written directly as a property, because nothing in these tests
    // records turbo times through JMAppMgr.
    setNumber(1002, std::string(prop::kTurboRefTime) + "1", 1600000000);
    struct Case {
        const char* what;
        const char* appNumber;
        int type;
        bool turbo;
        bool ok;
        long time;
    };
    // Type 4 (differential) reads the full time, both for normal and for turbo times. On failure
    // the output keeps its starting value of -1. Subclient 1003 exists but has no subclient
    // object, so its turbo read fails.
    const Case cases[] = {
        {"full", "2:1002", 1, false, true, 1700000000},
        {"a differential reads the full", "2:1002", 4, false, true, 1700000000},
        {"incremental", "2:1002", 2, false, true, 1700000500},
        {"never set", "2:1002", kBit20, false, false, -1},
        {"turbo full", "2:1002", 1, true, true, 1600000000},
        {"turbo differential reads the full", "2:1002", 4, true, true, 1600000000},
        {"turbo never set", "2:1002", 2, true, false, -1},
        {"no such application", "2:9999", 1, false, false, -1},
        {"an application without a subclient object, turbo", "2:1003", 1, true, false, -1},
    };
    for (const Case& c : cases) {
        long time = -1;
        EXPECT_EQ(c.ok, app.getBkpRefTime(c.appNumber, c.type, &time, c.turbo)) << c.what;
        EXPECT_EQ(c.time, time) << c.what;
    }
}

TEST_P(ReferenceTimes, TheChangeReasonIsKept)
{
    JMAppMgr app;
    int reason = -1;
    // A reason that was never set reads as 0, and the call still succeeds.
    EXPECT_TRUE(app.getBkpRefTimeChangeReason("2:1002", &reason));
    EXPECT_EQ(0, reason) << "never set";
    EXPECT_TRUE(app.setBkpRefTimeChangeReason("2:1002", 17));
    EXPECT_TRUE(app.getBkpRefTimeChangeReason("2:1002", &reason));
    EXPECT_EQ(17, reason);
    EXPECT_FALSE(app.setBkpRefTimeChangeReason("2:9999", 3));
    reason = -1;
    EXPECT_FALSE(app.getBkpRefTimeChangeReason("2:9999", &reason));
}

TEST_P(ReferenceTimes, TheLastJobOfEachLevel)
{
    JMAppMgr app;
    // Operation type 4 is used for plain backups and 59 for snapshots. Their ids go into separate
    // property sets, as the checks below show.
    const KMOpType backup = static_cast<KMOpType>(4), snapshot = static_cast<KMOpType>(59);
    EXPECT_TRUE(app.updateLastJobId("2:1002", 2, 801, backup, 2, false));
    EXPECT_EQ(801, number(1002, jobId(2)));
    // Level 4 is stored under the level 2 property, so a differential replaces the last
    // incremental.
    EXPECT_TRUE(app.updateLastJobId("2:1002", 4, 802, backup, 2, false)) << "a differential counts as incremental";
    EXPECT_EQ(802, number(1002, jobId(2)));
    EXPECT_EQ(-1, number(1002, jobId(1))) << "an incremental clears nothing";

    // Level 128 stores the current last incremental (802) under the level 64 property. It does not
    // store its own id 803.
    EXPECT_TRUE(app.updateLastJobId("2:1002", 128, 803, backup, 2, false));
    EXPECT_EQ(802, number(1002, jobId(64))) << "a synthetic full records the last incremental";

    EXPECT_TRUE(app.updateLastJobId("2:1002", 2, 804, snapshot, 2, false));
    EXPECT_EQ(804, number(1002, jobId(2, true))) << "snapshot ids are kept apart";
    EXPECT_EQ(802, number(1002, jobId(2)));

    // A full removes the incremental and the synthetic-full properties of the same set. The
    // snapshot set keeps its values.
    EXPECT_TRUE(app.updateLastJobId("2:1002", 1, 805, backup, 2, false));
    EXPECT_EQ(805, number(1002, jobId(1)));
    EXPECT_EQ(-1, number(1002, jobId(2))) << "a full clears the incremental";
    EXPECT_EQ(-1, number(1002, jobId(64))) << "and the synthetic full";
    EXPECT_EQ(804, number(1002, jobId(2, true))) << "but not the snapshot set";

    // Only the low 32 bits of the id are stored: 0x100000000 + 806 is recorded as 806.
    EXPECT_TRUE(app.updateLastJobId("2:1002", 1, 0x100000000LL + 806, backup, 2, false));
    EXPECT_EQ(806, number(1002, jobId(1))) << "the job id as the job tables hold it";

    EvLogCapture capture;
    // The failure is logged under the method's name as its tag and carries the job id it was
    // given.
    EXPECT_FALSE(app.updateLastJobId("2:9999", 1, 807, backup, 2, false));
    const EvLogRecord* line = findLine(capture, "Unable to fetch ApplicationId from appNumber[2:9999]");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("updateLastJobId", line->tag);
    EXPECT_EQ(807, line->jobId);
}

TEST_P(ReferenceTimes, ASyntheticFullOfThePreviousCycleRecordsItsIncremental)
{
    // History for three jobs: an incremental in cycle 1, a synthetic full in cycle 2, and a
    // synthetic full in cycle 1.
    CompletedBackup b = backup(811, 100, 200);  // incremental of cycle 1
    b.level = 2;
    b.cycle = 1;
    ASSERT_EQ(0, b.insert());
    b = backup(812, 300, 400);  // the synthetic full, cycle 2
    b.level = 64;
    b.cycle = 2;
    ASSERT_EQ(0, b.insert());
    b = backup(813, 500, 600);  // synthetic full of cycle 1: nothing before it
    b.level = 64;
    b.cycle = 1;
    ASSERT_EQ(0, b.insert());

    JMAppMgr app;
    const KMOpType backupOp = static_cast<KMOpType>(4);
    // With the final argument true, the level 64 value comes from job history. For job 812 in
    // cycle 2, it is the last successful incremental of cycle 1, which is 811.
    EXPECT_TRUE(app.updateLastJobId("2:1002", 64, 812, backupOp, 2, true));
    EXPECT_EQ(811, number(1002, jobId(64)));
    // Job 813 is in cycle 1, and no cycle before it holds an incremental, so 0 is stored rather
    // than leaving the property out.
    EXPECT_TRUE(app.updateLastJobId("2:1002", 64, 813, backupOp, 0, true));
    EXPECT_EQ(0, number(1002, jobId(64))) << "no incremental in the previous cycle records 0";

    EvLogCapture capture;
    // Job 899 has no row in the history, so the lookup fails, the call returns false and the
    // failure is logged.
    EXPECT_FALSE(app.updateLastJobId("2:1002", 64, 899, backupOp, 2, true)) << "a job without history";
    EXPECT_TRUE(logged(capture, "Unable to fetch last successful incr job in prev cycle")) << allLines(capture);
}

TEST_P(ReferenceTimes, ThePreviousJobsOfEachLevelFromTheProcedure)
{
    struct Job {
        int id, level, status, opType;
        long long end;
    };
    // Job fields: id, level, status, operation type and end time. Statuses 1, 3 and 14 all count
    // as successful here; status 2 does not. Job 826 counts as the synthetic full for every
    // filter, even though its operation type is 14.
    const Job jobs[] = {
        {821, 1, 1, 4, 100},   {822, 1, 1, 4, 300},  {823, 1, 2, 4, 900},   // the failed full never counts
        {824, 2, 3, 4, 400},   {825, 4, 14, 4, 500}, {826, 64, 1, 14, 600}, // synthetic full of another opType
        {827, 128, 1, 4, 550}, {828, 1, 1, 59, 700},
    };
    for (const Job& j : jobs) {
        CompletedBackup b = backup(j.id, j.end - 10, j.end);
        b.level = j.level;
        b.status = j.status;
        b.opType = j.opType;
        ASSERT_EQ(0, b.insert());
    }
    struct Case {
        const char* what;
        int appId, opType, level;
        long long full, incr, synth;
    };
    // Operation type 0 means any operation type. With it the latest full is snapshot job 828 (end
    // 700), not 822 (end 300). Level 4 reads the differential 825; levels 1 and 2 read the
    // incremental 824. Filtering on type 59 leaves no incremental, which reads 0. A subclient with
    // no jobs still returns one row, all zeros.
    const Case cases[] = {
        {"any operation type, incremental", 1002, 0, 2, 828, 824, 826},
        {"backups only", 1002, 4, 2, 822, 824, 826},
        {"a differential", 1002, 4, 4, 822, 825, 826},
        {"other levels read the incremental", 1002, 4, 1, 822, 824, 826},
        {"snapshot backups", 1002, 59, 2, 828, 0, 826},
        {"a subclient without jobs", 1001, 0, 2, 0, 0, 0},
    };
    JMAppMgr app;
    for (const Case& c : cases) {
        JMPreviousSucessfullJobInfo proc(nullptr);
        proc.setValues(c.appId, c.opType, c.level);
        // The stored procedure is called directly first. The same expectations are then checked
        // through getPrevBkpLvlJobInfo, which must return exactly what the procedure returned.
        ASSERT_EQ(0, getOneRow(&proc, false, -1, 0)) << c.what;
        EXPECT_EQ(c.full, proc.getDataPtr()->fullJobId) << c.what;
        EXPECT_EQ(c.incr, proc.getDataPtr()->incrJobId) << c.what;
        EXPECT_EQ(c.synth, proc.getDataPtr()->synthFullJobId) << c.what;

        PrevBkpLvlJobs prev;
        // Setting -1 beforehand proves that the method writes fullJobId even when the answer is 0.
        prev.fullJobId = -1;
        EXPECT_TRUE(app.getPrevBkpLvlJobInfo(5, c.appId, prev, static_cast<KMOpType>(c.opType),
                                             static_cast<KMBkpLevel>(c.level)))
            << c.what;
        EXPECT_EQ(c.full, prev.fullJobId) << c.what;
        EXPECT_EQ(c.incr, prev.incrJobId) << c.what;
        EXPECT_EQ(c.synth, prev.synthFullJobId) << c.what;
    }

    // Removing the procedure's registration makes the call fail with code 1001. The log line
    // spells the procedure's name differently from the class name.
    sql("DELETE FROM KMDBProcedure WHERE name = 'JMPreviousSucessfullJobInfo'");
    PrevBkpLvlJobs prev;
    EvLogCapture capture;
    EXPECT_FALSE(app.getPrevBkpLvlJobInfo(5, 1002, prev, static_cast<KMOpType>(4), static_cast<KMBkpLevel>(2)));
    const EvLogRecord* line =
        findLine(capture, "Failed in executing JMPreviousSuccessfulJobInfo stored proc, Error = [" + errorText(1001) + "].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("getPrevBkpLvlJobInfo", line->tag);
}

TEST_P(ReferenceTimes, TheArchiveReferenceTimeOfAFileSystemAgent)
{
    // Client 11's agent 33 has archiving enabled since 1650000000; client 10's is off.
    sql("INSERT INTO APP_OVUName (id, clientId, appTypeId) VALUES (1, 11, 33), (2, 10, 33)");
    // The archive time is the created time of a current 'Enable Archive' row whose value is '1'.
    sql("INSERT INTO APP_OVUProp (id, componentNameId, attrName, attrType, attrVal, created, modified) VALUES "
        "(1, 1, 'Enable Archive', 1, '1', 1650000000, 0), (2, 2, 'Enable Archive', 1, '0', 1640000000, 0)");
    JMAppMgr app;
    struct Case {
        const char* what;
        unsigned long clientId;
        int rc;
        long time;
    };
    // A disabled agent and a client with no property both return 0 with a time of 0. Only the
    // enabled client gets a nonzero time.
    const Case cases[] = {
        {"enabled", 11, 0, 1650000000},
        {"disabled", 10, 0, 0},
        {"no property", 12, 0, 0},
    };
    for (const Case& c : cases) {
        long time = -1;
        EXPECT_EQ(c.rc, app.getFSEnableArchiveRefTime(c.clientId, static_cast<KMAppType>(33), time)) << c.what;
        EXPECT_EQ(c.time, time) << c.what;
    }
}

TEST_P(ReferenceTimes, TheFirstTurboJob)
{
    JMAppMgr app;
    const std::string first = prop::kFirstTurboJobId;
    // The first turbo job is written only while none is recorded; force overwrites whatever is
    // there.
    EXPECT_TRUE(app.updateJobIdForTurbo(831, 1002, false));
    EXPECT_EQ(831, number(1002, first));
    EXPECT_TRUE(app.updateJobIdForTurbo(832, 1002, false)) << "an existing first job stays";
    EXPECT_EQ(831, number(1002, first));
    EXPECT_TRUE(app.updateJobIdForTurbo(833, 1002, true));
    EXPECT_EQ(833, number(1002, first)) << "force replaces it";

    // A missing subclient and a subclient without an object both fail and log the same line. The
    // tag is "JobSvr Obj" rather than the method name, and the line carries the job id passed in.
    for (unsigned long subclient : {9999ul, 1003ul}) {  // no such subclient; no subclient object
        EvLogCapture capture;
        EXPECT_FALSE(app.updateJobIdForTurbo(834, subclient, true)) << subclient;
        const EvLogRecord* line = findLine(capture, "Failed to check and update first jobID for turbo.");
        ASSERT_NE(nullptr, line) << allLines(capture);
        EXPECT_EQ("JobSvr Obj", line->tag);
        EXPECT_EQ(834, line->jobId);
    }
}

TEST_P(ReferenceTimes, AReferenceCopyCountsOnceItProgressed)
{
    // Rows: job id, Zorbit id, temporary reference time and flag. Of the four rows, only 841 and
    // 844 are expected to count: 842 has a zero temporary time and 843 has flag 3.
    sql("INSERT INTO JMReferenceCopy (refAppId, refJobId, zorbitId, tempRefTime, flag) VALUES "
        "(1002, 841, 2, 100, 5), (1002, 842, 2, 0, 5), (1002, 843, 2, 100, 3), (1002, 844, 2, 100, 6)");
    struct Case {
        unsigned long appId;
        long long jobId;
        unsigned long zorbit;
        bool copied;
    };
    // A row counts only when the application, job and Zorbit id all match. The job id is compared
    // on its low 32 bits, so 0x100000000 + 841 matches row 841.
    const Case cases[] = {
        {1002, 841, 2, true},  {1002, 842, 2, false}, {1002, 843, 2, false},
        {1002, 844, 2, true},  {1002, 844, 3, false}, {1001, 841, 2, false},
        {1002, 0x100000000LL + 841, 2, true},  // the job id's low 32 bits
    };
    JMAppMgr app;
    for (const Case& c : cases)
        EXPECT_EQ(c.copied, app.isAtleastOneSCRefCopied(c.appId, c.jobId, c.zorbit)) << c.jobId << "/" << c.zorbit;

    // With the table gone the call returns false and logs exactly one line under its own name; the
    // error text after the prefix is not checked.
    sql("DROP TABLE JMReferenceCopy");
    EvLogCapture capture;
    EXPECT_FALSE(app.isAtleastOneSCRefCopied(1002, 841, 2));
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("isAtleastOneSCRefCopied", capture.records()[0].tag);
    EXPECT_EQ(0u, capture.records()[0].text.rfind("Database error encountered when opening proc [JMReferenceCopy], Error = [", 0));
}

TEST_P(ReferenceTimes, TheLastBackupStartTimeIsNow)
{
    JMAppMgr app;
    // The clock the time is taken from: time() reads a coarser one, which
    // can still be in the second before.
    auto seconds = [] {
        using namespace std::chrono;
        return static_cast<long long>(duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count());
    };
    // The recorded time must fall between two clock reads taken around the call.
    const long long before = seconds();
    app.setLastBackupStartTimeForSC(1002);
    const long long recorded = number(1002, prop::kLastBackupStartTime);
    EXPECT_GE(recorded, before);
    EXPECT_LE(recorded, seconds());

    EvLogCapture capture;
    // The call returns nothing, so the failure is visible only as one log line carrying
    // KM_PROP_NOT_FOUND.
    app.setLastBackupStartTimeForSC(9999);
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("setLastBackupStartTimeForSC", capture.records()[0].tag);
    EXPECT_EQ("Failed to set job start time for subclient ID [9999] error code = [" + std::to_string(KM_PROP_NOT_FOUND) + "].",
              capture.records()[0].text);
}

TEST_P(ReferenceTimes, MarkedReferenceTimesAreRemovedWithTheirMarkers)
{
    JMAppMgr app;
    struct Case {
        const char* what;
        bool markFull, markIncr;
        std::vector<std::string> lines;
    };
    // Without markers the call still succeeds and logs nothing. When both types are marked, the
    // full is logged first, then the incremental, and each line shows the reason its marker held.
    const Case cases[] = {
        {"no markers: nothing, silently", false, false, {}},
        {"full only", true, false, {"Removed Full reference time for subclientId [1002] with reason [7]."}},
        {"incremental only", false, true, {"Removed Incremental reference time for subclientId [1002] with reason [8]."}},
        {"both",
         true,
         true,
         {"Removed Full reference time for subclientId [1002] with reason [7].",
          "Removed Incremental reference time for subclientId [1002] with reason [8]."}},
    };
    for (const Case& c : cases) {
        sql("DELETE FROM APP_SubClientProp");
        // Without fullOnly this writes both the full and the incremental time, so each case starts
        // with both present.
        ASSERT_TRUE(app.updateBkpRefTime("2:1002", 1, 1700000000, false));
        if (c.markFull)
            setNumber(1002, marker(1), 7);
        if (c.markIncr)
            setNumber(1002, marker(2), 8);
        EvLogCapture capture;
        // Arguments: job 851, Zorbit 2, subclient 1002, and no transaction of the caller's, so the
        // method commits its own work.
        EXPECT_TRUE(app.checkAndResetRefTime(851, 2, 1002, nullptr)) << c.what;
        EXPECT_EQ(c.lines, capture.texts()) << c.what;
        long time = 0;
        // A time is readable afterwards exactly when its type was not marked.
        EXPECT_EQ(!c.markFull, app.getBkpRefTime("2:1002", 1, &time, false)) << c.what;
        EXPECT_EQ(!c.markIncr, app.getBkpRefTime("2:1002", 2, &time, false)) << c.what;
        // Markers are consumed whenever present, so a second call would remove nothing.
        EXPECT_EQ(-1, number(1002, marker(1))) << c.what;
        EXPECT_EQ(-1, number(1002, marker(2))) << c.what;
        if (c.markIncr) {
            int reason = 0;
            // Removing the incremental time also sets the change reason to that marker's value.
            EXPECT_TRUE(app.getBkpRefTimeChangeReason("2:1002", &reason));
            EXPECT_EQ(8, reason) << c.what;
        }
    }
}

TEST_P(ReferenceTimes, ResettingInTheCallersTransactionAndItsFailures)
{
    JMAppMgr app;
    ASSERT_TRUE(app.updateBkpRefTime("2:1002", 1, 1700000000, true));
    setNumber(1002, marker(1), 7);
    {
        // Passed a caller's transaction, the method leaves the commit to the caller, so rolling
        // back restores both the full time and its marker.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        EXPECT_TRUE(app.checkAndResetRefTime(851, 2, 1002, &tran));
        ASSERT_EQ(0, tran.rollbackTran());
    }
    long time = 0;
    EXPECT_TRUE(app.getBkpRefTime("2:1002", 1, &time, false)) << "rolled back with the caller";
    EXPECT_EQ(7, number(1002, marker(1)));

    struct Case {
        const char* what;
        int zorbit;
        unsigned long subclient;
        std::string line;
    };
    // Both failures log under "AppManager" with the job id, and the method returns false. The
    // first names the Zorbit id and subclient; the second means the subclient has no object.
    const Case cases[] = {
        {"no such application", 2, 9999, "Failed to get application id for zorbitId [2] and subclientId [9999]."},
        {"no subclient object", 2, 1003, "Failed to get the subclient of subclientId [1003]."},
    };
    for (const Case& c : cases) {
        EvLogCapture capture;
        EXPECT_FALSE(app.checkAndResetRefTime(852, c.zorbit, c.subclient, nullptr)) << c.what;
        const EvLogRecord* line = findLine(capture, c.line);
        ASSERT_NE(nullptr, line) << c.what << "\n" << allLines(capture);
        EXPECT_EQ("AppManager", line->tag);
        EXPECT_EQ(852, line->jobId);
    }
}

}  // namespace
