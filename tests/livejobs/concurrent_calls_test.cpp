// Live-job operations called from several host threads at once: each call
// works on its own table objects, so threads working on their own jobs see
// exactly their own writes, and readers run beside the writers.
#include "support/LiveJobsSupport.h"
#include "Db/Tbl/JMMisc.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

class ConcurrentCalls : public LiveJobsTest {};
DB_MODES(ConcurrentCalls);

TEST_P(ConcurrentCalls, ThreadsOnTheirOwnJobsSeeOnlyTheirOwnWrites)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 15;
    for (int t = 0; t < kThreads; ++t)
        ASSERT_EQ(0, addLiveJob(100 + t));

    // The threads record failures in an atomic counter instead of asserting, and the main thread
    // checks it once after all joins.
    std::atomic<int> failures{0};
    std::atomic<bool> writing{true};
    auto check = [&](bool ok) {
        if (!ok)
            ++failures;
    };

    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            // Each thread uses its own KMManageDBForJM object.
            KMManageDBForJM mine;
            const long long job = 100 + t;
            for (int i = 0; i < kRounds; ++i) {
                JobUpdateFields f;
                f.state = i + 1;
                f.percentComplete = i + 1;
                check(mine.updateRunningJobInfoInDB(job, f, true, kLocalZorbit));
                JMJobInfo_t row;
                check(mine.getOneRowFromJobInfoTable(job, kLocalZorbit, &row) == 0 && row.state == i + 1);

                check(mine.updateRestartStringForRestore(job, 7, i * 1000LL, nullptr, kLocalZorbit));
                long long value = -1;
                check(mine.lookupRestartStringForRestore(job, 7, value, nullptr, kLocalZorbit) && value == i * 1000LL);

                check(mine.insertShadowCopyOnTable(job, i, "it's"));

                JMNWJobCompleteToJM61 m;
                std::memset(&m, 0, sizeof m);
                m.jobId = job;
                m.status = i;
                // The token "t-i" records the thread and round, so the read-back can check both
                // owner and order.
                std::snprintf(m.token, sizeof m.token, "%d-%d", t, i);
                check(mine.saveJMJobUpdateMsg(&m));
            }
        });
    // A reader beside the writers: every read it makes is a row or no row.
    std::thread reader([&] {
        KMManageDBForJM mine;
        // Reads until all writers have joined, because writing is cleared only after the joins.
        while (writing) {
            for (int t = 0; t < kThreads; ++t) {
                // The job info rows exist before any thread starts, so this read must always
                // succeed; misc rows may not exist yet.
                const int rc = mine.getOneRowFromJobInfoTable(100 + t, kLocalZorbit, nullptr, nullptr, true, true);
                check(rc == 0);
                const int misc = mine.getOneRowFromJMMiscTable(100 + t, 1, nullptr, nullptr, nullptr, kLocalZorbit);
                check(misc == 0 || misc == DB_NO_DATA);
            }
        }
    });
    for (std::thread& w : workers)
        w.join();
    writing = false;
    reader.join();

    EXPECT_EQ(0, failures.load());
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        const std::string job = "jobId = " + std::to_string(100 + t);
        // Exactly one row holds the last round's state, because updates rewrite the job's single
        // row rather than adding rows.
        EXPECT_EQ(1, countRows("JMJobInfo", job + " AND state = " + std::to_string(kRounds)));
        EXPECT_EQ(1, countRows("JMMisc", job + " AND itemType = 4"));
        EXPECT_EQ(kRounds, countRows("JMMisc", job + " AND itemType = 1"));
        EXPECT_EQ(kRounds, countRows("JMJobUpdateMsg", job));
        // Read back oldest first, in the order this thread saved them.
        for (int i = 0; i < kRounds; ++i) {
            jmSavedCompleteDBMsg saved;
            // Each read returns the oldest saved message; deleting it by id exposes the next one.
            ASSERT_TRUE(db.getSavedJMJobUpdateMsg(100 + t, &saved));
            EXPECT_EQ(i, saved.message.status);
            EXPECT_EQ(std::to_string(t) + "-" + std::to_string(i), saved.message.token);
            ASSERT_TRUE(db.deleteSavedJMJobUpdateMsgById(100 + t, saved.id));
        }
    }
}

}  // namespace
