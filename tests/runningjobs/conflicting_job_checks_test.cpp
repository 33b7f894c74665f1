// The running jobs that conflict with a job about to be admitted.
#include "PolicyConflictPendingSupport.h"

#include "platform/task/KMJobCtrlGUIAPI.h"

#include <list>
#include <string>
#include <vector>

using testlog::allLines;
using testlog::findLine;

namespace {

// The tag the conflict checks log under, with its two spaces included.
constexpr const char* kTag = "Database  ";
// Parameter list for replacement bodies of JMCheckConflictingTeskJob; the bodies can refer to
// these names, as the 32-bit test does when it echoes @jobId.
constexpr const char* kTeskParams = "@jobId, @opType, @clientId, @appTypeId, @subclientId";

// Builds a starting or expected id list from a brace list.
std::list<long long> ids(std::initializer_list<long long> v) { return std::list<long long>(v); }

}  // namespace

class ConflictingJobChecks : public PolicyConflictPendingTest {
protected:
    // Clears the recorded job-manager calls and scripts, then sets central-host as the central
    // server's host name so that activation has a host to reach.
    void SetUp() override
    {
        PolicyConflictPendingTest::SetUp();
        kmjobctrl::reset();
        setHostName("central-host");
    }
    // Clears the recorded calls again so no script carries over into the next test.
    void TearDown() override
    {
        kmjobctrl::reset();
        PolicyConflictPendingTest::TearDown();
    }
    static void setHostName(const std::string& name)
    {
        // The setting must succeed; an ASSERT inside this void helper ends only the helper, not
        // the calling test.
        ASSERT_EQ(0, KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_HOST_NAME), name));
    }
    // The conflict procedure's rows, given as (id, state) pairs.
    void teskRows(const std::vector<std::pair<int, int>>& rows)
    {
        std::string body;
        // For example, {{101, 1}, {102, 21}} gives "SELECT 101, 1 UNION ALL SELECT 102, 21", which
        // becomes the procedure's body.
        for (const auto& r : rows)
            body += (body.empty() ? "SELECT " : " UNION ALL SELECT ") + std::to_string(r.first) + ", " +
                    std::to_string(r.second);
        installBody("JMCheckConflictingTeskJob", kTeskParams, body);
    }
    // Formats each recorded call as action, host and job id, e.g. "activate central-host 102", so
    // a whole call sequence compares as one vector.
    static std::vector<std::string> actions()
    {
        std::vector<std::string> out;
        for (const kmjobctrl::JobCtrlCall& c : kmjobctrl::recordedCalls())
            out.push_back(c.action + " " + c.host + " " + std::to_string(c.jobId));
        return out;
    }
};
DB_MODES(ConflictingJobChecks);

TEST_P(ConflictingJobChecks, EndpointBackupsOfTheSameClientConflict)
{
    // Subclients 11, 12 and 13 belong to client 1 (agent types 33, 33 and 81), and subclient 21
    // belongs to client 2.
    subclient(11, 1, 33);
    subclient(12, 1, 33);
    subclient(13, 1, 81);
    subclient(21, 2, 33);
    // backupJob takes job id, operation type, state and subclient, with zorbit as the sixth
    // argument.
    backupJob(100, 4, 1, 11);   // the job being admitted
    backupJob(101, 4, 1, 11);
    backupJob(102, 4, 21, 12);  // inactive
    backupJob(103, 14, 1, 11);  // a synthetic full
    backupJob(104, 4, 1, 13);
    backupJob(105, 4, 1, 21);   // another client
    backupJob(106, 4, 1, 11, 0, 3);  // another zorbit

    struct Case {
        const char* name;
        int opType, appType, subclient;
        std::list<long long> expected;
    };
    // Job 100 never lists itself, and 105 (another client) and 106 (zorbit 3) appear in no case.
    // Type 33 drops 104 on subclient 13, and subclient 11 keeps only 101.
    const std::vector<Case> cases = {
        {"every backup of the client but synthetic fulls", 4, 0, 0, ids({101, 102, 104})},
        {"narrowed to an agent type", 4, 33, 0, ids({101, 102})},
        {"narrowed to a subclient", 4, 0, 11, ids({101})},
        {"a synthetic full meets synthetic fulls only", 14, 0, 0, ids({103})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with 7 so that the check must append after the ids already there.
        std::list<long long> found = ids({7});
        EXPECT_TRUE(db.getConflictingTeskJobs(100, static_cast<KMOpType>(c.opType), 1, c.appType, found, nullptr,
                                              c.subclient, false, nullptr));
        std::list<long long> expected = c.expected;
        expected.push_front(7);
        EXPECT_EQ(expected, found) << "appended, never cleared";
    }
    // Every call passed activation false, so no job-manager call was made.
    EXPECT_TRUE(actions().empty()) << "activation off: nothing asked of the job manager";
}

TEST_P(ConflictingJobChecks, RowsAtOrBelowZeroAreSkippedAndDuplicatesKept)
{
    // The rows with ids 0 and -5 are dropped. The second 101 row is kept, and so is the 101
    // already in the list, which gives three 101s.
    teskRows({{101, 1}, {0, 21}, {-5, 21}, {101, 1}, {102, 1}});
    std::list<long long> found = ids({101});
    EXPECT_TRUE(db.getConflictingTeskJobs(100, static_cast<KMOpType>(4), 1, 0, found, nullptr, 0, true, nullptr));
    EXPECT_EQ(ids({101, 101, 101, 102}), found);
    EXPECT_TRUE(actions().empty()) << "no activation for a row that names no job";
}

TEST_P(ConflictingJobChecks, TheFirstInactiveJobIsActivatedAndEndsTheReading)
{
    struct Case {
        const char* name;
        const char* host;          // "" : no host name configured
        bool initSucceeds;
        int opType;
        bool activate;
        std::list<long long> expected;
        std::vector<std::string> calls;
        const char* line;          // the one log line, or null
    };
    const std::vector<Case> cases = {
        {"activated", "central-host", true, 4, true, ids({101, 102}),
         {"init central-host 0", "activate central-host 102"}, "Found inactive job [102] and activated it."},
        {"no host name", "", true, 4, true, ids({101, 102}), {}, "Failed to get TX Hostname to connect to JM."},
        {"init fails", "central-host", false, 4, true, ids({101, 102}), {"init central-host 0"},
         "Failed to initialize connection to JM."},
        {"synthetic full: listed, not activated", "central-host", true, 14, true, ids({101, 102, 103, 104}), {},
         nullptr},
        {"activation off: listed, not activated", "central-host", true, 4, false, ids({101, 102, 103, 104}), {},
         nullptr},
    };
    // Rows 102 and 104 are of state 21. With activation on for operation type 4, reading stops at
    // 102 whether or not the activation can be made, so 103 and 104 are never listed; a synthetic
    // full, or activation off, reads all four.
    teskRows({{101, 1}, {102, 21}, {103, 1}, {104, 21}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kmjobctrl::reset();
        kmjobctrl::JobCtrlScript script;
        script.initSucceeds = c.initSucceeds;
        kmjobctrl::setScript(script);
        // An empty host removes the setting, so the check finds no host name and makes no call.
        if (*c.host)
            setHostName(c.host);
        else
            KMGlobalParam().remove(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_HOST_NAME));
        EvLogCapture log;
        std::list<long long> found;
        // Job 55 is the one being admitted, and it is the job id the log line carries.
        EXPECT_TRUE(db.getConflictingTeskJobs(55, static_cast<KMOpType>(c.opType), 1, 0, found, nullptr, 0,
                                              c.activate, nullptr));
        EXPECT_EQ(c.expected, found);
        // The init call carries job id 0, and the activate call carries the inactive job's id.
        EXPECT_EQ(c.calls, actions());
        if (c.line) {
            ASSERT_EQ(1u, log.size()) << allLines(log);
            EXPECT_EQ(c.line, log.records()[0].text);
            EXPECT_EQ(kTag, log.records()[0].tag);
            EXPECT_EQ(55, log.records()[0].jobId);
        } else {
            EXPECT_TRUE(log.empty()) << allLines(log);
        }
    }
}

TEST_P(ConflictingJobChecks, ExchangeJobsOfTheClientByEitherOperationType)
{
    // Both subclients are of agent type 53: 11 belongs to client 1 and 21 to client 2.
    subclient(11, 1, 53);
    subclient(21, 2, 53);
    backupJob(100, 4, 1, 11);  // the job being admitted
    backupJob(101, 4, 1, 11);
    backupJob(102, 1, 1, 11);
    backupJob(103, 4, 1, 21);
    // Jobs 104 and 105 are restores: 104 writes into client 1, and 105 reads from it.
    liveJob(104, 6);
    exec("INSERT INTO JMRstJobInfo (jobId, zorbitId, srcClientId, destClientId) VALUES (104, 2, 2, 1)");
    liveJob(105, 6);
    exec("INSERT INTO JMRstJobInfo (jobId, zorbitId, srcClientId, destClientId) VALUES (105, 2, 1, 2)");

    std::list<long long> found = ids({9});
    // Types 4 and 6 find backup 101 and restore 104. Job 102's operation type is 1, 103 is of
    // client 2, and 105 has client 1 only as its source.
    EXPECT_TRUE(db.getConflictingExchangeJobs(100, static_cast<KMOpType>(4), static_cast<KMOpType>(6), 1, found,
                                              nullptr));
    EXPECT_EQ(ids({9, 101, 104}), found);
    found.clear();
    EXPECT_TRUE(db.getConflictingExchangeJobs(100, static_cast<KMOpType>(5), static_cast<KMOpType>(7), 1, found,
                                              nullptr));
    EXPECT_TRUE(found.empty()) << "no row leaves the list as it was";
}

TEST_P(ConflictingJobChecks, CloudApplicationBackupsOfTheInstance)
{
    // The fourth argument is the instance: subclients 11 and 12 share instance 7 across clients 1
    // and 2, and 13 is on instance 8.
    subclient(11, 1, 134, 7);
    subclient(12, 2, 134, 7);
    subclient(13, 1, 134, 8);
    backupJob(100, 4, 1, 11);
    backupJob(101, 4, 1, 12);
    backupJob(102, 4, 1, 13);
    backupJob(103, 1, 1, 11);
    std::list<long long> found;
    EXPECT_TRUE(db.getConflictingCloudAppsV2BackupJobs(100, static_cast<KMOpType>(4), static_cast<KMOpType>(1), 7,
                                                       found, nullptr));
    // Instance 7 also reaches client 2's job 101; 102 on instance 8 is left out, and 103 counts as
    // operation type 1.
    EXPECT_EQ(ids({101, 103}), found);
}

TEST_P(ConflictingJobChecks, IdsBeyondThirtyTwoBitsReachTheProceduresNarrowed)
{
    // The low 32 bits of big are 100. Each procedure echoes its parameters, so finding 100 three
    // times and 300 once shows that only the low 32 bits of the job and instance ids arrive.
    const long long big = (5LL << 32) | 100;
    installBody("JMCheckConflictingTeskJob", kTeskParams, "SELECT @jobId, 1");
    installBody("JMCheckConflictingExchangeJob", "@jobId, @opType1, @opType2, @clientId", "SELECT @jobId");
    installBody("JMCheckConflictingCloudAppsV2Job", "@jobId, @opType1, @opType2, @instanceId",
                "SELECT @jobId UNION ALL SELECT @instanceId");
    std::list<long long> found;
    EXPECT_TRUE(db.getConflictingTeskJobs(big, static_cast<KMOpType>(4), 0, 0, found, nullptr, 0, false, nullptr));
    EXPECT_TRUE(db.getConflictingExchangeJobs(big, static_cast<KMOpType>(4), static_cast<KMOpType>(4), 0, found,
                                              nullptr));
    EXPECT_TRUE(db.getConflictingCloudAppsV2BackupJobs(big, static_cast<KMOpType>(4), static_cast<KMOpType>(4),
                                                       (7UL << 32) | 300, found, nullptr));
    EXPECT_EQ(ids({100, 100, 100, 300}), found);
}

TEST_P(ConflictingJobChecks, TheCallersTransactionIsNotUsed)
{
    subclient(11, 1, 33);
    backupJob(100, 4, 1, 11);
    backupJob(101, 4, 1, 11);
    // The check runs once inside an open transaction and once with none; both give {101}, and the
    // transaction still commits.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    std::list<long long> withTran, without;
    EXPECT_TRUE(db.getConflictingTeskJobs(100, static_cast<KMOpType>(4), 1, 0, withTran, &tran, 0, false, nullptr));
    EXPECT_EQ(0, tran.commitTran(false));
    EXPECT_TRUE(db.getConflictingTeskJobs(100, static_cast<KMOpType>(4), 1, 0, without, nullptr, 0, false, nullptr));
    EXPECT_EQ(ids({101}), withTran);
    EXPECT_EQ(without, withTran);
}

TEST_P(ConflictingJobChecks, ADatabaseErrorIsLoggedInEachChecksShape)
{
    subclient(11, 1, 33);
    // Dropping JMBkpJobInfo makes the tesk body below fail, and the exchange and cloud checks fail
    // as well, as their error lines show.
    dropTable("JMBkpJobInfo");
    const std::string details = "Database error encountered when opening procedure ";
    {
        installBody("JMCheckConflictingTeskJob", kTeskParams, "SELECT jobId, 1 FROM JMBkpJobInfo");
        EvLogCapture log;
        std::list<long long> found = ids({1});
        EXPECT_FALSE(db.getConflictingTeskJobs(100, static_cast<KMOpType>(4), 1, 0, found, nullptr, 0, true, nullptr));
        // On failure the list keeps its starting id and gains nothing.
        EXPECT_EQ(ids({1}), found);
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ(0u, log.records()[0].text.find(details + "[JMCheckConflictingTeskJob], Error = ["))
            << log.records()[0].text;
        EXPECT_EQ(100, log.records()[0].jobId);
    }
    {
        EvLogCapture log;
        std::list<long long> found;
        EXPECT_FALSE(db.getConflictingExchangeJobs(100, static_cast<KMOpType>(4), static_cast<KMOpType>(6), 1, found,
                                                   nullptr));
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ(0u, log.records()[0].text.find(details + "[JMCheckConflictingExchangeJob], Error = ["))
            << log.records()[0].text;
    }
    {
        EvLogCapture log;
        std::list<long long> found;
        EXPECT_FALSE(db.getConflictingCloudAppsV2BackupJobs(100, static_cast<KMOpType>(4), static_cast<KMOpType>(6),
                                                            7, found, nullptr));
        ASSERT_EQ(1u, log.size()) << allLines(log);
        // The cloud check's line puts the error code ahead of the text, as in the part-way test
        // below.
        EXPECT_EQ(0u, log.records()[0].text.find(details + "[JMCheckConflictingCloudAppsV2Job], Error = [1001 - "))
            << log.records()[0].text;
        EXPECT_EQ(kTag, log.records()[0].tag);
    }
}

using kmdb::FaultKind;
using partway::failProcedureFetchAfter;
using partway::injectedRead;

// Both binding modes: the suite is instantiated in storage_policy_copy_checks_test.cpp.
// Each conflict check that fails part-way keeps the ids it appended before
// the failure, answers false and logs the procedure's line.
TEST_P(PolicyConflictPendingReadsFailingPartWay, ConflictChecksKeepTheIdsReadBeforeAFailure)
{
    // Each body returns three rows, so a failure after 0, 1 or 2 rows leaves 0, 1 or 2 ids
    // appended. The tesk rows include 102 in state 21, which is listed because activation is off.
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
    // Trace for the exchange check after 2 rows: found becomes {1, 201, 202}, the call answers
    // false, and the one line ends with the injected read error.
    for (const auto& c : checks) {
        for (int rows : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.procedure) + " after " + std::to_string(rows) + " rows");
            std::list<long long> found = ids({1});
            EvLogCapture log;
            // Arms the fault for this procedure after the given number of rows; armedFaults
            // reaching 0 at the end shows that it fired.
            failProcedureFetchAfter(c.procedure, rows);
            EXPECT_FALSE(c.check(found));
            std::list<long long> expected = ids({1});
            auto end = c.whole.begin();
            std::advance(end, rows);
            expected.insert(expected.end(), c.whole.begin(), end);
            EXPECT_EQ(expected, found);
            std::string error = c.errorFormat;
            // Fills %s with the injected read's error text; for example, the cloud format becomes
            // "[1002 - " followed by that text and "].".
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
        // With no fault armed, the same check answers true with all three ids, so the shorter
        // lists above come only from the failure.
        EXPECT_TRUE(c.check(found)) << c.procedure;
        EXPECT_EQ(c.whole, found) << c.procedure;
    }
}
