// A kept count answers what SELECT COUNT(*) would on the same connection at
// that moment: decided in the snapshot it is summed in, for the table the
// connection sees, and right from the moment the database opens, also when
// another program left the counts wrong and another process holds the
// writer lock.
#include "KeptCountsSupport.h"
#include "ChildProcess.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {
namespace kept_counts_moments {

using namespace kept_counts;

class KeptCountsMoments : public KeptCountsTest {};

// Another program drops a keeping trigger and multiplies the kept counts by
// ten in one transaction, then puts both back in another, again and again,
// while this thread counts: every count is the rows'.
TEST_F(KeptCountsMoments, ACountIsDecidedInTheSnapshotItIsSummedIn)
{
    const std::string trigger = deleteTriggerSql();
    ASSERT_EQ(0u, trigger.find("CREATE TRIGGER")) << trigger;
    const long long rows = plainCount("JMJobInfo", kActive);
    ASSERT_EQ(rows, layerCount("JMJobInfo", kActive));
    constexpr int kCycles = 200;
    const std::vector<std::string> changes = {
        "BEGIN IMMEDIATE; DROP TRIGGER kmdb_count_JMJobInfo_delete; UPDATE kmdb_count_JMJobInfo SET n = n * 10; COMMIT",
        "BEGIN IMMEDIATE; " + trigger + "; UPDATE kmdb_count_JMJobInfo SET n = n / 10; COMMIT"};
    int wrong = 0;
    long long seen = rows;
    const CountedBeside run = countBesideChanges(m_folder, changes, kCycles, [&](int) {
        const long long n = layerCount("JMJobInfo", kActive);
        if (n != rows) {
            ++wrong;
            seen = n;
        }
    });
    ASSERT_EQ("", run.failure);
    EXPECT_EQ(0, wrong) << "of " << run.counts << " counts, one answered " << seen << " for " << rows << " rows";
    EXPECT_EQ("", stray());
}

// The same, at a chosen moment: the change commits after the count's
// statement is prepared (the cursor opened) and before it runs (the first
// fetch). The count is the rows' as the statement runs.
TEST_F(KeptCountsMoments, AChangeCommittedBetweenPreparingAndRunningACountIsSeenByIt)
{
    const std::string trigger = deleteTriggerSql();
    const long long rows = plainCount("JMJobInfo", kActive);
    const struct {
        const char* what;
        std::string change;
        long long count;
    } changes[] = {
        {"a keeping trigger dropped, the counts made ten times the rows",
         "DROP TRIGGER kmdb_count_JMJobInfo_delete; UPDATE kmdb_count_JMJobInfo SET n = n * 10", rows},
        {"the trigger back, the counts right again", trigger + "; UPDATE kmdb_count_JMJobInfo SET n = n / 10", rows},
        {"a job added (kept by the triggers)",
         "INSERT INTO JMJobStats (jobId, zorbitId) VALUES (30, 2); "
         "INSERT INTO JMJobInfo (jobId, zorbitId, opType, state) VALUES (30, 2, 4, 1)",
         rows + 1},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        JMGetRowCount count(nullptr);
        count.setValues("JMJobInfo", kActive);
        ASSERT_EQ(0, count.openCursor());
        ASSERT_EQ("", plainWrite(m_folder, "BEGIN IMMEDIATE; " + c.change + "; COMMIT"));
        ASSERT_EQ(0, count.fetchCursor());
        EXPECT_EQ(c.count, count.getDataPtr()->rowCount);
        count.closeCursor();
        EXPECT_EQ(c.count, layerCount("JMJobInfo", kActive));
    }
}

// Names resolve as the connection resolves them: a temporary table or view
// hides main's, whether of the counted name or of the layer's own tables.
TEST_F(KeptCountsMoments, ATemporaryObjectOfACountedNameIsCountedAsTheConnectionSeesIt)
{
    const long long rows = plainCount("JMJobInfo", kActive);
    ASSERT_GT(rows, 0);
    const struct {
        const char* what;
        const char* create;
        const char* drop;
        long long count;
    } cases[] = {
        {"a temporary view of the counted name", "CREATE TEMP VIEW JMJobInfo AS SELECT * FROM main.JMJobInfo WHERE 0",
         "DROP VIEW temp.JMJobInfo", 0},
        {"a temporary table of the counted name",
         "CREATE TEMP TABLE JMJobInfo AS SELECT * FROM main.JMJobInfo UNION ALL SELECT * FROM main.JMJobInfo",
         "DROP TABLE temp.JMJobInfo", 2 * rows},
        {"a temporary table of the kept counts' name",
         "CREATE TEMP TABLE kmdb_count_JMJobInfo AS SELECT zorbitId, state, opType, n * 10 AS n "
         "FROM main.kmdb_count_JMJobInfo",
         "DROP TABLE temp.kmdb_count_JMJobInfo", rows},
        {"a temporary list of keeping triggers", "CREATE TEMP TABLE kmdb_kept_by AS SELECT * FROM main.kmdb_kept_by WHERE 0",
         "DROP TABLE temp.kmdb_kept_by", rows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec(c.create);
        EXPECT_EQ(c.count, layerCount("JMJobInfo", kActive));
        exec(c.drop);
        EXPECT_EQ(rows, layerCount("JMJobInfo", kActive));
    }
    exec("UPDATE kmdb_count_JMJobInfo SET n = n * 10");
    EXPECT_EQ(rows * 10, layerCount("JMJobInfo", kActive)) << "summed again once nothing hides them";
}

// Counts another program left wrong, and another process holding the writer
// lock: the database opens at once and answers from the rows; the next
// writer once the lock is free counts them afresh, and they are summed again.
TEST_F(KeptCountsMoments, OpeningWithCountsLeftWrongWaitsForNoOtherProcess)
{
    kmdb::closeDatabase();
    ASSERT_EQ("", plainWrite(m_folder, "UPDATE kmdb_count_JMJobInfo SET n = n + 1; "
                                       "UPDATE kmdb_count_RunningBackups SET n = n + 2"));
    ASSERT_NE("", stray());
    Child holder = spawnChild({"lockfile", m_folder});
    ASSERT_GT(holder.pid, 0);
    ASSERT_EQ("locked", holder.readLine());
    kmdb::DatabaseOptions options;
    options.folder = m_folder;
    options.writerTimeoutMs = 60000; // a wait for the holder would be the test's timeout
    ASSERT_EQ(0, kmdb::openDatabase(options)) << DBtable::getErrorStr(0);
    expectTotalsAsCounted("opened while another process holds the writer lock");
    EXPECT_NE("", stray()) << "nothing was written while the lock was the holder's";
    EXPECT_EQ(0, holder.wait()) << "held to the end";
    expectCountedAfreshAfterTheNextWrite();
}

} // namespace kept_counts_moments
} // namespace
