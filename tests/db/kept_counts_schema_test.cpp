// A kept count beside another program's schema changes: its table, triggers
// or kmdb_kept_by rows gone between a count's statements, or the schema
// changed again and again while it counts, leave the count answering the
// rows, as SELECT COUNT(*) on that connection would; a count that cannot be
// counted reports why, as SELECT COUNT(*) would.
#include "ChildProcess.h"
#include "KeptCountsSupport.h"
#include "platform/db/Connection.h"
#include "platform/db/FaultSeam.h"

#include <sqlite3.h>
#include <strings.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace kept_counts_schema {

using namespace kept_counts;

// JMJobInfo's kept count dropped whole: its table, its triggers and the rows
// that list them.
const char kDropKept[] = "DROP TABLE kmdb_count_JMJobInfo; DROP TRIGGER kmdb_count_JMJobInfo_insert; "
                         "DROP TRIGGER kmdb_count_JMJobInfo_delete; DROP TRIGGER kmdb_count_JMJobInfo_update; "
                         "DELETE FROM kmdb_kept_by WHERE kept = 'kmdb_count_JMJobInfo'";

// A count through a batch that assigns it to a variable, as a number or
// minus the code.
int batchCount(const char* condition)
{
    std::string rows;
    const int rc = runBatch(std::string("DECLARE @n INT SELECT @n = COUNT(*) FROM JMJobInfo WHERE ") + condition +
                                " SELECT @n, 'n', 0",
                            rows);
    return rc != 0 ? -rc : std::stoi(rows);
}

// A change of the schema another program makes, and how it undoes it.
struct SchemaChange {
    const char* what;
    std::string make, undo;
};

class KeptCountsSchema : public KeptCountsTest {
protected:
    // JMJobInfo's kept count made again as the schema makes it, counted afresh.
    std::string keptMadeAgain() const
    {
        return plainRows(m_folder, "SELECT group_concat(sql, '; ') FROM (SELECT sql FROM sqlite_master WHERE name "
                                   "LIKE 'kmdb\\_count\\_JMJobInfo%' ESCAPE '\\' ORDER BY type <> 'table')") +
               "; INSERT INTO kmdb_kept_by (kept, trigger) SELECT 'kmdb_count_JMJobInfo', name FROM sqlite_master "
               "WHERE type = 'trigger' AND name LIKE 'kmdb\\_count\\_JMJobInfo\\_%' ESCAPE '\\'"
               "; INSERT INTO kmdb_count_JMJobInfo SELECT zorbitId, state, opType, COUNT(*) FROM JMJobInfo "
               "GROUP BY 1, 2, 3";
    }
    std::vector<SchemaChange> schemaChanges() const
    {
        return {{"a keeping trigger dropped", "DROP TRIGGER kmdb_count_JMJobInfo_delete", deleteTriggerSql()},
                {"the kept count dropped whole", kDropKept, keptMadeAgain()}};
    }
};

// The change commits after the count's statement is prepared (the cursor
// opened) and before it runs (the first fetch), or between two counts.
TEST_F(KeptCountsSchema, AKeptCountDroppedBetweenACountsStatementsLeavesItCountingTheRows)
{
    const struct {
        const char* what;
        const char* drop;
        const char* from;
        const char* condition;
    } drops[] = {
        {"the kept count dropped whole", kDropKept, "JMJobInfo", kActive},
        {"the kept table alone dropped", "DROP TABLE kmdb_count_JMJobInfo", "JMJobInfo", kActive},
        {"the backups' kept table dropped", "DROP TABLE kmdb_count_RunningBackups", "RunningBackups", kRunning},
        // kmdb_kept_by without its trigger column: the count cannot decide as it runs
        {"the list of keeping triggers made again unreadable",
         "DROP TABLE kmdb_kept_by; CREATE TABLE kmdb_kept_by (kept TEXT)", "JMJobInfo", kActive},
    };
    for (const bool betweenCounts : {false, true}) {
        for (const auto& d : drops) {
            SCOPED_TRACE(std::string(d.what) + (betweenCounts ? ", between two counts" : ", between open and fetch"));
            const long long rows = plainCount(d.from, d.condition);
            ASSERT_GT(rows, 0);
            JMGetRowCount count(nullptr);
            count.setValues(d.from, d.condition);
            if (betweenCounts) {
                ASSERT_EQ(0, getOneRow(&count, false, -1, 0));
                ASSERT_EQ(rows, count.getDataPtr()->rowCount);
                ASSERT_EQ("", plainWrite(m_folder, d.drop));
                const int rc = getOneRow(&count, false, -1, 0);
                EXPECT_EQ(0, rc) << DBtable::getErrorStr(rc);
            } else {
                ASSERT_EQ(0, count.openCursor());
                ASSERT_EQ("", plainWrite(m_folder, d.drop));
                const int rc = count.fetchCursor();
                EXPECT_EQ(0, rc) << DBtable::getErrorStr(rc);
                EXPECT_EQ(0, count.closeCursor());
            }
            EXPECT_EQ(rows, count.getDataPtr()->rowCount);
            EXPECT_EQ(rows, layerCount(d.from, d.condition)) << "the next count";
            openFresh();
            addJobs();
        }
    }
}

// A count that cannot be counted fails as SELECT COUNT(*) would, with its
// code: the counted table gone between open and fetch, or a read fault.
TEST_F(KeptCountsSchema, ACountThatCannotBeCountedReportsWhy)
{
    const struct {
        const char* what;
        std::string drop;
        int code;
        const char* why;
    } cases[] = {
        {"the counted table dropped", "DROP TABLE JMJobInfo", DB_STATEMENT, "no such table: JMJobInfo"},
        {"the counted table and its kept count dropped",
         "DROP TABLE JMJobInfo; DROP TABLE kmdb_count_JMJobInfo; "
         "DELETE FROM kmdb_kept_by WHERE kept = 'kmdb_count_JMJobInfo'",
         DB_STATEMENT, "no such table: JMJobInfo"},
        {"a read fault at the fetch", "", DB_STORAGE, "injected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        JMGetRowCount count(nullptr);
        count.setValues("JMJobInfo", kActive);
        ASSERT_EQ(0, count.openCursor());
        if (c.drop.empty())
            kmdb::injectFault(kmdb::FaultKind::Read, "JMGetRowCount", c.code);
        else
            ASSERT_EQ("", plainWrite(m_folder, c.drop));
        const int rc = count.fetchCursor();
        EXPECT_EQ(c.code, rc);
        EXPECT_NE(std::string::npos, DBtable::getErrorStr(rc).find(c.why)) << DBtable::getErrorStr(rc);
        count.closeCursor();
        kmdb::clearFaults();
        openFresh();
        addJobs();
    }
}

// Another program that changes the schema each time this thread's connection
// prepares a count of JMJobInfo (again, as SQLite does once the schema has
// changed): each change lands between the preparing and the run, so SQLite,
// left to itself, prepares again until it gives up.
class ChangeAsPrepared {
public:
    ChangeAsPrepared(const std::string& folder, const SchemaChange& change) : m_change(change)
    {
        int rc = 0;
        m_layer = kmdb::threadConnection(&rc);
        const std::string file = folder + "/main.db";
        if (m_layer && openAsOtherProgram(file.c_str(), &m_db, SQLITE_OPEN_READWRITE) == SQLITE_OK) {
            // A file of the test's own: its changes need not reach the disk.
            sqlite3_exec(m_db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
            kmdb::setAuthorizer(*m_layer, &ChangeAsPrepared::onPrepare, this);
        } else {
            failure = "open";
        }
    }
    ~ChangeAsPrepared()
    {
        if (m_layer)
            kmdb::setAuthorizer(*m_layer, nullptr, nullptr);
        sqlite3_close(m_db);
    }
    ChangeAsPrepared(const ChangeAsPrepared&) = delete;
    ChangeAsPrepared& operator=(const ChangeAsPrepared&) = delete;

    // Makes the change or undoes it, whichever is next.
    void change()
    {
        const std::string& sql = m_made % 2 ? m_change.undo : m_change.make;
        const std::string transaction = "BEGIN IMMEDIATE; " + sql + "; COMMIT";
        if (sqlite3_exec(m_db, transaction.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            failure = sqlite3_errmsg(m_db);
        ++m_made;
    }
    int made() const { return m_made; }
    std::string failure;

private:
    // The column every form of the count reads, once each time it is prepared.
    static int onPrepare(void* self, int action, const char* table, const char* column, const char*, const char*)
    {
        if (action == SQLITE_READ && table && column && strcasecmp(table, "JMJobInfo") == 0 &&
            strcasecmp(column, "zorbitId") == 0)
            static_cast<ChangeAsPrepared*>(self)->change();
        return SQLITE_OK;
    }

    const SchemaChange& m_change;
    std::shared_ptr<kmdb::Connection> m_layer;
    sqlite3* m_db = nullptr;
    int m_made = 0;
};

TEST_F(KeptCountsSchema, ACountOutlastsSchemaChangesAsFastAsItIsPreparedAgain)
{
    const long long rows = plainCount("JMJobInfo", kActive);
    constexpr int kCounts = 3;
    for (const SchemaChange& c : schemaChanges()) {
        for (const bool batch : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (batch ? ", a batch's count" : ", a cursor's count"));
            ASSERT_EQ(rows, batch ? batchCount(kActive) : layerCount("JMJobInfo", kActive));
            ChangeAsPrepared other(m_folder, c);
            for (int i = 0; i < kCounts; ++i) {
                other.change(); // the statement the count prepared last is out of date
                EXPECT_EQ(rows, batch ? batchCount(kActive) : layerCount("JMJobInfo", kActive)) << "count " << i;
            }
            EXPECT_EQ("", other.failure);
            EXPECT_GE(other.made(), 2 * kCounts) << "each count prepared its statement again";
            if (other.made() % 2)
                other.change();
        }
    }
    EXPECT_EQ("", stray());
}

// The same at no chosen moment: another program drops and makes again a
// keeping trigger, and the kept count whole, in a loop while this thread
// counts; every count is the rows'.
TEST_F(KeptCountsSchema, CountsBesideAnotherProgramsSchemaChangesAnswerTheRows)
{
    const long long rows = plainCount("JMJobInfo", kActive);
    constexpr int kCycles = 100;
    std::vector<std::string> texts;
    for (const SchemaChange& c : schemaChanges())
        for (const std::string* sql : {&c.make, &c.undo})
            texts.push_back("BEGIN IMMEDIATE; " + *sql + "; COMMIT");
    int wrong = 0;
    std::string seen;
    const CountedBeside run = countBesideChanges(m_folder, texts, kCycles, [&](int counted) {
        const bool batch = counted % 2;
        const long long n = batch ? batchCount(kActive) : layerCount("JMJobInfo", kActive);
        if (n != rows && wrong++ == 0)
            seen = std::to_string(n) + (n < 0 ? ": " + DBtable::getErrorStr(static_cast<int>(-n)) : "");
    });
    ASSERT_EQ("", run.failure);
    EXPECT_EQ(0, wrong) << "of " << run.counts << " counts; the first answered " << seen << " for " << rows;
    EXPECT_EQ("", stray());
}

// Another program makes the counted view again with a filter, then puts a
// table of one row in its place, then makes the view again as it was, and
// running backups are written meanwhile: each count answers the rows as they
// are then, without a reopen, and after the schema is installed again (as a
// process that starts then does: the view made again as the layer has it,
// and recorded so; a table in its place refuses the installation, which
// then leaves everything as it was). The triggers on the tables beneath
// kept the counts all along, so they are summed again once the view is
// back.
TEST_F(KeptCountsSchema, AViewsCountFollowsTheView)
{
    const std::string view = plainRows(m_folder, "SELECT sql FROM sqlite_master WHERE name = 'RunningBackups'");
    ASSERT_EQ(0u, view.find("CREATE VIEW RunningBackups AS")) << view;
    const struct {
        const char* what;
        std::string change;
        long long running; // kRunning's rows then
        bool installs;     // whether installSchema may run then
    } steps[] = {
        {"made again with a filter", "DROP VIEW RunningBackups; " + view + " WHERE j.jobId <= 12", 2, true},
        {"a table of one row in its place",
         "DROP VIEW RunningBackups; CREATE TABLE RunningBackups (state INTEGER); INSERT INTO RunningBackups VALUES (1)",
         1, false},
        {"made again as it was", "DROP TABLE RunningBackups; " + view, 6, true},
    };
    int job = 20;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        Child other = spawnChild({"plain", m_folder, step.change});
        ASSERT_GT(other.pid, 0);
        ASSERT_EQ("ran", other.readLine());
        ASSERT_EQ(0, other.wait());
        for (const std::string& sql : countedJobRows({++job, 2, 4, "1", true}))
            exec(sql);
        EXPECT_EQ(step.running, plainCount("RunningBackups", kRunning));
        for (const bool installed : {false, true}) {
            std::string error;
            if (installed && step.installs) {
                ASSERT_EQ(0, kmdb::installSchema(&error)) << error;
            }
            if (installed && !step.installs) {
                const std::string before = plainRows(m_folder, "SELECT group_concat(sql, ';') FROM sqlite_master");
                EXPECT_NE(0, kmdb::installSchema(&error));
                EXPECT_NE(std::string::npos, error.find("RunningBackups")) << error;
                EXPECT_EQ(before, plainRows(m_folder, "SELECT group_concat(sql, ';') FROM sqlite_master"));
            }
            for (const char* condition : {kRunning, "state = 3", "state IS NULL"})
                EXPECT_EQ(plainCount("RunningBackups", condition), layerCount("RunningBackups", condition))
                    << condition << (installed ? ", installed again" : "");
        }
    }
    exec("UPDATE kmdb_count_RunningBackups SET n = n * 10");
    EXPECT_EQ(10 * plainCount("RunningBackups", kRunning), layerCount("RunningBackups", kRunning)) << "summed again";
}

} // namespace kept_counts_schema
} // namespace
