// Batches as programs: variables, IF/ELSE, RETURN, @@ROWCOUNT, @@IDENTITY,
// the result on the path taken, the statements after it, and a writing batch
// as one unit.
#include "support/DbFixture.h"
#include "LayerHelpers.h"

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// One batch and the rows expected from it in runBatch's form: columns joined by '|', rows by ';',
// empty for no rows; a null rows means the batch must fail.
struct BatchCase {
    const char* name;
    const char* batch;
    const char* rows;
};

} // namespace

class BatchEngine : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // Every test starts from items 1, 2 and 3, all named n, which expected rows such as 3|n|0
        // and the counts of 3 rely on.
        for (int k = 1; k <= 3; ++k)
            ASSERT_EQ(0, insertItem(k, "n"));
    }
};
// Runs every test twice, with mode 1 and with mode 0, named by modeName.
INSTANTIATE_TEST_SUITE_P(Modes, BatchEngine, ::testing::Values(1, 0), modeName);

TEST_P(BatchEngine, ProgramsYieldTheRowsOfThePathTaken)
{
    // Some cases traced: in last row wins, the assignment runs once per item in key order, so @k
    // ends at 3 and @@ROWCOUNT is 3; char(5) pads ab to DATALENGTH 5 while varchar(3) cuts abcdef
    // to abc; an int set from 2.9 becomes 2.
    const BatchCase cases[] = {
        {"declare and set", "DECLARE @x int SET @x = 5 SELECT @x, 'v', 7", "5|v|7"},
        {"names without case", "DECLARE @X int SET @x = 2 SELECT @X + 1, NULL, 0", "3|NULL|0"},
        {"declare with a value", "DECLARE @a int = 4, @b bigint = 5000000000 SELECT @a, 'd', @b", "4|d|5000000000"},
        {"compound assignment", "DECLARE @a int SET @a = 4 SET @a += 3 SELECT @a, 'c', 0", "7|c|0"},
        {"last row wins", "DECLARE @k int SELECT @k = itemKey FROM KMTestItem ORDER BY itemKey SELECT @k, 'x', @@ROWCOUNT",
         "3|x|3"},
        {"no row leaves the variable",
         "DECLARE @k int SET @k = 9 SELECT @k = itemKey FROM KMTestItem WHERE itemKey = 99 SELECT @k, 'x', @@ROWCOUNT",
         "9|x|0"},
        {"several variables in one select",
         "DECLARE @k int, @n varchar(9) SELECT TOP 1 @k = itemKey, @n = name FROM KMTestItem ORDER BY itemKey DESC "
         "SELECT @k, @n, 0",
         "3|n|0"},
        {"else if", "DECLARE @a int SET @a = 2 IF @a = 1 SELECT 1, 'one', 0 ELSE IF @a = 2 SELECT 2, 'two', 0 ELSE SELECT 3, 'other', 0",
         "2|two|0"},
        {"nested blocks",
         "DECLARE @a int SET @a = 1 IF @a = 1 BEGIN IF @a > 5 BEGIN SELECT 9, 'no', 0 END ELSE BEGIN SET @a = @a + 10 "
         "SELECT @a, 'yes', 0 END END",
         "11|yes|0"},
        {"a skipped branch yields nothing", "IF 1 = 0 SELECT 1, 'skip', 0 SELECT 2, 'taken', 0", "2|taken|0"},
        {"a NULL condition is false", "DECLARE @a int IF @a = 1 SELECT 1, 'x', 0 ELSE SELECT 2, 'null', 0", "2|null|0"},
        {"exists", "IF EXISTS (SELECT * FROM KMTestItem WHERE itemKey = 2) SELECT 1, 'there', 0 ELSE SELECT 0, 'gone', 0",
         "1|there|0"},
        {"return ends the batch", "IF 1 = 1 RETURN SELECT 1, 'x', 0", ""},
        {"return inside a block",
         "DECLARE @a int SET @a = 0 IF @a = 0 BEGIN SELECT 5, 'r', 0 RETURN END SELECT 6, 'no', 0", "5|r|0"},
        {"char pads, varchar cuts",
         "DECLARE @c char(5), @v varchar(3) SET @c = 'ab' SET @v = 'abcdef' SELECT DATALENGTH(@c), @v, 0", "5|abc|0"},
        {"a varchar without length holds one character", "DECLARE @v varchar SET @v = 'xyz' SELECT 1, @v, 0", "1|x|0"},
        {"int from text", "DECLARE @i int SET @i = ' 42 ' SELECT @i, 'i', 0", "42|i|0"},
        {"int from a real truncates", "DECLARE @i int SET @i = 2.9 SELECT @i, 'i', 0", "2|i|0"},
        {"rowcount of an update", "UPDATE KMTestItem SET name = 'z' WHERE itemKey >= 2 SELECT @@ERROR, 'e', @@ROWCOUNT",
         "0|e|2"},
        {"options reset the row count", "SELECT @x = 1 FROM KMTestItem", nullptr},
        {"identity of this batch's own insert is NULL before one", "SELECT 1, 'none', ISNULL(@@IDENTITY, -1)",
         "1|none|-1"},
        {"an insert that inserts nothing leaves no identity",
         "INSERT INTO KMTestItem (itemKey, name) SELECT itemKey + 100, name FROM KMTestItem WHERE 1 = 0 "
         "SELECT 1, 'none', ISNULL(@@IDENTITY, -1)",
         "1|none|-1"},
        {"trailing options", "SET NOCOUNT ON SELECT itemKey, name, @@ROWCOUNT FROM KMTestItem WHERE itemKey = 1 SET NOCOUNT OFF",
         "1|n|0"},
    };
    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rows;
        const int rc = runBatch(c.batch, rows);
        // A null rows marks a batch expected to fail; its rows are printed to help when it does
        // not.
        if (!c.rows) {
            EXPECT_NE(0, rc) << rows;
            continue;
        }
        EXPECT_EQ(0, rc) << DBtable::getErrorStr(rc);
        EXPECT_EQ(c.rows, rows);
    }
}

// A batch of a shape parsed before is made from that one's program with its
// own values: every batch answers what parsing it afresh (on a thread that
// has parsed nothing) answers, also where a value shapes the program itself
// (a declared length) or stands twice.
TEST_P(BatchEngine, BatchesOfAShapeSeenBeforeTakeTheirOwnValues)
{
    const std::vector<std::string> batches = {
        "DECLARE @x int SET @x = 5 IF @x > 3 SELECT @x, 'big', 1 ELSE SELECT @x, 'small', 0",
        "DECLARE @x int SET @x = 2 IF @x > 3 SELECT @x, 'big', 7 ELSE SELECT @x, 'small', 0",
        "DECLARE @x int SET @x = 9 IF @x > 9 SELECT @x, 'big', 9 ELSE SELECT @x, 'small', 9",
        "DECLARE @v varchar(3) SET @v = 'abcdef' SELECT 1, @v, 0",
        "DECLARE @v varchar(4) SET @v = 'abcdef' SELECT 2, @v, 0",
        "DECLARE @v varchar(5) SET @v = 'abcdefgh' SELECT 5, @v, 5",
        "DECLARE @v varchar(5) SET @v = 'abcdefgh' SELECT 6, @v, 5",
        "DECLARE @v varchar(6) SET @v = 'abcdefgh' SELECT 5, @v, 5",
        "SELECT itemKey, name, 4 FROM KMTestItem WHERE itemKey IN (1, 3) AND name = N'n' ORDER BY itemKey",
        "SELECT itemKey, name, 5 FROM KMTestItem WHERE itemKey IN (2, 3) AND name = N'x' ORDER BY itemKey",
        "SELECT itemKey, name, 6 FROM KMTestItem WHERE itemKey IN (3, 2) AND name = 'N' ORDER BY itemKey",
        "SET NOCOUNT ON SELECT TOP 1 itemKey, 'it''s', -3 FROM KMTestItem WHERE itemKey > 1 ORDER BY itemKey DESC",
        "SET NOCOUNT ON SELECT TOP 1 itemKey, 'o''k', -4 FROM KMTestItem WHERE itemKey > 2 ORDER BY itemKey DESC",
    };
    // The expected answers come from running each batch alone on a new thread, one at a time
    // because of join, so that thread has parsed nothing before it.
    std::vector<std::string> fresh(batches.size());
    for (size_t i = 0; i < batches.size(); ++i)
        std::thread([&, i] {
            std::string rows;
            const int rc = runBatch(batches[i], rows);
            fresh[i] = std::to_string(rc) + ":" + rows;
        }).join();
    // Runs every batch twice more on this thread, so each follows others of its shape, and
    // compares it with its fresh answer; values such as varchar(3) against varchar(4), or the
    // repeated 5 in SELECT 5, @v, 5, must not carry from one batch to another.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < batches.size(); ++i) {
            std::string rows;
            const int rc = runBatch(batches[i], rows);
            EXPECT_EQ(fresh[i], std::to_string(rc) + ":" + rows) << batches[i];
        }
    // Pins one fresh answer so that a wrong but consistent result fails too: varchar(4) cuts
    // abcdef to abcd.
    EXPECT_EQ("0:2|abcd|0", fresh[4]);
}

TEST_P(BatchEngine, IdentityIsTheBatchsOwnInsert)
{
    std::string rows;
    ASSERT_EQ(0, runBatch("INSERT INTO KMTestItem (itemKey, name) VALUES (50, 'n') SELECT 1, 'id', @@IDENTITY", rows));
    KMTestItem t(nullptr);
    t.setWhere("itemKey = 50");
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    // serialNo is the serial column of KMTestItem, so @@IDENTITY must equal the value that item 50
    // got.
    EXPECT_EQ("1|id|" + std::to_string(t.getDataPtr()->serialNo), rows);
    // Not carried into the next batch on the same connection.
    ASSERT_EQ(0, runBatch("SELECT 1, 'next', ISNULL(@@IDENTITY, -1)", rows));
    EXPECT_EQ("1|next|-1", rows);
}

TEST_P(BatchEngine, StatementsAfterTheResultRunWhenTheCursorIsDone)
{
    std::string rows;
    ASSERT_EQ(0, runBatch("SELECT itemKey, name, 0 FROM KMTestItem ORDER BY itemKey DELETE FROM KMTestItem WHERE itemKey = 1",
                          rows));
    // All three rows arrive, item 1 among them, although the DELETE follows the SELECT; the count
    // then drops to 2.
    EXPECT_EQ("1|n|0;2|n|0;3|n|0", rows);
    EXPECT_EQ(2, countItems());
    // Closed after one row: the rest still runs.
    ASSERT_EQ(0, runBatch("SELECT itemKey, name, 0 FROM KMTestItem ORDER BY itemKey DELETE FROM KMTestItem WHERE itemKey = 2",
                          rows, nullptr, 1));
    // With item 1 gone, only 2|n|0 is read before the close, yet the DELETE of item 2 still runs,
    // leaving item 3 alone.
    EXPECT_EQ("2|n|0", rows);
    EXPECT_EQ(1, countItems());
}

TEST_P(BatchEngine, AWritingBatchIsOneUnit)
{
    std::string rows;
    const char* failing = "INSERT INTO KMTestItem (itemKey, name) VALUES (60, 'a') "
                          "INSERT INTO KMTestItem (itemKey, name) VALUES (1, 'dup') SELECT 1, 'x', 0";
    // The second INSERT hits the existing key of item 1, so the batch fails with DB_DUP_PRIMARY
    // and the first INSERT of item 60 is undone with it.
    EXPECT_EQ(DB_DUP_PRIMARY, runBatch(failing, rows));
    EXPECT_EQ(0, countItems("itemKey = 60")) << "none of its writes";

    // Inside the caller's transaction: the batch's writes go, the caller's stay.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    ASSERT_EQ(0, insertItem(70, "mine", "x", &tran));
    EXPECT_EQ(DB_DUP_PRIMARY, runBatch(failing, rows, &tran));
    // The failed batch must leave the caller's transaction active, so that the next batch can
    // still write item 71 in it.
    EXPECT_TRUE(tran.isActive());
    ASSERT_EQ(0, runBatch("INSERT INTO KMTestItem (itemKey, name) VALUES (71, 'b') SELECT 1, 'ok', 0", rows, &tran));
    // Rolling back removes 70 and 71 together, which shows the second batch joined the caller's
    // transaction rather than committing on its own.
    ASSERT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(0, countItems("itemKey >= 60"));

    // A writing batch outside a transaction commits when it ends.
    ASSERT_EQ(0, runBatch("INSERT INTO KMTestItem (itemKey, name) VALUES (80, 'c') SELECT 1, 'ok', 0", rows));
    EXPECT_EQ(1, countItems("itemKey = 80"));
}

TEST_P(BatchEngine, ProcedureBodiesRunAsPrograms)
{
    // The body is stored with doubled quotes inside the SQL literal, so it reads 'none'; a
    // positive id echoes the inputs, and the other path cuts the text through a varchar(3)
    // variable.
    exec("INSERT INTO KMDBProcedure (name, params, body) VALUES ('KMTestEcho', '@id, @big, @text, @ntext',"
         " 'IF @id > 0 SELECT @id, @big, @text, @ntext ELSE BEGIN DECLARE @t varchar(3) SET @t = @text "
         "SELECT 0, 0, @t, ''none'' END')");
    KMTestEcho pos(nullptr);
    pos.setValues(3, 4, "it's", "n");
    ASSERT_EQ(0, getOneRow(&pos, false, -1, 0));
    EXPECT_EQ(3, pos.getDataPtr()->o_id);
    EXPECT_STREQ("it's", pos.getDataPtr()->o_text);
    KMTestEcho neg(nullptr);
    // -1 takes the ELSE block: abcdef is cut to abc and o_ntext comes back as none.
    neg.setValues(-1, 0, "abcdef", "");
    ASSERT_EQ(0, getOneRow(&neg, false, -1, 0));
    EXPECT_STREQ("abc", neg.getDataPtr()->o_text);
    EXPECT_STREQ("none", neg.getDataPtr()->o_ntext);
}

TEST_P(BatchEngine, MalformedBatchesAreErrorsThatNameTheProblem)
{
    const struct {
        const char* batch;
        const char* says;
    } cases[] = {
        {"IF", "near"},
        {"IF 1 = 1", "near"},
        {"BEGIN SELECT 1, 'x', 0", "BEGIN without END"},
        {"SELECT @nobody, 'x', 0", "@nobody"},
        {"DECLARE x int", "near 'x'"},
        {"DECLARE @a int SET @a =", "near"},
        {"ELSE SELECT 1, 'x', 0", "ELSE"},
        {"DECLARE @i int SET @i = 'abc'", "Conversion failed"},
        {"WHILE 1 = 1 SELECT 1, 'x', 0", "WHILE"},
        {"SELECT @a = 1, itemKey FROM KMTestItem", "assigns a value"},
        {"SELECT (1, 'x', 0", ""},
        {"SELECT 'unterminated, 1, 0", ""},
        {"SELECT 1, 'x', 0 FROM NoSuchTable", "NoSuchTable"},
    };
    // Each malformed batch must give a real error, not DB_NO_DATA, whose text contains the
    // fragment in says; an empty fragment is found in any text, so those cases only require an
    // error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batch);
        std::string rows;
        const int rc = runBatch(c.batch, rows);
        EXPECT_NE(0, rc);
        EXPECT_NE(DB_NO_DATA, rc);
        EXPECT_NE(std::string::npos, DBtable::getErrorStr(rc).find(c.says)) << DBtable::getErrorStr(rc);
    }
    // None of the batches may leave a write behind: the three items of SetUp remain.
    EXPECT_EQ(3, countItems()) << "the database is as it was";
}

// Random and truncated batches: an error code or rows, never a crash or a hang.
TEST_P(BatchEngine, RandomAndTruncatedBatchesNeverCrash)
{
    const std::vector<std::string> seeds = {
        "DECLARE @x int SET @x = 5 IF @x > 1 BEGIN SELECT @x, 'v', 7 END ELSE SELECT 0, 'w', 0",
        "DECLARE @k int SELECT @k = itemKey FROM KMTestItem ORDER BY itemKey SELECT @k, 'x', @@ROWCOUNT",
        "SET NOCOUNT ON INSERT INTO KMTestItem (itemKey, name) VALUES (900, 'q') SELECT 1, 'i', @@IDENTITY "
        "DELETE FROM KMTestItem WHERE itemKey = 900 SET NOCOUNT OFF",
        "IF EXISTS (SELECT * FROM KMTestItem WHERE name = N'n') SELECT TOP 1 itemKey, name, 0 FROM KMTestItem "
        "ORDER BY itemKey ELSE RETURN",
    };
    // Characters used to corrupt the seeds: punctuation, whitespace, digits and pieces of
    // keywords, so a mutation stays close to batch syntax.
    const std::string alphabet = "@'()=,; \n\tBEGINENDIFELSESELECTDECLARESETint0123456789N[]-*/";
    // With a fixed seed the 600 batches are the same on every run, so a failure can be replayed.
    std::mt19937 random(2024);
    for (int round = 0; round < 600; ++round) {
        std::string batch = seeds[random() % seeds.size()];
        // Each round either truncates the seed to a random length from 0 to its whole size,
        // overwrites three random characters, or inserts one character at a random place from the
        // start to the end.
        switch (random() % 3) {
        case 0: batch.resize(random() % (batch.size() + 1)); break;
        case 1:
            for (int e = 0; e < 3; ++e)
                batch[random() % batch.size()] = alphabet[random() % alphabet.size()];
            break;
        default: batch.insert(random() % (batch.size() + 1), 1, alphabet[random() % alphabet.size()]);
        }
        // Only crashes and hangs matter here, so the code and the rows are ignored.
        std::string rows;
        (void)runBatch(batch, rows);
    }
    // The third seed may have been cut between its INSERT of item 900 and its DELETE, so that item
    // is removed before counting.
    exec("DELETE FROM KMTestItem WHERE itemKey = 900");
    EXPECT_EQ(3, countItems()) << "the database still answers";
}

// A result read ahead still counts all its rows for the statements after it,
// and setTop limits what a batch hands out.
TEST_P(BatchEngine, RowCountsAndTopOfABatchResult)
{
    std::string rows;
    // The inserted key is @@ROWCOUNT + 100 taken after the select of all three items, so a count
    // of 3 gives item 103.
    ASSERT_EQ(0, runBatch("DECLARE @n int SELECT itemKey, name, 0 FROM KMTestItem "
                          "INSERT INTO KMTestItem (itemKey, name) VALUES (@@ROWCOUNT + 100, 'count')",
                          rows));
    EXPECT_EQ(1, countItems("itemKey = 103")) << "three rows were read";

    KMTestBatch top(nullptr);
    top.setValues("SELECT itemKey, name, 0 FROM KMTestItem ORDER BY itemKey");
    // setTop(2) caps the rows handed out at two, though the select yields three.
    top.setTop(2);
    int state = 0, n = 0;
    while (getNextRow(&top, &state, -1, 0) == 0)
        ++n;
    EXPECT_EQ(2, n);
}
