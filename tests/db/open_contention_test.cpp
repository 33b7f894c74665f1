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
    if (sqlite3_open_v2((folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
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
// some writes outwait.
TEST_F(OpenContention, ProcessesOpeningAtOnceSeeOnlySuccessOrDeadlock)
{
    for (int processes : {2, 4}) {
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::to_string(processes) + " processes, round " + std::to_string(round));
            const std::string folder = makeTempFolder() + "/db";
            std::vector<Child> children;
            for (int p = 0; p < processes; ++p)
                children.push_back(spawnChild({"storm", folder, std::to_string(1 + p * 1000000), "3", "1500",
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

// One process holds a write transaction for five writer timeouts; another
// opens the folder and reads at once, and its own write waits one timeout.
TEST_F(OpenContention, OpeningAndReadingWaitForNoWriter)
{
    for (int job = 101; job <= 103; ++job)
        ASSERT_EQ(0, insertJob(job));
    constexpr int kTimeoutMs = 500;
    Child holder = spawnChild({"hold", m_folder, std::to_string(5 * kTimeoutMs)});
    ASSERT_GT(holder.pid, 0);
    ASSERT_EQ("holding", holder.readLine());
    Child opener = spawnChild({"openread", m_folder, std::to_string(kTimeoutMs)});
    ASSERT_GT(opener.pid, 0);
    int openMs = -1, seen = -1;
    ASSERT_EQ(2, std::sscanf(opener.readLine().c_str(), "opened %d %d", &openMs, &seen));
    EXPECT_LT(openMs, kTimeoutMs / 2) << "opening waited for the writer";
    EXPECT_EQ(3, seen) << "the committed rows, not the holder's";
    int wrote = -1, writeMs = -1;
    ASSERT_EQ(2, std::sscanf(opener.readLine().c_str(), "wrote %d %d", &wrote, &writeMs));
    EXPECT_EQ(DB_DEADLOCK, wrote);
    EXPECT_GE(writeMs, kTimeoutMs - 20);
    EXPECT_LE(writeMs, kTimeoutMs + 300) << "one timeout for the whole wait";
    EXPECT_EQ(0, opener.wait());
    EXPECT_EQ(0, holder.wait());
    EXPECT_EQ((std::set<int>{1, 101, 102, 103}), storedJobs(m_folder)) << "the holder's job, not the refused one";
    EXPECT_EQ("ok", integrity(m_folder));
}
