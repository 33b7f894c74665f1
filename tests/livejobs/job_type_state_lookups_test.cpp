// What kind of job a job is and where it stands: categories, job types,
// states, completed statuses, agent types and transfer counters.
#include "support/LookupsSupport.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMRestoreStats.h"
#include "Db/Tbl/JMRstJobInfo.h"

namespace {

// Exercises the KMManageDBForJM lookups that classify a job and read how far it has got, each
// against rows the test inserts. The job type comes from the master row's operation and
// sub-operation, and state and percent from the live job information row. The completed status
// comes from the history tables, the agent type from live or history backup and restore rows, and
// the transfer counters from the first of four tables that holds the job. A missing row and a
// database error both give false, so the tests tell them apart by the code output and by whether a
// line was logged. The fixture's helper inserts an APP_Application row and returns its generated
// id, or -1 if the insert fails.
class JobTypeState : public LookupsTest {
protected:
    static int addApplication(int appType)
    {
        APP_Application t(nullptr);
        t.getDataPtr()->appTypeId = appType;
        return t.rowInsert(true) == 0 ? t.getDataPtr()->id : -1;
    }
};
DB_MODES(JobTypeState);

// A plain TEST with no database, because the category depends only on the operation type. Types
// outside the listed groups, including 0, -1, 13, 31 and 1000, fall in category 3.
TEST(JobCategories, EveryOperationTypeFallsInOneCategory)
{
    const struct {
        int opType;
        int category;
    } cases[] = {{4, 1},  {14, 1},  {22, 1},  {133, 1}, {110, 1}, {5, 2},  {12, 2},  {105, 2},
                 {66, 2}, {106, 3}, {134, 3}, {0, 3},   {-1, 3},  {31, 3}, {13, 3}, {1000, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(c.category, KMManageDBForJM::getJobCategoryFromOpType(static_cast<KMOpType>(c.opType)))
            << "operation type " << c.opType;
}

TEST_P(JobTypeState, TheJobTypeIsTheOperationTypeRefinedBySubOperation)
{
    const struct {
        int opType;
        int subOpType;
        int jobType;
    } cases[] = {
        {4, 136, 136}, {4, 148, 148}, {4, 114, 114}, {4, 0, 4},     {14, 114, 114}, {14, 136, 14},
        {70, 114, 114}, {59, 7, 59},  {22, 0, 4},    {22, 114, 4},  {43, 0, 4},     {12, 0, 5},
        {105, 3, 5},   {31, 106, 106}, {31, 0, 31},  {58, 114, 58}, {133, 136, 133}, {5, 114, 5},
        {106, 0, 106}, {3, 114, 3},   {0, 0, 0},
    };
    // The cases show three rules. Some sub-operations replace the type: 4 with 136 gives 136. Some
    // operations map to another type whatever the sub-operation: 22 and 43 give 4, and 12 and 105
    // give 5. Otherwise the operation stands: 59 with 7 gives 59. The raw outputs echo the stored
    // values unchanged.
    int job = 100;
    for (const auto& c : cases) {
        ASSERT_EQ(0, addMaster(++job, c.opType, c.subOpType));
        // -5 fills each output so that an untouched output shows.
        KMOpType type = static_cast<KMOpType>(-5);
        KMOpType raw = static_cast<KMOpType>(-5);
        KMOpType rawSub = static_cast<KMOpType>(-5);
        EXPECT_TRUE(db.GetJobTypeForJobID(job, type, kLocalZorbit, &raw, &rawSub));
        EXPECT_EQ(c.jobType, type) << c.opType << "/" << c.subOpType;
        EXPECT_EQ(c.opType, raw);
        EXPECT_EQ(c.subOpType, rawSub);
    }
}

TEST_P(JobTypeState, TheJobTypeOfAMissingOrUnreadableMasterRow)
{
    ASSERT_EQ(0, addMaster(7, 4, 136));
    KMOpType type = static_cast<KMOpType>(-5);
    EXPECT_TRUE(db.GetJobTypeForJobID(7, type, 0)) << "zorbit 0 is the local zorbit";
    EXPECT_EQ(136, type);
    // Job 8 is stored for zorbit 5 and found there. Looked up in the local zorbit below, it is not
    // found.
    ASSERT_EQ(0, addMaster(8, 12, 0, 1, 5));
    EXPECT_TRUE(db.GetJobTypeForJobID(8, type, 5));
    EXPECT_EQ(5, type);

    EvLogCapture capture;
    type = static_cast<KMOpType>(-5);
    KMOpType raw = static_cast<KMOpType>(-5);
    // Job 9 has no master row. On a miss neither the type nor the raw outputs are written, and
    // nothing is logged.
    EXPECT_FALSE(db.GetJobTypeForJobID(9, type, kLocalZorbit, &raw, &raw));
    EXPECT_FALSE(db.GetJobTypeForJobID(8, type, kLocalZorbit));
    EXPECT_EQ(-5, type);
    EXPECT_EQ(-5, raw);
    EXPECT_TRUE(capture.empty()) << "a missing master row is not logged";

    // Once the table is broken, the statement error is logged once with the job id, and the type
    // keeps its -5.
    breakTable("JMJobStats");
    EXPECT_FALSE(db.GetJobTypeForJobID(7, type, kLocalZorbit));
    EXPECT_EQ(-5, type);
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("Database  ", capture.records()[0].tag);
    EXPECT_EQ(7, capture.records()[0].jobId);
    EXPECT_EQ(lineOf("KMManageDBForJM::GetJobTypeForJobID(), Failed to get optype for job, error [%d]= [%s].",
                     DB_STATEMENT, DBtable::getErrorStr(DB_STATEMENT).c_str()),
              capture.texts()[0]);
}

TEST_P(JobTypeState, StateAndPercentTellAMissingRowFromAnError)
{
    ASSERT_EQ(0, addJobInfo(3, [](JMJobInfo_t& r) {
                  r.state = 17;
                  r.percentcomplete = 42;
              }));
    KMJobState state = static_cast<KMJobState>(-1);
    unsigned int percent = 7;
    // code starts at -1 so that success can be seen writing 0.
    int code = -1;
    EXPECT_TRUE(db.GetJobStateForJobID(3, state, &code, kLocalZorbit));
    EXPECT_EQ(17, state);
    EXPECT_EQ(0, code);
    EXPECT_TRUE(db.GetPercentCompleteForJobID(3, percent, nullptr, kLocalZorbit));
    EXPECT_EQ(42u, percent);

    EvLogCapture capture;
    // Unlike GetJobTypeForJobID, this lookup does not map zorbit 0 to the local zorbit. Job 3 is
    // therefore not found there and the code is DB_NO_DATA, with no line logged.
    EXPECT_FALSE(db.GetJobStateForJobID(3, state, &code, 0)) << "zorbit 0 is used as given";
    EXPECT_EQ(DB_NO_DATA, code);
    EXPECT_FALSE(db.GetPercentCompleteForJobID(4, percent, &code, kLocalZorbit));
    EXPECT_EQ(DB_NO_DATA, code);
    EXPECT_TRUE(capture.empty());
    // A read fault makes the lookup return false with DB_DEADLOCK and leaves the earlier state 17
    // and percent 42 in place.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMJobInfo", DB_DEADLOCK);
    EXPECT_FALSE(db.GetJobStateForJobID(3, state, &code, kLocalZorbit));
    EXPECT_EQ(DB_DEADLOCK, code);
    EXPECT_EQ(17, state);
    EXPECT_EQ(42u, percent);
}

TEST_P(JobTypeState, ACompletedStatusComesFromTheFirstHistoryThatHasTheJob)
{
    // Job 1 has both a backup and a restore history row and reads 3, so the backup history is read
    // first. Job 4's row is written with the extra argument 9, and this lookup does not find it.
    ASSERT_EQ(0, addHistory<JMBkpStats>(1, [](JMBkpStats_t& r) { r.status = 3; }));
    ASSERT_EQ(0, addHistory<JMRestoreStats>(1, [](JMRestoreStats_t& r) { r.status = 9; }));
    ASSERT_EQ(0, addHistory<JMRestoreStats>(2, [](JMRestoreStats_t& r) { r.status = 14; }));
    ASSERT_EQ(0, addHistory<JMAdminJobStatsTable>(3, [](JMAdminJobStatsTable_t& r) { r.status = 5; }));
    ASSERT_EQ(0, addHistory<JMAdminJobStatsTable>(4, [](JMAdminJobStatsTable_t& r) { r.status = 6; }, 9));

    const struct {
        int job;
        bool found;
        int status;
        int code;
    } cases[] = {
        {1, true, 3, 0}, {2, true, 14, 0}, {3, true, 5, 0}, {4, false, 0, DB_NO_DATA}, {5, false, 0, DB_NO_DATA}};
    EvLogCapture capture;
    for (const auto& c : cases) {
        KMJobStatus status = static_cast<KMJobStatus>(77);
        int code = -1;
        EXPECT_EQ(c.found, db.GetJobStatusForJobID(c.job, status, &code)) << "job " << c.job;
        EXPECT_EQ(c.status, status) << "job " << c.job;
        EXPECT_EQ(c.code, code) << "job " << c.job;
    }
    EXPECT_TRUE(capture.empty()) << "missing history rows are not logged";

    KMJobStatus status = static_cast<KMJobStatus>(77);
    EXPECT_FALSE(db.GetJobStatusForJobID(1, status, nullptr));
    EXPECT_EQ(0, status) << "without a code pointer only the status is reset";
}

TEST_P(JobTypeState, TheAgentTypeOfABackupOrRestoreJob)
{
    // Job 6 points at the application id 50 past this one, where no application row exists.
    const int app = addApplication(33);
    ASSERT_GT(app, 0);
    // 1 runs a backup, 2 completed one, 3 restores, 4 is an administrative
    // job, 5 a refined backup type that names no agent, 6 a backup whose
    // application is gone, 7 a backup without any backup row.
    ASSERT_EQ(0, addMaster(1, 4));
    ASSERT_EQ(0, addLive<JMBkpJobInfo>(1, [&](JMBkpJobInfo_t& r) { r.applicationId = app; }));
    ASSERT_EQ(0, addMaster(2, 14));
    ASSERT_EQ(0, addHistory<JMBkpStats>(2, [](JMBkpStats_t& r) { r.appType = 29; }));
    ASSERT_EQ(0, addMaster(3, 12));
    ASSERT_EQ(0, addLive<JMRstJobInfo>(3, [](JMRstJobInfo_t& r) { r.appType = 13; }));
    ASSERT_EQ(0, addMaster(4, 3));
    ASSERT_EQ(0, addMaster(5, 4, 114));
    ASSERT_EQ(0, addHistory<JMBkpStats>(5, [](JMBkpStats_t& r) { r.appType = 29; }));
    ASSERT_EQ(0, addMaster(6, 4));
    ASSERT_EQ(0, addLive<JMBkpJobInfo>(6, [&](JMBkpJobInfo_t& r) { r.applicationId = app + 50; }));
    ASSERT_EQ(0, addMaster(7, 4));

    // Three jobs fail silently: job 4, an administrative type; job 5, whose sub-operation 114
    // refines its type away from backup; and job 8, which has no master row. Jobs 6 and 7 fail
    // with a line naming code 100.
    const struct {
        int job;
        bool found;
        int appType;
        const char* logged;  // the line the lookup leaves, if any
    } cases[] = {
        {1, true, 33, nullptr},
        {2, true, 29, nullptr},
        {3, true, 13, nullptr},
        {4, false, -1, nullptr},
        {5, false, -1, nullptr},
        {6, false, -1, "Failed to get apptype for backup job. Error Code = 100, Job ID [6]"},
        {7, false, -1, "Failed to get appId for backup job. Error Code = 100, Job ID [7]"},
        {8, false, -1, nullptr},
    };
    for (const auto& c : cases) {
        EvLogCapture capture;
        // The type stays -1 unless the lookup finds one.
        int type = -1;
        EXPECT_EQ(c.found, db.GetAppTypeForJobID(c.job, type, kLocalZorbit)) << "job " << c.job;
        EXPECT_EQ(c.appType, type) << "job " << c.job;
        if (c.logged != nullptr)
            EXPECT_TRUE(hasLine(capture, c.logged)) << "job " << c.job;
        else
            EXPECT_TRUE(capture.empty()) << "job " << c.job << ": " << capture.texts()[0];
    }
}

TEST_P(JobTypeState, TransferCountersComeFromTheFirstSourceThatHasTheJob)
{
    // Five billion does not fit in 32 bits, so the checks show that the counters pass through at
    // full 64-bit width.
    const long long big = 5000000000LL;
    ASSERT_EQ(0, addLive<JMBkpJobInfo>(1, [&](JMBkpJobInfo_t& r) {
                  r.filesToXfer = 10;
                  r.filesXfered = 4;
                  r.unCompBytesToXfer = big;
                  r.unCompBytes = 300;
              }));
    // Job 1's history row is never read, because the live backup row is found first.
    ASSERT_EQ(0, addHistory<JMBkpStats>(1, [](JMBkpStats_t& r) { r.totalNumOfFiles = 99; }));
    ASSERT_EQ(0, addHistory<JMBkpStats>(2, [&](JMBkpStats_t& r) {
                  r.filesToXfer = 11;
                  r.totalNumOfFiles = 12;
                  r.totalUncompBytesToXfer = 13;
                  r.totalUncompBytes = big;
              }));
    ASSERT_EQ(0, addLive<JMRstJobInfo>(3, [](JMRstJobInfo_t& r) {
                  r.totFiles2Xfer = 21;
                  r.totSuccess = 22;
                  r.totBytes2Xfer = 23;
                  r.totUnCompBytes = 24;
              }));
    // No bytes-to-transfer value is set for this restore history row, so job 4's third counter
    // reads 0. The negative -34 passes through unchanged.
    ASSERT_EQ(0, addHistory<JMRestoreStats>(4, [](JMRestoreStats_t& r) {
                  r.totFiles2Xfer_l = 31;
                  r.totSuccess_l = 32;
                  r.totUncompBytes_l = -34;
              }));

    const char* caller = "KMManageDBForJM::GetJobUpdateDetailsForDdrWbaJobId()";
    const struct {
        int job;
        long long values[4];
        const char* table;
        // missed counts the sources tried before the one that has the job. Each of them leaves one
        // no-row line before the final level-5 line, so job 4 logs four lines.
        int missed;  // sources read before it without a row
    } cases[] = {
        {1, {10, 4, big, 300}, "JMBkpJobInfo", 0},
        {2, {11, 12, 13, big}, "JMBkpStats", 1},
        {3, {21, 22, 23, 24}, "JMRstJobInfo", 2},
        {4, {31, 32, 0, -34}, "JMRestoreStats", 3},
    };
    for (const auto& c : cases) {
        EvLogCapture capture;
        long long v[4] = {-1, -1, -1, -1};
        EXPECT_TRUE(db.GetJobUpdateDetailsForDdrWbaJobId(c.job, v[0], v[1], v[2], v[3]));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.values[i], v[i]) << "job " << c.job << " counter " << i;
        ASSERT_EQ(static_cast<size_t>(c.missed + 1), capture.size()) << "job " << c.job;
        EXPECT_EQ(lineOf("%s, Got a row from %s Table for jobID[%lld], out_filesToTransfer[%lld], "
                         "out_filesTransferred[%lld], out_bytesToTransfer[%lld], out_bytesTransferred[%lld].",
                         caller, c.table, static_cast<long long>(c.job), c.values[0], c.values[1], c.values[2],
                         c.values[3]),
                  capture.texts().back());
        EXPECT_EQ(5, capture.records().back().level);
    }

    // Job 5 is in no source. It leaves four no-row lines and then a level-3 summary, and the
    // outputs stay at -1.
    EvLogCapture capture;
    long long v[4] = {-1, -1, -1, -1};
    EXPECT_FALSE(db.GetJobUpdateDetailsForDdrWbaJobId(5, v[0], v[1], v[2], v[3]));
    EXPECT_EQ(-1, v[0]);
    EXPECT_EQ(-1, v[3]);
    ASSERT_EQ(5u, capture.size());
    EXPECT_EQ(lineOf("%s, No row found in JMRestoreStats Table for jobID[%lld].", caller, 5LL), capture.texts()[3]);
    EXPECT_EQ(lineOf("%s, No rows found for jobID[%lld], [%s].", caller, 5LL,
                     "Either from running or stats table of Backup and Restore"),
              capture.texts()[4]);
    EXPECT_EQ(3, capture.records()[4].level);
}

}  // namespace
