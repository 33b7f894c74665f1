// Stream rows with 100,000 streams of 10,000 jobs, each row listing three
// stored reason messages: the time of one waiting-stream record (full form,
// three messages, on an existing row) and of one stream deletion with its
// messages.
#include "BenchDatabase.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/log/EvDebug.h"

#include <benchmark/benchmark.h>

#include <list>
#include <string>

namespace {

// 10,000 jobs of 10 streams each make 100,000 stream rows.
constexpr int kJobs = 10000;
constexpr int kStreamsPerJob = 10;
// Job ids run 1000 .. 10999.
constexpr int kFirstJob = 1000;
std::string g_folder;

using bench::run;

void setUpDatabase()
{
    g_folder = bench::openFreshDatabase("stream_rows");
    // This is a shared prefix producing x = 0 .. kJobs - 1. It is reused for the stats and info
    // inserts.
    const std::string jobs = "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < " +
                             std::to_string(kJobs - 1) + ") ";
    run(jobs + "INSERT INTO JMJobStats (jobId, zorbitId, status) SELECT " + std::to_string(kFirstJob) +
        " + x, 2, 1 FROM n");
    run(jobs + "INSERT INTO JMJobInfo (jobId, zorbitId, state) SELECT " + std::to_string(kFirstJob) + " + x, 2, 1 FROM n");
    // Here x runs 0 .. 99,999, one value per stream.
    const std::string streams = "WITH RECURSIVE n(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM n WHERE x < " +
                                std::to_string(kJobs * kStreamsPerJob - 1) + ") ";
    // Stream x owns three messages with ids 3x + 1 .. 3x + 3, all in job 1000 + x / 10. For
    // example, x = 0 gives ids 1, 2 and 3.
    run(streams + "INSERT INTO JMFailureReasonMsg (id, messageId, jobId, zorbitId) SELECT 3 * x + k, 5000, " +
        std::to_string(kFirstJob) + " + x / 10, 2 FROM n, (SELECT 1 AS k UNION ALL SELECT 2 UNION ALL SELECT 3)");
    // Stream x belongs to job 1000 + x / 10 with stream number x % 10. Its failureReason lists its
    // own three message ids with a trailing comma, for example "1,2,3," for x = 0.
    run(streams +
        "INSERT INTO JMJobStreams (jobId, zorbitId, destRcId, srcRcId, srcCopyId, streamNum, destCopyId, "
        "destStreamNum, status, failureReason) SELECT " + std::to_string(kFirstJob) +
        " + x / 10, 2, 100 + x % 10, 200 + x % 10, 1, x % 10, 2, x % 10, 9, "
        "(3 * x + 1) || ',' || (3 * x + 2) || ',' || (3 * x + 3) || ',' FROM n");
    // This folds the write-ahead log into main.db and empties it, so the timings do not start with
    // setup's log still pending.
    run("PRAGMA wal_checkpoint(TRUNCATE)");
}

// The three containers, ids 5001 .. 5003, are built once outside the timed loop and reused for
// every call.
std::list<EvMessageContainer> threeMessages()
{
    std::list<EvMessageContainer> list;
    for (int id : {5001, 5002, 5003}) {
        list.emplace_back();
        list.back().SetMessageID(id, true);
        list.back() << "media busy";
    }
    return list;
}

// A stream that waits again: three new reasons replace the row's three.
void BM_UpdateWaitingStream_FullFormThreeMessagesExistingRow(benchmark::State& state)
{
    KMManageDBForJM db;
    std::list<EvMessageContainer> list = threeMessages();
    int n = 0;
    for (auto _ : state) {
        // n visits every job before moving on to the next stream number. n = 0 .. 9999 covers
        // stream 0, n = 10000 gives job 1000 stream 1, and the pattern wraps after 100,000.
        const int job = kFirstJob + n % kJobs;
        const int stream = (n / kJobs) % kStreamsPerJob;
        ++n;
        // The row for this job and stream was seeded, so each call takes the existing-row path.
        // 200 + stream and 100 + stream follow the seeded srcRcId and destRcId pattern.
        if (!db.updateWaitingStream(job, static_cast<KMJobType>(4), 7, 1, stream, 200 + stream, std::string("BC"), 100,
                                    2, stream, 100 + stream, &list, 2))
            state.SkipWithError("updateWaitingStream failed");
    }
}
BENCHMARK(BM_UpdateWaitingStream_FullFormThreeMessagesExistingRow)->Unit(benchmark::kMicrosecond);

// A stream ends: its row and the three messages it lists go.
void BM_DeleteJMJobStreams_OneStreamWithThreeMessages(benchmark::State& state)
{
    KMManageDBForJM db;
    int n = 0;
    for (auto _ : state) {
        // Each seeded stream can be deleted only once, so the loop stops after 100,000 deletions
        // instead of timing deletions of rows that are gone.
        if (n == kJobs * kStreamsPerJob) {
            state.SkipWithError("every stream deleted");
            break;
        }
        const int job = kFirstJob + n % kJobs;
        const int stream = (n / kJobs) % kStreamsPerJob;
        ++n;
        if (!db.deleteJMJobStreams(job, static_cast<KMJobType>(4), 1, stream, 2, stream, 2))
            state.SkipWithError("deleteJMJobStreams failed");
    }
    // This is the seeded streams minus this run's deletions. For example, 30,000 iterations leave
    // 70,000.
    state.counters["rowsLeft"] = kJobs * kStreamsPerJob - n;
}
BENCHMARK(BM_DeleteJMJobStreams_OneStreamWithThreeMessages)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    EvDebug::setLogLevel(0);  // the stream lines stay out of the timings
    setUpDatabase();
    benchmark::RunSpecifiedBenchmarks();
    // The database folder is removed before the library shuts down.
    bench::closeAndRemove(g_folder);
    benchmark::Shutdown();
    return 0;
}
