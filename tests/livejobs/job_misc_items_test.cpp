// Per-job miscellaneous items: the five generic operations on JMMisc.
#include "support/LiveJobsSupport.h"
#include "Db/Tbl/JMMisc.h"

namespace {

class MiscItems : public LiveJobsTest {
protected:
    // Master rows exist for jobs 1 and 3 under the default zorbit and for job 1 under zorbit 5.
    // Inserts for other jobs or zorbits fail.
    void SetUp() override
    {
        LiveJobsTest::SetUp();
        ASSERT_EQ(0, addMasterRow(1));
        ASSERT_EQ(0, addMasterRow(3));
        ASSERT_EQ(0, addMasterRow(1, 5));
    }
    int items(const std::string& condition = "1 = 1") { return countRows("JMMisc", condition); }
};
DB_MODES(MiscItems);

// With several items of one type, the first one inserted is returned. A null text is stored as
// NULL and reads back as the empty text.
TEST_P(MiscItems, TheOldestItemOfATypeIsRead)
{
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 16, 0, 500, nullptr, nullptr, kLocalZorbit));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 16, 0, 600, "later", nullptr, kLocalZorbit));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 25, 4, 7, "sidb", nullptr, kLocalZorbit));
    EXPECT_EQ(1, items("itemType = 16 AND data IS NULL")) << "no text is stored as none";

    int intData = -1;
    std::string data = "untouched";
    EXPECT_EQ(0, db.getOneRowFromJMMiscTable(1, 16, &intData, &data, nullptr, kLocalZorbit));
    EXPECT_EQ(500, intData);
    EXPECT_EQ("", data) << "a row without text reads as the empty text";
    // The job id is cut to 32 bits, so 2^32 + 1 finds job 1's item.
    EXPECT_EQ(0, db.getOneRowFromJMMiscTable((1LL << 32) + 1, 25, &intData, &data, nullptr, kLocalZorbit));
    EXPECT_EQ(7, intData);
    EXPECT_EQ("sidb", data);
    // Both outputs may be null when only presence matters; 0 means found.
    EXPECT_EQ(0, db.getOneRowFromJMMiscTable(1, 25, nullptr, nullptr, nullptr, kLocalZorbit));

    EvLogCapture capture;
    intData = -1;
    // Zorbit 5 has no such item, and zorbit 0 is not taken as the local zorbit here. Both calls
    // return DB_NO_DATA, leave the outputs alone and log nothing.
    EXPECT_EQ(DB_NO_DATA, db.getOneRowFromJMMiscTable(1, 16, &intData, &data, nullptr, 5));
    EXPECT_EQ(DB_NO_DATA, db.getOneRowFromJMMiscTable(1, 16, &intData, &data, nullptr, 0)) << "zorbit 0 is 0";
    EXPECT_EQ(-1, intData);
    EXPECT_EQ("sidb", data);
    EXPECT_TRUE(capture.empty());

    // In a caller's transaction the reader sees its uncommitted items.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // The item exists only in the transaction, so only a reader given &tran finds it, and after
    // the rollback it is gone.
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(3, 9, 0, 0, nullptr, &tran, kLocalZorbit));
    EXPECT_EQ(0, db.getOneRowFromJMMiscTable(3, 9, nullptr, nullptr, &tran, kLocalZorbit));
    EXPECT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(DB_NO_DATA, db.getOneRowFromJMMiscTable(3, 9, nullptr, nullptr, nullptr, kLocalZorbit));
}

// The type, attribute, intData and text each narrow the delete when non-zero or non-null; zero or
// null leaves that column out. Job and zorbit narrow every delete shown here.
TEST_P(MiscItems, DeletingNarrowsByEachGivenColumn)
{
    struct Item {
        int type, attribute, intData;
        const char* data;
    };
    const Item all[] = {{1, 0, 10, "a"}, {1, 0, 10, "b"}, {1, 0, 11, "a"}, {2, 3, 10, "a"}, {2, 4, 10, nullptr}};
    for (const Item& i : all)
        ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, i.type, i.attribute, i.intData, i.data, nullptr, kLocalZorbit));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(3, 1, 0, 10, "a", nullptr, kLocalZorbit));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 1, 0, 10, "a", nullptr, 5));

    // Only the row with type 1, intData 10 and text a goes, so seven rows become six.
    EXPECT_TRUE(db.deleteRowsFromJMMiscTable(1, 1, 0, 10, "a", nullptr, kLocalZorbit));
    EXPECT_EQ(6, items());
    // intData 0 is left out, so this removes the type 2 row with attribute 4 and keeps the one
    // with attribute 3.
    EXPECT_TRUE(db.deleteRowsFromJMMiscTable(1, 2, 4, 0, nullptr, nullptr, kLocalZorbit));
    EXPECT_EQ(5, items());
    EXPECT_TRUE(db.deleteRowsFromJMMiscTable(1, 1, 0, 10, "a", nullptr, kLocalZorbit)) << "none left is success";
    // All zeros remove the remaining three items of job 1 in the local zorbit. Job 3's row and
    // zorbit 5's row stay.
    EXPECT_TRUE(db.deleteRowsFromJMMiscTable(1, 0, 0, 0, nullptr, nullptr, kLocalZorbit));
    EXPECT_EQ(2, items()) << "every item of the job in that zorbit, no other";
    EXPECT_EQ(1, items("jobId = 3"));
    EXPECT_EQ(1, items("zorbitId = 5"));

    // With deletes refused, the call fails, logs the constraint error, and both rows remain.
    refuse("JMMisc", "DELETE");
    EvLogCapture capture;
    EXPECT_FALSE(db.deleteRowsFromJMMiscTable(3, 0, 0, 0, nullptr, nullptr, kLocalZorbit));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(lineOf("Failed to delete row from JMMisc table. Error [%s].", DBtable::getErrorStr(DB_CONSTRAINT).c_str()),
              capture.texts()[0]);
    EXPECT_EQ(2, items());
}

TEST_P(MiscItems, AFailedInsertIsLoggedWithTheItem)
{
    EvLogCapture capture;
    // Job 9 has no master row, so the insert fails with DB_CONSTRAINT. The log line lists the
    // item, showing the null text as empty.
    const int rc = db.insertOneRowInJMMiscTable(9, 4, 1, 2, nullptr, nullptr, kLocalZorbit);
    EXPECT_EQ(DB_CONSTRAINT, rc) << "an item hangs on its job's master row";
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(lineOf("Failed to insert a row in the JMMisc table. Error [%s]. Item type [%d], Attribute [%d], Int Data "
                     "[%d], Data [%s]",
                     DBtable::getErrorStr(rc).c_str(), 4, 1, 2, ""),
              capture.texts()[0]);
    EXPECT_EQ(0, items());
}

// Items match on job, zorbit and type, with type 0 matching every item of the job. Each match gets
// the new intData and text, and a null text is written as empty.
TEST_P(MiscItems, UpdatingSetsTheMatchingItemsOrAddsOneLocally)
{
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 22, 0, 5, "x", nullptr, kLocalZorbit));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 23, 0, 5, "y", nullptr, kLocalZorbit));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 22, 0, 5, "z", nullptr, 5));

    EXPECT_EQ(0, db.updateRowInJMMiscTable(1, 22, 0, 60, nullptr, nullptr, kLocalZorbit));
    EXPECT_EQ(1, items("itemType = 22 AND zorbitId = 2 AND intData = 60 AND data = ''")) << "null writes the empty text";
    EXPECT_EQ(0, db.updateRowInJMMiscTable(1, 0, 0, -1, "all", nullptr, kLocalZorbit));
    EXPECT_EQ(2, items("zorbitId = 2 AND intData = -1 AND data = 'all'")) << "type 0: every item of the job";
    EXPECT_EQ(1, items("zorbitId = 5 AND data = 'z'"));

    // Nothing matches in zorbit 5: the new item goes to the local zorbit, a
    // null text stays null there.
    EXPECT_EQ(0, db.updateRowInJMMiscTable(1, 35, 0, 0, nullptr, nullptr, 5));
    EXPECT_EQ(1, items("itemType = 35 AND zorbitId = 2 AND data IS NULL"));
    // Job 3 has no items, so type 0 matches nothing and a type 0 item is inserted with the given
    // values.
    EXPECT_EQ(0, db.updateRowInJMMiscTable(3, 0, 0, 4, "t", nullptr, kLocalZorbit));
    EXPECT_EQ(1, items("jobId = 3 AND itemType = 0 AND intData = 4 AND data = 't'"));
}

TEST_P(MiscItems, FailedUpdatesAndFallbackInsertsAreLogged)
{
    EvLogCapture capture;
    // For job 9 nothing matches and the fallback insert fails. The insert logs its own line, then
    // this method logs a second naming the insert.
    int rc = db.updateRowInJMMiscTable(9, 36, 0, 1, nullptr, nullptr, kLocalZorbit);
    EXPECT_EQ(DB_CONSTRAINT, rc);
    EXPECT_TRUE(logged(capture, lineOf("KMManageDBForJM::updateRowInJMMiscTable(), Failed to insert a database row in table "
                                       "[%s], Error [%d], [%s].",
                                       "JMMisc", rc, DBtable::getErrorStr(rc).c_str())));
    EXPECT_EQ(2u, capture.size()) << "the insert's own line, then this one";

    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 36, 0, 5, nullptr, nullptr, kLocalZorbit));
    // With updates refused, the matching row keeps intData 5 and one line is logged.
    refuse("JMMisc", "UPDATE");
    capture.clear();
    rc = db.updateRowInJMMiscTable(1, 36, 0, 1, nullptr, nullptr, kLocalZorbit);
    EXPECT_EQ(DB_CONSTRAINT, rc);
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(lineOf("KMManageDBForJM::updateRowInJMMiscTable(), Failed to update a database row in table [%s], Error "
                     "[%d], [%s].",
                     "JMMisc", rc, DBtable::getErrorStr(rc).c_str()),
              capture.texts()[0]);
    EXPECT_EQ(1, items("intData = 5"));
}

// An existence check needs type, intData and text to match exactly. A stored NULL counts as the
// empty text, and the empty text matches only a stored empty or NULL text.
TEST_P(MiscItems, ExistenceNeedsTypeNumberAndTextExactly)
{
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 13, 0, -1, "", nullptr, kLocalZorbit));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 37, 0, 8, nullptr, nullptr, kLocalZorbit));
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 1, 0, 8, "text", nullptr, kLocalZorbit));

    EXPECT_TRUE(db.isExistInJMMiscTable(1, 13, -1, "", nullptr, kLocalZorbit));
    EXPECT_FALSE(db.isExistInJMMiscTable(1, 13, 1, "", nullptr, kLocalZorbit));
    EXPECT_TRUE(db.isExistInJMMiscTable(1, 37, 8, "", nullptr, kLocalZorbit)) << "no text counts as the empty text";
    EXPECT_TRUE(db.isExistInJMMiscTable(1, 1, 8, "text", nullptr, kLocalZorbit));
    EXPECT_FALSE(db.isExistInJMMiscTable(1, 1, 8, "", nullptr, kLocalZorbit)) << "the empty text matches no text only";
    EXPECT_FALSE(db.isExistInJMMiscTable(1, 1, 8, "tex", nullptr, kLocalZorbit));
    EXPECT_FALSE(db.isExistInJMMiscTable(1, 1, 8, "text", nullptr, 5));

    // With the table gone, the existence check returns false and getOneRowFromJMMiscTable returns
    // DB_STATEMENT. Both log the same getOneRow line.
    exec("DROP TABLE JMMisc");
    EvLogCapture capture;
    EXPECT_FALSE(db.isExistInJMMiscTable(1, 1, 8, "text", nullptr, kLocalZorbit));
    EXPECT_EQ(DB_STATEMENT, db.getOneRowFromJMMiscTable(1, 1, nullptr, nullptr, nullptr, kLocalZorbit));
    ASSERT_EQ(2u, capture.size());
    const std::string line =
        lineOf("Failed to get one row from JMMisc table. Error [%s].", DBtable::getErrorStr(DB_STATEMENT).c_str());
    EXPECT_EQ(line, capture.texts()[0]);
    EXPECT_EQ(line, capture.texts()[1]);
}

}  // namespace
