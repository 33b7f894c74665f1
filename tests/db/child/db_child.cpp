// A second process for the multi-process tests of the database layer.
//   db_child write <folder> <firstJob> <count> <timeoutMs>
//       commits <count> jobs, each a transaction writing a live row and its
//       history row; prints "committed N deadlocks D errors E" at the end.
//   db_child hold <folder> [open]
//       opens a transaction, prints "holding", keeps it until its standard
//       input closes, commits. With "open" it opens the folder without
//       installing the schema, as a process that started before the host
//       added objects of its own.
//   db_child holdwatch <folder>
//       as hold, but also lets go as soon as another process waits for the
//       writer lock; prints "let go told" or "let go waited" before it commits.
//   db_child lockfile <folder>
//       takes the writer lock's file lock (byte 0 of writer.lock) as a
//       writer of another process would, without opening the database;
//       prints "locked" and holds it until its standard input closes.
//   db_child loop <folder> <firstJob>
//       commits job after job (live and history row together) until killed;
//       prints "looping" once the first is committed.
//   db_child busy <folder> <firstJob> <threads> <pauseMs> [timeoutMs]
//       commits job after job from <threads> threads, each transaction kept
//       open <pauseMs> ms before its commit (0: none), until its standard
//       input closes; prints "busy" once one is committed and "committed N
//       errors E" at the end. Thread t writes jobs from <firstJob> + t * 10^7.
//       A writer waits at most <timeoutMs> (60 s unless given).
//   db_child storm <folder> <firstJob> <threads> <ms> <timeoutMs>
//       opens the folder (creating it when it is new) and writes from
//       <threads> threads for <ms>, and on until one write of the process
//       committed: single inserts, short transactions and transactions that
//       hold for 30 ms. Every result must be 0 or 1025;
//       prints "committed N deadlocks D errors E" and writes the committed
//       job ids, one a line, to <folder>/committed.<firstJob>.
//   db_child group <folder> <firstJob> <threads>
//       writes single-row inserts outside transactions from <threads>
//       threads until killed, so that writers run those queued behind them
//       in groups; every fifth job is refused by a trigger. Prints
//       "ok <job>" or "failed <job> <rc>" as each caller hears its outcome.
//   db_child openread <folder> <timeoutMs>
//       opens and installs the schema, prints "opened <rc> <count>" (the
//       code of that and the jobs it reads), then writes one job and prints
//       "wrote <rc> <ms>" (its code and how long it took).
//   db_child idle <folder> <reading>
//       opens, reads the jobs (and with <reading> 1 keeps a read transaction
//       open on them), prints "open <count>", waits until its standard input
//       closes; then reads again (in that transaction), writes one job,
//       counts the jobs and prints "after <again> <rc> <count>".
//   db_child plain <folder> <sql>
//       runs <sql> on a plain SQLite connection (another program, without
//       the layer); prints "ran" or "failed <SQLite's message>".
//   db_child pages <folder> <group> <threads> <pauseMs> <commits>
//       commits <commits> transactions from each of <threads> threads, back
//       to back: each rewrites 30 rows of about 3 KB of the table pad_rows
//       (about 30 pages; thread t's rows are group <group> * 10 + t, made
//       first) and is kept open <pauseMs> ms before its commit. Prints
//       "committed N errors E tried T whole W": the checkpoints this
//       process tried and folded whole.
//   db_child counts <folder>
//       opens the folder (installing nothing) and prints "counts <rc>
//       <active> <backups>": the code of that, the local zorbit's active jobs
//       and the running and waiting backups, as the layer counts them.
#include "Db/KMDBSchema.h"
#include "Db/Tbl/JMJobStats.h"
#include "HistoryDB/Tbl/JMJobInfoHistory.h"
#include "platform/db/DBtable.h"
#include "Db/Cursor/JMGetRowCount.h"
#include "platform/db/Database.h"
#include "platform/db/Checkpoint.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

int writeJob(int job, DBtran* tran)
{
    JMJobStats live(tran);
    live.getDataPtr()->jobId = job;
    live.getDataPtr()->zorbitId = 2;
    live.getDataPtr()->status = 1;
    int rc = live.rowInsert(true);
    if (rc != 0)
        return rc;
    JMJobInfoHistory hist(tran);
    hist.getDataPtr()->jobId = job;
    hist.getDataPtr()->zorbitId = 2;
    hist.getDataPtr()->createTime = job;
    return hist.rowInsert(true);
}

// A transaction of write's, kept open pauseMs before its commit.
int commitHeld(int pauseMs, const std::function<int(DBtran&)>& write)
{
    DBtran tran;
    int rc = tran.startTran();
    if (rc != 0)
        return rc;
    rc = write(tran);
    if (rc == 0 && pauseMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    if (rc != 0) {
        tran.rollbackTran();
        return rc;
    }
    return tran.commitTran(false);
}

// A job's transaction, kept open pauseMs before its commit.
int commitJob(int job, int pauseMs = 0)
{
    return commitHeld(pauseMs, [job](DBtran& tran) { return writeJob(job, &tran); });
}

int openFolder(const char* folder, int timeoutMs, bool install = true)
{
    kmdb::DatabaseOptions options;
    options.folder = folder;
    options.writerTimeoutMs = timeoutMs;
    int rc = kmdb::openDatabase(options);
    if (rc == 0 && install)
        rc = kmdb::installSchema();
    if (rc != 0)
        std::fprintf(stderr, "open: %d %s\n", rc, DBtable::getErrorStr(rc).c_str());
    return rc;
}

using Clock = std::chrono::steady_clock;

int msSince(Clock::time_point start)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// One write of the storm: 0 committed, else the first failing code.
int stormWrite(int job, int kind)
{
    if (kind == 0) {
        JMJobStats live(nullptr);
        live.getDataPtr()->jobId = job;
        live.getDataPtr()->zorbitId = 2;
        return live.rowInsert(true);
    }
    DBtran tran;
    int rc = tran.startTran();
    if (rc != 0)
        return rc;
    rc = writeJob(job, &tran);
    if (rc == 0 && kind == 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    if (rc != 0) {
        tran.rollbackTran();
        return rc;
    }
    return tran.commitTran(false);
}

// How long a storm process keeps trying past its own time, to open while
// the others create the schema and to commit once: far more than even a
// crowded machine needs.
constexpr auto kStormPatience = std::chrono::seconds(120);

// Opening and the schema, retried while they give 1025 (another process is
// creating the same things); 0, or the first other code.
int openForStorm(const char* folder, int timeoutMs, int& deadlocks)
{
    kmdb::DatabaseOptions options;
    options.folder = folder;
    options.writerTimeoutMs = timeoutMs;
    for (const auto giveUp = Clock::now() + kStormPatience; Clock::now() < giveUp;) {
        int rc = kmdb::openDatabase(options);
        if (rc == 0)
            rc = kmdb::installSchema();
        if (rc == 0)
            return 0;
        if (rc != DB_DEADLOCK) {
            std::fprintf(stderr, "open: %d %s\n", rc, DBtable::getErrorStr(rc).c_str());
            return rc;
        }
        ++deadlocks;
    }
    return DB_DEADLOCK;
}

int storm(const char* folder, int first, int threads, int ms, int timeoutMs)
{
    int openDeadlocks = 0;
    if (openForStorm(folder, timeoutMs, openDeadlocks) != 0)
        return 3;
    std::atomic<int> committed{0}, deadlocks{openDeadlocks}, errors{0};
    std::mutex idsMutex;
    std::vector<int> ids;
    std::vector<std::thread> workers;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    const auto giveUp = end + kStormPatience;
    // Past the end only while the process has committed nothing: each
    // process shows it got its turns, however slowly it runs.
    const auto goOn = [&] {
        const auto now = Clock::now();
        return now < end || (committed.load() == 0 && now < giveUp);
    };
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int n = 0; goOn(); ++n) {
                const int job = first + t * 100000 + n;
                const int rc = stormWrite(job, n % 3);
                if (rc == 0) {
                    ++committed;
                    std::lock_guard<std::mutex> lock(idsMutex);
                    ids.push_back(job);
                } else if (rc == DB_DEADLOCK) {
                    ++deadlocks;
                } else {
                    ++errors;
                    std::fprintf(stderr, "job %d: %d %s\n", job, rc, DBtable::getErrorStr(rc).c_str());
                }
            }
        });
    for (std::thread& w : workers)
        w.join();
    std::ofstream out(std::string(folder) + "/committed." + std::to_string(first));
    for (int id : ids)
        out << id << '\n';
    out.close();
    std::printf("committed %d deadlocks %d errors %d\n", committed.load(), deadlocks.load(), errors.load());
    kmdb::closeDatabase();
    return 0;
}

int groupWrites(const char* folder, int first, int threads)
{
    if (openFolder(folder, 30000) != 0)
        return 3;
    std::string error;
    if (kmdb::executeNative("CREATE TRIGGER IF NOT EXISTS refuse_fifth BEFORE INSERT ON JMJobStats "
                            "WHEN NEW.jobId % 5 = 0 BEGIN SELECT RAISE(ABORT, 'refused'); END",
                            &error) != 0) {
        std::fprintf(stderr, "trigger: %s\n", error.c_str());
        return 4;
    }
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([first, t] {
            for (int job = first + t * 1000000;; ++job) {
                JMJobStats live(nullptr);
                live.getDataPtr()->jobId = job;
                live.getDataPtr()->zorbitId = 2;
                const int rc = live.rowInsert(true);
                // One write() a line: whole lines reach the test however the
                // process dies.
                char line[64];
                const int n = rc == 0 ? std::snprintf(line, sizeof line, "ok %d\n", job)
                                      : std::snprintf(line, sizeof line, "failed %d %d\n", job, rc);
                if (::write(1, line, static_cast<size_t>(n)) != n)
                    return;
            }
        });
    for (std::thread& w : workers)
        w.join();
    return 0;
}

int openAndRead(const char* folder, int timeoutMs)
{
    kmdb::DatabaseOptions options;
    options.folder = folder;
    options.writerTimeoutMs = timeoutMs;
    int rc = kmdb::openDatabase(options);
    if (rc == 0)
        rc = kmdb::installSchema(); // as a host starts: finds the schema there
    int seen = -1;
    if (rc == 0) {
        JMGetRowCount count(nullptr);
        count.setValues("JMJobStats", "1 = 1");
        const int read = getOneRow(&count, false, -1, 0);
        seen = read == 0 ? count.getDataPtr()->rowCount : -read;
    }
    std::printf("opened %d %d\n", rc, seen);
    std::fflush(stdout);
    if (rc != 0)
        return 3;
    const auto start = Clock::now();
    const int wrote = commitJob(999999);
    std::printf("wrote %d %d\n", wrote, msSince(start));
    std::fflush(stdout);
    kmdb::closeDatabase();
    return 0;
}

int rowCount(const char* from, const char* condition, DBtran* tran = nullptr)
{
    JMGetRowCount count(tran);
    count.setValues(from, condition);
    const int read = getOneRow(&count, false, -1, 0);
    return read == 0 ? count.getDataPtr()->rowCount : -read;
}

// Keeps the database open, idle or inside a read, while the test's process
// writes and closes it.
int idle(const char* folder, bool reading)
{
    if (openFolder(folder, 30000) != 0)
        return 3;
    int seen = rowCount("JMJobStats", "1 = 1");
    DBtran tran;
    tran.setIsolationType(4);
    if (reading && (tran.startTran() != 0 || (seen = rowCount("JMJobStats", "1 = 1", &tran)) < 0))
        return 4;
    std::printf("open %d\n", seen);
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    const int again = rowCount("JMJobStats", "1 = 1", reading ? &tran : nullptr);
    if (reading && tran.commitTran(false) != 0)
        return 5;
    const int wrote = commitJob(999999);
    std::printf("after %d %d %d\n", again, wrote, rowCount("JMJobStats", "1 = 1"));
    std::fflush(stdout);
    kmdb::closeDatabase();
    return 0;
}

// Another process waits for the writer lock: while it waits it holds a
// shared lock on byte 1 of writer.lock, which a process sees of others only.
bool othersWaitForTheLock(int lockFile)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 1;
    fl.l_len = 1;
    return ::fcntl(lockFile, F_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

int holdWatching(const char* folder)
{
    if (openFolder(folder, 30000) != 0)
        return 3;
    DBtran tran;
    if (tran.startTran() != 0 || writeJob(1, &tran) != 0)
        return 4;
    // Kept open to the end: closing any descriptor of the file would let go
    // of this process's own lock on it.
    const int lockFile = ::open((std::string(folder) + "/writer.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (lockFile < 0)
        return 4;
    std::printf("holding\n");
    std::fflush(stdout);
    const char* how = nullptr;
    while (!how) {
        pollfd in{0, POLLIN, 0};
        char c;
        if (::poll(&in, 1, 1) > 0) {
            if (::read(0, &c, 1) <= 0)
                how = "told";
        } else if (othersWaitForTheLock(lockFile)) {
            how = "waited";
        }
    }
    std::printf("let go %s\n", how);
    std::fflush(stdout);
    return tran.commitTran(false) == 0 ? 0 : 5;
}

// Threads that commit back to back, each until its goOn(n) fails before its
// n-th commit: what they committed and how many failed (each failure on
// standard error, named by what(t, n)).
class BackToBack {
public:
    BackToBack(int threads, const std::function<bool(int t, int n)>& goOn,
               const std::function<int(int t, int n)>& commit, const char* what)
    {
        for (int t = 0; t < threads; ++t)
            m_workers.emplace_back([=] {
                for (int n = 0; goOn(t, n); ++n) {
                    const int rc = commit(t, n);
                    if (rc == 0) {
                        ++committed;
                    } else {
                        ++errors;
                        std::fprintf(stderr, "%s %d.%d: %d %s\n", what, t, n, rc, DBtable::getErrorStr(rc).c_str());
                    }
                }
            });
    }
    void join()
    {
        for (std::thread& w : m_workers)
            w.join();
    }
    std::atomic<int> committed{0}, errors{0};

private:
    std::vector<std::thread> m_workers;
};

int busy(const char* folder, int first, int threads, int pauseMs, int timeoutMs)
{
    if (openFolder(folder, timeoutMs) != 0)
        return 3;
    std::atomic<bool> stop{false};
    BackToBack writers(
        threads, [&](int, int) { return !stop; },
        [=](int t, int n) { return commitJob(first + t * 10000000 + n, pauseMs); }, "job");
    while (writers.committed == 0 && writers.errors == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::printf("busy\n");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    stop = true;
    writers.join();
    std::printf("committed %d errors %d\n", writers.committed.load(), writers.errors.load());
    std::fflush(stdout);
    kmdb::closeDatabase();
    return 0;
}

// One of pages' transactions: the thread's rows written afresh.
int rewritePages(int group, int pauseMs)
{
    return commitHeld(pauseMs, [group](DBtran&) {
        return kmdb::executeNative("UPDATE pad_rows SET v = randomblob(3000) WHERE grp = " + std::to_string(group));
    });
}

int pages(const char* folder, int group, int threads, int pauseMs, int commits)
{
    if (openFolder(folder, 60000) != 0)
        return 3;
    // Before its first commit, each thread makes its rows.
    BackToBack writers(
        threads,
        [=](int t, int n) {
            return n < commits &&
                   (n > 0 || kmdb::executeNative("CREATE TABLE IF NOT EXISTS pad_rows (grp INTEGER, k INTEGER, "
                                                 "v BLOB, PRIMARY KEY (grp, k)); INSERT OR IGNORE INTO pad_rows "
                                                 "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n "
                                                 "WHERE k < 30) SELECT " +
                                                 std::to_string(group * 10 + t) + ", k, NULL FROM n") == 0);
        },
        [=](int t, int) { return rewritePages(group * 10 + t, pauseMs); }, "pages");
    writers.join();
    const kmdb::CheckpointCounts counts = kmdb::checkpointCounts();
    std::printf("committed %d errors %d tried %lld whole %lld\n", writers.committed.load(), writers.errors.load(),
                counts.tried, counts.whole);
    std::fflush(stdout);
    kmdb::closeDatabase();
    return 0;
}

int holdFileLock(const char* folder)
{
    const int lockFile = ::open((std::string(folder) + "/writer.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    if (lockFile < 0 || ::fcntl(lockFile, F_SETLKW, &fl) != 0)
        return 3;
    std::printf("locked\n");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    return 0;
}

int openAndCount(const char* folder)
{
    kmdb::DatabaseOptions options;
    options.folder = folder;
    const int rc = kmdb::openDatabase(options);
    std::printf("counts %d %d %d\n", rc, rc ? -1 : rowCount("JMJobInfo", "zorbitId = 2 AND state NOT IN (5,14,20)"),
                rc ? -1 : rowCount("RunningBackups", "state IN(1,3)"));
    std::fflush(stdout);
    kmdb::closeDatabase();
    return rc == 0 ? 0 : 3;
}

int runPlain(const char* folder, const char* sql)
{
    sqlite3* db = nullptr;
    char* message = nullptr;
    int rc = sqlite3_open_v2((std::string(folder) + "/main.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        std::printf("ran\n");
    else
        std::printf("failed %s\n", message ? message : sqlite3_errmsg(db));
    std::fflush(stdout);
    sqlite3_free(message);
    sqlite3_close(db);
    return rc == SQLITE_OK ? 0 : 7;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::string mode = argv[1];
    const char* folder = argv[2];
    if (mode == "write" && argc == 6) {
        if (openFolder(folder, std::atoi(argv[5])) != 0)
            return 3;
        const int first = std::atoi(argv[3]), count = std::atoi(argv[4]);
        int committed = 0, deadlocks = 0, errors = 0;
        for (int job = first; job < first + count; ++job) {
            const int rc = commitJob(job);
            if (rc == 0)
                ++committed;
            else if (rc == DB_DEADLOCK)
                ++deadlocks;
            else {
                ++errors;
                std::fprintf(stderr, "job %d: %d %s\n", job, rc, DBtable::getErrorStr(rc).c_str());
            }
        }
        std::printf("committed %d deadlocks %d errors %d\n", committed, deadlocks, errors);
        kmdb::closeDatabase();
        return 0;
    }
    if (mode == "hold" && (argc == 3 || (argc == 4 && std::strcmp(argv[3], "open") == 0))) {
        if (openFolder(folder, 30000, argc == 3) != 0)
            return 3;
        DBtran tran;
        if (tran.startTran() != 0 || writeJob(1, &tran) != 0)
            return 4;
        std::printf("holding\n");
        std::fflush(stdout);
        char c;
        while (::read(0, &c, 1) > 0) {
        }
        return tran.commitTran(false) == 0 ? 0 : 5;
    }
    if (mode == "lockfile" && argc == 3)
        return holdFileLock(folder);
    if (mode == "holdwatch" && argc == 3)
        return holdWatching(folder);
    if (mode == "storm" && argc == 7)
        return storm(folder, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    if (mode == "group" && argc == 5)
        return groupWrites(folder, std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "idle" && argc == 4)
        return idle(folder, std::atoi(argv[3]) == 1);
    if (mode == "openread" && argc == 4)
        return openAndRead(folder, std::atoi(argv[3]));
    if (mode == "counts" && argc == 3)
        return openAndCount(folder);
    if (mode == "plain" && argc == 4)
        return runPlain(folder, argv[3]);
    if (mode == "pages" && argc == 7)
        return pages(folder, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    if (mode == "busy" && (argc == 6 || argc == 7))
        return busy(folder, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                    argc == 7 ? std::atoi(argv[6]) : 60000);
    if (mode == "loop" && argc == 4) {
        if (openFolder(folder, 30000) != 0)
            return 3;
        for (int job = std::atoi(argv[3]);; ++job) {
            if (commitJob(job) != 0)
                return 6;
            if (job == std::atoi(argv[3])) {
                std::printf("looping\n");
                std::fflush(stdout);
            }
        }
    }
    return 2;
}
