// The lists of a preparation-and-mining workflow: the agent-type and zorbit
// rules of the two lists, the preparing job recorded and forgotten.
#include "PreparationMiningSupport.h"

#include <functional>

namespace {

// Both binding modes: the suite is instantiated in preparation_mining_queries_test.cpp.
TEST_P(PreparationMining, ListsFollowTheAgentTypeAndZorbitRules)
{
    // Each case holds the arguments shared by both list calls and the count each of them should
    // return.
    struct Case {
        const char* what;
        unsigned long zorbitId;
        KMAppType appType;
        int backupSet;
        bool flag;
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
    // SCOPED_TRACE puts the case's text on any failure inside this loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Jobs preparation, mining;
        // The return value is the number of entries in the list after the call.
        EXPECT_EQ(c.preparation, m_db.getFDCPreparationJobsList(1, c.zorbitId, 1001, c.appType, c.backupSet, 1250, 1750,
                                                                c.flag, preparation));
        EXPECT_EQ(c.mining, m_db.getFDCMiningJobsList(1, c.zorbitId, 1001, c.appType, c.backupSet, 1250, 1750, c.flag,
                                                      mining));
    }
    // These agent types in the local zorbit behave like agent type 9: no preparation list, and
    // three unprepared mining rows.
    for (int type : {15, 32, 53, 69}) {
        Jobs jobs;
        EXPECT_EQ(0, m_db.getFDCPreparationJobsList(1, kLocalZorbit, 1001, static_cast<KMAppType>(type), 0, 1250, 1750,
                                                    false, jobs));
        EXPECT_EQ(3, m_db.getFDCMiningJobsList(1, kLocalZorbit, 1001, static_cast<KMAppType>(type), 0, 1250, 1750,
                                               false, jobs));
    }
    // A list that holds rows keeps them, in front, and the count includes them.
    Jobs jobs(2);
    EXPECT_EQ(5, m_db.getFDCPreparationJobsList(1, 7, 1001, kFileSystem, 0, 1450, 1750, false, jobs));
    EXPECT_EQ((V{0, 0, 21, 24, 31}), ids(jobs));
}

TEST_P(PreparationMining, ThePreparingJobIsRecorded)
{
    EvLogCapture log;
    // Zorbit 0 and a preparer of 0: job 11 is recorded as prepared by the first argument, 600.
    EXPECT_TRUE(m_db.updateJobIdtoPrepared(600, 11, 0, 0));
    EXPECT_EQ(600, preparedBy(11)) << "0 records the first argument";
    EXPECT_TRUE(m_db.updateJobIdtoPrepared(600, 13, 601, kLocalZorbit));
    EXPECT_EQ(601, preparedBy(13));
    EXPECT_TRUE(m_db.updateJobIdtoPrepared(600, 999, 0, 0)) << "no row is no error";
    // Zorbit 7 is not job 11's zorbit, so its row keeps 600 and the call still returns true.
    EXPECT_TRUE(m_db.updateJobIdtoPrepared(600, 11, 602, 7)) << "another zorbit's row";
    EXPECT_EQ(600, preparedBy(11));
    // Ids of 2^31 and above are their low 32 bits.
    backup(static_cast<int>(kTwo31 + 15 - kTwo32), 900, 2);
    EXPECT_TRUE(m_db.updateJobIdtoPrepared(600, kTwo31 + 15, kTwo32 + kTwo31 + 600, 0));
    // 2^32 + 2^31 + 600 keeps its low 32 bits, 2^31 + 600, which is stored as -2147483048.
    EXPECT_EQ(static_cast<int>(kTwo31 + 600 - kTwo32), preparedBy(static_cast<int>(kTwo31 + 15 - kTwo32)));
    // Success, including the call that matched no row, logs nothing.
    EXPECT_TRUE(log.empty()) << allLines(log);

    shortWriterTimeout();
    {
        BusyWriter busy("", "");
        ASSERT_EQ(0, busy.startCode());
        // With the writer busy, the cursor on JMBkpStats fails with 1025, and the call returns
        // false.
        EXPECT_FALSE(m_db.updateJobIdtoPrepared(600, 12, 0, 0));
    }
    EXPECT_LINE(log, "KMManageDBForJM::updateJobIdtoPrepared()", 600,
                "Database error encountered when opening cursor [JMBkpStats], Error = [" +
                    DBtable::getErrorStr(1025) + "].");
}

TEST_P(PreparationMining, DeletingPreparationForgetsWhoPreparedTheInstancesBackups)
{
    // Client 5 has application 1001 on instance 8 and application 1002 on instance 9.
    exec("INSERT INTO APP_Application (id, clientId, instance) VALUES (1001, 5, 8), (1002, 5, 9)");
    // Job 41 is given a preparer, so the effect of clearing instance 9 can be seen.
    exec("UPDATE JMBkpStats SET jobIdPrepared = 950 WHERE jobId = 41");
    // Clearing instance 8 resets the preparer of 1001's backups (12, 22) to 0.
    EXPECT_TRUE(m_db.deletePreparedJobsTable(5, 8, kLocalZorbit));
    EXPECT_EQ(0, preparedBy(12));
    EXPECT_EQ(0, preparedBy(22));
    EXPECT_EQ(950, preparedBy(41)) << "another instance";
    // Client 6 has no applications: nothing is changed and the call still returns true.
    EXPECT_TRUE(m_db.deletePreparedJobsTable(6, 9, kLocalZorbit)) << "nothing of that client";

    shortWriterTimeout();
    EvLogCapture log;
    {
        BusyWriter busy("", "");
        ASSERT_EQ(0, busy.startCode());
        // The delete for instance 9 meets the busy writer and fails, logging exactly one error
        // line.
        EXPECT_FALSE(m_db.deletePreparedJobsTable(5, 9, kLocalZorbit));
    }
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ("deletePreparedJobsTable", log.records()[0].tag);
    EXPECT_EQ(EvDebug::kErrorLevel, log.records()[0].level);
    EXPECT_EQ("Error. Failed to delete preparation jobs table for Instance [9], client [5], ZorbitId[2]. ErrorCode "
              "[1025]",
              log.records()[0].text);
    // The failed delete left job 41's preparer in place.
    EXPECT_EQ(950, preparedBy(41));
}

}  // namespace
