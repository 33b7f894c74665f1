// Stream rows apart from waiting: feeding the amount to copy, saving a copy
// of a row, and the four deleters with the rows they address.
#include "StreamRowsSupport.h"

#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"

#include <functional>

using namespace streamrows;

namespace {

// Lets the cases give job types as plain integers.
KMJobType jobType(int t) { return static_cast<KMJobType>(t); }

// Stores count failure-reason messages of job 10 and lists their ids.
std::string storedList(int count)
{
    // Ids are joined each with a trailing comma, for example two stored messages with ids 5 and 6
    // give "5,6,"; the list becomes a stream row's reasons and is checked with noneStored and
    // allStored.
    std::string list;
    for (int i = 0; i < count; ++i) {
        EvMessageContainer m;
        m.SetMessageID(6000 + i, true);
        JMFailureReasonUtils::_tagFailureReasonKBHelper none;
        const int id = JMFailureReasonUtils::insertFailureReason(10, none, &m, nullptr, nullptr);
        // A positive id is taken as the message having been stored.
        EXPECT_GT(id, 0);
        list += std::to_string(id) + ",";
    }
    return list;
}

}  // namespace

class StreamRows : public StreamRowsTest {};
DB_MODES(StreamRows);

TEST_P(StreamRows, FeedingAddsUpOverEveryZorbitAndNeedsNoRow)
{
    // Rows 1 and 2 match source stream 3 on RCID 21 and destination stream 4 on RCID 31 in two
    // zorbits; row 3 has destination stream 5 on RCID 32.
    ASSERT_EQ(0, addStream({11, kLocalZorbit, 21, 31, 1, 3, 2, 4}));
    ASSERT_EQ(0, addStream({11, 5, 21, 31, 1, 3, 2, 4}));
    ASSERT_EQ(0, addStream({11, kLocalZorbit, 21, 32, 1, 3, 2, 5}));
    EXPECT_TRUE(db.feedJMJobStreams(11, 3, 21, 4, 31, 1000));
    EXPECT_TRUE(db.feedJMJobStreams(11, 3, 21, 4, 31, 24));
    // 1000 plus 24 is added to both matching rows whatever their zorbit, and the third row stays
    // at 0.
    EXPECT_EQ(2, countRows("JMJobStreams", "totalToCopy = 1024"));
    EXPECT_EQ(1, countRows("JMJobStreams", "totalToCopy = 0"));

    EvLogCapture log;
    // Stream 9 matches no row: true, nothing changed and nothing logged.
    EXPECT_TRUE(db.feedJMJobStreams(11, 9, 21, 4, 31, 5)) << "no row is no failure";
    EXPECT_EQ(0, countRows("JMJobStreams", "totalToCopy = 5"));
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(StreamRows, SavingCopiesTheSharedColumnsWithTheirOwnTexts)
{
    {
        // Inner block, so the table object used for the insert is gone before saveJMJobStreams
        // reads the row.
        JMJobStreams t(nullptr);
        JMJobStreams_t& r = *t.getDataPtr();
        r.jobId = 10;
        r.zorbitId = kLocalZorbit;
        r.srcRcId = 21;
        r.destRcId = 31;
        r.streamNum = 3;
        r.destStreamNum = 4;
        // A value past 32 bits, to show the count column keeps its full width when copied.
        r.numFiles = 12345678901LL;
        r.throughput = 2.5f;
        r.nwTransBytes = 77;
        r.readBytes = 99;  // not one of the shared columns
        const char* texts[] = {"agent", "client", "drive1", "drive2", "policy", "copyA", "copyB", "restart", "file"};
        char** owned[] = {&r.destMedAgent, &r.srcClient, &r.destDriveName, &r.srcDriveName, &r.archGrpName,
                          &r.destCopyName, &r.srcCopyName, &r.restartString, &r.activeFile};
        // Every text fits its 16-byte buffer.
        for (int i = 0; i < 9; ++i) {
            *owned[i] = new char[16];
            std::snprintf(*owned[i], 16, "%s", texts[i]);
        }
        // The fixed-size text columns are filled with copies bounded by their size.
        kmstrcpy(r.compScheme, "lz", sizeof r.compScheme);
        kmstrcpy(r.transCalcParams, "params", sizeof r.transCalcParams);
        kmstrcpy(r.destBarCode, "BC9", sizeof r.destBarCode);
        ASSERT_EQ(0, t.rowInsert(true));
    }
    // Job 10, source stream 3 on RCID 21, destination stream 4 on RCID 31: the row inserted above.
    EXPECT_TRUE(db.saveJMJobStreams(10, 3, 21, 4, 31));

    JMJobStreamsTemp saved(nullptr);
    saved.setWhere("jobId = 10 AND srcRcId = 21 AND destRcId = 31");
    ASSERT_EQ(0, getOneRow(&saved, false, -1, 0));
    const JMJobStreamsTemp_t& s = *saved.getDataPtr();
    EXPECT_EQ(kLocalZorbit, s.zorbitId);
    EXPECT_EQ(12345678901LL, s.numFiles);
    EXPECT_FLOAT_EQ(2.5f, s.throughput);
    EXPECT_EQ(77, s.nwTransBytes);
    EXPECT_STREQ("agent", s.destMedAgent);
    EXPECT_STREQ("client", s.srcClient);
    EXPECT_STREQ("copyB", s.srcCopyName);
    EXPECT_STREQ("restart", s.restartString);
    EXPECT_STREQ("file", s.activeFile);
    EXPECT_STREQ("lz", s.compScheme);
    EXPECT_STREQ("params", s.transCalcParams);
    EXPECT_STREQ("BC9", s.destBarCode);

    EvLogCapture log;
    // A second save of the same row fails, and the log carries code 101 with the text DBtable
    // gives for it.
    EXPECT_FALSE(db.saveJMJobStreams(10, 3, 21, 4, 31)) << "saved already";
    EXPECT_NE(nullptr, findLine(log, lineOf("KMManageDBForJM::saveJMJobStreams(), Failed to save stream for srcStream "
                                            "%d, srcRcid = %d, destStream = %d, destRcid = %d, Error [%d] = [%s].",
                                            3, 21, 4, 31, 101, DBtable::getErrorStr(101).c_str())))
        << allLines(log);
}

TEST_P(StreamRows, SavingAStreamWithoutRowSavesNothing)
{
    EvLogCapture log;
    // Unlike feeding, a missing row answers false here, and nothing is logged.
    EXPECT_FALSE(db.saveJMJobStreams(10, 3, 21, 4, 31));
    EXPECT_EQ(0, countRows("JMJobStreamsTemp"));
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(StreamRows, DeletingTempStreamsByIdentityOrByJob)
{
    ASSERT_EQ(0, addStream({11, kLocalZorbit, 21, 31, 1, 3, 2, 4}));
    ASSERT_EQ(0, addStream({11, 5, 22, 32, 1, 3, 2, 4}));
    ASSERT_EQ(0, addStream({11, 5, 23, 33, 1, 6, 2, 4}));
    ASSERT_EQ(0, addStream({10, kLocalZorbit, 21, 31, 1, 3, 2, 4}));
    // Saves job 11's row on RCIDs 21/31 into the temp table before the deletions.
    ASSERT_TRUE(db.saveJMJobStreams(11, 3, 21, 4, 31));

    // Removes the row on RCIDs 22/32 although it is in zorbit 5, since no zorbit is given.
    EXPECT_TRUE(db.deleteTempStreams(11, 3, 22, 4, 32));
    EXPECT_EQ(2, countRows("JMJobStreams", "jobId = 11"));
    EXPECT_TRUE(db.deleteTempStreams(11, 3, 99, 4, 32)) << "nothing matched";
    // With zeros, every row left of job 11 goes, whatever its zorbit.
    EXPECT_TRUE(db.deleteTempStreams(11, 0, 0, 0, 0));
    EXPECT_EQ(0, countRows("JMJobStreams", "jobId = 11")) << "every zorbit";
    EXPECT_EQ(1, countRows("JMJobStreams", "jobId = 10"));
    EXPECT_EQ(1, countRows("JMJobStreamsTemp")) << "the saved row stays";
}

TEST_P(StreamRows, DeletingAControllersStreamsTakesBothSides)
{
    ASSERT_EQ(0, addStream({10, kLocalZorbit, 21, 31}));
    // RCID 31 is the destination of the first row and the source of this one, so deleting it takes
    // both.
    ASSERT_EQ(0, addStream({10, kLocalZorbit, 31, 41}));
    ASSERT_EQ(0, addStream({10, kLocalZorbit, 22, 32}));

    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        EXPECT_TRUE(db.deleteStream(10, 31, &tran, kLocalZorbit));
        // The delete ran inside the caller's transaction, so the rollback restores all three rows.
        tran.rollbackTran();
    }
    EXPECT_EQ(3, countRows("JMJobStreams")) << "the caller's rollback undoes it";

    EvLogCapture log;
    // Without a transaction the delete stands; only the row on RCIDs 22/32 is left, and the line
    // is logged at level 3.
    EXPECT_TRUE(db.deleteStream(10, 31, nullptr, kLocalZorbit));
    EXPECT_EQ(1, countRows("JMJobStreams"));
    const EvLogRecord* line = findLine(log, "[JMJobStreams] deleted for srcRCID [31] or destRCID [31]");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(3, line->level);

    log.clear();
    // Nothing left to delete still answers true and logs nothing.
    EXPECT_TRUE(db.deleteStream(10, 31, nullptr, kLocalZorbit));
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(StreamRows, CleaningAJobWithoutRowsAnswersFalse)
{
    ASSERT_EQ(0, addStream({11, kLocalZorbit, 21, 31}));
    ASSERT_EQ(0, addStream({11, 5, 21, 31}));
    EvLogCapture log;
    // Only the kLocalZorbit row goes; the zorbit 5 row stays.
    EXPECT_TRUE(db.cleanJMJobStreamsByJobId(11, kLocalZorbit));
    EXPECT_EQ(1, countRows("JMJobStreams"));
    const EvLogRecord* line = findLine(log, "[JMJobStreams] deleted for job ID [11] and zorbitId [2].");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(3, line->level);

    log.clear();
    // Unlike deleteStream, nothing to delete answers false here.
    EXPECT_FALSE(db.cleanJMJobStreamsByJobId(11, kLocalZorbit));
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(StreamRows, DeletingOneStreamTakesTheMessagesOfEveryRowDeleted)
{
    struct Case {
        int type;
        int rowsLeft;  // of the three rows below
    };
    // Type 4 takes both rows of source stream 3, leaving one row; types 6 and 25 take only the row
    // of destination stream 4, leaving two.
    for (const Case& c : {Case{4, 1}, Case{6, 2}, Case{25, 2}}) {
        SCOPED_TRACE(c.type);
        // Each pass starts with no stream rows; its messages are stored again under new ids.
        exec("DELETE FROM JMJobStreams");
        const std::string a = storedList(2), b = storedList(1), other = storedList(1);
        // Two destinations of source copy 1 stream 3, and another source stream.
        ASSERT_EQ(0, addStream({10, kLocalZorbit, 21, 31, 1, 3, 2, 4, a}));
        ASSERT_EQ(0, addStream({10, kLocalZorbit, 22, 32, 1, 3, 2, 5, b}));
        // Source stream 7, which no case addresses.
        ASSERT_EQ(0, addStream({10, kLocalZorbit, 23, 33, 1, 7, 2, 4, other}));
        EvLogCapture log;
        EXPECT_TRUE(db.deleteJMJobStreams(10, jobType(c.type), 1, 3, 2, 4, kLocalZorbit));
        EXPECT_EQ(c.rowsLeft, countRows("JMJobStreams"));
        EXPECT_TRUE(noneStored(a));
        EXPECT_EQ(c.type == 4, noneStored(b)) << "the second row's messages go with it";
        EXPECT_TRUE(allStored(other));
        const EvLogRecord* line = findLine(log, "---- [JMJobStreams] deleted for srcStream [3] destStream [4] srcRCID "
                                                "[21] destRCID [31] srcRID [721] destRID [831] status [1]");
        ASSERT_NE(nullptr, line) << allLines(log);
        EXPECT_EQ(3, line->level);
        EXPECT_NE(nullptr, findLine(log, "KMManageDBForJM::deleteJMJobStreams(), Deleted stream in table "
                                         "[JMJobStreams] for srcCopyId = 1, srcStream 3, destCopyId = 2, destStream = "
                                         "4."))
            << allLines(log);
    }

    EvLogCapture log;
    // Copy and stream 9 match no row: true and no log.
    EXPECT_TRUE(db.deleteJMJobStreams(10, jobType(4), 9, 9, 9, 9, kLocalZorbit)) << "no row";
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(StreamRows, ABusyWriterFailsTheDeletersAndLeavesRowsAndMessages)
{
    const std::string reasons = storedList(2);
    ASSERT_EQ(0, addStream({10, kLocalZorbit, 21, 31, 1, 3, 2, 4, reasons}));
    // The text of the error the held writer causes, copied so it can be formatted into the
    // expected lines.
    const std::string deadlock = kErrorText;
    struct Case {
        const char* name;
        // One signature for six calls with different parameters, so a single loop can run them
        // all.
        std::function<bool(KMManageDBForJM&)> call;
        std::string line;
    };
    const Case cases[] = {
        {"feed", [](KMManageDBForJM& d) { return d.feedJMJobStreams(10, 3, 21, 4, 31, 5); },
         lineOf("KMManageDBForJM::feedJMJobStreams(), Failed to update table [JMJobStreams] for srcStream %d, srcRcid "
                "= %d, destStream = %d, destRcid = %d, segmentSize = %lld, Error [%d] = [%s].",
                3, 21, 4, 31, 5LL, DB_DEADLOCK, deadlock.c_str())},
        {"save", [](KMManageDBForJM& d) { return d.saveJMJobStreams(10, 3, 21, 4, 31); },
         lineOf("KMManageDBForJM::saveJMJobStreams(), Failed to save stream for srcStream %d, srcRcid = %d, destStream "
                "= %d, destRcid = %d, Error [%d] = [%s].",
                3, 21, 4, 31, DB_DEADLOCK, deadlock.c_str())},
        {"temp", [](KMManageDBForJM& d) { return d.deleteTempStreams(10, 0, 21, 4, 31); },
         lineOf("KMManageDBForJM::deleteTempStreams(), Failed to delete temp stream info for srcStream %d, srcRcid = "
                "%d, destStream = %d, destRcid = %d, Error [%d] = [%s].",
                0, 21, 4, 31, DB_DEADLOCK, deadlock.c_str())},
        {"controller", [](KMManageDBForJM& d) { return d.deleteStream(10, 21, nullptr, kLocalZorbit); },
         "Failed to delete from JMJobStreams for srcRCID [21] or destRCID [21]"},
        {"job", [](KMManageDBForJM& d) { return d.cleanJMJobStreamsByJobId(10, kLocalZorbit); },
         lineOf("Failed to delete rows from table [JMJobStreams]. Error [%d] = %s", DB_DEADLOCK, deadlock.c_str())},
        {"one stream",
         [](KMManageDBForJM& d) { return d.deleteJMJobStreams(10, jobType(4), 1, 3, 2, 4, kLocalZorbit); },
         lineOf("KMManageDBForJM::deleteJMJobStreams(), Failed to delete stream in table [JMJobStreams] for srcCopyId "
                "= %d, srcStream %d, destCopyId = %d, destStream = %d, Error [%d] = [%s].",
                1, 3, 2, 4, DB_DEADLOCK, deadlock.c_str())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvLogCapture log;
        {
            // The writer is held only inside this block and is released before the rows are
            // checked.
            auto busy = holdWriter();
            EXPECT_FALSE(c.call(db));
        }
        EXPECT_NE(nullptr, findLine(log, withErrorText(c.line))) << allLines(log);
        // After each failed call the row is still there and unfed, nothing was saved to the temp
        // table, and every message is kept.
        EXPECT_EQ(1, countRows("JMJobStreams", "totalToCopy = 0"));
        EXPECT_EQ(0, countRows("JMJobStreamsTemp"));
        EXPECT_TRUE(allStored(reasons));
    }
}

// The row found by the look-up is gone when the delete comes (100), or the
// unit cannot be committed: false, and the row and its messages stay.
TEST_P(StreamRows, DeletingOneStreamThatFailsAfterTheLookUpKeepsRowAndMessages)
{
    const std::string reasons = storedList(2);
    ASSERT_EQ(0, addStream({10, kLocalZorbit, 21, 31, 1, 3, 2, 4, reasons}));
    const struct {
        kmdb::FaultKind kind;
        const char* object;
        int code;
        const char* error;
    } cases[] = {
        {kmdb::FaultKind::Delete, "JMJobStreams", DB_NO_DATA, "No data found: injected fault on delete of JMJobStreams"},
        {kmdb::FaultKind::Commit, "", DB_STORAGE, "The database storage failed: injected fault on commit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EvLogCapture log;
        // Delete fault: the row found by the look-up is gone when the delete runs; commit fault:
        // the unit cannot be committed.
        kmdb::injectFault(c.kind, c.object, c.code);
        EXPECT_FALSE(db.deleteJMJobStreams(10, jobType(4), 1, 3, 2, 4, kLocalZorbit));
        EXPECT_EQ(0, kmdb::armedFaults(c.kind, c.object));
        // One line for each failure, carrying the injected code and its text.
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ(lineOf("KMManageDBForJM::deleteJMJobStreams(), Failed to delete stream in table [JMJobStreams] for "
                         "srcCopyId = %d, srcStream %d, destCopyId = %d, destStream = %d, Error [%d] = [%s].",
                         1, 3, 2, 4, c.code, c.error),
                  log.records()[0].text);
        EXPECT_EQ(reasons, reasonsOf(10, 21, 31));
        EXPECT_TRUE(allStored(reasons));
    }
    // With no fault left, the same call deletes the row and its messages.
    EXPECT_TRUE(db.deleteJMJobStreams(10, jobType(4), 1, 3, 2, 4, kLocalZorbit));
    EXPECT_EQ(0, countRows("JMJobStreams"));
    EXPECT_TRUE(noneStored(reasons));
}

// The rows of the stream cannot all be read: nothing is deleted, since the
// messages to delete are those of every row.
TEST_P(StreamRows, DeletingOneStreamWhoseRowsFailPartWayKeepsRowsAndMessages)
{
    const std::string a = storedList(2), b = storedList(1);
    ASSERT_EQ(0, addStream({10, kLocalZorbit, 21, 31, 1, 3, 2, 4, a}));
    ASSERT_EQ(0, addStream({10, kLocalZorbit, 22, 32, 1, 3, 2, 5, b}));
    EvLogCapture log;
    // The look-up's open and fetch, the unit's open and its first row run.
    kmdb::injectFault(kmdb::FaultKind::Read, "JMJobStreams", DB_STORAGE, 1, 4);
    EXPECT_FALSE(db.deleteJMJobStreams(10, jobType(4), 1, 3, 2, 4, kLocalZorbit));
    EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Read, "JMJobStreams"));
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ(lineOf("KMManageDBForJM::deleteJMJobStreams(), Failed to delete stream in table [JMJobStreams] for "
                     "srcCopyId = %d, srcStream %d, destCopyId = %d, destStream = %d, Error [%d] = [%s].",
                     1, 3, 2, 4, DB_STORAGE, "The database storage failed: injected fault on read of JMJobStreams"),
              log.records()[0].text);
    // Both rows keep their message lists, and every message stays stored.
    EXPECT_EQ(a, reasonsOf(10, 21, 31));
    EXPECT_EQ(b, reasonsOf(10, 22, 32));
    EXPECT_TRUE(allStored(a));
    EXPECT_TRUE(allStored(b));
}
