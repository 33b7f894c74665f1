// Backup job information and the phase and selective-online-full checks
// against fixtures.
#include "RunningJobTemplates.h"
#include "support/OtherProgram.h"

// ---- JMGetBackupJobInfo ----

class TemplatesBackupJobInfo : public TemplatesRunningJobs {
protected:
    void SetUp() override
    {
        TemplatesRunningJobs::SetUp();
        // job, zorbit, subclient, operation type, state (subclients 14 and 15 are of type 106, 77 has no row)
        const int jobs[][5] = {
            {405, 2, 14, 14, 14}, {401, 2, 7, 4, 1}, {403, 2, 14, 4, 5}, {404, 3, 15, 14, 1}, {406, 2, 77, 4, 1}};
        for (const auto& j : jobs) {
            liveJob(j[0], j[1], 100, "opType=" + std::to_string(j[3]) + "|state=" + std::to_string(j[4]));
            insert("JMBkpJobInfo", j[0], j[1], "applicationId=" + std::to_string(j[2]));
        }
        // Job 402 carries every field the row test reads. Its displayState differs from its state,
        // so the test can tell which one lands in state.
        liveJob(402, 2, 1000,
                "opType=4|state=1|displayState=9|combPriority=66|currentPhase=3|attemptStartTime=1100|"
                "initFrom=2");
        // compBytes through filesXfered are all above 4294967296, so they check that the fields
        // keep 64-bit values.
        insert("JMBkpJobInfo", 402, 2,
               "applicationId=15|currentPolicy=20|bkpLevel=2|compBytes=5000000000|unCompBytes=6000000000|"
               "filesToXfer=7000000000|filesXfered=8000000000|oraSubLevel=3|bkpOptions=17|"
               "bkpattributes=1099511627808|bkpAttributesEx=1048576");
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesBackupJobInfo, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesBackupJobInfo, SelectsLiveBackupsWithASubclientByTheCallersConditionInJobOrder)
{
    // Trace: proxy drops 401, of type 33. notSuspended drops 403 (state 5) and 405 (state 14).
    // notSynthetic drops 404 and 405 (opType 14). All three together leave only 402.
    const std::string proxy = "applicationId IN (SELECT id FROM APP_application WHERE appTypeId = 106)";
    const std::string notSuspended = " AND NOT EXISTS (SELECT * FROM JMJobInfo WHERE jobId = JMBkpJobInfo.jobId AND "
                                     "JMBkpJobInfo.zorbitId = JMJobInfo.zorbitId AND JMJobInfo.state IN (5,14))";
    const std::string notSynthetic = " AND JMJobInfo.opType NOT IN(14)";
    const struct {
        std::string where;
        const char* rows; // job|agent type|subclient
    } cases[] = {
        {"1 = 1", "401|33|7;402|106|15;403|106|14;404|106|15;405|106|14"},
        {proxy, "402|106|15;403|106|14;404|106|15;405|106|14"},
        {proxy + notSuspended, "402|106|15;404|106|15"},
        {proxy + notSynthetic, "402|106|15;403|106|14"},
        {proxy + notSuspended + notSynthetic, "402|106|15"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        JMGetBackupJobInfo cursor(nullptr);
        cursor.setIsolationType(4);
        // The whole condition is passed as WHERE text, so it may name columns of JMJobInfo and
        // JMBkpJobInfo and hold sub-selects.
        cursor.setValues(c.where.c_str());
        std::string rows;
        // Zorbit is not filtered here: job 404, in zorbit 3, appears in the 1 = 1 case.
        ASSERT_EQ(0, readRows(cursor, "jobId|appType|appId", rows)) << DBtable::getErrorStr(DB_STATEMENT);
        EXPECT_EQ(c.rows, rows);
    }
}

TEST_P(TemplatesBackupJobInfo, ARowCarriesTheJobsValuesWithTheDisplayStateAsState)
{
    JMGetBackupJobInfo cursor(nullptr);
    cursor.setValues("JMJobInfo.jobId = 402");
    std::string ids;
    std::vector<std::vector<std::string>> rows;
    ASSERT_EQ(0, readRows(cursor, "jobId", ids, &rows)) << DBtable::getErrorStr(DB_STATEMENT);
    ASSERT_EQ("402", ids);
    // state=9 is the displayState, not the live state 1, and jobStartTime 1000 is liveJob's third
    // argument. clientId, instanceId and backupSetId are not written here; they reach the row
    // through applicationId 15.
    expectRow("JMGetBackupJobInfo", rows[0],
              "jobId=402|opType=4|zorbitId=2|clientId=6|appType=106|instanceId=12|backupSetId=11|appId=15|"
              "currentPolicy=20|bkpLevel=2|state=9|combPriority=66|currentPhase=3|jobStartTime=1000|"
              "attemptStartTime=1100|compBytes=5000000000|unCompBytes=6000000000|filesToXfer=7000000000|"
              "filesXfered=8000000000|oraSubLevel=3|initFrom=2|bkpOptions=17|bkpattributes=1099511627808|"
              "bkpAttributesEx=1048576");
}

// ---- JMIsBkpJobInPhase ----

class TemplatesJobsInPhase : public TemplatesRunningJobs {};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesJobsInPhase, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesJobsInPhase, ByInstanceThenAgentTypeThenSubclientElseTheLocalZorbit)
{
    // job, zorbit, subclient, operation type, phase (subclient 7: instance 9 type 33; 8: instance 9 type 47;
    // 10: instance 12 type 33)
    const int jobs[][5] = {{501, 2, 7, 4, 3}, {502, 2, 8, 4, 3}, {503, 2, 10, 4, 3},
                           {504, 3, 7, 4, 3}, {505, 2, 7, 4, 2}, {506, 2, 7, 18, 3}};
    // Every job is live with opType 4 and phase 3 except 505 (phase 2) and 506 (opType 18), so
    // only the phase and operation cases reach those two.
    for (const auto& j : jobs) {
        liveJob(j[0], j[1], 100, "opType=" + std::to_string(j[3]) + "|currentPhase=" + std::to_string(j[4]));
        insert("JMBkpJobInfo", j[0], j[1], "applicationId=" + std::to_string(j[2]));
    }
    // Trace: instance 9 matches subclients 7 and 8 in any zorbit, giving 501, 502 and 504. With
    // all three filters at 0, only zorbit 2 is searched, giving 501 to 503. When several filters
    // are given, the first nonzero of instance, agent type and subclient is used: instance 12
    // picks subclient 10 (503), and type 47 picks subclient 8 (502) over subclient 7.
    const struct {
        int opType, phase, instance, appType, appId;
        const char* jobs; // sorted
    } cases[] = {
        {4, 3, 9, 0, 0, "501;502;504"}, // every zorbit
        {4, 3, 0, 33, 0, "501;503;504"},
        {4, 3, 0, 0, 8, "502"},
        {4, 3, 0, 0, 0, "501;502;503"}, // zorbit 2 only
        {4, 3, 12, 47, 7, "503"},       // the instance wins
        {4, 3, 0, 47, 7, "502"},        // the agent type wins over the subclient
        {4, 2, 9, 0, 0, "505"},
        {18, 3, 9, 0, 0, "506"},
        {4, 9, 9, 0, 0, ""},
        {4, 3, 98, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.opType << " " << c.phase << " " << c.instance << " " << c.appType << " " << c.appId);
        JMIsBkpJobInPhase cursor(nullptr);
        cursor.setIsolationType(4);
        cursor.setValues(c.opType, c.phase, c.instance, c.appType, c.appId);
        std::string rows;
        ASSERT_EQ(0, readRows(cursor, "jobId", rows)) << DBtable::getErrorStr(DB_STATEMENT);
        // The batch's row order is not asserted, so the ids are sorted before they are compared.
        std::vector<std::string> ids = split(rows, ';');
        std::sort(ids.begin(), ids.end());
        std::string sorted;
        for (const std::string& id : ids)
            sorted += (sorted.empty() ? "" : ";") + id;
        EXPECT_EQ(c.jobs, sorted);
    }
}

// ---- JMIsSelectiveOnlineFullRunning ----

class TemplatesSelectiveOnlineFull : public TemplatesRunningJobs {
protected:
    void SetUp() override
    {
        TemplatesRunningJobs::SetUp();
        // every subclient belongs to the local zorbit
        if (subclientsHaveZorbit())
            exec("UPDATE APP_Application SET zorbitId = 2");
    }
    bool subclientsHaveZorbit()
    {
        // The schema is read on a connection of its own, read-only. A failed open, a failed
        // prepare and a missing column all answer false.
        sqlite3* db = nullptr;
        bool found = false;
        if (openAsOtherProgram((m_folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "SELECT 1 FROM pragma_table_info('APP_Application') WHERE name = 'zorbitId'", -1,
                                   &stmt, nullptr) == SQLITE_OK)
                found = sqlite3_step(stmt) == SQLITE_ROW;
            // finalize and close both accept a null handle, so the failure paths need no cleanup
            // of their own.
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return found;
    }
    // A live backup of subclient 7 (client 5, type 33, instance 9) with its policies.
    void backup(int jobId, int zorbitId, const std::string& attributes, const std::string& attributesEx, int phase = 4)
    {
        liveJob(jobId, zorbitId, 100, "currentPhase=" + std::to_string(phase) + "|resourcesAllocated=1");
        insert("JMBkpJobInfo", jobId, zorbitId,
               "applicationId=7|currentPolicy=20|dataPolicy=21|logPolicy=22|bkpattributes=" + attributes +
                   "|bkpAttributesEx=" + attributesEx);
    }
    // The defaults are the two masks: 32 on the attributes and 0x100000 on the extended
    // attributes. The answer is the one row's seven fields, or the error code and text.
    std::string check(int zorbitId, int clientId, int appType, int instance, long long mask = 32,
                      long long maskEx = 0x100000)
    {
        JMIsSelectiveOnlineFullRunning cursor(nullptr);
        cursor.setValues(zorbitId, clientId, appType, instance, mask, maskEx);
        std::string rows;
        const int rc = readRows(cursor,
                                "selOnlineFullJobID|applicationId|currentPhase|currentArchGrpId|dataArchGrpId|"
                                "logArchGrpId|resourcesAllocated",
                                rows);
        return rc == 0 ? rows : "error " + std::to_string(rc) + ": " + DBtable::getErrorStr(rc);
    }
    // This is the answer when no job matches: one row with every field zero, not an empty result.
    const std::string m_zeros = "0|0|0|0|0|0|0";
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesSelectiveOnlineFull, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesSelectiveOnlineFull, OneRowTheJobFoundByEitherMaskOrZeros)
{
    EXPECT_EQ(m_zeros, check(2, 5, 33, 9));
    // 16 & 32 is 0 and the extended attributes are 0, so job 601 never matches and stays in place,
    // unfound, for the rest of the test.
    backup(601, 2, "16", "0"); // neither mask
    EXPECT_EQ(m_zeros, check(2, 5, 33, 9));
    // 35 & 32 is 32, so job 603 matches through the attribute mask.
    backup(603, 2, "35", "0"); // holds 32
    EXPECT_EQ("603|7|4|20|21|22|1", check(2, 5, 33, 9));
    const struct {
        int zorbit, client, type, instance;
    } others[] = {{3, 5, 33, 9}, {2, 6, 33, 9}, {2, 5, 47, 9}, {2, 5, 33, 12}};
    for (const auto& o : others)
        EXPECT_EQ(m_zeros, check(o.zorbit, o.client, o.type, o.instance));
    // Job 603 is removed so the next job is the only one that can match.
    exec("DELETE FROM JMJobStats WHERE jobId = 603");
    backup(604, 2, "0", "3145728"); // holds 0x100000
    EXPECT_EQ("604|7|4|20|21|22|1", check(2, 5, 33, 9));
    exec("DELETE FROM JMJobStats WHERE jobId = 604");
    // 1099511627781 is 2^40 + 5. Mask 1 << 40 finds it through the attributes, while 1 << 41 in
    // both masks misses, so the masks are compared in 64 bits.
    backup(605, 2, "1099511627781", "0"); // a mask beyond 32 bits
    EXPECT_EQ("605|7|4|20|21|22|1", check(2, 5, 33, 9, 1LL << 40, 1LL << 41));
    EXPECT_EQ(m_zeros, check(2, 5, 33, 9, 1LL << 41, 1LL << 41));
}

TEST_P(TemplatesSelectiveOnlineFull, OfSeveralJobsOneJobsValuesTogether)
{
    backup(611, 2, "32", "0", 4);
    exec("UPDATE JMBkpJobInfo SET currentPolicy = 30, dataPolicy = 31, logPolicy = 32 WHERE jobId = 611");
    backup(612, 2, "32", "0", 5);
    const std::string row = check(2, 5, 33, 9);
    // Either job may win, but every field must come from the same job: 611 pairs phase 4 with
    // policies 30 to 32, and 612 pairs phase 5 with 20 to 22.
    EXPECT_TRUE(row == "611|7|4|30|31|32|1" || row == "612|7|5|20|21|22|1") << row;
}

TEST_P(TemplatesSelectiveOnlineFull, ZerosWhenTheFoundJobHasNoJobInfoRow)
{
    // a backup row whose live job row is gone (written with the cascade off)
    exec("PRAGMA foreign_keys = OFF");
    exec("INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId, bkpattributes, bkpAttributesEx) "
         "VALUES (621, 2, 7, 32, 0)");
    exec("PRAGMA foreign_keys = ON");
    // A backup row that matches both masks is not enough on its own: without its job info the
    // answer is zeros.
    EXPECT_EQ(m_zeros, check(2, 5, 33, 9));
}

TEST_P(TemplatesSelectiveOnlineFull, TheZorbitConditionIsOnTheSubclient)
{
    // the sub-select's zorbitId is APP_Application's own column, not the job's
    ASSERT_TRUE(subclientsHaveZorbit()) << "APP_Application has no zorbitId column";
    // The job is in zorbit 3, but SetUp moved its subclient to zorbit 2. So asking for zorbit 2
    // finds it and asking for zorbit 3 does not.
    backup(631, 3, "32", "0");
    EXPECT_EQ("631|7|4|20|21|22|1", check(2, 5, 33, 9));
    EXPECT_EQ(m_zeros, check(3, 5, 33, 9));
}
