// Whole job lives on many threads at once: every step of every life
// succeeds, each job's rows are all there while it runs, and no live row of
// any job is left once the lives are over.
#include "JobLifeTestSupport.h"

#include "examples/JobLife.h"
#include "platform/log/EvDebug.h"

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Counts the job's live rows at the two points where they are known.
class RowChecker : public joblife::Observer {
public:
    explicit RowChecker(joblife::LifeResult& result) : m_result(result) {}
    void onStep(const char* step, const std::string&) override
    {
        const std::string name = step;
        int expected = -1;
        if (name == "master and live rows")
            expected = 3;  // master, job information and backup rows
        else if (name == "attempts and streams")
            expected = 8;  // and 2 attempts, 2 streams, the suspended total
        if (expected < 0)
            return;
        const int rows = joblife::liveRowsOf(m_result.jobId);
        if (rows != expected && m_mismatch.empty())
            m_mismatch = name + ": " + std::to_string(rows) + " live rows, not " + std::to_string(expected);
    }
    const std::string& mismatch() const { return m_mismatch; }

private:
    joblife::LifeResult& m_result;
    std::string m_mismatch;
};

} // namespace

class JobLives : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        std::string error;
        ASSERT_EQ(0, joblife::seedDeployment(&error)) << error;
        ASSERT_EQ(joblife::kZorbit, JMAppMgr::getDefaultZorbitID());
        // Some hundred thousand lines: into a file, not the test's output.
        ASSERT_TRUE(EvDebug::setLogFile(m_folder + "/jm.log"));
        // Eight writers queue for the one writer; on a slow (sanitized, busy)
        // machine a turn can take longer than the fixture's few seconds, and
        // this test is about consistency, not about waiting.
        kmdb::setWriterTimeoutMs(60000);
    }
    void TearDown() override
    {
        EvDebug::setLogFile("");
        DbModeTest::TearDown();
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, JobLives, ::testing::Values(0, 1), modeName);

TEST_P(JobLives, OneLifeRunsToItsEnd)
{
    joblife::LifeResult result;
    RowChecker checker(result);
    EXPECT_TRUE(joblife::runJobLife(&checker, result)) << result.failedStep << ": " << result.why;
    EXPECT_EQ("", checker.mismatch());
    EXPECT_GT(result.jobId, 0);
}

// 500 lives a thread; a sanitized build, where a life costs several times as
// much, runs a fifth of them, enough for the threads to meet at every step.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kLivesPerThread = 100;
#else
constexpr int kLivesPerThread = 500;
#endif

TEST_P(JobLives, EightThreadsOfManyLivesLeaveTheDatabaseConsistent)
{
    constexpr int kThreads = 8, kLives = kLivesPerThread;
    std::mutex mutex;
    std::vector<std::string> failures;
    std::set<long long> jobIds;
    std::atomic<int> completed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kLives; ++i) {
                joblife::LifeResult result;
                RowChecker checker(result);
                std::string failure;
                try {
                    if (!joblife::runJobLife(&checker, result))
                        failure = std::string(result.failedStep) + ": " + result.why;
                    else if (!checker.mismatch().empty())
                        failure = checker.mismatch();
                } catch (const std::exception& e) {
                    failure = std::string("exception: ") + e.what();
                }
                std::lock_guard<std::mutex> lock(mutex);
                if (!failure.empty())
                    failures.push_back("job " + std::to_string(result.jobId) + ", " + failure);
                else
                    ++completed;
                if (!jobIds.insert(result.jobId).second)
                    failures.push_back("job id " + std::to_string(result.jobId) + " handed out twice");
            }
        });
    for (std::thread& t : threads)
        t.join();

    EXPECT_TRUE(failures.empty()) << failures.size() << " failures, the first: " << failures.front();
    EXPECT_EQ(kThreads * kLives, completed.load());
    EXPECT_EQ(static_cast<size_t>(kThreads * kLives), jobIds.size());
    int n = 0;
    const char* const* tables = joblife::liveTables(n);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(0, countRows(tables[i], "1 = 1")) << tables[i];
    EXPECT_EQ(0, countRows("JMJobDataLink", "1 = 1"));
}
