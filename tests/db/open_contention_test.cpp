// Processes that open one folder at once and write from several threads:
// busy is reported as busy (1025) and nothing else, every committed row is
// there and no other, and the file stays sound. Opening a complete database
// waits for no writer; a write behind a writer that holds on waits one
// timeout and gets 1025.
#include "support/DbFixture.h"
#include "ChildProcess.h"
#include "LayerHelpers.h"

#include <sqlite3.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Job ids in JMJobStats, read on a connection of its own.
std::set<int> storedJobs(const std::string& folder)
{
    std::set<int> jobs;
    sqlite3* db = nullptr;
    if (openAsOtherProgram((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT jobId FROM JMJobStats", -1, &stmt, nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW)
            jobs.insert(sqlite3_column_int(stmt, 0));
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return jobs;
}

std::set<int> committedJobs(const std::string& folder, int first)
{
    std::set<int> jobs;
    std::ifstream in(folder + "/committed." + std::to_string(first));
    for (int id; in >> id;)
        jobs.insert(id);
    return jobs;
}

struct Report {
    int committed = -1, deadlocks = -1, errors = -1;
};

Report parse(const std::string& line)
{
    Report r;
    std::istringstream in(line);
    std::string word;
    in >> word >> r.committed >> word >> r.deadlocks >> word >> r.errors;
    return r;
}

} // namespace

class OpenContention : public DbTest {};

// Two and four processes on a new folder, three writing threads each, a mix
// of single inserts, short transactions and transactions that hold 30 ms;
// each size twice: with a 1 s writer timeout, and with one of 150 ms that
// some writes outwait; each process writes for two seconds, and on until it
// has committed once.
TEST_F(OpenContention, ProcessesOpeningAtOnceSeeOnlySuccessOrDeadlock)
{
    for (int processes : {2, 4}) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::to_string(processes) + " processes, round " + std::to_string(round));
            const std::string folder = makeTempFolder() + "/db";
            std::vector<Child> children;
            for (int p = 0; p < processes; ++p)
                children.push_back(spawnChild({"storm", folder, std::to_string(1 + p * 1000000), "3", "2000",
                                               round == 0 ? "1000" : "150"}));
            std::set<int> committed;
            int deadlocks = 0;
            for (int p = 0; p < processes; ++p) {
                ASSERT_GT(children[p].pid, 0);
                const Report r = parse(children[p].readLine());
                EXPECT_EQ(0, children[p].wait()) << "process " << p;
                EXPECT_GT(r.committed, 0) << "process " << p;
                EXPECT_EQ(0, r.errors) << "process " << p << ": every result is 0 or 1025";
                deadlocks += r.deadlocks;
                const std::set<int> mine = committedJobs(folder, 1 + p * 1000000);
                EXPECT_EQ(static_cast<size_t>(r.committed), mine.size());
                committed.insert(mine.begin(), mine.end());
            }
            // Every committed row is there, and nothing that was refused.
            EXPECT_EQ(committed, storedJobs(folder));
            EXPECT_EQ("ok", integrity(folder));
            std::printf("[          ] %d processes: %zu writes committed, %d refused with 1025\n", processes,
                        committed.size(), deadlocks);
            removeFolder(folder.substr(0, folder.size() - 3));
        }
    }
}

// One process holds a write transaction until the test lets it go, after
// the other's write: another process opens the folder, finds its schema there
// and reads the committed rows, which it could not if opening or reading
// waited for the writer (that would end in 1025). Its own write waits one
// timeout and gets 1025.
TEST_F(OpenContention, OpeningAndReadingWaitForNoWriter)
{
    for (int job = 101; job <= 103; ++job)
        ASSERT_EQ(0, insertJob(job));
    // Long enough that a second timeout on top could not hide in the time a
    // busy machine adds to the first.
    constexpr int kTimeoutMs = 5000;
    Child holder = spawnChild({"hold", m_folder});
    ASSERT_GT(holder.pid, 0);
    ASSERT_EQ("holding", holder.readLine());
    Child opener = spawnChild({"openread", m_folder, std::to_string(kTimeoutMs)});
    ASSERT_GT(opener.pid, 0);
    int opened = -1, seen = -1;
    ASSERT_EQ(2, std::sscanf(opener.readLine().c_str(), "opened %d %d", &opened, &seen));
    EXPECT_EQ(0, opened) << "opening waited for the writer";
    EXPECT_EQ(3, seen) << "the committed rows, not the holder's";
    int wrote = -1, writeMs = -1;
    ASSERT_EQ(2, std::sscanf(opener.readLine().c_str(), "wrote %d %d", &wrote, &writeMs));
    EXPECT_EQ(DB_DEADLOCK, wrote);
    // The whole timeout, and not a second one on top.
    EXPECT_GE(writeMs, kTimeoutMs - 20);
    EXPECT_LT(writeMs, 2 * kTimeoutMs) << "one timeout for the whole wait";
    holder.release();
    EXPECT_EQ(0, opener.wait());
    EXPECT_EQ(0, holder.wait());
    EXPECT_EQ((std::set<int>{1, 101, 102, 103}), storedJobs(m_folder)) << "the holder's job, not the refused one";
    EXPECT_EQ("ok", integrity(m_folder));
}
