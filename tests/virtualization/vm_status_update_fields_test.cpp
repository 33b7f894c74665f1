// A per-VM job's state recorded as its virtual machine's status, and the
// backup levels of per-VM child jobs.
#include "VirtualizationSupport.h"

#include "support/BusyWriter.h"

#include <cmath>
#include <limits>
#include <thread>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace vm_status_update_fields {

using namespace vmt;

constexpr int kJob = 100;

// Each test gets a live row for job 100, which updateVMFieldsForJob writes against, and its own
// KMManageDBForJM.
class VMJobFields : public VirtualizationTest {
protected:
    void SetUp() override
    {
        VirtualizationTest::SetUp();
        addJobWithLiveRow(kJob);
    }
    KMManageDBForJM db;
};
DB_MODES(VMJobFields);

// Each job state sent maps to a VM status; for example, 9 becomes 0, and both 12 and 19 become 3.
// States 0, 4, 7 and 14 send no status: the row keeps 0 and no vmStatus property is written.
TEST_P(VMJobFields, APerVMJobsStateBecomesItsVirtualMachinesStatus)
{
    struct Case {
        int state;
        int status;  // -1: not sent
    };
    const Case cases[] = {{9, 0},   {10, 1}, {1, 2},  {12, 3}, {19, 3}, {3, 4},  {6, 5},
                          {11, 6},  {2, 7},  {5, 8},  {0, -1}, {4, -1}, {7, -1}, {14, -1}};
    // The id is raised before use, so the cases get fresh clients 31 to 44.
    int client = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        ++client;
        addClient(client, "vm-" + std::to_string(client));
        VMUpdateFields fields;
        fields.state = c.state;
        // The first argument, 7, is the job that log lines are filed under, as the failure test
        // below shows.
        ASSERT_TRUE(db.updateVMFieldsForJob(7, kJob, client, fields, 0));
        EXPECT_EQ(c.status < 0 ? 0 : c.status, statusRow(kJob, client).status);
        EXPECT_EQ(c.status < 0 ? std::vector<std::string>{} : std::vector<std::string>{std::to_string(c.status)},
                  propValues(kJob, client, "vmStatus"));
        // Fields left unset in VMUpdateFields write neither the pseudo job nor the throughput
        // property.
        EXPECT_TRUE(propValues(kJob, client, "vmPseudoJobID").empty());
        EXPECT_TRUE(propValues(kJob, client, "vmCurrentThroughput").empty());
    }
}

// A throughput of -1 means "not sent" and writes nothing. Both 0 and NaN are stored, NaN as the
// text "nan".
TEST_P(VMJobFields, ThePerVMJobAndAThroughputOtherThanMinusOneAreSent)
{
    struct Case {
        float throughput;
        std::vector<std::string> stored;
    };
    const Case cases[] = {
        {-1.0f, {}},
        {7.5f, {"7.5"}},
        {0.0f, {"0"}},
        {std::numeric_limits<float>::quiet_NaN(), {"nan"}},
    };
    int client = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.throughput);
        ++client;
        addClient(client, "vm-" + std::to_string(client));
        VMUpdateFields fields;
        fields.state = 9;
        // The per-VM job 501 is stored as vmPseudoJobID and also becomes the clientJobId of the
        // VM's property rows.
        fields.pseudoVMJobId = 501;
        fields.currentThroughput = c.throughput;
        ASSERT_TRUE(db.updateVMFieldsForJob(7, kJob, client, fields, 0));
        EXPECT_EQ(c.stored, propValues(kJob, client, "vmCurrentThroughput"));
        EXPECT_EQ((std::vector<std::string>{"501"}), propValues(kJob, client, "vmPseudoJobID"));
        EXPECT_EQ(501, propRows(kJob, client).front().clientJobId);
    }
}

// Client 99 was never added, so the update fails with code 100.
TEST_P(VMJobFields, AFailedRecordIsLoggedUnderTheGivenJob)
{
    VMUpdateFields fields;
    fields.state = 9;
    EvLogCapture log;
    EXPECT_FALSE(db.updateVMFieldsForJob(7, kJob, 99, fields, 0));  // no such client
    const EvLogRecord* line = findLine(log, "Error : Failed to update VM fields in DB for VM [99]. Error [100].");
    ASSERT_TRUE(line) << allLines(log);
    EXPECT_EQ(7, line->jobId);
    // The tag has two trailing spaces and is compared exactly.
    EXPECT_EQ("Database  ", line->tag);
}

// ---- backup levels of per-VM child jobs ----

class VMChildLevels : public VMJobFields {
protected:
    // Children 201 (level 2, link type 7) and 202 (level 1, link type 3) are linked to job 100.
    // Child 203 has level 4 but no link, so its level must never be used.
    void SetUp() override
    {
        VMJobFields::SetUp();
        // Children 201 (level 2) and 202 (level 1) of job 100, by two link types;
        // 203 is another job's child.
        addChild(201, 2, 7);
        addChild(202, 1, 3);
        addRunningBackup(203, 0);
        sql("UPDATE JMBkpJobInfo SET bkpLevel = 4 WHERE jobId = 203");
    }
    // The link row names parent job 100 (kJob) and zorbit 2, so only requests for that job and
    // zorbit find it.
    void addChild(int childJob, int level, int linkType)
    {
        addRunningBackup(childJob, 0);
        sql("UPDATE JMBkpJobInfo SET bkpLevel = " + std::to_string(level) + " WHERE jobId = " + std::to_string(childJob));
        sql("INSERT INTO JMJobDataLink (zorbitId, parentJobId, childJobId, parentAppid, childAppid, linkType, "
            "childJobStatus) VALUES (2, 100, " + std::to_string(childJob) + ", 0, 0, " + std::to_string(linkType) +
            ", 0)");
    }
    // Builds a reply entry that carries the VM client id in field (1, 1) and the per-VM job in
    // field (36, 84).
    static JobManager::VMUpdateInfo entry(int vmClientId, long long perVMJob)
    {
        JobManager::VMUpdateInfo vm;
        vm.setint64(1, 1, vmClientId);
        vm.setint64(36, 84, perVMJob);
        return vm;
    }
    // The request carries only the job and the zorbit. The entries to fill come from the reply
    // that is passed in, which is changed in place.
    bool levels(JobManager::VMUpdateInfoResp& reply, int zorbitId = kLocalZorbit)
    {
        JobManager::VMUpdateInfoReq request;
        request.setint64(1, 1, kJob);
        request.setint64(2, 2, zorbitId);
        return db.updateVMChildJobBackupLevel(request, reply);
    }
};
DB_MODES(VMChildLevels);

// A child's level goes into field 42 of the first entry that names it, and into a vmBkpLevel
// property. A later entry for the same child (VM 12), an unlinked job (203) and an unknown job
// (999) get nothing.
TEST_P(VMChildLevels, EachChildJobsLevelGoesToItsFirstEntry)
{
    JobManager::VMUpdateInfoResp reply;
    reply.setMessageList(2, std::vector<JobManager::VMUpdateInfo>{entry(11, 201), entry(12, 201), entry(13, 202),
                                                                  entry(14, 203), entry(15, 999)});
    EvLogCapture log;
    ASSERT_TRUE(levels(reply));
    const std::vector<WXMessageBase> out = reply.getlistobject(2, 2);
    ASSERT_EQ(5u, out.size());
    EXPECT_EQ(2, out[0].getint64(42));
    EXPECT_FALSE(out[1].isSet(42));
    EXPECT_EQ(1, out[2].getint64(42));
    EXPECT_FALSE(out[3].isSet(42));
    EXPECT_FALSE(out[4].isSet(42));
    // Each property row carries zorbit 2 and the child job as its clientJobId.
    EXPECT_EQ((std::vector<PropRow>{{"vmBkpLevel", "2", 2, 201}}), propRows(kJob, 11));
    EXPECT_TRUE(propRows(kJob, 12).empty());
    EXPECT_EQ((std::vector<PropRow>{{"vmBkpLevel", "1", 2, 202}}), propRows(kJob, 13));
    EXPECT_TRUE(propRows(kJob, 14).empty());
    const EvLogRecord* line = findLine(log, "set bkpLevel (2) for vmCLientId(11)");
    ASSERT_TRUE(line) << allLines(log);
    EXPECT_EQ(5, line->level);

    // Again: the property is updated in place.
    sql("UPDATE JMBkpJobInfo SET bkpLevel = 64 WHERE jobId = 201");
    // Running again with the same reply updates VM 11's property to 64 rather than adding a second
    // row.
    ASSERT_TRUE(levels(reply));
    EXPECT_EQ((std::vector<PropRow>{{"vmBkpLevel", "64", 2, 201}}), propRows(kJob, 11));
}

TEST_P(VMChildLevels, NoEntriesNoZorbitAndADatabaseFailure)
{
    JobManager::VMUpdateInfoResp empty;
    EvLogCapture log;
    // A reply with no entries fails, and the call logs that no VMs were found.
    EXPECT_FALSE(levels(empty));
    EXPECT_TRUE(findLine(log, "No valid VMs found in vmUpdateInfoList.")) << allLines(log);

    // Zorbit 0 is not the local zorbit here: no child row matches.
    JobManager::VMUpdateInfoResp reply;
    reply.setMessageList(2, std::vector<JobManager::VMUpdateInfo>{entry(11, 201)});
    EXPECT_TRUE(levels(reply, 0));
    // The call still succeeds; the entry's field 42 just stays unset.
    EXPECT_FALSE(reply.getlistobject(2, 2)[0].isSet(42));

    failStatementsOn("JMJobDataLink");
    log.clear();
    EXPECT_FALSE(levels(reply));
    bool found = false;
    for (const EvLogRecord& r : log.records())
        found = found || r.text.rfind("getVMChildJobBackupLevel failed with Error = [", 0) == 0;
    EXPECT_TRUE(found) << allLines(log);
}

}  // namespace vm_status_update_fields
}  // namespace
