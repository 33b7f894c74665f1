// A host's copy of the database for a backup: SQLite's online backup API,
// or VACUUM INTO with the collation extension, gives a consistent copy
// while a writer runs.
#include "support/DbFixture.h"
#include "KeptCountsSupport.h"
#include "LayerHelpers.h"

#include <sqlite3.h>

#include <atomic>
#include <string>
#include <thread>

namespace {
namespace database_copies {

// The committed rows of copy_rows in the file at path, "1,2,3".
std::string rowsIn(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string out = "error: open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        out = "error: read";
        if (sqlite3_prepare_v2(db, "SELECT group_concat(k) FROM (SELECT k FROM copy_rows ORDER BY k)", -1, &stmt,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(stmt, 0);
            out = t ? reinterpret_cast<const char*>(t) : "";
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

// VACUUM INTO on a connection of its own, as a host would run it, with the
// collation extension loaded or not: "" when it ran, else SQLite's text.
std::string vacuumInto(const std::string& from, const std::string& to, bool withExtension)
{
    sqlite3* src = nullptr;
    std::string out = "error: open";
    if (sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        char* error = nullptr;
        out.clear();
        if (withExtension) {
            sqlite3_db_config(src, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
            if (sqlite3_load_extension(src, JM_COLLATION_EXTENSION, nullptr, &error) != SQLITE_OK)
                out = std::string("error: ") + (error ? error : "load");
        }
        sqlite3_free(error);
        error = nullptr;
        if (out.empty() && sqlite3_exec(src, ("VACUUM INTO '" + to + "'").c_str(), nullptr, nullptr, &error) != SQLITE_OK)
            out = std::string("error: ") + (error ? error : "vacuum");
        sqlite3_free(error);
    }
    sqlite3_close(src);
    return out;
}

// The online backup API, on a connection of its own, as a host would run it.
int onlineBackup(const std::string& from, const std::string& to)
{
    sqlite3* src = nullptr;
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(from.c_str(), &src, SQLITE_OPEN_READONLY, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open(to.c_str(), &dest);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(dest, "main", src, "main");
        rc = backup ? sqlite3_backup_step(backup, -1) : sqlite3_errcode(dest);
        if (backup)
            sqlite3_backup_finish(backup);
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    sqlite3_close(dest);
    sqlite3_close(src);
    return rc;
}

} // namespace database_copies

class DatabaseCopies : public DbTest {};

// A writer holds a transaction with a row not yet committed while both
// copies are taken on a connection of the host's own, VACUUM INTO's with
// the collation extension loaded (without it, it fails on the first text
// index): each holds the committed rows and not that one, and neither
// waits for the writer. Through executeNative, VACUUM INTO waits for the
// writer lock as a write does.
TEST_F(DatabaseCopies, TheOnlineBackupAndVacuumIntoCopyWhatIsCommittedWhileAWriterRuns)
{
    using namespace database_copies;
    ASSERT_EQ(0, kmdb::executeNative("CREATE TABLE copy_rows (k INTEGER PRIMARY KEY, v TEXT);"
                                     "INSERT INTO copy_rows VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
    std::atomic<int> step{0};
    int wrote = -1, committed = -1;
    std::thread writer([&] {
        DBtran tran;
        if ((wrote = tran.startTran()) == 0)
            wrote = kmdb::executeNative("INSERT INTO copy_rows VALUES (4, 'd')");
        step = 1;
        while (step.load() != 2)
            std::this_thread::yield();
        committed = tran.commitTran(false);
    });
    while (step.load() != 1)
        std::this_thread::yield();
    kmdb::setWriterTimeoutMs(1000); // a copy that waits for the writer fails
    const std::string vacuumed = m_folder + "/vacuumed.db", backedUp = m_folder + "/backed-up.db";
    EXPECT_EQ("", vacuumInto(m_folder + "/main.db", vacuumed, true));
    EXPECT_EQ("error: no such collation sequence: TSQL_CI_AS",
              vacuumInto(m_folder + "/main.db", m_folder + "/unloaded.db", false));
    EXPECT_EQ(SQLITE_OK, onlineBackup(m_folder + "/main.db", backedUp));
    EXPECT_EQ(DB_DEADLOCK, kmdb::executeNative("VACUUM INTO '" + m_folder + "/waited.db'"));
    step = 2;
    writer.join();
    EXPECT_EQ(0, wrote);
    EXPECT_EQ(0, committed);
    EXPECT_EQ("1,2,3", rowsIn(vacuumed));
    EXPECT_EQ("1,2,3", rowsIn(backedUp));
    EXPECT_EQ("1,2,3,4", rowsIn(m_folder + "/main.db"));
}

} // namespace
