// The data-copied statistics of a job as the facade reads and clears them:
// every copy of the job, names cut to fit, a null name read as empty.
#include "support/DataCopiedStatsSupport.h"

#include <algorithm>

using namespace copiedstats;

// Both binding modes: the suite is instantiated in jm_data_copied_stats_test.cpp.
TEST_P(DataCopiedStats, ReadersGiveEveryCopyOfTheJob)
{
    // The job is added with 7 as well, so it can hold rows for 7 beside those for 2; the foreign
    // copy below goes under 7 and must stay out of every read and clear that asks for 2.
    ASSERT_EQ(0, addJob(kJob, 7));
    JMDataCopiedStats stats(kPolicy);
    JobManager::ArchCopyInfo a = copyInfo(12, 0, 1LL << 40, 30, 77, "4,5,");
    // Copy 15 from source 12, with a 300-character name that is too long to store whole.
    JobManager::ArchCopyInfo b = copyInfo(15, 12, 5, 6, 0, nullptr, std::string(300, 'n').c_str());
    JobManager::ArchCopyInfo foreign = copyInfo(12, 0, 1, 1);
    ASSERT_EQ(2, stats.updateDataProcessed(a, kJob, 2));
    ASSERT_EQ(2, stats.updateDataProcessed(b, kJob, 2));
    ASSERT_EQ(2, stats.updateDataProcessed(foreign, kJob, 7));

    // Sized 3 on purpose: the reader resizes the vector to the rows it found, so the size check
    // below proves no stale slot is left.
    std::vector<JobManager::ArchCopyInfo> messages(3);
    EXPECT_EQ(2, stats.getArchiveDataProcessed(messages, kJob, 2));
    ASSERT_EQ(2u, messages.size());
    // Rows come back in no promised order; sorting by the copy id in field 1 of sub-message 1 puts
    // copy 12 first and 15 second.
    std::sort(messages.begin(), messages.end(), [](const JobManager::ArchCopyInfo& x, const JobManager::ArchCopyInfo& y) {
        return x.findMessage(1)->getInt64(1) < y.findMessage(1)->getInt64(1);
    });
    EXPECT_EQ(12, messages[0].findMessage(1)->getInt64(1));
    // Copy 12 was sent without a name, so the stored name is the copy's own.
    EXPECT_EQ("Primary", messages[0].findMessage(1)->getString(2));
    EXPECT_EQ(0, messages[0].findMessage(4)->getInt64(1));
    EXPECT_EQ(1LL << 40, messages[0].getInt64(2));
    EXPECT_EQ(30, messages[0].getInt64(3));
    EXPECT_EQ(77, messages[0].getInt64(5));
    EXPECT_EQ("4,5,", messages[0].getString(7));
    EXPECT_EQ(12, messages[1].findMessage(4)->getInt64(1));

    KMManageDBForJM db;
    std::vector<JMNWDataProcessed> records(5);
    EXPECT_TRUE(db.getArchiveDataProcessed(records, kJob, 2));
    ASSERT_EQ(2u, records.size());
    std::sort(records.begin(), records.end(),
              [](const JMNWDataProcessed& x, const JMNWDataProcessed& y) { return x.copyId < y.copyId; });
    EXPECT_EQ(12, records[0].copyId);
    EXPECT_STREQ("Primary", records[0].copyName);
    EXPECT_EQ(1LL << 40, records[0].bytesXferred);
    EXPECT_EQ(30, records[0].mediaUsageTime);
    // Of the 300 characters only 259 survive in the record's copyName.
    EXPECT_EQ(std::string(259, 'n'), records[1].copyName);  // cut to fit

    // A null name reads as an empty one.
    sql("UPDATE JMDataCopiedStatsTable SET copyName = NULL");
    EXPECT_EQ(2, stats.getArchiveDataProcessed(messages, kJob, 2));
    EXPECT_EQ("", messages.at(0).findMessage(1)->getString(2));
    // The field is present with an empty value, not absent.
    EXPECT_TRUE(messages.at(0).findMessage(1)->has(2));
    EXPECT_TRUE(db.getArchiveDataProcessed(records, kJob, 2));
    EXPECT_STREQ("", records.at(0).copyName);

    EXPECT_TRUE(db.clearArchiveDataProcessed(kJob, 2));
    EXPECT_TRUE(copyRows(kJob).empty());
    EXPECT_EQ(1u, copyRows(kJob, 7).size());
    EXPECT_TRUE(db.clearArchiveDataProcessed(kJob, 2));  // nothing left: still true
    // With no rows left the reader still reports 2 and hands back an empty vector.
    EXPECT_EQ(2, stats.getArchiveDataProcessed(messages, kJob, 2));
    EXPECT_TRUE(messages.empty());
}
