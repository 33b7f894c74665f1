// Waiting streams: the full and the source-and-destination forms of
// updateWaitingStream against the embedded database, their reason lists,
// limits and failures, and eight threads recording waits on one job's
// streams at once, each with a facade of its own: one row per stream, and
// no row ever names a message that is gone.
#include "WaitingStreamsSupport.h"

#include "platform/time/MDTime.h"

#include <atomic>
#include <functional>
#include <thread>

using namespace streamrows;

namespace {

// Compared character for character with the logged line, so its spacing, such as no space after
// the first comma, has to stay as it is.
constexpr const char* kUpdatedLine =
    "KMManageDBForJM::updateWaitingStream(),Updated stream in table [JMJobStreams] for srcCopyId = %d, srcStream %d, "
    "srcRcid = %d, destCopyId = %d, destStream = %d, destRcid = %d.";
// The line the full form logs when storing one message of the list fails.
constexpr const char* kFullStoreFailed =
    "KMManageDBForJM::updateWaitingStream(), Error in inserting failure reason for srcCopyId = %d, srcStream %d, "
    "srcRcid = %d, destCopyId = %d, destStream = %d, destRcid = %d. Rolling back the transaction.";

}  // namespace

DB_MODES(WaitingStreams);

TEST_P(WaitingStreams, FullFormInsertsAWaitingRowAndStampsTheJob)
{
    auto list = messageRun(3);
    EvLogCapture log;
    // Taken before the call, so the job's stamp must be at least this.
    const long long before = MDTime::getCurrentTimeInMSecs();
    // Job 10, group 77, copies 1 and 2 and barcode BC001, checked below, are not passed here, so
    // they come from the helper full; status 9 is what an inserted row gets.
    ASSERT_TRUE(full(4, 21, 31, &list, kLocalZorbit, 3, 4, 4096));

    JMJobStreams t(nullptr);
    const JMJobStreams_t* r = readStream(t, 10, 21, 31);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(9, r->status);
    EXPECT_EQ(77, r->archGrpId);
    EXPECT_EQ(1, r->srcCopyId);
    EXPECT_EQ(3, r->streamNum);
    EXPECT_EQ(2, r->destCopyId);
    EXPECT_EQ(4, r->destStreamNum);
    EXPECT_EQ(4096, r->totalToCopy);
    EXPECT_STREQ("BC001", r->srcBarCode);
    EXPECT_EQ(nullptr, r->destMedAgent);
    const std::vector<int> ids = idsOf(r->failureReason);
    ASSERT_EQ(3u, ids.size());
    EXPECT_TRUE(allStored(r->failureReason));
    EXPECT_EQ(3, storedMessages());
    EXPECT_GE(stampOf(10), before);

    const EvLogRecord* inserted = findLine(
        log, "---- [JMJobStreams] inserted for <Copy/Stream> Source <1/3> Target <2/4> ---- srcRCID [21] destRCID [31] "
             "srcRID [0] destRID [0] status [9]");
    ASSERT_NE(nullptr, inserted) << allLines(log);
    EXPECT_EQ(3, inserted->level);
    // The tag carries two trailing spaces.
    EXPECT_EQ("Database  ", inserted->tag);
    EXPECT_EQ(10, inserted->jobId);
}

TEST_P(WaitingStreams, FullFormReplacesTheReasonsOfAFoundRowAndDeletesTheOldMessages)
{
    const std::string old = addWaitingRow(21, 31);
    // Status 1 differs from the 9 of an inserted row, which lets the check below show that a found
    // row keeps its own status.
    exec("UPDATE JMJobStreams SET status = 1 WHERE jobId = 10");
    auto list = messageRun(1, 7000);
    EvLogCapture log;
    // Job type 4 finds the row by its source, 21 and stream 3, so the row moves from destination
    // 31 to 33 and gets the new amount and a one-item list.
    ASSERT_TRUE(full(4, 21, 33, &list, kLocalZorbit, 3, 4, 55));

    JMJobStreams t(nullptr);
    const JMJobStreams_t* r = readStream(t, 10, 21, 33);
    ASSERT_NE(nullptr, r) << "the destination moved to the given controller";
    EXPECT_EQ(55, r->totalToCopy);
    EXPECT_EQ(1, r->status) << "the status of a found row stays";
    EXPECT_EQ(1u, idsOf(r->failureReason).size());
    EXPECT_TRUE(allStored(r->failureReason));
    EXPECT_TRUE(noneStored(old));
    const EvLogRecord* updated = findLine(log, lineOf(kUpdatedLine, 1, 3, 21, 2, 4, 33));
    ASSERT_NE(nullptr, updated) << allLines(log);
    EXPECT_EQ(3, updated->level);
}

TEST_P(WaitingStreams, FullFormWithoutReasonsClearsAListAndLeavesAnEmptyOneAlone)
{
    const std::string old = addWaitingRow(21, 31);
    std::list<EvMessageContainer> empty;
    // A null list and an empty one are both expected to act as no reasons.
    for (std::list<EvMessageContainer>* list : {static_cast<std::list<EvMessageContainer>*>(nullptr), &empty}) {
        SCOPED_TRACE(list ? "empty list" : "null list");
        // Puts the old list and amount back so each case starts from a row that has reasons.
        exec("UPDATE JMJobStreams SET failureReason = '" + old + "', totalToCopy = 1 WHERE jobId = 10");
        ASSERT_TRUE(full(4, 21, 31, list, kLocalZorbit, 3, 4, 500));
        // The first call clears the list and writes the amount 500.
        EXPECT_EQ("", reasonsOf(10, 21, 31));
        EXPECT_EQ(1, countRows("JMJobStreams", "jobId = 10 AND totalToCopy = 500"));

        // The list is empty already: nothing is written, not even the amount.
        EvLogCapture log;
        ASSERT_TRUE(full(4, 21, 31, list, kLocalZorbit, 3, 4, 900));
        EXPECT_EQ(1, countRows("JMJobStreams", "jobId = 10 AND totalToCopy = 500"));
        EXPECT_EQ(nullptr, findLine(log, lineOf(kUpdatedLine, 1, 3, 21, 2, 4, 31))) << allLines(log);
    }
    EXPECT_TRUE(noneStored(old));
}

TEST_P(WaitingStreams, FullFormAddressesByJobType)
{
    struct Case {
        int type;
        int destRc;               // the destination given
        int rowsUpdated;          // of the rows (21, 31) and (21, 32)
        const char* warning;      // the stream-number warning, when logged
    };
    // Types 6 and 25 find the row by destination rcid and stream and are given destination stream
    // 9 against the stored 4; type 4 finds it by source and is given source stream 8 against the
    // stored 3. Each logs the mismatch and still updates.
    const Case cases[] = {
        {6, 31, 1,
         "Warning : Mismatch in streamNumber. Called with params : srcRcId[21], destRcId[31] and destStream [9].Valued "
         "from DB destStreamNum [4]."},
        {25, 32, 1,
         "Warning : Mismatch in streamNumber. Called with params : srcRcId[21], destRcId[32] and destStream [9].Valued "
         "from DB destStreamNum [4]."},
        {4, 31, 1, "Warning : Mismatch in streamNumber. Called with params : srcRcId[21], srcStream[8].Valued from DB "
                   "streamNum [3]."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        exec("DELETE FROM JMJobStreams");
        ASSERT_EQ(0, addStream({10, kLocalZorbit, 21, 31, 1, 3, 2, 4, "", 1}));
        if (c.type != 4) {  // with one controller the second row would be found too
            ASSERT_EQ(0, addStream({10, kLocalZorbit, 21, 32, 1, 3, 2, 4, "", 1}));
        }
        auto list = messageRun(1);
        EvLogCapture log;
        const bool bothSides = c.type != 4;
        // For types 6 and 25 the source stream 3 matches and the destination 9 does not; for type
        // 4 the source 8 does not and the destination 4 does.
        ASSERT_TRUE(full(c.type, 21, c.destRc, &list, kLocalZorbit, bothSides ? 3 : 8, bothSides ? 9 : 4, 64));
        EXPECT_NE(nullptr, findLine(log, c.warning)) << allLines(log);
        // Only the row with the given destination gets the amount 64; the other of the pair keeps
        // its own.
        EXPECT_EQ(c.rowsUpdated, countRows("JMJobStreams", "jobId = 10 AND totalToCopy = 64"));
        EXPECT_EQ(1, countRows("JMJobStreams",
                               "jobId = 10 AND totalToCopy = 64 AND destRcId = " + std::to_string(c.destRc)));
    }
}

TEST_P(WaitingStreams, FullFormOverOtherJobTypesMovingTwoRowsOntoOneKeyFailsAndKeepsTheirReasons)
{
    const std::string first = addWaitingRow(21, 31);
    // A second row with source 21, destination 32 and the same list as the first.
    ASSERT_EQ(0, addStream({10, kLocalZorbit, 21, 32, 1, 3, 2, 4, first, 1}));
    auto list = messageRun(1);
    EvLogCapture log;
    // Type 4 finds both rows by source 21 and would move both to destination 35, one key for two
    // rows, so the update fails with error 101.
    EXPECT_FALSE(full(4, 21, 35, &list, kLocalZorbit));
    EXPECT_EQ(first, reasonsOf(10, 21, 31));
    EXPECT_EQ(first, reasonsOf(10, 21, 32));
    EXPECT_TRUE(allStored(first)) << "the old messages go only once the rows list the new ones";
    const std::string failure = lineOf(
        "KMManageDBForJM::updateWaitingStream(), Failed to update stream in table [JMJobStreams] for srcCopyId = %d, "
        "srcStream %d, srcRcid = %d, destCopyId = %d, destStream = %d, destRcid = %d, Error [%d] = [%s].",
        1, 3, 21, 2, 4, 35, 101, DBtable::getErrorStr(101).c_str());
    EXPECT_NE(nullptr, findLine(log, failure)) << allLines(log);
}

TEST_P(WaitingStreams, FullFormFindsTheRowItInsertedUnderTheZorbitItWasGiven)
{
    // Zorbit 0 ends up stored as kLocalZorbit, while 5 is stored as given.
    for (unsigned long zorbit : {0UL, 5UL}) {
        SCOPED_TRACE(zorbit);
        const int stored = zorbit == 0 ? kLocalZorbit : 5;
        exec("DELETE FROM JMJobStreams");
        auto list = messageRun(1);
        ASSERT_TRUE(db.updateWaitingStream(11, jobType(4), 77, 1, 3, 21, std::string(), 10, 2, 4, 31, &list, zorbit));
        EXPECT_EQ(1, countRows("JMJobStreams", "jobId = 11 AND zorbitId = " + std::to_string(stored)));
        EvLogCapture log;
        // The second identical call must find the row it just inserted under that zorbit and
        // update it rather than insert a second row.
        ASSERT_TRUE(db.updateWaitingStream(11, jobType(4), 77, 1, 3, 21, std::string(), 10, 2, 4, 31, &list, zorbit));
        EXPECT_EQ(1, countRows("JMJobStreams", "jobId = 11"));
        EXPECT_NE(nullptr, findLine(log, lineOf(kUpdatedLine, 1, 3, 21, 2, 4, 31))) << allLines(log);
        // The job's stamp is read under the same zorbit as the row.
        EXPECT_GT(stampOf(11, stored), 0);
    }
}

TEST_P(WaitingStreams, AFailedMessageStoreEndsTheListButNotTheCall)
{
    // The store of 0 fails, so the list ends at 5001, yet the call still returns true.
    auto list = messages({5001, 0, 5003});
    EvLogCapture log;
    ASSERT_TRUE(full(4, 21, 31, &list));
    EXPECT_EQ(1u, idsOf(reasonsOf(10, 21, 31)).size());
    EXPECT_EQ(1, storedMessages()) << "the message after the failure is not stored";
    EXPECT_NE(nullptr, findLine(log, lineOf(kFullStoreFailed, 1, 3, 21, 2, 4, 31))) << allLines(log);

    auto again = messages({0});
    // A row for the source-and-destination form, which does not insert one itself.
    ASSERT_EQ(0, addStream({10, kLocalZorbit, 22, 32}));
    // Clears the capture so the search sees only the second call.
    log.clear();
    // This form too returns true after a failed store, unlike the reader/writer form, and logs the
    // rollback.
    ASSERT_TRUE(sides(22, 32, &again));
    EXPECT_NE(nullptr, findLine(log, "KMManageDBForJM::updateWaitingStream(), Error in inserting failure reason for "
                                     "srcRcid = 22 and destRcid = 32. Rolling back the transaction"))
        << allLines(log);
}

TEST_P(WaitingStreams, TheFirstTwoFormsListAtMost255Characters)
{
    sixDigitMessageIds();
    // The source-and-destination form only updates an existing row, so (22, 32) is added first.
    ASSERT_EQ(0, addStream({10, kLocalZorbit, 22, 32}));
    for (bool fullForm : {true, false}) {
        SCOPED_TRACE(fullForm ? "full" : "source and destination");
        // Stored messages are cleared so each pass counts only its own.
        exec("DELETE FROM JMFailureReasonMsg");
        auto list = messageRun(40);
        ASSERT_TRUE(fullForm ? full(4, 21, 31, &list) : sides(22, 32, &list));
        const std::string reasons = fullForm ? reasonsOf(10, 21, 31) : reasonsOf(10, 22, 32);
        EXPECT_EQ(36u, idsOf(reasons).size());
        // At 7 characters an item, 36 items make 252; a 37th would make 259, past the 255 of these
        // forms.
        EXPECT_EQ(252u, reasons.size());
        EXPECT_TRUE(allStored(reasons));
        EXPECT_EQ(36, storedMessages()) << "the 37th is deleted again and the rest are not stored";
    }
}

TEST_P(WaitingStreams, SourceAndDestinationFormAlwaysWritesTheList)
{
    const std::string old = addWaitingRow(21, 31);
    EvLogCapture log;
    // A null list still writes an empty list to the row and deletes the old messages.
    ASSERT_TRUE(sides(21, 31, nullptr));
    EXPECT_EQ("", reasonsOf(10, 21, 31));
    EXPECT_TRUE(noneStored(old));
    const EvLogRecord* line = findLine(
        log, "[JMJobStreams] updated failure reason for <Copy/Stream> Source <1/3> Target <2/4> ---- srcRCID [21] "
             "destRCID [31] srcRID [0] destRID [0] status [9]");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(3, line->level);

    log.clear();
    ASSERT_TRUE(sides(21, 31, nullptr));
    EXPECT_NE(nullptr, findLine(log, line->text)) << "written again although nothing changed";
}

TEST_P(WaitingStreams, SourceAndDestinationFormWithoutRowStoresTheMessagesAndStampsTheJob)
{
    auto list = messageRun(2);
    // No row for (21, 31): nothing is inserted, but the two messages are stored and the job is
    // stamped anyway.
    ASSERT_TRUE(sides(21, 31, &list));
    EXPECT_EQ(0, countRows("JMJobStreams"));
    EXPECT_EQ(2, storedMessages());
    EXPECT_GT(stampOf(10), 0);
}

TEST_P(WaitingStreams, ABusyWriterFailsEachFormWithoutTouchingTheRow)
{
    const std::string old = addWaitingRow(21, 31);
    // Read before any call so every case can check that the stamp stays.
    const long long stamp = stampOf(10);
    const std::string deadlock = kErrorText;
    struct Case {
        const char* name;
        std::function<bool(WaitingStreams&)> call;
        std::string line;
    };
    // Each case fails at its first write with DB_DEADLOCK: the full form at updating the found
    // row, the new-row case at inserting (no row for 22, 32 exists), the source-and-destination
    // form at updating, and the reader/writer form already at starting its lookup transaction.
    const Case cases[] = {
        {"full", [](WaitingStreams& w) { return w.full(4, 21, 31, nullptr, kLocalZorbit, 3, 4, 77); },
         lineOf("KMManageDBForJM::updateWaitingStream(), Failed to update stream in table [JMJobStreams] for "
                "srcCopyId = %d, srcStream %d, srcRcid = %d, destCopyId = %d, destStream = %d, destRcid = %d, Error "
                "[%d] = [%s].",
                1, 3, 21, 2, 4, 31, DB_DEADLOCK, deadlock.c_str())},
        {"new row", [](WaitingStreams& w) { return w.full(4, 22, 32, nullptr); },
         lineOf("KMManageDBForJM::updateWaitingStream(), Failed to insert row in table [JMJobStreams] for srcCopyId = "
                "%d, srcStream %d, srcRcid = %d, destCopyId = %d, destStream = %d, destRcid = %d, Error [%d] = [%s].",
                1, 3, 22, 2, 4, 32, DB_DEADLOCK, deadlock.c_str())},
        {"source and destination", [](WaitingStreams& w) { return w.sides(21, 31, nullptr); },
         lineOf("KMManageDBForJM::updateWaitingStream(), Failed to update stream in table [JMJobStreams] for srcRcid "
                "= %d and destRcid = %d, Error [%d] = [%s].",
                21, 31, DB_DEADLOCK, deadlock.c_str())},
        {"reader/writer", [](WaitingStreams& w) { return w.oneSide(21, 1, nullptr); },
         lineOf("KMManageDBForJM::updateWaitingStream(), Failed to start transaction to lookup row in table "
                "[JMJobStreams] for rcid = %d, Error [%d] = [%s].",
                21, DB_DEADLOCK, deadlock.c_str())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvLogCapture log;
        {
            // The hold ends with this block, before the checks below read the tables.
            auto busy = holdWriter();
            EXPECT_FALSE(c.call(*this));
        }
        EXPECT_NE(nullptr, findLine(log, withErrorText(c.line))) << allLines(log);
        // Every case leaves the one row, its reasons and its messages as they were.
        EXPECT_EQ(old, reasonsOf(10, 21, 31));
        EXPECT_TRUE(allStored(old));
        EXPECT_EQ(1, countRows("JMJobStreams"));
        EXPECT_EQ(stamp, stampOf(10)) << "a failed call does not stamp the job";
    }
}

class WaitingStreamThreads : public StreamRowsTest {};
DB_MODES(WaitingStreamThreads);

TEST_P(WaitingStreamThreads, EightThreadsLeaveOneRowPerStreamNamingStoredMessages)
{
    // 8 threads of 12 calls over 4 streams; each call takes stream (t + i) % 4, so every thread
    // visits every stream three times.
    constexpr int kThreads = 8, kCalls = 12, kStreams = 4;
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &succeeded] {
            // Each thread builds and calls a facade of its own instead of the fixture's db.
            KMManageDBForJM own;
            for (int i = 0; i < kCalls; ++i) {
                const int stream = (t + i) % kStreams;
                // One to three messages per call, with a first id that differs for every thread
                // and call: thread 3's call 5 starts at 5305.
                auto list = messageRun(1 + (i % 3), 5000 + t * 100 + i);
                bool ok;
                // Every fourth call, i = 3, 7 and 11, uses the shorter form on rcid 21 + stream;
                // the others use the full form, which can insert the row.
                if (i % 4 == 3)
                    ok = own.updateWaitingStream(10, 21 + stream, 0UL, 0UL, &list, 1, kLocalZorbit);
                else
                    ok = own.updateWaitingStream(10, static_cast<KMJobType>(4), 77, 1, stream, 21 + stream,
                                                 std::string("BC"), 100, 2, stream, 31 + stream, &list, kLocalZorbit);
                succeeded += ok ? 1 : 0;
            }
        });
    // All 96 calls end here; the bound checked next is 96 - 32 = 64, one failed insert allowed per
    // thread and stream.
    for (std::thread& t : threads)
        t.join();

    // Only a thread that inserted a stream's row at the same moment as
    // another can fail (on the key).
    EXPECT_GE(succeeded.load(), kThreads * kCalls - kThreads * kStreams);
    // Racing inserts still leave exactly one row per stream.
    EXPECT_EQ(kStreams, countRows("JMJobStreams"));
    for (int s = 0; s < kStreams; ++s) {
        SCOPED_TRACE(s);
        // Each stream's row keeps a non-empty list, and every id in it still names a stored
        // message.
        const std::string reasons = reasonsOf(10, 21 + s, 31 + s);
        EXPECT_FALSE(idsOf(reasons).empty());
        EXPECT_TRUE(allStored(reasons)) << reasons;
    }
}
