// The per-job option store: writes, replace, the four reads and the delete.
#include "support/JobOptionsSupport.h"

#include <cstring>

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

class OptionStore : public JobOptionsTest {};
DB_MODES(OptionStore);

// Names are kept to at most 64 characters. name64 is stored whole. name65 is 64 'm' followed by
// 'X', so its row comes back as exactly 64 'm' with the 'X' dropped. rowsOf(2, 0) lists each row's
// name and text in insertion order.
TEST_P(OptionStore, NamesAreCutTo64CharactersAndEmptyNamesRefused)
{
    const std::string name64(64, 'n'), name65 = std::string(64, 'm') + "X";
    EXPECT_TRUE(db.insertJobOptions(2, kJob, 0, name64.c_str(), 0, "a", false));
    EXPECT_TRUE(db.insertJobOptions(2, kJob, 0, name65.c_str(), 0, "b", false));
    EXPECT_EQ((Rows{{name64, "a"}, {std::string(64, 'm'), "b"}}), rowsOf(2, 0));

    EvLogCapture log;
    // This row is seeded so the two refused replace calls below can be shown to have deleted
    // nothing. An empty or null name answers false before the replace's delete runs, and the
    // refusal writes no log line.
    EXPECT_TRUE(db.insertJobOptions(2, kJob, 24, "Current Activity", 0, "x", false));
    EXPECT_FALSE(db.insertJobOptions(2, kJob, 24, "", 0, "y", true));
    EXPECT_FALSE(db.insertJobOptions(2, kJob, 24, nullptr, 0, "y", true));
    EXPECT_EQ((Rows{{"Current Activity", "x"}}), rowsOf(2, 24));  // replace was not run either
    EXPECT_TRUE(log.empty());
}

// With the last argument true, every row of attribute 48 for this job and zorbit is deleted before
// the insert, whatever its name. Rows of other attributes, such as the one under 46, are kept.
TEST_P(OptionStore, ReplaceRemovesEveryRowOfTheAttributeWhateverItsName)
{
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 48, "CachedStoragePolicyFor:4:1:0", 7, nullptr, false));
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 48, "CachedStoragePolicyFor:4:2:0", 8, nullptr, false));
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 46, "MediaAgent For Restore Job", 0, "5", false));
    EXPECT_TRUE(db.insertJobOptions(2, kJob, 48, "CachedStoragePolicyFor:4:4:0", 9, nullptr, true));
    // rowsOf shows a NULL text as "<null>". The integers 7, 8 and 9 are not part of what rowsOf
    // returns.
    EXPECT_EQ((Rows{{"CachedStoragePolicyFor:4:4:0", "<null>"}}), rowsOf(2, 48));
    EXPECT_EQ(1u, rowsOf(2, 46).size());

    // Without replace a second row of the same name is added.
    EXPECT_TRUE(db.insertJobOptions(2, kJob, 48, "CachedStoragePolicyFor:4:4:0", 10, nullptr, false));
    EXPECT_EQ(2u, rowsOf(2, 48).size());
}

// Two rows share attribute 36. The single-row read returns the first one inserted (1234, "first"),
// not the latest one.
TEST_P(OptionStore, SingleRowReadsTheFirstRowAndBoundsTheText)
{
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 36, "RAC Active Control Node", 1234, "first", false));
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 36, "RAC Active Control Node", 99, "second", false));

    long long value = -1;
    char text[1024] = "untouched";
    EXPECT_TRUE(db.getJobOptions(2, kJob, 36, &value, text));
    EXPECT_EQ(1234, value);
    EXPECT_STREQ("first", text);

    // Zorbit 0 reads the local zorbit.
    value = -1;
    // The rows were written under zorbit 2, and a zorbit-0 read still finds them, so 2 is the
    // local zorbit here. A null text pointer is accepted, and only the integer is written.
    EXPECT_TRUE(db.getJobOptions(0, kJob, 36, &value, nullptr));
    EXPECT_EQ(1234, value);

    // A text longer than the buffer is cut to it, never past it.
    const std::string longText(3000, 'q');
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 61, "user", 0, longText.c_str(), true));
    // The buffer is 1040 bytes of '#'. The default bound is 1024, so 1023 'q' plus the terminator
    // occupy bytes 0 to 1023. Byte 1024 must still be '#', which proves nothing was written past
    // the bound.
    std::vector<char> buffer(1024 + 16, '#');
    EXPECT_TRUE(db.getJobOptions(2, kJob, 61, static_cast<long long*>(nullptr), buffer.data()));
    EXPECT_EQ(std::string(1023, 'q'), std::string(buffer.data()));
    EXPECT_EQ('#', buffer[1024]);
    char small[8];
    // The trailing size argument replaces the default bound. With 8 bytes, the result is 7 'q' and
    // the terminator.
    EXPECT_TRUE(db.getJobOptions(2, kJob, 61, static_cast<long long*>(nullptr), small, nullptr, sizeof small));
    EXPECT_STREQ("qqqqqqq", small);
}

// The two rows under attribute 7 differ only in their text. Row 501 has a NULL text and row 502
// has an empty string, which lets each read variant show how it treats NULL.
TEST_P(OptionStore, MissingRowsAndNullTextsPerRead)
{
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 7, "Selected Media", 501, nullptr, false));
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 7, "Selected Media", 502, "", false));

    // Signed single row: a NULL text leaves the buffer; a missing row leaves the out.
    long long value = 0;
    char text[1024] = "keep";
    // The first row (501) has a NULL text. The call answers true but leaves the buffer holding
    // "keep".
    EXPECT_TRUE(db.getJobOptions(2, kJob, 7, &value, text));
    EXPECT_STREQ("keep", text);
    value = 77;
    // Attribute 9 has no row, so the signed variant answers false and leaves value at 77.
    EXPECT_FALSE(db.getJobOptions(2, kJob, 9, &value, text));
    EXPECT_EQ(77, value);

    // Unsigned single row: 0 on a miss.
    unsigned long uvalue = 77;
    // Unlike the signed variant, the unsigned variant writes 0 to its out-parameter on a miss.
    EXPECT_FALSE(db.getJobOptions(2, kJob, 9, &uvalue, nullptr));
    EXPECT_EQ(0u, uvalue);
    EXPECT_TRUE(db.getJobOptions(2, kJob, 7, &uvalue, nullptr));
    EXPECT_EQ(501u, uvalue);

    // By id: NULL reads as "", both vectors stay of one length.
    std::vector<unsigned long> ints;
    std::vector<std::string> texts;
    // The 7ul argument selects the by-id overload. Here a NULL text is read as "", so ints and
    // texts have the same length and can be paired by index.
    EXPECT_TRUE(db.getJobOptions(2, kJob, 7ul, &ints, &texts));
    EXPECT_EQ((std::vector<unsigned long>{501, 502}), ints);
    EXPECT_EQ((std::vector<std::string>{"", ""}), texts);

    // By name: a NULL text adds no text.
    ints.clear();
    texts.clear();
    // The by-name overload skips NULL texts. Two integers come back with only one text, so the
    // vectors cannot be paired by index.
    EXPECT_TRUE(db.getJobOptions(2, kJob, "Selected Media", &ints, &texts));
    EXPECT_EQ((std::vector<unsigned long>{501, 502}), ints);
    EXPECT_EQ((std::vector<std::string>{""}), texts);

    // An attribute or name the job does not have: true, nothing appended.
    ints.clear();
    texts.clear();
    // A miss answers true and appends nothing, and a null texts pointer is accepted.
    EXPECT_TRUE(db.getJobOptions(2, kJob, 9ul, &ints, &texts));
    EXPECT_TRUE(db.getJobOptions(2, kJob, "Failed Media", &ints, nullptr));
    EXPECT_TRUE(ints.empty());
    EXPECT_TRUE(texts.empty());
}

// The name holds a quote and query-like text. Looking it up returns only its own row ("h") and not
// "p", so the whole string is matched as a name and does not change the query.
TEST_P(OptionStore, NamesWithQuotesAreDataNotStatement)
{
    const char* hostile = "x' OR 1=1 --";
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 0, "plain", 0, "p", false));
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 0, hostile, 0, "h", false));
    std::vector<std::string> texts;
    EXPECT_TRUE(db.getJobOptions(2, kJob, hostile, nullptr, &texts));
    EXPECT_EQ((std::vector<std::string>{"h"}), texts);
}

TEST_P(OptionStore, DeleteTakesTheAttributeOfThatZorbitOnly)
{
    // Attribute 53 gets two rows on zorbit 2 and one on zorbit 0. Attribute 56 is there to show
    // that a delete is limited to its attribute.
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 53, "child", 0, "100", false));
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 53, "child", 0, "101", false));
    ASSERT_TRUE(db.insertJobOptions(0, kJob, 53, "child", 0, "102", false));
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 56, "skip", 1, nullptr, false));

    EXPECT_TRUE(db.deleteJobOptions(2, kJob, 53));
    EXPECT_TRUE(rowsOf(2, 53).empty());
    EXPECT_EQ(1u, rowsOf(2, 56).size());
    // Zorbit 0 is not replaced on delete: the zorbit-0 row is still there, then goes.
    EXPECT_EQ(1u, rowsOf(0, 53).size());
    EXPECT_TRUE(db.deleteJobOptions(0, kJob, 53));
    EXPECT_TRUE(rowsOf(0, 53).empty());
    // Nothing to delete is no error.
    EXPECT_TRUE(db.deleteJobOptions(2, kJob, 53));
}

// A row is put in directly so that the replace below has something to delete. Once INSERT and
// DELETE on the table are refused, the replace still tries the insert after the delete fails. It
// logs three lines in order: the delete procedure's error, the note in insertJobOptions, then the
// insert error [103].
TEST_P(OptionStore, DatabaseErrorsAreLoggedAndAnswerFalse)
{
    exec("INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValueInt) "
         "VALUES (41, 2, 24, 'Current Activity', 0)");
    refuse("JMJobOptions", "INSERT");
    refuse("JMJobOptions", "DELETE");
    EvLogCapture log;
    EXPECT_FALSE(db.insertJobOptions(2, kJob, 24, "Current Activity", 0, "now", true));
    const std::vector<std::string> lines = log.texts();
    ASSERT_EQ(3u, lines.size());
    EXPECT_THAT(lines[0], ::testing::StartsWith("KMManageDBForJM::deleteJobOptions(), Stored procedure "
                                                "[JMDeleteJMJobOptions] failed, Error ["));
    EXPECT_EQ("KMManageDBForJM::insertJobOptions(), Failed to delete existing job option.", lines[1]);
    EXPECT_THAT(lines[2], ::testing::StartsWith("KMManageDBForJM::insertJobOptions(), Failed to insert a database row "
                                                "in table [JMJobOptions], Error [103], ["));
    // A delete on its own also answers false when DELETE is refused.
    EXPECT_FALSE(db.deleteJobOptions(2, kJob, 24));
}

TEST_P(OptionStore, ReadErrorsAreLoggedAndAnswerFalse)
{
    // With the table gone, both reads answer false. The signed single-row read keeps value at 5,
    // and each variant logs one line naming its own query path.
    exec("DROP TABLE JMJobOptions");
    EvLogCapture log;
    long long value = 5;
    EXPECT_FALSE(db.getJobOptions(2, kJob, 24, &value, nullptr));
    EXPECT_EQ(5, value);
    std::vector<unsigned long> ints;
    EXPECT_FALSE(db.getJobOptions(2, kJob, 24ul, &ints, nullptr));
    const std::vector<std::string> lines = log.texts();
    ASSERT_EQ(2u, lines.size());
    EXPECT_THAT(lines[0], ::testing::StartsWith("KMManageDBForJM::getJobOptions(), Failed in getOneRow call in table "
                                                "[JMJobOptions], Error ["));
    EXPECT_THAT(lines[1], ::testing::StartsWith("KMManageDBForJM::getJobOptions(), Failed in multiple rows from table "
                                                "[JMJobOptions], Error ["));
}

}  // namespace
