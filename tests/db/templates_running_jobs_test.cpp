// The running-job listings (backups, restores, administrative jobs) against
// fixtures.
#include "RunningJobTemplates.h"

// ---- JMGetRunningBackupJobs ----

class TemplatesRunningBackups : public TemplatesRunningJobs {
protected:
    // Job 101 in zorbit 2 is set up both live and completed, with different values in each, so the
    // two rows for it show which table each part of the listing read. The other jobs vary the
    // subclient and the policies. This lets the name lookups, the filters and the newest-first
    // order each be checked on their own.
    void SetUp() override
    {
        TemplatesRunningJobs::SetUp();
        // Job 101 fills every list and state column, so RowsCarryTheJobsValuesAndNames can check
        // each output field. Its failureReason '12,13,' is expected to come out as m_bothReasons.
        liveJob(101, 2, 1000,
                m_lists + "|opType=4|state=1|displayState=11|combPriority=166|"
                          "currentPhase=4|initFrom=1|percentcomplete=40|"
                          "failureReason='12,13,'");
        // These values differ on purpose from 101's JMBkpStats row (jobIdActedOn 90 against 91,
        // fromTime 5 against 7). The byte and file counts are above 2^32 and are expected back
        // unchanged.
        insert("JMBkpJobInfo", 101, 2,
               "applicationId=7|currentPolicy=20|bkpLevel=1|secondaryBkpLevel=2|jobIdActedOn=90|fromTime=5|toTime=6|"
               "compBytes=5000000000|unCompBytes=6000000000|filesToXfer=7000000000|oraSubLevel=3");
        // job, zorbit, start, subclient, policy: 47 and 50 name from WRPolicy, the others from archGroup
        const int live[][5] = {{102, 2, 3000, 8, 20}, {103, 3, 2000, 10, 99}, {104, 2, 4000, 13, 0},
                               {105, 2, 500, 10, 0},  {108, 2, 9000, 77, 20}, {109, 2, 700, 8, 21}};
        // Each live job gets opType=4 and a JMBkpJobInfo row. Job 108 uses subclient 77, which the
        // expected listings never contain, so a live backup whose subclient has no row is left
        // out, even though its start of 9000 is the newest.
        for (const auto& j : live) {
            liveJob(j[0], j[1], j[2], "opType=4");
            insert("JMBkpJobInfo", j[0], j[1],
                   "applicationId=" + std::to_string(j[3]) + "|currentPolicy=" + std::to_string(j[4]));
        }
        // The completed 101 has data policy 0 and log policy 21. The completed row is therefore
        // expected to report policy 21, named SP twenty-one.
        master(101, 2);
        insert("JMBkpStats", 101, 2,
               "appId=7|opType=4|dataArchGrpId=0|logArchGrpId=21|bkpLevel=1|secondaryBkpLevel=2|jobIdPrepared=77|"
               "jobIdActedOn=91|fromTime=7|toTime=8|status=1|displayStatus=12|priority=200|servStartDate=800|"
               "totalCompBytes=8000000000|totalUncompBytes=9000000000|totalNumOfFiles=10000000000|oraSubLevel=4|"
               "initFrom=2|failureReason='12,13,'");
        // job, zorbit, start, subclient, data policy, log policy
        const int done[][6] = {
            {106, 2, 600, 8, 20, 21}, {107, 2, 300, 7, 0, 0}, {107, 3, 200, 7, 99, 20}, {110, 2, 100, 13, 0, 0}};
        // Completed rows list by servStartDate, newest first: 101 (800), 106 (600), 107 in zorbit
        // 2 (300), 107 in zorbit 3 (200), then 110 (100). Job 107 appears once per zorbit, so a
        // condition on jobId alone matches two rows.
        for (const auto& j : done) {
            master(j[0], j[1]);
            insert("JMBkpStats", j[0], j[1],
                   "servStartDate=" + std::to_string(j[2]) + "|appId=" + std::to_string(j[3]) +
                       "|dataArchGrpId=" + std::to_string(j[4]) + "|logArchGrpId=" + std::to_string(j[5]));
        }
    }
    // Returns the matching rows joined by ';', each row's columns from names joined by '|'. An
    // empty string means no rows. The expected strings in the tests below read in this form.
    std::string backups(const char* live, int top, const char* completed, const char* names = "jobID|zorbitId|isActive")
    {
        return list<JMGetRunningBackupJobs>(0, live, top, completed, names);
    }
};
// Every test runs once with the value 1 and once with 0, so each expected string must hold in both
// modes.
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesRunningBackups, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesRunningBackups, LiveRowsByTheLiveConditionAndTopCountCompletedRowsNewestFirst)
{
    const struct {
        const char* live;
        int top;
        const char* completed;
        const char* rows; // job|zorbit|isActive
    } cases[] = {
        // every running backup with a subclient row; no completed rows with TOP 0
        {" 1 = 1 ", 0, " 0 = 0 ", "104|2|1;102|2|1;103|3|1;101|2|1;109|2|1;105|2|1"},
        {"APP_application.clientId = 5", 0, " 0 = 0 ", "103|3|1;101|2|1;105|2|1"},
        {"APP_application.clientId = 5 AND APP_application.appTypeId = 33 AND APP_application.instance = 9 AND "
         "APP_application.backupSet = 11",
         0, " 0 = 0 ", "101|2|1"},
        {"applicationId = 8", 0, " 0 = 0 ", "102|2|1;109|2|1"},
        // one job: its live row (any zorbit) and its completed row in the zorbit asked
        {"JMJobInfo.jobId = 101", 1, "JMBkpStats.jobId = 101 AND JMBkpStats.zorbitId = 2", "101|2|1;101|2|0"},
        {"JMJobInfo.jobId = 101", 1, "JMBkpStats.jobId = 101 AND JMBkpStats.zorbitId = 0", "101|2|1"},
        {"JMJobInfo.jobId = 106", 1, "JMBkpStats.jobId = 106 AND JMBkpStats.zorbitId = 2", "106|2|0"},
        {"JMJobInfo.jobId = 999", 1, "JMBkpStats.jobId = 999 AND JMBkpStats.zorbitId = 2", ""},
        {"JMJobInfo.jobId = -5", 1, "JMBkpStats.jobId = -5 AND JMBkpStats.zorbitId = 2", ""},
        // the TOP count limits the completed arm only
        {"JMJobInfo.jobId = 101", 2, "JMBkpStats.jobId = 107", "101|2|1;107|2|0;107|3|0"},
        {" 1 = 0 ", 0, " 1 = 1 ", ""},
    };
    // SCOPED_TRACE tags any failure with the case's two conditions and TOP count. Without it, a
    // failing case in this loop could not be told apart from the others.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.live) + " / TOP " + std::to_string(c.top) + " / " + c.completed);
        EXPECT_EQ(c.rows, backups(c.live, c.top, c.completed));
    }
    // TOP 1 with a condition matching both of 107's completed rows: which row is kept is not
    // pinned down, so either one is accepted.
    const std::string one = backups("JMJobInfo.jobId = 101", 1, "JMBkpStats.jobId = 107");
    EXPECT_TRUE(one == "101|2|1;107|2|0" || one == "101|2|1;107|3|0") << one;
}

// ASSERT_EQ stops the test before rows[0] and rows[1] are read if the listing has a different
// number of rows. The first argument 3, instead of the 0 the helpers pass, is given only here.
TEST_P(TemplatesRunningBackups, RowsCarryTheJobsValuesAndNames)
{
    std::vector<std::vector<std::string>> rows;
    ASSERT_EQ("101|1;101|0", (list<JMGetRunningBackupJobs>(3, "JMJobInfo.jobId = 101", 1,
                                                           "JMBkpStats.jobId = 101 AND JMBkpStats.zorbitId = 2",
                                                           "jobID|isActive", &rows)));
    // The live row takes jobIdPrepared 0 because the live tables set none. Its currentPolicy 20
    // comes straight from JMBkpJobInfo.
    expectRow("JMGetRunningBackupJobs", rows[0],
              "jobID=101|opType=4|zorbitId=2|clientId=5|" + m_names +
                  "|appId=7|subclientName=default|currentPolicy=20|currentPolicyName=SP twenty|bkpLevel=1|"
                  "secondaryBkpLevel=2|jobIdPrepared=0|jobIdActedOn=90|fromTime=5|toTime=6|state=1|displayState=11|"
                  "combPriority=166|currentPhase=4|" +
                  m_cutLists +
                  "|compBytes=5000000000|uncompBytes=6000000000|filesToXfer=7000000000|oraSubLevel=3|initFrom=1|" +
                  m_bothReasons + "|isActive=1|percentcomplete=40");
    // the log policy when the data policy is 0; the locale reaches the second arm too
    expectRow("JMGetRunningBackupJobs", rows[1],
              "jobID=101|opType=4|zorbitId=2|clientId=5|" + m_names +
                  "|appId=7|subclientName=default|currentPolicy=21|currentPolicyName=SP twenty-one|bkpLevel=1|"
                  "secondaryBkpLevel=2|jobIdPrepared=77|jobIdActedOn=91|fromTime=7|toTime=8|state=1|displayState=12|"
                  "combPriority=200|currentPhase=0|" +
                  fill(m_noLists, "800") +
                  "|compBytes=8000000000|uncompBytes=9000000000|filesToXfer=10000000000|oraSubLevel=4|initFrom=2|" +
                  m_bothReasons + "|isActive=0|percentcomplete=-1");
}

// The expectations pin these lookups. Policy 0 names WR zero under subclient 13 but is empty under
// subclients 10 and 7. Policy 20 names WR twenty under subclient 8 but SP twenty under subclient
// 7. An id with no name, such as 99, or 21 under subclient 8, gives Unavailable.
TEST_P(TemplatesRunningBackups, PolicyNamesComeFromWRPolicyForTypes47And50AndFromArchGroupOtherwise)
{
    // live: currentPolicy; completed: the data policy, the log policy when that is 0
    const char* const names = "jobID|isActive|currentPolicy|currentPolicyName";
    EXPECT_EQ("104|1|0|WR zero;102|1|20|WR twenty;103|1|99|Unavailable;101|1|20|SP twenty;109|1|21|Unavailable;"
              "105|1|0|",
              backups(" 1 = 1 ", 0, " 0 = 0 ", names));
    EXPECT_EQ("101|0|21|SP twenty-one;106|0|20|WR twenty;107|0|0|;107|0|99|Unavailable;110|0|0|WR zero",
              backups(" 1 = 0 ", 10, " 1 = 1 ", names));
}

// 3000 two-byte characters make 6000 bytes. The listing is expected to return the first 2048
// characters, which is 4096 bytes. A cut at 2048 bytes would keep only 1024 characters.
TEST_P(TemplatesRunningBackups, ListsAreCutToCharactersNotBytes)
{
    std::string wide;
    for (int i = 0; i < 3000; ++i)
        wide += "\xc3\xa9"; // é
    // The text is spliced straight into the SQL. It holds no quote, so the statement stays well
    // formed.
    exec("UPDATE JMJobInfo SET libraryList = '" + wide + "' WHERE jobId = 101");
    EXPECT_EQ(wide.substr(0, 2 * 2048), backups("JMJobInfo.jobId = 101", 0, " 0 = 0 ", "libraryList"));
}

// ---- JMGetRunningRestoreJobs ----

class TemplatesRunningRestores : public TemplatesRunningJobs {
protected:
    // Restore 201 is live and completed. 202 restores from client 6 into client 5 with type 47.
    // 203 uses a type, instance and backup set (99, 98, 97) that have no name rows. 204 exists
    // only as a completed row, with source client 6.
    void SetUp() override
    {
        TemplatesRunningJobs::SetUp();
        liveJob(201, 2, 1000,
                m_lists + "|opType=2|state=1|displayState=11|combPriority=100|"
                          "currentPhase=2|initFrom=1|percentcomplete=50|"
                          "failureReason='12,'");
        // rstattributes is above 2^32 and must come back whole in the live row.
        insert("JMRstJobInfo", 201, 2,
               "srcClientId=5|destClientId=6|appType=33|instanceID=9|bkpSetID=11|totCompBytes=5000000000|"
               "totUnCompBytes=6000000000|totSuccess=7|totFailures=8|totFiles2Xfer=9|totBytes2Xfer=10|totSkipped=11|"
               "rstattributes=1099511627779");
        // into client 5 from 6; and one whose type, instance and backup set have no name rows
        liveJob(202, 2, 2000, "opType=2");
        insert("JMRstJobInfo", 202, 2, "srcClientId=6|destClientId=5|appType=47|instanceID=9|bkpSetID=11");
        liveJob(203, 3, 3000, "opType=2");
        insert("JMRstJobInfo", 203, 3, "srcClientId=5|destClientId=5|appType=99|instanceID=98|bkpSetID=97");
        master(201, 2);
        // Counts are stored as _h and _l halves, and the expected values are h × 2^31 + l. For
        // example, uncompressed 2 and 5 give 4294967301, and files 3 and 1 give 6442450945.
        insert("JMRestoreStats", 201, 2,
               "opType=2|srcClientId=5|destClientId=6|appType=33|instanceID=9|bkpSetID=11|status=1|priority=120|"
               "servStartTime=900|totCompBytes_h=1|totCompBytes_l=0|totUncompBytes_h=2|totUncompBytes_l=5|"
               "totSuccess_h=0|totSuccess_l=7|totFiles2Xfer_h=3|totFiles2Xfer_l=1|totFailed=4|totSkipped=6|"
               "initFrom=3|rstattributes=12|failureReason='12,13,'");
        // Job 204 has only a completed row. Its start of 100 puts it after 201's 900 when both are
        // listed.
        master(204, 2);
        insert("JMRestoreStats", 204, 2, "servStartTime=100|srcClientId=6");
    }
    // Same row and column format as the backup helper, over JMGetRunningRestoreJobs.
    std::string restores(const char* live, int top, const char* completed,
                         const char* names = "jobID|zorbitId|isActive")
    {
        return list<JMGetRunningRestoreJobs>(0, live, top, completed, names);
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesRunningRestores, ::testing::Values(1, 0), modeName);

// Live rows order by start, newest first: 203 (3000), 202 (2000), 201 (1000). srcClientId = 5
// drops 202, because only its destination is client 5.
TEST_P(TemplatesRunningRestores, LiveRowsByTheLiveConditionAndTopCountCompletedRowsNewestFirst)
{
    const struct {
        const char* live;
        int top;
        const char* completed;
        const char* rows;
    } cases[] = {
        {" 1 = 1 ", 0, " 0 = 0 ", "203|3|1;202|2|1;201|2|1"},
        // the source client only: 202 restores into client 5 from client 6
        {"srcClientId = 5", 0, " 0 = 0 ", "203|3|1;201|2|1"},
        {"JMRstJobInfo.appType = 47", 0, " 0 = 0 ", "202|2|1"},
        {"JMRstJobInfo.instanceID = 9", 0, " 0 = 0 ", "202|2|1;201|2|1"},
        {"srcClientId = 5 AND JMRstJobInfo.appType = 33 AND JMRstJobInfo.instanceID = 9 AND JMRstJobInfo.bkpSetID = 11",
         0, " 0 = 0 ", "201|2|1"},
        {"JMJobInfo.jobId = 201", 1, "JMRestoreStats.jobId = 201 AND JMRestoreStats.zorbitId = 2", "201|2|1;201|2|0"},
        {"JMJobInfo.jobId = 201", 1, "JMRestoreStats.jobId = 201 AND JMRestoreStats.zorbitId = 0", "201|2|1"},
        {"JMJobInfo.jobId = 204", 1, "JMRestoreStats.jobId = 204 AND JMRestoreStats.zorbitId = 2", "204|2|0"},
        {"JMJobInfo.jobId = 999", 1, "JMRestoreStats.jobId = 999 AND JMRestoreStats.zorbitId = 2", ""},
        {" 1 = 0 ", 2, " 1 = 1 ", "201|2|0;204|2|0"},
    };
    // SCOPED_TRACE names the failing case, as in the backup test.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.live) + " / TOP " + std::to_string(c.top) + " / " + c.completed);
        EXPECT_EQ(c.rows, restores(c.live, c.top, c.completed));
    }
}

// In the live row, state is expected to be 11, the live job's displayState. In the completed row,
// state is 1, from status.
TEST_P(TemplatesRunningRestores, RowsCarryTheJobsValuesAndNamesAndJoinTheHistoryHalves)
{
    std::vector<std::vector<std::string>> rows;
    ASSERT_EQ("201|1;201|0",
              (list<JMGetRunningRestoreJobs>(3, "JMJobInfo.jobId = 201", 1,
                                             "JMRestoreStats.jobId = 201 AND JMRestoreStats.zorbitId = 2",
                                             "jobID|isActive", &rows)));
    // Reuses the application part of m_names from appType= on, after the source and destination
    // client ids and names, which the restore row carries in place of a single clientId.
    const std::string names = "srcClientId=5|srcClientName=client five|destClientId=6|destClientName=client six|" +
                              m_names.substr(m_names.find("appType="));
    // A single failure code '12,' is expected to render as one message here, unlike the
    // m_bothReasons used for '12,13,'.
    expectRow("JMGetRunningRestoreJobs", rows[0],
              "jobID=201|opType=2|zorbitId=2|" + names + "|state=11|combPriority=100|currentPhase=2|" + m_cutLists +
                  "|totCompBytes=5000000000|totUnCompBytes=6000000000|totSuccess=7|totFailures=8|totFiles2Xfer=9|"
                  "totBytes2Xfer=10|totSkipped=11|initFrom=1|rstattributes=1099511627779|"
                  "failureReason=500: Disque plein sur vol1|isActive=1|percentcomplete=50");
    // the high half counts 2^31; no bytes to transfer, the failed count as failures
    expectRow("JMGetRunningRestoreJobs", rows[1],
              "jobID=201|opType=2|zorbitId=2|" + names + "|state=1|combPriority=120|currentPhase=0|" +
                  fill(m_noLists, "900") +
                  "|totCompBytes=2147483648|totUnCompBytes=4294967301|totSuccess=7|totFailures=4|"
                  "totFiles2Xfer=6442450945|totBytes2Xfer=0|totSkipped=6|initFrom=3|rstattributes=12|" +
                  m_bothReasons + "|isActive=0|percentcomplete=-1");
}

// Unlike backup job 108, restore 203 is still listed. Its unknown ids come back as numbers with
// empty names, and both client names read client five because source and destination are both 5.
TEST_P(TemplatesRunningRestores, ARestoreWithoutNameRowsIsListedWithEmptyNames)
{
    EXPECT_EQ("203|client five|client five|99||98||97|",
              restores("JMJobInfo.jobId = 203", 1, "JMRestoreStats.jobId = 203 AND JMRestoreStats.zorbitId = 3",
                       "jobID|srcClientName|destClientName|appType|appTypeName|instance|instanceName|backupSet|"
                       "backupSetName"));
}

// ---- JMGetRunningAdminJobs ----

class TemplatesRunningAdmin : public TemplatesRunningJobs {
protected:
    // Admin 301 is live and completed. Jobs 302 to 305 each lack something: a subclient or policy,
    // a policy that is gone, a subclient that is gone, or a null subclient. Job 307 is completed
    // only.
    void SetUp() override
    {
        TemplatesRunningJobs::SetUp();
        liveJob(301, 2, 1000,
                m_lists + "|opType=39|state=1|displayState=11|combPriority=50|"
                          "currentPhase=1|initFrom=1|percentcomplete=10|"
                          "failureReason='12,'");
        // appID 7 is the subclient and archGrpID 20 the policy. These are expected back as appId=7
        // and storagePolicy=20 named SP twenty.
        insert("JMAdminJobInfoTable", 301, 2, "appID=7|archGrpID=20|ER_BkpLevel=2");
        // no subclient and no policy; a policy that is gone; a subclient that is gone; a null subclient
        const char* const admins[][3] = {
            {"302", "0", "0"}, {"303", "0", "99"}, {"304", "55", "0"}, {"305", "NULL", "0"}};
        // start is increased before each use, so 302 to 305 start at 3000, 4000, 5000 and 6000.
        // They therefore list as 305 down to 302, ahead of 301 at 1000.
        int start = 2000;
        for (const auto& a : admins) {
            // a[1] and a[2] go into the column text as written, so job 305's appID is given as
            // NULL rather than a number.
            liveJob(std::stoi(a[0]), 2, start += 1000, "opType=39");
            insert("JMAdminJobInfoTable", std::stoi(a[0]), 2,
                   std::string("appID=") + a[1] + "|archGrpID=" + a[2] + "|ER_BkpLevel=0");
        }
        // The completed row's archGrpID 21 and ER_BkpLevel 3 differ from the live 20 and 2, so the
        // expected rows show which table each one came from.
        master(301, 2);
        insert("JMAdminJobStatsTable", 301, 2,
               "opType=39|appID=7|archGrpID=21|ER_BkpLevel=3|status=1|priority=60|servStart=900|initFrom=2|"
               "failureReason='12,13,'");
        // 307 has only a completed row with zero subclient and policy, so the live listings never
        // include it.
        master(307, 2);
        insert("JMAdminJobStatsTable", 307, 2, "servStart=100|appID=0|archGrpID=0");
    }
    // Same row and column format as the other helpers, over JMGetRunningAdminJobs.
    std::string admins(const char* live, int top, const char* completed, const char* names = "jobID|zorbitId|isActive")
    {
        return list<JMGetRunningAdminJobs>(0, live, top, completed, names);
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesRunningAdmin, ::testing::Values(1, 0), modeName);

// A completed row is listed only when the completed condition matches it. With zorbitId = 0, only
// 301's live row remains.
TEST_P(TemplatesRunningAdmin, LiveRowsAndTheAskedJobsCompletedRowNewestFirst)
{
    EXPECT_EQ("305|2|1;304|2|1;303|2|1;302|2|1;301|2|1", admins(" 1 = 1 ", 0, " 0 = 0 "));
    EXPECT_EQ("301|2|1;301|2|0", admins("JMJobInfo.jobId = 301", 1,
                                        "JMAdminJobStatsTable.jobId = 301 AND JMAdminJobStatsTable.zorbitId = 2"));
    EXPECT_EQ("301|2|1", admins("JMJobInfo.jobId = 301", 1,
                                "JMAdminJobStatsTable.jobId = 301 AND JMAdminJobStatsTable.zorbitId = 0"));
    EXPECT_EQ("307|2|0", admins("JMJobInfo.jobId = 307", 1,
                                "JMAdminJobStatsTable.jobId = 307 AND JMAdminJobStatsTable.zorbitId = 2"));
}

// The null subclient of 305 is expected as appId 0. The missing subclient 55 of 304 keeps its id
// but has empty names. The missing policy 99 of 303 reads Unavailable. A zero policy has an empty
// name.
TEST_P(TemplatesRunningAdmin, JobsWithoutASubclientOrPolicyGiveZerosAndEmptyNames)
{
    EXPECT_EQ(
        "305|0|||0||0;304|55|||0||0;303|0|||99|Unavailable|0;302|0|||0||0;301|7|client five|default|20|SP twenty|2",
        admins(" 1 = 1 ", 0, " 0 = 0 ",
               "jobID|appId|clientName|subclientName|storagePolicy|storagePolicyName|ERBkpLevel"));
    EXPECT_EQ("304|0|0|0|0||;302|0|0|0|0||",
              admins("JMJobInfo.jobId IN (302, 304)", 0, " 0 = 0 ",
                     "jobID|clientId|appType|instance|backupSet|appTypeName|instanceName"));
}

// Both rows share the subclient part, since the live and completed 301 both use appID 7. They
// differ in storagePolicy, ERBkpLevel, state and priority.
TEST_P(TemplatesRunningAdmin, RowsCarryTheJobsValuesAndNames)
{
    std::vector<std::vector<std::string>> rows;
    ASSERT_EQ("301|1;301|0", (list<JMGetRunningAdminJobs>(3, "JMJobInfo.jobId = 301", 1,
                                                          "JMAdminJobStatsTable.jobId = 301 AND "
                                                          "JMAdminJobStatsTable.zorbitId = 2",
                                                          "jobID|isActive", &rows)));
    const std::string subclient = "clientId=5|" + m_names + "|appId=7|subclientName=default";
    expectRow(
        "JMGetRunningAdminJobs", rows[0],
        "jobID=301|opType=39|zorbitId=2|" + subclient +
            "|storagePolicy=20|storagePolicyName=SP twenty|ERBkpLevel=2|state=11|combPriority=50|currentPhase=1|" +
            m_cutLists + "|initFrom=1|failureReason=500: Disque plein sur vol1|isActive=1|percentcomplete=10");
    expectRow("JMGetRunningAdminJobs", rows[1],
              "jobID=301|opType=39|zorbitId=2|" + subclient +
                  "|storagePolicy=21|storagePolicyName=SP twenty-one|ERBkpLevel=3|state=1|combPriority=60|"
                  "currentPhase=0|" +
                  fill(m_noLists, "900") + "|initFrom=2|" + m_bothReasons + "|isActive=0|percentcomplete=-1");
}

// Both copies of 306 start at 6000, so the order between the two zorbits is not fixed and either
// order is accepted.
TEST_P(TemplatesRunningAdmin, TheLiveJoinIgnoresTheZorbitAndTheUnionDropsIdenticalRows)
{
    // one job id in two zorbits: four joined pairs, two distinct rows
    for (int zorbit : {2, 3}) {
        liveJob(306, zorbit, 6000, "opType=39");
        insert("JMAdminJobInfoTable", 306, zorbit, "appID=0|archGrpID=0|ER_BkpLevel=0");
    }
    const std::string rows = admins("JMJobInfo.jobId = 306", 0, " 0 = 0 ");
    EXPECT_TRUE(rows == "306|2|1;306|3|1" || rows == "306|3|1;306|2|1") << rows;
}
