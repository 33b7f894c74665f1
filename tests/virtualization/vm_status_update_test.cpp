// Recording a virtual-server backup's report of its virtual machines
// (updateVMInfo): client properties, status rows, per-VM properties, the
// event as failure reason, all in one transaction; and several jobs
// reporting at once.
#include "VMStatusUpdateSupport.h"
#include "support/BusyWriter.h"

#include "Db/Tbl/JMFailureReasonMsg.h"
#include "jobmanager/virtualization/jmvmprop/JMVMProp.h"
#include "objmodel/ClientProperties.h"
#include "platform/db/FaultSeam.h"

#include <cmath>
#include <limits>
#include <thread>

namespace {

using namespace vmupdate;

// Instantiates the VMStatusUpdate suite once per binding mode; the failure tests in the other file
// share this instantiation.
DB_MODES(VMStatusUpdate);

TEST_P(VMStatusUpdate, AnEmptyListCommitsNothingAndRepliesZero)
{
    // With no VMs, the transaction writes nothing and the reply code is 0.
    EXPECT_EQ(0, report({}));
    EXPECT_EQ(0, countRows("JMFerlinUpdateStatus"));
    EXPECT_EQ(0, countRows("APP_VMProp"));
}

TEST_P(VMStatusUpdate, AReportedVirtualMachineGetsItsRowPropertiesAndClientProperties)
{
    JobManager::VMUpdateInfo vm = vmInfo(11, 3);
    vm.setstring(5, 8, "nbd");
    // 1 << 40 is 1099511627776, which is stored as vmSize without loss.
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
    // The name in the request is ignored; the status row takes the client's name from the client
    // table ("vm-11").
    vm.setstring(2, 2, "ignored name");
    EvLogCapture log;
    ASSERT_EQ(0, report({vm})) << allLines(log);

    const StatusRow row = statusRow(kJob, 11);
    EXPECT_EQ(kLocalZorbit, row.zorbitId);
    EXPECT_EQ("vm-11", row.clientName);
    EXPECT_EQ(3, row.status);
    EXPECT_EQ(4, row.category);
    EXPECT_EQ("", row.statusMessage);
    // A first report for a VM inserts its status row and logs "Inserting", with a leading space; a
    // later report logs "Updating".
    EXPECT_TRUE(findLine(log, " Inserting VM's properties for client ID [11]")) << allLines(log);

    // Each property row carries zorbit 2 and job 100 as its clientJobId when no per-VM job is
    // sent. The start time, cut to -1, reads back as 2^64 - 1, that is 18446744073709551615.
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

    // Status 3 is nonzero, so bit 512 is set in the flags of a client that had none.
    EXPECT_EQ("512", clientProp(11, names::kVMVirtualEntityFlags));
    EXPECT_EQ("ds1", clientProp(11, names::kVMDatastore));
    EXPECT_EQ("vmx-19", clientProp(11, names::kVMHardwareVersion));
    EXPECT_EQ("12.1", clientProp(11, names::kVMToolsVersion));
    EXPECT_EQ("project-7", clientProp(11, names::kVSAProjectId));
    // Fields not sent leave their client property unset, shown as "(none)".
    EXPECT_EQ("(none)", clientProp(11, names::kVMHostVersion));
    EXPECT_EQ("4", clientProp(11, names::kHostCPUSockets));
    // The heartbeat is the reported end time.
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
        // The history rows are counted as well, so a rewrite that keeps the same value still adds
        // one row.
        int flagRows;  // rows of the property, history included
    };
    // A nonzero status ORs 512 into the flags and always writes them; for example, 4 | 512 = 516,
    // and 0x204 already equals 516 but is written again. Status 0, or no status, writes 0 only
    // when the client had no flags.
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
        // A value of -1 means the client starts with no flags property at all.
        if (c.flagsBefore >= 0)
            setFlags(client, c.flagsBefore);
        ASSERT_EQ(0, report({c.statusSet ? vmInfo(client, c.status) : vmInfo(client)}));
        EXPECT_EQ(c.flagsAfter, clientProp(client, names::kVMVirtualEntityFlags));
        EXPECT_EQ(c.flagRows, countRows("APP_ClientProp", "componentNameId = " + std::to_string(client) +
                                                              " AND attrName = 'Virtual Entity Flags'"));
    }
}

// A VM with no status gets a status row of 0 and no vmStatus property, but its other properties
// are still written.
TEST_P(VMStatusUpdate, AVirtualMachineWithoutStatusIsRecordedWithZeroAndNoStatusProperty)
{
    JobManager::VMUpdateInfo vm = vmInfo(11);
    vm.setstring(18, 42, "esx1");
    ASSERT_EQ(0, report({vm}));
    EXPECT_EQ(0, statusRow(kJob, 11).status);
    EXPECT_TRUE(propValues(kJob, 11, "vmStatus").empty());
    EXPECT_EQ((std::vector<std::string>{"esx1"}), propValues(kJob, 11, "vmHost"));
}

// An end time of 0 writes no heartbeat; a nonzero end time becomes the heartbeat.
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

// Field (36, 84) sets the clientJobId of the properties: an explicit 0 stays 0, 501 names job 501,
// and an unset field falls back to job 100.
TEST_P(VMStatusUpdate, ThePerVMJobNamesTheClientJobAndTakesTheFailureReason)
{
    addJobWithLiveRow(501);
    addJobWithLiveRow(502);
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
    // Job 501's row is read so its failure reason can be compared with VM 12's status message
    // list.
    JMJobInfo info(nullptr);
    info.setWhere("jobId = 501");
    ASSERT_EQ(0, getOneRow(&info, false, -1, 0));
    EXPECT_EQ(statusRow(kJob, 12).statusMessage, std::string(info.getDataPtr()->failureReason));
    EXPECT_GT(info.getDataPtr()->lastStateChangeTime, 0);
    info.setWhere("jobId = 502");
    ASSERT_EQ(0, getOneRow(&info, false, -1, 0));
    // Job 502 is named by no VM, so its failure reason stays empty.
    EXPECT_EQ("", std::string(info.getDataPtr()->failureReason));
}

// Inserting a status row leaves the job's lastStateChangeTime alone; only an update of an existing
// row sets it.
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
    // Without job 100's live row the stamp fails with 100. The whole request is then rolled back,
    // so vmStatus keeps 0 instead of taking 1.
    EXPECT_EQ(100, report({vmInfo(11, 1)}));
    EXPECT_TRUE(findLine(log, "JobInfo  table update failed with Error [100]")) << allLines(log);
    EXPECT_EQ((std::vector<std::string>{"0"}), propValues(kJob, 11, "vmStatus"));
}

TEST_P(VMStatusUpdate, TheStatusRowSetTextsKeepTheirTabRuns)
{
    // The statement the database runs no longer shows them: the texts given.
    const std::string tabs11(11, '\t'), tabs19(19, '\t'), tabs18(18, '\t');
    // Both set texts are compared byte for byte, so any change to their tabs or trailing
    // characters fails here.
    EXPECT_EQ("status = %ld," + tabs11 + "category = %ld \t\t", std::string(vmstatus::kSetStatus));
    EXPECT_EQ("status = %ld," + tabs19 + "category = %ld," + tabs18 + "statusMessage = '%s'",
              std::string(vmstatus::kSetStatusAndMessage));
    // Both update the row.
    ASSERT_EQ(0, report({vmInfo(11, 1)}));
    // The second report of VM 11 takes the update path, where these set texts are used.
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
    // VM 13 has no event, so its row gets an empty list even though it shares a request with VM
    // 11. VM 12 is reported alone afterwards.
    ASSERT_EQ(0, report({first, vmInfo(13, 0)}));
    const std::string firstList = statusRow(kJob, 11).statusMessage;
    // A status message list is failure-reason ids, each followed by a comma; here it holds only
    // the id for the one event.
    EXPECT_EQ(std::to_string(firstId(firstList)) + ",", firstList);
    EXPECT_EQ("", statusRow(kJob, 13).statusMessage);
    ASSERT_EQ(0, report({second}));
    const std::string secondList = statusRow(kJob, 12).statusMessage;

    // Again: the first with a new event, the second without.
    first.setMessage(25, event(7003, "again"));
    // Giving VM 11 a new event replaces its list and deletes the old JMFailureReasonMsg row. VM 12
    // sends no event, so it keeps both its list and its message row.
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
    // An empty EventMessage cannot be turned into a message container. The failure is logged, the
    // request still succeeds, and the VM gets no list.
    vm.setMessage(25, Common::EventMessage());
    EvLogCapture log;
    ASSERT_EQ(0, report({vm}));
    EXPECT_TRUE(findLine(log, "Failed to get EvMessageContainer from XML Event Message.")) << allLines(log);
    EXPECT_EQ("", statusRow(kJob, 11).statusMessage);
}

// A 600-character client name is cut to its first 510 characters in the status row.
TEST_P(VMStatusUpdate, ALongClientNameIsCutTo510Characters)
{
    const std::string name(600, 'n');
    sql("UPDATE APP_Client SET name = " + q(name) + " WHERE id = 11");
    ASSERT_EQ(0, report({vmInfo(11, 1)}));
    EXPECT_EQ(name.substr(0, 510), statusRow(kJob, 11).clientName);
}

// ---- several jobs at once ----

class VMReportsAtOnce : public VirtualizationTest {};
DB_MODES(VMReportsAtOnce);

// Each request waits its turn for the writer however long the others take:
// none may give up with 1025, and every round of every job is recorded.
TEST_P(VMReportsAtOnce, ThreadsRecordingDifferentJobsLoseNothing)
{
    // A long writer timeout makes each request wait for the writer instead of failing with 1025.
    kmdb::setWriterTimeoutMs(60000);
    // Six jobs (1000 to 1005) each report the same 8 VMs in 3 rounds. Round r sends status r and
    // host "esx" followed by r.
    constexpr int kThreads = 6, kVMs = 8, kRounds = 3;
    for (int t = 0; t < kThreads; ++t)
        addJobWithLiveRow(1000 + t);
    for (int vm = 1; vm <= kVMs; ++vm)
        addClient(vm, "vm-" + std::to_string(vm));
    // Each thread appends only to its own vector and uses its own KMManageDBForJM, so the threads
    // share only the database.
    std::vector<std::vector<int>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &results] {
            KMManageDBForJM db;
            for (int round = 0; round < kRounds; ++round) {
                JobManager::VMUpdateInfoReq request;
                request.setint64(1, 1, 1000 + t);
                for (int vm = 1; vm <= kVMs; ++vm) {
                    JobManager::VMUpdateInfo info;
                    info.setint64(1, 1, vm);
                    info.setint64(3, 6, round);
                    info.setstring(18, 42, "esx" + std::to_string(round));
                    request.addToMessageList(3, info);
                }
                JobManager::VMUpdateInfoResp reply;
                results[t].push_back(db.updateVMInfo(request, reply));
            }
        });
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("job " + std::to_string(1000 + t));
        EXPECT_EQ(std::vector<int>(kRounds, 0), results[t]) << "every round recorded";
        // The last round, 2, must be what remains, because each round updates the earlier values
        // in place.
        const int last = kRounds - 1;
        for (int vm = 1; vm <= kVMs; ++vm) {
            EXPECT_EQ(last, statusRow(1000 + t, vm).status);
            // There is exactly one vmStatus value per VM, so repeated rounds never add duplicate
            // properties.
            EXPECT_EQ((std::vector<std::string>{std::to_string(last)}), propValues(1000 + t, vm, "vmStatus"));
            EXPECT_EQ((std::vector<std::string>{"esx" + std::to_string(last)}), propValues(1000 + t, vm, "vmHost"));
        }
    }
}

TEST_P(VMReportsAtOnce, AWriterHeldPastTheTimeoutAnswers1025AndRecordsNothing)
{
    // Each test starts from a freshly opened database; the job and client are added again
    // afterwards.
    openFresh(200);
    addJobWithLiveRow(kJob);
    addClient(11, "vm-11");
    // With empty arguments, the writer holds until release() is called below.
    BusyWriter writer("", "");
    ASSERT_EQ(0, writer.startCode());
    JobManager::VMUpdateInfoReq request;
    request.setint64(1, 1, kJob);
    JobManager::VMUpdateInfo info;
    info.setint64(1, 1, 11);
    request.addToMessageList(3, info);
    JobManager::VMUpdateInfoResp reply;
    KMManageDBForJM db;
    // The held writer makes the request answer 1025 and record nothing.
    EXPECT_EQ(1025, db.updateVMInfo(request, reply));
    writer.release();
    EXPECT_EQ(0, countRows("JMFerlinUpdateStatus"));
    // Once the writer is released, the same request records its row.
    EXPECT_EQ(0, db.updateVMInfo(request, reply));
    EXPECT_EQ(1, countRows("JMFerlinUpdateStatus"));
}

}  // namespace
