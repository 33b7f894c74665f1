// The pending resource-allocation request of a job: one row per job, its
// text replaced by a later request, removed by its key alone; and its readers
// when the database fails a read, at once or after some rows.
#include "ReadErrorsSupport.h"
#include "platform/msg/Messages.h"

#include <atomic>
#include <list>
#include <thread>
#include <vector>

using namespace resources;
using namespace streamrows;
using kmdb::FaultKind;

class AllocationRequests : public StreamRowsTest {
protected:
    std::string requestOf(int job)
    {
        AllocationRequestInfo_t info;
        if (!db.getPendingResourceAllocationRequest(job, info))
            return "<none>";
        return std::to_string(info.jobId) + "|" + info.requestKey + "|" + info.requestData;
    }
    // Requests are stored as JMMisc rows of item type 35, one row per job.
    int requestRows() { return countRows("JMMisc", "itemType = 35"); }
};
DB_MODES(AllocationRequests);

// The first save inserts the row and the second updates it, and the log says which happened. The
// row's data holds "key:data", and the apostrophe survives.
TEST_P(AllocationRequests, ALaterRequestReplacesTheEarlierOne)
{
    EvLogCapture log;
    ASSERT_TRUE(db.insertAllocationRequestInfo(10, "12", "drive pool 4"));
    const EvLogRecord* inserted =
        findLine(log, "Successfully inserted a row in the JMMisc table. Item type [35], Data [12:drive pool 4].");
    ASSERT_NE(nullptr, inserted) << allLines(log);
    EXPECT_EQ(5, inserted->level);

    log.clear();
    ASSERT_TRUE(db.insertAllocationRequestInfo(10, "13", "it's urgent"));
    EXPECT_NE(nullptr, findLine(log, "Successfully updated a row in the JMMisc table. Item type [35], Data [13:it's "
                                     "urgent]."))
        << allLines(log);
    EXPECT_EQ(1, requestRows());
    EXPECT_EQ("10|13|it's urgent", requestOf(10));
    // The saved row has zorbit 2 with attribute and intData both 0.
    EXPECT_EQ(1, countRows("JMMisc", "itemType = 35 AND zorbitId = 2 AND attribute = 0 AND intData = 0"));
}

// The stored "key:data" is split at colons, and empty parts are skipped. "x" with an empty key is
// stored as ":x", so "x" becomes the key and the data is empty. "a:b:c" gives key a and data b.
TEST_P(AllocationRequests, PartsReadBackAsStrtokFindsThem)
{
    struct Case {
        const char* key;
        const char* data;
        const char* read;  // key|data
    };
    const Case cases[] = {
        {"12", "x", "12|x"},
        {"", "x", "x|"},          // an empty key: the data reads as the key
        {"a", "b:c", "a|b"},      // the data ends at the next colon
        {"a", "", "a|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + ":" + c.data);
        ASSERT_TRUE(db.insertAllocationRequestInfo(10, c.key, c.data));
        EXPECT_EQ(std::string("10|") + c.read, requestOf(10));
    }
}

// A delete removes the request only when the whole key matches, ignoring case. "_" and "%" only
// match themselves, and an empty key removes any request of the job. Job 11's copy shows that
// other jobs are untouched.
TEST_P(AllocationRequests, ARequestIsRemovedByItsWholeKeyOnly)
{
    struct Case {
        const char* stored;  // the request's key
        const char* key;     // asked to remove
        bool removed;
    };
    const Case cases[] = {
        {"12", "12", true}, {"123", "12", false}, {"12", "1_", false}, {"1_", "1_", true},
        {"12", "1%", false}, {"1%", "1%", true},  {"[1]", "[1]", true}, {"o'k", "o'k", true},
        {"12", "", true},    {"OK", "ok", true},  // keys compare without case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.key);
        ASSERT_TRUE(db.insertAllocationRequestInfo(10, c.stored, "data"));
        ASSERT_TRUE(db.insertAllocationRequestInfo(11, c.stored, "data"));
        EXPECT_TRUE(db.deleteAllocationRequestInfo(10, c.key));
        EXPECT_EQ(c.removed ? "<none>" : std::string("10|") + c.stored + "|data", requestOf(10));
        EXPECT_NE("<none>", requestOf(11)) << "another job's request stays";
        // Clearing job 10 with an empty key lets each case start from no request.
        ASSERT_TRUE(db.deleteAllocationRequestInfo(10, ""));
    }
    EXPECT_TRUE(db.deleteAllocationRequestInfo(12, "")) << "nothing to remove is no failure";
}

TEST_P(AllocationRequests, TheTwoPartsHoldAtMost1022Characters)
{
    // A key and data of 511 characters each, 1022 in all, are accepted. One more character is
    // refused with one log line and leaves the stored request as it was.
    const std::string key(511, 'k'), data(511, 'd');
    ASSERT_TRUE(db.insertAllocationRequestInfo(10, key, data));
    EXPECT_EQ("10|" + key + "|" + data, requestOf(10));

    EvLogCapture log;
    EXPECT_FALSE(db.insertAllocationRequestInfo(10, key, data + "d")) << "refused, not cut";
    EXPECT_EQ("10|" + key + "|" + data, requestOf(10));
    ASSERT_EQ(1u, log.size()) << allLines(log);
}

// The list comes back ordered by when each job first saved. Job 11's second save replaces its text
// but keeps its place.
TEST_P(AllocationRequests, EveryPendingRequestOldestFirst)
{
    ASSERT_TRUE(db.insertAllocationRequestInfo(11, "b", "2"));
    ASSERT_TRUE(db.insertAllocationRequestInfo(10, "a", "1"));
    ASSERT_TRUE(db.insertAllocationRequestInfo(11, "c", "3"));  // replaces, keeps its place
    // The list already holds one element and the results are appended after it, so the checks
    // start at the second element.
    std::list<AllocationRequestInfo_t> requests(1);            // appended to
    ASSERT_TRUE(db.getPendingResourceAllocationRequests(requests));
    ASSERT_EQ(3u, requests.size());
    auto it = std::next(requests.begin());
    EXPECT_EQ(11, it->jobId);
    EXPECT_EQ("c", it->requestKey);
    EXPECT_EQ("3", it->requestData);
    ++it;
    EXPECT_EQ(10, it->jobId);
    EXPECT_EQ("a", it->requestKey);

    AllocationRequestInfo_t none;
    EvLogCapture log;
    // A job with no request returns false and logs nothing.
    EXPECT_FALSE(db.getPendingResourceAllocationRequest(12, none));
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(AllocationRequests, ABusyWriterFailsTheWrites)
{
    ASSERT_TRUE(db.insertAllocationRequestInfo(10, "a", "1"));
    EvLogCapture log;
    {
        // While busy is in scope both the save and the delete fail, and each logs its error.
        // Afterwards the earlier request is still there.
        auto busy = holdWriter();
        EXPECT_FALSE(db.insertAllocationRequestInfo(10, "b", "2"));
        EXPECT_NE(nullptr, findLine(log, withErrorText("Failed to insert a row in the JMMisc table. Error [<error "
                                                       "text>]. Item type [35], Data [b:2].")))
            << allLines(log);
        EXPECT_FALSE(db.deleteAllocationRequestInfo(10, "a"));
        EXPECT_NE(nullptr, findLine(log, withErrorText("Failed to delete row from JMMisc table. Error [<error text>].")))
            << allLines(log);
    }
    EXPECT_EQ("10|a|1", requestOf(10));
}

// In each of five rounds, eight threads save different keys for job 10 at once. Every save must
// succeed and exactly one row must remain.
TEST_P(AllocationRequests, EightThreadsSavingOneJobsRequestLeaveOneRow)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(db.deleteAllocationRequestInfo(10, ""));
        std::atomic<int> ready{0}, failed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([t, &ready, &failed] {
                // Each thread builds its own KMManageDBForJM, so the threads share only the
                // database rows.
                KMManageDBForJM own;
                ++ready;
                // Every thread waits here until all eight are ready, which makes the saves start
                // as close together as possible.
                while (ready.load() < 8)
                    std::this_thread::yield();
                if (!own.insertAllocationRequestInfo(10, "key" + std::to_string(t), "data"))
                    ++failed;
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(0, failed.load());
        EXPECT_EQ(1, requestRows());
    }
}

// Both binding modes: ReservationReadErrors is instantiated in
// media_agents_of_jobs_test.cpp, ReservationReadsFailingPartWay in
// reservation_items_test.cpp.
// Each reader of the pending request, and the save that looks it up first.
TEST_P(ReservationReadErrors, PendingRequestsThatCannotBeRead)
{
    // One read fault is injected into JMMisc for each call, and each call must fail and use it up.
    // The save fails too, because it looks up the pending request first.
    ASSERT_TRUE(db.insertAllocationRequestInfo(10, "a", "1"));
    const std::string oneFailed = std::string("Failed to read rows row from JMMisc table to get pending resource "
                                              "allocation request. Error [") +
                                  kMiscReadFailed + "].";
    std::list<AllocationRequestInfo_t> requests(1);
    AllocationRequestInfo_t request;
    request.requestKey = "<untouched>";
    struct Case {
        const char* name;
        std::function<bool()> call;
        std::string line;
        long long jobId;
    };
    const Case cases[] = {
        {"all", [&] { return db.getPendingResourceAllocationRequests(requests); },
         std::string("Failed to read rows row from JMMisc table. Error [") + kMiscReadFailed + "].", 0},
        {"one", [&] { return db.getPendingResourceAllocationRequest(10, request); }, oneFailed, 10},
        {"save", [&] { return db.insertAllocationRequestInfo(10, "b", "2"); }, oneFailed, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvLogCapture log;
        kmdb::injectFault(FaultKind::Read, "JMMisc", DB_STORAGE);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMMisc"));
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ(c.line, log.records()[0].text);
        // The list read logs job id 0, and the two reads for job 10 log 10.
        EXPECT_EQ(c.jobId, log.records()[0].jobId);
    }
    // None of the failed calls changed its output or the stored request.
    EXPECT_EQ(1u, requests.size()) << "nothing appended";
    EXPECT_EQ("<untouched>", request.requestKey);
    EXPECT_EQ(1, countRows("JMMisc", "itemType = 35 AND data = 'a:1'")) << "the save changed nothing";
}

// The pending requests read before the failure are appended; the answer is
// false.
TEST_P(ReservationReadsFailingPartWay, PendingRequestsListedPartWay)
{
    addJob(12);
    ASSERT_TRUE(db.insertAllocationRequestInfo(10, "a", "1"));
    ASSERT_TRUE(db.insertAllocationRequestInfo(11, "b", "2"));
    ASSERT_TRUE(db.insertAllocationRequestInfo(12, "c", "3"));
    // The fetch of JMMisc is failed after one row, then after two. The rows read before the
    // failure stay appended after the first element, oldest first, and the call still returns
    // false.
    for (int rows : {1, 2}) {
        SCOPED_TRACE(rows);
        std::list<AllocationRequestInfo_t> requests(1);
        EvLogCapture log;
        failMiscFetchAfter(rows);
        EXPECT_FALSE(db.getPendingResourceAllocationRequests(requests));
        EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMMisc"));
        ASSERT_EQ(static_cast<size_t>(1 + rows), requests.size());
        EXPECT_EQ(10, std::next(requests.begin())->jobId);
        EXPECT_EQ("a", std::next(requests.begin())->requestKey);
        EXPECT_EQ(rows == 2 ? 11 : 10, requests.back().jobId);
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ(std::string("Failed to read rows row from JMMisc table. Error [") + kMiscReadFailed + "].",
                  log.records()[0].text);
        EXPECT_EQ(0, log.records()[0].jobId);
    }
    // Failed reads leave all three stored requests in place.
    EXPECT_EQ(3, countRows("JMMisc", "itemType = 35"));
}
