// The outcomes of a job's Exchange databases in its ExchDbJobInfo document:
// counting them, and closing the document.
#include "support/StatsTestSupport.h"

#include "jobmanager/KMManageDBForJM.h"

#include <string>
#include <vector>

namespace {

// kNoOutcome and kNoSize mark a database entry whose outcome or size field is left unset.
constexpr int kJob = 300;
constexpr int kNoOutcome = -1;
constexpr long long kNoSize = -1;

struct Database {
    int outcome;
    long long size;
};

// Builds one entry per database: field 6 holds the outcome and field 2 the size, each set only
// when given. Field 1 holds a name with markup characters, and the list goes in field 3.
JobManager::ExchDbJobInfo document(const std::vector<Database>& databases)
{
    JobManager::ExchDbJobInfo info;
    std::vector<JobManager::ExchDbStatusTab> entries;
    for (const Database& d : databases) {
        JobManager::ExchDbStatusTab entry;
        if (d.outcome != kNoOutcome)
            entry.setInt(6, d.outcome);
        if (d.size != kNoSize)
            entry.setInt64(2, d.size);
        entry.setString(1, "db's <name> & co");
        entries.push_back(entry);
    }
    info.setMessageList(3, entries);
    return info;
}

class ExchangeDbStatus : public StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        ASSERT_EQ(0, addJob(kJob));
    }
    void store(const std::vector<Database>& databases)
    {
        // Stores the serialized document as kJob's JMMisc row of type 28 in zorbit 2, without a
        // transaction.
        ASSERT_EQ(0, KMManageDBForJM().insertOneRowInJMMiscTable(kJob, 28, 0, 0, document(databases).serialize().c_str(),
                                                                 nullptr, 2));
    }
    std::string storedText()
    {
        std::string text;
        EXPECT_EQ(0, KMManageDBForJM().getOneRowFromJMMiscTable(kJob, 28, nullptr, &text, nullptr, 2));
        return text;
    }
    // The outcomes stored now, kNoOutcome for an entry without one.
    std::vector<int> storedOutcomes()
    {
        JobManager::ExchDbJobInfo info;
        EXPECT_EQ(WXMSG_OK, info.unserialize(storedText()));
        std::vector<int> out;
        for (const WXMessageBase& e : info.getMessageList(3))
            out.push_back(e.has(6) ? static_cast<int>(e.getInt64(6, e.getInt(6))) : kNoOutcome);
        return out;
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, ExchangeDbStatus, ::testing::Values(1, 0), modeName);

} // namespace

TEST_P(ExchangeDbStatus, CountsByOutcomeAndSizesTheBackedUpOnes)
{
    // Outcome 5 counts as successful, 3 as failed and any other given outcome as other, while an
    // entry without an outcome counts nowhere. The size sums only outcome-5 entries that have a
    // size, so "mixed" gives 100 + 20 = 120.
    struct Case {
        const char* what;
        std::vector<Database> databases;
        unsigned long successful, failed, others;
        long long size;
        bool atLeastOne;
    } cases[] = {
        {"mixed", {{5, 100}, {5, 20}, {3, 1000}, {1, 7}, {kNoOutcome, 5}, {5, kNoSize}}, 3, 1, 1, 120, true},
        {"none backed up", {{3, 10}, {2, kNoSize}}, 0, 1, 1, 0, false},
        {"no entries", {}, 0, 0, 0, 0, false},
    };
    // Each case gets its own job, 300, 301 and 302, because a job holds one document; SetUp
    // already made job 300.
    int job = kJob;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (job != kJob) {
            ASSERT_EQ(0, addJob(job));
        }
        ASSERT_EQ(0, KMManageDBForJM().insertOneRowInJMMiscTable(job, 28, 0, 0,
                                                                 document(c.databases).serialize().c_str(), nullptr, 2));
        KMManageDBForJM db;
        EvLogCapture capture;
        unsigned long successful = 0, failed = 0, others = 0;
        // Preset to -9 so that even a written size of 0 shows.
        long long size = -9;
        EXPECT_TRUE(db.GetExchangeDBStatus(job, successful, failed, others, &size));
        EXPECT_EQ(c.successful, successful);
        EXPECT_EQ(c.failed, failed);
        EXPECT_EQ(c.others, others);
        EXPECT_EQ(c.size, size);
        EXPECT_TRUE(logged(capture, "KMManageDBForJM::GetExchangeDBStatus Successful [" + std::to_string(c.successful) +
                                        "], Failed [" + std::to_string(c.failed) + "], Others [" +
                                        std::to_string(c.others) + "], ApplicationSize[" + std::to_string(c.size) +
                                        "]."))
            << allLines(capture);
        // True only when some entry has outcome 5.
        EXPECT_EQ(c.atLeastOne, db.IsAtleastOneExchangeDBBackedUp(job));
        ++job;
    }
}

TEST_P(ExchangeDbStatus, CountersAreAddedToNotReset)
{
    store({{5, 10}, {3, 1}});
    KMManageDBForJM db;
    unsigned long successful = 0, failed = 0, others = 0;
    // Called twice on one document holding one success and one failure, so each counter ends at 2.
    EXPECT_TRUE(db.GetExchangeDBStatus(kJob, successful, failed, others, nullptr));
    EXPECT_TRUE(db.GetExchangeDBStatus(kJob, successful, failed, others, nullptr));
    EXPECT_EQ(2u, successful);
    EXPECT_EQ(2u, failed);
    EXPECT_EQ(0u, others);
}

TEST_P(ExchangeDbStatus, WithoutADocumentNothingWasBackedUp)
{
    const char* kNotFound = "XML Job info not found, no Exchange database have been backed up.";
    // A job with no JMMisc row and one whose stored text is empty both read as no document.
    for (bool emptyText : {false, true}) {
        SCOPED_TRACE(emptyText ? "empty text" : "no item");
        if (emptyText) {
            ASSERT_EQ(0, KMManageDBForJM().insertOneRowInJMMiscTable(kJob, 28, 0, 0, "", nullptr, 2));
        }
        KMManageDBForJM db;
        EvLogCapture capture;
        unsigned long successful = 4, failed = 5, others = 6;
        long long size = 77;
        EXPECT_FALSE(db.GetExchangeDBStatus(kJob, successful, failed, others, &size));
        // The counters are zeroed, but size keeps 77; closing then gives 1 and sets size to 0.
        EXPECT_EQ(0u, successful + failed + others);
        EXPECT_EQ(77, size);
        EXPECT_FALSE(db.IsAtleastOneExchangeDBBackedUp(kJob));
        size = 77;
        EXPECT_EQ(1, db.updateExchangeDBStatus(kJob, size));
        EXPECT_EQ(0, size);
        EXPECT_TRUE(logged(capture, kNotFound)) << allLines(capture);
    }
    // A database error reads as no document too.
    sql("DROP TABLE JMMisc");
    KMManageDBForJM db;
    unsigned long successful = 1, failed = 1, others = 1;
    EXPECT_FALSE(db.GetExchangeDBStatus(kJob, successful, failed, others, nullptr));
    EXPECT_EQ(0u, successful + failed + others);
    long long size = 0;
    EXPECT_EQ(1, db.updateExchangeDBStatus(kJob, size));
}

TEST_P(ExchangeDbStatus, ClosingMarksEveryOutcomeThatIsNotFinalAsFailed)
{
    // Closing turns outcomes 1 and 0 into 3, keeps 3 and 5, and leaves the unset entry alone. It
    // sums the sizes of the outcome-5 entries, here 20, and rewrites the document in its one row.
    store({{1, 50}, {3, 40}, {kNoOutcome, 30}, {5, 20}, {0, 10}});
    KMManageDBForJM db;
    EvLogCapture capture;
    long long size = -1;
    EXPECT_EQ(2, db.updateExchangeDBStatus(kJob, size));
    EXPECT_EQ(20, size);
    EXPECT_EQ((std::vector<int>{3, 3, kNoOutcome, 5, 3}), storedOutcomes());
    EXPECT_TRUE(logged(capture, "KMManageDBForJM::updateExchangeDBStatus ApplicationSize[20], resetStatus[TRUE]."))
        << allLines(capture);
    EXPECT_TRUE(loggedPrefix(capture, "KMManageDBForJM::GetExchangeDBStatus XMLJobInfo after update [")) << allLines(capture);
    EXPECT_EQ(1, countRows("JMMisc"));

    // Closed: counted as failed now, and not written again.
    unsigned long successful = 0, failed = 0, others = 0;
    // Now there is one success and three failures: the two rewritten entries and the original 3.
    EXPECT_TRUE(db.GetExchangeDBStatus(kJob, successful, failed, others, nullptr));
    EXPECT_EQ(1u, successful);
    EXPECT_EQ(3u, failed);
    EXPECT_EQ(0u, others);
    const std::string closed = storedText();
    EvLogCapture second;
    // Nothing is left to change, so the second close still gives 2 and size 20, but writes nothing
    // and logs resetStatus FALSE.
    EXPECT_EQ(2, db.updateExchangeDBStatus(kJob, size));
    EXPECT_EQ(20, size);
    EXPECT_EQ(closed, storedText());
    EXPECT_TRUE(logged(second, "KMManageDBForJM::updateExchangeDBStatus ApplicationSize[20], resetStatus[FALSE]."))
        << allLines(second);
    EXPECT_FALSE(loggedPrefix(second, "KMManageDBForJM::GetExchangeDBStatus XMLJobInfo after update"));
}

// The read runs in the caller's transaction: it sees the caller's own
// document before it is committed.
TEST_P(ExchangeDbStatus, TheReadSeesTheCallersTransaction)
{
    DBtran tran(false);
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, KMManageDBForJM().insertOneRowInJMMiscTable(kJob, 28, 0, 0, document({{1, 5}, {5, 8}}).serialize().c_str(),
                                                             &tran, 2));
    long long size = 0;
    // Passing &tran lets the update read and rewrite the uncommitted document; outcome 1 becomes 3
    // once the transaction commits.
    EXPECT_EQ(2, KMManageDBForJM().updateExchangeDBStatus(kJob, size, &tran));
    EXPECT_EQ(8, size);
    EXPECT_EQ(0, tran.commitTran(false));
    EXPECT_EQ((std::vector<int>{3, 5}), storedOutcomes());
}

TEST_P(ExchangeDbStatus, AFailedRewriteGivesOneAndKeepsTheOldOutcomes)
{
    store({{1, 5}});
    const std::string before = storedText();
    // The trigger aborts every update of JMMisc, so the rewrite fails; the call gives 1 and the
    // stored text stays as it was.
    sql("CREATE TRIGGER refuse_misc BEFORE UPDATE ON JMMisc BEGIN SELECT RAISE(ABORT, 'refused'); END");
    long long size = 0;
    EXPECT_EQ(1, KMManageDBForJM().updateExchangeDBStatus(kJob, size));
    EXPECT_EQ(before, storedText());
}
