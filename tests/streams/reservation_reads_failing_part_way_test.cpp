// Readers of reservation items, allocation requests and the jobs of a media
// agent whose read fails after some rows came: the rows before the failure
// are handed over as each call promises, and the failure is still told.
#include "ResourcesSupport.h"

#include "platform/db/FaultSeam.h"
#include "platform/msg/Messages.h"

#include <iterator>
#include <list>
#include <vector>

using namespace resources;
using namespace streamrows;
using kmdb::FaultKind;

namespace {

constexpr const char* kMiscReadFailed = "The database storage failed: injected fault on read of JMMisc";

// The first `rows` fetches of a JMMisc read give rows, the next one fails
// (the cursor's open is a read too).
void failMiscFetchAfter(int rows) { kmdb::injectFault(FaultKind::Read, "JMMisc", DB_STORAGE, 1, 1 + rows); }

MultiNodeReservationInfo_t node(int attribute, int intData = 0)
{
    MultiNodeReservationInfo_t info;
    info.attribute = attribute;
    info.dataPart1 = attribute;
    info.dataPart2 = 2;
    info.dataPart3 = 3;
    info.intData = intData;
    return info;
}

}  // namespace

class ReservationReadsFailingPartWay : public ResourcesTest {};
DB_MODES(ReservationReadsFailingPartWay);

// The cache's rows come 7, 8, 6: the outputs of the rows read are written,
// the others left, and a cache that could not be read whole is kept.
TEST_P(ReservationReadsFailingPartWay, ACacheReadPartWayIsKept)
{
    const long long now = std::time(nullptr);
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
    EXPECT_TRUE(db.lookupVolumeReservationDetails(10, nullptr, nullptr, &text, nullptr, nullptr, kLocalZorbit));
    EXPECT_EQ("C:\\index", text);
}

// Processed rows 5, 7, 9: those read before the failure are appended, and
// the answer is the database's code, not a stop (0) or the end (100).
TEST_P(ReservationReadsFailingPartWay, MultiNodeRowsReadPartWayAreAppendedWithTheDatabasesCode)
{
    for (int attribute : {5, 7, 9}) {
        ASSERT_EQ(0, db.saveMultiNodeReservationInfo(10, node(attribute), nullptr, kLocalZorbit));
        ASSERT_EQ(0, db.updateMultiNodeReservationInfo(10, node(attribute, 0), nullptr, kLocalZorbit));
    }
    for (int rows : {1, 2}) {
        SCOPED_TRACE(rows);
        std::vector<MultiNodeReservationInfo_t> records(1);
        bool allProcessed = false;
        EvLogCapture log;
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
    EXPECT_EQ(DB_NO_DATA, db.getAllProcessedMultiNodeReservationInfo(10, records, allProcessed, nullptr, kLocalZorbit));
    EXPECT_TRUE(allProcessed);
    EXPECT_EQ(3u, records.size());
}

// The pending requests read before the failure are appended; the answer is
// false.
TEST_P(ReservationReadsFailingPartWay, PendingRequestsListedPartWay)
{
    addJob(12);
    ASSERT_TRUE(db.insertAllocationRequestInfo(10, "a", "1"));
    ASSERT_TRUE(db.insertAllocationRequestInfo(11, "b", "2"));
    ASSERT_TRUE(db.insertAllocationRequestInfo(12, "c", "3"));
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
    EXPECT_EQ(3, countRows("JMMisc", "itemType = 35"));
}

// Jobs 7 and 9 hold reservations on ma-one (client 77): the job read before
// the failure is appended, in both forms.
TEST_P(ReservationReadsFailingPartWay, TheJobsOfAnAgentReadPartWay)
{
    exec("INSERT INTO APP_Client (id, name) VALUES (77, 'ma-one')");
    addJob(7);
    addJob(9);
    hold({500, 7, 41, 1, 1, 0, 0, 0, 77});
    hold({501, 9, 42, 1, 2, 0, 0, 0, 77});

    JobManager::GetRunningJobsForMaResp response;
    EvLogCapture log;
    kmdb::injectFault(FaultKind::Read, "JMGetRunningJobsForMa", DB_STORAGE, 1, 1);
    EXPECT_EQ(DB_STORAGE, db.getRunningJobsForMa(std::string("ma-one"), response));
    EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMGetRunningJobsForMa"));
    const std::vector<JobManager::RunningJobInfo> jobs = response.getMessageListAs<JobManager::RunningJobInfo>(1);
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(7, jobs[0].getint64(1));
    EXPECT_NE(nullptr, findLine(log, "Failed to get Information of running jobs that reserved [ma-one]")) << allLines(log);
    EXPECT_EQ(1u, log.size()) << allLines(log);

    std::list<long long> ids{1};
    log.clear();
    kmdb::injectFault(FaultKind::Read, "JMGetJobsForMA", DB_STORAGE, 1, 1);
    EXPECT_FALSE(db.getRunningJobsForMa(77UL, ids, nullptr));
    EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMGetJobsForMA"));
    EXPECT_EQ((std::list<long long>{1, 7}), ids);
    EXPECT_NE(nullptr, findLine(log, "KMManageDBForJM::getRunningJobsForMa() Failed to get job ids for mediaAgent "
                                     "[77],ErrorCode [1002], ErrorString[The database storage failed: injected fault "
                                     "on read of JMGetJobsForMA]"))
        << allLines(log);
}
