// Storage-policy, conflict and pending-job reads that fail after some rows:
// the rows read before the failure are kept as each call promises, and the
// answer tells of the failure.
#include "PolicyConflictPendingSupport.h"

#include "platform/db/FaultSeam.h"

#include <functional>
#include <list>
#include <string>

using kmdb::FaultKind;
using testlog::allLines;
using testlog::findLine;

namespace {

std::string injectedRead(const std::string& object)
{
    return "The database storage failed: injected fault on read of " + object;
}

// A table's open and its first `rows` fetches run, the next fetch fails.
void failTableFetchAfter(const char* table, int rows) { kmdb::injectFault(FaultKind::Read, table, DB_STORAGE, 1, 1 + rows); }
// A procedure's call is not a read: its first `rows` fetches run.
void failProcedureFetchAfter(const char* procedure, int rows)
{
    kmdb::injectFault(FaultKind::Read, procedure, DB_STORAGE, 1, rows);
}

std::list<long long> ids(std::initializer_list<long long> v) { return std::list<long long>(v); }

}  // namespace

class PolicyConflictPendingReadsFailingPartWay : public PolicyConflictPendingTest {};
DB_MODES(PolicyConflictPendingReadsFailingPartWay);

// With the list wanted, a failure after the first row keeps the answer and
// the ids read, and says the list is incomplete; before any row it is a
// failed query. Without the list one row is read and nothing can fail later.
TEST_P(PolicyConflictPendingReadsFailingPartWay, BackupsOfAPolicyKeepTheAnswerOnceARowCame)
{
    backupJob(101, 4, 1, 1, 5);
    backupJob(102, 4, 1, 1, 5);
    backupJob(103, 4, 1, 1, 5);
    const struct {
        int rows;
        bool result, running;
        const char* ids;
        std::string line;
    } cases[] = {
        {0, false, false, "as it was",
         "Failed to execute database query KMManageDBForJM::areBackupJobsRunningForStoragePolicy(inArchGroupID=5)"},
        {1, true, true, "101",
         "KMManageDBForJM::areBackupJobsRunningForStoragePolicy(inArchGroupID=5): the list of running jobs is "
         "incomplete, Error = [" + injectedRead("JMBkpJobInfo") + "]"},
        {2, true, true, "101, 102",
         "KMManageDBForJM::areBackupJobsRunningForStoragePolicy(inArchGroupID=5): the list of running jobs is "
         "incomplete, Error = [" + injectedRead("JMBkpJobInfo") + "]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows read");
        EvLogCapture log;
        failTableFetchAfter("JMBkpJobInfo", c.rows);
        bool running = !c.running;
        std::string list = "as it was";
        EXPECT_EQ(c.result, db.areBackupJobsRunningForArchGroup(5, running, nullptr, false, 0, &list));
        EXPECT_EQ(c.running, running);
        EXPECT_EQ(c.ids, list);
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ(c.line, log.records()[0].text);
        EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMBkpJobInfo"));
    }
    // No list: the one-row read ends with its first row.
    failTableFetchAfter("JMBkpJobInfo", 1);
    bool running = false;
    EXPECT_TRUE(db.areBackupJobsRunningForArchGroup(5, running, nullptr, false, 0, nullptr));
    EXPECT_TRUE(running);
    EXPECT_EQ(1, kmdb::armedFaults(FaultKind::Read, "JMBkpJobInfo")) << "no further fetch";
    kmdb::clearFaults();
}

// Each conflict check that fails part-way keeps the ids it appended before
// the failure, answers false and logs the procedure's line.
TEST_P(PolicyConflictPendingReadsFailingPartWay, ConflictChecksKeepTheIdsReadBeforeAFailure)
{
    installBody("JMCheckConflictingTeskJob", "@jobId, @opType, @clientId, @appTypeId, @subclientId",
                "SELECT 101, 1 UNION ALL SELECT 102, 21 UNION ALL SELECT 103, 1");
    installBody("JMCheckConflictingExchangeJob", "@jobId, @opType1, @opType2, @clientId",
                "SELECT 201 UNION ALL SELECT 202 UNION ALL SELECT 203");
    installBody("JMCheckConflictingCloudAppsV2Job", "@jobId, @opType1, @opType2, @instanceId",
                "SELECT 301 UNION ALL SELECT 302 UNION ALL SELECT 303");
    using Check = std::function<bool(std::list<long long>&)>;
    const struct {
        const char* procedure;
        Check check;
        std::list<long long> whole;
        std::string errorFormat;  // the text around the error of the line
    } checks[] = {
        {"JMCheckConflictingTeskJob",
         [&](std::list<long long>& found) {
             return db.getConflictingTeskJobs(100, static_cast<KMOpType>(4), 1, 0, found, nullptr, 0, false, nullptr);
         },
         ids({101, 102, 103}), "[%s]."},
        {"JMCheckConflictingExchangeJob",
         [&](std::list<long long>& found) {
             return db.getConflictingExchangeJobs(100, static_cast<KMOpType>(4), static_cast<KMOpType>(6), 1, found,
                                                  nullptr);
         },
         ids({201, 202, 203}), "[%s]."},
        {"JMCheckConflictingCloudAppsV2Job",
         [&](std::list<long long>& found) {
             return db.getConflictingCloudAppsV2BackupJobs(100, static_cast<KMOpType>(4), static_cast<KMOpType>(6), 7,
                                                           found, nullptr);
         },
         ids({301, 302, 303}), "[1002 - %s]."},
    };
    for (const auto& c : checks) {
        for (int rows : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.procedure) + " after " + std::to_string(rows) + " rows");
            std::list<long long> found = ids({1});
            EvLogCapture log;
            failProcedureFetchAfter(c.procedure, rows);
            EXPECT_FALSE(c.check(found));
            std::list<long long> expected = ids({1});
            auto end = c.whole.begin();
            std::advance(end, rows);
            expected.insert(expected.end(), c.whole.begin(), end);
            EXPECT_EQ(expected, found);
            std::string error = c.errorFormat;
            error.replace(error.find("%s"), 2, injectedRead(c.procedure));
            ASSERT_EQ(1u, log.size()) << allLines(log);
            EXPECT_EQ(std::string("Database error encountered when opening procedure [") + c.procedure +
                          "], Error = " + error,
                      log.records()[0].text);
            EXPECT_EQ(100, log.records()[0].jobId);
            EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, c.procedure));
        }
        // Read whole, the same ids.
        std::list<long long> found;
        EXPECT_TRUE(c.check(found)) << c.procedure;
        EXPECT_EQ(c.whole, found) << c.procedure;
    }
}

TEST_P(PolicyConflictPendingReadsFailingPartWay, PendingJobsReadBeforeAFailureStay)
{
    liveJob(101, 4, 6);
    liveJob(102, 4, 7);
    liveJob(103, 4, 8);
    long long asked[] = {101, 102, 103};
    for (int rows : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(rows) + " rows read");
        std::list<long long> pending = {5};
        EvLogCapture log;
        failTableFetchAfter("JMJobInfo", rows);
        EXPECT_FALSE(db.getOperationPendingJobs(asked, 3, pending, nullptr, 2));
        std::list<long long> expected = {5, 101, 102, 103};
        expected.resize(1 + static_cast<size_t>(rows));
        EXPECT_EQ(expected, pending);
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ("Database error encountered when opening table [JMJobInfo], Error = [" + injectedRead("JMJobInfo") +
                      "].",
                  log.records()[0].text);
        EXPECT_EQ("JMManageDB::GetOperationPendingJobs()", log.records()[0].tag);
        EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMJobInfo"));
    }
}
