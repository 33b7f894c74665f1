// History questions of one kind of agent or one feature: the procedures that
// answer them and the facade methods that ask.
#include "support/HistoryFixture.h"

#include "Db/Proc/JMGetBkpJobIdsUpToEndTime.h"
#include "Db/Proc/JMGetLastSuccessfulBkpTimeForSysStateBkp.h"
#include "Db/Proc/JMGetNASBkpJobInfo.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/App_ExecuteSP.h"
#include "platform/msg/AppRFCDetails.h"

#include <utility>
#include <vector>

namespace {

constexpr long long kSystemState = 0x100000;        // bkpattributes: the system state is in the backup
// kTrueUpBlockLevel is kTrueUpFileSystem plus bit 0x10; job 734 below shows bit 0x10 alone is no
// true-up.
constexpr long long kTrueUpFileSystem = 0x8000000000LL;
constexpr long long kTrueUpBlockLevel = 0x8000000010LL;

// As the expectations below show, backup() takes a job id, a start time and an end time, and its
// row is a successful backup of subclient 1002 in zorbit 2.
class SpecialHistory : public HistoryTest {
protected:
    // The job id is streamed on failure so the failing row is named.
    void add(const CompletedBackup& b) { ASSERT_EQ(0, b.insert()) << b.jobId; }

    // A text procedure body in place of the catalogue's one, for the failures
    // a sound body never gives.
    void replaceBody(const std::string& name, const std::string& params, const std::string& body)
    {
        // The parameter list is replaced along with the body; params is not escaped, so it must
        // hold no quote.
        sql("UPDATE KMDBProcedure SET kind = 'tsql', params = '" + params + "', body = '" + escape(body) +
            "' WHERE name = '" + name + "'");
    }
    static std::string escape(std::string s)
    {
        // After inserting at i the original quote sits at i + 1, so the search resumes at i + 2
        // and never revisits a doubled pair: "O'B" becomes "O''B".
        for (size_t i = s.find('\''); i != std::string::npos; i = s.find('\'', i + 2))
            s.insert(i, 1, '\'');
        return s;
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, SpecialHistory, ::testing::Values(1, 0), modeName);

// ---- backup jobs that ended up to a time ----

TEST_P(SpecialHistory, JobsUpToAnEndTimeComeOldestFirstPerZorbitSelector)
{
    // End times 300, 200, 500 and 0, plus 250 in zorbit 3: 703 ends past every case's end time and
    // 704 has not ended.
    add(backup(701, 100, 300));
    add(backup(702, 100, 200));
    add(backup(703, 100, 500));  // after the end time
    add(backup(704, 100, 0));    // not ended
    CompletedBackup other = backup(705, 100, 250);
    other.zorbitId = 3;
    add(other);

    struct Case {
        const char* what;
        int selector;
        long endTime;
        std::vector<std::pair<int, int>> expected;
    };
    // Selector 0 means every zorbit and 2 only zorbit 2; rows come oldest end first, 702 (200),
    // 705 (250), 701 (300). An end time of 0x100000000 + 200 is cut to 200, so only 702 qualifies.
    const Case cases[] = {
        {"every zorbit", 0, 300, {{702, 2}, {705, 3}, {701, 2}}},
        {"the local zorbit", 2, 300, {{702, 2}, {701, 2}}},
        {"the end time is included", 2, 200, {{702, 2}}},
        {"nothing ended yet", 0, 99, {}},
        {"an end time past 32 bits is cut", 0, 0x100000000L + 200, {{702, 2}}},
    };
    KMManageDBForJM db;
    for (const Case& c : cases) {
        std::vector<JMGetBkpJobIdsUpToEndTime_t> jobs;
        // The call is true whenever the procedure runs, including when it returns no rows.
        EXPECT_TRUE(db.GetBkpJobIdsUpToEndTime(jobs, c.selector, c.endTime)) << c.what;
        std::vector<std::pair<int, int>> got;
        for (const auto& j : jobs)
            got.emplace_back(j.i_JobId, j.i_ZorbitId);
        EXPECT_EQ(c.expected, got) << c.what;
    }
}

TEST_P(SpecialHistory, JobsUpToAnEndTimeAreAppendedAndKeptOnError)
{
    add(backup(701, 100, 300));
    KMManageDBForJM db;
    // The list starts with one entry, job 9, so the test can show rows are appended after what the
    // caller passed.
    std::vector<JMGetBkpJobIdsUpToEndTime_t> jobs(1);
    jobs[0].i_JobId = 9;
    EXPECT_TRUE(db.GetBkpJobIdsUpToEndTime(jobs, 0, 1000));
    ASSERT_EQ(2u, jobs.size()) << "the list is not cleared";
    EXPECT_EQ(701, jobs[1].i_JobId);
    EXPECT_TRUE(db.GetBkpJobIdsUpToEndTime(jobs, 0, 10));
    EXPECT_EQ(2u, jobs.size()) << "no rows leave the list as it was";

    // With the catalogue row gone the cursor fails to open with error 1001; the list keeps both
    // entries and the log line carries an empty tag.
    sql("DELETE FROM KMDBProcedure WHERE name = 'JMGetBkpJobIdsUpToEndTime'");
    EvLogCapture capture;
    EXPECT_FALSE(db.GetBkpJobIdsUpToEndTime(jobs, 0, 1000));
    EXPECT_EQ(2u, jobs.size());
    const EvLogRecord* line = findLine(
        capture, "Database error encountered when opening cursor [GetBkpJobIdsUpToEndTime], Error = [" + errorText(1001) + "].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("", line->tag);
}

// ---- the last backup of a NAS subclient ----

TEST_P(SpecialHistory, TheNASProcedurePicksTheNewestSuccessfulBackup)
{
    // Jobs 711 and 712 both end at 400, and 712 wins on the higher id even at level 2. 713 failed,
    // 714 has opType 14 and 715 belongs to subclient 1001, so none of them is picked for 1002.
    CompletedBackup b = backup(711, 100, 400);
    add(b);
    b = backup(712, 100, 400);  // same end, higher id
    b.level = 2;
    add(b);
    b = backup(713, 100, 900);  // failed
    b.status = 2;
    add(b);
    b = backup(714, 100, 950);  // not a backup job
    b.opType = 14;
    add(b);
    b = backup(715, 100, 990);  // another subclient
    b.appId = 1001;
    add(b);

    struct Case {
        int appId;
        int rc, jobId, endTime;
    };
    // getOneRow gives 0 with a row and 100 when nothing matches, as subclient 1003 shows; the
    // row's zorbit is 2.
    const Case cases[] = {{1002, 0, 712, 400}, {1001, 0, 715, 990}, {1003, 100, 0, 0}};
    for (const Case& c : cases) {
        JMGetNASBkpJobInfo proc(nullptr);
        proc.setValues(c.appId);
        EXPECT_EQ(c.rc, getOneRow(&proc, false, -1, 0)) << c.appId;
        if (c.rc == 0) {
            EXPECT_EQ(c.jobId, proc.getDataPtr()->o_JobId);
            EXPECT_EQ(2, proc.getDataPtr()->o_ZorbitId);
            EXPECT_EQ(c.endTime, proc.getDataPtr()->o_JobEndTime);
        }
    }
}

TEST_P(SpecialHistory, TheNASJobIsTheSameForEveryZorbitAndNoneIsQuiet)
{
    add(backup(711, 100, 400));
    KMManageDBForJM db;
    // The zorbit argument does not change the answer: 0, 2 and 77 all find job 711 ending at 400.
    for (unsigned long zorbit : {0ul, 2ul, 77ul}) {
        long long nasJobId = 0;
        long endTime = 0;
        // The first argument, 3, is the job id the log lines carry.
        EXPECT_TRUE(db.getNASJobInfoForFS(3, zorbit, 1002, nasJobId, endTime)) << zorbit;
        EXPECT_EQ(711, nasJobId);
        EXPECT_EQ(400, endTime);
    }
    long long nasJobId = -1;
    long endTime = -1;
    EvLogCapture capture;
    // No row is a quiet false: both outputs keep -1 and nothing is logged.
    EXPECT_FALSE(db.getNASJobInfoForFS(3, 2, 1001, nasJobId, endTime));
    EXPECT_EQ(-1, nasJobId);
    EXPECT_EQ(-1, endTime);
    EXPECT_TRUE(capture.empty()) << allLines(capture);

    // A missing procedure is a logged false: error 1001, job id 3, and the tag "Database  " with
    // two trailing spaces.
    sql("DELETE FROM KMDBProcedure WHERE name = 'JMGetNASBkpJobInfo'");
    EXPECT_FALSE(db.getNASJobInfoForFS(3, 2, 1002, nasJobId, endTime));
    const EvLogRecord* line = findLine(capture, "KMManageDBForJM::getNASJobIdForFS(), Failed on getOneRow call, Error [1001], [" +
                                                    errorText(1001) + "].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ(3, line->jobId);
    EXPECT_EQ("Database  ", line->tag);
}

// ---- the last system-state backup ----

TEST_P(SpecialHistory, TheSystemStateProcedureKeepsToItsWindowSubclientAndBackupSet)
{
    // 722 carries an extra bit besides kSystemState and still counts, while 723 lacks the bit and
    // 724 failed. Judged by the cases, subclient 1001 is in backup set 200 and 1003 in set 202.
    CompletedBackup b = backup(721, 1000, 1100);
    b.attributes = kSystemState;
    add(b);
    b = backup(722, 2000, 2100);
    b.attributes = kSystemState | 0x1;
    add(b);
    b = backup(723, 2500, 2600);  // no system state
    add(b);
    b = backup(724, 2700, 2800);  // failed
    b.status = 2;
    b.attributes = kSystemState;
    add(b);
    b = backup(725, 1500, 1600);  // subclient 1003, backup set 202
    b.appId = 1003;
    b.attributes = kSystemState;
    add(b);
    b = backup(726, 1800, 1900);  // subclient 1001, backup set 200
    b.appId = 1001;
    b.attributes = kSystemState;
    add(b);

    struct Case {
        const char* what;
        int zorbit, backupSet, subclient, from, to;
        int rc, toTime;
    };
    // The window is matched against start times and includes both ends: to 1999 drops 722 (start
    // 2000) and keeps 721 (start 1000), and 1000 to 1000 still finds 721. Subclient 0 asks for the
    // backup set's subclients: set 200 gives 726 (1800), set 202 gives 725 (1500). Zorbit 3 has
    // none, so 100.
    const Case cases[] = {
        {"the newest in the window", 2, 0, 1002, 0, 5000, 0, 2000},
        {"the window ends before it", 2, 0, 1002, 0, 1999, 0, 1000},
        {"the window starts after both", 2, 0, 1002, 2001, 5000, 100, 0},
        {"window ends are included", 2, 0, 1002, 1000, 1000, 0, 1000},
        {"subclient 0: the backup set's subclients", 2, 200, 0, 0, 5000, 0, 1800},
        {"another backup set", 2, 202, 0, 0, 5000, 0, 1500},
        {"another zorbit", 3, 0, 1002, 0, 5000, 100, 0},
    };
    for (const Case& c : cases) {
        JMGetLastSuccessfulBkpTimeForSysStateBkp proc(nullptr);
        proc.setValues(c.zorbit, c.backupSet, c.subclient, c.from, c.to);
        // o_toTime holds the found job's start time, not its end time.
        EXPECT_EQ(c.rc, getOneRow(&proc, false, -1, 0)) << c.what;
        if (c.rc == 0) {
            EXPECT_EQ(c.toTime, proc.getDataPtr()->o_toTime) << c.what;
            EXPECT_NE(std::string(), proc.getDataPtr()->o_spSummary) << c.what;
        }
    }
}

TEST_P(SpecialHistory, TheSystemStateTimeReplacesToTimeAndLogsTheSummary)
{
    CompletedBackup b = backup(722, 2000, 2100);
    b.attributes = kSystemState;
    add(b);
    KMManageDBForJM db;
    unsigned long toTime = 5000;
    EvLogCapture capture;
    // On success the facade writes the found start time, 2000, over the caller's 5000.
    EXPECT_TRUE(db.getLastSuccessfulBkpTimeForSysStateBkp(2, 201, 1002, 100, toTime, nullptr));
    EXPECT_EQ(2000ul, toTime);
    // The first line quotes the inputs with toTime still 5000, at level 5 and job id 0; the
    // summary line must name the found job 722.
    const EvLogRecord* first = findLine(capture, "Getting last successful backup time for system state backup zorbitId [2] "
                                                 "backupSetId [201] subclientId [1002] fromTime [100] toTime [5000] .");
    ASSERT_NE(nullptr, first) << allLines(capture);
    EXPECT_EQ(5, first->level);
    EXPECT_EQ(0, first->jobId);
    bool summary = false;
    for (const EvLogRecord& r : capture.records())
        summary |= r.text.rfind("Summary of sp to get last successful backup time for system state backup zorbitId [2] "
                                "backupSetId [201] subclientId [1002] fromTime [100] toTime [5000] is [",
                                0) == 0 &&
                   r.text.find("722") != std::string::npos;
    EXPECT_TRUE(summary) << allLines(capture);
}

TEST_P(SpecialHistory, TheSystemStateToTimeIsCutTo32BitsAndNoneIsAnError)
{
    CompletedBackup b = backup(722, 2000, 2100);
    b.attributes = kSystemState;
    add(b);
    KMManageDBForJM db;
    // The facade cuts toTime to 32 bits before asking: 0x100000000 + 1500 becomes 1500, which is
    // before 722's start of 2000, so nothing is found.
    unsigned long toTime = 0x100000000ul + 1500;  // 1500 once cut
    EvLogCapture capture;
    EXPECT_FALSE(db.getLastSuccessfulBkpTimeForSysStateBkp(2, 201, 1002, 100, toTime, nullptr));
    EXPECT_EQ(0x100000000ul + 1500, toTime) << "toTime unchanged";
    // The error line shows the uncut value 4294968796, which is 4294967296 + 1500, with the
    // procedure's code 100; toTime stays unchanged.
    EXPECT_TRUE(logged(capture, "Error: Failed to get last successful backup time for system state backup zorbitId [2] "
                                "backupSetId [201] subclientId [1002] fromTime [100] toTime [4294968796] Error [100] = [" +
                                    errorText(100) + "]."))
        << allLines(capture);

    // Cut to 32 bits this is 2500, which reaches past 722's start, so toTime becomes 2000.
    toTime = 0x100000000ul + 2500;  // 2500 once cut: the job started within
    EXPECT_TRUE(db.getLastSuccessfulBkpTimeForSysStateBkp(2, 201, 1002, 100, toTime, nullptr));
    EXPECT_EQ(2000ul, toTime);
}

// ---- the last true-up backups ----

TEST_P(SpecialHistory, TrueUpQueriesTellBlockLevelFromFileSystem)
{
    // 731 has the file-system bit only and starts at 1000; 732 has both true-up bits plus 0x4 and
    // starts at 900; 733 failed; 734 has bit 0x10 alone.
    CompletedBackup b = backup(731, 1000, 1100);  // file-system true-up
    b.attributesEx = kTrueUpFileSystem;
    add(b);
    b = backup(732, 900, 950);  // block-level true-up, older start
    b.attributesEx = kTrueUpBlockLevel | 0x4;
    add(b);
    b = backup(733, 3000, 3100);  // failed block-level true-up
    b.status = 2;
    b.attributesEx = kTrueUpBlockLevel;
    add(b);
    b = backup(734, 2000, 2100);  // the bit of block level alone is no true-up
    b.attributesEx = 0x10;
    add(b);

    KMManageDBForJM db;
    struct Case {
        const char* what;
        bool blockLevel;
        int zorbit;
        int rc;
        long start;
        long long jobId;
    };
    // The file-system query matches 731 and 732 and answers 731, the later start; the block-level
    // query needs both bits and finds only 732. Zorbit 0 acts as zorbit 2, and zorbit 3 finds
    // nothing: 100, with outputs left at -1.
    const Case cases[] = {
        {"file system finds both kinds", false, 2, 0, 1000, 731},
        {"block level needs both bits", true, 2, 0, 900, 732},
        {"zorbit 0 is the local zorbit", true, 0, 0, 900, 732},
        {"another zorbit", false, 3, 100, -1, -1},
    };
    for (const Case& c : cases) {
        long start = -1;
        long long jobId = -1;
        // The first argument, 5, is the job id logged on error; the last is an optional caller
        // transaction.
        const int rc = c.blockLevel ? db.getLastSuccessfulTrueUpBklLevelJobTime(5, 1002, c.zorbit, &start, &jobId, nullptr)
                                    : db.getLastSuccessfulTrueUpFileSystemJobTime(5, 1002, c.zorbit, &start, &jobId, nullptr);
        EXPECT_EQ(c.rc, rc) << c.what;
        EXPECT_EQ(c.start, start) << c.what;
        EXPECT_EQ(c.jobId, jobId) << c.what;
    }
    // The start and job id outputs may be null, and subclient 1001, with no true-up, gives 100.
    EXPECT_EQ(0, db.getLastSuccessfulTrueUpFileSystemJobTime(5, 1002, 2, nullptr, nullptr, nullptr))
        << "outputs are optional";
    EXPECT_EQ(100, db.getLastSuccessfulTrueUpBklLevelJobTime(5, 1001, 2, nullptr, nullptr, nullptr));
}

TEST_P(SpecialHistory, TrueUpQueriesJoinTheCallersTransactionAndReportErrorsAsOne)
{
    KMManageDBForJM db;
    {
        // The row is written inside this transaction, and passing &tran lets the query see it
        // before any commit.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        CompletedBackup b = backup(731, 1000, 1100);
        b.attributesEx = kTrueUpBlockLevel;
        ASSERT_EQ(0, b.insert());
        long long jobId = 0;
        EXPECT_EQ(0, db.getLastSuccessfulTrueUpBklLevelJobTime(5, 1002, 2, nullptr, &jobId, &tran));
        EXPECT_EQ(731, jobId);
        ASSERT_EQ(0, tran.rollbackTran());
    }
    // After the rollback a query outside any transaction finds nothing: 100, with jobId untouched.
    long long jobId = -1;
    EXPECT_EQ(100, db.getLastSuccessfulTrueUpBklLevelJobTime(5, 1002, 2, nullptr, &jobId, nullptr))
        << "rolled back with the caller's transaction";

    // With the table renamed the query itself fails: the return is 1, not 100, jobId stays -1, and
    // exactly one line is logged, tagged "JobSvr Obj" with job id 5.
    sql("ALTER TABLE JMBkpStats RENAME TO JMBkpStatsAway");
    EvLogCapture capture;
    EXPECT_EQ(1, db.getLastSuccessfulTrueUpFileSystemJobTime(5, 1002, 2, nullptr, &jobId, nullptr));
    EXPECT_EQ(-1, jobId);
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    EXPECT_EQ("JobSvr Obj", capture.records()[0].tag);
    EXPECT_EQ(5, capture.records()[0].jobId);
    EXPECT_EQ(0u, capture.records()[0].text.rfind("Error: Failed to get last true up job. ErrorCode [", 0))
        << allLines(capture);
}

// ---- RFC files of the last backup ----

TEST_P(SpecialHistory, TheRFCProcedureAnswersTheRequestByNumber)
{
    using namespace App::RFCDetails;
    // 743 failed, so it is never the last successful job; archFile 901 belongs to 741, and 902,
    // under another name, to 742.
    add(backup(741, 100, 200));
    CompletedBackup b = backup(742, 300, 400);
    add(b);
    b = backup(743, 500, 600);  // failed: never the last successful
    b.status = 2;
    add(b);
    sql("INSERT INTO archFile (id, name, zorbitId, appId, jobId) VALUES (901, 'RFC_AFILE', 2, 1002, 741), "
        "(902, 'OTHER', 2, 1002, 742)");

    struct Case {
        const char* what;
        long long appId, beforeJobId;
        bool result;
        long long jobId, fileId;
    };
    // The answer is the newest successful job below beforeJobId. Before 744 that is 742, whose
    // file 902 does not match the name, so file id 0; before 742 it is 741 with 901. A subclient
    // without jobs gets no result object but still an error object with code 0.
    const Case cases[] = {
        {"newest successful job before the asking one, no RFC file", 1002, 744, true, 742, 0},
        {"the asking job itself is left out", 1002, 742, true, 741, 901},
        {"a subclient without jobs has no result", 1001, 744, false, 0, 0},
    };
    for (const Case& c : cases) {
        App::GetRFCDetailsReq request;
        request.setInt64(kAppId, c.appId);
        request.setInt64(kJobId, c.beforeJobId);
        request.setString(kFileName, kRFCFileName);
        request.setInt64(kBeforeJobId, c.beforeJobId);
        request.setInt64(kSuccessfulOnly, 1);
        std::string response;
        // The procedure is reached by request class number, and the call returns 0 even for a bad
        // request; the failure code travels in the response's error object.
        ASSERT_EQ(0, App_ExecuteSP().executeStoredProcedure(kRequestClassNumber, request.serialize(), response, nullptr))
            << c.what;
        App::GetRFCDetailsResp resp;
        ASSERT_EQ(0, resp.unserialize(response)) << response;
        ASSERT_NE(nullptr, resp.findMessage(kError)) << c.what;
        EXPECT_EQ(0, resp.findMessage(kError)->getInt64(kErrorCode)) << c.what;
        const WXMessageBase* result = resp.findMessage(kResult);
        ASSERT_EQ(c.result, result != nullptr) << c.what << "\n" << response;
        if (result) {
            EXPECT_EQ(c.jobId, result->getInt64(kResultJobId)) << c.what;
            EXPECT_EQ(c.fileId, result->getInt64(kResultArchFileId)) << c.what;
        }
    }

    std::string response;
    // An unreadable request still returns 0, with error code 1004 inside the response.
    ASSERT_EQ(0, App_ExecuteSP().executeStoredProcedure(kRequestClassNumber, "<not a message", response, nullptr));
    App::GetRFCDetailsResp resp;
    ASSERT_EQ(0, resp.unserialize(response)) << response;
    EXPECT_EQ(1004, resp.findMessage(kError)->getInt64(kErrorCode)) << "a request that cannot be read";
}

TEST_P(SpecialHistory, RFCFilesAreFoundOnlyWithBothIds)
{
    add(backup(741, 100, 200));
    add(backup(742, 300, 400));
    sql("INSERT INTO archFile (id, name, zorbitId, appId, jobId) VALUES (901, 'RFC_AFILE', 2, 1002, 741)");
    KMManageDBForJM db;
    struct Case {
        const char* what;
        long long jobId;
        unsigned long appId;
        bool has;
    };
    // Each call looks at the job before jobId: 742 leads to 741, which has file 901; 743 leads to
    // 742, which has none; subclient 1001 has no jobs. All three calls return true, and only has
    // differs.
    const Case cases[] = {
        {"the last job has the file", 742, 1002, true},
        {"the last job has no file", 743, 1002, false},
        {"no job at all", 743, 1001, false},
    };
    for (const Case& c : cases) {
        // has starts as the opposite of the expected value, which proves the call writes it.
        bool has = !c.has;
        EvLogCapture capture;
        EXPECT_TRUE(db.checkLastBackupJobHasRFCFiles(c.jobId, c.appId, has)) << c.what;
        EXPECT_EQ(c.has, has) << c.what;
        EXPECT_EQ(c.has, logged(capture, "Found last successful backup job [741] with RFC Archive file Id [901]"))
            << c.what << "\n" << allLines(capture);
        // The last line starting "Input XML [" is the request as sent, logged at level 5 under the
        // asking job id.
        const EvLogRecord* input = nullptr;
        for (const EvLogRecord& r : capture.records())
            if (r.text.rfind("Input XML [", 0) == 0)
                input = &r;
        ASSERT_NE(nullptr, input) << allLines(capture);
        EXPECT_EQ(5, input->level);
        EXPECT_EQ(c.jobId, input->jobId);
    }
}

TEST_P(SpecialHistory, RFCExchangeFailuresAreFalseEachWithItsLine)
{
    using namespace App::RFCDetails;
    KMManageDBForJM db;
    // A response whose error object holds code 7.
    App::GetRFCDetailsResp failed;
    failed.getOrCreateMessage(kError, kErrorNamespace, kErrorMessage).setInt64(kErrorCode, 7);
    App::GetRFCDetailsResp noError;  // a result whose file id is 0, and no error object
    WXMessageBase& result = noError.getOrCreateMessage(kResult, kResultNamespace, kResultMessage);
    result.setInt64(kResultJobId, 741);
    result.setInt64(kResultArchFileId, 0);

    struct Case {
        const char* what;
        std::string body;  // empty: no procedure of that number
        bool ok;
        std::string line;
    };
    // With the number cleared the lookup fails with 1001 and empty output; text that is not a
    // message fails to unserialize; code 7 from the procedure is reported as is; a result with
    // file id 0 and no error object is a successful no.
    const Case cases[] = {
        {"no procedure", "", false, "Error. Failed to execute stored procedure, output XML [], error code [1001]"},
        {"not a message", "SELECT 'garbage'", false, "Error. Failed to unserialize XML message, error code ["},
        {"the procedure's error", "SELECT '" + failed.serialize() + "'", false,
         "Error. Stored procedure failed, error code [7]"},
        {"a file id of 0 is an answer of no", "SELECT '" + noError.serialize() + "'", true, "Output XML ["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case clears the number, and each later case sets it again before calling, so
        // the procedure is found again.
        if (c.body.empty())
            sql("UPDATE KMDBProcedure SET number = NULL WHERE name = 'AppGetRFCDetails'");
        else
            replaceBody("AppGetRFCDetails", "@request", c.body);
        if (!c.body.empty())
            sql("UPDATE KMDBProcedure SET number = 503697781 WHERE name = 'AppGetRFCDetails'");
        bool has = true;
        EvLogCapture capture;
        EXPECT_EQ(c.ok, db.checkLastBackupJobHasRFCFiles(742, 1002, has));
        // has comes back false in every case, whether the call fails or the answer's file id is 0.
        EXPECT_FALSE(has);
        const EvLogRecord* line = nullptr;
        for (const EvLogRecord& r : capture.records())
            if (r.text.rfind(c.line, 0) == 0)
                line = &r;
        ASSERT_NE(nullptr, line) << allLines(capture);
        // Failure lines are logged at level -1 and the success line at level 5, all under job id
        // 742.
        EXPECT_EQ(c.ok ? 5 : -1, line->level);
        EXPECT_EQ(742, line->jobId);
    }
}

}  // namespace
