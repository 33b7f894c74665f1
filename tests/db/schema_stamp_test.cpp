// The stamp of an installed schema covers the layer's own objects only: what
// the host or another program adds beside them (an index, a table, a
// trigger, a view, a procedure row) leaves a file installed, so installing
// writes nothing and waits for no writer, another process's long
// transaction included. A change to one of the layer's own objects, or its
// loss, still installs again.
#include "support/DbFixture.h"
#include "ChildProcess.h"

#include <sqlite3.h>

#include <string>

namespace {
namespace schema_stamp {

// A plain connection of the test's own beside the layer's: it sees every
// commit of another connection, the layer's included.
class Beside {
public:
    explicit Beside(const std::string& folder)
    {
        sqlite3_open_v2((folder + "/main.db").c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Beside() { sqlite3_close(m_db); }
    Beside(const Beside&) = delete;
    Beside& operator=(const Beside&) = delete;

    // Moves on with every commit another connection makes.
    long long commits() { return number("PRAGMA data_version"); }
    long long number(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        long long n = -1;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            n = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return n;
    }
    // Whether some connection holds SQLite's write lock now (tried without
    // waiting).
    bool writerHolds()
    {
        const int rc = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc == SQLITE_BUSY;
    }

private:
    sqlite3* m_db = nullptr;
};

class SchemaStamp : public DbTest {
protected:
    long long objects(const std::string& name)
    {
        return Beside(m_folder).number(
            ("SELECT COUNT(*) FROM sqlite_master WHERE name = '" + name + "'").c_str());
    }
};

// The host's objects, made after installation; then a process that opened
// before them (and installed nothing since) holds a write transaction while
// this one installs.
TEST_F(SchemaStamp, TheHostsObjectsLeaveTheFileInstalled)
{
    exec("CREATE INDEX host_jobs_by_status ON JMJobStats (status)");
    exec("CREATE TABLE host_notes (id INTEGER PRIMARY KEY, note TEXT)");
    exec("CREATE TRIGGER host_notes_touched AFTER INSERT ON host_notes BEGIN "
         "UPDATE host_notes SET note = 'seen' WHERE id = NEW.id; END");
    exec("CREATE VIEW host_live_jobs AS SELECT jobId FROM JMJobInfo");
    exec("INSERT INTO KMDBProcedure (name, params, body, kind) VALUES ('hostProcedure', '', 'SELECT 1', 'tsql')");
    Beside beside(m_folder);
    const long long stamp = beside.number("PRAGMA user_version");

    Child holder = spawnChild({"hold", m_folder, "open"});
    ASSERT_GT(holder.pid, 0);
    ASSERT_EQ("holding", holder.readLine());
    std::string error;
    EXPECT_EQ(0, kmdb::installSchema(&error)) << error;
    EXPECT_TRUE(beside.writerHolds()) << "it returned while the other process still held its transaction";
    holder.release();
    ASSERT_EQ(0, holder.wait());

    const long long commits = beside.commits();
    EXPECT_EQ(0, kmdb::installSchema(&error)) << error;
    EXPECT_EQ(commits, beside.commits()) << "nothing written";
    EXPECT_EQ(stamp, beside.number("PRAGMA user_version"));
    EXPECT_EQ(1, objects("host_jobs_by_status"));
}

// The layer's own objects, dropped or made again otherwise by another
// program: installing writes, puts back what is missing, and the file is
// then installed again (the next installation writes nothing).
TEST_F(SchemaStamp, AChangeOfTheLayersOwnObjectsInstallsAgain)
{
    const struct {
        const char* what;
        const char* change;
        const char* object; // back after installing
    } changes[] = {
        {"an index of a family dropped", "DROP INDEX ix_JMPhase_1", "ix_JMPhase_1"},
        {"a kept count's index dropped", "DROP INDEX kmdb_count_RunningBackups_groups",
         "kmdb_count_RunningBackups_groups"},
        {"a kept count's trigger dropped", "DROP TRIGGER kmdb_count_JMJobInfo_delete", "kmdb_count_JMJobInfo_delete"},
        {"a kept count's index made again on other columns",
         "DROP INDEX kmdb_count_JMJobInfo_groups; "
         "CREATE INDEX kmdb_count_JMJobInfo_groups ON kmdb_count_JMJobInfo (state)",
         "kmdb_count_JMJobInfo_groups"},
        {"a view made again with a filter",
         "DROP VIEW ZorbitCloudLaptopClients; "
         "CREATE VIEW ZorbitCloudLaptopClients AS SELECT clientId AS ClientID FROM APP_CloudLaptopClient "
         "WHERE clientId > 10",
         "ZorbitCloudLaptopClients"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(1, objects(c.object)) << "the schema has it";
        Child other = spawnChild({"plain", m_folder, c.change});
        ASSERT_GT(other.pid, 0);
        ASSERT_EQ("ran", other.readLine());
        ASSERT_EQ(0, other.wait());
        Beside beside(m_folder);
        long long commits = beside.commits();
        std::string error;
        EXPECT_EQ(0, kmdb::installSchema(&error)) << error;
        EXPECT_NE(commits, beside.commits()) << "installed again";
        EXPECT_EQ(1, objects(c.object));
        commits = beside.commits();
        EXPECT_EQ(0, kmdb::installSchema(&error)) << error;
        EXPECT_EQ(commits, beside.commits()) << "installed: nothing more to write";
    }
}

} // namespace schema_stamp
} // namespace
