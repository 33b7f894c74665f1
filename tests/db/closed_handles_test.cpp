// Once the database is closed and the threads that used it have ended, no
// SQLite handle of the layer's is left alive, whoever finalized its last
// statement and whatever table objects outlive the close: a child forked
// then opens and writes as a fresh process does.
#include "support/DbFixture.h"
#include "ChildProcess.h"
#include "Eventually.h"
#include "LayerHelpers.h"

#include <dirent.h>
#include <csignal>
#include <memory>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {
namespace closed_handles {

kmdb::DatabaseOptions optionsFor(const std::string& folder)
{
    kmdb::DatabaseOptions options;
    options.folder = folder;
    options.writerTimeoutMs = 30000;
    return options;
}

// The exit code of a child forked now that opens the database, writes job
// and closes: 0, 80 when its open failed (90 when refused as a child of an
// open database), 81 when its write did; -1 when it hung (killed then).
int forkedWorkerWrites(const std::string& folder, int job)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int opened = kmdb::openDatabase(optionsFor(folder));
        if (opened != 0)
            ::_exit(DBtable::getErrorStr(opened).find("forked") != std::string::npos ? 90 : 80);
        const int wrote = insertJob(job);
        kmdb::closeDatabase();
        ::_exit(wrote == 0 ? 0 : 81);
    }
    if (pid < 0)
        return -2;
    int status = 0;
    if (!eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::minutes(2))) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Descriptors of this process open on the database's files.
int descriptorsOn(const std::string& folder)
{
    int n = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return -1;
    while (const dirent* e = ::readdir(dir)) {
        char target[4096];
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        const ssize_t len = ::readlink(link.c_str(), target, sizeof target - 1);
        if (len > 0 && std::string(target, static_cast<size_t>(len)).rfind(folder + "/main.db", 0) == 0)
            ++n;
    }
    ::closedir(dir);
    return n;
}

} // namespace closed_handles

class ClosedHandles : public DbTest {
protected:
    void reopen() { ASSERT_EQ(0, kmdb::openDatabase(closed_handles::optionsFor(m_folder))); }
};

// A read of GetAppTypesForAppGroup left open in a transaction on a thread
// that then ended: the table function finalizes the statement it prepared
// itself as the read's statement goes. Before, the handle SQLite freed then
// stayed counted alive for the rest of the process, and every later child
// was refused as a child of an open database, also after another opening.
TEST_F(ClosedHandles, AfterATableFunctionReadInATransactionOnAThreadThatEnded)
{
    exec("INSERT INTO APP_AppGroupAppType (appGroupId, appTypeId) VALUES (1, 7500), (1, 7501), (2, 7502)");
    for (int job : {7500, 7501, 7502})
        ASSERT_EQ(0, insertJob(job));
    struct Case {
        const char* name;
        bool batch;        // a batch reading the function, else a table read naming it in its condition
        bool closedFirst;  // the database closed while the cursor is still open
        bool openedAgain;  // the database opened and closed once more before the fork
    };
    const Case cases[] = {
        {"a table read's condition", false, false, false},
        {"a table read's condition, opened and closed again", false, false, true},
        {"a batch", true, false, false},
        {"a table read's condition, closed while the cursor is open", false, true, false},
        {"a batch, closed while the cursor is open, opened and closed again", true, true, true},
    };
    int job = 7600;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<DBtran> tran;
        std::unique_ptr<JMJobStats> read;
        std::unique_ptr<KMTestBatch> batch;
        int rc = -1;
        std::thread([&] {
            tran = std::make_unique<DBtran>();
            if ((rc = tran->startTran()) != 0)
                return;
            int state = 0;
            if (c.batch) {
                batch = std::make_unique<KMTestBatch>(tran.get());
                batch->setValues("SELECT appTypeId, 'x', 0 FROM GetAppTypesForAppGroup(1, 0)");
                rc = getNextRow(batch.get(), &state, -1, 0);
            } else {
                read = std::make_unique<JMJobStats>(tran.get());
                read->setWhere("jobId IN (SELECT appTypeId FROM GetAppTypesForAppGroup(1, 0))");
                rc = getNextRow(read.get(), &state, -1, 0);
            }
        }).join();
        ASSERT_EQ(0, rc) << "the first row read, the rest still to read";
        if (c.closedFirst) {
            kmdb::closeDatabase();
            EXPECT_EQ(90, closed_handles::forkedWorkerWrites(m_folder, job + 50))
                << "the open cursor holds a statement of the handle";
        }
        if (read)
            read->closeCursor();
        if (batch)
            batch->closeCursor();
        read.reset();
        batch.reset();
        tran.reset();
        kmdb::closeDatabase();
        if (c.openedAgain) {
            reopen();
            ASSERT_EQ(0, insertJob(job + 100));
            kmdb::closeDatabase();
        }
        EXPECT_EQ(0, closed_handles::forkedWorkerWrites(m_folder, job))
            << "90: refused as a child of an open database; 80 open, 81 write failed; -1 hung";
        reopen();
        EXPECT_EQ(1, jobsFrom(job, 1)) << "the child's write";
        ++job;
    }
}

// A table object that read a row and is kept across the close. Before, it
// kept its last read's statement and with it the connection, whose files
// stayed open: every child forked after the close was refused.
TEST_F(ClosedHandles, BesideASurvivingTableObjectThatReadWhichReadsAgainAfterReopening)
{
    for (int job : {7700, 7701, 7702})
        ASSERT_EQ(0, insertJob(job));
    enum Tran { kNone, kCommitted, kOpen }; // kOpen: left open across the close, rolled back after
    struct Case {
        const char* name;
        Tran tran;
        bool cursor;    // read as a cursor, else with getOneRow
        bool leftOpen;  // the cursor left open across the close, closed after
    };
    const Case cases[] = {
        {"one row read", kNone, false, false},
        {"one row read in a committed transaction", kCommitted, false, false},
        {"a cursor read to its end and closed", kNone, true, false},
        {"a cursor read to its end and closed in a committed transaction", kCommitted, true, false},
        {"a cursor left open across the close", kNone, true, true},
        {"one row read in a transaction left open across the close", kOpen, false, false},
    };
    int job = 7800;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The transaction, once ended, leaves the object's statements running alone.
        DBtran tran;
        JMJobStats survivor(c.tran != kNone ? &tran : nullptr);
        survivor.setWhere("jobId = %d", 7700);
        if (c.tran != kNone) {
            ASSERT_EQ(0, tran.startTran());
        }
        if (c.cursor) {
            int state = 0, rows = 0;
            while (getNextRow(&survivor, &state, -1, 0) == 0)
                ++rows;
            ASSERT_EQ(1, rows);
            if (!c.leftOpen) {
                ASSERT_EQ(0, survivor.closeCursor());
            }
        } else {
            ASSERT_EQ(0, getOneRow(&survivor, false, -1, 0));
        }
        if (c.tran == kCommitted) {
            ASSERT_EQ(0, tran.commitTran(false));
        }
        if (c.leftOpen || c.tran == kOpen) {
            kmdb::closeDatabase();
            EXPECT_LT(0, closed_handles::descriptorsOn(m_folder)) << "the connection still open";
            EXPECT_EQ(90, closed_handles::forkedWorkerWrites(m_folder, job + 50))
                << "refused while the cursor or transaction holds the connection";
            if (c.leftOpen) {
                EXPECT_EQ(0, survivor.closeCursor());
            }
            if (c.tran == kOpen) {
                tran.rollbackTran();
            }
        }
        kmdb::closeDatabase();
        EXPECT_EQ(0, closed_handles::descriptorsOn(m_folder)) << "the database's files all closed";
        EXPECT_EQ(0, closed_handles::forkedWorkerWrites(m_folder, job))
            << "90: refused as a child of an open database; 80 open, 81 write failed; -1 hung";
        reopen();
        EXPECT_EQ(1, jobsFrom(job, 1)) << "the child's write";
        // The object reads again, its statement prepared afresh.
        survivor.getDataPtr()->jobId = 0;
        ASSERT_EQ(0, getOneRow(&survivor, false, -1, 0));
        EXPECT_EQ(7700, survivor.getDataPtr()->jobId);
        survivor.setWhere("jobId = %d", job);
        ASSERT_EQ(0, getOneRow(&survivor, false, -1, 0));
        EXPECT_EQ(job, survivor.getDataPtr()->jobId);
        ++job;
    }
}

} // namespace
