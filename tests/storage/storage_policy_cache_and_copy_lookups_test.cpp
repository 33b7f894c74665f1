// The per-job storage-policy cache: job option rows of attribute 48 keyed by
// operation type, level and kind.
#include "StoragePolicyFixture.h"
#include "support/BusyWriter.h"

#include "Db/Tbl/JMJobOptions.h"
#include "platform/db/Database.h"
#include "platform/records/ArchiveGroupKinds.h"

#include <atomic>
#include <climits>
#include <set>
#include <thread>
#include <vector>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace storage_policy_cache_and_copy_lookups {

using namespace storagefx;

constexpr long long kJob = 7001;

class StoragePolicyCache : public StoragePolicyTest {
protected:
    // Each test starts with kJob's master row; tests that save for other jobs add those jobs' rows
    // first.
    void SetUp() override
    {
        StoragePolicyTest::SetUp();
        ASSERT_EQ(0, addMasterRow(static_cast<int>(kJob)));
    }
    int cacheRows(long long jobId)
    {
        // Counts one job's cache entries, which are the attribute-48 rows; the id goes in as a
        // 32-bit int.
        return countRows("JMJobOptions", "attributeId = 48 AND jobId = " + std::to_string(static_cast<int>(jobId)));
    }
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, StoragePolicyCache, ::testing::Values(1, 0), modeName);

TEST_P(StoragePolicyCache, KeyNamesOperationTypeLevelAndKind)
{
    // Key layout is prefix, operation type, level, kind; data groups show as kind 1 and index
    // groups as kind 2.
    EXPECT_EQ("CachedStoragePolicyFor:4:1:1", db.getCachedStoragePolicyOptionName(op(4), level(1), KM_DATA_ARCHIVE_GROUP));
    EXPECT_EQ("CachedStoragePolicyFor:59:2:2", db.getCachedStoragePolicyOptionName(op(59), level(2), KM_INDEX_ARCHIVE_GROUP));
    // Worked: the prefix with its colon is 23 characters and each INT_MIN is 11, so 23 + 11 + 1 +
    // 11 + 1 + 11 = 58.
    const std::string longest = db.getCachedStoragePolicyOptionName(op(INT_MIN), level(INT_MIN), INT_MIN);
    EXPECT_EQ(58u, longest.size());

    // Stored whole in the 64-character name column.
    ASSERT_TRUE(db.saveArchGroupIdForJob(kJob, op(INT_MIN), level(INT_MIN), INT_MIN, 5));
    // The exact name matches, so nothing was cut.
    EXPECT_EQ(1, countRows("JMJobOptions", "attributeName = '" + longest + "'"));
    int policy = 0;
    EXPECT_TRUE(db.getArchGroupIdForJob(kJob, op(INT_MIN), level(INT_MIN), INT_MIN, policy));
    EXPECT_EQ(5, policy);
}

TEST_P(StoragePolicyCache, MissIsSilentAndLeavesTheOutputAlone)
{
    EvLogCapture capture;
    // No save wrote 42, so an unchanged 42 shows the miss did not touch the output.
    int policy = 42;
    EXPECT_FALSE(db.getArchGroupIdForJob(kJob, op(4), level(1), KM_DATA_ARCHIVE_GROUP, policy));
    EXPECT_EQ(42, policy);
    EXPECT_TRUE(capture.empty()) << allLines(capture);
}

TEST_P(StoragePolicyCache, SecondSaveOfAKeyUpdatesTheOneEntry)
{
    ASSERT_TRUE(db.saveArchGroupIdForJob(kJob, op(4), level(1), KM_DATA_ARCHIVE_GROUP, 3));
    // The second save finds the key and updates it in place, so one row with the newer 5 must
    // remain.
    ASSERT_TRUE(db.saveArchGroupIdForJob(kJob, op(4), level(1), KM_DATA_ARCHIVE_GROUP, 5));
    EXPECT_EQ(1, cacheRows(kJob));
    int policy = 0;
    EXPECT_TRUE(db.getArchGroupIdForJob(kJob, op(4), level(1), KM_DATA_ARCHIVE_GROUP, policy));
    EXPECT_EQ(5, policy);
    // The row as the option store sees it.
    JMJobOptions row(nullptr);
    row.setWhere("jobId = %d AND attributeId = 48", static_cast<int>(kJob));
    ASSERT_EQ(0, getOneRow(&row, false, -1, 0));
    // The value is held in the integer column under the local zorbit, with no text value beside
    // it.
    EXPECT_EQ(kLocalZorbit, row.getDataPtr()->zorbitId);
    EXPECT_EQ(5, row.getDataPtr()->attributeValueInt);
    EXPECT_EQ(nullptr, row.getDataPtr()->attributeValue);
}

TEST_P(StoragePolicyCache, KindsLevelsAndJobsAreSeparateEntriesAndCleanupTakesOnlyTheJobs)
{
    ASSERT_EQ(0, addMasterRow(7002));
    // Three entries for kJob differ only in kind or level, and 7002 has an entry under the same
    // key as kJob's first; the attribute-47 option shows that cleanup filters on the attribute as
    // well as the job.
    ASSERT_TRUE(db.saveArchGroupIdForJob(kJob, op(4), level(1), KM_DATA_ARCHIVE_GROUP, 3));
    ASSERT_TRUE(db.saveArchGroupIdForJob(kJob, op(4), level(1), KM_INDEX_ARCHIVE_GROUP, 5));
    ASSERT_TRUE(db.saveArchGroupIdForJob(kJob, op(4), level(2), KM_DATA_ARCHIVE_GROUP, 7));
    ASSERT_TRUE(db.saveArchGroupIdForJob(7002, op(4), level(1), KM_DATA_ARCHIVE_GROUP, 9));
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 47, "other option", 1, nullptr, false));

    struct Case {
        long long job;
        int level;
        int kind;
        int policy;
    };
    const Case cases[] = {{kJob, 1, KM_DATA_ARCHIVE_GROUP, 3}, {kJob, 1, KM_INDEX_ARCHIVE_GROUP, 5},
                          {kJob, 2, KM_DATA_ARCHIVE_GROUP, 7}, {7002, 1, KM_DATA_ARCHIVE_GROUP, 9}};
    for (const Case& c : cases) {
        int policy = 0;
        EXPECT_TRUE(db.getArchGroupIdForJob(c.job, op(4), level(c.level), c.kind, policy)) << c.job << "/" << c.level;
        EXPECT_EQ(c.policy, policy) << c.job << "/" << c.level;
    }

    // Cleanup removes only kJob's attribute-48 rows; 7002's entry and kJob's attribute-47 option
    // stay.
    EXPECT_TRUE(db.cleanupStoragePolicyCache(kJob));
    EXPECT_EQ(0, cacheRows(kJob));
    EXPECT_EQ(1, cacheRows(7002));
    EXPECT_EQ(1, countRows("JMJobOptions", "attributeId = 47"));
    EXPECT_TRUE(db.cleanupStoragePolicyCache(kJob));  // nothing left: still true
}

TEST_P(StoragePolicyCache, JobIdsPast32BitsFindTheirEntry)
{
    // The job column keeps the low 32 bits; the entry must still be found,
    // and a second save must not pile up another row.
    for (const long long job : {3000000000LL, (1LL << 32) + 17}) {
        // As an int, (1 << 32) + 17 becomes 17 and 3000000000 wraps to -1294967296, and the master
        // row is keyed by that value.
        ASSERT_EQ(0, addMasterRow(static_cast<int>(job)));
        ASSERT_TRUE(db.saveArchGroupIdForJob(job, op(4), level(1), KM_DATA_ARCHIVE_GROUP, 3));
        // If the lookup compared the full id against the stored value, this save would miss the
        // first row and insert a second one.
        ASSERT_TRUE(db.saveArchGroupIdForJob(job, op(4), level(1), KM_DATA_ARCHIVE_GROUP, 5));
        EXPECT_EQ(1, cacheRows(job)) << job;
        int policy = 0;
        EXPECT_TRUE(db.getArchGroupIdForJob(job, op(4), level(1), KM_DATA_ARCHIVE_GROUP, policy)) << job;
        EXPECT_EQ(5, policy) << job;
    }
}

TEST_P(StoragePolicyCache, EntriesWrittenInACallersTransactionGoWithIt)
{
    {
        // Save and read share the caller's transaction, so the read sees the uncommitted 3; after
        // the rollback no row is left.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        ASSERT_TRUE(db.saveArchGroupIdForJob(kJob, op(4), level(1), KM_DATA_ARCHIVE_GROUP, 3, &tran));
        int policy = 0;
        EXPECT_TRUE(db.getArchGroupIdForJob(kJob, op(4), level(1), KM_DATA_ARCHIVE_GROUP, policy, &tran));
        EXPECT_EQ(3, policy);
        tran.rollbackTran();
    }
    EXPECT_EQ(0, cacheRows(kJob));

    ASSERT_TRUE(db.saveArchGroupIdForJob(kJob, op(4), level(1), KM_DATA_ARCHIVE_GROUP, 3));
    // Cleanup inside a rolled-back transaction must leave the row that was saved outside it.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_TRUE(db.cleanupStoragePolicyCache(kJob, &tran));
    tran.rollbackTran();
    EXPECT_EQ(1, cacheRows(kJob));
}

TEST_P(StoragePolicyCache, UnreadableOptionTableIsLoggedByReaderAndWriter)
{
    // The reader and the writer both read the table first; with the table gone each fails and logs
    // the same read message, so two lines match.
    exec("DROP TABLE JMJobOptions");
    EvLogCapture capture;
    int policy = 42;
    EXPECT_FALSE(db.getArchGroupIdForJob(kJob, op(4), level(1), KM_DATA_ARCHIVE_GROUP, policy));
    EXPECT_EQ(42, policy);
    EXPECT_FALSE(db.saveArchGroupIdForJob(kJob, op(4), level(1), KM_DATA_ARCHIVE_GROUP, 3));
    const std::string prefix =
        "Failed to read from table [JMJobOptions] to check if cached storage policy property "
        "[CachedStoragePolicyFor:4:1:1] exists or not. Error [1001-";
    int lines = 0;
    for (const EvLogRecord& r : capture.records()) {
        if (r.text.rfind(prefix, 0) == 0) {
            ++lines;
            // The tag is "Database" with two trailing spaces, and the line carries the job.
            EXPECT_EQ("Database  ", r.tag);
            EXPECT_EQ(kJob, r.jobId);
        }
    }
    EXPECT_EQ(2, lines) << allLines(capture);
}

TEST_P(StoragePolicyCache, WritesBehindABusyWriterFailLogged)
{
    // A key is saved first, so the blocked writes below take both paths: an insert for a new key
    // and an update for a known one.
    ASSERT_TRUE(db.saveArchGroupIdForJob(kJob, op(4), level(1), KM_DATA_ARCHIVE_GROUP, 3));
    // A short wait makes the blocked writes give up quickly; 5000 is put back once the writer is
    // released.
    kmdb::setWriterTimeoutMs(150);
    BusyWriter busy("", "");
    ASSERT_EQ(0, busy.startCode());
    EvLogCapture capture;
    // A new key is inserted, a known one updated, and cleanup deletes.
    EXPECT_FALSE(db.saveArchGroupIdForJob(kJob, op(4), level(2), KM_DATA_ARCHIVE_GROUP, 5));
    EXPECT_FALSE(db.saveArchGroupIdForJob(kJob, op(4), level(1), KM_DATA_ARCHIVE_GROUP, 5));
    EXPECT_FALSE(db.cleanupStoragePolicyCache(kJob));
    busy.release();
    kmdb::setWriterTimeoutMs(5000);

    // Each path names its own operation and key in the log, with code 1025.
    EXPECT_TRUE(anyLineHas(capture, "Failed to insert row to table [JMJobOptions] with cached storage policy property "
                                    "[CachedStoragePolicyFor:4:2:1] value [5]. Error [1025-"))
        << allLines(capture);
    EXPECT_TRUE(anyLineHas(capture, "Failed to update table [JMJobOptions] with cached storage policy property "
                                    "[CachedStoragePolicyFor:4:1:1] value [5]. Error [1025-"))
        << allLines(capture);
    EXPECT_TRUE(logged(capture, "Failed to delete rows from table [JMJobOptions] to clean up cached storage policies."))
        << allLines(capture);
    // The failed update left the earlier 3 in place.
    int policy = 0;
    EXPECT_TRUE(db.getArchGroupIdForJob(kJob, op(4), level(1), KM_DATA_ARCHIVE_GROUP, policy));
    EXPECT_EQ(3, policy);
}

TEST_P(StoragePolicyCache, EightThreadsSavingAndReadingOneJobSeeOnlySavedValues)
{
    // 8 threads times 40 rounds, each thread with its own KMManageDBForJM, all on kJob.
    constexpr int kThreads = 8;
    constexpr int kRounds = 40;
    std::atomic<int> failures{0};
    std::atomic<int> strangers{0};
    std::atomic<int> hits{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            KMManageDBForJM mine;
            for (int i = 0; i < kRounds; ++i) {
                // Four keys: two levels times two kinds; write one, read the next.
                const auto key = [](int k, int& lvl, int& kind) {
                    // Worked: k % 4 of 0, 1, 2, 3 gives level 1 index, level 1 data, level 2
                    // index, level 2 data, so each round writes one key and reads the next.
                    lvl = 1 + (k % 4) / 2;
                    kind = (k % 2) ? KM_DATA_ARCHIVE_GROUP : KM_INDEX_ARCHIVE_GROUP;
                };
                int lvl = 0, kind = 0;
                key(i, lvl, kind);
                // Thread t always writes 100 + t, so any value read back outside 100 to 107 is one
                // that no thread saved.
                if (!mine.saveArchGroupIdForJob(kJob, op(4), level(lvl), kind, 100 + t))
                    ++failures;
                key(i + 1, lvl, kind);
                int policy = 0;
                if (mine.getArchGroupIdForJob(kJob, op(4), level(lvl), kind, policy)) {
                    ++hits;
                    if (policy < 100 || policy >= 100 + kThreads)
                        ++strangers;
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Concurrent saves of one key must not fail, and reads must see only saved values.
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, strangers.load());
    EXPECT_GT(hits.load(), 0);
    // Every key the threads wrote reads back a saved value.
    for (int lvl = 1; lvl <= 2; ++lvl)
        for (int kind : {KM_DATA_ARCHIVE_GROUP, KM_INDEX_ARCHIVE_GROUP}) {
            int policy = 0;
            EXPECT_TRUE(db.getArchGroupIdForJob(kJob, op(4), level(lvl), kind, policy));
            EXPECT_GE(policy, 100);
            EXPECT_LT(policy, 100 + kThreads);
        }
}

TEST_P(StoragePolicyCache, CacheReadAndDelayedCatalogueCheckUseIndexes)
{
    // These are the WHERE clauses of the cache read and of the delayed-catalogue check; each must
    // be answered through an index rather than a scan of the whole table.
    const auto cache = queryPlan(m_folder, "JMJobOptions",
                                 "jobId = 7001 AND zorbitId = 2 AND attributeId = 48 AND attributeName = "
                                 "'CachedStoragePolicyFor:4:1:1'");
    EXPECT_FALSE(scansWhole(cache)) << joined(cache);
    const auto delayed = queryPlan(
        m_folder, "JMBkpStats",
        "jobIdActedOn = 400 AND status IN(1, 3, 14) AND EXISTS(SELECT 1 FROM JMJobStats WHERE JMJobStats.jobId = "
        "JMBkpStats.jobId AND JMJobStats.zorbitId = JMBkpStats.zorbitId AND subOpType = 96)");
    EXPECT_FALSE(scansWhole(delayed)) << joined(delayed);
}

}  // namespace storage_policy_cache_and_copy_lookups
}  // namespace
