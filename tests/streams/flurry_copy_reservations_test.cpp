// Flurry copies: the copy-stream row of a reservation, the procedure that
// records a Flurry job's media agents, and the synthetic-full questions.
#include "AgentStreamsFixture.h"

#include "Db/Proc/JMSetFlurryMAs.h"
#include "Db/Tbl/ArchJobStreamStatus.h"

#include <cstring>
#include <vector>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace flurry_copy_reservations {

// Tests the database calls around Flurry copy streams, where each row of ArchJobStreamStatus pairs
// the reading side and the writing side of one stream of a job. getFlurryReservationDetails finds
// one row by job and by one side's rc and reservation ids. The JMSetFlurryMAs procedure turns a
// job's rows into media-agent rows of JMFlurryJobMAs. isMultiStreamSynthFull and isFlurrySynthFull
// answer from stored job options, the subclient's agent type and indexing version, the operation,
// the client and the running backup row. The FlurryCopies fixture writes rows and options before
// each call, and the tests check outputs, return codes and the exact log lines captured with
// EvLogCapture.
constexpr int kJob = 101;
// The source and destination ids of a copy stream. Tests add 1 or 2 to the reservation ids so that
// each row of a job has its own pair.
constexpr int kSrcRc = 11, kSrcRes = 21, kDestRc = 12, kDestRes = 22;
// Option ids handed to EvTask::setStoredOption. The synthetic-full cases show that the first
// governs the multi-stream answer, the second the maximum-streams answer and the third the stream
// count.
constexpr unsigned long long kUseMultiStream = 1370544559ULL;
constexpr unsigned long long kUseMaximumStreams = 1052290939ULL;
constexpr unsigned long long kMaxNumberOfStreams = 327595150ULL;
// Tag of the lines isMultiStreamSynthFull logs. The table-driven test keeps only lines under it,
// so lines tagged "Database  " are left out of its comparison.
const char* const kSynthTag = "isMultiStreamSynthFull";

// Builds on AgentStreamsTest, whose db, subclient, job and SQL helpers the tests use. The static
// helpers here only insert rows and store options, so each test sets up its own state before
// calling db.
class FlurryCopies : public AgentStreamsTest {
protected:
    // One copy stream of the job: reading side (srcRc, srcRes) on media
    // agent srcMa, writing side (destRc, destRes) on destMa, into destCopy.
    static void addCopyStream(int job, int reader, int destCopy, int srcRc, int srcRes, int destRc, int destRes,
                              int srcMa = 0, int destMa = 0)
    {
        // With a null transaction the insert stands outside any caller's unit.
        // TheReadJoinsTheCallersTransaction builds its row with a transaction instead.
        ArchJobStreamStatus t(nullptr);
        ArchJobStreamStatus_t& r = *t.getDataPtr();
        r.JobId = job;
        // JobToken is a char array written by strcpy, so the text must fit in it. The first test
        // reads "token" back.
        std::strcpy(r.JobToken, "token");
        r.StreamReaderId = reader;
        r.DestCopyId = destCopy;
        r.SrcRCId = srcRc;
        r.SrcReservationId = srcRes;
        r.DestRCId = destRc;
        r.DestReservationId = destRes;
        r.SrcMAId = srcMa;
        r.DestMAId = destMa;
        // 5000000000 exceeds 2^32 (4294967296), so reading it back shows that the size survives as
        // a 64-bit value.
        r.TotalSizeToProcess = 5000000000LL;
        // An ASSERT in a void helper returns from the helper only, so the calling test goes on and
        // fails later on its own checks.
        ASSERT_EQ(0, t.rowInsert(true));
    }
    // Stores value under the option id for the job. The second argument is 0 in every call here.
    static void option(long long job, unsigned long long id, long long value)
    {
        EvTask::setStoredOption(static_cast<unsigned long long>(job), 0, id, value);
    }
    // The indexing version the subclient's agent answers with.
    static void indexingVersion(int subclientId, const char* version)
    {
        // The version is kept as a string property, so a test can store text such as "two" that
        // the indexing-version question cannot read.
        setSubclientProp(subclientId, "Indexing Version", version);
    }
};
// Runs each TEST_P of FlurryCopies once per mode that DB_MODES names.
DB_MODES(FlurryCopies);

// ---- reservation details ----

TEST_P(FlurryCopies, AReservationIsFoundOnTheSideAsked)
{
    // Two streams of one job into copy 5 share the rc ids. Reader 1 has source reservation 21 and
    // destination 22; reader 2 has 22 and 23.
    addCopyStream(kJob, 1, 5, kSrcRc, kSrcRes, kDestRc, kDestRes);
    addCopyStream(kJob, 2, 5, kSrcRc, kSrcRes + 1, kDestRc, kDestRes + 1);

    ArchJobStreamStatus_t row;
    // The zorbit id does not enter the query.
    EXPECT_EQ(0, db.getFlurryReservationDetails(kJob, 99, kDestRc, kDestRes + 1, &row, true, nullptr));
    // The sixth argument true asks the writing side. (12, 23) is the second row, so reader 2 comes
    // back with its token and size.
    EXPECT_EQ(2, row.StreamReaderId);
    EXPECT_STREQ("token", row.JobToken);
    EXPECT_EQ(5000000000LL, row.TotalSizeToProcess);

    ArchJobStreamStatus_t source;
    // false asks the reading side. (11, 21) is the first row, reader 1, even though the second
    // argument now names 2.
    EXPECT_EQ(0, db.getFlurryReservationDetails(kJob, 2, kSrcRc, kSrcRes, &source, false, nullptr));
    EXPECT_EQ(1, source.StreamReaderId);

    // A job id beyond 32 bits selects by its low 32 bits, as the rows keep it.
    EXPECT_EQ(0, db.getFlurryReservationDetails((1LL << 32) + kJob, 2, kSrcRc, kSrcRes, &source, false, nullptr));

    // No details pointer: the code only.
    EXPECT_EQ(0, db.getFlurryReservationDetails(kJob, 2, kDestRc, kDestRes, nullptr, true, nullptr));
}

// A lookup that matches nothing answers 100, writes nothing to the details and logs one line
// naming the ids and the job asked about.
TEST_P(FlurryCopies, AMissingReservationIsLoggedAndLeavesTheDetails)
{
    addCopyStream(kJob, 1, 5, kSrcRc, kSrcRes, kDestRc, kDestRes);
    ArchJobStreamStatus_t row;
    // Preset so that the later check on 77 shows neither miss touched the struct.
    row.StreamReaderId = 77;
    EvLogCapture capture;
    // The reading side's ids are no writing side's reservation.
    EXPECT_EQ(100, db.getFlurryReservationDetails(kJob, 2, kSrcRc, kSrcRes, &row, true, nullptr));
    // The right writing-side ids under another job, 102, also miss; this gives the second logged
    // line.
    EXPECT_EQ(100, db.getFlurryReservationDetails(kJob + 1, 2, kDestRc, kDestRes, &row, true, nullptr));
    EXPECT_EQ(77, row.StreamReaderId);
    ASSERT_EQ(2u, capture.size()) << allLines(capture);
    // The line names the rc and reservation of the first call, 11 and 21, and the table.
    EXPECT_EQ("KMManageDBForJM::getFlurryReservationDetails(), There is no row corresponding to rCId[11], "
              "reservationId[21] in ArchJobStreamStatus",
              capture.records()[0].text);
    // The tag is compared with its two trailing spaces.
    EXPECT_EQ("Database  ", capture.records()[0].tag);
    EXPECT_EQ(kJob, capture.records()[0].jobId);
}

// With the table gone the read fails inside getOneRow. The code returned is neither 0 nor the
// no-row 100, and the same number appears in the one logged line.
TEST_P(FlurryCopies, AFailedReadHandsBackTheDatabaseCode)
{
    exec("DROP TABLE ArchJobStreamStatus");
    ArchJobStreamStatus_t row;
    row.StreamReaderId = 77;
    EvLogCapture capture;
    const int rc = db.getFlurryReservationDetails(kJob, 2, kDestRc, kDestRes, &row, true, nullptr);
    EXPECT_NE(0, rc);
    EXPECT_NE(100, rc);
    // As on a miss, a failed read leaves the caller's details as they were.
    EXPECT_EQ(77, row.StreamReaderId);
    ASSERT_EQ(1u, capture.size()) << allLines(capture);
    // Only the text up to the database's own message is compared, since that message differs
    // between modes. rc is spliced into the expected text.
    const std::string prefix = "KMManageDBForJM::getFlurryReservationDetails(), Failed on getOneRow call, Error [" +
                               std::to_string(rc) + "], [";
    EXPECT_EQ(prefix, capture.records()[0].text.substr(0, prefix.size()));
}

TEST_P(FlurryCopies, TheReadJoinsTheCallersTransaction)
{
    // The row below is inserted inside this transaction and never committed.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    {
        ArchJobStreamStatus t(&tran);
        t.getDataPtr()->JobId = kJob;
        t.getDataPtr()->StreamReaderId = 3;
        t.getDataPtr()->DestRCId = kDestRc;
        t.getDataPtr()->DestReservationId = kDestRes;
        ASSERT_EQ(0, t.rowInsert(true));
    }
    ArchJobStreamStatus_t row;
    // Passing &tran reads within the same unit, so the uncommitted row with reader 3 is found.
    EXPECT_EQ(0, db.getFlurryReservationDetails(kJob, 2, kDestRc, kDestRes, &row, true, &tran));
    EXPECT_EQ(3, row.StreamReaderId);
    ASSERT_EQ(0, tran.rollbackTran());
    // After the rollback the row is gone, and a read outside any transaction answers 100.
    EXPECT_EQ(100, db.getFlurryReservationDetails(kJob, 2, kDestRc, kDestRes, &row, true, nullptr));
}

// ---- the procedure that records a Flurry job's media agents ----

TEST_P(FlurryCopies, SetFlurryMAsRecordsEachMediaAgentOfTheJobOnce)
{
    // Job 101's streams: copy 5 reads on 31 twice and writes on 41 and 42; copy 6 reads on 32 and
    // has 0 as its writer; job 102 has its own agents, 33 and 43.
    addCopyStream(kJob, 1, 5, kSrcRc, kSrcRes, kDestRc, kDestRes, 31, 41);
    addCopyStream(kJob, 2, 5, kSrcRc, kSrcRes + 1, kDestRc, kDestRes + 1, 31, 42);
    addCopyStream(kJob, 3, 6, kSrcRc, kSrcRes + 2, kDestRc, kDestRes + 2, 32, 0);
    addCopyStream(kJob + 1, 1, 5, kSrcRc, kSrcRes, kDestRc, kDestRes, 33, 43);

    JMSetFlurryMAs proc(nullptr);
    // Copy 0 records every copy of the job. The second run, with copy 5, touches that copy alone.
    proc.setValues(kJob, 0);
    ASSERT_EQ(0, getOneRow(&proc, false, -1, 0));
    EXPECT_EQ(0, proc.getDataPtr()->errorCode);
    // Four rows: 31 once as reader of copy 5 despite two streams, 41 and 42 as its writers, and 32
    // as reader of copy 6. The 0 writer is skipped.
    EXPECT_EQ(4, countRows("JMFlurryJobMAs", "jobId = 101"));
    EXPECT_EQ(1, countRows("JMFlurryJobMAs", "jobId = 101 AND copyId = 5 AND mediaAgentId = 31 AND isReader = 1"));
    EXPECT_EQ(1, countRows("JMFlurryJobMAs", "jobId = 101 AND copyId = 5 AND mediaAgentId = 42 AND isReader = 0"));
    EXPECT_EQ(0, countRows("JMFlurryJobMAs", "jobId = 101 AND mediaAgentId = 0")) << "0 is no media agent";
    // Another job's streams are not read.
    EXPECT_EQ(0, countRows("JMFlurryJobMAs", "jobId = 102"));

    // Run again for one copy: that copy's agents are replaced, the others stay.
    exec("UPDATE ArchJobStreamStatus SET DestMAId = 44 WHERE JobId = 101 AND DestCopyId = 5");
    // Both copy-5 writers are now 44, so rerunning for copy 5 replaces 41 and 42 with one writer
    // row.
    JMSetFlurryMAs again(nullptr);
    again.setValues(kJob, 5);
    ASSERT_EQ(0, getOneRow(&again, false, -1, 0));
    EXPECT_EQ(1, countRows("JMFlurryJobMAs", "jobId = 101 AND copyId = 5 AND isReader = 0"));
    EXPECT_EQ(1, countRows("JMFlurryJobMAs", "jobId = 101 AND copyId = 5 AND mediaAgentId = 44"));
    // Copy 6's reader row lies outside this run and is kept.
    EXPECT_EQ(1, countRows("JMFlurryJobMAs", "jobId = 101 AND copyId = 6"));

    // A job without copy streams records nothing, and is no error.
    JMSetFlurryMAs none(nullptr);
    // Job 999 has no stream rows.
    none.setValues(999, 0);
    EXPECT_EQ(0, getOneRow(&none, false, -1, 0));
    EXPECT_EQ(0, countRows("JMFlurryJobMAs", "jobId = 999"));
}

// ---- multi-stream synthetic full ----

struct SynthCase {
    const char* what;
    const char* indexingVersion;  // of the job's subclient
    int multi, maximum, count;    // option values; -1 not set, -2 (count) beyond an int
    // Cast to KMOpType at the call; the cases use 4 and 14.
    int opType;
    // The outputs the call is expected to write.
    bool multiStream;
    int numStreams;
    std::vector<std::string> lines;  // the lines under the method's tag, in order
};

TEST_P(FlurryCopies, MultiStreamSynthFullFollowsOptionsIndexingAndOperation)
{
    // Each expected line is matched whole, spelling included. "returned error [1]" goes with an
    // option that was never stored.
    const std::string multiTrue = "evBkpTask.getOptionBool(DATABKPOTION_USE_MULTI_STREAM...) returned [true].";
    const std::string multiFalse = "evBkpTask.getOptionBool(DATABKPOTION_USE_MULTI_STREAM...) returned [false].";
    const std::string multiError = "evBkpTask.getOptionBool(DATABKPOTION_USE_MULTI_STREAM...) returned error [1].";
    const std::string maxTrue = "evBkpTask.getOptionBool(DATAOPT_USE_MAXIMUM_STREAMS...) returned [true].";
    const std::string maxFalse = "evBkpTask.getOptionBool(DATAOPT_USE_MAXIMUM_STREAMS...) returned [false].";
    const std::string maxError = "evBkpTask.getOptionBool(DATAOPT_USE_MAXIMUM_STREAMS...) returned error [1].";
    const std::string count6 = "evBkpTask.getOptionInt(DATAOPT_MAX_NUMBER_OF_STREAMS...) returned [6].";
    const std::string countError = "evBkpTask.getOptionInt(DATAOPT_MAX_NUMBER_OF_STREAMS...) returned error [1].";
    // Error [2] goes with a stored count too large for an int, as in the -2 case below.
    const std::string countRange = "evBkpTask.getOptionInt(DATAOPT_MAX_NUMBER_OF_STREAMS...) returned error [2].";
    // With indexing version 2 and operation 4, multi-stream follows the option. The count is 0
    // when maximum streams is on, the stored 6 when it is off, and 1 when either value can't be
    // read. Operation 14 with version 2 answers true even with the option off or unreadable, and
    // reads nothing further. With version 1, or with no version stored, the answer is false, but
    // the count is still read.
    const SynthCase cases[] = {
        {"maximum streams: 0, count not read", "2", 1, 1, 6, 4, true, 0, {multiTrue, maxTrue}},
        {"a configured count", "2", 1, 0, 6, 4, true, 6, {multiTrue, maxFalse, count6}},
        {"count not set", "2", 1, 0, -1, 4, true, 1, {multiTrue, maxFalse, countError}},
        {"count out of range", "2", 1, 0, -2, 4, true, 1, {multiTrue, maxFalse, countRange}},
        {"maximum not set", "2", 1, -1, 6, 4, true, 1, {multiTrue, maxError}},
        {"option off, operation 14", "2", 0, 1, 6, 14, true, 1, {multiFalse}},
        {"option unreadable, operation 14", "2", -1, 1, 6, 14, true, 1, {multiError}},
        {"option off, a backup", "2", 0, -1, -1, 4, false, 1, {multiFalse}},
        {"indexing version 1", "1", 1, 0, 6, 14, false, 6, {multiTrue, maxFalse, count6}},
        {"no indexing version: 1", nullptr, 1, 0, 6, 14, false, 6, {multiTrue, maxFalse, count6}},
    };
    // Each case gets its own job (201 onward) and subclient (5000 plus the job), so one case's
    // options and properties never reach the next.
    int job = 200;
    for (const SynthCase& c : cases) {
        SCOPED_TRACE(c.what);
        ++job;
        const int subclient = 5000 + job;
        addSubclient(subclient, kServer, kFsAgent, 0, kDefaultSet, "synth" + std::to_string(job));
        // A null version leaves the property unset.
        if (c.indexingVersion)
            indexingVersion(subclient, c.indexingVersion);
        ASSERT_EQ(0, addBackupJob(job, subclient));
        // -1 leaves an option unstored, which the call reports as error [1].
        if (c.multi >= 0)
            option(job, kUseMultiStream, c.multi);
        if (c.maximum >= 0)
            option(job, kUseMaximumStreams, c.maximum);
        // For -2 the count is stored as 2^40, which is beyond an int.
        if (c.count >= 0)
            option(job, kMaxNumberOfStreams, c.count);
        else if (c.count == -2)
            option(job, kMaxNumberOfStreams, 1LL << 40);

        // Outputs are preset to the opposite of the expected answer and to -5, so each check shows
        // that the call wrote them.
        bool multiStream = !c.multiStream;
        int numStreams = -5;
        unsigned long client = kServer;
        EvLogCapture capture;
        // Every case here answers 2. The paths that answer 1 are covered in
        // WithoutApplicationOrIndexingVersionTheAnswerIsOne.
        EXPECT_EQ(2, db.isMultiStreamSynthFull(job, multiStream, numStreams, &client, static_cast<KMOpType>(c.opType)));
        EXPECT_EQ(c.multiStream, multiStream);
        EXPECT_EQ(c.numStreams, numStreams);
        std::vector<std::string> lines;
        for (const EvLogRecord& r : capture.records()) {
            // Lines under other tags, such as "Database  ", are skipped.
            if (r.tag != kSynthTag)
                continue;
            // Every kept line must be level 2 and carry the case's job.
            EXPECT_EQ(2, r.level) << r.text;
            EXPECT_EQ(job, r.jobId) << r.text;
            lines.push_back(r.text);
        }
        EXPECT_EQ(c.lines, lines) << allLines(capture);
    }
}

TEST_P(FlurryCopies, AgentTypesWithoutIndexingVersionTwoAreNoMultiStreamJob)
{
    // Agent type 2 in place of kFsAgent. In the table test, operation 14 with version 2 answered
    // true; here the answer is false, while the count still follows maximum streams and comes out
    // 0.
    addSubclient(5100, kServer, 2, 0, kDefaultSet, "agent2");
    indexingVersion(5100, "2");
    ASSERT_EQ(0, addBackupJob(kJob, 5100));
    option(kJob, kUseMultiStream, 1);
    option(kJob, kUseMaximumStreams, 1);
    bool multiStream = true;
    int numStreams = -1;
    unsigned long client = kServer;
    EXPECT_EQ(2, db.isMultiStreamSynthFull(kJob, multiStream, numStreams, &client, static_cast<KMOpType>(14)));
    EXPECT_FALSE(multiStream);
    EXPECT_EQ(0, numStreams);
}

TEST_P(FlurryCopies, ACloudLaptopIsForcedToMultiStream)
{
    // Listing the laptop client overrides the rest. Option off, version 1 and operation 4 would
    // otherwise answer false, as in the "option off, a backup" case.
    sql("INSERT INTO APP_CloudLaptopClient (clientId) VALUES (" + std::to_string(kLaptop) + ")");
    indexingVersion(kLaptopSc, "1");
    ASSERT_EQ(0, addBackupJob(kJob, kLaptopSc));
    option(kJob, kUseMultiStream, 0);

    bool multiStream = false;
    int numStreams = 0;
    unsigned long laptop = kLaptop;
    EvLogCapture capture;
    EXPECT_EQ(2, db.isMultiStreamSynthFull(kJob, multiStream, numStreams, &laptop, static_cast<KMOpType>(4)));
    EXPECT_TRUE(multiStream);
    EXPECT_EQ(1, numStreams);
    // The forcing is logged under "Database  ", not under the method's own tag.
    const EvLogRecord* line =
        findLine(capture, "Synthetic full job is for cloud laptop. Forcing multi streams flurry job");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("Database  ", line->tag);
    EXPECT_EQ(kJob, line->jobId);

    // The client given is the one asked about.
    unsigned long server = kServer;
    // Same job, with kServer passed as the client. The list is checked against the pointer's
    // client, so the answer is false again.
    EXPECT_EQ(2, db.isMultiStreamSynthFull(kJob, multiStream, numStreams, &server, static_cast<KMOpType>(4)));
    EXPECT_FALSE(multiStream);
}

TEST_P(FlurryCopies, WithoutAClientIdTheJobsClientIsAsked)
{
    // A subclient whose whole configuration can be named, as the client lookup needs.
    addInstance(306, "default");
    // The subclient sits on kLaptop under instance 306.
    addSubclient(5200, kLaptop, kFsAgent, 306, kDefaultSet, "laptopDefault");
    indexingVersion(5200, "1");
    ASSERT_EQ(0, addBackupJob(kJob, 5200));
    // Client 0 is listed, which makes the fallback to client 0 visible.
    sql("INSERT INTO APP_CloudLaptopClient (clientId) VALUES (0)");
    bool multiStream = false;
    int numStreams = 0;
    // The job's client cannot be found (its zorbit has no configuration row):
    // the check runs with client 0, which the list here names.
    EXPECT_EQ(2, db.isMultiStreamSynthFull(kJob, multiStream, numStreams, nullptr, static_cast<KMOpType>(4)));
    EXPECT_TRUE(multiStream);

    // Once the client is found, the laptop list is asked about it instead.
    sql("INSERT INTO APP_Zorbit (id, number, aliasName) VALUES (2, 1, 'local')");
    EXPECT_EQ(2, db.isMultiStreamSynthFull(kJob, multiStream, numStreams, nullptr, static_cast<KMOpType>(4)));
    EXPECT_FALSE(multiStream);
    // Listing kLaptop turns the answer true again.
    sql("INSERT INTO APP_CloudLaptopClient (clientId) VALUES (" + std::to_string(kLaptop) + ")");
    EXPECT_EQ(2, db.isMultiStreamSynthFull(kJob, multiStream, numStreams, nullptr, static_cast<KMOpType>(4)));
    EXPECT_TRUE(multiStream);
}

// When the subclient or its indexing status can't be had, the call answers 1 with no multi-stream
// and one stream, even though the options would give the maximum.
TEST_P(FlurryCopies, WithoutApplicationOrIndexingVersionTheAnswerIsOne)
{
    option(kJob, kUseMultiStream, 1);
    option(kJob, kUseMaximumStreams, 1);
    unsigned long client = kServer;
    bool multiStream = true;
    int numStreams = 9;
    {
        // No backup row, running or completed.
        ASSERT_EQ(0, addJob(kJob, 14));
        EvLogCapture capture;
        // The job has no backup row, so the subclient lookup finds nothing and logs code 100.
        EXPECT_EQ(1, db.isMultiStreamSynthFull(kJob, multiStream, numStreams, &client, static_cast<KMOpType>(14)));
        EXPECT_FALSE(multiStream);
        EXPECT_EQ(1, numStreams);
        const EvLogRecord* line = findLine(capture, "Unable to obtain SubClient ID for the job with error code 100.");
        ASSERT_NE(nullptr, line) << allLines(capture);
        EXPECT_EQ(kSynthTag, line->tag);
        EXPECT_EQ(2, line->level);
    }
    {
        // A subclient that has no configuration row: its agent type is unknown.
        ASSERT_EQ(0, addBackupJob(kJob + 1, 7777));
        // Reset so that this block shows the outputs written again.
        multiStream = true;
        numStreams = 9;
        EvLogCapture capture;
        // Subclient 7777 has no configuration row, so the indexing-status step fails with 100.
        EXPECT_EQ(1, db.isMultiStreamSynthFull(kJob + 1, multiStream, numStreams, &client, static_cast<KMOpType>(14)));
        EXPECT_FALSE(multiStream);
        EXPECT_EQ(1, numStreams);
        EXPECT_NE(nullptr,
                  findLine(capture, "Unable to obtain SubClient indexing status for the job with error code 100."))
            << allLines(capture);
    }
    {
        // The indexing-version question answers with an error.
        indexingVersion(kDocsSc, "two");
        ASSERT_EQ(0, addBackupJob(kJob + 2, kDocsSc));
        EvLogCapture capture;
        // With "two" stored as the version, the indexing-version question fails with -1.
        EXPECT_EQ(1, db.isMultiStreamSynthFull(kJob + 2, multiStream, numStreams, &client, static_cast<KMOpType>(14)));
        EXPECT_FALSE(multiStream);
        EXPECT_NE(nullptr,
                  findLine(capture, "Unable to obtain SubClient indexing status for the job with error code -1."))
            << allLines(capture);
    }
}

// ---- Flurry synthetic full ----

TEST_P(FlurryCopies, FlurrySynthFullIsTheBitOfTheRunningRow)
{
    // For job 101 the flags argument has 0x4000 set. Job 102 has 0x8000 and every bit below
    // 0x4000, but not 0x4000 itself, so bit 0x4000 alone decides.
    ASSERT_EQ(0, addBackupJob(kJob, kDocsSc, 0x4000 | 0x1));
    ASSERT_EQ(0, addBackupJob(kJob + 1, kDocsSc, 0x8000 | 0x3FFF));
    bool flurry = false;
    EXPECT_EQ(2, db.isFlurrySynthFull(kJob, flurry));
    EXPECT_TRUE(flurry);
    EXPECT_EQ(2, db.isFlurrySynthFull(kJob + 1, flurry));
    EXPECT_FALSE(flurry);

    // Preset true. Job 103 has no running row, so the call answers 1 and clears the flag.
    flurry = true;
    EvLogCapture capture;
    EXPECT_EQ(1, db.isFlurrySynthFull(kJob + 2, flurry));
    EXPECT_FALSE(flurry);
    const EvLogRecord* line = findLine(capture,
                                       "Failed to get running backup job info for job [103], zorbit [2] to check if it "
                                       "is flurry synthetic full.");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("Database  ", line->tag);
    // The reader logs the missing row itself.
    EXPECT_EQ(2u, capture.size()) << allLines(capture);
}

}  // namespace flurry_copy_reservations
}  // namespace
