// Data-copied statistics of a job's copies: the rows JMDataCopiedStats writes
// from ArchCopyInfo messages and failure reasons, its readers, the clearing,
// and what a database failure gives.
#include "support/DataCopiedStatsSupport.h"

#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"

#include <atomic>
#include <cstring>
#include <list>
#include <map>
#include <thread>

using namespace copiedstats;

// Instantiates DataCopiedStats in both binding modes; this also runs the suite's tests in
// data_copied_statistics_test.cpp.
INSTANTIATE_TEST_SUITE_P(Modes, DataCopiedStats, ::testing::Values(1, 0), modeName);

// ---- updateDataProcessed: a new row ----

TEST_P(DataCopiedStats, ANewRowTakesItsNameBeforeTheCopyIsMapped)
{
    // Each case adds a one-row job: a name in the message is kept; without one, copy 12 takes its
    // own name, copy 0 is Unavailable, unknown copy 77 gets an empty name, and copy 14 is stored
    // as 15 but named by looking up 14, which has no name.
    struct Case {
        const char* what;
        long long copyId;
        const char* nameInMessage;
        int storedCopyId;
        const char* storedName;
    } cases[] = {
        {"name in the message", 12, "Given", 12, "Given"},
        {"name of the copy", 12, nullptr, 12, "Primary"},
        {"no copy", 0, nullptr, 0, "Unavailable"},
        {"unknown copy", 77, nullptr, 77, ""},
        {"mapped copy, named by its own id", 14, nullptr, 15, ""},
    };
    // A new job per case so each update meets no row and inserts.
    int job = 200;
    for (const Case& c : cases) {
        ASSERT_EQ(0, addJob(++job));
        JMDataCopiedStats stats(kPolicy);
        JobManager::ArchCopyInfo info = copyInfo(c.copyId, 0, 1000, 30, 500, nullptr, c.nameInMessage);
        EXPECT_EQ(2, stats.updateDataProcessed(info, job, 2)) << c.what;
        const std::vector<CopyRow> rows = copyRows(job);
        ASSERT_EQ(1u, rows.size()) << c.what;
        EXPECT_EQ(c.storedCopyId, rows[0].copyId) << c.what;
        EXPECT_EQ(c.storedName, rows[0].copyName) << c.what;
        EXPECT_EQ(1000, rows[0].bytes) << c.what;
        EXPECT_EQ(30, rows[0].mediaTime) << c.what;
        EXPECT_EQ(500, rows[0].dataToCopy) << c.what;
        EXPECT_EQ("", rows[0].failureReason) << c.what;
    }
}

TEST_P(DataCopiedStats, ASourceCopyKeysItsOwnRow)
{
    JMDataCopiedStats stats(kPolicy);
    JobManager::ArchCopyInfo first = copyInfo(12, 5, 10, 1);
    JobManager::ArchCopyInfo second = copyInfo(12, 6, 20, 2);
    EXPECT_EQ(2, stats.updateDataProcessed(first, kJob, 2));
    EXPECT_EQ(2, stats.updateDataProcessed(second, kJob, 2));
    // A second update for copy 12 from source 5 replaces its bytes with 30 rather than adding to
    // 10; the row from source 6 keeps its 20.
    JobManager::ArchCopyInfo again = copyInfo(12, 5, 30, 3);
    EXPECT_EQ(2, stats.updateDataProcessed(again, kJob, 2));
    const std::vector<CopyRow> rows = copyRows(kJob);
    ASSERT_EQ(2u, rows.size());
    EXPECT_EQ(5, rows[0].srcCopyId);
    EXPECT_EQ(30, rows[0].bytes);
    EXPECT_EQ(6, rows[1].srcCopyId);
    EXPECT_EQ(20, rows[1].bytes);
}

// ---- updateDataProcessed: an existing row ----

TEST_P(DataCopiedStats, AnExistingRowTakesWhatTheFirstMatchingCaseSets)
{
    // An existing row holds 10 bytes, 1 second and oldList, and the first matching case wins: both
    // figures positive with a list replace all three; both positive without a list, the two
    // figures; bytes alone, only bytes with the list ignored; media time alone, nothing; no
    // figures but a list, the list alone with its old messages deleted; nothing given, nothing
    // changed.
    struct Case {
        const char* what;
        long long bytes, mediaTime;
        const char* failure;
        long long storedBytes;
        int storedMediaTime;
        bool listReplaced;
    } cases[] = {
        {"all three", 70, 7, "new", 70, 7, true},
        {"times and bytes", 70, 7, nullptr, 70, 7, false},
        {"bytes alone", 70, 0, "ignored", 70, 1, false},
        {"media time alone is not written", 0, 7, nullptr, 10, 1, false},
        {"failure list alone", 0, 0, "new", 10, 1, true},
        {"nothing", 0, 0, nullptr, 10, 1, false},
    };
    int job = 300;
    for (const Case& c : cases) {
        ASSERT_EQ(0, addJob(++job));
        JMDataCopiedStats stats(kPolicy);
        // The row's list names a stored message.
        JMFailureReasonUtils::_tagFailureReasonKBHelper context;
        EvMessageContainer old = message(0x13000101);
        const int oldId = JMFailureReasonUtils::insertFailureReason(job, context, &old, nullptr, nullptr);
        ASSERT_GT(oldId, 0);
        const std::string oldList = std::to_string(oldId) + ",";
        JobManager::ArchCopyInfo start = copyInfo(12, 0, 10, 1, 99, oldList.c_str());
        ASSERT_EQ(2, stats.updateDataProcessed(start, job, 2));

        EvMessageContainer fresh = message(0x13000102);
        const int newId = JMFailureReasonUtils::insertFailureReason(job, context, &fresh, nullptr, nullptr);
        const std::string newList = std::to_string(newId) + ",";
        // "new" selects the freshly stored id's list; any other text selects the list "5,".
        const char* failure = c.failure == nullptr ? nullptr : std::string(c.failure) == "new" ? newList.c_str() : "5,";
        JobManager::ArchCopyInfo update = copyInfo(12, 0, c.bytes, c.mediaTime, 12345, failure);
        EXPECT_EQ(2, stats.updateDataProcessed(update, job, 2)) << c.what;
        const std::vector<CopyRow> rows = copyRows(job);
        ASSERT_EQ(1u, rows.size()) << c.what;
        EXPECT_EQ(c.storedBytes, rows[0].bytes) << c.what;
        EXPECT_EQ(c.storedMediaTime, rows[0].mediaTime) << c.what;
        EXPECT_EQ(99, rows[0].dataToCopy) << c.what;  // never updated
        EXPECT_EQ(c.listReplaced ? newList : oldList, rows[0].failureReason) << c.what;
        // Only the list-alone case deletes the messages of the list it replaces.
        const bool deleted = std::string(c.what) == "failure list alone";
        EXPECT_EQ(deleted ? 0 : 1, countRows("JMFailureReasonMsg", "id = " + std::to_string(oldId))) << c.what;
    }
}

TEST_P(DataCopiedStats, FailureTextsAreStoredAsGivenAndCutAfterAWholeId)
{
    JMDataCopiedStats stats(kPolicy);
    // Text that reads as SQL is stored character for character; the single JMJobStats row left
    // afterwards shows it was never run.
    const std::string quoted = "12,'; DELETE FROM JMJobStats; --";
    JobManager::ArchCopyInfo info = copyInfo(12, 0, 10, 1, 0, quoted.c_str());
    EXPECT_EQ(2, stats.updateDataProcessed(info, kJob, 2));
    EXPECT_EQ(quoted, copyRows(kJob).at(0).failureReason);
    JobManager::ArchCopyInfo again = copyInfo(12, 0, 11, 2, 0, "it's,");
    EXPECT_EQ(2, stats.updateDataProcessed(again, kJob, 2));
    EXPECT_EQ("it's,", copyRows(kJob).at(0).failureReason);
    EXPECT_EQ(1, countRows("JMJobStats"));

    // 300 characters of "1234567," items: cut to the last whole item within 256.
    std::string list;
    // The loop stops at 38 items, 304 characters, as 37 make only 296.
    while (list.size() < 300)
        list += "1234567,";
    JobManager::ArchCopyInfo longList = copyInfo(15, 0, 10, 1, 0, list.c_str());
    EXPECT_EQ(2, stats.updateDataProcessed(longList, kJob, 2));
    const std::string stored = copyRows(kJob).at(1).failureReason;
    EXPECT_EQ(list.substr(0, 256), stored);  // 32 whole items
    // With "9," in front the text is 306 characters; 32 more items would reach 258, so "9," plus
    // 31 items, 250 characters, is kept.
    JobManager::ArchCopyInfo unevenList = copyInfo(15, 0, 0, 0, 0, ("9," + list).c_str());
    EXPECT_EQ(2, stats.updateDataProcessed(unevenList, kJob, 2));
    EXPECT_EQ("9," + list.substr(0, 248), copyRows(kJob).at(1).failureReason);
}

TEST_P(DataCopiedStats, DatabaseFailuresGiveOne)
{
    JMDataCopiedStats stats(kPolicy);
    {
        // A job without a master row: the insert is refused.
        EvLogCapture capture;
        JobManager::ArchCopyInfo info = copyInfo(12, 0, 10, 1);
        // Job 999 has no master row, so the insert fails and the call returns 1 with the table's
        // insert error logged.
        EXPECT_EQ(1, stats.updateDataProcessed(info, 999, 2));
        EXPECT_TRUE(loggedPrefix(capture, "Failed to insert a database row in table [JMDataCopiedStatsTable], Error ["))
            << allLines(capture);
    }
    // With the table gone every entry point fails: updates and clears of the stats object return
    // 1, the facade's reader and clear return false, and each logs its own text.
    sql("DROP TABLE JMDataCopiedStatsTable");
    EvLogCapture capture;
    JobManager::ArchCopyInfo info = copyInfo(12, 0, 10, 1);
    EXPECT_EQ(1, stats.updateDataProcessed(info, kJob, 2));
    EXPECT_TRUE(loggedPrefix(capture, "Failed to getOneRow() from JMDataCopiedToStatsTable. Error [1001] = ["))
        << allLines(capture);
    std::vector<JobManager::ArchCopyInfo> messages(1);
    // The reader empties the vector on failure too, so callers never see stale slots.
    EXPECT_EQ(1, stats.getArchiveDataProcessed(messages, kJob, 2));
    EXPECT_TRUE(messages.empty());
    KMManageDBForJM db;
    std::vector<JMNWDataProcessed> records(1);
    EXPECT_FALSE(db.getArchiveDataProcessed(records, kJob, 2));
    EXPECT_TRUE(loggedPrefix(capture, "Database error encountered when fetching from cursor [JMDataCopiedStatsTable], "
                                      "Error = ["))
        << allLines(capture);
    EXPECT_FALSE(db.clearArchiveDataProcessed(kJob, 2));
    EXPECT_TRUE(loggedPrefix(capture, "Database error encountered when deleting from table [JMDataCopiedStatsTable]"))
        << allLines(capture);
    EXPECT_EQ(1, stats.clearFailureReason(kJob, 2));
    EXPECT_TRUE(loggedPrefix(capture, "Failed to update failure reason in jmdatacopiedStatsTable. RetCode[1001]"))
        << allLines(capture);
}

// Without one unit for the read and the write, callers that all found no
// row would each insert one for the same copy.
TEST_P(DataCopiedStats, ThreadsUpdatingOneCopyLeaveOneRow)
{
    constexpr int kThreads = 8;
    for (int round = 0; round < 30; ++round) {
        const int job = 400 + round;
        ASSERT_EQ(0, addJob(job));
        std::atomic<int> ready{0};
        std::atomic<int> stored{0};
        std::vector<std::thread> threads;
        // Eight threads per round, each with its own object; the ready counter holds them until
        // all exist so their calls overlap.
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                JMDataCopiedStats stats(kPolicy);
                JobManager::ArchCopyInfo info = copyInfo(12, 0, 100 + t, 10 + t);
                ++ready;
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                // Counts calls that returned 2; all eight must succeed.
                stored += stats.updateDataProcessed(info, job, 2) == 2;
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(kThreads, stored.load()) << "round " << round;
        const std::vector<CopyRow> rows = copyRows(job);
        ASSERT_EQ(1u, rows.size()) << "round " << round;
        // The single row carries one thread's bytes, between 100 and 107.
        EXPECT_GE(rows[0].bytes, 100);
        EXPECT_LT(rows[0].bytes, 100 + kThreads);
    }
}

// ---- failure reasons of copies ----

TEST_P(DataCopiedStats, StoredMessagesMakeTheListLastFirst)
{
    JMDataCopiedStats stats(kPolicy);
    std::list<EvMessageContainer> messages = {message(0x13000201), message(0x13000202)};
    // Two messages for copy 12 with no source, op type 4, phase 3 and 33 as Ovu; each is stored,
    // and a new row is created to carry their list.
    EXPECT_EQ(2, stats.updateFailureReason(messages, kJob, 0, 12, static_cast<KMOpType>(4), 3, 33, 2));
    std::vector<int> ids;
    JMFailureReasonMsg table(nullptr);
    table.setWhere("jobId = %d", kJob);
    table.setOrderBy("id");
    int state = 0;
    // Reads the stored messages in id order, checking each carries the op type, phase and Ovu
    // given.
    while (getNextRow(&table, &state, -1, 0) == 0) {
        ids.push_back(table.getDataPtr()->id);
        EXPECT_EQ(4, table.getDataPtr()->opType);
        EXPECT_EQ(3, table.getDataPtr()->phaseNumber);
        EXPECT_EQ(33, table.getDataPtr()->Ovu);
    }
    table.closeCursor();
    ASSERT_EQ(2u, ids.size());
    const std::vector<CopyRow> rows = copyRows(kJob);
    ASSERT_EQ(1u, rows.size());
    // The later id comes first: for ids 40 and 41 the list would be "41,40,".
    EXPECT_EQ(std::to_string(ids[1]) + "," + std::to_string(ids[0]) + ",", rows[0].failureReason);
    EXPECT_EQ(0, rows[0].bytes);  // a new row has zero counts
    EXPECT_EQ("Primary", rows[0].copyName);

    // The one-message form replaces the list, deleting the messages it named.
    EvMessageContainer one = message(0x13000203);
    // The one-message form stores the new message, deletes the two the old list named, and leaves
    // a list of that one id.
    EXPECT_EQ(2, stats.updateFailureReason(one, kJob, 0, 12, static_cast<KMOpType>(4), 3, 33, 2));
    EXPECT_EQ(1, countRows("JMFailureReasonMsg", "jobId = 101"));
    const std::string list = copyRows(kJob).at(0).failureReason;
    EXPECT_EQ(1, countRows("JMFailureReasonMsg", "id = " + list.substr(0, list.size() - 1)));
}

TEST_P(DataCopiedStats, AuxiliaryCopyTypesKeyTheRowBySourceCopy)
{
    // For op types 31 and 106 the given source copy 12 becomes the row's copy id with source 0,
    // and both forms reach that same row.
    for (int opType : {31, 106}) {
        const int job = 500 + opType;
        ASSERT_EQ(0, addJob(job));
        JMDataCopiedStats stats(kPolicy);
        std::list<EvMessageContainer> messages = {message(0x13000301)};
        EXPECT_EQ(2, stats.updateFailureReason(messages, job, 12, 40, static_cast<KMOpType>(opType), 1, 1, 2));
        EvMessageContainer one = message(0x13000302);
        EXPECT_EQ(2, stats.updateFailureReason(one, job, 12, 40, static_cast<KMOpType>(opType), 1, 1, 2));
        const std::vector<CopyRow> rows = copyRows(job);
        ASSERT_EQ(1u, rows.size()) << opType;
        EXPECT_EQ(12, rows[0].copyId) << opType;
        EXPECT_EQ(0, rows[0].srcCopyId) << opType;
    }
}

// A message that could not be stored has no id: "-1," would name nothing.
TEST_P(DataCopiedStats, AMessageThatWasNotStoredStaysOutOfTheList)
{
    // With the trigger installed, message 999 is refused while the others are stored.
    sql(kRefusedMessageTrigger);
    JMDataCopiedStats stats(kPolicy);
    std::list<EvMessageContainer> messages = {message(0x13000401), message(999), message(0x13000402)};
    EXPECT_EQ(2, stats.updateFailureReason(messages, kJob, 0, 12, static_cast<KMOpType>(4), 1, 1, 2));
    std::string list = copyRows(kJob).at(0).failureReason;
    EXPECT_EQ(std::string::npos, list.find("-1")) << list;
    // Two stored ids give two commas; the refused one adds no item.
    EXPECT_EQ(2, static_cast<int>(std::count(list.begin(), list.end(), ',')));
    EXPECT_EQ(2, countRows("JMFailureReasonMsg", "jobId = 101"));

    ASSERT_EQ(0, addJob(102));
    EvMessageContainer refused = message(999);
    // A lone refused message still creates the row, with an empty list.
    EXPECT_EQ(2, stats.updateFailureReason(refused, 102, 0, 12, static_cast<KMOpType>(4), 1, 1, 2));
    const std::vector<CopyRow> rows = copyRows(102);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ("", rows[0].failureReason);
}

TEST_P(DataCopiedStats, AListThatWouldPass255CharactersStopsThere)
{
    JMDataCopiedStats stats(kPolicy);
    std::list<EvMessageContainer> messages;
    for (int i = 0; i < 120; ++i)
        messages.push_back(message(0x13000500 + i));
    // Storing stops at the first message whose id would push the list past 255 characters.
    EXPECT_EQ(2, stats.updateFailureReason(messages, kJob, 0, 12, static_cast<KMOpType>(4), 1, 1, 2));
    const std::string list = copyRows(kJob).at(0).failureReason;
    EXPECT_LE(list.size(), 255u);
    const int items = static_cast<int>(std::count(list.begin(), list.end(), ','));
    EXPECT_LT(items, 120);
    // The message that did not fit was deleted again, and none after it stored.
    EXPECT_EQ(items, countRows("JMFailureReasonMsg", "jobId = 101"));
    JMFailureReasonMsg last(nullptr);
    last.setWhere("jobId = %d", kJob);
    last.setOrderBy("id DESC");
    ASSERT_EQ(0, getOneRow(&last, false, -1, 0));
    // The newest stored id heads the list, since the list is built last first.
    EXPECT_EQ(std::to_string(last.getDataPtr()->id) + ",", list.substr(0, list.find(',') + 1));
}

TEST_P(DataCopiedStats, ClearingEmptiesListsButKeepsTheMessages)
{
    JMDataCopiedStats stats(kPolicy);
    // Three rows: copy 12 from sources 5 and 6 with "7,", copy 15 from source 5 with "8,"; the
    // checks index them in that order.
    for (int src : {5, 6}) {
        JobManager::ArchCopyInfo info = copyInfo(12, src, 10, 1, 0, "7,");
        ASSERT_EQ(2, stats.updateDataProcessed(info, kJob, 2));
    }
    JobManager::ArchCopyInfo other = copyInfo(15, 5, 10, 1, 0, "8,");
    ASSERT_EQ(2, stats.updateDataProcessed(other, kJob, 2));

    EXPECT_EQ(2, stats.clearFailureReason(kJob, 5, 12, 2));  // one copy
    std::vector<CopyRow> rows = copyRows(kJob);
    EXPECT_EQ("", rows[0].failureReason);
    EXPECT_EQ("7,", rows[1].failureReason);
    EXPECT_EQ("8,", rows[2].failureReason);
    EXPECT_EQ(2, stats.clearFailureReason(kJob, 0, 15, 2));  // no source: every copy
    for (const CopyRow& r : copyRows(kJob))
        EXPECT_EQ("", r.failureReason);
    EXPECT_EQ(2, stats.clearFailureReason(kJob + 1, 2));  // no rows

    // Readers: every reserved copy of each reader's source, mapped.
    for (int src : {5, 6}) {
        // Zero bytes and time with a list is the list-alone case, which restores "7," and "8,".
        JobManager::ArchCopyInfo info = copyInfo(12, src, 0, 0, 0, "7,");
        ASSERT_EQ(2, stats.updateDataProcessed(info, kJob, 2));
    }
    JobManager::ArchCopyInfo mapped = copyInfo(15, 5, 0, 0, 0, "8,");
    ASSERT_EQ(2, stats.updateDataProcessed(mapped, kJob, 2));
    std::map<int, AMStreamReaderInfo> readers;
    readers[1].srcCopyId = 5;
    readers[1].copyReservations[14];  // stands for copy 15
    readers[2].srcCopyId = 6;
    readers[2].copyReservations[12];
    // Reader 1 reserves copy 14 of source 5, mapped to 15, so copy 15's row is cleared; reader 2
    // reserves copy 12 of source 6; copy 12 of source 5 is reserved by no reader.
    EXPECT_EQ(2, stats.clearFailureReason(kJob, readers));
    rows = copyRows(kJob);
    EXPECT_EQ("7,", rows[0].failureReason);  // copy 12 of source 5: not reserved
    EXPECT_EQ("", rows[1].failureReason);
    EXPECT_EQ("", rows[2].failureReason);
}

// ---- readers and the clearing of a job's rows ----

// ---- addDataProcessed and its procedure ----

TEST_P(DataCopiedStats, AddedFiguresAccumulatePerCopy)
{
    JMDataCopiedStats stats(kPolicy);
    // Each item is copyId,srcCopyId,bytes,mediaTime,dataToCopy; items are split by ';', with
    // spaces and a trailing ';' accepted.
    EXPECT_EQ(2, stats.addDataProcessed(kJob, "12,0,1000,30,500; 0, 0, 5, 1, 0", 0));
    EXPECT_EQ(2, stats.addDataProcessed(kJob, "12,0,24,2,400;77,12,1,1,1;", 0));
    EXPECT_EQ(2, stats.addDataProcessed(kJob, "", 0));
    // Copy 12 sums to 1000+24=1024 bytes and 30+2=32 seconds while its data to copy takes the
    // latest 400; copy 0 is named Unavailable, unknown copy 77 gets an empty name, and the empty
    // text adds nothing yet returns 2.
    const std::vector<CopyRow> rows = copyRows(kJob);
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ("Unavailable", rows[0].copyName);
    EXPECT_EQ(5, rows[0].bytes);
    EXPECT_EQ(12, rows[1].copyId);
    EXPECT_EQ("Primary", rows[1].copyName);
    EXPECT_EQ(1024, rows[1].bytes);
    EXPECT_EQ(32, rows[1].mediaTime);
    EXPECT_EQ(400, rows[1].dataToCopy);
    EXPECT_EQ(77, rows[2].copyId);
    EXPECT_EQ(12, rows[2].srcCopyId);
    EXPECT_EQ("", rows[2].copyName);
}

TEST_P(DataCopiedStats, RefusedFiguresWriteNothing)
{
    JMDataCopiedStats stats(kPolicy);
    // Refused with code 1: too few fields, a non-number item, an empty item, six fields, a copy id
    // of 2^32, free text; unknown job 9999 gives code 2. The code is logged and the call returns
    // 1.
    struct Case {
        const char* text;
        long long job;
        int errorCode;
    } cases[] = {
        {"12,0,1", kJob, 1},
        {"12,0,1,1,0;x", kJob, 1},
        {"12,0,1,1,0;;", kJob, 1},
        {"12,0,1,1,0,9", kJob, 1},
        {"4294967296,0,1,1,0", kJob, 1},
        {"it's; DROP TABLE JMJobStats", kJob, 1},
        {"12,0,1,1,0", 9999, 2},
    };
    for (const Case& c : cases) {
        EvLogCapture capture;
        EXPECT_EQ(1, stats.addDataProcessed(c.job, c.text, 0)) << c.text;
        EXPECT_TRUE(logged(capture, "JMUpdateDataCopiedStats returned errorCode[" + std::to_string(c.errorCode) + "]"))
            << c.text << "\n"
            << allLines(capture);
    }
    // None of the refused calls left a row, and the JMJobStats row is intact.
    EXPECT_TRUE(copyRows(kJob, -1).empty());
    EXPECT_EQ(1, countRows("JMJobStats"));

    // With the table gone the procedure call itself fails, logged with its own text.
    sql("DROP TABLE JMDataCopiedStatsTable");
    EvLogCapture capture;
    EXPECT_EQ(1, stats.addDataProcessed(kJob, "12,0,1,1,0", 0));
    EXPECT_TRUE(loggedPrefix(capture, "Failed to execute JMUpdateDataCopiedStats sp. ErrorCode[")) << allLines(capture);
}
