// Lines longer than a pipe takes in one piece, from many threads at once,
// arrive whole wherever the log goes; and a child forked while a line is
// stuck halfway into a full pipe still logs.
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/log/EvDebug.h"

#include <gtest/gtest.h>

namespace log_pipe_test {

constexpr int kWriters = 8;
constexpr int kLinesEach = 100;
constexpr const char* kTag = "Whole     ";

// The text of line i of writer t: a length between 500 and 12,000 bytes that
// differs from line to line, one letter repeated, both known to the reader.
size_t payloadSize(int t, int i)
{
    return 480 + (static_cast<size_t>(t) * 7919 + static_cast<size_t>(i) * 104729) % 11461;
}
char payloadLetter(int t, int i) { return static_cast<char>('a' + (t * 3 + i) % 26); }

void writeFromEightThreads()
{
    std::atomic<int> ready{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t)
        writers.emplace_back([t, &ready] {
            ready.fetch_add(1);
            while (ready.load() < kWriters)
                std::this_thread::yield();
            EvDebug log;
            for (int i = 0; i < kLinesEach; ++i) {
                const std::string payload(payloadSize(t, i), payloadLetter(t, i));
                log.DebugJob(1, kTag, t, "line %d-%d %zu %s", t, i, payload.size(), payload.c_str());
            }
        });
    for (std::thread& w : writers)
        w.join();
}

// Reads to the end in small bites, yielding between them, so that the
// writers keep finding the pipe full and their writes are taken in parts.
std::string readSlowlyToTheEnd(int fd)
{
    std::string all;
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return all;
        all.append(buf, static_cast<size_t>(n));
        std::this_thread::yield();
    }
}

// What is wrong with the stream the eight writers left: a line that is not
// one of theirs as written, one seen twice, one missing. Empty when every
// line arrived whole and once.
std::vector<std::string> brokenLines(const std::string& stream)
{
    static const std::regex head(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d+ \d+ 1 \[Whole     \] (\d+) line (\d+)-(\d+) (\d+) )");
    std::vector<std::string> wrong;
    std::set<std::pair<int, int>> seen;
    for (size_t at = 0; at < stream.size();) {
        size_t end = stream.find('\n', at);
        if (end == std::string::npos)
            end = stream.size();
        const std::string line = stream.substr(at, end - at);
        at = end + 1;
        std::smatch m;
        bool whole = std::regex_search(line, m, head, std::regex_constants::match_continuous);
        if (whole) {
            const int job = std::atoi(m[1].str().c_str());
            const int t = std::atoi(m[2].str().c_str());
            const int i = std::atoi(m[3].str().c_str());
            const size_t size = std::strtoul(m[4].str().c_str(), nullptr, 10);
            const std::string payload = line.substr(static_cast<size_t>(m.length(0)));
            whole = job == t && t >= 0 && t < kWriters && i >= 0 && i < kLinesEach && size == payloadSize(t, i) &&
                    payload == std::string(size, payloadLetter(t, i));
            if (whole && !seen.insert({t, i}).second)
                wrong.push_back("twice: " + line.substr(0, 120));
        }
        if (!whole)
            wrong.push_back("broken (" + std::to_string(line.size()) + " bytes): " + line.substr(0, 120));
    }
    const size_t expected = static_cast<size_t>(kWriters) * kLinesEach;
    if (seen.size() != expected)
        wrong.push_back(std::to_string(expected - seen.size()) + " lines missing");
    return wrong;
}

std::string summary(const std::vector<std::string>& wrong)
{
    std::string s = std::to_string(wrong.size()) + " problems, first:";
    for (size_t k = 0; k < wrong.size() && k < 5; ++k)
        s += "\n  " + wrong[k];
    return s;
}

// A pipe's write end given to the log one way or another; detaching lets go
// of every write end the log holds, so the reader then meets the end.
struct Destination {
    const char* name;
    std::function<void(int writeEnd, const std::string& fifo)> attach;
    std::function<void()> detach;
};

// Whether the thread of this process is blocked in write(2).
bool blockedInWrite(pid_t tid)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string first;
    in >> first;
    return !first.empty() && first != "running" && std::strtol(first.c_str(), nullptr, 10) == SYS_write;
}

size_t queuedBytes(int fd)
{
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 ? static_cast<size_t>(n) : 0;
}

class LogOnAPipe : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_level = EvDebug::getLogLevel();
        EvDebug::setLogLevel(EvDebug::kDefaultLevel);
        EvDebug::setLogFile("");
    }
    void TearDown() override
    {
        EvDebug::setLogFile("");
        EvDebug::setLogLevel(m_level);
    }

private:
    int m_level = 0;
};

TEST_F(LogOnAPipe, EveryLongLineOfEightThreadsArrivesWholeAndOnce)
{
    int savedStderr = -1;
    const Destination destinations[] = {
        {"stderr on a pipe",
         [&](int writeEnd, const std::string&) {
             savedStderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
             ::dup2(writeEnd, STDERR_FILENO);
             ::close(writeEnd);
         },
         [&] {
             ::dup2(savedStderr, STDERR_FILENO);
             ::close(savedStderr);
         }},
        {"a named pipe set as the log file",
         [](int writeEnd, const std::string& fifo) {
             EXPECT_TRUE(EvDebug::setLogFile(fifo));
             ::close(writeEnd);
         },
         [] { EvDebug::setLogFile(""); }},
    };
    for (const Destination& d : destinations) {
        SCOPED_TRACE(d.name);
        // Both kinds through a named pipe whose reader is open before any
        // writer, which the log's opening of it needs; each at the smallest
        // size a pipe takes, so that nearly every line is written in parts.
        const std::string fifo = ::testing::TempDir() + "jm_log_fifo_" + std::to_string(getpid());
        std::remove(fifo.c_str());
        ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
        const int readEnd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(readEnd, 0);
        ::fcntl(readEnd, F_SETPIPE_SZ, 4096);
        const int writeEnd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(writeEnd, 0);
        ::fcntl(readEnd, F_SETFL, ::fcntl(readEnd, F_GETFL) & ~O_NONBLOCK);

        std::string stream;
        std::thread reader([&] { stream = readSlowlyToTheEnd(readEnd); });
        d.attach(writeEnd, fifo);
        writeFromEightThreads();
        d.detach();
        reader.join();
        ::close(readEnd);
        std::remove(fifo.c_str());

        const std::vector<std::string> wrong = brokenLines(stream);
        EXPECT_TRUE(wrong.empty()) << summary(wrong);
    }
}

// A thread of the parent holds the pipe's line lock at the fork, blocked
// with part of its line in the full pipe: the child's lines do not wait for
// a thread that is not in the child.
TEST_F(LogOnAPipe, AChildForkedBesideALineStuckHalfwayLogsToTheSamePipe)
{
    int fds[2];
    ASSERT_EQ(0, ::pipe2(fds, O_CLOEXEC));
    ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
    const size_t capacity = static_cast<size_t>(::fcntl(fds[1], F_GETPIPE_SZ));
    int go[2];
    ASSERT_EQ(0, ::pipe2(go, O_CLOEXEC));
    ASSERT_TRUE(EvDebug::setLogFile("/proc/self/fd/" + std::to_string(fds[1])));

    const std::string parentText(12000, 'p');
    std::atomic<pid_t> writerTid{0};
    std::thread writer([&] {
        writerTid = static_cast<pid_t>(::syscall(SYS_gettid));
        EvDebug().DebugJob(1, kTag, 0, "parent %s", parentText.c_str());
    });
    while (writerTid == 0 || !blockedInWrite(writerTid) || queuedBytes(fds[0]) != capacity)
        std::this_thread::yield();

    // Forked on a thread of its own, so that a fork stuck behind the line
    // fails the test rather than hanging it: draining the pipe frees it.
    std::mutex m;
    std::condition_variable cv;
    pid_t child = -1;
    bool forked = false;
    std::thread forker([&] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            char c = 0;
            while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
            }
            EvDebug().DebugJob(1, kTag, 0, "from the child");
            ::_exit(0);
        }
        std::lock_guard<std::mutex> lock(m);
        child = pid;
        forked = true;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait_for(lock, std::chrono::seconds(30), [&] { return forked; });
    }
    const bool forkedWhileStuck = forked && blockedInWrite(writerTid);

    // The parent's line first, whole; then the child is let go, and its
    // line follows within a bound far above any run's (it never comes if
    // the child waits on the lock as the fork left it).
    std::string drained;
    char buf[4096];
    bool childLogged = false;
    for (bool told = false;;) {
        const size_t parentEnd = drained.find(parentText + "\n");
        if (parentEnd != std::string::npos && !told) {
            writer.join();
            forker.join();
            ASSERT_GT(child, 0);
            ASSERT_EQ(1, ::write(go[1], "g", 1));
            told = true;
        }
        if (drained.find(" from the child\n") != std::string::npos) {
            childLogged = true;
            break;
        }
        pollfd ready{fds[0], POLLIN, 0};
        if (::poll(&ready, 1, 30000) <= 0)
            break;
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        drained.append(buf, static_cast<size_t>(n));
    }
    if (writer.joinable()) { // the parent's line never came out
        EvDebug::setLogFile("");
        ::close(fds[0]);
        writer.join();
        forker.join();
    }
    if (child > 0) {
        if (!childLogged)
            ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    EvDebug::setLogFile("");
    ::close(fds[0]);
    ::close(fds[1]);
    ::close(go[0]);
    ::close(go[1]);

    EXPECT_TRUE(forkedWhileStuck);
    EXPECT_TRUE(childLogged);
    // Both lines whole, the parent's first.
    static const std::regex head(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d+ \d+ 1 \[Whole     \] 0 )");
    const std::string texts[] = {"parent " + parentText, "from the child"};
    size_t at = 0;
    for (const std::string& text : texts) {
        const size_t end = drained.find('\n', at);
        ASSERT_NE(std::string::npos, end) << drained.substr(at, 200);
        const std::string line = drained.substr(at, end - at);
        std::smatch m;
        EXPECT_TRUE(std::regex_search(line, m, head, std::regex_constants::match_continuous) &&
                    line.substr(static_cast<size_t>(m.length(0))) == text)
            << line.substr(0, 200);
        at = end + 1;
    }
    EXPECT_EQ(drained.size(), at);
}

}  // namespace log_pipe_test
