// Kept counts (kmdb_count_<X>) stay equal to a fresh GROUP BY of their rows
// whatever SQL the layer runs on the counted tables: REPLACE in its forms,
// cascades (set-based ones too), batches, procedure bodies, savepoints rolled
// back. A file another program left with counts that differ is counted afresh
// when the layer opens it, and a count whose table, view or keeping triggers
// are gone is no longer summed.
#include "support/DbFixture.h"
#include "ChildProcess.h"
#include "KeptCountsSupport.h"
#include "LayerHelpers.h"
#include "Db/Tbl/JMJobInfo.h"
#include "platform/db/CascadeDelete.h"
#include "platform/db/TSqlAdapter.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace {
namespace kept_counts_drift {

using namespace kept_counts;

class KeptCountsDrift : public KeptCountsTest {};

// ---- whatever the layer runs ----

// The ways a statement reaches the database.
enum class Route { Native, Batch, ProcedureBody, SavepointRolledBackThenOuter, ForeignKeysOff };

const char* routeName(Route r)
{
    switch (r) {
    case Route::Native: return "native";
    case Route::Batch: return "batch";
    case Route::ProcedureBody: return "procedure body";
    case Route::SavepointRolledBackThenOuter: return "savepoint rolled back, then the outer transaction";
    case Route::ForeignKeysOff: return "set-based cascades open (foreign keys off)";
    }
    return "";
}

int write(Route route, const std::string& sql)
{
    switch (route) {
    case Route::Native:
        return kmdb::executeNative(sql);
    case Route::Batch: {
        std::string rows;
        return runBatch(sql + " SELECT 1, 'written', 0", rows);
    }
    case Route::ProcedureBody: {
        const std::string body = sql + " SELECT @id, @big, 'written', @ntext";
        int rc = kmdb::executeNative("INSERT OR REPLACE INTO KMDBProcedure (name, params, body) VALUES ('KMTestEcho', "
                                     "'@id, @big, @text, @ntext', '" + kmdb::escapeSqlText(body) + "')");
        if (rc != 0)
            return rc;
        KMTestEcho p(nullptr);
        p.setValues(1, 2, "t", "n");
        return getOneRow(&p, false, -1, 0);
    }
    case Route::SavepointRolledBackThenOuter: {
        DBtran outer;
        int rc = outer.startTran();
        if (rc != 0)
            return rc;
        {
            DBtran inner;
            if ((rc = inner.startTran()) == 0 && (rc = kmdb::executeNative(sql)) == 0)
                rc = inner.rollbackTran();
        }
        if (rc == 0)
            rc = kmdb::executeNative(sql);
        if (rc != 0) {
            outer.rollbackTran();
            return rc;
        }
        return outer.commitTran(false);
    }
    case Route::ForeignKeysOff: {
        kmdb::SetBasedCascades cascades;
        return kmdb::executeNative(sql);
    }
    }
    return -1;
}

// Every job goes: through the route, or for set-based cascades through
// table objects' deletes, which they walk table by table (live rows a delete
// with foreign keys off left without their master row too).
int deleteEveryJob(Route route)
{
    if (route == Route::ForeignKeysOff) {
        kmdb::SetBasedCascades cascades;
        JMJobStats jobs(nullptr);
        jobs.setWhere("jobId > 0");
        JMJobInfo live(nullptr);
        live.setWhere("jobId > 0");
        const int rc = jobs.rowDelete();
        const int orphans = live.rowDelete();
        return rc != 0 ? rc : orphans == DB_NO_DATA ? 0 : orphans;
    }
    return write(route == Route::SavepointRolledBackThenOuter ? Route::Native : route, "DELETE FROM JMJobStats");
}

TEST_F(KeptCountsDrift, EveryWriteLeavesTheCountsAsTheRowsAre)
{
    const struct {
        const char* what;
        const char* sql;
        bool batch; // a form batches take (T-SQL has no REPLACE INTO, no upsert)
    } writes[] = {
        {"insert or replace of a live job",
         "INSERT OR REPLACE INTO JMJobInfo (jobId, zorbitId, opType, state) VALUES (11, 2, 4, 3)", true},
        {"replace of a backup row", "REPLACE INTO JMBkpJobInfo (jobId, zorbitId) VALUES (12, 2)", false},
        {"replace of a job, its state to none",
         "REPLACE INTO JMJobInfo (jobId, zorbitId, opType, state) VALUES (12, 2, 4, NULL)", false},
        {"insert or replace of a job, its state to none",
         "INSERT OR REPLACE INTO JMJobInfo (jobId, zorbitId, opType, state) VALUES (12, 2, 4, NULL)", true},
        {"update or replace of a job onto another", "UPDATE OR REPLACE JMJobInfo SET jobId = 13 WHERE jobId = 16",
         true},
        {"update or replace of a backup onto another",
         "UPDATE OR REPLACE JMBkpJobInfo SET jobId = 11 WHERE jobId = 12", true},
        {"an upsert", "INSERT INTO JMJobInfo (jobId, zorbitId, opType, state) VALUES (11, 2, 4, 5) "
                      "ON CONFLICT (jobId, zorbitId) DO UPDATE SET state = excluded.state", false},
        {"a delete cascading from the master rows", "DELETE FROM JMJobStats WHERE jobId IN (11, 14)", true},
    };
    for (Route route : {Route::Native, Route::Batch, Route::ProcedureBody, Route::SavepointRolledBackThenOuter,
                        Route::ForeignKeysOff}) {
        for (const auto& w : writes) {
            if (!w.batch && (route == Route::Batch || route == Route::ProcedureBody))
                continue;
            const std::string what = std::string(w.what) + ", " + routeName(route);
            const int rc = write(route, w.sql);
            ASSERT_EQ(0, rc) << what << ": " << DBtable::getErrorStr(rc);
            EXPECT_EQ("", stray()) << what;
            expectTotalsAsCounted(what);
            ASSERT_EQ(0, deleteEveryJob(route)) << what;
            EXPECT_EQ("", stray()) << what << ", every job deleted";
            EXPECT_EQ(0, layerCount("JMJobInfo", "1 = 1")) << what << ", every job deleted";
            EXPECT_EQ(0, layerCount("RunningBackups", kRunning)) << what << ", every job deleted";
            // The next case starts from counts that are right, whatever this one left.
            exec("DELETE FROM JMJobStats; DELETE FROM JMJobInfo; DELETE FROM JMBkpJobInfo; "
                 "DELETE FROM kmdb_count_JMJobInfo; DELETE FROM kmdb_count_RunningBackups");
            addJobs();
        }
    }
}

// ---- counts another program left wrong ----

// A program that bypasses the layer's settings leaves counts that differ
// from the rows; the layer's next opening counts them afresh.
TEST_F(KeptCountsDrift, AFileAnotherProgramLeftWrongIsCountedAfreshWhenOpened)
{
    const std::string dropped = deleteTriggerSql();
    const struct {
        const char* what;
        std::string sql;
    } bypasses[] = {
        {"a REPLACE of a job, without recursive triggers",
         "INSERT OR REPLACE INTO JMJobInfo (jobId, zorbitId, opType, state) VALUES (11, 2, 4, 3)"},
        {"a REPLACE of a backup row", "REPLACE INTO JMBkpJobInfo (jobId, zorbitId) VALUES (12, 2)"},
        {"a delete while a trigger was dropped",
         "DROP TRIGGER kmdb_count_JMJobInfo_delete; DELETE FROM JMJobInfo WHERE jobId = 13; " + dropped},
        {"the counts written themselves",
         "UPDATE kmdb_count_RunningBackups SET n = n + 2; DELETE FROM kmdb_count_JMJobInfo WHERE state = 1"},
    };
    for (const auto& b : bypasses) {
        kmdb::closeDatabase();
        ASSERT_EQ("", plainWrite(m_folder, b.sql)) << b.what;
        ASSERT_NE("", stray()) << b.what << ": the counts differ from the rows";
        reopen();
        ASSERT_TRUE(countedAfresh()) << b.what;
        EXPECT_EQ("", stray()) << b.what;
        expectTotalsAsCounted(b.what);
        openFresh();
        addJobs();
    }
}

// Rows that cannot be read (a view whose table another program dropped)
// leave their count unchecked: the file opens, and the other counts are
// checked as ever.
TEST_F(KeptCountsDrift, ACountThatCannotBeCheckedKeepsNoFileFromOpening)
{
    kmdb::closeDatabase();
    ASSERT_EQ("", plainWrite(m_folder, "DROP TABLE APP_Application; UPDATE kmdb_count_JMJobInfo SET n = n + 1"));
    reopen();
    EXPECT_EQ(plainCount("JMJobInfo", kActive), layerCount("JMJobInfo", kActive));
}

// A second process that opens the file (and installs nothing, which would
// count afresh too) counts it afresh: the file itself is right again, before
// this process opens it anew.
TEST_F(KeptCountsDrift, AnotherProcessOpeningTheFileCountsItAfresh)
{
    kmdb::closeDatabase();
    ASSERT_EQ("", plainWrite(m_folder, "INSERT OR REPLACE INTO JMJobInfo (jobId, zorbitId, opType, state) "
                                       "VALUES (11, 2, 4, 3); DELETE FROM JMJobInfo WHERE jobId = 12"));
    ASSERT_NE("", stray());
    Child child = spawnChild({"counts", m_folder});
    ASSERT_GT(child.pid, 0);
    int rc = -1, active = -1, running = -1;
    ASSERT_EQ(3, std::sscanf(child.readLine().c_str(), "counts %d %d %d", &rc, &active, &running));
    EXPECT_EQ(0, child.wait());
    EXPECT_EQ(0, rc);
    EXPECT_EQ(plainCount("JMJobInfo", kActive), active);
    EXPECT_EQ(plainCount("RunningBackups", kRunning), running);
    EXPECT_EQ("", stray());
    reopen();
    expectTotalsAsCounted("this process, opened again");
}

// ---- a count is summed only while it is kept ----

// Each change leaves a count no trigger keeps (or nothing to count): the
// answer is then the plain count, also for a text whose count was summed
// before the change. Kept groups set wrong on purpose show which way it went.
TEST_F(KeptCountsDrift, ACountIsSummedOnlyWhileItsTableAndTriggersExist)
{
    const struct {
        const char* what;
        const char* change;
        bool otherConnection;
        const char* from;
        const char* condition;
    } changes[] = {
        {"a keeping trigger dropped", "DROP TRIGGER kmdb_count_JMJobInfo_delete", false, "JMJobInfo", kActive},
        {"a keeping trigger dropped by another program", "DROP TRIGGER kmdb_count_RunningBackups_backup_update", true,
         "RunningBackups", kRunning},
        {"the counted table made again",
         "CREATE TABLE kmdb_saved AS SELECT * FROM JMJobInfo; DROP TABLE JMJobInfo; "
         "CREATE TABLE JMJobInfo AS SELECT * FROM kmdb_saved; DROP TABLE kmdb_saved",
         true, "JMJobInfo", kActive},
        {"the backup table made again",
         "CREATE TABLE kmdb_saved AS SELECT * FROM JMBkpJobInfo; DROP TABLE JMBkpJobInfo; "
         "CREATE TABLE JMBkpJobInfo AS SELECT * FROM kmdb_saved; DROP TABLE kmdb_saved",
         true, "RunningBackups", kRunning},
        {"the list of keeping triggers gone", "DROP TABLE kmdb_kept_by", false, "JMJobInfo", kActive},
    };
    for (const auto& c : changes) {
        const std::string kept = std::string("kmdb_count_") + c.from;
        ASSERT_EQ(plainCount(c.from, c.condition), layerCount(c.from, c.condition)) << c.what;
        exec("UPDATE " + kept + " SET n = n * 10");
        ASSERT_EQ(plainCount(c.from, c.condition) * 10, layerCount(c.from, c.condition)) << c.what << ": summed";
        exec("UPDATE " + kept + " SET n = n / 10");
        if (c.otherConnection)
            ASSERT_EQ("", plainWrite(m_folder, c.change)) << c.what;
        else
            exec(c.change);
        exec("UPDATE " + kept + " SET n = n * 10");
        EXPECT_EQ(plainCount(c.from, c.condition), layerCount(c.from, c.condition)) << c.what;
        // Installed again, the triggers keep the count again, counted afresh.
        std::string error;
        ASSERT_EQ(0, kmdb::installSchema(&error)) << c.what << ": " << error;
        EXPECT_EQ("", stray()) << c.what;
        exec("UPDATE " + kept + " SET n = n * 10");
        EXPECT_EQ(plainCount(c.from, c.condition) * 10, layerCount(c.from, c.condition)) << c.what << ": kept again";
        openFresh();
        addJobs();
    }
}

} // namespace kept_counts_drift
} // namespace
