/*
 * Tests the EvDebug logger in two ways. EvLogCapture collects the records made on the thread that
 * creates it, and the process-wide log file, level and identity settings control what gets
 * written. Some tests check captured records field by field: level, tag, job id, text, file and
 * line. Others read back the lines written to a temporary file and match them against regexes. The
 * LogSettings fixture saves the log level, and on teardown restores it, detaches the log file and
 * deletes every file made through tempFile, so any test that changes the file should use that
 * fixture. The last tests use /proc, pipes and fork to check how the log descriptor behaves under
 * Linux.
 */
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/log/EvDebug.h"
#include "platform/log/EvLogCapture.h"

#include <gtest/gtest.h>

namespace {

// Restores the process-wide log settings a test changes.
class LogSettings : public ::testing::Test {
protected:
    // The level is saved here because tests call setLogLevel, and TearDown puts it back whatever
    // the test did.
    void SetUp() override { m_level = EvDebug::getLogLevel(); }
    void TearDown() override
    {
        EvDebug::setLogLevel(m_level);
        // Detaching the file comes before the temp files are removed, as every file test here does
        // before it reads or deletes its file.
        EvDebug::setLogFile("");
        for (const std::string& p : m_files)
            std::remove(p.c_str());
    }
    std::string tempFile(const char* name)
    {
        // The pid keeps two runs of the binary apart, e.g. "jm_log_fields_" plus 4242 plus ".log".
        std::string p = ::testing::TempDir() + name + std::to_string(getpid()) + ".log";
        // Removing any leftover file first means line counts only see lines from this run.
        std::remove(p.c_str());
        m_files.push_back(p);
        return p;
    }
    // Returns each line without its newline; a file that cannot be opened gives an empty vector,
    // because getline fails at once.
    static std::vector<std::string> readLines(const std::string& path)
    {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    int m_level = 0;
    std::vector<std::string> m_files;
};

}  // namespace

TEST(LogCapture, EveryEntryPointRecordsLevelTagJobAndText)
{
    // Pairs one logging call with the record it must produce.
    struct Case {
        const char* name;
        std::function<void(EvDebug&)> call;
        int level;
        const char* tag;
        long long jobId;
        const char* text;
    };
    // Debug, DebugJob and debug without a level record kDefaultLevel, while Error and error record
    // kErrorLevel. The lowercase forms record an empty tag, and only DebugJob gives a job id other
    // than 0. The 1 << 40 job id checks that all 64 bits are kept, and "%d%%" with 50 checks that
    // "%%" yields "50%".
    const Case cases[] = {
        {"DebugJob", [](EvDebug& d) { d.DebugJob("Database  ", 42, "job [%lld] state [%d]", 42LL, 7); },
         EvDebug::kDefaultLevel, "Database  ", 42, "job [42] state [7]"},
        {"DebugJob levelled", [](EvDebug& d) { d.DebugJob(5, "AppManager", -3, "at %s", "five"); }, 5,
         "AppManager", -3, "at five"},
        {"DebugJob level -1", [](EvDebug& d) { d.DebugJob(-1, "JobSvr Obj", 1LL << 40, "failed"); }, -1,
         "JobSvr Obj", 1LL << 40, "failed"},
        {"DebugLvl", [](EvDebug& d) { d.DebugLvl(3, "getX", " nJobCount is [%d]", 12); }, 3, "getX", 0,
         " nJobCount is [12]"},
        {"debugLvl", [](EvDebug& d) { d.debugLvl(8, "trace", "%05.1f", 2.5); }, 8, "trace", 0, "002.5"},
        {"Debug", [](EvDebug& d) { d.Debug("GetJobInfo", "Error in processing the GetJobDetails"); },
         EvDebug::kDefaultLevel, "GetJobInfo", 0, "Error in processing the GetJobDetails"},
        {"Error", [](EvDebug& d) { d.Error("Service   ", "Cannot get Next Job Id, error [%s]", "boom"); },
         EvDebug::kErrorLevel, "Service   ", 0, "Cannot get Next Job Id, error [boom]"},
        {"debug", [](EvDebug& d) { d.debug("Possible error calling GetJobDetails. Return string is empty"); },
         EvDebug::kDefaultLevel, "", 0, "Possible error calling GetJobDetails. Return string is empty"},
        {"error", [](EvDebug& d) { d.error("%d%%", 50); }, EvDebug::kErrorLevel, "", 0, "50%"},
    };
    // A fresh logger and capture per case make the size check prove that each call yields exactly
    // one record.
    for (const Case& c : cases) {
        EvDebug logger;
        EvLogCapture capture;
        c.call(logger);
        ASSERT_EQ(1u, capture.size()) << c.name;
        const EvLogRecord& r = capture.records()[0];
        EXPECT_EQ(c.level, r.level) << c.name;
        EXPECT_EQ(c.tag, r.tag) << c.name;
        EXPECT_EQ(c.jobId, r.jobId) << c.name;
        EXPECT_EQ(c.text, r.text) << c.name;
        // None of these entry points set a source location; only log_error fills file and line.
        EXPECT_EQ("", r.file) << c.name;
        EXPECT_EQ(0, r.line) << c.name;
    }
}

TEST(LogCapture, LongTextsAreKeptWhole)
{
    // Longer than any fixed first buffer, with a format that grows it further.
    const std::string chunk(5000, 'x');
    EvDebug logger;
    EvLogCapture capture;
    // The formatted text is two 5000-character strings plus the literal parts, over 10000
    // characters in all.
    logger.DebugJob(5, "Database  ", 1, "Output XML [%s] tail [%s]", chunk.c_str(), chunk.c_str());
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("Output XML [" + chunk + "] tail [" + chunk + "]", capture.records()[0].text);
}

TEST(LogCapture, LogErrorRecordsFileAndLine)
{
    EvLogCapture capture;
    int object = 0;
    log_error("source/include/Db/Tbl/JMJobInfo", 123, "JMJobInfo Constructor [0x%08x], caught an exception",
              0xBEEFu);
    // A null file name is recorded as an empty file, while the line number is still kept, as the
    // last checks show.
    log_error(nullptr, 7, "%p", static_cast<void*>(&object));
    ASSERT_EQ(2u, capture.size());
    const EvLogRecord& r = capture.records()[0];
    EXPECT_EQ(EvDebug::kErrorLevel, r.level);
    EXPECT_EQ("source/include/Db/Tbl/JMJobInfo", r.file);
    EXPECT_EQ(123, r.line);
    // "%08x" pads 0xBEEF to eight lowercase hex digits: "0000beef".
    EXPECT_EQ("JMJobInfo Constructor [0x0000beef], caught an exception", r.text);
    EXPECT_EQ("", capture.records()[1].file);
    EXPECT_EQ(7, capture.records()[1].line);
}

TEST(LogCapture, NestedCapturesBothSeeLinesAndOnlyWhileAlive)
{
    EvDebug logger;
    EvLogCapture outer;
    logger.debug("one");
    {
        EvLogCapture inner;
        logger.debug("two");
        EXPECT_EQ(std::vector<std::string>{"two"}, inner.texts());
    }
    logger.debug("three");
    // A live inner capture does not hide a line from the outer one.
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), outer.texts());
    outer.clear();
    EXPECT_TRUE(outer.empty());
}

TEST(LogCapture, CapturesOnlyTheCapturingThread)
{
    EvDebug logger;
    EvLogCapture capture;
    std::thread other([&] {
        // The other thread's own capture takes its line, and the main capture never sees it.
        EvLogCapture own;
        logger.debug("from the other thread");
        EXPECT_EQ(1u, own.size());
    });
    other.join();
    logger.debug("from this thread");
    EXPECT_EQ(std::vector<std::string>{"from this thread"}, capture.texts());
}

TEST(LogCapture, CapturesLinesAboveTheLogLevel)
{
    const int saved = EvDebug::getLogLevel();
    EvDebug::setLogLevel(0);
    EvDebug logger;
    // Level 0 leaves 8 disabled while no capture is alive on this thread.
    EXPECT_FALSE(EvDebug::isEnabled(8));
    {
        EvLogCapture capture;
        // A live capture makes every level enabled, so lines above the set level are still
        // recorded.
        EXPECT_TRUE(EvDebug::isEnabled(8));
        logger.DebugJob(8, "filterXml", 0, "[0] Xml before filtering : [%s]", "<x/>");
        ASSERT_EQ(1u, capture.size());
        EXPECT_EQ("[0] Xml before filtering : [<x/>]", capture.records()[0].text);
    }
    // There is no fixture here, so the level is restored by hand.
    EvDebug::setLogLevel(saved);
}

TEST_F(LogSettings, LinesGoToTheSetFileWithAllFields)
{
    const std::string path = tempFile("jm_log_fields_");
    ASSERT_TRUE(EvDebug::setLogFile(path));
    EXPECT_EQ(path, EvDebug::getLogFile());
    EvDebug::setLogLevel(5);

    EvDebug logger;
    logger.DebugJob(5, "Database  ", 42, "Successfully updated [%s] in JMBkpJobInfo table.", "bkpLevel = 2");
    // Level 6 is above the set level 5 and is dropped, which is why only four lines are expected.
    logger.DebugJob(6, "Database  ", 42, "above the level: not written");
    logger.Error("Service   ", "error text");
    log_error("hdr/JMMisc", 88, "JMMisc Constructor [0x%08x], caught an exception", 16u);
    logger.debug("ends with a newline\n");
    EvDebug::setLogFile("");

    const std::vector<std::string> lines = readLines(path);
    ASSERT_EQ(4u, lines.size());
    // The prefix is a date, a time with milliseconds and two unsigned numbers. The level, the
    // bracketed tag and the job id follow it.
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \d+ \d+ )";
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(stamp + R"(5 \[Database  \] 42 Successfully updated \[bkpLevel = 2\] in JMBkpJobInfo table\.)")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + R"(-1 \[Service   \] 0 error text)"))) << lines[1];
    // log_error puts "file:line" between the job id and the text.
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex(stamp + R"(-1 \[\] 0 hdr/JMMisc:88 JMMisc Constructor \[0x00000010\], caught an exception)")))
        << lines[2];
    // The text's own trailing newline adds no empty line: there are still four lines, and this one
    // ends at the text.
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(stamp + R"(1 \[\] 0 ends with a newline)"))) << lines[3];
}

TEST_F(LogSettings, CaptureWithoutPassThroughKeepsLinesOutOfTheFile)
{
    const std::string path = tempFile("jm_log_pass_");
    ASSERT_TRUE(EvDebug::setLogFile(path));
    EvDebug logger;
    {
        // A capture made without an argument keeps its lines out of the file; passing true lets
        // them through as well.
        EvLogCapture quiet;
        logger.debug("captured only");
    }
    {
        EvLogCapture loud(true);
        logger.debug("captured and written");
    }
    EvDebug::setLogFile("");
    const std::vector<std::string> lines = readLines(path);
    // Only the pass-through line reached the file.
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("captured and written"));
}

TEST_F(LogSettings, UnopenableFileFallsBackToStderr)
{
    // A failed open returns false and leaves no file name set. The following debug call must still
    // succeed.
    EXPECT_FALSE(EvDebug::setLogFile("/nonexistent-dir/sub/jm.log"));
    EXPECT_EQ("", EvDebug::getLogFile());
    EvDebug().debug("still logs somewhere");
}

TEST_F(LogSettings, ConcurrentWritersNeverInterleaveLines)
{
    const std::string path = tempFile("jm_log_threads_");
    ASSERT_TRUE(EvDebug::setLogFile(path));
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    const std::string payload(300, 'p');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            EvDebug logger;
            for (int i = 0; i < kLines; ++i)
                logger.DebugJob(1, "Writer    ", t, "line %d-%d %s", t, i, payload.c_str());
        });
    for (std::thread& th : threads)
        th.join();
    EvDebug::setLogFile("");

    const std::vector<std::string> lines = readLines(path);
    ASSERT_EQ(static_cast<size_t>(kThreads * kLines), lines.size());
    std::set<std::string> seen;
    // The whole line must match, so text spliced from two writes fails. Group 2 is "t-i", which is
    // unique per line.
    const std::regex shape(R"(.* 1 \[Writer    \] (\d+) line (\d+-\d+) p{300})");
    for (const std::string& line : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        seen.insert(m[2]);
    }
    // 1600 distinct "t-i" keys mean no line was lost, duplicated or merged.
    EXPECT_EQ(static_cast<size_t>(kThreads * kLines), seen.size());
}

TEST(LogIdentity, HostGivenNamesWinOverTheMachineNames)
{
    // Before the host sets anything, both names already have a value.
    EXPECT_FALSE(EvDebug::getClientName().empty());
    EXPECT_FALSE(EvDebug::getApplicationName().empty());
    EvDebug::setClientName("client7");
    EvDebug::setApplicationName("JobManager");
    EXPECT_EQ("client7", EvDebug::getClientName());
    EXPECT_EQ("JobManager", EvDebug::getApplicationName());
    // Empty names are set back so the host-given names do not carry into later tests.
    EvDebug::setClientName("");
    EvDebug::setApplicationName("");
}

TEST(LogCapture, CapturesEndingOutOfOrderLoseNothingAndTouchNothingFreed)
{
    EvDebug log;
    auto* a = new EvLogCapture();
    auto* b = new EvLogCapture();
    // A is deleted while b, made after it, is still alive.
    delete a; // not the innermost
    EvLogCapture c;
    // B goes only after c exists, so c is the innermost capture left.
    delete b;
    log.Debug("Tag       ", "after");
    ASSERT_EQ(1u, c.size());
    EXPECT_EQ("after", c.texts()[0]);
}

namespace {

// The system call a thread of this process is blocked in (its number), or
// -1 when it runs.
long blockedIn(pid_t tid)
{
    // The first word of this file is either the system call number or "running".
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string first;
    in >> first;
    // An empty read, such as from a thread that has gone, also counts as not blocked.
    return first.empty() || first == "running" ? -1 : std::strtol(first.c_str(), nullptr, 10);
}

size_t bytesInPipe(int fd)
{
    int n = 0;
    // FIONREAD reports the unread bytes; a failed ioctl counts as 0.
    return ioctl(fd, FIONREAD, &n) == 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace

// A log line blocked on a pipe nobody reads holds no lock a fork takes: the
// fork returns while the write is still blocked.
TEST_F(LogSettings, ForkDoesNotWaitForALogWriteBlockedOnAPipe)
{
    int fds[2];
    ASSERT_EQ(0, pipe2(fds, O_CLOEXEC));
    // A 4096-byte pipe fills after a few 512-byte writes.
    fcntl(fds[1], F_SETPIPE_SZ, 4096);
    // Fill the pipe through a non-blocking description of its own; the log
    // opens the pipe anew, blocking.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const std::string chunk(512, 'f');
    // The loop ends when a write fails because the pipe is full.
    while (write(fds[1], chunk.data(), chunk.size()) > 0) {
    }
    // The filled byte count lets the forker check that the writer has added nothing.
    const size_t full = bytesInPipe(fds[0]);
    // The log opens the pipe's write end through its /proc path.
    ASSERT_TRUE(EvDebug::setLogFile("/proc/self/fd/" + std::to_string(fds[1])));
    EvDebug::setLogLevel(EvDebug::kDefaultLevel);

    std::atomic<pid_t> writerTid{0};
    std::thread writer([&] {
        writerTid = static_cast<pid_t>(syscall(SYS_gettid));
        EvDebug().debug("a line nobody reads yet");
    });
    // Waits until the writer thread is inside write and stuck on the full pipe.
    while (writerTid == 0 || blockedIn(writerTid) != SYS_write)
        std::this_thread::yield();

    // Forked on a thread of its own, so a fork stuck behind the write can be
    // freed by reading the pipe, and the test fails rather than hangs.
    std::mutex m;
    std::condition_variable cv;
    bool forked = false;
    bool writerStillBlocked = false;
    std::thread forker([&] {
        // The child exits at once with _exit, so it runs no test teardown.
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        // Checked only after fork has returned: the writer must still be in write with the pipe
        // unchanged.
        const bool blocked = blockedIn(writerTid) == SYS_write && bytesInPipe(fds[0]) == full;
        if (child > 0)
            waitpid(child, nullptr, 0);
        std::lock_guard<std::mutex> lock(m);
        forked = true;
        writerStillBlocked = blocked;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        // If fork is stuck, this times out after 30 seconds and the drain below frees both
        // threads.
        cv.wait_for(lock, std::chrono::seconds(30), [&] { return forked; });
    }
    std::string drained;
    char buf[4096];
    // Reads until the logged line appears, which unblocks the writer.
    while (drained.find("a line nobody reads yet\n") == std::string::npos) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        ASSERT_GT(n, 0);
        drained.append(buf, static_cast<size_t>(n));
    }
    writer.join();
    forker.join();
    EvDebug::setLogFile("");
    close(fds[0]);
    close(fds[1]);
    // This is false when fork only returned after the drain let the write finish.
    EXPECT_TRUE(writerStillBlocked);
}

// One write per line on an appending descriptor that programs a host starts
// with exec do not inherit.
TEST_F(LogSettings, LogFileIsAppendedAndNotInheritedAcrossExec)
{
    const std::string path = tempFile("jm_log_fd_");
    ASSERT_TRUE(EvDebug::setLogFile(path));
    char real[PATH_MAX];
    // The resolved path is needed because the readlink targets are resolved paths, and the temp
    // directory may be reached through a symlink.
    ASSERT_NE(nullptr, realpath(path.c_str(), real));
    int found = -1;
    for (int fd = 0; fd < 1024 && found < 0; ++fd) {
        char link[PATH_MAX];
        // Readlink does not add a terminator, so only the returned length is used.
        const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
        if (n > 0 && std::string(link, static_cast<size_t>(n)) == real)
            found = fd;
    }
    ASSERT_GE(found, 0);
    // The descriptor must be close-on-exec and open for appending.
    EXPECT_TRUE(fcntl(found, F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(fcntl(found, F_GETFL) & O_APPEND);
    EvDebug::setLogFile("");
}
