// The completed backups a preparation-and-mining workflow takes up: by window,
// full cycle and point in time, the agent-type and zorbit rules of the two
// lists, and the preparing job recorded.
#include "WorkflowFixture.h"

#include "Db/Tbl/JMBkpStats.h"

#include <functional>

namespace {

using Jobs = std::list<JMBkpStats_t>;
// Agent types built from plain numbers. The list cases below show that, with the local zorbit,
// type 9 returns different counts from type 33.
const KMAppType kFileSystem = static_cast<KMAppType>(33);
const KMAppType kLocalType = static_cast<KMAppType>(9);

// Each test starts from the same ten JMBkpStats rows and two backup-set rows, so every case can be
// checked against fixed job ids in a fixed order.
class PreparationMining : public WorkflowTest {
protected:
    // Application 1001, three full cycles (end time, status 1 unless said):
    //   cycle 3: 11 (1000), 12 (1100, prepared by 900), 13 (1200, snapshot 59)
    //   cycle 4: 21 (1300, 59), 22 (1400, 65, prepared by 901), 23 (1500, failed), 24 (1600, partial)
    //   cycle 5: 31 (1700, 59), 32 (1800)
    // Application 1002: 41 (1350, cycle 4, 59). Backup sets: 71 from zorbit 7,
    // 72 from the local zorbit, 73 unknown.
    void SetUp() override
    {
        // The base fixture is set up before any row is inserted.
        WorkflowTest::SetUp();
        backup(11, 1000, 3);
        // opType and status are passed at their default values only so that the preparing job 900
        // can be given.
        backup(12, 1100, 3, 4, 1, 900);
        backup(13, 1200, 3, 59);
        backup(21, 1300, 4, 59);
        backup(22, 1400, 4, 65, 1, 901);
        // Status 2 is the failed backup. It lies inside several windows below and is never
        // returned.
        backup(23, 1500, 4, 4, 2);
        // Status 3 is the partial backup. Unlike 23, it is taken by the preparation queries.
        backup(24, 1600, 4, 4, 3);
        backup(31, 1700, 5, 59);
        backup(32, 1800, 5);
        // This is the only row of application 1002. It lies among the 1001 rows in time, so every
        // query for 1001 must skip it.
        backup(41, 1350, 4, 59, 1, 0, 1002);
        // Set 73 gets no row here, so it stands for a backup set whose zorbit cannot be found.
        exec("INSERT INTO APP_BackupSetName (id, origZBId) VALUES (71, 7), (72, 2)");
    }
    // Each backup gets a master row before its JMBkpStats row. zorbitId is fixed at 2, so the
    // fixture rows differ only in application, end time, cycle, opType, status and preparing job.
    void backup(int jobId, long long end, int cycle, int opType = 4, int status = 1, int preparedBy = 0,
                int appId = 1001)
    {
        master(jobId);
        exec("INSERT INTO JMBkpStats (jobId, zorbitId, appId, status, opType, servEndDate, fullCycleNum, "
             "jobIdPrepared) VALUES (" +
             n(jobId) + ", 2, " + n(appId) + ", " + n(status) + ", " + n(opType) + ", " + n(end) + ", " + n(cycle) +
             ", " + n(preparedBy) + ")");
    }
    // Keeps the job ids in list order, so the expectations check order as well as membership. A
    // default row that was already in the list gives 0.
    static std::vector<int> ids(const Jobs& jobs)
    {
        std::vector<int> out;
        for (const JMBkpStats_t& j : jobs)
            out.push_back(j.jobId);
        return out;
    }
    // Reads jobIdPrepared straight from the table for the zorbit-2 row. It gives -1 when getOneRow
    // does not return 0, so a missing row is told apart from an unprepared one (0).
    static int preparedBy(int jobId)
    {
        JMBkpStats t(nullptr);
        t.setWhere("jobId = %d AND zorbitId = 2", jobId);
        return getOneRow(&t, false, -1, 0) == 0 ? t.getDataPtr()->jobIdPrepared : -1;
    }
};
// Every test runs twice, with mode value 1 and then 0, and modeName names each run.
INSTANTIATE_TEST_SUITE_P(Modes, PreparationMining, ::testing::Values(1, 0), modeName);

using V = std::vector<int>;

// Each case pairs one query form with the ids it must return, in order. All forms must return
// true, even when they return no rows.
TEST_P(PreparationMining, PreparationQueriesByWindowCycleAndPointInTime)
{
    struct Case {
        const char* what;
        std::function<bool(KMManageDBForJM&, Jobs&)> query;
        V expected;
    };
    // Worked case, window 1450-1750 for application 1001: 23 (failed) drops out, leaving 24 and
    // 31. Row 24 belongs to cycle 4, so cycle 4's earlier rows 21 and 22 are added, and 22 drops
    // out as prepared. The result is 21, 24, 31.
    const Case cases[] = {
        // The window's first row (24) is of cycle 4: its earlier rows come first.
        {"unprepared window", [](KMManageDBForJM& db, Jobs& j) {
             // The window form takes start and end before the list, then the zorbit and a null
             // transaction.
             return db.getUnpreparedJobsToBePrepared(1, 1001, kFileSystem, 1450, 1750, j, 7, nullptr); },
         V{21, 24, 31}},
        {"prepared and unprepared window", [](KMManageDBForJM& db, Jobs& j) {
             return db.getPreparedUnpreparedJobsToBePrepared(1, 1001, kFileSystem, 1450, 1750, j, 7, nullptr); },
         V{21, 22, 24, 31}},
        // An empty window: the newest cycle before its start, newest first.
        {"unprepared, empty window", [](KMManageDBForJM& db, Jobs& j) {
             // Nothing ends in 1250-1290. The newest row before 1250 is 13, of cycle 3, so cycle 3
             // is read newest first: 13, 12 (prepared, left out), 11.
             return db.getUnpreparedJobsToBePrepared(1, 1001, kFileSystem, 1250, 1290, j, 7, nullptr); },
         V{13, 11}},
        {"prepared and unprepared, empty window", [](KMManageDBForJM& db, Jobs& j) {
             return db.getPreparedUnpreparedJobsToBePrepared(1, 1001, kFileSystem, 1250, 1290, j, 7, nullptr); },
         V{13, 12, 11}},
        {"unprepared cycle", [](KMManageDBForJM& db, Jobs& j) {
             // The cycle form puts the list first, then 1650 and cycle 4. Of 21-24, 22 is prepared
             // and 23 failed.
             return db.getUnpreparedJobsToBePrepared(1, 1001, kFileSystem, j, 1650, 4, 7, nullptr); },
         V{21, 24}},
        {"prepared and unprepared cycle", [](KMManageDBForJM& db, Jobs& j) {
             return db.getPreparedUnpreparedJobsToBePrepared(1, 1001, kFileSystem, j, 1650, 4, 7, nullptr); },
         V{21, 22, 24}},
        // Point in time: stops at the first row of another cycle.
        {"unprepared point in time", [](KMManageDBForJM& db, Jobs& j) {
             // A long argument selects the point-in-time form. Reading back from 1450: 22 is
             // prepared and skipped, 41 belongs to another application, 21 is taken, and 13 of
             // cycle 3 ends the walk.
             return db.getUnpreparedJobsToBePrepared(1, 1001, kFileSystem, 1450L, j, 7, nullptr); },
         V{21}},
        {"prepared and unprepared point in time", [](KMManageDBForJM& db, Jobs& j) {
             return db.getPreparedUnpreparedJobsToBePrepared(1, 1001, kFileSystem, 1450L, j, 7, nullptr); },
         V{22, 21}},
        {"nothing before", [](KMManageDBForJM& db, Jobs& j) {
             // 900 is before every row. The result is empty, and the call still returns true.
             return db.getUnpreparedJobsToBePrepared(1, 1001, kFileSystem, 900L, j, 7, nullptr); },
         V{}},
        // The zorbit takes no part: the application alone selects.
        {"another zorbit argument", [](KMManageDBForJM& db, Jobs& j) {
             // The rows are stored on zorbit 2, yet a zorbit argument of 0 still finds 41. Only
             // application 1002's row falls in 1000-2000.
             return db.getPreparedUnpreparedJobsToBePrepared(1, 1002, kFileSystem, 1000, 2000, j, 0, nullptr); },
         V{41}},
    };
    // Each case gets a fresh list. SCOPED_TRACE names the case that fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Jobs jobs;
        EXPECT_TRUE(c.query(m_db, jobs));
        EXPECT_EQ(c.expected, ids(jobs));
    }
}

// Mining takes the snapshot rows (opType 59 or 65). Opaque rows 24 and 32 are never returned.
TEST_P(PreparationMining, MiningQueries)
{
    struct Case {
        const char* what;
        std::function<bool(KMManageDBForJM&, Jobs&)> query;
        V expected;
    };
    const Case cases[] = {
        {"unprepared window", [](KMManageDBForJM& db, Jobs& j) {
             // In 1250-1750, the rows are 21 (59), 22 (65), 24 (opType 4) and 31 (59). The
             // prepared row 22 is still listed here, so this form does not leave prepared rows
             // out.
             return db.getUnpreparedJobsToBeMined(1, 1001, kFileSystem, 1250, 1750, j, 7, nullptr); },
         V{21, 22, 31}},
        // An empty window: at most the newest snapshot job before it.
        {"unprepared, empty window", [](KMManageDBForJM& db, Jobs& j) {
             // Only 31 ends inside 1750-1790? No: nothing ends there, and the newest snapshot job
             // before 1750 is 31, which is returned.
             return db.getUnpreparedJobsToBeMined(1, 1001, kFileSystem, 1750, 1790, j, 7, nullptr); },
         V{31}},
        {"prepared window", [](KMManageDBForJM& db, Jobs& j) {
             return db.getPreparedJobsToBeMined(1, 1001, kFileSystem, 1250, 1750, j, 7, nullptr); },
         V{22}},
        // The newest is unprepared: nothing.
        {"prepared, empty window", [](KMManageDBForJM& db, Jobs& j) {
             // The newest snapshot job before 1750 is 31, which is unprepared. The query does not
             // go further back to the prepared 22.
             return db.getPreparedJobsToBeMined(1, 1001, kFileSystem, 1750, 1790, j, 7, nullptr); },
         V{}},
        {"prepared point in time", [](KMManageDBForJM& db, Jobs& j) {
             // Reading back from 1450, the newest snapshot job is 22, which is prepared.
             return db.getPreparedJobsToBeMined(1, 1001, kFileSystem, 1450L, j, 7, nullptr); },
         V{22}},
        {"unprepared point in time", [](KMManageDBForJM& db, Jobs& j) {
             // Only 21 ends at or before 1350 for application 1001. 41 belongs to application
             // 1002.
             return db.getUnpreparedJobsToBeMined(1, 1001, kFileSystem, 1350L, j, 7, nullptr); },
         V{21}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Jobs jobs;
        EXPECT_TRUE(c.query(m_db, jobs));
        EXPECT_EQ(c.expected, ids(jobs));
    }
}

// Both list operations return a count. With zorbit 7 and the flag false, preparation finds 21, 24,
// 31 (3) and mining finds the prepared 22 (1). With the flag true, preparation finds 21, 22, 24,
// 31 (4) and mining finds the unprepared 21, 22, 31 (3).
TEST_P(PreparationMining, ListsFollowTheAgentTypeAndZorbitRules)
{
    struct Case {
        const char* what;
        unsigned long zorbitId;
        KMAppType appType;
        int backupSet;
        bool flag;
        // -2 is documented here, but no case below uses it.
        int preparation;  // -2: not asked
        int mining;
    };
    // Window 1250-1750: unprepared preparation 21 24 31 plus cycle 4's rows
    // before 1250 (none); mining unprepared 21 22 31, prepared 22.
    const Case cases[] = {
        {"foreign zorbit", 7, kFileSystem, 0, false, 3, 1},
        {"foreign zorbit, prepared included / unprepared mined", 7, kFileSystem, 0, true, 4, 3},
        {"local zorbit", kLocalZorbit, kFileSystem, 0, true, 0, 0},
        {"zorbit 0, the backup set's foreign zorbit", 0, kFileSystem, 71, false, 3, 1},
        {"zorbit 0, the backup set's local zorbit", 0, kFileSystem, 72, true, 0, 0},
        {"zorbit 0, no backup set", 0, kFileSystem, 73, true, 0, 0},
        {"agent type 9, local zorbit: unprepared mined whatever the flag", kLocalZorbit, kLocalType, 0, false, 0, 3},
        {"agent type 9, zorbit 0 goes on", 0, kLocalType, 73, false, 3, 1},
        {"agent type 9, foreign zorbit: the flag chooses", 7, kLocalType, 0, false, 3, 1},
    };
    // Zorbit 0 is resolved through the backup set's origZBId: 71 gives 7, 72 gives the local
    // zorbit, and 73 has no row. The type-9 cases show the local zorbit taking the unprepared
    // mining list even with the flag false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Jobs preparation, mining;
        EXPECT_EQ(c.preparation, m_db.getFDCPreparationJobsList(1, c.zorbitId, 1001, c.appType, c.backupSet, 1250, 1750,
                                                                c.flag, preparation));
        EXPECT_EQ(c.mining, m_db.getFDCMiningJobsList(1, c.zorbitId, 1001, c.appType, c.backupSet, 1250, 1750, c.flag,
                                                      mining));
    }
    // These four types, with the local zorbit and the flag false, give the same counts as type 9:
    // no preparation rows and three mining rows.
    for (int type : {15, 32, 53, 69}) {
        Jobs jobs;
        EXPECT_EQ(0, m_db.getFDCPreparationJobsList(1, kLocalZorbit, 1001, static_cast<KMAppType>(type), 0, 1250, 1750,
                                                    false, jobs));
        EXPECT_EQ(3, m_db.getFDCMiningJobsList(1, kLocalZorbit, 1001, static_cast<KMAppType>(type), 0, 1250, 1750,
                                               false, jobs));
    }
    // A list that holds rows keeps them, in front, and the count includes them.
    Jobs jobs(2);
    // The window 1450-1750 adds 21, 24 and 31 after the two default rows, so 2 + 3 gives 5.
    EXPECT_EQ(5, m_db.getFDCPreparationJobsList(1, 7, 1001, kFileSystem, 0, 1450, 1750, false, jobs));
    EXPECT_EQ((V{0, 0, 21, 24, 31}), ids(jobs));
}

// Once the table is dropped, every query fails. Each list operation returns -1, leaves the
// caller's one row as it was, and logs one line under the tag of the inner query that failed.
TEST_P(PreparationMining, ADatabaseErrorIsNoShortList)
{
    exec("DROP TABLE JMBkpStats");
    EvLogCapture log;
    Jobs jobs(1);
    // Flag false makes the preparation list run getUnpreparedJobsToBePrepared, which gives the
    // first tag.
    EXPECT_EQ(-1, m_db.getFDCPreparationJobsList(44, 7, 1001, kFileSystem, 0, 1250, 1750, false, jobs));
    // Flag true makes the mining list run getUnpreparedJobsToBeMined, which gives the second tag.
    EXPECT_EQ(-1, m_db.getFDCMiningJobsList(44, 7, 1001, kFileSystem, 0, 1250, 1750, true, jobs));
    EXPECT_EQ(1u, jobs.size());
    // The text carries DBtable's error string for code 1001.
    const std::string line =
        "Database error encountered when opening cursor [JMBkpStats], Error = [" + DBtable::getErrorStr(1001) + "].";
    ASSERT_EQ(2u, log.size()) << allLines(log);
    EXPECT_EQ("KMManageDBForJM::getUnpreparedJobsToBePrepared()", log.records()[0].tag);
    EXPECT_EQ("KMManageDBForJM::getUnpreparedJobsToBeMined()", log.records()[1].tag);
    for (const EvLogRecord& r : log.records()) {
        // Each line carries the first argument, 44, as its job id.
        EXPECT_EQ(44, r.jobId);
        EXPECT_EQ(line, r.text);
    }

    struct Case {
        const char* tag;
        std::function<bool(KMManageDBForJM&, Jobs&)> query;
    };
    // Every other query form must return false and log its own tag. The cycle and point-in-time
    // overloads add a suffix to it. The last two cases, the window and point-in-time forms of
    // getPreparedJobsToBeMined, share one tag.
    const Case cases[] = {
        {"KMManageDBForJM::getUnpreparedJobsToBePrepared(cycle)",
         [](KMManageDBForJM& db, Jobs& j) { return db.getUnpreparedJobsToBePrepared(44, 1001, kFileSystem, j, 1, 1, 7, nullptr); }},
        {"KMManageDBForJM::getUnpreparedJobsToBePrepared(point in time)",
         [](KMManageDBForJM& db, Jobs& j) { return db.getUnpreparedJobsToBePrepared(44, 1001, kFileSystem, 1L, j, 7, nullptr); }},
        {"KMManageDBForJM::getPreparedUnpreparedJobsToBePrepared()",
         [](KMManageDBForJM& db, Jobs& j) { return db.getPreparedUnpreparedJobsToBePrepared(44, 1001, kFileSystem, 1, 2, j, 7, nullptr); }},
        {"KMManageDBForJM::getPreparedUnpreparedJobsToBePrepared(cycle)",
         [](KMManageDBForJM& db, Jobs& j) { return db.getPreparedUnpreparedJobsToBePrepared(44, 1001, kFileSystem, j, 1, 1, 7, nullptr); }},
        {"KMManageDBForJM::getPreparedUnpreparedJobsToBePrepared(point in time)",
         [](KMManageDBForJM& db, Jobs& j) { return db.getPreparedUnpreparedJobsToBePrepared(44, 1001, kFileSystem, 1L, j, 7, nullptr); }},
        {"KMManageDBForJM::getUnpreparedJobsToBeMined(point in time)",
         [](KMManageDBForJM& db, Jobs& j) { return db.getUnpreparedJobsToBeMined(44, 1001, kFileSystem, 1L, j, 7, nullptr); }},
        {"KMManageDBForJM::getPreparedJobsToBeMined()",
         [](KMManageDBForJM& db, Jobs& j) { return db.getPreparedJobsToBeMined(44, 1001, kFileSystem, 1, 2, j, 7, nullptr); }},
        {"KMManageDBForJM::getPreparedJobsToBeMined()",
         [](KMManageDBForJM& db, Jobs& j) { return db.getPreparedJobsToBeMined(44, 1001, kFileSystem, 1L, j, 7, nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EvLogCapture one;
        Jobs none;
        EXPECT_FALSE(c.query(m_db, none));
        EXPECT_LINE(one, c.tag, 44, line);
    }
}

// A read that fails after some rows keeps them in the caller's list and gives
// false (the two list operations -1). A window member whose cycle member
// fails keeps the window's rows, without the cycle rows read before the
// failure. Alike outside a transaction (rows read ahead) and inside one.
TEST_P(PreparationMining, AnErrorAfterRowsKeepsThem)
{
    using Query = std::function<int(KMManageDBForJM&, Jobs&, DBtran*)>;
    struct Case {
        const char* what;
        Query query;
        int skip;  // reads of JMBkpStats that run first: each cursor's open and each row fetched
        V kept;
        int result;
        const char* tag;
    };
    // The expected tags are built from the method names. Overloads are told apart by the suffix in
    // parentheses.
    const std::string prep = "KMManageDBForJM::getUnpreparedJobsToBePrepared";
    const std::string both = "KMManageDBForJM::getPreparedUnpreparedJobsToBePrepared";
    const std::string cycle = prep + "(cycle)", bothCycle = both + "(cycle)";
    const std::string pointInTime = prep + "(point in time)", bothPointInTime = both + "(point in time)";
    const std::string window = prep + "()";
    const std::string mined = "KMManageDBForJM::getUnpreparedJobsToBeMined()";
    const std::string preparedMined = "KMManageDBForJM::getPreparedJobsToBeMined()";
    const Case cases[] = {
        // Rows 21, 24: fails on 24.
        {"unprepared cycle", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             // skip 2 lets the open and the fetch of 21 through, so the fetch of 24 fails and 21
             // is kept.
             return int(db.getUnpreparedJobsToBePrepared(44, 1001, kFileSystem, j, 1650, 4, 7, t)); },
         2, V{21}, 0, cycle.c_str()},
        // Rows 21, 22, 24: fails on 24.
        {"prepared and unprepared cycle", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             return int(db.getPreparedUnpreparedJobsToBePrepared(44, 1001, kFileSystem, j, 1650, 4, 7, t)); },
         3, V{21, 22}, 0, bothCycle.c_str()},
        // Rows 24, 22 (prepared, not taken), 21: fails on 21.
        {"unprepared point in time", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             // Reading back from 1650: open, 24, then 22, skipped because it is prepared. The
             // third read, which would fetch 21, fails.
             return int(db.getUnpreparedJobsToBePrepared(44, 1001, kFileSystem, 1650L, j, 7, t)); },
         3, V{24}, 0, pointInTime.c_str()},
        {"prepared and unprepared point in time", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             return int(db.getPreparedUnpreparedJobsToBePrepared(44, 1001, kFileSystem, 1650L, j, 7, t)); },
         3, V{24, 22}, 0, bothPointInTime.c_str()},
        // Rows 21, 22 (prepared), 24, 31: fails on 24, and no cycle member runs.
        {"unprepared window", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             return int(db.getUnpreparedJobsToBePrepared(44, 1001, kFileSystem, 1250, 1750, j, 7, t)); },
         3, V{21}, 0, window.c_str()},
        // Window 24, 31 and its end (four reads); then cycle 4 before it:
        // 21 (unprepared), or 21, 22.
        {"unprepared window, its cycle member failing to open", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             // Four reads pass: open, 24, 31 and the end of the window's rows. The open of the
             // cycle-4 read then fails, so only the window's rows are kept.
             return int(db.getUnpreparedJobsToBePrepared(44, 1001, kFileSystem, 1450, 1750, j, 7, t)); },
         4, V{24, 31}, 0, cycle.c_str()},
        {"prepared and unprepared window, its cycle member failing after 21", [](KMManageDBForJM& db, Jobs& j,
                                                                                 DBtran* t) {
             // skip 6 lets the four window reads, the cycle open and 21 through, so the fetch of
             // 22 fails. 21, read by the cycle member, is dropped, and 24 and 31 remain.
             return int(db.getPreparedUnpreparedJobsToBePrepared(44, 1001, kFileSystem, 1450, 1750, j, 7, t)); },
         6, V{24, 31}, 0, bothCycle.c_str()},
        // Rows 21, 22, 31: fails on 31.
        {"unprepared mining window", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             return int(db.getUnpreparedJobsToBeMined(44, 1001, kFileSystem, 1250, 1750, j, 7, t)); },
         3, V{21, 22}, 0, mined.c_str()},
        // Row 22: the fetch that would end the rows fails.
        {"prepared mining window", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             return int(db.getPreparedJobsToBeMined(44, 1001, kFileSystem, 1250, 1750, j, 7, t)); },
         2, V{22}, 0, preparedMined.c_str()},
        // The lists hold one row already; they keep it and what was read.
        {"mining list", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             // With the flag true, the mining list runs the unprepared mining query. Open, 21 and
             // 22 pass, the fetch of 31 fails, and -1 comes back with 0, 21, 22 in the list.
             return db.getFDCMiningJobsList(44, 7, 1001, kFileSystem, 0, 1250, 1750, true, j, t); },
         3, V{0, 21, 22}, -1, mined.c_str()},
        {"preparation list, its cycle member failing after 21", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             return db.getFDCPreparationJobsList(44, 7, 1001, kFileSystem, 0, 1450, 1750, true, j, t); },
         6, V{0, 24, 31}, -1, bothCycle.c_str()},
    };
    // Every case runs once without a transaction and once inside one started before the fault is
    // armed.
    for (const bool inTransaction : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (inTransaction ? ", in a transaction" : ""));
            // Only the list operations, the -1 cases, get one default row first. Their kept ids
            // begin with 0.
            Jobs jobs(c.result == -1 ? 1 : 0);
            EvLogCapture log;
            DBtran tran;
            if (inTransaction) {
                ASSERT_EQ(0, tran.startTran());
            }
            // Arms one read fault of JMBkpStats with DB_STORAGE, letting c.skip reads pass first.
            kmdb::injectFault(kmdb::FaultKind::Read, "JMBkpStats", DB_STORAGE, 1, c.skip);
            EXPECT_EQ(c.result, c.query(m_db, jobs, inTransaction ? &tran : nullptr));
            // The error text names the injected fault of this thread's last read.
            const std::string line = "Database error encountered when opening cursor [JMBkpStats], Error = [" +
                                     DBtable::getErrorStr(DB_STORAGE) + "].";
            // A count of 0 shows the injected read was reached. The faults are then cleared so
            // none is left armed for the next case.
            EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "JMBkpStats")) << "the fault was taken";
            kmdb::clearFaults();
            // The rollback comes after the query, so the rows read inside the transaction are
            // already in the list.
            if (inTransaction)
                tran.rollbackTran();
            EXPECT_EQ(c.kept, ids(jobs));
            ASSERT_EQ(1u, log.size()) << allLines(log);
            EXPECT_LINE(log, c.tag, 44, line);
        }
    }
}

// updateJobIdtoPrepared is called as (job, backup, preparer, zorbit). A preparer of 0 records the
// first argument. Zorbit 0 and the local zorbit reach the zorbit-2 row, while zorbit 7 leaves it
// as it was and still returns true.
TEST_P(PreparationMining, ThePreparingJobIsRecorded)
{
    EvLogCapture log;
    EXPECT_TRUE(m_db.updateJobIdtoPrepared(600, 11, 0, 0));
    EXPECT_EQ(600, preparedBy(11)) << "0 records the first argument";
    EXPECT_TRUE(m_db.updateJobIdtoPrepared(600, 13, 601, kLocalZorbit));
    EXPECT_EQ(601, preparedBy(13));
    EXPECT_TRUE(m_db.updateJobIdtoPrepared(600, 999, 0, 0)) << "no row is no error";
    EXPECT_TRUE(m_db.updateJobIdtoPrepared(600, 11, 602, 7)) << "another zorbit's row";
    EXPECT_EQ(600, preparedBy(11));
    // Ids of 2^31 and above are their low 32 bits.
    backup(static_cast<int>(kTwo31 + 15 - kTwo32), 900, 2);
    // The preparer 2^32 + 2^31 + 600 keeps its low 32 bits, 2^31 + 600, which is stored as
    // -2147483048.
    EXPECT_TRUE(m_db.updateJobIdtoPrepared(600, kTwo31 + 15, kTwo32 + kTwo31 + 600, 0));
    EXPECT_EQ(static_cast<int>(kTwo31 + 600 - kTwo32), preparedBy(static_cast<int>(kTwo31 + 15 - kTwo32)));
    EXPECT_TRUE(log.empty()) << allLines(log);

    // A short writer timeout with a busy writer makes the update fail. The update returns false
    // and logs the error string of code 1025 under job 600.
    shortWriterTimeout();
    {
        BusyWriter busy("", "");
        ASSERT_EQ(0, busy.startCode());
        EXPECT_FALSE(m_db.updateJobIdtoPrepared(600, 12, 0, 0));
    }
    EXPECT_LINE(log, "KMManageDBForJM::updateJobIdtoPrepared()", 600,
                "Database error encountered when opening cursor [JMBkpStats], Error = [" +
                    DBtable::getErrorStr(1025) + "].");
}

// Application 1001 is client 5, instance 8, and 1002 is client 5, instance 9. Deleting for (5, 8)
// clears the preparer of 1001's rows 12 and 22 to 0, while 41 keeps 950.
TEST_P(PreparationMining, DeletingPreparationForgetsWhoPreparedTheInstancesBackups)
{
    exec("INSERT INTO APP_Application (id, clientId, instance) VALUES (1001, 5, 8), (1002, 5, 9)");
    exec("UPDATE JMBkpStats SET jobIdPrepared = 950 WHERE jobId = 41");
    EXPECT_TRUE(m_db.deletePreparedJobsTable(5, 8, kLocalZorbit));
    EXPECT_EQ(0, preparedBy(12));
    EXPECT_EQ(0, preparedBy(22));
    EXPECT_EQ(950, preparedBy(41)) << "another instance";
    // Client 6 has no application, yet the call returns true.
    EXPECT_TRUE(m_db.deletePreparedJobsTable(6, 9, kLocalZorbit)) << "nothing of that client";

    shortWriterTimeout();
    EvLogCapture log;
    {
        BusyWriter busy("", "");
        ASSERT_EQ(0, busy.startCode());
        // While the writer is busy, the delete returns false and logs one error-level line naming
        // instance 9, client 5 and zorbit 2.
        EXPECT_FALSE(m_db.deletePreparedJobsTable(5, 9, kLocalZorbit));
    }
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ("deletePreparedJobsTable", log.records()[0].tag);
    EXPECT_EQ(EvDebug::kErrorLevel, log.records()[0].level);
    EXPECT_EQ("Error. Failed to delete preparation jobs table for Instance [9], client [5], ZorbitId[2]. ErrorCode "
              "[1025]",
              log.records()[0].text);
    // After the failure, row 41 still has 950, so the failed delete changed nothing.
    EXPECT_EQ(950, preparedBy(41));
}

}  // namespace
