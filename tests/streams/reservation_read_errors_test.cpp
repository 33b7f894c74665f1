// What the readers of reservation items, allocation requests and media
// agents do when the database fails a read: they say so, leave what the
// caller gave them as it was, and keep the rows they could not read.
#include "ResourcesSupport.h"

#include "Db/Tbl/JMMisc.h"
#include "platform/db/FaultSeam.h"
#include "platform/msg/Messages.h"

#include <functional>
#include <list>
#include <vector>

using namespace resources;
using namespace streamrows;
using kmdb::FaultKind;

namespace {

// The whole text the database reports for a DB_STORAGE read failure on JMMisc; the expected log
// lines embed it word for word, and it has the same shape that injected() builds for other
// objects.
constexpr const char* kMiscReadFailed = "The database storage failed: injected fault on read of JMMisc";

// The procedures below fail on the call itself or on the first fetch.
struct ProcedureFault {
    FaultKind kind;
    const char* on;  // as the database's error text names it
};
// Each reader test loops over both entries, so the reader is checked failing on the call itself
// and on its first fetch; the `on` words must match the database's error text for that kind.
constexpr ProcedureFault kProcedureFaults[] = {{FaultKind::Procedure, "procedure call"}, {FaultKind::Read, "read"}};

// Builds the error text the database gives for a DB_STORAGE fault: for the read entry and object
// "JMGetJobsForMA" it gives "The database storage failed: injected fault on read of
// JMGetJobsForMA". The prefix is fixed, so it fits only DB_STORAGE faults.
std::string injected(const ProcedureFault& f, const std::string& object)
{
    return std::string("The database storage failed: injected fault on ") + f.on + " of " + object;
}

// Sets the attribute from the argument and fixed values 1, 2 and 3 in the three data parts.
MultiNodeReservationInfo_t node(int attribute)
{
    MultiNodeReservationInfo_t info;
    info.attribute = attribute;
    info.dataPart1 = 1;
    info.dataPart2 = 2;
    info.dataPart3 = 3;
    return info;
}

}  // namespace

class ReservationReadErrors : public ResourcesTest {
protected:
    // Media agent ma-one (client 77) holds a reservation of job 7.
    void SetUp() override
    {
        // The base fixture's SetUp runs first, before any rows go into the database it prepares.
        ResourcesTest::SetUp();
        exec("INSERT INTO APP_Client (id, name) VALUES (77, 'ma-one')");
        addJob(7);
        hold({500, 7, 41, 1, 1, 0, 0, 0, 77});
    }
};
// Gives the TEST_P tests of this fixture their parameters; a TEST_P suite that is never
// instantiated runs nothing.
DB_MODES(ReservationReadErrors);

// A cache that cannot be read is not taken for a stale one: its rows stay.
TEST_P(ReservationReadErrors, AnUnreadCacheIsKept)
{
    // This save for job 10 creates the three JMMisc rows of item types 6, 7 and 8 that are counted
    // at the end.
    ASSERT_TRUE(db.setVolumeReservationDetails(0, 10, 4, "C:\\index", 5, std::time(nullptr), nullptr));
    // Each output starts at a sentinel value, so the test can tell an output that was written from
    // one that was left alone.
    long long cacheTime = -1;
    unsigned long firstId = 99, secondId = 99;
    std::string text = "<untouched>";
    EvLogCapture log;
    // Arms one read fault on JMMisc; checking that the count drops to 0 shows the lookup really
    // reached that read.
    kmdb::injectFault(FaultKind::Read, "JMMisc", DB_STORAGE);
    EXPECT_FALSE(db.lookupVolumeReservationDetails(10, &cacheTime, &firstId, &text, &secondId, nullptr, kLocalZorbit));
    EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMMisc"));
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
    // Exactly one line, so the failure is not followed by a second message or by any cleanup of
    // the cache.
    EXPECT_EQ(1u, log.size()) << allLines(log);
    // All three rows remain: the failed read did not treat the cache as stale and delete it.
    EXPECT_EQ(3, countRows("JMMisc", "jobId = 10 AND itemType IN (6, 7, 8)"));

    // With the fault used up, the same lookup succeeds and returns the path saved above, so the
    // cache was kept whole.
    EXPECT_TRUE(db.lookupVolumeReservationDetails(10, &cacheTime, &firstId, &text, &secondId, nullptr, kLocalZorbit));
    EXPECT_EQ("C:\\index", text);
}

// The database's code, told apart from a stop at an unprocessed row (0) and
// from the end of the rows (100).
TEST_P(ReservationReadErrors, MultiNodeRowsThatCannotBeReadGiveTheDatabasesCode)
{
    // One multi-node item for job 10; it is never marked processed, and it is the single itemType
    // 34 row counted at the end.
    ASSERT_EQ(0, db.saveMultiNodeReservationInfo(10, node(1), nullptr, kLocalZorbit));
    // Two different codes show that the reader passes on whatever code the database gave, rather
    // than a fixed one.
    const struct {
        int code;
        const char* text;
    } codes[] = {{DB_STORAGE, "The database storage failed"},
                 {DB_DEADLOCK, "Deadlock: the transaction could not get the database in time"}};
    for (const auto& [code, text] : codes) {
        SCOPED_TRACE(code);
        // One element up front; if the size is still 1 afterwards, the failed read appended
        // nothing.
        std::vector<MultiNodeReservationInfo_t> records(1);
        bool allProcessed = false;
        EvLogCapture log;
        kmdb::injectFault(FaultKind::Read, "JMMisc", code);
        EXPECT_EQ(code, db.getAllProcessedMultiNodeReservationInfo(10, records, allProcessed, nullptr, kLocalZorbit));
        EXPECT_EQ(1u, records.size()) << "nothing appended";
        ASSERT_EQ(1u, log.size()) << allLines(log);
        // The log text is built from each code's own message, so it differs between the two loop
        // passes.
        EXPECT_EQ(std::string("Failed to read rows row from JMMisc table. Error [") + text +
                      ": injected fault on read of JMMisc].",
                  log.records()[0].text);
        EXPECT_EQ(10, log.records()[0].jobId);
    }
    // With no fault armed, the reader returns 0 and resets allProcessed from true to false,
    // because the saved row is unprocessed.
    std::vector<MultiNodeReservationInfo_t> records;
    bool allProcessed = true;
    EXPECT_EQ(0, db.getAllProcessedMultiNodeReservationInfo(10, records, allProcessed, nullptr, kLocalZorbit));
    EXPECT_FALSE(allProcessed);
    // The failed reads left the saved row in place.
    EXPECT_EQ(1, countRows("JMMisc", "itemType = 34"));
}

// Each reader of the pending request, and the save that looks it up first.
TEST_P(ReservationReadErrors, PendingRequestsThatCannotBeRead)
{
    // The pending request of job 10; the check at the end finds it stored as itemType 35 with data
    // 'a:1'.
    ASSERT_TRUE(db.insertAllocationRequestInfo(10, "a", "1"));
    // The single-job reader and the save log the same line, because the save first looks the
    // request up through that reader.
    const std::string oneFailed = std::string("Failed to read rows row from JMMisc table to get pending resource "
                                              "allocation request. Error [") +
                                  kMiscReadFailed + "].";
    // Neither output is reset between cases, so after all three runs they must still show no
    // append and no overwrite.
    std::list<AllocationRequestInfo_t> requests(1);
    AllocationRequestInfo_t request;
    request.requestKey = "<untouched>";
    struct Case {
        const char* name;
        std::function<bool()> call;
        std::string line;
        long long jobId;
    };
    // The list reader is not tied to one job, so its line carries job 0; the other two readers log
    // job 10.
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
        // The fault is used on every call, so each case really reached the JMMisc read.
        EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMMisc"));
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ(c.line, log.records()[0].text);
        EXPECT_EQ(c.jobId, log.records()[0].jobId);
    }
    EXPECT_EQ(1u, requests.size()) << "nothing appended";
    EXPECT_EQ("<untouched>", request.requestKey);
    // The save of "b:2" wrote nothing once its lookup failed, so the old request is still the only
    // one.
    EXPECT_EQ(1, countRows("JMMisc", "itemType = 35 AND data = 'a:1'")) << "the save changed nothing";
}

TEST_P(ReservationReadErrors, TheRunningJobsOfAnAgentThatCannotBeRead)
{
    JobManager::GetRunningJobsForMaResp response;
    // Both calls first succeed, so the response holds one job and the list holds job 7; the checks
    // below expect failed calls to add nothing to these results.
    ASSERT_EQ(0, db.getRunningJobsForMa(std::string("ma-one"), response));
    std::list<long long> jobs;
    ASSERT_TRUE(db.getRunningJobsForMa(77UL, jobs, nullptr));
    ASSERT_EQ((std::list<long long>{7}), jobs);

    for (const ProcedureFault& f : kProcedureFaults) {
        SCOPED_TRACE(f.on);
        EvLogCapture log;
        // The name-based form reads JMGetRunningJobsForMa and the id-based form reads
        // JMGetJobsForMA, so each form gets its own fault.
        kmdb::injectFault(f.kind, "JMGetRunningJobsForMa", DB_STORAGE);
        // The name-based form returns the database's code; the id-based form below returns only
        // false.
        EXPECT_EQ(DB_STORAGE, db.getRunningJobsForMa(std::string("ma-one"), response)) << "the database's code";
        EXPECT_EQ(1u, response.messageListSize(1)) << "nothing appended";
        EXPECT_NE(nullptr, findLine(log, "Failed to get Information of running jobs that reserved [ma-one]"))
            << allLines(log);

        // Cleared so that the search below sees only the id-based call's lines.
        log.clear();
        kmdb::injectFault(f.kind, "JMGetJobsForMA", DB_STORAGE);
        EXPECT_FALSE(db.getRunningJobsForMa(77UL, jobs, nullptr));
        EXPECT_EQ(1u, jobs.size()) << "nothing appended";
        // The expected text goes through injected(), so it says "procedure call" or "read" to
        // match the current entry.
        EXPECT_NE(nullptr, findLine(log, "KMManageDBForJM::getRunningJobsForMa() Failed to get job ids for mediaAgent "
                                         "[77],ErrorCode [1002], ErrorString[" +
                                             injected(f, "JMGetJobsForMA") + "]"))
            << allLines(log);
    }
}

TEST_P(ReservationReadErrors, TheReservedAgentsThatCannotBeRead)
{
    JobManager::ReservedMAForJobResp response;
    // This succeeds with one reserved agent for job 7, and that element must survive each failed
    // call.
    ASSERT_TRUE(db.getReservedMaforJob(7, response));
    ASSERT_EQ(1u, response.messageListSize(1));
    for (const ProcedureFault& f : kProcedureFaults) {
        SCOPED_TRACE(f.on);
        kmdb::injectFault(f.kind, "JMGetReservedMAForJob", DB_STORAGE);
        EXPECT_FALSE(db.getReservedMaforJob(7, response));
        // The fault count drops to 0, so the call reached the procedure before failing.
        EXPECT_EQ(0, kmdb::armedFaults(f.kind, "JMGetReservedMAForJob"));
        EXPECT_EQ(1u, response.messageListSize(1)) << "the response as it was";
    }
}

TEST_P(ReservationReadErrors, TheLastAgentOfANasBackupThatCannotBeRead)
{
    ASSERT_EQ(0, addMasterRow(5));
    // A backup-stats row for job 5 with zorbitId 2, appId 2001 and opType 4; the later lookup for
    // job 7 uses the same appId and opType.
    exec("INSERT INTO JMBkpStats (jobId, zorbitId, appId, opType) VALUES (5, 2, 2001, 4)");
    // Records client 77 as job 5's last agent; the lookup for job 7 below returns "ma-one", so it
    // finds this record through the other parameters, not through the job id.
    ASSERT_TRUE(db.saveLastUsedMAInNASBackup(5, kLocalZorbit, 77, nullptr));
    for (const ProcedureFault& f : kProcedureFaults) {
        SCOPED_TRACE(f.on);
        std::string param = "<untouched>";
        EvLogCapture log;
        kmdb::injectFault(f.kind, "JMGetLastMAParamForNAS", DB_STORAGE);
        EXPECT_FALSE(db.getLastMAParamForNAS(7, kLocalZorbit, 2001, static_cast<KMOpType>(4), 1,
                                             static_cast<KMBkpLevel>(1), param, nullptr));
        EXPECT_EQ("<untouched>", param);
        // kLocalZorbit shows in the line as zorbitId [2], the value the stats row above carries.
        const EvLogRecord* line =
            findLine(log, "Error: Failed to get last media agent param for zorbitId [2] subclientId [2001] opType [4] "
                          "currentPhase [1]. Error [1002] = [" +
                              injected(f, "JMGetLastMAParamForNAS") + "].");
        ASSERT_NE(nullptr, line) << allLines(log);
        // The line carries the caller's job 7, not job 5, the job whose agent was saved.
        EXPECT_EQ(7, line->jobId);
        // With the fault used up, the same call returns the name of client 77.
        EXPECT_TRUE(db.getLastMAParamForNAS(7, kLocalZorbit, 2001, static_cast<KMOpType>(4), 1,
                                            static_cast<KMBkpLevel>(1), param, nullptr));
        EXPECT_EQ("ma-one", param);
    }
}
