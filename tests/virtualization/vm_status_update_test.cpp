// Recording a virtual-server backup's report of its virtual machines
// (updateVMInfo): client properties, status rows, per-VM properties, the
// event as failure reason, all in one transaction.
#include "VirtualizationSupport.h"

#include "Db/Tbl/JMFailureReasonMsg.h"
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"
#include "objmodel/ClientProperties.h"
#include "platform/db/FaultSeam.h"
#include "platform/event/EventMessageContainer.h"

#include <cmath>
#include <limits>

namespace {

using namespace vmt;
using prop = kmobj::PropOwner;
namespace names = kmobj::prop;

constexpr int kJob = 100;
constexpr int kSubclient = 900;
constexpr int kJobInstance = 300;

JobManager::VMUpdateInfo vmInfo(int clientId)
{
    JobManager::VMUpdateInfo vm;
    vm.setint64(1, 1, clientId);
    return vm;
}

JobManager::VMUpdateInfo vmInfo(int clientId, long long status)
{
    JobManager::VMUpdateInfo vm = vmInfo(clientId);
    vm.setint64(3, 6, status);
    return vm;
}

Common::EventMessage event(int messageId, const std::string& argument)
{
    Common::EventMessage e;
    e.setint64(evmsg::kMessageId, evmsg::kMessageId, messageId);
    e.setliststring(evmsg::kArguments, evmsg::kArguments, {argument});
    return e;
}

// The result the reply carries.
long long replied(JobManager::VMUpdateInfoResp& reply)
{
    const WXMessageBase* generic = reply.findMessage(1);
    if (!generic)
        return -999;
    const std::vector<WXMessageBase> errors = generic->getlistobject(4, 13);
    return errors.size() == 1 ? errors[0].getint64(1) : -998;
}

class VMStatusUpdate : public VirtualizationTest {
protected:
    void SetUp() override
    {
        VirtualizationTest::SetUp();
        // A backup job of subclient 900, whose instance is 300.
        sql("INSERT INTO APP_Application (id, clientId, appTypeId, instance, backupSet, subclientName, "
            "subclientStatus) VALUES (900, 1, 106, 300, 0, 'vsa', 0)");
        addRunningBackup(kJob, kSubclient);
        sql("UPDATE JMJobStats SET opType = 4 WHERE jobId = 100");
        for (int vm : {11, 12, 13})
            addClient(vm, "vm-" + std::to_string(vm));
    }

    int report(std::vector<JobManager::VMUpdateInfo> vms, const std::string* token = nullptr, int zorbitId = 0)
    {
        JobManager::VMUpdateInfoReq request;
        request.setint64(1, 1, kJob);
        request.setint64(2, 2, zorbitId);
        request.setMessageList(3, vms);
        if (token)
            request.setstring(4, 4, *token);
        JobManager::VMUpdateInfoResp reply;
        const int rc = db.updateVMInfo(request, reply);
        EXPECT_EQ(rc, replied(reply));
        return rc;
    }

    static void setFlags(int clientId, long long flags)
    {
        ASSERT_EQ(0, kmobj::setProp(prop::Client, clientId, names::kVMVirtualEntityFlags, flags, nullptr));
    }

    KMManageDBForJM db;
};
DB_MODES(VMStatusUpdate);

TEST_P(VMStatusUpdate, AnEmptyListCommitsNothingAndRepliesZero)
{
    EXPECT_EQ(0, report({}));
    EXPECT_EQ(0, countRows("JMFerlinUpdateStatus"));
    EXPECT_EQ(0, countRows("APP_VMProp"));
}

TEST_P(VMStatusUpdate, AReportedVirtualMachineGetsItsRowPropertiesAndClientProperties)
{
    JobManager::VMUpdateInfo vm = vmInfo(11, 3);
    vm.setstring(5, 8, "nbd");
    vm.setint64(7, 16, 1LL << 40);
    vm.setint64(11, 26, 0x1FFFFFFFFLL);  // cut to its low 32 bits: -1
    vm.setint64(12, 27, 1700000100);
    vm.setstring(18, 42, "esx1");
    vm.setint64(21, 51, 5);  // a flag: true
    vm.setint64(24, 57, 4);
    vm.setstring(39, 87, "ds1");
    vm.setstring(9, 18, "vmx-19");
    vm.setstring(19, 46, "12.1");
    vm.setstring(61, 121, "project-7");
    vm.setDouble(59, 12.5);
    vm.setstring(2, 2, "ignored name");
    EvLogCapture log;
    ASSERT_EQ(0, report({vm})) << allLines(log);

    const StatusRow row = statusRow(kJob, 11);
    EXPECT_EQ(kLocalZorbit, row.zorbitId);
    EXPECT_EQ("vm-11", row.clientName);
    EXPECT_EQ(3, row.status);
    EXPECT_EQ(4, row.category);
    EXPECT_EQ("", row.statusMessage);
    EXPECT_TRUE(findLine(log, " Inserting VM's properties for client ID [11]")) << allLines(log);

    EXPECT_EQ((std::vector<PropRow>{{"vmTransportMode", "nbd", 2, kJob},
                                    {"vmSize", "1099511627776", 2, kJob},
                                    {"vmBackupStartTime", "18446744073709551615", 2, kJob},
                                    {"vmBackupEndTime", "1700000100", 2, kJob},
                                    {"vmStatus", "3", 2, kJob},
                                    {"vmIsArchivedByCurrJob", "1", 2, kJob},
                                    {"vmHost", "esx1", 2, kJob},
                                    {"vmNumHostCPUSockets", "4", 2, kJob},
                                    {"vmCurrentThroughput", "12.5", 2, kJob}}),
              propRows(kJob, 11));

    EXPECT_EQ("512", clientProp(11, names::kVMVirtualEntityFlags));
    EXPECT_EQ("ds1", clientProp(11, names::kVMDatastore));
    EXPECT_EQ("vmx-19", clientProp(11, names::kVMHardwareVersion));
    EXPECT_EQ("12.1", clientProp(11, names::kVMToolsVersion));
    EXPECT_EQ("project-7", clientProp(11, names::kVSAProjectId));
    EXPECT_EQ("(none)", clientProp(11, names::kVMHostVersion));
    EXPECT_EQ("4", clientProp(11, names::kHostCPUSockets));
    EXPECT_EQ("1700000100", clientProp(11, names::kVMHeartbeat));
    EXPECT_EQ("0", clientProp(11, names::kVMDeletionTime));
    EXPECT_EQ(std::to_string(kJobInstance), clientProp(11, names::kVMInstanceId));
}

TEST_P(VMStatusUpdate, VirtualEntityFlagsFollowTheStatus)
{
    struct Case {
        const char* what;
        long long flagsBefore;  // -1: none
        bool statusSet;
        long long status;
        std::string flagsAfter;
        int flagRows;  // rows of the property, history included
    };
    const Case cases[] = {
        {"no flags, status 0", -1, true, 0, "0", 1},
        {"no flags, status 5", -1, true, 5, "512", 1},
        {"no flags, no status", -1, false, 0, "0", 1},
        {"flags 0x4, status 0: not written", 4, true, 0, "4", 1},
        {"flags 0x4, status 5", 4, true, 5, "516", 2},
        {"flags 0x204, status 1", 0x204, true, 1, "516", 2},
    };
    int client = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++client;
        addClient(client, "flags-" + std::to_string(client));
        if (c.flagsBefore >= 0)
            setFlags(client, c.flagsBefore);
        ASSERT_EQ(0, report({c.statusSet ? vmInfo(client, c.status) : vmInfo(client)}));
        EXPECT_EQ(c.flagsAfter, clientProp(client, names::kVMVirtualEntityFlags));
        EXPECT_EQ(c.flagRows, countRows("APP_ClientProp", "componentNameId = " + std::to_string(client) +
                                                              " AND attrName = 'Virtual Entity Flags'"));
    }
}

TEST_P(VMStatusUpdate, AVirtualMachineWithoutStatusIsRecordedWithZeroAndNoStatusProperty)
{
    JobManager::VMUpdateInfo vm = vmInfo(11);
    vm.setstring(18, 42, "esx1");
    ASSERT_EQ(0, report({vm}));
    EXPECT_EQ(0, statusRow(kJob, 11).status);
    EXPECT_TRUE(propValues(kJob, 11, "vmStatus").empty());
    EXPECT_EQ((std::vector<std::string>{"esx1"}), propValues(kJob, 11, "vmHost"));
}

TEST_P(VMStatusUpdate, TheHeartbeatIsTheEndTimeWhenThereIsOne)
{
    JobManager::VMUpdateInfo noEnd = vmInfo(11, 0);
    noEnd.setint64(12, 27, 0);
    JobManager::VMUpdateInfo onlyEnd = vmInfo(12, 0);
    onlyEnd.setint64(12, 27, 1700000200);
    ASSERT_EQ(0, report({noEnd, onlyEnd}));
    EXPECT_EQ("(none)", clientProp(11, names::kVMHeartbeat));
    EXPECT_EQ("1700000200", clientProp(12, names::kVMHeartbeat));
}

TEST_P(VMStatusUpdate, ThePerVMJobNamesTheClientJobAndTakesTheFailureReason)
{
    addLiveJob(501);
    addLiveJob(502);
    JobManager::VMUpdateInfo zero = vmInfo(11, 1);
    zero.setint64(36, 84, 0);
    JobManager::VMUpdateInfo perVM = vmInfo(12, 1);
    perVM.setint64(36, 84, 501);
    JobManager::VMUpdateInfo none = vmInfo(13, 1);
    ASSERT_EQ(0, report({zero, perVM, none}));
    EXPECT_EQ(0, propRows(kJob, 11).front().clientJobId);
    EXPECT_EQ(501, propRows(kJob, 12).front().clientJobId);
    EXPECT_EQ(kJob, propRows(kJob, 13).front().clientJobId);

    // A second report with events: the per-VM job 501 takes the new list;
    // field (36, 84) of 0 updates no job.
    zero.setMessage(25, event(7001, "zero"));
    perVM.setMessage(25, event(7002, "perVM"));
    ASSERT_EQ(0, report({zero, perVM}));
    JMJobInfo info(nullptr);
    info.setWhere("jobId = 501");
    ASSERT_EQ(0, getOneRow(&info, false, -1, 0));
    EXPECT_EQ(statusRow(kJob, 12).statusMessage, std::string(info.getDataPtr()->failureReason));
    EXPECT_GT(info.getDataPtr()->lastStateChangeTime, 0);
    info.setWhere("jobId = 502");
    ASSERT_EQ(0, getOneRow(&info, false, -1, 0));
    EXPECT_EQ("", std::string(info.getDataPtr()->failureReason));
}

TEST_P(VMStatusUpdate, OnlyAnUpdatedRowStampsTheJob)
{
    EvLogCapture log;
    ASSERT_EQ(0, report({vmInfo(11, 2)}));
    EXPECT_EQ(0, countRows("JMJobInfo", "jobId = 100 AND lastStateChangeTime > 0"));
    ASSERT_EQ(0, report({vmInfo(11, 0)}));
    EXPECT_EQ(1, countRows("JMJobInfo", "jobId = 100 AND lastStateChangeTime > 0"));
    EXPECT_TRUE(findLine(log, " Updating VM's properties for client ID [11]")) << allLines(log);
    EXPECT_EQ(0, statusRow(kJob, 11).status);
    EXPECT_EQ((std::vector<std::string>{"0"}), propValues(kJob, 11, "vmStatus"));

    // Without the job's live row the stamp fails the request.
    sql("DELETE FROM JMBkpJobInfo");
    sql("DELETE FROM JMJobInfo");
    EXPECT_EQ(100, report({vmInfo(11, 1)}));
    EXPECT_TRUE(findLine(log, "JobInfo  table update failed with Error [100]")) << allLines(log);
    EXPECT_EQ((std::vector<std::string>{"0"}), propValues(kJob, 11, "vmStatus"));
}

TEST_P(VMStatusUpdate, TheStatusRowSetTextsKeepTheirTabRuns)
{
    // The statement the database runs no longer shows them: the texts given.
    const std::string tabs11(11, '\t'), tabs19(19, '\t'), tabs18(18, '\t');
    EXPECT_EQ("status = %ld," + tabs11 + "category = %ld \t\t", std::string(vmstatus::kSetStatus));
    EXPECT_EQ("status = %ld," + tabs19 + "category = %ld," + tabs18 + "statusMessage = '%s'",
              std::string(vmstatus::kSetStatusAndMessage));
    // Both update the row.
    ASSERT_EQ(0, report({vmInfo(11, 1)}));
    ASSERT_EQ(0, report({vmInfo(11, 2)}));
    EXPECT_EQ(2, statusRow(kJob, 11).status);
    JobManager::VMUpdateInfo withEvent = vmInfo(11, 3);
    withEvent.setMessage(25, event(7001, "x"));
    ASSERT_EQ(0, report({withEvent}));
    EXPECT_EQ(3, statusRow(kJob, 11).status);
    EXPECT_EQ(4, statusRow(kJob, 11).category);
    EXPECT_NE("", statusRow(kJob, 11).statusMessage);
}

TEST_P(VMStatusUpdate, EachVirtualMachineKeepsOrReplacesItsOwnStatusMessage)
{
    // Two new rows in one request: the second, without an event, takes
    // nothing of the first one's list.
    JobManager::VMUpdateInfo first = vmInfo(11, 1);
    first.setMessage(25, event(7001, "first"));
    JobManager::VMUpdateInfo second = vmInfo(12, 1);
    second.setMessage(25, event(7002, "second"));
    ASSERT_EQ(0, report({first, vmInfo(13, 0)}));
    const std::string firstList = statusRow(kJob, 11).statusMessage;
    EXPECT_EQ(std::to_string(firstId(firstList)) + ",", firstList);
    EXPECT_EQ("", statusRow(kJob, 13).statusMessage);
    ASSERT_EQ(0, report({second}));
    const std::string secondList = statusRow(kJob, 12).statusMessage;

    // Again: the first with a new event, the second without.
    first.setMessage(25, event(7003, "again"));
    ASSERT_EQ(0, report({first, vmInfo(12, 1)}));
    const std::string newList = statusRow(kJob, 11).statusMessage;
    EXPECT_NE(firstList, newList);
    EXPECT_EQ(secondList, statusRow(kJob, 12).statusMessage);
    EXPECT_EQ(0, countRows("JMFailureReasonMsg", "id = " + std::to_string(firstId(firstList))));
    EXPECT_EQ(1, countRows("JMFailureReasonMsg", "id = " + std::to_string(firstId(secondList))));
    EXPECT_EQ(1, countRows("JMFailureReasonMsg", "id = " + std::to_string(firstId(newList))));
}

TEST_P(VMStatusUpdate, AnEventThatIsNoMessageLeavesTheVirtualMachineWithoutList)
{
    JobManager::VMUpdateInfo vm = vmInfo(11, 1);
    vm.setMessage(25, Common::EventMessage());
    EvLogCapture log;
    ASSERT_EQ(0, report({vm}));
    EXPECT_TRUE(findLine(log, "Failed to get EvMessageContainer from XML Event Message.")) << allLines(log);
    EXPECT_EQ("", statusRow(kJob, 11).statusMessage);
}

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
    addLiveJob(501);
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

TEST_P(VMStatusUpdate, ALongClientNameIsCutTo510Characters)
{
    const std::string name(600, 'n');
    sql("UPDATE APP_Client SET name = " + q(name) + " WHERE id = 11");
    ASSERT_EQ(0, report({vmInfo(11, 1)}));
    EXPECT_EQ(name.substr(0, 510), statusRow(kJob, 11).clientName);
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
