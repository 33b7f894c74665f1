// Lookups on completed administrative jobs: storage policy and copy, the
// last successful analytics job, the application of the default type, and
// the agent type of an administrative job and of an application.
#include "support/HistoryRows.h"
#include "AppTypeLookupsSupport.h"

class AdminHistory : public HistoryRowsTest {};
INSTANTIATE_TEST_SUITE_P(Modes, AdminHistory, ::testing::Values(0, 1), modeName);

TEST_P(AdminHistory, StoragePolicyAndCopyUseTheZorbitAsPassed)
{
    admin(1, 2, 1001, 10, 20, 5, 7);
    sql("UPDATE JMAdminJobStatsTable SET archGrpCopyID = 8 WHERE jobId = 1");
    KMManageDBForJM db;
    int policy = -1, copy = -1;
    // This lookup does not take zorbit 0 as local, so the job in zorbit 2 is not found and policy
    // stays untouched.
    EXPECT_FALSE(db.getArchGrpIDAndArchGrpCopyIDForCompletedAdminJobs(1, 0, policy, copy)) << "0 is not local here";
    EXPECT_EQ(-1, policy);
    // With zorbit 2 the policy 7 comes from the admin row and the copy 8 from the update above.
    EXPECT_TRUE(db.getArchGrpIDAndArchGrpCopyIDForCompletedAdminJobs(1, 2, policy, copy));
    EXPECT_EQ(7, policy);
    EXPECT_EQ(8, copy);
}

TEST_P(AdminHistory, LastSuccessfulAnalyticsJobIsTheOneThatEndedLast)
{
    struct Job {
        int jobId, appId, status, opType, subOpType;
        long start, end;
    };
    // Only jobs 1 and 2 match application 1001, operation 53, sub-operation 112 or 143 and status
    // 1 or 14. Of these, job 2 ended last, at 300, so it is returned with its start of 150.
    const Job jobs[] = {
        {1, 1001, 1, 53, 112, 100, 200},   // counts
        {2, 1001, 14, 53, 143, 150, 300},  // counts, ended last
        {3, 1001, 2, 53, 112, 500, 900},   // failed
        {4, 1001, 1, 54, 112, 500, 900},   // another operation
        {5, 1001, 3, 53, 111, 500, 900},   // another sub-operation
        {6, 1002, 1, 53, 130, 500, 900},   // another application
    };
    for (const Job& j : jobs) {
        admin(j.jobId, 2, j.appId, j.start, j.end, j.opType, 0);
        sql("UPDATE JMAdminJobStatsTable SET status = " + std::to_string(j.status) + " WHERE jobId = " +
            std::to_string(j.jobId));
        sql("UPDATE JMJobStats SET subOpType = " + std::to_string(j.subOpType) + " WHERE jobId = " +
            std::to_string(j.jobId));
    }
    KMManageDBForJM db;
    long long jobId = -1;
    long start = -1;
    EXPECT_EQ(0, db.getLastSuccessfulAnalyticsJobForSubclient(1001, 0, jobId, start));
    EXPECT_EQ(2, jobId);
    EXPECT_EQ(150, start);
    // An application with no matching job returns 100 and zeroes both outputs.
    EXPECT_EQ(100, db.getLastSuccessfulAnalyticsJobForSubclient(1003, 0, jobId, start));
    EXPECT_EQ(0, jobId);
    EXPECT_EQ(0, start);
}

TEST_P(AdminHistory, DefaultTypeApplication)
{
    KMManageDBForJM db;
    {
        EvLogCapture log;
        // With no application of the default type, the call returns 0 and logs error 100 once.
        EXPECT_EQ(0, db.getAppIdForDefaultAppType());
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ("KMManageDBForJM::GetAppIdForDefaultAppType(), Failed to get default appid , Error [100] = [" +
                      DBtable::getErrorStr(100) + "].",
                  log.records()[0].text);
    }
    addSubclient(1010, 11, 1000, 100, 200, "defaultType", 0);
    // Once subclient 1010 exists with the default type, its id is returned.
    EXPECT_EQ(1010, db.getAppIdForDefaultAppType());
}

DB_MODES(AppTypeLookups);

TEST_P(AppTypeLookups, AnApplicationsTypeIsItsRowsOrTheDatabaseCode)
{
    int type = -1;
    // The type comes from the application's own row, which is 33 for m_app.
    EXPECT_EQ(0, db.GetAppTypeForAppID(m_app, type));
    EXPECT_EQ(33, type);
    EvLogCapture capture;
    type = -1;
    // An unknown id returns DB_NO_DATA without a log line and leaves type as it was.
    EXPECT_EQ(DB_NO_DATA, db.GetAppTypeForAppID(999, type));
    EXPECT_EQ(-1, type);
    EXPECT_TRUE(capture.empty());

    // An injected read fault is passed back as the return code and logged once with job id 0, and
    // type is not touched.
    kmdb::injectFault(kmdb::FaultKind::Read, "APP_Application", DB_DEADLOCK);
    EXPECT_EQ(DB_DEADLOCK, db.GetAppTypeForAppID(m_app, type));
    EXPECT_EQ(-1, type);
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(0, capture.records()[0].jobId);
    EXPECT_EQ(lineOf("KMManageDBForJM::GetAppTypeForAppID(), Failed to get apptype for appid [%d], Error [%d] = [%s].",
                     m_app, DB_DEADLOCK, DBtable::getErrorStr(DB_DEADLOCK).c_str()),
              capture.texts()[0]);
}
TEST_P(AppTypeLookups, AnAdministrativeJobAnswersFromItsLiveRowThenItsHistory)
{
    int type = -1;
    // Job 1 has a live row on m_app (type 33) and a history row on m_otherApp (type 44). The live
    // row is read first.
    EXPECT_TRUE(db.GetAppTypeForAdminJob(1, type, kLocalZorbit));
    EXPECT_EQ(33, type) << "the live row wins";
    EXPECT_TRUE(db.GetAppTypeForAdminJob(2, type, 0)) << "zorbit 0 is the local zorbit";
    EXPECT_EQ(44, type);

    EvLogCapture capture;
    type = -1;
    // Job 7 has no row anywhere: the live reader stays silent, and the history reader writes the
    // one line.
    EXPECT_FALSE(db.GetAppTypeForAdminJob(7, type, kLocalZorbit));
    EXPECT_EQ(-1, type);
    ASSERT_EQ(1u, capture.size()) << "the history reader's line";
    EXPECT_EQ(lineOf("%s, Failed to get one row for job [%lld], Error [%d] = [%s].", "GetAppTypeForAdminJob", 7LL,
                     DB_NO_DATA, DBtable::getErrorStr(DB_NO_DATA).c_str()),
              capture.texts()[0]);

    // An application that is gone: false, and no line of its own.
    capture.clear();
    exec("UPDATE JMAdminJobStatsTable SET appID = 999 WHERE jobId = 2");
    // The history row now names a missing application, so the answer is false and nothing is
    // logged.
    EXPECT_FALSE(db.GetAppTypeForAdminJob(2, type, kLocalZorbit));
    EXPECT_TRUE(capture.empty());
}
TEST_P(AppTypeLookups, AnAdministrativeJobsDatabaseErrorsEndTheLookup)
{
    EvLogCapture capture;
    int type = -1;
    exec("DROP TABLE APP_Application");
    // With the application table gone, the type read fails after job 1's live row was found, and
    // the appid is logged with DB_STATEMENT.
    EXPECT_FALSE(db.GetAppTypeForAdminJob(1, type, kLocalZorbit));
    EXPECT_TRUE(logged(capture, lineOf("KMManageDBForJM::GetAppTypeForAdminJob(), Failed to get apptype for appid [%lu], "
                                       "Error [%d].",
                                       static_cast<unsigned long>(m_app), DB_STATEMENT)));

    capture.clear();
    exec("DROP TABLE JMAdminJobInfoTable");
    EXPECT_FALSE(db.GetAppTypeForAdminJob(2, type, kLocalZorbit));
    // A failing live read ends the lookup before the history is read, so type stays -1.
    EXPECT_EQ(-1, type);
    ASSERT_EQ(2u, capture.size()) << "the live reader's line and this one; the history is not tried";
    EXPECT_EQ("KMManageDBForJM::GetAppTypeForAdminJob(), Failed to get one row, Error [1001].", capture.texts()[1]);
}
