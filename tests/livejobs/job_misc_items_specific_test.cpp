// Per-job items of the live job records: shadow copies, NAS contexts and
// proxies, snapshot-to-tape targets, restore restart values, indexing flags
// and completion subscribers.
#include "support/LiveJobsSupport.h"
#include "Db/Tbl/JMMisc.h"

#include <ctime>
#include <list>

namespace {

class MiscItemOperations : public LiveJobsTest {
protected:
    // Master rows exist for jobs 1 and 3 under the default zorbit and for job 1 under zorbit 5.
    // Items for any other job or zorbit therefore have no master row to hang on.
    void SetUp() override
    {
        LiveJobsTest::SetUp();
        ASSERT_EQ(0, addMasterRow(1));
        ASSERT_EQ(0, addMasterRow(3));
        ASSERT_EQ(0, addMasterRow(1, 5));
    }
    // Counts JMMisc rows matching an SQL condition written by the caller.
    int items(const std::string& condition = "1 = 1") { return countRows("JMMisc", condition); }
};
DB_MODES(MiscItemOperations);

// Shadow copies are type 1 items and NAS contexts type 2. They share one signature, so a table of
// member pointers runs the same steps on both.
TEST_P(MiscItemOperations, ShadowCopiesAndNasContextsAreAddedAndRemovedNarrowly)
{
    using Insert = bool (KMManageDBForJM::*)(long long, long, const char*, DBtran*);
    using Delete = bool (KMManageDBForJM::*)(long long, long, const char*, DBtran*);
    const struct {
        int type;
        Insert insert;
        Delete remove;
    } kinds[] = {{1, &KMManageDBForJM::insertShadowCopyOnTable, &KMManageDBForJM::deleteShadowCopyFromTable},
                 {2, &KMManageDBForJM::insertNASBackupContextOnTable, &KMManageDBForJM::deleteNASBackupContextFromTable}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.type);
        const std::string mine = "itemType = " + std::to_string(k.type);
        // The second argument is cut to its low 32 bits: 2^32 + 5 is stored as 5. That is why two
        // rows with intData 5 are counted, both in zorbit 2 with attribute 0 and selfRefId 0.
        EXPECT_TRUE((db.*k.insert)(1, (1L << 32) + 5, "vol-a", nullptr));
        EXPECT_TRUE((db.*k.insert)(1, 5, "vol-b", nullptr));
        EXPECT_TRUE((db.*k.insert)(1, 6, "vol-a", nullptr));
        EXPECT_EQ(2, items(mine + " AND intData = 5 AND zorbitId = 2 AND attribute = 0 AND selfRefId = 0"));

        // A value plus a text removes only the row matching both, here 5 and vol-a. The vol-b row
        // at 5 and the vol-a row at 6 stay, leaving two.
        EXPECT_TRUE((db.*k.remove)(1, 5, "vol-a", nullptr));
        EXPECT_EQ(2, items(mine));
        EXPECT_EQ(1, items(mine + " AND data = 'vol-b'"));
        // Zero and a null text widen the delete to every item of that type for the job.
        EXPECT_TRUE((db.*k.remove)(1, 0, nullptr, nullptr));
        EXPECT_EQ(0, items(mine));
    }
    EvLogCapture capture;
    // Job 9 has no master row, so the insert fails and is logged. The trailing transaction
    // argument can be left out.
    EXPECT_FALSE(db.insertShadowCopyOnTable(9, 1, "x")) << "no master row";
    EXPECT_FALSE(capture.empty());
}

// The target is one type 16 row per zorbit with the number in intData and no text. Reading, saving
// and deleting each act on the given zorbit only.
TEST_P(MiscItemOperations, TheSnapshotToTapeTargetIsKeptPerZorbit)
{
    int policy = -1;
    // With nothing saved, the read fails and leaves policy as it was.
    EXPECT_FALSE(db.getTargetArchGroupForSnapToTape(1, kLocalZorbit, policy));
    EXPECT_EQ(-1, policy);
    EXPECT_TRUE(db.saveTargetArchGroupForSnapToTape(1, kLocalZorbit, 71));
    EXPECT_TRUE(db.saveTargetArchGroupForSnapToTape(1, 5, 72));
    EXPECT_EQ(1, items("itemType = 16 AND zorbitId = 2 AND intData = 71 AND data IS NULL"));
    EXPECT_TRUE(db.getTargetArchGroupForSnapToTape(1, kLocalZorbit, policy));
    EXPECT_EQ(71, policy);
    EXPECT_TRUE(db.deleteTargetArchGroupForSnapToTape(1, kLocalZorbit));
    EXPECT_FALSE(db.getTargetArchGroupForSnapToTape(1, kLocalZorbit, policy));
    EXPECT_TRUE(db.getTargetArchGroupForSnapToTape(1, 5, policy));
    EXPECT_EQ(72, policy);
    // Saving for zorbit 7 fails because job 1 has no master row there.
    EXPECT_FALSE(db.saveTargetArchGroupForSnapToTape(1, 7, 73)) << "no master row in zorbit 7";
}

// The proxy's row is written without text and looked for with the empty
// text: it is recorded once, however often it is asked for.
TEST_P(MiscItemOperations, ANasProxyMediaAgentIsRecordedOnce)
{
    // Three rounds for two zorbits still leave one row per zorbit for 4001. Agent 4002 adds a
    // third row.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(db.insertNASProxyMA(1, kLocalZorbit, 4001));
        EXPECT_TRUE(db.insertNASProxyMA(1, 5, 4001));
    }
    EXPECT_TRUE(db.insertNASProxyMA(1, kLocalZorbit, 4002));
    EXPECT_EQ(1, items("itemType = 37 AND zorbitId = 2 AND intData = 4001"));
    EXPECT_EQ(1, items("itemType = 37 AND zorbitId = 5 AND intData = 4001"));
    EXPECT_EQ(3, items("itemType = 37"));

    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // Passing the transaction makes the insert part of it, so the rollback removes it.
    EXPECT_TRUE(db.insertNASProxyMA(3, kLocalZorbit, 4003, &tran));
    EXPECT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(0, items("jobId = 3")) << "the insert went with the caller's transaction";
}

// A restart value is a type 4 item keyed by intData, with the value kept as text in data. Updating
// an existing key replaces the text: 10 and then 20 leave one row holding '20'.
TEST_P(MiscItemOperations, RestartValuesAreOnePerKeyAndReadBack)
{
    EXPECT_TRUE(db.updateRestartStringForRestore(1, 7, 10, nullptr, kLocalZorbit));
    EXPECT_TRUE(db.updateRestartStringForRestore(1, 7, 20, nullptr, kLocalZorbit));
    // A value wider than 32 bits survives because it is stored as text, not in intData.
    EXPECT_TRUE(db.updateRestartStringForRestore(1, 8, -(1LL << 40), nullptr, kLocalZorbit));
    EXPECT_EQ(1, items("itemType = 4 AND intData = 7 AND data = '20'"));
    long long value = 0;
    EXPECT_TRUE(db.lookupRestartStringForRestore(1, 7, value, nullptr, kLocalZorbit));
    EXPECT_EQ(20, value);
    EXPECT_TRUE(db.lookupRestartStringForRestore(1, 8, value, nullptr, kLocalZorbit));
    EXPECT_EQ(-(1LL << 40), value);

    EvLogCapture capture;
    value = 5;
    // A missing key, or the right key in another zorbit, makes the lookup fail without logging and
    // leaves value unchanged.
    EXPECT_FALSE(db.lookupRestartStringForRestore(1, 9, value, nullptr, kLocalZorbit));
    EXPECT_FALSE(db.lookupRestartStringForRestore(1, 7, value, nullptr, 5));
    EXPECT_EQ(5, value);
    EXPECT_TRUE(capture.empty());
}

// A key past 32 bits is stored cut to 32 bits and must be found again the
// same way, or every update would add a row and no lookup would find one.
TEST_P(MiscItemOperations, AKeyPast32BitsFindsItsOwnRow)
{
    const unsigned long key = (1UL << 32) + 7;
    for (long long v : {1, 2, 3})
        EXPECT_TRUE(db.updateRestartStringForRestore(1, key, v, nullptr, kLocalZorbit));
    EXPECT_EQ(1, items("itemType = 4"));
    long long value = 0;
    EXPECT_TRUE(db.lookupRestartStringForRestore(1, key, value, nullptr, kLocalZorbit));
    EXPECT_EQ(3, value);
    // 0x80000001 sets the top bit of the low 32. Its two updates add exactly one row, so this key
    // also finds its own row again.
    EXPECT_TRUE(db.updateRestartStringForRestore(1, 0x80000001UL, 4, nullptr, kLocalZorbit));
    EXPECT_TRUE(db.updateRestartStringForRestore(1, 0x80000001UL, 5, nullptr, kLocalZorbit));
    EXPECT_EQ(2, items("itemType = 4"));
}

TEST_P(MiscItemOperations, StoredRestartTextsAreReadAsTheirLeadingNumber)
{
    // Each text is read by its leading number: leading spaces and a sign are taken and trailing
    // letters dropped. A text with no number, or an empty one, reads as 0 and still counts as
    // found.
    const std::pair<const char*, long long> texts[] = {{"  -12abc", -12}, {"abc", 0}, {"+7", 7}, {"", 0}};
    int key = 100;
    for (const auto& t : texts) {
        ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 4, 0, ++key, t.first, nullptr, kLocalZorbit));
        long long value = -99;
        EXPECT_TRUE(db.lookupRestartStringForRestore(1, key, value, nullptr, kLocalZorbit));
        EXPECT_EQ(t.second, value) << t.first;
    }
    // A row with no text at all also reads as 0 and counts as found.
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 4, 0, ++key, nullptr, nullptr, kLocalZorbit));
    long long value = -99;
    EXPECT_TRUE(db.lookupRestartStringForRestore(1, key, value, nullptr, kLocalZorbit));
    EXPECT_EQ(0, value);
}

TEST_P(MiscItemOperations, RestartValueFailuresAreLogged)
{
    EvLogCapture capture;
    EXPECT_TRUE(db.updateRestartStringForRestore(1, 7, 10, nullptr, kLocalZorbit));
    // The refused update is logged with the constraint error, and the stored text stays 10.
    refuse("JMMisc", "UPDATE");
    EXPECT_FALSE(db.updateRestartStringForRestore(1, 7, 20, nullptr, kLocalZorbit));
    EXPECT_TRUE(logged(capture, lineOf("Failed to update a database row in table [JMMisc], Error [%s].",
                                       DBtable::getErrorStr(DB_CONSTRAINT).c_str())));
    EXPECT_EQ(1, items("data = '10'"));

    // With the table gone, the update logs a lookup failure, so it looks its row up before
    // writing. The lookup call logs the same error prefixed with the method's name.
    exec("DROP TABLE JMMisc");
    capture.clear();
    long long value = 0;
    EXPECT_FALSE(db.updateRestartStringForRestore(1, 7, 20, nullptr, kLocalZorbit));
    EXPECT_FALSE(db.lookupRestartStringForRestore(1, 7, value, nullptr, kLocalZorbit));
    ASSERT_EQ(2u, capture.size());
    const std::string error = DBtable::getErrorStr(DB_STATEMENT);
    EXPECT_EQ(lineOf("Failed to lookup database row in table [JMMisc], Error [%s].", error.c_str()), capture.texts()[0]);
    EXPECT_EQ(lineOf("KMManageDBForJM::lookupRestartStringForRestore(), Failed to lookup database row in table [JMMisc], "
                     "Error [%s].",
                     error.c_str()),
              capture.texts()[1]);
}

// The failure flag exists as type 9 rows. Setting it also writes the current time into a single
// type 36 row, and clearing removes the flags but keeps the time.
TEST_P(MiscItemOperations, IndexingFailureFlagsAreRowsThatComeAndGo)
{
    // Clearing when nothing is set counts as success.
    EXPECT_TRUE(db.setIndexingFailureFlag(1, false, nullptr, kLocalZorbit)) << "nothing to clear is success";
    EXPECT_FALSE(db.isIndexingFailureFlagSet(1, nullptr, kLocalZorbit));

    const long long before = std::time(nullptr);
    EXPECT_TRUE(db.setIndexingFailureFlag(1, true, nullptr, kLocalZorbit));
    EXPECT_TRUE(db.isIndexingFailureFlagSet(1, nullptr, kLocalZorbit));
    EXPECT_FALSE(db.isIndexingFailureNoIndexRestoreFlagSet(1, nullptr, kLocalZorbit));
    EXPECT_EQ(1, items("itemType = 36 AND intData >= " + std::to_string(before)));

    // The extra true argument also sets the no-index-restore flag. Setting again adds a second
    // type 9 row instead of reusing the first, while the time stays in one row.
    EXPECT_TRUE(db.setIndexingFailureFlag(1, true, nullptr, kLocalZorbit, true));
    EXPECT_TRUE(db.isIndexingFailureNoIndexRestoreFlagSet(1, nullptr, kLocalZorbit));
    EXPECT_EQ(2, items("itemType = 9")) << "set twice, two rows";
    EXPECT_EQ(1, items("itemType = 36")) << "the time is kept in one row";
    // Flags are kept per zorbit: zorbit 5 sees none.
    EXPECT_FALSE(db.isIndexingFailureFlagSet(1, nullptr, 5));

    // Clearing removes both flags. The only row left is the type 36 time.
    EXPECT_TRUE(db.setIndexingFailureFlag(1, false, nullptr, kLocalZorbit));
    EXPECT_FALSE(db.isIndexingFailureFlagSet(1, nullptr, kLocalZorbit));
    EXPECT_FALSE(db.isIndexingFailureNoIndexRestoreFlagSet(1, nullptr, kLocalZorbit));
    EXPECT_EQ(1, items()) << "the time stays";
}

TEST_P(MiscItemOperations, AFailedFlagInsertSkipsTheTimeButNotTheOtherFlag)
{
    // The trigger refuses only type 9 inserts. So the flag and the time are both missing, while
    // the other flag, a type 23 row, is still written.
    exec("CREATE TRIGGER refuse_flag BEFORE INSERT ON JMMisc WHEN NEW.itemType = 9 "
         "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    EXPECT_FALSE(db.setIndexingFailureFlag(1, true, nullptr, kLocalZorbit, true));
    EXPECT_EQ(0, items("itemType IN (9, 36)"));
    EXPECT_EQ(1, items("itemType = 23"));

    // With deletes refused, clearing fails and the type 23 row stays.
    refuse("JMMisc", "DELETE");
    EXPECT_FALSE(db.setIndexingFailureFlag(1, false, nullptr, kLocalZorbit));
    EXPECT_EQ(1, items("itemType = 23"));
}

// Subscribers are type 29 items. The reader appends those of the given job from any zorbit,
// highest attribute first; cleanup removes them in every zorbit.
TEST_P(MiscItemOperations, SubscribersComeHighestAttributeFirstAndGoTogether)
{
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 29, 1, 11, "one", nullptr, kLocalZorbit));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 29, 3, 33, nullptr, nullptr, 5));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 29, 2, 22, "two", nullptr, kLocalZorbit));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(3, 29, 9, 99, "other job", nullptr, kLocalZorbit));

    // The list starts with one entry to show that reading appends to it rather than replacing it.
    std::list<JMJobCompletionSubscribers> list(1);
    list.front().data = "kept";
    EXPECT_TRUE(db.getJobCompletionSubscriberList(1, list));
    ASSERT_EQ(4u, list.size());
    auto it = list.begin();
    EXPECT_EQ("kept", it->data);
    ++it;
    EXPECT_EQ(3, it->attribute);
    EXPECT_EQ(33, it->intData);
    EXPECT_EQ("", it->data) << "any zorbit; no text reads empty";
    ++it;
    EXPECT_EQ(2, it->attribute);
    EXPECT_EQ("two", it->data);
    ++it;
    EXPECT_EQ(1, it->attribute);

    // Job 1's subscribers in zorbits 2 and 5 are gone and job 3's remains. Repeating the cleanup
    // with nothing left still succeeds.
    EXPECT_TRUE(db.cleanupSubsciberList(1));
    EXPECT_EQ(1, items("itemType = 29"));
    EXPECT_TRUE(db.cleanupSubsciberList(1));
    list.clear();
    EXPECT_TRUE(db.getJobCompletionSubscriberList(1, list));
    EXPECT_TRUE(list.empty());
}

TEST_P(MiscItemOperations, SubscriberFailuresAreLoggedWithoutAJob)
{
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 29, 1, 11, "one", nullptr, kLocalZorbit));
    refuse("JMMisc", "DELETE");
    EvLogCapture capture;
    EXPECT_FALSE(db.cleanupSubsciberList(1));
    // refuse() names its trigger refuse_<action>_<table>, which this drop relies on.
    exec("DROP TRIGGER refuse_DELETE_JMMisc");
    exec("DROP TABLE JMMisc");
    std::list<JMJobCompletionSubscribers> list;
    EXPECT_FALSE(db.getJobCompletionSubscriberList(1, list));
    ASSERT_EQ(2u, capture.size());
    EXPECT_EQ("Database error encountered when deleting from table [JMMisc], Error = [The statement conflicted with a "
              "constraint: injected failure].",
              capture.texts()[0]);
    EXPECT_EQ(lineOf("Database error encountered when opening table [JMMisc], Error = [%s].",
                     DBtable::getErrorStr(DB_STATEMENT).c_str()),
              capture.texts()[1]);
    // Both failure lines carry job id 0 even though a job id was passed.
    EXPECT_EQ(0, capture.records()[0].jobId);
    EXPECT_EQ(0, capture.records()[1].jobId);
}

}  // namespace
