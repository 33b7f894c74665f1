// The completed backups a preparation-and-mining workflow takes up: by window,
// full cycle and point in time, and what a database error leaves.
#include "PreparationMiningSupport.h"

#include <functional>

namespace {

// One instantiation covers both files: the lists tests in preparation_mining_lists_test.cpp share
// this suite.
INSTANTIATE_TEST_SUITE_P(Modes, PreparationMining, ::testing::Values(1, 0), modeName);

TEST_P(PreparationMining, PreparationQueriesByWindowCycleAndPointInTime)
{
    // Each query is a lambda, so the window, cycle and point-in-time overloads share one loop. In
    // it, every call should return true and yield exactly the expected ids in order.
    struct Case {
        const char* what;
        std::function<bool(KMManageDBForJM&, Jobs&)> query;
        V expected;
    };
    const Case cases[] = {
        // The window's first row (24) is of cycle 4: its earlier rows come first.
        {"unprepared window", [](KMManageDBForJM& db, Jobs& j) {
             // Window 1450-1750 takes 24 and 31. Since 24 belongs to cycle 4, the unprepared 21
             // before it comes first, and prepared 22 is left out.
             return db.getUnpreparedJobsToBePrepared(1, 1001, kFileSystem, 1450, 1750, j, 7, nullptr); },
         V{21, 24, 31}},
        {"prepared and unprepared window", [](KMManageDBForJM& db, Jobs& j) {
             return db.getPreparedUnpreparedJobsToBePrepared(1, 1001, kFileSystem, 1450, 1750, j, 7, nullptr); },
         V{21, 22, 24, 31}},
        // An empty window: the newest cycle before its start, newest first.
        {"unprepared, empty window", [](KMManageDBForJM& db, Jobs& j) {
             // Nothing lies in 1250-1290, so the newest cycle before 1250 is taken newest first:
             // 13 and 11, without the prepared 12.
             return db.getUnpreparedJobsToBePrepared(1, 1001, kFileSystem, 1250, 1290, j, 7, nullptr); },
         V{13, 11}},
        {"prepared and unprepared, empty window", [](KMManageDBForJM& db, Jobs& j) {
             return db.getPreparedUnpreparedJobsToBePrepared(1, 1001, kFileSystem, 1250, 1290, j, 7, nullptr); },
         V{13, 12, 11}},
        {"unprepared cycle", [](KMManageDBForJM& db, Jobs& j) {
             // This is the cycle form: cycle 4 up to time 1650 gives 21 and 24.
             return db.getUnpreparedJobsToBePrepared(1, 1001, kFileSystem, j, 1650, 4, 7, nullptr); },
         V{21, 24}},
        {"prepared and unprepared cycle", [](KMManageDBForJM& db, Jobs& j) {
             return db.getPreparedUnpreparedJobsToBePrepared(1, 1001, kFileSystem, j, 1650, 4, 7, nullptr); },
         V{21, 22, 24}},
        // Point in time: stops at the first row of another cycle.
        {"unprepared point in time", [](KMManageDBForJM& db, Jobs& j) {
             // The single long time selects the point-in-time form. Walking back from 1450, it
             // stops at the first row of another cycle, which leaves only 21.
             return db.getUnpreparedJobsToBePrepared(1, 1001, kFileSystem, 1450L, j, 7, nullptr); },
         V{21}},
        {"prepared and unprepared point in time", [](KMManageDBForJM& db, Jobs& j) {
             // The prepared row is kept here and comes first, because rows are read newest first.
             return db.getPreparedUnpreparedJobsToBePrepared(1, 1001, kFileSystem, 1450L, j, 7, nullptr); },
         V{22, 21}},
        {"nothing before", [](KMManageDBForJM& db, Jobs& j) {
             // Nothing lies before time 900, so the list stays empty and the result is still true.
             return db.getUnpreparedJobsToBePrepared(1, 1001, kFileSystem, 900L, j, 7, nullptr); },
         V{}},
        // The zorbit takes no part: the application alone selects.
        {"another zorbit argument", [](KMManageDBForJM& db, Jobs& j) {
             // Application 1002 selects 41 even though zorbit 0 is passed.
             return db.getPreparedUnpreparedJobsToBePrepared(1, 1002, kFileSystem, 1000, 2000, j, 0, nullptr); },
         V{41}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Jobs jobs;
        EXPECT_TRUE(c.query(m_db, jobs));
        EXPECT_EQ(c.expected, ids(jobs));
    }
}

TEST_P(PreparationMining, MiningQueries)
{
    struct Case {
        const char* what;
        std::function<bool(KMManageDBForJM&, Jobs&)> query;
        V expected;
    };
    const Case cases[] = {
        {"unprepared window", [](KMManageDBForJM& db, Jobs& j) {
             // For mining, the window gives 21, 22 and 31, and 22 is listed as unprepared here as
             // well.
             return db.getUnpreparedJobsToBeMined(1, 1001, kFileSystem, 1250, 1750, j, 7, nullptr); },
         V{21, 22, 31}},
        // An empty window: at most the newest snapshot job before it.
        {"unprepared, empty window", [](KMManageDBForJM& db, Jobs& j) {
             // Nothing lies in 1750-1790, so at most the newest snapshot job before it is taken:
             // 31.
             return db.getUnpreparedJobsToBeMined(1, 1001, kFileSystem, 1750, 1790, j, 7, nullptr); },
         V{31}},
        {"prepared window", [](KMManageDBForJM& db, Jobs& j) {
             return db.getPreparedJobsToBeMined(1, 1001, kFileSystem, 1250, 1750, j, 7, nullptr); },
         V{22}},
        // The newest is unprepared: nothing.
        {"prepared, empty window", [](KMManageDBForJM& db, Jobs& j) {
             // The newest job before 1750-1790 is 31, which is unprepared, so the prepared list is
             // empty.
             return db.getPreparedJobsToBeMined(1, 1001, kFileSystem, 1750, 1790, j, 7, nullptr); },
         V{}},
        {"prepared point in time", [](KMManageDBForJM& db, Jobs& j) {
             return db.getPreparedJobsToBeMined(1, 1001, kFileSystem, 1450L, j, 7, nullptr); },
         V{22}},
        {"unprepared point in time", [](KMManageDBForJM& db, Jobs& j) {
             // Point in time 1350 gives 21 only.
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

TEST_P(PreparationMining, ADatabaseErrorIsNoShortList)
{
    // Every read of JMBkpStats now fails with 1001.
    exec("DROP TABLE JMBkpStats");
    EvLogCapture log;
    Jobs jobs(1);
    // Both list calls return -1 rather than a count, and the one entry already in the list
    // survives.
    EXPECT_EQ(-1, m_db.getFDCPreparationJobsList(44, 7, 1001, kFileSystem, 0, 1250, 1750, false, jobs));
    EXPECT_EQ(-1, m_db.getFDCMiningJobsList(44, 7, 1001, kFileSystem, 0, 1250, 1750, true, jobs));
    EXPECT_EQ(1u, jobs.size());
    const std::string line =
        "Database error encountered when opening cursor [JMBkpStats], Error = [" + DBtable::getErrorStr(1001) + "].";
    ASSERT_EQ(2u, log.size()) << allLines(log);
    // The list calls log under the tags of the window queries they call, one line each.
    EXPECT_EQ("KMManageDBForJM::getUnpreparedJobsToBePrepared()", log.records()[0].tag);
    EXPECT_EQ("KMManageDBForJM::getUnpreparedJobsToBeMined()", log.records()[1].tag);
    for (const EvLogRecord& r : log.records()) {
        EXPECT_EQ(44, r.jobId);
        EXPECT_EQ(line, r.text);
    }

    // Every other form should return false and log the same text under its own tag.
    struct Case {
        const char* tag;
        std::function<bool(KMManageDBForJM&, Jobs&)> query;
    };
    // Both forms of getPreparedJobsToBeMined log under the same tag.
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
    // A case's expected effect: the rows kept, the return value cast to int, and the tag of the
    // step whose read failed.
    struct Case {
        const char* what;
        Query query;
        int skip;  // reads of JMBkpStats that run first: each cursor's open and each row fetched
        V kept;
        int result;
        const char* tag;
    };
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
             return int(db.getUnpreparedJobsToBePrepared(44, 1001, kFileSystem, j, 1650, 4, 7, t)); },
         2, V{21}, 0, cycle.c_str()},
        // Rows 21, 22, 24: fails on 24.
        {"prepared and unprepared cycle", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             return int(db.getPreparedUnpreparedJobsToBePrepared(44, 1001, kFileSystem, j, 1650, 4, 7, t)); },
         3, V{21, 22}, 0, bothCycle.c_str()},
        // Rows 24, 22 (prepared, not taken), 21: fails on 21.
        {"unprepared point in time", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             return int(db.getUnpreparedJobsToBePrepared(44, 1001, kFileSystem, 1650L, j, 7, t)); },
         3, V{24}, 0, pointInTime.c_str()},
        {"prepared and unprepared point in time", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             return int(db.getPreparedUnpreparedJobsToBePrepared(44, 1001, kFileSystem, 1650L, j, 7, t)); },
         3, V{24, 22}, 0, bothPointInTime.c_str()},
        // Rows 21, 22 (prepared), 24, 31: fails on 24, and no cycle member runs.
        {"unprepared window", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             // Reads: open, 21, 22. The fourth read, of 24, fails, so only the unprepared 21 is
             // kept and no cycle step starts.
             return int(db.getUnpreparedJobsToBePrepared(44, 1001, kFileSystem, 1250, 1750, j, 7, t)); },
         3, V{21}, 0, window.c_str()},
        // Window 24, 31 and its end (four reads); then cycle 4 before it:
        // 21 (unprepared), or 21, 22.
        {"unprepared window, its cycle member failing to open", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             // The window's reads end after four (open, 24, 31, the end of rows). The cycle step's
             // open is read 5 and fails, so the window's 24 and 31 stay and no cycle row is added.
             return int(db.getUnpreparedJobsToBePrepared(44, 1001, kFileSystem, 1450, 1750, j, 7, t)); },
         4, V{24, 31}, 0, cycle.c_str()},
        {"prepared and unprepared window, its cycle member failing after 21", [](KMManageDBForJM& db, Jobs& j,
                                                                                 DBtran* t) {
             // The cycle step opens (read 5) and reads 21 (read 6), then fails on 22. The 21 read
             // by the cycle step is dropped.
             return int(db.getPreparedUnpreparedJobsToBePrepared(44, 1001, kFileSystem, 1450, 1750, j, 7, t)); },
         6, V{24, 31}, 0, bothCycle.c_str()},
        // Rows 21, 22, 31: fails on 31.
        {"unprepared mining window", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             return int(db.getUnpreparedJobsToBeMined(44, 1001, kFileSystem, 1250, 1750, j, 7, t)); },
         3, V{21, 22}, 0, mined.c_str()},
        // Row 22: the fetch that would end the rows fails.
        {"prepared mining window", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             // Reads: open, 22. The third read, which would end the rows, fails, but 22 stays.
             return int(db.getPreparedJobsToBeMined(44, 1001, kFileSystem, 1250, 1750, j, 7, t)); },
         2, V{22}, 0, preparedMined.c_str()},
        // The lists hold one row already; they keep it and what was read.
        {"mining list", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             // The lists return -1 and keep their starting entry in front of the rows read.
             return db.getFDCMiningJobsList(44, 7, 1001, kFileSystem, 0, 1250, 1750, true, j, t); },
         3, V{0, 21, 22}, -1, mined.c_str()},
        {"preparation list, its cycle member failing after 21", [](KMManageDBForJM& db, Jobs& j, DBtran* t) {
             return db.getFDCPreparationJobsList(44, 7, 1001, kFileSystem, 0, 1450, 1750, true, j, t); },
         6, V{0, 24, 31}, -1, bothCycle.c_str()},
    };
    // Each case runs twice, outside and inside a transaction, and must give the same result both
    // ways.
    for (const bool inTransaction : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (inTransaction ? ", in a transaction" : ""));
            // Only the list cases start with one entry, which shows that they keep it.
            Jobs jobs(c.result == -1 ? 1 : 0);
            EvLogCapture log;
            DBtran tran;
            if (inTransaction) {
                ASSERT_EQ(0, tran.startTran());
            }
            // Arms a DB_STORAGE failure on reads of JMBkpStats that lets c.skip earlier reads
            // through.
            kmdb::injectFault(kmdb::FaultKind::Read, "JMBkpStats", DB_STORAGE, 1, c.skip);
            EXPECT_EQ(c.result, c.query(m_db, jobs, inTransaction ? &tran : nullptr));
            // The error text names the injected fault of this thread's last read.
            const std::string line = "Database error encountered when opening cursor [JMBkpStats], Error = [" +
                                     DBtable::getErrorStr(DB_STORAGE) + "].";
            // A count of zero shows that the query reached the armed read.
            EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "JMBkpStats")) << "the fault was taken";
            // Clears the faults so that none carries into the next case.
            kmdb::clearFaults();
            if (inTransaction)
                tran.rollbackTran();
            EXPECT_EQ(c.kept, ids(jobs));
            ASSERT_EQ(1u, log.size()) << allLines(log);
            // The only line logged names the step whose read failed, with job id 44.
            EXPECT_LINE(log, c.tag, 44, line);
        }
    }
}

}  // namespace
