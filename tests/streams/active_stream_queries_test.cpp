// The streams of a job and whether it has an active one; and the stream
// reads the database fails, at once or after some rows.
#include "ReadErrorsSupport.h"

#include "Db/Proc/JMGetActiveStream.h"

#include <vector>

using namespace resources;
using namespace streamrows;
using kmdb::FaultKind;

// Three streams are added for job 11, two on the local zorbit and one on zorbit 5. Only the two
// local ones may come back, and 22 comes before 21 even though it was added later.
TEST_P(ResourceQueries, TheStreamsOfAJob)
{
    ASSERT_EQ(0, addStream({11, kLocalZorbit, 21, 31, 1, 3, 2, 4, "5,6,", 1}));
    ASSERT_EQ(0, addStream({11, kLocalZorbit, 22, 32, 1, 2, 2, 4, "", 9}));
    // This stream belongs to zorbit 5, so the local-zorbit read must leave it out.
    ASSERT_EQ(0, addStream({11, 5, 23, 33}));
    // 12345678901 is larger than 2147483647, so the read must keep numFiles as a 64-bit value for
    // this row.
    exec("UPDATE JMJobStreams SET destMedAgent = 'ma-one', numFiles = 12345678901, throughput = 1.5 WHERE srcRcId = 21");

    // The vector starts with two default records, so the size checks below show that the call
    // clears it before appending.
    std::vector<JMGetActiveStream_t> streams(2);
    ASSERT_TRUE(db.getJobStreamsInfo(streams, 11, kLocalZorbit));
    ASSERT_EQ(2u, streams.size()) << "cleared first, then one record per stream of the zorbit";
    EXPECT_EQ(22, streams[0].srcRcId) << "in stream order";
    EXPECT_EQ(9, streams[0].status);
    EXPECT_EQ(nullptr, streams[0].destMedAgent);
    const JMGetActiveStream_t copy(streams[0]);
    EXPECT_EQ(nullptr, copy.destMedAgent) << "a null text stays null when copied";
    EXPECT_EQ(21, streams[1].srcRcId);
    EXPECT_EQ(11, streams[1].jobID);
    EXPECT_EQ(31, streams[1].destRcId);
    EXPECT_EQ(831, streams[1].destReservationId);
    EXPECT_EQ(12345678901LL, streams[1].numFiles);
    EXPECT_FLOAT_EQ(1.5f, streams[1].throughput);
    EXPECT_STREQ("ma-one", streams[1].destMedAgent);
    EXPECT_STREQ("5,6,", streams[1].failureReason);

    // Job 10 has no streams, so even a successful read leaves the vector cleared.
    ASSERT_TRUE(db.getJobStreamsInfo(streams, 10, kLocalZorbit));
    EXPECT_TRUE(streams.empty());
}

TEST_P(ResourceQueries, AnActiveStreamIsOneInStatus1)
{
    // Each row differs from job 7, zorbit 2, status 1 in exactly one column: its status, its
    // zorbit or its job. The count must therefore be 0.
    exec("INSERT INTO ActiveStreams (jobId, zorbitId, status) VALUES (7, 2, 2), (7, 5, 1), (8, 2, 1)");
    EvLogCapture log;
    EXPECT_FALSE(db.doesJobHaveActiveStream(7, kLocalZorbit));
    const EvLogRecord* line = findLine(log, "Got active stream count [0].");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(5, line->level);
    EXPECT_EQ(7, line->jobId);
    // The comparison is exact, so the two trailing spaces of the tag are part of what is checked.
    EXPECT_EQ("Database  ", line->tag);

    // Two identical rows give a count of 2, so duplicates are counted rather than collapsed.
    exec("INSERT INTO ActiveStreams (jobId, zorbitId, status) VALUES (7, 2, 1), (7, 2, 1)");
    log.clear();
    EXPECT_TRUE(db.doesJobHaveActiveStream(7, kLocalZorbit));
    EXPECT_NE(nullptr, findLine(log, "Got active stream count [2].")) << allLines(log);

    // The relation belongs to other components: when it is missing the count
    // cannot be read, which reads as no active stream.
    exec("DROP TABLE ActiveStreams");
    log.clear();
    EXPECT_FALSE(db.doesJobHaveActiveStream(7, kLocalZorbit));
    ASSERT_EQ(1u, log.size()) << allLines(log);
    // rfind with position 0 only matches at the start, so this checks that the single line begins
    // with the failure prefix.
    EXPECT_EQ(0u, log.records()[0].text.rfind("Failed to get active stream count. Error [1001- ", 0)) << allLines(log);
}

// The test runs once for each kind of procedure fault. The injected fault makes the read fail and
// empties the caller's vector. expectNoFaultLeft checks that the one injected fault was used up.
TEST_P(ResourceReadErrors, StreamsThatCannotBeReadLeaveAnEmptyList)
{
    ASSERT_EQ(0, addStream({7, kLocalZorbit, 41, 51, 1, 1, 2, 1}));
    for (const ProcedureFault& f : kProcedureFaults) {
        SCOPED_TRACE(f.on);
        std::vector<JMGetActiveStream_t> streams(2);
        EvLogCapture log;
        kmdb::injectFault(f.kind, "JMGetActiveStream", DB_STORAGE);
        EXPECT_FALSE(db.getJobStreamsInfo(streams, 7, kLocalZorbit));
        expectNoFaultLeft(f.kind, "JMGetActiveStream");
        EXPECT_TRUE(streams.empty());
        EXPECT_NE(nullptr, findLine(log, "Database error encountered when fetching from stored proc "
                                         "[JMGetActiveStream], Error = [" +
                                             injected(f, "JMGetActiveStream") + "]."))
            << allLines(log);
        // The fault is spent, so the same read with no injection finds the one stream of job 7.
        ASSERT_TRUE(db.getJobStreamsInfo(streams, 7, kLocalZorbit));
        EXPECT_EQ(1u, streams.size());
    }
}

// The streams read before the failure stay in the caller's vector.
TEST_P(ResourceReadsFailingPartWay, StreamsReadBeforeAFailureStayInTheVector)
{
    ASSERT_EQ(0, addStream({7, kLocalZorbit, 21, 31, 1, 1, 2, 1}));
    ASSERT_EQ(0, addStream({7, kLocalZorbit, 22, 32, 1, 2, 2, 1}));
    ASSERT_EQ(0, addStream({7, kLocalZorbit, 23, 33, 1, 3, 2, 1}));
    // The fetch is failed after one row, then after two. The vector must hold exactly the rows
    // read before the failure, in the order read.
    for (int rows : {1, 2}) {
        SCOPED_TRACE(rows);
        std::vector<JMGetActiveStream_t> streams(5);
        EvLogCapture log;
        failFetchAfter("JMGetActiveStream", rows);
        EXPECT_FALSE(db.getJobStreamsInfo(streams, 7, kLocalZorbit));
        EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMGetActiveStream"));
        ASSERT_EQ(static_cast<size_t>(rows), streams.size()) << "cleared, then the rows read";
        EXPECT_EQ(21, streams[0].srcRcId);
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ("Database error encountered when fetching from stored proc [JMGetActiveStream], Error = [" +
                      injectedRead("JMGetActiveStream") + "].",
                  log.records()[0].text);
        // The failure line carries job id 0 rather than 7.
        EXPECT_EQ(0, log.records()[0].jobId);
    }
}
