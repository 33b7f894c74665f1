// Dependency batches and the schedule-time conversion run against fixtures.
#include "JobBatchTemplates.h"

// ---- Dependency triggers: add, start-up clean-up, a job's waits ----

class TemplatesJobBatchesDependencies : public TemplatesJobBatches {
protected:
    // Jobs 50 and 53 get a live row in zorbit 2 and job 51 only in zorbit 3; jobs 52 and 54 get
    // none, so the tests below can tell a live job from a foreign or absent one.
    void SetUp() override
    {
        TemplatesJobBatches::SetUp();
        ASSERT_EQ(0, insertLiveJob(50, 2));
        ASSERT_EQ(0, insertLiveJob(53, 2));
        ASSERT_EQ(0, insertLiveJob(51, 3)); // live in another zorbit only
    }
    // Runs AddJMDependencyTrigger and returns the trigger id it reads back as text, or "error rc:
    // message" when the read fails, so a failing case prints its cause in the expectation's
    // output.
    static std::string addTrigger(int verify, int code, int duplicate, int isVolatile, const char* desc, int jobId,
                                  int clientId, const char* clientName)
    {
        AddJMDependencyTrigger cursor(nullptr);
        cursor.setValues(verify, code, duplicate, isVolatile, desc, jobId, clientId, clientName);
        std::string out;
        const int rc = readRowsShown(cursor, [](const AddJMDependencyTrigger_t& r) { return std::to_string(r.triggerId); }, out);
        return rc == 0 ? out : "error " + std::to_string(rc) + ": " + DBtable::getErrorStr(rc);
    }
    // Returns one trigger's stored fields joined by rows(); RTRIM drops trailing blanks so the
    // stored texts compare equal to the strings that were passed in.
    std::string trigger(const std::string& id)
    {
        return rows("SELECT jobId, triggerCode, RTRIM(triggerDesc), isVolatile, clientId, RTRIM(clientName) "
                    "FROM JMDependencyTriggerTable WHERE id = " + id);
    }
    // Triggers by description; waits with their trigger's description.
    std::string triggers() { return rows("SELECT triggerDesc FROM JMDependencyTriggerTable ORDER BY id"); }
    // The LEFT JOIN keeps a wait whose trigger row is gone and shows it as 'gone', so a wait left
    // pointing at a deleted trigger shows up in the expected string.
    std::string waits()
    {
        return rows("SELECT w.jobId, IFNULL(t.triggerDesc, 'gone'), w.dirtyFlag FROM JMDependencyTable w LEFT JOIN "
                    "JMDependencyTriggerTable t ON t.id = w.triggerId ORDER BY w.jobId, t.triggerDesc");
    }
};
// Every test of this suite runs twice, once for mode value 1 and once for 0, with modeName naming
// each run.
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesJobBatchesDependencies, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesJobBatchesDependencies, AddFindsOrCreatesTheTriggerOrYieldsZero)
{
    // Matching ignores the description: "other" reuses job 50's code-8 trigger stored as "old",
    // and "Waiting" reuses client 7's code-32 trigger. Zero means no trigger was found or made.
    enum Expect { Reuse8, ReuseClient, Create, Zero };
    const struct {
        const char* name;
        int verify, code, duplicate, isVolatile;
        const char* desc;
        int jobId, clientId;
        const char* clientName;
        Expect expect;
    } cases[] = {
        {"live job, a code it has no trigger of", 1, 64, 0, 0, "d64", 50, 0, "", Create},
        {"same job, client and code: reused", 1, 8, 0, 0, "other", 50, 0, "", Reuse8},
        {"a duplicate asked for", 1, 8, 1, 0, "dup", 50, 0, "", Create},
        {"same job and code, another client", 1, 8, 0, 0, "c3", 50, 3, "host3", Create},
        {"job live in another zorbit only", 1, 8, 0, 0, "z3", 51, 0, "", Zero},
        {"job with no live row", 1, 128, 0, 0, "none", 52, 0, "", Zero},
        {"an existing trigger still needs the job test", 1, 8, 0, 0, "gone", 54, 0, "", Zero},
        {"no job test", 0, 1, 0, 0, "free", 52, 0, "", Create},
        {"client trigger: reused", 0, 32, 0, 0, "Waiting", 0, 7, "host7", ReuseClient},
        {"client trigger of another client", 0, 32, 0, 0, "Waiting for client host8 to come online", 0, 8, "host8",
         Create},
        {"volatile, quotes in the texts", 0, 4, 1, 1, "wait for 'x'", 0, 0, "o'neil", Create},
        {"statement marks inside the texts", 0, 4, 1, 0, "50% -- /* @jobID */ ; ' SELECT 9 '", 0, 0, "n\\'; --", Create},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same three triggers: job 50 code 8, client 7 code 32, and job
        // 54 code 8. Job 54 has no live row, so asking again with verify 1 for job 54 gives 0
        // instead of reusing that trigger.
        exec("DELETE FROM JMDependencyTriggerTable");
        const int existing8 = insertTrigger(50, 8, "old", 0, 0, "");
        const int existingClient = insertTrigger(0, 32, "Waiting for client host7 to come online", 0, 7, "host7");
        ASSERT_GT(insertTrigger(54, 8, "stale", 0, 0, ""), 0);
        const std::string id =
            addTrigger(c.verify, c.code, c.duplicate, c.isVolatile, c.desc, c.jobId, c.clientId, c.clientName);
        switch (c.expect) {
        case Reuse8: EXPECT_EQ(std::to_string(existing8), id); break;
        case ReuseClient: EXPECT_EQ(std::to_string(existingClient), id); break;
        case Zero: EXPECT_EQ("0", id); break;
        case Create: {
            // A created trigger must not be any of the three seeded ones, so its id has to lie
            // past the third seeded id.
            EXPECT_GT(std::atoi(id.c_str()), existingClient + 1) << id;
            EXPECT_EQ(std::to_string(c.jobId) + "|" + std::to_string(c.code) + "|" + c.desc + "|" +
                          std::to_string(c.isVolatile) + "|" + std::to_string(c.clientId) + "|" + c.clientName,
                      trigger(id));
            break;
        }
        }
        // Only Create adds a row: 3 seeded + 1 = 4. Reuse and Zero leave the table at 3.
        EXPECT_EQ(c.expect == Create ? "4" : "3", rows("SELECT COUNT(*) FROM JMDependencyTriggerTable"));
    }
}

TEST_P(TemplatesJobBatchesDependencies, WaitsAddedAtOnceOnOneJobShareOneTrigger)
{
    // Four threads add the same job-50 code-8 wait at the same moment. Every thread must get the
    // same positive id and the table must hold one row, so a find-then-insert race that made
    // duplicates would fail here.
    constexpr int threads = 4;
    std::vector<std::string> ids(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] { ids[t] = addTrigger(1, 8, 0, 0, "shared", 50, 0, ""); });
    for (std::thread& t : pool)
        t.join();
    ASSERT_GT(std::atoi(ids[0].c_str()), 0) << ids[0];
    for (const std::string& id : ids)
        EXPECT_EQ(ids[0], id);
    EXPECT_EQ("1", rows("SELECT COUNT(*) FROM JMDependencyTriggerTable"));
}

TEST_P(TemplatesJobBatchesDependencies, AddCutsTheDescriptionAndTheClientName)
{
    // Both texts are longer than what is stored (1030 > 1024 and 300 > 255); the stored texts are
    // their first 1024 and 255 characters.
    const std::string desc(1030, 'd'), name(300, 'n');
    const std::string id = addTrigger(0, 4, 1, 0, desc.c_str(), 0, 9, name.c_str());
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    EXPECT_EQ(std::string(1024, 'd') + "|" + std::string(255, 'n'),
              rows("SELECT RTRIM(triggerDesc), RTRIM(clientName) FROM JMDependencyTriggerTable WHERE id = " + id));
}

TEST_P(TemplatesJobBatchesDependencies, CleanupDropsStaleTriggersAndWaitsAndMarksTheRestDirty)
{
    // codes lists the trigger codes cleanup may drop when a trigger's job is not live. With "8": A
    // goes as volatile, C and D go because jobs 52 and 51 have no live row in zorbit 2, and E
    // stays because code 1 is not listed. With "1": A and E go, and C and D stay.
    const struct {
        const char* codes;
        const char* triggers;
        const char* waits;
    } cases[] = {
        {"8", "B;E;F", "50|B|1;50|E|1;53|F|1"},
        {"1", "B;C;D;F", "50|B|1;50|C|1;53|D|1;53|F|1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes);
        exec("DELETE FROM JMDependencyTriggerTable; DELETE FROM JMDependencyTable");
        // A volatile; B awaits a live job; C a job with no live row; D a job
        // live in another zorbit only; E code 1 on a job with no live row; F a client.
        const int a = insertTrigger(50, 4, "A", 1, 0, "");
        const int b = insertTrigger(53, 8, "B", 0, 0, "");
        const int cc = insertTrigger(52, 8, "C", 0, 0, "");
        const int d = insertTrigger(51, 8, "D", 0, 0, "");
        const int e = insertTrigger(52, 1, "E", 0, 0, "");
        const int f = insertTrigger(0, 32, "F", 0, 7, "host7");
        // Jobs 54 and 51 wait without a live row in zorbit 2.
        const int waitRows[][2] = {{50, a}, {50, b}, {50, cc}, {53, d}, {50, e}, {53, f}, {54, b}, {51, f}};
        for (const auto& w : waitRows)
            ASSERT_EQ(0, insertWait(w[0], w[1], 0));
        CleanupJMDependencies cursor(nullptr);
        cursor.setValues(c.codes);
        std::string out;
        // The cursor answers with a single row whose errorCode 0 means success; readRowsShown
        // gathers the rows as text.
        ASSERT_EQ(0, readRowsShown(cursor, [](const CleanupJMDependencies_t& r) { return std::to_string(r.errorCode); }, out))
            << DBtable::getErrorStr(DB_STATEMENT);
        EXPECT_EQ("0", out);
        EXPECT_EQ(c.triggers, triggers());
        EXPECT_EQ(c.waits, waits());
    }
}

TEST_P(TemplatesJobBatchesDependencies, CleanupOnEmptyTablesAnswersZero)
{
    CleanupJMDependencies cursor(nullptr);
    cursor.setValues("8");
    // The -1 set beforehand proves that the cursor wrote errorCode even though both tables are
    // empty.
    cursor.getDataPtr()->errorCode = -1;
    ASSERT_EQ(0, getOneRow(&cursor, false, -1, 0)) << DBtable::getErrorStr(DB_STATEMENT);
    EXPECT_EQ(0, cursor.getDataPtr()->errorCode);
}

TEST_P(TemplatesJobBatchesDependencies, ExistsListsEachDistinctWaitOfTheJobByTriggerCode)
{
    // dependsOnJobId is the trigger's job. Trigger p has an empty description, and q's trailing
    // blanks come back trimmed as "wait 13".
    const int p = insertTrigger(12, 8, "", 0, 0, "");
    const int q = insertTrigger(13, 8, "wait 13   ", 0, 0, "");
    const int r = insertTrigger(0, 32, "Waiting for client host7 to come online", 0, 7, "host7");
    const int s = insertTrigger(0, 4, "cond", 1, 0, "");
    const int u = insertTrigger(14, 8, "other job", 0, 0, "");
    // Two rows of one wait collapse; the same trigger clean and dirty does not.
    const int waitRows[][3] = {{10, p, 1}, {10, q, 1}, {10, q, 1}, {10, r, 0}, {10, s, 1}, {10, s, 0}, {99, u, 1}};
    for (const auto& w : waitRows)
        ASSERT_EQ(0, insertWait(w[0], w[1], w[2]));
    const std::string P = "10|12|1|8||0|0|", Q = "10|13|1|8|wait 13|0|0|",
                      R = "10|0|0|32|Waiting for client host7 to come online|0|7|host7", S0 = "10|0|0|4|cond|1|0|",
                      S1 = "10|0|1|4|cond|1|0|";
    const struct {
        int code, jobId;
        std::vector<std::string> rows; // in trigger-code order; any order within a code
    } cases[] = {
        {0, 10, {S0, S1, P, Q, R}}, {8, 10, {P, Q}}, {32, 10, {R}}, {4, 10, {S0, S1}}, {64, 10, {}}, {0, 11, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + ", job " + std::to_string(c.jobId));
        IsJMDependencyExists cursor(nullptr);
        cursor.setValues(c.code, c.jobId);
        std::vector<std::string> got;
        std::vector<int> codes;
        int state = 0, rc;
        // getNextRow moves through the cursor using state and returns DB_NO_DATA after the last
        // row; any other code stops the loop and fails the next check.
        while ((rc = getNextRow(&cursor, &state, -1, 0)) == 0) {
            const IsJMDependencyExists_t& w = *cursor.getDataPtr();
            codes.push_back(w.triggerCode);
            got.push_back(std::to_string(w.dependantJobId) + "|" + std::to_string(w.dependsOnJobId) + "|" +
                          std::to_string(w.dirtyFlag) + "|" + std::to_string(w.triggerCode) + "|" + w.triggerDesc +
                          "|" + std::to_string(w.isVolatile) + "|" + std::to_string(w.clientId) + "|" + w.clientName);
        }
        EXPECT_EQ(DB_NO_DATA, rc) << DBtable::getErrorStr(rc);
        cursor.closeCursor();
        // Only the order by trigger code is checked. Rows with equal codes may come back in any
        // order, so both lists are sorted before being compared.
        EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
        std::vector<std::string> want = c.rows;
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(want, got);
    }
}

// ---- JMGetScheduleTimeToLocalTime: a client's local time to UTC seconds ----

class TemplatesJobBatchesScheduleTime : public TemplatesJobBatches {};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesJobBatchesScheduleTime, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesJobBatchesScheduleTime, ConvertsWithTheClientsOffset)
{
    // Offsets are in minutes. 1700000000 − 120·60 = 1699992800 for client 2; client 5's −300 gives
    // +18000; client 6's 330 gives −19800. Client 9 has no row, so its time is unchanged. 0 on
    // client 2 gives −7200, so negative results are kept.
    exec("INSERT INTO APP_ClientTimeZone (clientId, utcOffsetMinutes) VALUES (2, 120), (5, -300), (6, 330)");
    const struct {
        int local, clientId;
        long long utc;
    } cases[] = {
        {1700000000, 2, 1699992800}, {1700000000, 5, 1700018000}, {1700000000, 6, 1699980200},
        {1700000000, 9, 1700000000}, {1709251198, 2, 1709243998}, {0, 5, 18000},
        {0, 2, -7200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.local) + " on client " + std::to_string(c.clientId));
        JMGetScheduleTimeToLocalTime cursor(nullptr);
        cursor.setValues(c.local, c.clientId);
        std::string out;
        ASSERT_EQ(0, readRowsShown(cursor, [](const JMGetScheduleTimeToLocalTime_t& r) { return std::to_string(r.UTCTime_out); },
                              out))
            << DBtable::getErrorStr(DB_STATEMENT);
        EXPECT_EQ(std::to_string(c.utc), out);
    }
}
