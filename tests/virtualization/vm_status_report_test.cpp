// The status report of a virtual-server job's virtual machines (getVMInfo),
// field by field, the failed virtual machines of a subclient's previous job
// through the database's procedure, and the virtual machines picked for a
// synthetic full.
#include "VirtualizationSupport.h"

#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"
#include "platform/event/EventMessageContainer.h"
#include "platform/msg/VMReports.h"

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace vm_status_report {

using namespace vmt;
using kmobj::PropOwner;
namespace names = kmobj::prop;

// Job id of every test here. addStatusRow writes 100 into its SQL text directly rather than using
// this constant, so the two must change together.
constexpr int kJob = 100;

// Fixture for getVMInfo. Each test starts with job 100's live row, then adds JMFerlinUpdateStatus
// rows, APP_VMProp properties and client texts, and reads them back through the info helper.
class VMStatusReport : public VirtualizationTest {
protected:
    void SetUp() override
    {
        VirtualizationTest::SetUp();
        // Runs after the base SetUp, so job 100's live row is in the prepared database before any
        // test adds status rows for it.
        addJobWithLiveRow(kJob);
    }
    // One JMFerlinUpdateStatus row per virtual machine. With the default empty message, the
    // virtual machine comes back without a field 25 event.
    static void addStatusRow(int clientId, int status, const std::string& name, const std::string& message = "")
    {
        // jobId 100 and zorbitId 2 are fixed in the text. clientName is the name answered when the
        // client has no VM name text. statusMessage holds comma-ended failure-reason ids such as
        // "424242,".
        sql("INSERT INTO JMFerlinUpdateStatus (jobId, zorbitId, clientId, clientName, status, category, ostype, "
            "discoverPhaseStatus, foreignZorbitName, statusMessage, transferStatus) VALUES (100, 2, " +
            std::to_string(clientId) + ", " + q(name) + ", " + std::to_string(status) + ", 4, 0, 0, '', " + q(message) +
            ", 0)");
    }
    static void setClientText(int clientId, const char* name, const std::string& value)
    {
        // Stores a text property on the client, where getVMInfo finds the VM name, datastore and
        // operating system. A failed ASSERT here returns only from this helper, but the failure is
        // still recorded.
        ASSERT_EQ(0, kmobj::setProp(PropOwner::Client, clientId, name, kmobj::PROP_TYPE_TEXT, value, nullptr));
    }
    // A failure-reason message of the job; its id list.
    static std::string storeMessage(int catalogueId)
    {
        // Built from the catalogue id alone; getVMInfo later answers this id as the message id of
        // the VM's field 25 event.
        EvMessageContainer message;
        message.SetMessageID(catalogueId, true);
        JMFailureReasonUtils::_tagFailureReasonKBHelper circumstances;
        // insertFailureReason stores the message against job 100 and answers the new row id. The
        // returned "id," text is the form statusMessage keeps, so an id of 12 gives "12,".
        const int id = JMFailureReasonUtils::insertFailureReason(kJob, circumstances, &message, nullptr, nullptr);
        EXPECT_GT(id, 0);
        return std::to_string(id) + ",";
    }
    // Asks getVMInfo for job 100 on the given zorbit through request fields 1 and 2. The tests
    // expect 0 on success and -1 when a database read fails.
    int info(JobManager::VMInfoResp& reply, int zorbitId = 0)
    {
        JobManager::VMInfoReq request;
        request.setint64(1, 1, kJob);
        request.setint64(2, 2, zorbitId);
        return db.getVMInfo(request, reply);
    }
    // Virtual machines come back as a list of messages in reply field 3; a job without status rows
    // gives an empty vector.
    static std::vector<WXMessageBase> vms(const JobManager::VMInfoResp& reply) { return reply.getlistobject(3, 3); }
    KMManageDBForJM db;
};
DB_MODES(VMStatusReport);

TEST_P(VMStatusReport, AJobWithoutStatusRowsAnswersAnEmptyList)
{
    JobManager::VMInfoResp reply;
    ASSERT_EQ(0, info(reply, 0));
    EXPECT_EQ(kJob, reply.getint64(1));
    EXPECT_EQ(kLocalZorbit, reply.getint64(2));  // zorbit 0 is answered as the local one
    EXPECT_TRUE(vms(reply).empty());
}

TEST_P(VMStatusReport, EachFieldIsSentAlwaysOrWhenItHasAValue)
{
    // Status row for VM 11 whose statusMessage names one stored failure reason, of catalogue id
    // 5001.
    addStatusRow(11, 3, "row-name-11", storeMessage(5001));
    // Job 100 properties of VM 11. The first group maps to fixed reply fields; the six after the
    // inline comment must not show up as set fields.
    for (auto [name, value] : std::vector<std::pair<const char*, const char*>>{
             {"vmStatus", "3"}, {"vmBackupType", "2"}, {"vmTransportMode", "nbd"}, {"vmCBTStatus", "on"},
             {"vmFailureReason", "why"}, {"vmGUID", "g-11"}, {"vmAgent", "VSA"}, {"vmHost", "esx1"},
             {"vmSize", "1099511627776"}, {"vmBackupStartTime", "100"}, {"vmBackupEndTime", "150"},
             {"vmUsedSpace", "5"}, {"vmStubStatus", "1"}, {"vmPowerState", "7"}, {"vmIsArchivedByCurrJob", "1"},
             {"vmIsPoweredOffByCurrJob", "0"}, {"vmGuestSize", "5000"}, {"vmPseudoJobID", "501"},
             {"vmBackupSetGuid", "set-guid"}, {"vmVmSourceBkpJobId", "60"}, {"vmArchFileId", "0"},
             {"vmAppId", "900"}, {"vmAppGuid", ""}, {"vmBkpLevel", "2"}, {"vmLastSuccessfulBackupTime", "-5"},
             // outside the fixed set: never sent, or sent empty
             {"vmApplJobDetails", "details"}, {"vmESXProxy", "proxy"}, {"vmNumHostCPUSockets", "4"},
             {"vmTotalFiles", "10"}, {"vmCurrentThroughput", "12.5"}, {"vmSyncStatus", "2"}})
        addProp(kJob, 11, name, value);
    // The VM name text replaces the row's name "row-name-11" in field 2.
    setClientText(11, names::kVMName, "vm-eleven");
    setClientText(11, names::kVMDatastore, "ds1");
    setClientText(11, names::kVMOperatingSystem, "Linux");

    JobManager::VMInfoResp reply;
    // Captures the log so the level-5 getVMInfo line carrying the reply XML can be found below.
    EvLogCapture log;
    ASSERT_EQ(0, info(reply, kLocalZorbit));
    const std::vector<WXMessageBase> list = vms(reply);
    ASSERT_EQ(1u, list.size());
    const WXMessageBase& vm = list[0];
    // Each virtual machine in the list is message number 27.
    EXPECT_EQ(27, vm.getMessageNumber());

    // Sent always.
    EXPECT_EQ(11, vm.getint64(1));
    EXPECT_EQ("vm-eleven", vm.getstring(2, 2));
    EXPECT_EQ(3, vm.getint64(3));
    EXPECT_EQ(2, vm.getint64(4));
    EXPECT_EQ("nbd", vm.getstring(5, 8));
    EXPECT_EQ("on", vm.getstring(6, 12));
    EXPECT_EQ("why", vm.getstring(13, 28));
    EXPECT_EQ("g-11", vm.getstring(15, 33));
    EXPECT_EQ("VSA", vm.getstring(16, 37));
    EXPECT_EQ("esx1", vm.getstring(18, 42));
    // Fields 33 and 43 are set even though they hold empty strings.
    for (int m : {33, 43}) {
        EXPECT_TRUE(vm.isSet(m)) << m;
        EXPECT_EQ("", vm.getstring(m, 0)) << m;
    }
    // The client's texts, empty when it has none.
    EXPECT_EQ("ds1", vm.getstring(39, 87));
    EXPECT_EQ("Linux", vm.getstring(10, 22));
    // Client texts that were not stored still come back set, as empty strings.
    for (int m : {19, 34, 9, 35}) {
        EXPECT_TRUE(vm.isSet(m)) << m;
        EXPECT_EQ("", vm.getstring(m, 0)) << m;
    }
    // Sent with a value.
    EXPECT_EQ(1099511627776LL, vm.getint64(7));
    EXPECT_EQ(100, vm.getint64(11));
    EXPECT_EQ(150, vm.getint64(12));
    // Field 58 is end minus start: 150 - 100 = 50.
    EXPECT_EQ(50, vm.getint64(58));
    EXPECT_EQ(5, vm.getint64(8));
    EXPECT_EQ(1, vm.getint64(14));
    EXPECT_EQ(7, vm.getint64(17));
    EXPECT_EQ(1, vm.getint64(21));
    EXPECT_EQ(5000, vm.getint64(20));
    EXPECT_EQ(501, vm.getint64(36));
    EXPECT_EQ("set-guid", vm.getstring(44, 98));
    EXPECT_EQ(60, vm.getint64(45));
    EXPECT_EQ(900, vm.getint64(37));
    EXPECT_EQ(2, vm.getint64(42));
    // Left out: no value, or outside the fixed set.
    for (int m : {22, 53, 54, 57, 24, 46, 47, 48, 31, 32, 40, 59, 60})
        EXPECT_FALSE(vm.isSet(m)) << m;
    // The failure reason's message.
    const WXMessageBase* event = vm.findMessage(25);
    ASSERT_TRUE(event) << allLines(log);
    EXPECT_EQ(5001, event->getint64(evmsg::kMessageId));
    bool logged = false;
    // rfind at position 0 acts as a starts-with test on the record text.
    for (const EvLogRecord& r : log.records())
        logged = logged || (r.level == 5 && r.tag == "getVMInfo" && r.text.rfind("xmlVMUpdateInfo is :", 0) == 0);
    EXPECT_TRUE(logged) << allLines(log);
}

TEST_P(VMStatusReport, TimesNamesAndMessagesByTheirCases)
{
    // One VM per case: its start and end time properties, and whether fields 11, 12 and 58 are
    // expected to be set.
    struct Case {
        int vm;
        std::string start, end;
        bool startSent, endSent, durationSent;
    };
    // 100/90 sends both times but no duration, since end comes before start. A start of 0 drops
    // field 11. Equal times send a duration. An end of 0 drops fields 12 and 58.
    const Case cases[] = {{11, "100", "90", true, true, false},
                          {12, "0", "90", false, true, false},
                          {13, "100", "100", true, true, true},
                          {14, "100", "0", true, false, false}};
    for (const Case& c : cases) {
        addStatusRow(c.vm, 0, "row-" + std::to_string(c.vm));
        addProp(kJob, c.vm, "vmBackupStartTime", c.start);
        addProp(kJob, c.vm, "vmBackupEndTime", c.end);
    }
    // VM 15 has a status row but no properties, and is left out of the reply.
    addStatusRow(15, 0, "no-properties");
    // VM 16's message names an id with no stored failure reason. It gets no field 25, and a row
    // lookup failure with error 100 is logged.
    addStatusRow(16, 1, "unknown-message", "424242,");
    addProp(kJob, 16, "vmStatus", "1");

    JobManager::VMInfoResp reply;
    EvLogCapture log;
    ASSERT_EQ(0, info(reply));
    std::vector<WXMessageBase> list = vms(reply);
    ASSERT_EQ(5u, list.size());  // 15 left out
    // Assumes the list keeps VMs 11 to 14 in the order they were inserted, with VM 16 last.
    for (size_t k = 0; k < 4; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.vm);
        EXPECT_EQ(c.vm, list[k].getint64(1));
        EXPECT_EQ("row-" + std::to_string(c.vm), list[k].getstring(2, 2));  // no VM name: the row's
        EXPECT_EQ(c.startSent, list[k].isSet(11));
        EXPECT_EQ(c.endSent, list[k].isSet(12));
        EXPECT_EQ(c.durationSent, list[k].isSet(58));
        EXPECT_FALSE(list[k].isSet(25));
    }
    // Start and end both 100 give a duration of 0, which is still sent.
    EXPECT_EQ(0, list[2].getint64(58));
    EXPECT_FALSE(list[4].isSet(25));
    EXPECT_TRUE(findLine(log, "Failed to get one row from [JMFailureReasonMsg] for job [100], Error [100] = [" +
                                  DBtable::getErrorStr(100) + "]."))
        << allLines(log);
}

TEST_P(VMStatusReport, ADatabaseFailureAnswersMinusOneAndLeavesTheReply)
{
    addStatusRow(11, 0, "vm");
    addProp(kJob, 11, "vmStatus", "0");
    JobManager::VMInfoResp reply;
    // Field 1 preset to 7 shows that a failed call leaves the reply untouched.
    reply.setint64(1, 1, 7);

    // With property reads failing, getVMInfo answers -1 without setting field 3, and
    // FetchVMProperties logs the client id.
    failStatementsOn("APP_VMProp");
    EvLogCapture log;
    EXPECT_EQ(-1, info(reply));
    EXPECT_EQ(7, reply.getint64(1));
    EXPECT_FALSE(reply.isSet(3));
    bool found = false;
    for (const EvLogRecord& r : log.records())
        found = found || (r.tag == "JMVMProp::FetchVMProperties()" &&
                          r.text.find("encountered when fetching VM props for client ID [11].") != std::string::npos);
    EXPECT_TRUE(found) << allLines(log);

    // Failing the status table instead stops getVMInfo when it opens its cursor, and that error is
    // its last log line.
    failStatementsOn("JMFerlinUpdateStatus");
    log.clear();
    EXPECT_EQ(-1, info(reply));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("KMManageDBForJM::getVMInfo()", log.records().back().tag);
    EXPECT_EQ(0u, log.records().back().text.rfind(
                      "Database error encountered when opening cursor [JMFerlinUpdateStatus], Error = [", 0));
}

TEST_P(VMStatusReport, AReportedVirtualMachineComesBackAsReported)
{
    // No VM name text is stored, so the name comes back from the client added here.
    addClient(11, "vm-11");
    JobManager::VMUpdateInfoReq request;
    request.setint64(1, 1, kJob);
    JobManager::VMUpdateInfo vm;
    vm.setint64(1, 1, 11);
    vm.setint64(3, 6, 1);
    vm.setstring(18, 42, "esx1");
    vm.setstring(39, 87, "ds1");
    vm.setint64(42, 93, 2);
    Common::EventMessage event;
    event.setint64(evmsg::kMessageId, evmsg::kMessageId, 5002);
    vm.setMessage(25, event);
    request.addToMessageList(3, vm);
    JobManager::VMUpdateInfoResp recorded;
    // updateVMInfo records VM 11 with status 1, host, datastore, field 42 and event 5002;
    // getVMInfo must read each of them back.
    ASSERT_EQ(0, db.updateVMInfo(request, recorded));

    JobManager::VMInfoResp reply;
    ASSERT_EQ(0, info(reply));
    const std::vector<WXMessageBase> list = vms(reply);
    ASSERT_EQ(1u, list.size());
    EXPECT_EQ(1, list[0].getint64(3));
    EXPECT_EQ("vm-11", list[0].getstring(2, 2));
    EXPECT_EQ("esx1", list[0].getstring(18, 42));
    EXPECT_EQ("ds1", list[0].getstring(39, 87));
    EXPECT_EQ(2, list[0].getint64(42));
    ASSERT_TRUE(list[0].findMessage(25));
    EXPECT_EQ(5002, list[0].findMessage(25)->getint64(evmsg::kMessageId));
}

// ---- failed virtual machines of the previous job ----

TEST_P(VMStatusReport, TheFailedVirtualMachinesOfThePreviousJobComeFromItsProcedure)
{
    using namespace JobManager::VMReports;
    addClient(11, "vm-11");
    addClient(12, "vm-12");
    addCompletedBackup(60, 900);
    addCompletedBackup(70, 900);
    addCompletedBackup(80, 900);
    // Job 80 gets opType 14 and the others opType 4. servEndDate equals the job id, so 80 ends
    // last, then 70, then 60.
    sql("UPDATE JMBkpStats SET opType = CASE jobId WHEN 80 THEN 14 ELSE 4 END, servEndDate = jobId");
    // VM 13 has status 3 in every job. Only job 70 gives VM 11 status 1 and VM 12 status 6, so the
    // expected failed lists differ by job.
    for (int job : {60, 70, 80}) {
        addProp(job, 11, "vmStatus", job == 70 ? "1" : "0");
        addProp(job, 12, "vmStatus", job == 70 ? "6" : "1");
        addProp(job, 13, "vmStatus", "3");
    }

    JobManager::GetFailedVMsResp answer;
    EvLogCapture log;
    // For opType 4 the latest matching job of subclient 900 is 70. Its VMs with status 1 and 6 are
    // returned; VM 13, with status 3, is not.
    ASSERT_TRUE(db.getFailedVMsForPreviousJob(kJob, 900, KMOpType(4), answer)) << allLines(log);
    EXPECT_EQ(70, answer.getint64(kPreviousJobId));
    EXPECT_EQ(0, answer.getint64(kErrorCode));
    std::vector<WXMessageBase> failed = answer.getlistobject(kFailedVMs, kFailedVMs);
    ASSERT_EQ(2u, failed.size());
    EXPECT_EQ(11, failed[0].getint64(1));
    EXPECT_EQ("vm-11", failed[0].getstring(2, 2));
    EXPECT_EQ(1, failed[0].getint64(3));
    EXPECT_EQ(12, failed[1].getint64(1));
    EXPECT_EQ(6, failed[1].getint64(3));
    // The logged line carries the whole serialized answer.
    EXPECT_TRUE(findLine(log, "Got response from get failed VMs [" + answer.serialize() + "]")) << allLines(log);

    JobManager::GetFailedVMsResp synth;
    // opType 14 picks job 80, where only VM 12 has status 1, so one VM comes back.
    ASSERT_TRUE(db.getFailedVMsForPreviousJob(kJob, 900, KMOpType(14), synth));
    EXPECT_EQ(80, synth.getint64(kPreviousJobId));
    EXPECT_EQ(1u, synth.getlistobject(kFailedVMs, kFailedVMs).size());

    JobManager::GetFailedVMsResp none;
    // Subclient 901 has no previous job; the call still succeeds, with job id 0 and no VMs.
    ASSERT_TRUE(db.getFailedVMsForPreviousJob(kJob, 901, KMOpType(4), none));
    EXPECT_EQ(0, none.getint64(kPreviousJobId));
    EXPECT_TRUE(none.getlistobject(kFailedVMs, kFailedVMs).empty());

    // A failing JMBkpStats read makes the procedure fail and the call answer false.
    failStatementsOn("JMBkpStats");
    log.clear();
    EXPECT_FALSE(db.getFailedVMsForPreviousJob(kJob, 900, KMOpType(4), none));
    bool found = false;
    for (const EvLogRecord& r : log.records())
        found = found || r.text.rfind("Failed to execute get failed VM information SP with error [", 0) == 0;
    EXPECT_TRUE(found) << allLines(log);
}

// Fixture for populateVMsForSyntheticFull, which writes its picks as XML into the caller's string.
class PickedJobs : public VirtualizationTest {
protected:
    KMManageDBForJM db;
};
DB_MODES(PickedJobs);

TEST_P(PickedJobs, EachVirtualMachineIsPickedFromItsNewestBackup)
{
    addSubclient(900, 410);
    addRunningBackup(100, 900);  // the synthetic full
    addCompletedBackup(60, 900);
    addCompletedBackup(70, 900);
    addCompletedBackup(80, 901);  // another subclient
    // Job 60 is level 1 and the others level 2; each VM element carries the level of its picked
    // job.
    sql("UPDATE JMBkpStats SET bkpLevel = CASE jobId WHEN 60 THEN 1 ELSE 2 END");
    // Traced picks: VM 11 has status 3 in the newer job 70, so 70 is picked. VM 12 has status 1 in
    // 70 and falls back to 60. VM 13 has only status 6 and is left out. VM 14 is only in subclient
    // 901's job and VM 15 only in job 100 itself, so neither appears.
    addProp(60, 11, "vmStatus", "0");
    addProp(70, 11, "vmStatus", "3");
    addProp(60, 12, "vmStatus", "3");
    addProp(70, 12, "vmStatus", "1");  // failed in the newest: picked from 60
    addProp(70, 13, "vmStatus", "6");  // never backed up
    addProp(80, 14, "vmStatus", "0");
    addProp(100, 15, "vmStatus", "0");  // the job itself

    // The preset text shows that the call replaces the string rather than appending to it.
    std::string xml = "old";
    EvLogCapture log;
    // appId 900 in the root element comes from job 100's running backup row on subclient 900.
    ASSERT_TRUE(db.populateVMsForSyntheticFull(100, kLocalZorbit, xml, nullptr));
    EXPECT_EQ("<?xml version='1.0' encoding='utf-8' ?>"
              "<JMPickedJobsInfo jobId=\"100\" zorbitId=\"2\" appId=\"900\">"
              "<VM clientId=\"11\" pickedJobId=\"70\" bkpLevel=\"2\"/>"
              "<VM clientId=\"12\" pickedJobId=\"60\" bkpLevel=\"1\"/>"
              "</JMPickedJobsInfo>",
              xml);
    EXPECT_TRUE(findLine(log, "Successfully populated VM info records for synth full job.")) << allLines(log);

    // A job without a running backup row picks nothing.
    ASSERT_TRUE(db.populateVMsForSyntheticFull(101, kLocalZorbit, xml, nullptr));
    // Job 101 has no running backup row, so appId is 0 and no VM element is written, yet the call
    // succeeds.
    EXPECT_EQ("<?xml version='1.0' encoding='utf-8' ?><JMPickedJobsInfo jobId=\"101\" zorbitId=\"2\" appId=\"0\">"
              "</JMPickedJobsInfo>",
              xml);

    // With JMBkpJobInfo failing, the procedure reports -1, the call answers false and the string
    // is left empty.
    failStatementsOn("JMBkpJobInfo");
    log.clear();
    EXPECT_FALSE(db.populateVMsForSyntheticFull(100, kLocalZorbit, xml, nullptr));
    EXPECT_EQ("", xml);
    EXPECT_TRUE(findLine(log, "Error in processing JMPopulatePickedJobsInfoProc.  errorcode [-1]")) << allLines(log);
}

}  // namespace vm_status_report
}  // namespace
