// A virtual-server backup's report that fails or is refused: one failing
// virtual machine rolls the whole request back, stamps and failure reason
// too; flags that cannot be read, a transaction that cannot start, refused
// requests, the job token, an unknown client and a commit that fails.
#include "VMStatusUpdateSupport.h"

#include "Db/Tbl/JMFailureReasonMsg.h"
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"
#include "objmodel/ClientProperties.h"
#include "platform/db/FaultSeam.h"

namespace {

using namespace vmupdate;

// Both binding modes: the suite is instantiated in vm_status_update_test.cpp.
TEST_P(VMStatusUpdate, AFailingVirtualMachineRollsTheWholeRequestBack)
{
    // The second virtual machine's status row cannot be inserted.
    kmdb::injectFault(kmdb::FaultKind::Insert, "JMFerlinUpdateStatus", DB_STORAGE, 1, 1);
    JobManager::VMUpdateInfo first = vmInfo(11, 1);
    first.setstring(39, 87, "ds1");
    first.setMessage(25, event(7001, "first"));
    EvLogCapture log;
    EXPECT_EQ(DB_STORAGE, report({first, vmInfo(12, 1)}));
    EXPECT_TRUE(findLine(log, "VM info insert in  JMFerlinUpdateStatus failed with Error [" + DBtable::getErrorStr(DB_STORAGE) +
                                  "] status with clientID [12]"))
        << allLines(log);
    EXPECT_EQ(-1, statusRow(kJob, 11).clientId);
    EXPECT_EQ(-1, statusRow(kJob, 12).clientId);
    EXPECT_TRUE(propRows(kJob, 11).empty());
    EXPECT_EQ(0, countRows("JMFailureReasonMsg"));
    // The client properties were written without a transaction of their own,
    // on the thread that holds the request's: they went back with it.
    EXPECT_EQ("(none)", clientProp(11, names::kVMDatastore));
    EXPECT_EQ("(none)", clientProp(11, names::kVMVirtualEntityFlags));
}

// A rollback undoes what was written outside the status rows too: the job's
// stamp and the per-VM job's failure reason and stamp of an earlier virtual
// machine of the request.
TEST_P(VMStatusUpdate, ARollbackAlsoTakesBackTheStampsAndThePerVMJobsFailureReason)
{
    addJobWithLiveRow(501);
    ASSERT_EQ(0, report({vmInfo(11, 1)}));
    ASSERT_EQ(0, countRows("JMJobInfo", "lastStateChangeTime > 0"));
    JobManager::VMUpdateInfo again = vmInfo(11, 0);  // an update: it stamps the job
    again.setint64(36, 84, 501);
    again.setMessage(25, event(7001, "first"));
    kmdb::injectFault(kmdb::FaultKind::Insert, "JMFerlinUpdateStatus", DB_CONSTRAINT);  // the second VM's row
    EXPECT_EQ(DB_CONSTRAINT, report({again, vmInfo(12, 1)}));
    EXPECT_EQ(0, countRows("JMJobInfo", "lastStateChangeTime > 0"));
    EXPECT_EQ(0, countRows("JMJobInfo", "jobId = 501 AND failureReason <> ''"));
    EXPECT_EQ(1, statusRow(kJob, 11).status);
    EXPECT_EQ("", statusRow(kJob, 11).statusMessage);
    EXPECT_EQ(0, countRows("JMFailureReasonMsg"));

    // Without the failure the same request leaves all of it.
    ASSERT_EQ(0, report({again, vmInfo(12, 1)}));
    EXPECT_EQ(2, countRows("JMJobInfo", "lastStateChangeTime > 0"));
    EXPECT_EQ(1, countRows("JMJobInfo", "jobId = 501 AND failureReason <> ''"));
}

// Flags that cannot be read fail the virtual machine, and so the request,
// with the code of the read; nothing is rewritten from flags never read.
TEST_P(VMStatusUpdate, VirtualEntityFlagsThatCannotBeReadFailTheRequest)
{
    struct Case {
        const char* what;
        int client;
        std::function<void()> arrange;
        int code;
        const char* flagsAfter;
    };
    const Case cases[] = {
        {"a failed read", 11, [] { kmdb::injectFault(kmdb::FaultKind::Read, "APP_ClientProp", DB_STORAGE); },
         DB_STORAGE, "(none)"},
        {"a stored text that is no number", 12,
         [] {
             ASSERT_EQ(0, kmobj::setProp(prop::Client, 12, names::kVMVirtualEntityFlags, 1, "four", nullptr));
         },
         KM_PROP_BAD_VALUE, "four"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        JobManager::VMUpdateInfo vm = vmInfo(c.client, 5);
        vm.setstring(39, 87, "ds1");
        EvLogCapture log;
        EXPECT_EQ(c.code, report({vm}));
        EXPECT_TRUE(findLine(log, "get client prop Virtual Entity Flags failed with error [" +
                                      ClientProperties::getErrorString(c.code) + "] for client id [" +
                                      std::to_string(c.client) + "]"))
            << allLines(log);
        EXPECT_EQ(c.flagsAfter, clientProp(c.client, names::kVMVirtualEntityFlags));
        EXPECT_EQ("(none)", clientProp(c.client, names::kVMDatastore));
        EXPECT_EQ(-1, statusRow(kJob, c.client).clientId);
        EXPECT_TRUE(propRows(kJob, c.client).empty());
    }
}

// A transaction that cannot start refuses the request (-1), but for a writer
// held past the timeout (1025), which the caller may send again.
TEST_P(VMStatusUpdate, ATransactionThatCannotStartRefusesTheRequest)
{
    const struct {
        int code;
        int result;
    } cases[] = {{DB_STORAGE, -1}, {DB_MISUSE, -1}, {DB_DEADLOCK, DB_DEADLOCK}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        kmdb::injectFault(kmdb::FaultKind::TransactionStart, "", c.code);
        EvLogCapture log;
        EXPECT_EQ(c.result, report({vmInfo(11, 1)}));
        EXPECT_TRUE(findLine(log, "Unable to start a transaction, Error [" + DBtable::getErrorStr(c.code) + "]"))
            << allLines(log);
        EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::TransactionStart, ""));
        EXPECT_EQ(-1, statusRow(kJob, 11).clientId);
        EXPECT_EQ("(none)", clientProp(11, names::kVMVirtualEntityFlags));
    }
}

TEST_P(VMStatusUpdate, RefusedRequestsAnswerMinusOne)
{
    struct Case {
        const char* what;
        std::function<void(JobManager::VMUpdateInfoReq&)> build;
        const char* line;
    };
    const Case cases[] = {
        {"no job id", [](JobManager::VMUpdateInfoReq& r) { r.remove(1); },
         "Failing the operation as jobID is not set in the input request"},
        {"a virtual machine without client id",
         [](JobManager::VMUpdateInfoReq& r) {
             JobManager::VMUpdateInfo vm;
             vm.setint64(3, 6, 1);
             r.setMessageList(3, std::vector<JobManager::VMUpdateInfo>{vm});
         },
         "Failing the operation as clientID is not set in the input request"},
        {"client id 0", [](JobManager::VMUpdateInfoReq& r) {
             r.setMessageList(3, std::vector<JobManager::VMUpdateInfo>{vmInfo(0, 1)});
         },
         "Client ID is invalid"},
        {"client id whose low 32 bits are 0", [](JobManager::VMUpdateInfoReq& r) {
             r.setMessageList(3, std::vector<JobManager::VMUpdateInfo>{vmInfo(0, 1), vmInfo(11, 1)});
             std::vector<WXMessageBase> vms = r.getlistobject(3, 3);
             vms[0].setint64(1, 1, 1LL << 32);
             r.setlistobject(3, 3, vms);
         },
         "Client ID is invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JobManager::VMUpdateInfoReq request;
        request.setint64(1, 1, kJob);
        request.setMessageList(3, std::vector<JobManager::VMUpdateInfo>{vmInfo(11, 1)});
        c.build(request);
        JobManager::VMUpdateInfoResp reply;
        EvLogCapture log;
        EXPECT_EQ(-1, db.updateVMInfo(request, reply));
        EXPECT_EQ(-1, replied(reply));
        EXPECT_TRUE(findLine(log, c.line)) << allLines(log);
        EXPECT_EQ(0, countRows("JMFerlinUpdateStatus"));
    }
}

TEST_P(VMStatusUpdate, TheJobTokenIsCheckedWhenOneCameAndNeverLoggedWhole)
{
    struct Case {
        const char* what;
        bool set;
        std::string token;
        int result;
        const char* line;  // a line that must be there, or null
        int level;
    };
    const Case cases[] = {
        {"no token", false, "", 0, nullptr, 0},
        {"an empty token", true, "", 0, nullptr, 0},
        {"the job's token", true, "100:0:0", 0, "Got valid job token [*******].", 5},
        {"blanks", true, "   ", -1, "Failing the operation as job token not matching - inToken [***]", 1},
        {"another job's token", true, "101:0:0:secret", -1,
         "Failing the operation as job token not matching - inToken [********]", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EvLogCapture log;
        EXPECT_EQ(c.result, report({vmInfo(11, 1)}, c.set ? &c.token : nullptr));
        if (c.line) {
            const EvLogRecord* line = findLine(log, c.line);
            ASSERT_TRUE(line) << allLines(log);
            EXPECT_EQ(c.level, line->level);
            EXPECT_EQ("updateVMInfo", line->tag);
        }
        for (const EvLogRecord& r : log.records())
            if (r.tag == "updateVMInfo" && !c.token.empty() && c.token != "   ") {
                EXPECT_EQ(std::string::npos, r.text.find(c.token)) << r.text;
            }
    }
}

TEST_P(VMStatusUpdate, AnUnknownClientFailsTheRequest)
{
    EvLogCapture log;
    EXPECT_EQ(100, report({vmInfo(11, 1), vmInfo(77, 1)}));
    EXPECT_TRUE(findLine(log, "Client lookup failed with Error code [100]/string [" + KMClient::getErrorString(100) +
                                  "] for client ID [77]"))
        << allLines(log);
    EXPECT_EQ(0, countRows("JMFerlinUpdateStatus"));
}

TEST_P(VMStatusUpdate, ACommitThatFailsFailsTheRequest)
{
    kmdb::injectFault(kmdb::FaultKind::Commit, "", DB_STORAGE);
    EXPECT_EQ(DB_STORAGE, report({vmInfo(11, 1), vmInfo(13, 1)}));
    EXPECT_EQ(0, countRows("JMFerlinUpdateStatus"));
    EXPECT_EQ(0, countRows("APP_VMProp"));
    // Nothing stays open: the next request records.
    EXPECT_EQ(0, report({vmInfo(11, 1)}));
    EXPECT_EQ(1, countRows("JMFerlinUpdateStatus"));
}

}  // namespace
