// Reading one row of one of a job's tables: which row is read, the zorbit-0
// rules, the raw codes and the fixed log lines of every reader.
#include "support/LiveJobsSupport.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMJobControlInfo.h"
#include "Db/Tbl/JMRestoreStats.h"
#include "Db/Tbl/JMRstJobInfo.h"

#include <functional>

namespace {

// One reader under test: read(job, zorbit, quiet, caller, wantRow) gives the
// code and, through marker, the distinctive value of the row it copied.
struct Reader {
    // The table name is also what the database-error test drops.
    const char* table;
    // True when the reader takes zorbit 0 to mean the local zorbit.
    bool zeroIsLocal;
    // The format that is logged when no row is found and the call is not quiet.
    const char* noRowText;
    // The format that is logged for any other database error, whether quiet or not.
    const char* errorText;
    // The caller name that the reader prints when it is given a null caller.
    const char* defaultCaller;
    // Takes the job, zorbit, quiet flag, caller and a marker pointer. A null marker passes a null
    // row to the reader.
    std::function<int(KMManageDBForJM&, long long, int, bool, const char*, int*)> read;
};

// The order matters: reader i is expected to find marker 41 + i, matching the rows added in SetUp.
std::vector<Reader> readers()
{
    const char* failed = "%s, Failed to get one row for job [%lld], Error [%d] = [%s].";
    return {
        {"JMJobInfo", false, "%s, No row found in JMJobInfo for job [%lld], Error [%d] = [%s].", failed,
         "KMManageDBForJM::getOneRowFromJobInfoTable()",
         [](KMManageDBForJM& db, long long job, int z, bool quiet, const char* caller, int* marker) {
             // The marker is seeded into the row before the call and copied out after it, so a
             // reader that copies nothing hands the caller's value back unchanged.
             JMJobInfo_t row;
             if (marker)

                 row.state = *marker;
             const int rc = db.getOneRowFromJobInfoTable(job, z, marker ? &row : nullptr, caller, quiet, true, nullptr);
             if (marker)
                 *marker = row.state;
             return rc;
         }},
        {"JMBkpJobInfo", false, "%s, No row found in JMBkpJobInfo for job [%lld], Error [%d] = [%s].",
         "%s, Failed to get one row from [JMBkpJobInfo] for job [%lld], Error [%d] = [%s].",
         "KMManageDBForJM::getOneRowFromBkpJobInfoTable()",
         [](KMManageDBForJM& db, long long job, int z, bool quiet, const char* caller, int* marker) {
             JMBkpJobInfo_t row;
             if (marker)

                 row.bkpLevel = *marker;
             // Unlike the other live readers, this one is called with the read-uncommitted flag
             // false.
             const int rc = db.getOneRowFromBkpJobInfoTable(job, z, marker ? &row : nullptr, caller, quiet, false, nullptr);
             if (marker)
                 *marker = row.bkpLevel;
             return rc;
         }},
        {"JMRstJobInfo", false, "%s, No row found in [JMRstJobInfo] for job [%lld], Error [%d] = [%s].",
         "%s, Failed to get one row from [JMRstJobInfo] for job [%lld], Error [%d] = [%s].",
         "KMManageDBForJM::getOneRowFromRstJobInfoTable()",
         [](KMManageDBForJM& db, long long job, int z, bool quiet, const char* caller, int* marker) {
             JMRstJobInfo_t row;
             if (marker)

                 row.appType = *marker;
             const int rc = db.getOneRowFromRstJobInfoTable(job, z, marker ? &row : nullptr, caller, quiet, true, nullptr);
             if (marker)
                 *marker = row.appType;
             return rc;
         }},
        {"JMAdminJobInfoTable", false, "%s, No row found in JMAdminJobInfoTable for job [%lld], Error [%d] = [%s].",
         "%s, Failed to get one row from [JMAdminJobInfoTable] for job [%lld], Error [%d] = [%s].",
         "KMManageDBForJM::getOneRowFromAdminJobInfoTable()",
         [](KMManageDBForJM& db, long long job, int z, bool quiet, const char* caller, int* marker) {
             JMAdminJobInfoTable_t row;
             if (marker)

                 row.opType = *marker;
             const int rc =
                 db.getOneRowFromAdminJobInfoTable(job, z, marker ? &row : nullptr, caller, quiet, true, nullptr);
             if (marker)
                 *marker = row.opType;
             return rc;
         }},
        {"JMJobStats", true, "%s, No row found in JMJobStats for job [%lld], Error [%d] = [%s].", failed,
         "KMManageDBForJM::getOneRowFromJobStatsTable()",
         [](KMManageDBForJM& db, long long job, int z, bool quiet, const char* caller, int* marker) {
             JMJobStats_t row;
             if (marker)

                 row.opType = *marker;
             // The JMJobStats reader takes the zorbit last, after the transaction, and takes no
             // read-uncommitted zorbit in the usual place.
             const int rc = db.getOneRowFromJobStatsTable(job, marker ? &row : nullptr, caller, quiet, true, nullptr, z);
             if (marker)
                 *marker = row.opType;
             return rc;
         }},
        {"JMJobControlInfo", false, "%s, No row found in JMJobControlInfo for job [%lld], Error [%d] = [%s].", failed,
         "KMManageDBForJM::getOneRowFromJMJobControlInfoTable()",
         [](KMManageDBForJM& db, long long job, int z, bool quiet, const char* caller, int* marker) {
             JMJobControlInfo_t row;
             if (marker)

                 row.processID = *marker;
             // The extra condition argument is left null here; the control-reader test below uses
             // it.
             const int rc = db.getOneRowFromJMJobControlInfoTable(job, z, marker ? &row : nullptr, nullptr, caller,
                                                                   quiet, true, nullptr);
             if (marker)
                 *marker = row.processID;
             return rc;
         }},
        {"JMBkpStats", true, failed, failed, "KMManageDBForJM::getOneRowFromJMBkpStats()",
         [](KMManageDBForJM& db, long long job, int z, bool quiet, const char* caller, int* marker) {
             JMBkpStats_t row;
             if (marker)

                 row.appType = *marker;
             const int rc = db.getOneRowFromJMBkpStats(job, job, z, marker ? &row : nullptr, caller, nullptr, quiet);
             if (marker)
                 *marker = row.appType;
             return rc;
         }},
        {"JMRestoreStats", true, failed, failed, "KMManageDBForJM::getOneRowFromJMRestoreStats()",
         [](KMManageDBForJM& db, long long job, int z, bool quiet, const char* caller, int* marker) {
             JMRestoreStats_t row;
             if (marker)

                 row.appType = *marker;
             const int rc = db.getOneRowFromJMRestoreStats(job, job, z, marker ? &row : nullptr, caller, nullptr, quiet);
             if (marker)
                 *marker = row.appType;
             return rc;
         }},
        {"JMAdminJobStatsTable", true, failed, failed, "KMManageDBForJM::getOneRowFromJMAdminJobStats()",
         [](KMManageDBForJM& db, long long job, int z, bool quiet, const char* caller, int* marker) {
             JMAdminJobStatsTable_t row;
             if (marker)

                 row.appID = *marker;
             const int rc = db.getOneRowFromJMAdminJobStats(job, job, z, marker ? &row : nullptr, caller, nullptr, quiet);
             if (marker)
                 *marker = row.appID;
             return rc;
         }},
    };
}

// Job 1 has a row with marker 41 + n in each of the tables; job 3 only its
// master and job information rows; job 5 none.
class OneJobRow : public LiveJobsTest {
protected:
    // Builds job 1 with one row per table, holding markers 41 to 49, and job 3 with only its base
    // rows.
    void SetUp() override
    {
        LiveJobsTest::SetUp();
        ASSERT_EQ(0, addLiveJob(1, kLocalZorbit, "", 41));
        ASSERT_EQ(0, addLiveJob(3));
        // JMJobStats is reader 4, so its opType must be 45.
        exec("UPDATE JMJobStats SET opType = 45 WHERE jobId = 1");
        // The generic lambda fills the key of any row type that has jobId and zorbitId.
        auto key = [](auto& r) {
            r.jobId = 1;
            r.zorbitId = kLocalZorbit;
        };
        ASSERT_EQ(0, addRow<JMBkpJobInfo>([&](auto& r) { key(r); r.bkpLevel = 42; }));
        ASSERT_EQ(0, addRow<JMRstJobInfo>([&](auto& r) { key(r); r.appType = 43; }));
        ASSERT_EQ(0, addRow<JMAdminJobInfoTable>([&](auto& r) { key(r); r.opType = 44; }));
        ASSERT_EQ(0, addRow<JMJobControlInfo>([&](auto& r) { key(r); r.processID = 46; }));
        // A second control row for job 1, with a percent sign in machineName, so the control
        // reader must pick between the two rows.
        ASSERT_EQ(0, addRow<JMJobControlInfo>([&](auto& r) { key(r); r.processID = 99; kmstrcpy(r.machineName, "100% sure", sizeof r.machineName); }));
        ASSERT_EQ(0, addRow<JMBkpStats>([&](auto& r) { key(r); r.appType = 47; }));
        ASSERT_EQ(0, addRow<JMRestoreStats>([&](auto& r) { key(r); r.appType = 48; }));
        ASSERT_EQ(0, addRow<JMAdminJobStatsTable>([&](auto& r) { key(r); r.appID = 49; }));
    }
};
DB_MODES(OneJobRow);

TEST_P(OneJobRow, EachReaderReadsTheJobsRowByItsLow32Bits)
{
    const std::vector<Reader> all = readers();
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].table);
        int marker = -1;
        EXPECT_EQ(0, all[i].read(db, 1, kLocalZorbit, false, nullptr, &marker));
        EXPECT_EQ(41 + static_cast<int>(i), marker);
        marker = -1;
        // Job (2^32 + 1) reaches job 1's row, because only the low 32 bits of the id are used.
        EXPECT_EQ(0, all[i].read(db, (1LL << 32) + 1, kLocalZorbit, false, nullptr, &marker));
        EXPECT_EQ(41 + static_cast<int>(i), marker);
        // A null row still returns the code of the lookup.
        EXPECT_EQ(0, all[i].read(db, 1, kLocalZorbit, false, nullptr, nullptr)) << "a null row reads the code alone";
    }
}

TEST_P(OneJobRow, ZorbitZeroIsTheLocalZorbitOnlyWhereTheReaderSaysSo)
{
    for (const Reader& r : readers()) {
        SCOPED_TRACE(r.table);
        int marker = -1;
        // Readers that do not map zorbit 0 find no row and leave the marker at -1; the others copy
        // a positive marker.
        EXPECT_EQ(r.zeroIsLocal ? 0 : DB_NO_DATA, r.read(db, 1, 0, true, nullptr, &marker));
        EXPECT_EQ(r.zeroIsLocal ? 1 : -1, marker > 0 ? 1 : -1);
    }
    // getAdminJobInfoRecord takes zorbit 0 as local, even though the admin-info reader above does
    // not.
    JMAdminJobInfoTable_t row;
    EXPECT_EQ(0, db.getAdminJobInfoRecord(9, 1, 0, row));
    EXPECT_EQ(44, row.opType);
}

TEST_P(OneJobRow, AMissingRowIsLoggedInTheReadersOwnTextUnlessQuiet)
{
    for (const Reader& r : readers()) {
        SCOPED_TRACE(r.table);
        EvLogCapture capture;
        int marker = -7;
        // Quiet suppresses the no-row line and the caller's row is not touched.
        EXPECT_EQ(DB_NO_DATA, r.read(db, 5, kLocalZorbit, true, "caller", &marker));
        EXPECT_TRUE(capture.empty());
        EXPECT_EQ(-7, marker) << "the caller's row stays as it was";

        const std::string text = DBtable::getErrorStr(DB_NO_DATA);
        // The first call names its caller; the second gets the reader's default name in the text.
        EXPECT_EQ(DB_NO_DATA, r.read(db, 5, kLocalZorbit, false, "KMManageDBForJM::caller()", nullptr));
        EXPECT_EQ(DB_NO_DATA, r.read(db, 5, kLocalZorbit, false, nullptr, nullptr));
        ASSERT_EQ(2u, capture.size());
        EXPECT_EQ(lineOf(r.noRowText, "KMManageDBForJM::caller()", 5LL, DB_NO_DATA, text.c_str()), capture.texts()[0]);
        EXPECT_EQ(lineOf(r.noRowText, r.defaultCaller, 5LL, DB_NO_DATA, text.c_str()), capture.texts()[1]);
        // The tag is the word Database followed by two spaces, and the record is filed under job
        // 5.
        EXPECT_EQ("Database  ", capture.records()[0].tag);
        EXPECT_EQ(5, capture.records()[0].jobId);
    }
}

TEST_P(OneJobRow, ADatabaseErrorIsReturnedAndLoggedWhateverTheFlag)
{
    for (const Reader& r : readers()) {
        SCOPED_TRACE(r.table);
        // Dropping the table makes the read fail with DB_STATEMENT, which is logged even though
        // quiet is true.
        exec(std::string("DROP TABLE ") + r.table);
        EvLogCapture capture;
        int marker = -7;
        const int rc = r.read(db, 1, kLocalZorbit, true, "who", &marker);
        EXPECT_EQ(DB_STATEMENT, rc);
        EXPECT_EQ(-7, marker);
        ASSERT_EQ(1u, capture.size());
        EXPECT_EQ(lineOf(r.errorText, "who", 1LL, rc, DBtable::getErrorStr(rc).c_str()), capture.texts()[0]);
    }
}

TEST_P(OneJobRow, CompletedJobReadersLogUnderOneJobAndPrintTheOther)
{
    EvLogCapture capture;
    JMBkpStats_t row;
    // Zorbit 0 is local for the stats readers. Job 3 has no JMBkpStats row, so the read finds
    // nothing, logs under job 77 and prints job 3.
    EXPECT_EQ(DB_NO_DATA, db.getOneRowFromJMBkpStats(77, 3, 0, &row, nullptr, nullptr, false));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(77, capture.records()[0].jobId);
    EXPECT_EQ(lineOf("%s, Failed to get one row for job [%lld], Error [%d] = [%s].",
                     "KMManageDBForJM::getOneRowFromJMBkpStats()", 3LL, DB_NO_DATA,
                     DBtable::getErrorStr(DB_NO_DATA).c_str()),
              capture.texts()[0]);

    // Inside a transaction the reader sees what it has not committed yet.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // The row is written only inside tran, so only a reader given tran can see it.
    ASSERT_EQ(0, addRow<JMBkpStats>([](auto& r) { r.jobId = 3; r.zorbitId = kLocalZorbit; r.appType = 5; }, &tran));
    EXPECT_EQ(0, db.getOneRowFromJMBkpStats(3, 3, 0, &row, nullptr, &tran, false));
    EXPECT_EQ(5, row.appType);
    // The rollback leaves job 3 without a JMBkpStats row for the other tests.
    EXPECT_EQ(0, tran.rollbackTran());
}

// Rows written in the caller's transaction are seen by the readers given it,
// with or without the read-uncommitted flag.
TEST_P(OneJobRow, LiveReadersGivenATransactionSeeItsRows)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    auto key = [](auto& r) {
        r.jobId = 3;
        r.zorbitId = kLocalZorbit;
    };
    ASSERT_EQ(0, addRow<JMBkpJobInfo>([&](auto& r) { key(r); r.bkpLevel = 52; }, &tran));
    ASSERT_EQ(0, addRow<JMRstJobInfo>([&](auto& r) { key(r); r.appType = 53; }, &tran));
    ASSERT_EQ(0, addRow<JMAdminJobInfoTable>([&](auto& r) { key(r); r.opType = 54; }, &tran));
    ASSERT_EQ(0, addRow<JMJobControlInfo>([&](auto& r) { key(r); r.processID = 56; }, &tran));
    // Both values of the read-uncommitted flag must see the rows of the given transaction.
    for (bool uncommitted : {false, true}) {
        SCOPED_TRACE(uncommitted);
        JMBkpJobInfo_t backup;
        EXPECT_EQ(0, db.getOneRowFromBkpJobInfoTable(3, kLocalZorbit, &backup, nullptr, false, uncommitted, &tran));
        EXPECT_EQ(52, backup.bkpLevel);
        JMRstJobInfo_t restore;
        EXPECT_EQ(0, db.getOneRowFromRstJobInfoTable(3, kLocalZorbit, &restore, nullptr, false, uncommitted, &tran));
        EXPECT_EQ(53, restore.appType);
        JMAdminJobInfoTable_t admin;
        EXPECT_EQ(0, db.getOneRowFromAdminJobInfoTable(3, kLocalZorbit, &admin, nullptr, false, uncommitted, &tran));
        EXPECT_EQ(54, admin.opType);
        JMJobControlInfo_t control;
        EXPECT_EQ(0, db.getOneRowFromJMJobControlInfoTable(3, kLocalZorbit, &control, nullptr, nullptr, false,
                                                           uncommitted, &tran));
        EXPECT_EQ(56, control.processID);
        // Job 3's job info and stats rows come from addLiveJob, so null rows still return 0.
        EXPECT_EQ(0, db.getOneRowFromJobInfoTable(3, kLocalZorbit, nullptr, nullptr, false, uncommitted, &tran));
        EXPECT_EQ(0, db.getOneRowFromJobStatsTable(3, nullptr, nullptr, false, uncommitted, &tran, 0));
    }
    JMAdminJobInfoTable_t admin;
    // getAdminJobInfoRecord takes the transaction as its last argument.
    EXPECT_EQ(0, db.getAdminJobInfoRecord(3, 3, 0, admin, &tran));
    EXPECT_EQ(54, admin.opType);
    EXPECT_EQ(0, tran.rollbackTran());
    // After the rollback the backup row is gone, so an outside read finds no data.
    EXPECT_EQ(DB_NO_DATA, db.getOneRowFromBkpJobInfoTable(3, kLocalZorbit, nullptr, nullptr, true));
}

TEST_P(OneJobRow, TheControlReaderTakesTheFirstRowAndAnExtraConditionAsText)
{
    JMJobControlInfo_t row;
    // Of job 1's control rows with processID 46 and 99, only 99 passes the condition.
    EXPECT_EQ(0, db.getOneRowFromJMJobControlInfoTable(1, kLocalZorbit, &row, "processID > 50"));
    EXPECT_EQ(99, row.processID);
    // The condition is used as plain text, so the percent sign in the literal is matched as a
    // character.
    EXPECT_EQ(0, db.getOneRowFromJMJobControlInfoTable(1, kLocalZorbit, &row, "machineName = '100% sure'"));
    EXPECT_EQ(99, row.processID) << "a percent sign in the condition is no format";
    // No row passes, and the true flag keeps the miss quiet.
    EXPECT_EQ(DB_NO_DATA, db.getOneRowFromJMJobControlInfoTable(1, kLocalZorbit, &row, "processID > 100", nullptr, true));
}

TEST_P(OneJobRow, TheAdminRecordIsReadAsACursorAndOnlyErrorsAreLogged)
{
    JMAdminJobInfoTable_t row;
    // The first argument, 9, is the job the log is filed under. The id reads job 1 through its low
    // 32 bits.
    EXPECT_EQ(0, db.getAdminJobInfoRecord(9, (1LL << 32) + 1, kLocalZorbit, row));
    EXPECT_EQ(44, row.opType);

    EvLogCapture capture;
    row.opType = -7;
    // A missing row returns DB_NO_DATA, logs nothing, and leaves the row as it was.
    EXPECT_EQ(DB_NO_DATA, db.getAdminJobInfoRecord(9, 3, kLocalZorbit, row));
    EXPECT_EQ(-7, row.opType);
    EXPECT_TRUE(capture.empty());

    // Only a database error is logged, under the method's name and job 9.
    exec("DROP TABLE JMAdminJobInfoTable");
    EXPECT_EQ(DB_STATEMENT, db.getAdminJobInfoRecord(9, 1, kLocalZorbit, row));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("KMManageDBForJM::getAdminJobInfoRecord()", capture.records()[0].tag);
    EXPECT_EQ(9, capture.records()[0].jobId);
    EXPECT_EQ(lineOf("Database error encountered when opening tbl [JMAdminJobInfoTable], Error = [%s].",
                     DBtable::getErrorStr(DB_STATEMENT).c_str()),
              capture.texts()[0]);
}

}  // namespace
