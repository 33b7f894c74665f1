// Reservation items of a job: the cached details of an index-restore
// reservation (items 6, 7, 8) and the multi-node reservations (item 34); and
// their readers when the database fails a read, at once or after some rows.
#include "ReadErrorsSupport.h"

#include "Db/Tbl/JMMisc.h"
#include "platform/msg/Messages.h"

#include <chrono>
#include <ctime>
#include <iterator>
#include <list>
#include <thread>
#include <vector>

using namespace resources;
using namespace streamrows;
using kmdb::FaultKind;

namespace {

// Right after the clock turned to a new second: the next few milliseconds of
// a test all read that second.
long long freshSecond()
{
    // Checks std::time in a loop, sleeping 1 ms at a time, until it differs from the first value,
    // then returns the new second; the wait can last up to a second.
    const std::time_t start = std::time(nullptr);
    while (std::time(nullptr) == start)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::time(nullptr);
}

// Collects the item types of a job's JMMisc rows under one zorbit, in the order the cursor returns
// them.
std::vector<int> itemTypesOf(int job, int zorbit = kLocalZorbit)
{
    std::vector<int> types;
    JMMisc t(nullptr);
    t.setWhere("jobId = %d AND zorbitId = %d", job, zorbit);
    int state = 0;
    // Any result other than 0, whether the end of the rows or a read error, ends the loop, so a
    // failed read gives a short or empty list.
    while (getNextRow(&t, &state, -1, 0) == 0)
        types.push_back(t.getDataPtr()->itemType);
    t.closeCursor();
    return types;
}

// The line the lookup logs when it finds the cache too old.
constexpr const char* kExpired = "Cached details for index restore reservation has expired. Invalidating cache.";

// intData defaults to 0, but a save logs Int Data [-1] whatever is passed; only
// updateMultiNodeReservationInfo sets the result that the reads return.
MultiNodeReservationInfo_t node(int attribute, int a, int b, int c, int result = 0)
{
    MultiNodeReservationInfo_t info;
    info.attribute = attribute;
    info.dataPart1 = a;
    info.dataPart2 = b;
    info.dataPart3 = c;
    info.intData = result;
    return info;
}

}  // namespace

class ReservationItems : public StreamRowsTest {};
DB_MODES(ReservationItems);

// Exactly 600 seconds old is fresh, so the reads must see the second the
// cache was written for. The cache is written ahead for the coming second
// and only the reads are made in it, from its start; an attempt that the
// clock outran is made again.
TEST_P(ReservationItems, TheCacheIsWrittenInOrderAndReadBackWhileFresh)
{
    // Each attempt starts over for a new second, with at most 20 tries.
    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, 20) << "the clock moved on during every attempt";
        // Clears rows left by an abandoned attempt, so the check below sees only the three rows
        // written next.
        ASSERT_TRUE(db.invalidateVolumeReservationDetails(10, nullptr, kLocalZorbit));
        // The second the reads are meant to run in, one ahead of the current one, so a cache time
        // of now - 600 is exactly 600 seconds old when it is read.
        const long long now = std::time(nullptr) + 1;
        // Zorbit 0 is passed, yet the rows are read back below under kLocalZorbit; 4294967295 is
        // the largest 32-bit unsigned value.
        ASSERT_TRUE(db.setVolumeReservationDetails(0, 10, 4294967295UL, "C:\\index", 42, now - 600, nullptr));
        const std::vector<int> types = itemTypesOf(10);
        // Waits into the next second; if that second is already past now, the write ran late and
        // the attempt is made again.
        if (freshSecond() != now)
            continue;
        long long cached = 0;
        unsigned long first = 0, second = 0;
        std::string text;
        EvLogCapture log;
        const bool fresh =
            db.lookupVolumeReservationDetails(10, &cached, &first, &text, &second, nullptr, kLocalZorbit);
        const bool again =
            db.lookupVolumeReservationDetails(10, nullptr, nullptr, nullptr, nullptr, nullptr, kLocalZorbit);
        // If the second ended during the reads, either one may have seen the cache as 601 seconds
        // old, so the attempt is repeated.
        if (std::time(nullptr) != now)
            continue;
        EXPECT_EQ((std::vector<int>{7, 8, 6}), types) << "under the local zorbit, in this order";
        EXPECT_TRUE(fresh) << "600 seconds old is still fresh";
        EXPECT_EQ(now - 600, cached);
        EXPECT_EQ(~0UL, first) << "ids are kept in 32 bits and read back sign-extended";
        EXPECT_EQ("C:\\index", text);
        EXPECT_EQ(42UL, second);
        EXPECT_TRUE(log.empty()) << allLines(log);
        // A lookup with every output null still reports a fresh cache.
        EXPECT_TRUE(again);
        break;
    }
}

TEST_P(ReservationItems, AStaleCacheIsReportedAndDeletedEvenWithoutOutputs)
{
    // Runs once with outputs and once without, showing that the staleness check and the delete do
    // not depend on them.
    for (bool outputs : {true, false}) {
        SCOPED_TRACE(outputs ? "outputs" : "no outputs");
        // Starting at the beginning of a second keeps now - 601 exactly 601 seconds old during the
        // lookup; the first pass's lookup deleted its rows, so the second pass writes afresh.
        const long long now = freshSecond();
        ASSERT_TRUE(db.setVolumeReservationDetails(kLocalZorbit, 10, 5, "", 6, now - 601, nullptr));
        long long cached = 0;
        unsigned long first = 0;
        EvLogCapture log;
        // Returns false for the stale cache, after filling whatever outputs were given from the
        // rows already read.
        EXPECT_FALSE(db.lookupVolumeReservationDetails(10, outputs ? &cached : nullptr, outputs ? &first : nullptr,
                                                       nullptr, nullptr, nullptr, kLocalZorbit));
        if (outputs) {
            EXPECT_EQ(now - 601, cached) << "written as the rows arrive";
            EXPECT_EQ(5UL, first);
        }
        const EvLogRecord* line = findLine(log, kExpired);
        ASSERT_NE(nullptr, line) << allLines(log);
        // The expiry line is logged at level 2, and the cache rows are gone afterwards.
        EXPECT_EQ(2, line->level);
        EXPECT_TRUE(itemTypesOf(10).empty());
    }
}

TEST_P(ReservationItems, ACacheWrittenTwiceIsMalformedAndGoes)
{
    const long long now = std::time(nullptr);
    ASSERT_TRUE(db.setVolumeReservationDetails(kLocalZorbit, 10, 1, "a", 2, now, nullptr));
    // The second write adds three more rows instead of replacing the first three, so the job has
    // six.
    ASSERT_TRUE(db.setVolumeReservationDetails(kLocalZorbit, 10, 1, "a", 2, now, nullptr));
    EvLogCapture log;
    // With six rows the lookup fails, logs the count and deletes all six.
    EXPECT_FALSE(db.lookupVolumeReservationDetails(10, nullptr, nullptr, nullptr, nullptr, nullptr, kLocalZorbit));
    EXPECT_NE(nullptr, findLine(log, "KMManageDBForJM::lookupVolumeReservationDetails(), Invalid number of rows "
                                     "returned [6]."))
        << allLines(log);
    EXPECT_TRUE(itemTypesOf(10).empty());

    log.clear();
    // With no cache the lookup returns false and logs nothing.
    EXPECT_FALSE(db.lookupVolumeReservationDetails(10, nullptr, nullptr, nullptr, nullptr, nullptr, kLocalZorbit));
    EXPECT_TRUE(log.empty()) << "no cache is no news\n" << allLines(log);
}

TEST_P(ReservationItems, TheCacheFollowsTheCallersTransactionAndItsZorbit)
{
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // Writes under zorbit 5 inside the transaction; a lookup passing the same transaction and
        // zorbit finds the rows, and the rollback leaves none.
        ASSERT_TRUE(db.setVolumeReservationDetails(5, 11, 1, "x", 2, std::time(nullptr), &tran));
        EXPECT_TRUE(db.lookupVolumeReservationDetails(11, nullptr, nullptr, nullptr, nullptr, &tran, 5));
        tran.rollbackTran();
    }
    EXPECT_TRUE(itemTypesOf(11, 5).empty());

    ASSERT_TRUE(db.setVolumeReservationDetails(5, 11, 1, "x", 2, std::time(nullptr), nullptr));
    // The cache is found only under its own zorbit, so the lookup under kLocalZorbit fails.
    EXPECT_FALSE(db.lookupVolumeReservationDetails(11, nullptr, nullptr, nullptr, nullptr, nullptr, kLocalZorbit));
    // Invalidation needs the same zorbit; it deletes all three rows, and a second call with
    // nothing left still returns true.
    EXPECT_TRUE(db.invalidateVolumeReservationDetails(11, nullptr, 5));
    EXPECT_TRUE(itemTypesOf(11, 5).empty());
    EXPECT_TRUE(db.invalidateVolumeReservationDetails(11, nullptr, 5)) << "nothing to delete is no failure";
}

TEST_P(ReservationItems, ABusyWriterFailsTheCacheWritesAndTheInvalidation)
{
    const long long now = std::time(nullptr);
    ASSERT_TRUE(db.setVolumeReservationDetails(kLocalZorbit, 10, 1, "a", 2, now, nullptr));
    EvLogCapture log;
    {
        auto busy = holdWriter();
        // With the writer held, the first insert of job 11's cache fails and the method stops, so
        // none of its rows are written.
        EXPECT_FALSE(db.setVolumeReservationDetails(kLocalZorbit, 11, 1, "a", 2, now, nullptr));
        EXPECT_NE(nullptr, findLine(log, withErrorText("Failed to insert a database row in table [JMMisc], Error "
                                                       "[<error text>].")))
            << allLines(log);
        // The delete fails too, so job 10's three rows are still there after the writer is freed.
        EXPECT_FALSE(db.invalidateVolumeReservationDetails(10, nullptr, kLocalZorbit));
        EXPECT_NE(nullptr,
                  findLine(log, withErrorText("Failed to delete rows from table [JMMisc]. Error [1025] = <error text>")))
            << allLines(log);
    }
    EXPECT_TRUE(itemTypesOf(11).empty()) << "the first insert failed: nothing written";
    EXPECT_EQ(3u, itemTypesOf(10).size());
}

TEST_P(ReservationItems, MultiNodeReservationsUpToTheFirstUnprocessed)
{
    // results holds intData per attribute from 1 up, with -1 for a row never updated; records is
    // how many rows come back; code is the return value.
    struct Case {
        std::vector<int> results;  // of attributes 1, 2, ... (-1: not processed)
        size_t records;
        bool allProcessed;
        int code;
    };
    // {5,-1,7} returns attribute 1, then attribute 2 with intData still -1, stops there with 0 and
    // allProcessed false, and never returns attribute 3; {5,7} returns both, then DB_NO_DATA with
    // allProcessed true; no rows gives DB_NO_DATA, true and a "not found" line.
    const Case cases[] = {
        {{5, -1, 7}, 2, false, 0},
        {{5, 7}, 2, true, DB_NO_DATA},
        {{}, 0, true, DB_NO_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.results.size());
        // Attribute 0 clears all of job 10's multi-node rows, so each case starts empty; the call
        // returns 1 here even with nothing to delete.
        ASSERT_EQ(1, db.deleteMultiNodeReservationDetails(10, 0, nullptr, kLocalZorbit));
        for (size_t i = 0; i < c.results.size(); ++i) {
            const int attribute = static_cast<int>(i) + 1;
            // dataPart1 is set to the attribute, so each returned row can be matched to its
            // attribute.
            ASSERT_EQ(0, db.saveMultiNodeReservationInfo(10, node(attribute, attribute, 20, 30), nullptr, kLocalZorbit));
            if (c.results[i] != -1) {
                // The update passes data parts of 0, yet only intData changes, as the checks below
                // show.
                ASSERT_EQ(0, db.updateMultiNodeReservationInfo(10, node(attribute, 0, 0, 0, c.results[i]), nullptr,
                                                               kLocalZorbit));
            }
        }
        // Starts with one element, which the call must leave in place and append after.
        std::vector<MultiNodeReservationInfo_t> records(1);  // appended to
        // Set to the opposite of the expected value, so the check shows the call wrote it.
        bool allProcessed = !c.allProcessed;
        EvLogCapture log;
        EXPECT_EQ(c.code, db.getAllProcessedMultiNodeReservationInfo(10, records, allProcessed, nullptr, kLocalZorbit));
        EXPECT_EQ(c.allProcessed, allProcessed);
        ASSERT_EQ(c.records + 1, records.size());
        for (size_t i = 0; i < c.records; ++i) {
            EXPECT_EQ(static_cast<int>(i) + 1, records[i + 1].attribute);
            EXPECT_EQ(static_cast<int>(i) + 1, records[i + 1].dataPart1) << "the values stay as saved";
            EXPECT_EQ(20, records[i + 1].dataPart2);
            EXPECT_EQ(30, records[i + 1].dataPart3);
            EXPECT_EQ(c.results[i], records[i + 1].intData);
        }
        EXPECT_EQ(c.results.empty(), findLine(log, "Multinode reservation information not found.") != nullptr)
            << allLines(log);
    }
}

TEST_P(ReservationItems, MultiNodeItemsLogWhatTheyDo)
{
    EvLogCapture log;
    // The save logs at level 5 with Int Data [-1] and stores the three data parts joined by colons
    // in the data column.
    ASSERT_EQ(0, db.saveMultiNodeReservationInfo(11, node(4, 1, 2, 3), nullptr, 5));
    const EvLogRecord* saved =
        findLine(log, "Successfully inserted a row in the JMMisc table to save multinode reservation details. Item type "
                      "[34], Attribute [4], Int Data [-1], Data [1:2:3].");
    ASSERT_NE(nullptr, saved) << allLines(log);
    EXPECT_EQ(5, saved->level);
    EXPECT_EQ(1, countRows("JMMisc", "jobId = 11 AND zorbitId = 5 AND itemType = 34 AND data = '1:2:3'"));

    log.clear();
    // There is no row for attribute 9, so the update returns DB_NO_DATA and logs it with that
    // code's error text.
    EXPECT_EQ(DB_NO_DATA, db.updateMultiNodeReservationInfo(11, node(9, 0, 0, 0, 1), nullptr, 5));
    EXPECT_NE(nullptr, findLine(log, withErrorText("Failed to update a row in the JMMisc table to save multinode "
                                                   "reservation details. Error [<error text>]. Item type [34], "
                                                   "Attribute [9], Int Data [1]",
                                                   DB_NO_DATA)))
        << allLines(log);

    log.clear();
    // Deletes attribute 4, the job's only row, returns 1 and logs at level 5.
    EXPECT_EQ(1, db.deleteMultiNodeReservationDetails(11, 4, nullptr, 5));
    const EvLogRecord* deleted = findLine(log, "Successfully deleted rows in the JMMisc table for multinode reservation "
                                               "details. Item type [34], Attribute [4].");
    ASSERT_NE(nullptr, deleted) << allLines(log);
    EXPECT_EQ(5, deleted->level);
    EXPECT_EQ(0, countRows("JMMisc"));

    ASSERT_EQ(0, db.saveMultiNodeReservationInfo(11, node(4, 1, 2, 3), nullptr, 5));
    log.clear();
    {
        auto busy = holdWriter();
        // While the writer is held, the save returns the database's DB_DEADLOCK code, but the
        // delete only reports success or failure, so it returns 0.
        EXPECT_EQ(DB_DEADLOCK, db.saveMultiNodeReservationInfo(11, node(5, 1, 2, 3), nullptr, 5));
        EXPECT_NE(nullptr, findLine(log, withErrorText("Failed to insert a row in the JMMisc table to save multinode "
                                                       "reservation details. Error [<error text>]. Item type [34], "
                                                       "Attribute [5], Int Data [-1], Data [1:2:3].")))
            << allLines(log);
        EXPECT_EQ(0, db.deleteMultiNodeReservationDetails(11, 0, nullptr, 5)) << "a flag, not a code";
    }
    // Only the row saved before the writer was held remains.
    EXPECT_EQ(1, countRows("JMMisc"));
}

// Both binding modes: the suite is instantiated in media_agents_of_jobs_test.cpp.
// A cache that cannot be read is not taken for a stale one: its rows stay.
TEST_P(ReservationReadErrors, AnUnreadCacheIsKept)
{
    ASSERT_TRUE(db.setVolumeReservationDetails(0, 10, 4, "C:\\index", 5, std::time(nullptr), nullptr));
    long long cacheTime = -1;
    unsigned long firstId = 99, secondId = 99;
    std::string text = "<untouched>";
    EvLogCapture log;
    // The injected fault fails the next read of JMMisc and is then used up, as the armedFaults
    // check shows.
    kmdb::injectFault(FaultKind::Read, "JMMisc", DB_STORAGE);
    EXPECT_FALSE(db.lookupVolumeReservationDetails(10, &cacheTime, &firstId, &text, &secondId, nullptr, kLocalZorbit));
    EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMMisc"));
    // Every output keeps the value the test gave it, so a read that fails at once writes none.
    EXPECT_EQ(-1, cacheTime);
    EXPECT_EQ(99UL, firstId);
    EXPECT_EQ(99UL, secondId);
    EXPECT_EQ("<untouched>", text);
    const EvLogRecord* line =
        findLine(log, std::string("Failed to read the cached details for index restore reservation from table "
                                  "[JMMisc], Error [1002], [") +
                          kMiscReadFailed + "].");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(10, line->jobId);
    EXPECT_EQ(1u, log.size()) << allLines(log);
    // The three rows stay: the cache is not deleted as stale or malformed.
    EXPECT_EQ(3, countRows("JMMisc", "jobId = 10 AND itemType IN (6, 7, 8)"));

    // With the fault used up, the same lookup succeeds.
    EXPECT_TRUE(db.lookupVolumeReservationDetails(10, &cacheTime, &firstId, &text, &secondId, nullptr, kLocalZorbit));
    EXPECT_EQ("C:\\index", text);
}

// The database's code, told apart from a stop at an unprocessed row (0) and
// from the end of the rows (100).
TEST_P(ReservationReadErrors, MultiNodeRowsThatCannotBeReadGiveTheDatabasesCode)
{
    // Attribute 1 is saved and never updated, so its intData stays -1.
    ASSERT_EQ(0, db.saveMultiNodeReservationInfo(10, node(1), nullptr, kLocalZorbit));
    const struct {
        int code;
        const char* text;
    } codes[] = {{DB_STORAGE, "The database storage failed"},
                 {DB_DEADLOCK, "Deadlock: the transaction could not get the database in time"}};
    for (const auto& [code, text] : codes) {
        SCOPED_TRACE(code);
        std::vector<MultiNodeReservationInfo_t> records(1);
        bool allProcessed = false;
        EvLogCapture log;
        kmdb::injectFault(FaultKind::Read, "JMMisc", code);
        // The call returns the injected code itself.
        EXPECT_EQ(code, db.getAllProcessedMultiNodeReservationInfo(10, records, allProcessed, nullptr, kLocalZorbit));
        EXPECT_EQ(1u, records.size()) << "nothing appended";
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ(std::string("Failed to read rows row from JMMisc table. Error [") + text +
                      ": injected fault on read of JMMisc].",
                  log.records()[0].text);
        EXPECT_EQ(10, log.records()[0].jobId);
    }
    std::vector<MultiNodeReservationInfo_t> records;
    bool allProcessed = true;
    // Without a fault, the read stops at the unprocessed row with 0 and allProcessed false, and
    // the row is still there.
    EXPECT_EQ(0, db.getAllProcessedMultiNodeReservationInfo(10, records, allProcessed, nullptr, kLocalZorbit));
    EXPECT_FALSE(allProcessed);
    EXPECT_EQ(1, countRows("JMMisc", "itemType = 34"));
}

DB_MODES(ReservationReadsFailingPartWay);

// The cache's rows come 7, 8, 6: the outputs of the rows read are written,
// the others left, and a cache that could not be read whole is kept.
TEST_P(ReservationReadsFailingPartWay, ACacheReadPartWayIsKept)
{
    const long long now = std::time(nullptr);
    // Rows come 7, 8, 6: item 7 fills secondId, item 8 the cache time, and item 6 firstId and the
    // text.
    ASSERT_TRUE(db.setVolumeReservationDetails(0, 10, 4, "C:\\index", 5, now, nullptr));
    const struct {
        int rows;
        long long cacheTime;
        unsigned long secondId;
    } cases[] = {{1, -1, 5}, {2, now, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        long long cacheTime = -1;
        unsigned long firstId = 99, secondId = 99;
        std::string text = "<untouched>";
        EvLogCapture log;
        // The fetch after c.rows rows fails, once.
        failMiscFetchAfter(c.rows);
        EXPECT_FALSE(
            db.lookupVolumeReservationDetails(10, &cacheTime, &firstId, &text, &secondId, nullptr, kLocalZorbit));
        EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMMisc"));
        EXPECT_EQ(c.secondId, secondId);
        EXPECT_EQ(c.cacheTime, cacheTime);
        EXPECT_EQ(99UL, firstId) << "the row of item 6 came after the failure";
        EXPECT_EQ("<untouched>", text);
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ(std::string("Failed to read the cached details for index restore reservation from table [JMMisc], "
                              "Error [1002], [") +
                      kMiscReadFailed + "].",
                  log.records()[0].text);
        EXPECT_EQ(3, countRows("JMMisc", "jobId = 10 AND itemType IN (6, 7, 8)")) << "not taken for a stale cache";
    }
    std::string text;
    // After both partial reads the cache still reads back whole.
    EXPECT_TRUE(db.lookupVolumeReservationDetails(10, nullptr, nullptr, &text, nullptr, nullptr, kLocalZorbit));
    EXPECT_EQ("C:\\index", text);
}

// Processed rows 5, 7, 9: those read before the failure are appended, and
// the answer is the database's code, not a stop (0) or the end (100).
TEST_P(ReservationReadsFailingPartWay, MultiNodeRowsReadPartWayAreAppendedWithTheDatabasesCode)
{
    for (int attribute : {5, 7, 9}) {
        ASSERT_EQ(0, db.saveMultiNodeReservationInfo(10, node(attribute), nullptr, kLocalZorbit));
        // Each row is updated to result 0 after its save, so all three count as processed.
        ASSERT_EQ(0, db.updateMultiNodeReservationInfo(10, node(attribute, 0), nullptr, kLocalZorbit));
    }
    for (int rows : {1, 2}) {
        SCOPED_TRACE(rows);
        std::vector<MultiNodeReservationInfo_t> records(1);
        bool allProcessed = false;
        EvLogCapture log;
        // With 1 row read, attribute 5 is appended before the failure; with 2, attributes 5 and 7.
        failMiscFetchAfter(rows);
        EXPECT_EQ(DB_STORAGE, db.getAllProcessedMultiNodeReservationInfo(10, records, allProcessed, nullptr,
                                                                         kLocalZorbit));
        EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMMisc"));
        ASSERT_EQ(static_cast<size_t>(1 + rows), records.size());
        EXPECT_EQ(5, records[1].attribute);
        EXPECT_EQ(5, records[1].dataPart1);
        EXPECT_EQ(0, records[1].intData);
        if (rows == 2) {
            EXPECT_EQ(7, records[2].attribute);
        }
        ASSERT_EQ(1u, log.size()) << allLines(log) << "and no 'not found'";
        EXPECT_EQ(std::string("Failed to read rows row from JMMisc table. Error [") + kMiscReadFailed + "].",
                  log.records()[0].text);
    }
    std::vector<MultiNodeReservationInfo_t> records;
    bool allProcessed = false;
    // Without a fault the read reaches the end: DB_NO_DATA, allProcessed true, and all three rows
    // put into the empty vector.
    EXPECT_EQ(DB_NO_DATA, db.getAllProcessedMultiNodeReservationInfo(10, records, allProcessed, nullptr, kLocalZorbit));
    EXPECT_TRUE(allProcessed);
    EXPECT_EQ(3u, records.size());
}
