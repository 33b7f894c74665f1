// Virtual-server parents and their per-VM and application-aware children:
// the running-backups reads, the per-VM walks (live, then completed), the
// option-53 children still live, and the application-aware link.
#include "VSAJobsSupport.h"

#include "Db/TXView/RunningBackups.h"

#include <cstdarg>
#include <cstdio>

using testlog::allLines;
using testlog::findLine;

namespace {

// Fixture with no members of its own; DB_MODES supplies the parameter values for the TEST_P suite.
class VSAParentPerVM : public VSAJobsTest {};
DB_MODES(VSAParentPerVM);

// The printf attribute lets the compiler check the arguments against each condition text.
// vsnprintf cuts the result at 1023 characters plus the terminator.
std::string format(const char* text, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* text, ...)
{
    char out[1024];
    va_list args;
    va_start(args, text);
    std::vsnprintf(out, sizeof out, text, args);
    va_end(args);
    return out;
}

// The condition texts are compared as whole strings, so every tab run and blank must match byte
// for byte. The arguments, in order, are zorbit, target client, link type and parent job.
TEST(VSAConditionTexts, AreSentExactlyAsTheJobTablesExpectThem)
{
    // Typed again: tab runs, WITH(NOLOCK) without a blank, and the
    // correlated table names without an alias.
    EXPECT_EQ("zorbitId = 2 AND targetClientId = 61\t\t\t\t\tAND EXISTS (SELECT 1 FROM JMJobDataLink WITH(NOLOCK) "
              "WHERE JMBkpJobInfo.jobId = JMJobDataLink.childJobId AND JMBkpJobInfo.zorbitId = "
              "JMJobDataLink.zorbitId\tAND \t\t\t\t\t\t\tJMJobDataLink.linkType = 7 AND JMJobDataLink.parentJobId = 100)",
              format(vsajobs::kPseudoVMLiveWhere, 2, 61, 7, 100L));
    // The completed-jobs text differs from the live one only in its table, JMBkpStats, and the
    // blank before the closing parenthesis.
    EXPECT_EQ("zorbitId = 2 AND targetClientId = 61\t\t\t\t\tAND EXISTS (SELECT 1 FROM JMJobDataLink WITH(NOLOCK) "
              "WHERE JMBkpStats.jobId = JMJobDataLink.childJobId AND JMBkpStats.zorbitId = "
              "JMJobDataLink.zorbitId\tAND \t\t\t\t\t\t\tJMJobDataLink.linkType = 7 AND JMJobDataLink.parentJobId = 100 )",
              format(vsajobs::kPseudoVMCompletedWhere, 2, 61, 7, 100L));
    // Option rows of job 100 with attribute 53 qualify only while their attributeValue names a row
    // in JMJobInfo.
    EXPECT_EQ("jobId = 100 AND zorbitId = 2 AND attributeId = 53 \t\t\t\t\t\t AND EXISTS(SELECT 1 FROM JMJobInfo JI "
              "WHERE JI.jobId = attributeValue)",
              format(vsajobs::kActivePseudoVMJobsWhere, 100LL, 2, 53));
    // The per-VM bit is passed twice, as mask and as compared value, so `bkpAttributesEx & bit =
    // bit` keeps only rows with that bit set.
    EXPECT_EQ("zorbitId = 2 AND bkpAttributesEx & 67108864 = 67108864 \t\t\t\t\t\tAND EXISTS(SELECT 1 FROM "
              "JMJobDataLink WITH(NOLOCK) WHERE JMBkpJobInfo.jobId = JMJobDataLink.childJobId AND "
              "JMBkpJobInfo.zorbitId = JMJobDataLink.zorbitId\tAND \t\t\t\t\t\t\t\tJMJobDataLink.linkType = 7 AND "
              "JMJobDataLink.parentJobId = 100)",
              format(vsajobs::kActivePseudoVMJobMapWhere, 2, 67108864, 67108864, 7, 100LL));
    // Job ids as the job tables hold them: the low 32 bits, unsigned.
    EXPECT_EQ(100L, vsajobs::jobIdText(4294967396LL));
    // 4294967396 is 2^32 + 100, so its low 32 bits give 100. -1 has all 32 bits set and reads,
    // unsigned, as 4294967295.
    EXPECT_EQ(4294967295L, vsajobs::jobIdText(-1));
}

TEST_P(VSAParentPerVM, RunningBackupInfoReadsTheViewAndLogsAMissingRowUnlessSilent)
{
    RunningBackups_t row;
    // The parent's row in the view carries agent type 106 and the per-VM parent bit in
    // bkpAttributesEx.
    EXPECT_TRUE(db.getRunningBackupInfo(vsa::kParent, row, 2, false));
    EXPECT_EQ(106, row.appTypeId);
    EXPECT_EQ(vsa::kPerVMParentBit, row.bkpAttributesEx);

    EvLogCapture log;
    // With the last argument true, a missing row is false and silent. With it false, the call logs
    // one Database line whose text starts with the jobId and "Error [100-" and which carries job
    // 999.
    EXPECT_FALSE(db.getRunningBackupInfo(999, row, 2, true));
    EXPECT_TRUE(log.empty()) << allLines(log);
    EXPECT_FALSE(db.getRunningBackupInfo(999, row, 2, false));
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ(0u, log.records()[0].text.find("Failed to get running backup information for jobId [999]. Error [100-"))
        << allLines(log);
    EXPECT_EQ("Database  ", log.records()[0].tag);
    EXPECT_EQ(999, log.records()[0].jobId);
}

TEST_P(VSAParentPerVM, AVirtualServerBackupIsARunningBackupOfAgent106)
{
    vsa::liveJob(200, 4);
    vsa::liveBackup(200, vsa::kFsSc, 0, 0);
    vsa::liveJob(201, 59);
    vsa::liveBackup(201, vsa::kVsaSc, 0, 0);
    EvLogCapture log;
    // Parent and per-VM child both qualify. Job 200 fails on its agent and job 201 on its
    // operation type, and an unknown job is simply false, all without logging.
    EXPECT_TRUE(db.isVSABackupJob(vsa::kParent));
    EXPECT_TRUE(db.isVSABackupJob(vsa::kChildA)) << "a per-VM child is a virtual-server backup too";
    EXPECT_FALSE(db.isVSABackupJob(200)) << "another agent";
    EXPECT_FALSE(db.isVSABackupJob(201)) << "another operation type";
    EXPECT_FALSE(db.isVSABackupJob(999));
    VSAParentJobInfo info;
    EXPECT_FALSE(db.isVSAJobInPerVMMode(999, info));
    EXPECT_TRUE(log.empty()) << "silent reads: " << allLines(log);
}

TEST_P(VSAParentPerVM, PerVMModeReportsTheParentWithPlainOperationTypes)
{
    // Stored types 144 to 147 are reported as plain ones (144→4, 145→59, 146→60, 147→14). Types 4,
    // 59 and 89 pass through unchanged.
    const struct {
        int stored, reported;
    } cases[] = {{4, 4}, {144, 4}, {145, 59}, {146, 60}, {147, 14}, {59, 59}, {89, 89}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Only the parent's operation type changes per case; the other reported fields must stay
        // the same for every stored type.
        cfg::sql("UPDATE JMJobInfo SET opType = " + vsa::n(c.stored) + " WHERE jobId = 100");
        VSAParentJobInfo info;
        ASSERT_TRUE(db.isVSAJobInPerVMMode(vsa::kParent, info)) << "the operation type is not tested";
        EXPECT_EQ(c.reported, info.opType);
        EXPECT_EQ(3, info.initFrom);
        EXPECT_EQ(7, info.storagePolicy);
        EXPECT_EQ(99, info.jobIdActedOn);
        EXPECT_EQ(1700000000, info.jobStartTime.getSecondsSince());
    }
    // The preset -5 shows that a false result leaves the output untouched.
    VSAParentJobInfo untouched;
    untouched.opType = -5;
    EXPECT_FALSE(db.isVSAJobInPerVMMode(vsa::kChildA, untouched)) << "a child has no parent bit";
    EXPECT_EQ(-5, untouched.opType);
}

TEST_P(VSAParentPerVM, ThePerVMJobOfAVirtualMachineIsFoundLiveThenCompleted)
{
    // The lookup tries live rows before completed ones, and child C has only a completed row. A
    // miss leaves the out value at -7. Parent 4294967396 (2^32 + 100) is matched by its low 32
    // bits, so it names parent 100.
    const struct {
        long long parent;
        int vm;
        bool found;
        long long child;
    } cases[] = {
        {vsa::kParent, vsa::kVmA, true, vsa::kChildA},
        {vsa::kParent, vsa::kVmB, true, vsa::kChildB},
        {vsa::kParent, vsa::kVmC, true, vsa::kChildC},  // finished: its completed row
        {vsa::kParent, vsa::kVmD, false, -7},            // a VM without a job
        {999, vsa::kVmA, false, -7},                     // another parent
        {4294967396LL, vsa::kVmA, true, vsa::kChildA},   // the low 32 bits name the parent
    };
    EvLogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(vsa::n(c.parent) + "/" + vsa::n(c.vm));
        long long child = -7;
        EXPECT_EQ(c.found, db.getVSAPseudoVMJob(c.parent, c.vm, child, 2));
        EXPECT_EQ(c.child, child);
    }
    long long child = -7;
    // Zorbit 3 holds none of these jobs.
    EXPECT_FALSE(db.getVSAPseudoVMJob(vsa::kParent, vsa::kVmA, child, 3)) << "another zorbit";
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(VSAParentPerVM, AFailingLiveReadFallsBackToTheCompletedJobsSilently)
{
    // With the live table dropped, the live read fails without a log line and the completed read
    // still finds child C. Child A exists only as a live row, so it is not found and `child` stays
    // -1.
    exec("DROP TABLE JMBkpJobInfo");
    EvLogCapture log;
    long long child = 0;
    EXPECT_TRUE(db.getVSAPseudoVMJob(vsa::kParent, vsa::kVmC, child, 2));
    EXPECT_EQ(vsa::kChildC, child);
    child = -1;
    EXPECT_FALSE(db.getVSAPseudoVMJob(vsa::kParent, vsa::kVmA, child, 2));
    EXPECT_EQ(-1, child);
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(VSAParentPerVM, ActiveChildrenAreTheOption53RowsWhoseJobIsStillLive)
{
    // The vector is preloaded with 42 to show that results are appended after it in order. Child
    // 103's option row names no live job and is left out. Each id found logs a level-5 line
    // carrying the parent's job id.
    std::vector<long long> ids = {42};
    EvLogCapture log;
    EXPECT_TRUE(db.getActiveVSAPseudoVMJobs(vsa::kParent, ids, 2));
    EXPECT_EQ((std::vector<long long>{42, vsa::kChildA, vsa::kChildB}), ids) << "appended; 103 has no live row";
    ASSERT_NE(nullptr, findLine(log, "Got active VM level Job ID[101]."));
    EXPECT_EQ(5, findLine(log, "Got active VM level Job ID[101].")->level);
    EXPECT_EQ(vsa::kParent, findLine(log, "Got active VM level Job ID[101].")->jobId);

    std::vector<long long> none;
    // Child A has no option-53 rows, so the call is true and appends nothing.
    EXPECT_TRUE(db.getActiveVSAPseudoVMJobs(vsa::kChildA, none, 2));
    EXPECT_TRUE(none.empty());
}

TEST_P(VSAParentPerVM, AnActiveChildIdIsReadInTheBaseItsTextNames)
{
    // The row matches job 10 as a number; its text reads as octal.
    vsa::liveJob(10, 4);
    vsa::master(300);
    vsa::option(300, 53, "010");
    std::vector<long long> ids;
    EXPECT_TRUE(db.getActiveVSAPseudoVMJobs(300, ids, 2));
    EXPECT_EQ(std::vector<long long>{8}, ids);
}

TEST_P(VSAParentPerVM, AFailedOptionReadIsLoggedAndFalse)
{
    // Dropping JMJobOptions makes the read fail: false, nothing appended, and exactly one error
    // line.
    exec("DROP TABLE JMJobOptions");
    std::vector<long long> ids;
    EvLogCapture log;
    EXPECT_FALSE(db.getActiveVSAPseudoVMJobs(vsa::kParent, ids, 2));
    EXPECT_TRUE(ids.empty());
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(0u, log.records()[0].text.find("Error : Failed to read JMJobOptions to get active pseudo VM jobs. Error [1001 - "))
        << allLines(log);
}

TEST_P(VSAParentPerVM, TheVMMapPairsEachLiveChildWithItsVirtualMachine)
{
    // The vector starts with one default entry, so the two live children must land at indexes 1
    // and 2. Field 1 holds the virtual machine and field 36 the child job.
    std::vector<JobManager::VMUpdateInfo> vms(1);
    EXPECT_TRUE(db.getActiveVSAPseudoVMJobVMMap(vsa::kParent, vms, 2));
    ASSERT_EQ(3u, vms.size()) << "appended after what the vector held";
    EXPECT_EQ(vsa::kVmA, vms[1].getint64(1));
    EXPECT_EQ(vsa::kChildA, vms[1].getint64(36));
    EXPECT_EQ(vsa::kVmB, vms[2].getint64(1));
    EXPECT_EQ(vsa::kChildB, vms[2].getint64(36));

    // A live child without the per-VM bit is no per-VM job.
    cfg::sql("UPDATE JMBkpJobInfo SET bkpAttributesEx = 0 WHERE jobId = 102");
    std::vector<JobManager::VMUpdateInfo> fewer;
    EXPECT_TRUE(db.getActiveVSAPseudoVMJobVMMap(vsa::kParent, fewer, 2));
    EXPECT_EQ(1u, fewer.size());

    // With the link table gone, the map query fails, and its one error line names JMBkpJobInfo,
    // the table being read.
    exec("DROP TABLE JMJobDataLink");
    EvLogCapture log;
    std::vector<JobManager::VMUpdateInfo> failed;
    EXPECT_FALSE(db.getActiveVSAPseudoVMJobVMMap(vsa::kParent, failed, 2));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(0u, log.records()[0].text.find(
                      "Error : Failed to read JMBkpJobInfo to get active pseudo VM job map. Error [1001 - "))
        << allLines(log);
}

TEST_P(VSAParentPerVM, AnApplicationAwareChildHasALinkAndReportsItsParentsLevel)
{
    // Parent 100's live level is set to 2 so the reported level can be told apart from the preset
    // 99.
    cfg::sql("UPDATE JMBkpJobInfo SET bkpLevel = 2 WHERE jobId = 100");
    EvLogCapture log;
    KMBkpLevel level = static_cast<KMBkpLevel>(99);
    EXPECT_TRUE(db.isVSAAppAwareChildJob(1, vsa::kAppAwareChild, &level, 2));
    EXPECT_EQ(2, level);
    EXPECT_TRUE(db.isVSAAppAwareChildJob(1, vsa::kAppAwareChild, nullptr, 2));
    EXPECT_FALSE(db.isVSAAppAwareChildJob(1, vsa::kChildA, &level, 2)) << "no link";
    EXPECT_FALSE(db.isVSAAppAwareChildJob(1, vsa::kAppAwareChild, &level, 3)) << "another zorbit";
    EXPECT_TRUE(log.empty()) << allLines(log);

    // A parent without a live backup row: still a child, level untouched.
    vsa::master(105);
    vsa::master(111);
    cfg::sql("INSERT INTO JMVSAAppJobLink (parentJobId, childJobId, zorbitId) VALUES (105, 111, 2)");
    level = static_cast<KMBkpLevel>(99);
    EXPECT_TRUE(db.isVSAAppAwareChildJob(1, 111, &level, 2));
    EXPECT_EQ(99, level);
    EXPECT_NE(nullptr, findLine(log, "Error : Failed to get VSA parent AppAware job backup level for jobId [105]. "
                                     "Error [100] when accessing table JMBkpJobInfo."))
        << allLines(log);
}

TEST_P(VSAParentPerVM, WithoutLevelTheParentsRowIsNeverRead)
{
    // When the level pointer is null the parent's row is never read, so dropping JMBkpJobInfo
    // leaves the call true and silent.
    exec("DROP TABLE JMBkpJobInfo");
    EvLogCapture log;
    EXPECT_TRUE(db.isVSAAppAwareChildJob(1, vsa::kAppAwareChild, nullptr, 2));
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(VSAParentPerVM, AFailedLinkReadIsLoggedAndFalse)
{
    // Without the link table, the check fails with one line that carries the caller's job id 7 and
    // names child 110 and the table.
    exec("DROP TABLE JMVSAAppJobLink");
    EvLogCapture log;
    EXPECT_FALSE(db.isVSAAppAwareChildJob(7, vsa::kAppAwareChild, nullptr, 2));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(7, log.records()[0].jobId);
    EXPECT_EQ(0u, log.records()[0].text.find(
                      "Error : Failed to check if it is child VSA AppAware job for child job [110]. Error [1001- "))
        << allLines(log);
    EXPECT_NE(std::string::npos, log.records()[0].text.find("] when accessing table JMVSAAppJobLink."));
}

}  // namespace
