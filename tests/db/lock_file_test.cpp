// Whatever another program does to writer.lock's length or bytes while
// processes hold the lock, wait in line and arrive, no process crashes and
// no write fails: one writer at a time still holds (the record locks do
// not depend on the bytes), and the line mends itself from the tickets'
// locks, the newcomer going behind the process that waited first.
#include "support/DbFixture.h"
#include "ChildProcess.h"
#include "Eventually.h"
#include "LayerHelpers.h"

#include "platform/db/WriterLock.h"

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
namespace lock_file {

// What another program does to the file; false if it could not.
struct Mishap {
    const char* name;
    bool (*apply)(const std::string& path);
};

bool writeCounters(const std::string& path, uint64_t next, uint64_t served)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const uint64_t v[2] = {next, served};
    const bool ok = fd >= 0 && ::pwrite(fd, v, sizeof v, 0) == static_cast<ssize_t>(sizeof v);
    if (fd >= 0)
        ::close(fd); // this process holds no lock on the file: closing drops none
    return ok;
}

const Mishap kMishaps[] = {
    {"cut to nothing", [](const std::string& p) { return ::truncate(p.c_str(), 0) == 0; }},
    {"its counters near 2^63", [](const std::string& p) { return writeCounters(p, (1ULL << 63) - 5, 7); }},
    {"its counters written back to 0", [](const std::string& p) { return writeCounters(p, 0, 0); }},
    {"served past the next ticket", [](const std::string& p) { return writeCounters(p, 1, 1000); }},
};

} // namespace lock_file

class LockFile : public DbTest {};

// A holder keeps its transaction open; a second process waits in line; the
// file is changed; a third process arrives, and so does a write of this
// process, from a thread of its own. Before, a file cut short killed every
// process that had mapped it (SIGBUS at the next look at the line: this
// one too), and counters near 2^63 gave the newcomer 1002.
TEST_F(LockFile, AnotherProgramChangingTheFileCrashesNothingAndFailsNoWrite)
{
    using namespace lock_file;
    for (const Mishap& m : kMishaps) {
        SCOPED_TRACE(m.name);
        openFresh(); // each holder writes job 1
        const std::string path = m_folder + "/writer.lock";
        int job = 1000;
        std::vector<Child> children;
        ReleaseOnExit stop{children};
        children.push_back(spawnChild({"hold", m_folder}));
        ASSERT_GT(children[0].pid, 0);
        ASSERT_EQ("holding", children[0].readLine());
        children.push_back(spawnChild({"write", m_folder, std::to_string(++job), "1", "30000"}));
        const long first = children.back().pid;
        ASSERT_TRUE(eventually([&] { return kmdb::writerLock().processesInLine() == std::vector<long>{first}; }));
        ASSERT_TRUE(m.apply(path));
        children.push_back(spawnChild({"write", m_folder, std::to_string(++job), "1", "30000"}));
        const long second = children.back().pid;
        EXPECT_TRUE(eventually([&] {
            return kmdb::writerLock().processesInLine() == std::vector<long>{first, second};
        })) << "the newcomer went behind the process in line";
        int mine = -1;
        const int myJob = ++job;
        std::thread write([&] { mine = insertJob(myJob); });
        EXPECT_TRUE(eventually([&] { return kmdb::writerLock().processesInLine().size() == 3; }));
        children[0].release();
        EXPECT_EQ(0, children[0].wait()) << "the holder commits";
        for (size_t i = 1; i < children.size(); ++i) {
            EXPECT_EQ("committed 1 deadlocks 0 errors 0", children[i].readLine()) << "process " << i;
            EXPECT_EQ(0, children[i].wait());
        }
        write.join();
        EXPECT_EQ(0, mine);
        EXPECT_TRUE(kmdb::writerLock().processesInLine().empty());
        EXPECT_EQ(0, insertJob(++job)) << "and again, alone";
        EXPECT_EQ(5, jobsFrom(1, job)) << "the holder's job 1 and every write";
        EXPECT_EQ("ok", integrity(m_folder));
    }
}

} // namespace
