// The agent type of a job's application: administrative, restore and
// completed backup jobs, and of an application by id.
#include "support/LiveJobsSupport.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "Db/Tbl/JMBkpStats.h"
#include "Db/Tbl/JMRestoreStats.h"
#include "Db/Tbl/JMRstJobInfo.h"
#include "platform/db/FaultSeam.h"

namespace {

class AppTypeLookups : public LiveJobsTest {
protected:
    void SetUp() override
    {
        LiveJobsTest::SetUp();
        m_app = addApplication(33);
        m_otherApp = addApplication(44);
        // The ids must differ, so a lookup that reads the wrong application row shows up as the
        // wrong type.
        ASSERT_GT(m_otherApp, m_app);
        // Job 1 runs (live row and an older history row); job 2 has completed.
        ASSERT_EQ(0, addLiveJob(1));
        // Job 2 has only a master row and no live administrative or restore row, so its lookups
        // can only be answered from the history tables.
        ASSERT_EQ(0, addMasterRow(2));
        // Job 1 points its live row at the type-33 application and its history row at the type-44
        // one, so the result shows which row was read.
        ASSERT_EQ(0, addRow<JMAdminJobInfoTable>([&](auto& r) { key(r, 1); r.appID = m_app; }));
        ASSERT_EQ(0, addRow<JMAdminJobStatsTable>([&](auto& r) { key(r, 1); r.appID = m_otherApp; }));
        ASSERT_EQ(0, addRow<JMAdminJobStatsTable>([&](auto& r) { key(r, 2); r.appID = m_otherApp; }));
        ASSERT_EQ(0, addRow<JMRstJobInfo>([&](auto& r) { key(r, 1); r.appType = 13; }));
        ASSERT_EQ(0, addRow<JMRestoreStats>([&](auto& r) { key(r, 1); r.appType = 14; }));
        ASSERT_EQ(0, addRow<JMRestoreStats>([&](auto& r) { key(r, 2); r.appType = 24; }));
        ASSERT_EQ(0, addRow<JMBkpStats>([&](auto& r) { key(r, 2); r.appType = 25; }));
    }
    // Every row in this fixture is keyed to the local zorbit, so only the job id varies.
    template <class Row>
    static void key(Row& r, int job)
    {
        r.jobId = job;
        r.zorbitId = kLocalZorbit;
    }
    // Reads the generated id back from the row after the insert; -1 means the insert failed.
    static int addApplication(int appType)
    {
        APP_Application t(nullptr);
        t.getDataPtr()->appTypeId = appType;
        return t.rowInsert(true) == 0 ? t.getDataPtr()->id : -1;
    }
    int m_app = 0;
    int m_otherApp = 0;
};
DB_MODES(AppTypeLookups);

// A missing application gives DB_NO_DATA with no log line, while a read error is both returned and
// logged; in both cases type keeps its old value.
TEST_P(AppTypeLookups, AnApplicationsTypeIsItsRowsOrTheDatabaseCode)
{
    int type = -1;
    EXPECT_EQ(0, db.GetAppTypeForAppID(m_app, type));
    EXPECT_EQ(33, type);
    EvLogCapture capture;
    type = -1;
    EXPECT_EQ(DB_NO_DATA, db.GetAppTypeForAppID(999, type));
    EXPECT_EQ(-1, type);
    EXPECT_TRUE(capture.empty());

    // The injected fault makes the next read of APP_Application return DB_DEADLOCK.
    kmdb::injectFault(kmdb::FaultKind::Read, "APP_Application", DB_DEADLOCK);
    EXPECT_EQ(DB_DEADLOCK, db.GetAppTypeForAppID(m_app, type));
    EXPECT_EQ(-1, type);
    ASSERT_EQ(1u, capture.size());
    // No job is involved, so the log record carries job id 0.
    EXPECT_EQ(0, capture.records()[0].jobId);
    EXPECT_EQ(lineOf("KMManageDBForJM::GetAppTypeForAppID(), Failed to get apptype for appid [%d], Error [%d] = [%s].",
                     m_app, DB_DEADLOCK, DBtable::getErrorStr(DB_DEADLOCK).c_str()),
              capture.texts()[0]);
}

TEST_P(AppTypeLookups, AnAdministrativeJobAnswersFromItsLiveRowThenItsHistory)
{
    int type = -1;
    EXPECT_TRUE(db.GetAppTypeForAdminJob(1, type, kLocalZorbit));
    EXPECT_EQ(33, type) << "the live row wins";
    EXPECT_TRUE(db.GetAppTypeForAdminJob(2, type, 0)) << "zorbit 0 is the local zorbit";
    EXPECT_EQ(44, type);

    EvLogCapture capture;
    type = -1;
    // Job 7 has neither row, so the live read misses silently, and the single line comes from the
    // history read, tagged with the caller's name.
    EXPECT_FALSE(db.GetAppTypeForAdminJob(7, type, kLocalZorbit));
    EXPECT_EQ(-1, type);
    ASSERT_EQ(1u, capture.size()) << "the history reader's line";
    EXPECT_EQ(lineOf("%s, Failed to get one row for job [%lld], Error [%d] = [%s].", "GetAppTypeForAdminJob", 7LL,
                     DB_NO_DATA, DBtable::getErrorStr(DB_NO_DATA).c_str()),
              capture.texts()[0]);

    // An application that is gone: false, and no line of its own.
    capture.clear();
    // Points job 2's history row at an application id that has no row, so the type read finds
    // nothing.
    exec("UPDATE JMAdminJobStatsTable SET appID = 999 WHERE jobId = 2");
    EXPECT_FALSE(db.GetAppTypeForAdminJob(2, type, kLocalZorbit));
    EXPECT_TRUE(capture.empty());
}

TEST_P(AppTypeLookups, AnAdministrativeJobsDatabaseErrorsEndTheLookup)
{
    EvLogCapture capture;
    int type = -1;
    // The live row for job 1 is found, but reading its application then fails; the expected line
    // prints the app id with %lu.
    exec("DROP TABLE APP_Application");
    EXPECT_FALSE(db.GetAppTypeForAdminJob(1, type, kLocalZorbit));
    EXPECT_TRUE(logged(capture, lineOf("KMManageDBForJM::GetAppTypeForAdminJob(), Failed to get apptype for appid [%lu], "
                                       "Error [%d].",
                                       static_cast<unsigned long>(m_app), DB_STATEMENT)));

    capture.clear();
    // Job 2's live read now fails with an error rather than finding no row, and that error ends
    // the lookup.
    exec("DROP TABLE JMAdminJobInfoTable");
    EXPECT_FALSE(db.GetAppTypeForAdminJob(2, type, kLocalZorbit));
    EXPECT_EQ(-1, type);
    ASSERT_EQ(2u, capture.size()) << "the live reader's line and this one; the history is not tried";
    // The second line is expected verbatim, code included.
    EXPECT_EQ("KMManageDBForJM::GetAppTypeForAdminJob(), Failed to get one row, Error [1001].", capture.texts()[1]);
}

TEST_P(AppTypeLookups, ARestoreAnswersFromItsLiveRowThenItsHistory)
{
    int type = -1;
    EXPECT_TRUE(db.GetAppTypeForRestoreJob(1, type, kLocalZorbit));
    EXPECT_EQ(13, type);
    EXPECT_TRUE(db.GetAppTypeForRestoreJob(2, type, 0));
    EXPECT_EQ(24, type);

    EvLogCapture capture;
    type = -1;
    EXPECT_FALSE(db.GetAppTypeForRestoreJob(7, type, kLocalZorbit));
    EXPECT_EQ(-1, type);
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("GetAppTypeForRestoreJob", capture.records()[0].tag);
    EXPECT_EQ("Failed to get apptype for restore job ID [7]", capture.texts()[0]);

    // A database error on the live row sends the lookup to the history.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMRstJobInfo", DB_STORAGE);
    EXPECT_TRUE(db.GetAppTypeForRestoreJob(1, type, kLocalZorbit));
    EXPECT_EQ(14, type);
}

// Only JMBkpStats is read, so job 1 gets DB_NO_DATA even though it is live, and the missing row is
// logged.
TEST_P(AppTypeLookups, ACompletedBackupHandsBackTheDatabaseCode)
{
    int type = -1;
    EXPECT_EQ(0, db.GetAppTypeForCompletedBackupJob(2, type, 0));
    EXPECT_EQ(25, type);
    EvLogCapture capture;
    type = -1;
    EXPECT_EQ(DB_NO_DATA, db.GetAppTypeForCompletedBackupJob(1, type, kLocalZorbit));
    EXPECT_EQ(-1, type);
    ASSERT_EQ(1u, capture.size()) << "a missing row is logged";
    EXPECT_EQ(lineOf("%s, Failed to get one row for job [%lld], Error [%d] = [%s].",
                     "KMManageDBForJM::GetAppTypeForCompletedBackupJob", 1LL, DB_NO_DATA,
                     DBtable::getErrorStr(DB_NO_DATA).c_str()),
              capture.texts()[0]);
    kmdb::injectFault(kmdb::FaultKind::Read, "JMBkpStats", DB_DEADLOCK);
    EXPECT_EQ(DB_DEADLOCK, db.GetAppTypeForCompletedBackupJob(2, type, 0));
}

}  // namespace
