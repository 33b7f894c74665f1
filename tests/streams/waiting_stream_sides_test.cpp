// The reader/writer form of updateWaitingStream: the row picked by its side,
// the items that fit in 256 characters, and what a message that cannot be
// stored or a commit that fails leaves.
#include "WaitingStreamsSupport.h"

using namespace streamrows;

// Both binding modes: the suite is instantiated in waiting_streams_test.cpp.
TEST_P(WaitingStreams, ReaderWriterFormPicksTheRowBySide)
{
    // Two rows share rcid 31: it is the destination of the first and the source of the second, so
    // only the side decides which row a call on 31 changes.
    ASSERT_EQ(0, addStream({10, kLocalZorbit, 21, 31}));
    ASSERT_EQ(0, addStream({10, kLocalZorbit, 31, 41}));
    struct Case {
        int side;
        int srcRc, destRc;  // the row that gets the reasons
        const char* as;
    };
    // Side 1 picks the row where the rcid is the source and is logged as Reader; sides 0 and 2
    // both pick the row where it is the destination and are logged as Writer.
    for (const Case& c : {Case{1, 31, 41, "Reader"}, Case{0, 21, 31, "Writer"}, Case{2, 21, 31, "Writer"}}) {
        SCOPED_TRACE(c.side);
        // Reasons are cleared before each case so the count below sees only the row this case
        // picked.
        exec("UPDATE JMJobStreams SET failureReason = ''");
        auto list = messageRun(2);
        EvLogCapture log;
        ASSERT_TRUE(oneSide(31, c.side, &list));
        EXPECT_EQ(2u, idsOf(reasonsOf(10, c.srcRc, c.destRc)).size());
        EXPECT_EQ(1, countRows("JMJobStreams", "failureReason <> ''"));
        const EvLogRecord* line = findLine(
            log, lineOf("KMManageDBForJM::updateWaitingStream(), Updated stream in table [JMJobStreams] for rcid = %d "
                        "as %s",
                        31, c.as));
        ASSERT_NE(nullptr, line) << allLines(log);
        EXPECT_EQ(3, line->level);
    }
}

TEST_P(WaitingStreams, ReaderWriterFormKeepsTheWholeItemsThatFitIn256Characters)
{
    sixDigitMessageIds();
    const std::string old = addWaitingRow(21, 31);
    auto list = messageRun(37);
    ASSERT_TRUE(oneSide(21, 1, &list));
    const std::string reasons = reasonsOf(10, 21, 31);
    EXPECT_EQ(36u, idsOf(reasons).size());
    // Each item takes 7 characters here: 36 items make 252, and a 37th would make 259, past 256,
    // so it is left out whole rather than cut.
    EXPECT_EQ(252u, reasons.size());
    EXPECT_EQ(37, storedMessages()) << "the message left out stays stored";
    EXPECT_TRUE(noneStored(old));
}

TEST_P(WaitingStreams, ReaderWriterFormRollsEverythingBackWhenAMessageCannotBeStored)
{
    const std::string old = addWaitingRow(21, 31);
    const int before = storedMessages();
    const long long stamp = stampOf(10);
    // The entry 0 is the one whose store fails, after 5001 and 5002 were stored in the same unit.
    auto list = messages({5001, 5002, 0});
    EvLogCapture log;
    // Unlike the full form, where a failed store only ends the list, this form fails the whole
    // call.
    EXPECT_FALSE(oneSide(21, 1, &list));
    EXPECT_EQ(old, reasonsOf(10, 21, 31));
    EXPECT_TRUE(allStored(old));
    EXPECT_EQ(before, storedMessages()) << "the messages stored before the failure went with the rollback";
    EXPECT_EQ(stamp, stampOf(10));
    EXPECT_NE(nullptr, findLine(log, "KMManageDBForJM::updateWaitingStream(), Error in inserting failure reason for "
                                     "rcid [21]. Rolling back the transaction"))
        << allLines(log);
}

// The old messages are deleted inside the unit: a commit that fails takes
// the deletion back with the new list and the new messages.
TEST_P(WaitingStreams, ReaderWriterFormKeepsTheOldListAndMessagesWhenItsCommitFails)
{
    const std::string old = addWaitingRow(21, 31);
    const int before = storedMessages();
    const long long stamp = stampOf(10);
    auto list = messageRun(2);
    EvLogCapture log;
    kmdb::injectFault(kmdb::FaultKind::Commit, "", DB_STORAGE);
    EXPECT_FALSE(oneSide(21, 1, &list));
    // The armed commit fault is used up by this one call, so the retry below commits normally.
    EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Commit, ""));
    EXPECT_NE(nullptr, findLine(log, "KMManageDBForJM::updateWaitingStream(), Failed to commit transaction for table "
                                     "[JMJobStreams] for rcid = 21, Error [1002] = [The database storage failed: "
                                     "injected fault on commit]."))
        << allLines(log);
    EXPECT_EQ(old, reasonsOf(10, 21, 31));
    EXPECT_TRUE(allStored(old));
    EXPECT_EQ(before, storedMessages()) << "the new messages went with the rollback";
    EXPECT_EQ(stamp, stampOf(10));

    // Retried with the same list, the call succeeds, and only then are the old messages gone.
    ASSERT_TRUE(oneSide(21, 1, &list));
    EXPECT_TRUE(noneStored(old));
    EXPECT_EQ(before, storedMessages());
}

TEST_P(WaitingStreams, ReaderWriterFormWithoutRowStoresTheMessagesOnly)
{
    auto list = messageRun(2);
    ASSERT_TRUE(oneSide(21, 1, &list));
    // With no row for the rcid nothing is inserted, yet the messages are stored and the job is
    // stamped.
    EXPECT_EQ(0, countRows("JMJobStreams"));
    EXPECT_EQ(2, storedMessages());
    EXPECT_GT(stampOf(10), 0);
}
