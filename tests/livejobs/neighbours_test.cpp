// What the live lookups use of their neighbours: task-manager links, job
// categories, saved backup requests, administrative stream counts, the media
// agent of a backup and the interrupt switches.
#include "support/LookupsSupport.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMJobTaskLink.h"
#include "Db/Tbl/JMSaveBkpJob.h"
#include "Db/Tbl/TM_JobRequest.h"
#include "Db/Tbl/TM_Jobs.h"
#include "platform/settings/ResourceManagerParams.h"

#include <cstring>

namespace {

// Neighbours checks the rows that the db methods leave behind by reading JMJobTaskLink and
// JMSaveBkpJob directly, so a method's own return value is never the only evidence.
class Neighbours : public LookupsTest {
protected:
    // A new job-task link of that time stamp: its id (an identity), or -1.
    static int addTaskLink(int timeStamp)
    {
        JMJobTaskLink t(nullptr);
        t.getDataPtr()->timeStamp = timeStamp;
        // The ID is read back only when rowInsert returns 0; callers treat any value of zero or
        // less as a failed setup.
        return t.rowInsert(true) == 0 ? t.getDataPtr()->ID : -1;
    }
    // The link's status, or -1 when the link is gone.
    static int linkStatus(int id)
    {
        JMJobTaskLink t(nullptr);
        t.setWhere("ID = %d", id);
        // A missing row and a failed read both give -1, so tests that expect -1 after a delete
        // cannot tell the two apart.
        return getOneRow(&t, false, -1, 0) == 0 ? t.getDataPtr()->status : -1;
    }
    // Counts the saved requests of one link by stepping the cursor until getNextRow stops
    // returning 0, then closes the cursor however the loop ended.
    static int savedRequests(int linkId)
    {
        JMSaveBkpJob t(nullptr);
        t.setWhere("taskLinkId = %d", linkId);
        int n = 0;
        int state = 0;
        while (getNextRow(&t, &state, -1, 0) == 0)
            ++n;
        t.closeCursor();
        return n;
    }
    // The numeric fields get the distinct values 1 to 9, so a swapped column shows up as a
    // mismatch. bkpTaskId is 0x100000011, which is 2^32 + 17, so a stored value of 0x11 shows that
    // only the low 32 bits were kept.
    static JMNWBkpReq90 request(long long linkId)
    {
        JMNWBkpReq90 r;
        r.appNumber = "2:15";
        r.symbolic = 1;
        r.number = 2;
        r.userId = 3;
        r.opType = 4;
        r.appArgs = "-a 'x'";
        r.initFrom = 5;
        r.nStreams = 6;
        r.bkpLevel = 7;
        r.indexOverride = 8;
        r.startNewMedia = 9;
        r.bkpTaskId = 0x100000011LL;
        r.taskLinkId = linkId;
        return r;
    }
};
DB_MODES(Neighbours);

TEST_P(Neighbours, TheTaskOfAJobAndItsCategory)
{
    // The jobs below point at request ids 1 and 2, which assumes the two requests get those ids in
    // insertion order.
    ASSERT_EQ(0, addRow<TM_JobRequest>([](TM_JobRequest_t& r) { r.taskId = 500; }));
    ASSERT_EQ(0, addRow<TM_JobRequest>([](TM_JobRequest_t& r) { r.taskId = -2; }));
    ASSERT_EQ(0, addRow<TM_Jobs>([](TM_Jobs_t& r) {
                  r.jobId = 1;
                  r.jobRequestId = 1;
              }));
    ASSERT_EQ(0, addRow<TM_Jobs>([](TM_Jobs_t& r) {
                  r.jobId = 2;
                  r.jobRequestId = 2;
              }));
    unsigned long task = 0;
    EXPECT_TRUE(db.getTaskIDForJob(1, task));
    EXPECT_EQ(500u, task);
    EXPECT_TRUE(db.getTaskIDForJob(2, task));
    // The -2 stored in taskId arrives converted from a signed value, so it equals the unsigned
    // long of -2L and not a zero-extended 32-bit pattern.
    EXPECT_EQ(static_cast<unsigned long>(-2L), task) << "widened with its sign";
    task = 7;
    // Job 3 has no TM_Jobs row, so the lookup fails silently and leaves the caller's 7 untouched.
    EvLogCapture capture;
    EXPECT_FALSE(db.getTaskIDForJob(3, task));
    EXPECT_EQ(7u, task);
    EXPECT_TRUE(capture.empty());

    // Each case pairs a master row's operation and sub-operation with the expected category. For
    // example, opType 4 gives 1 with subOpType 0 but 3 with subOpType 114, so the sub-operation
    // can change the result.
    const struct {
        int opType;
        int subOpType;
        int category;
    } cases[] = {{4, 0, 1}, {22, 0, 1}, {4, 114, 3}, {12, 0, 2}, {31, 106, 3}, {3, 0, 3}};
    int job = 10;
    for (const auto& c : cases) {
        // The pre-increment gives ids 11 to 16, and GetJobCategory reads the same id that
        // addMaster wrote.
        ASSERT_EQ(0, addMaster(++job, c.opType, c.subOpType));
        KMJobCategory category = static_cast<KMJobCategory>(0);
        EXPECT_TRUE(db.GetJobCategory(job, category, nullptr, kLocal));
        EXPECT_EQ(c.category, category) << c.opType << "/" << c.subOpType;
    }
    // Job 99 has no master row, so the call fails and the seeded 9 survives.
    KMJobCategory category = static_cast<KMJobCategory>(9);
    EXPECT_FALSE(db.GetJobCategory(99, category, nullptr, kLocal));
    EXPECT_EQ(9, category);
}

TEST_P(Neighbours, ASavedBackupRequestMarksItsLinkInOneTransaction)
{
    // The link's time stamp is 1000, the same value that is passed to each save below.
    const int link = addTaskLink(1000);
    ASSERT_GT(link, 0);
    JMNWBkpReq90 r = request(link);
    // The 300-character application number is expected back cut to 255 characters.
    std::string longNumber(300, 'n');
    r.appNumber = longNumber.c_str();
    EXPECT_TRUE(db.writeSaveBkpJobDatabaseRecord(&r, 1000));
    EXPECT_EQ(2, linkStatus(link));
    JMSaveBkpJob t(nullptr);
    t.setWhere("taskLinkId = %d", link);
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    const JMSaveBkpJob_t& row = *t.getDataPtr();
    EXPECT_EQ(std::string(255, 'n'), row.appNumber);
    EXPECT_STREQ("-a 'x'", row.appArgs);
    // The order matches actual below. bkpTaskID is the low 32 bits of 0x100000011, and the final
    // 1000 is the time stamp argument of the save.
    const int expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x11, link, 1000};
    const int actual[] = {row.symbolic,   row.number,        row.userId,        row.optype,
                          row.initFrom,   row.nStreams,      row.bkpLevel,      row.indexOverride,
                          row.startNewMedia, row.bkpTaskID, row.taskLinkId,    row.timeStamp};
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i)
        EXPECT_EQ(expected[i], actual[i]) << "field " << i;

    // A zero link id and a null request both fail, and no row is saved under link 0.
    JMNWBkpReq90 none = request(0);
    EXPECT_FALSE(db.writeSaveBkpJobDatabaseRecord(&none, 1000));
    EXPECT_FALSE(db.writeSaveBkpJobDatabaseRecord(nullptr, 1000));
    EXPECT_EQ(0, savedRequests(0));
}

TEST_P(Neighbours, AFailedSaveLeavesNothingBehind)
{
    const int link = addTaskLink(1000);
    ASSERT_GT(link, 0);
    EvLogCapture capture;
    // Link + 1 does not exist, so the link update fails with DB_NO_DATA, and no request row is
    // inserted after it.
    JMNWBkpReq90 missingLink = request(link + 1);
    EXPECT_FALSE(db.writeSaveBkpJobDatabaseRecord(&missingLink, 1000));
    EXPECT_EQ(0, savedRequests(link + 1));
    EXPECT_TRUE(hasLine(capture, lineOf("Failed to update row in JMJobTaskLink table. Error [%s].",
                                        DBtable::getErrorStr(DB_NO_DATA).c_str())));

    // With the JMSaveBkpJob insert forced to fail, the status written to the link earlier in the
    // same transaction is expected back at 0.
    kmdb::injectFault(kmdb::FaultKind::Insert, "JMSaveBkpJob", DB_STORAGE);
    JMNWBkpReq90 r = request(link);
    EXPECT_FALSE(db.writeSaveBkpJobDatabaseRecord(&r, 1000));
    EXPECT_EQ(0, linkStatus(link)) << "the link update is rolled back";
    EXPECT_TRUE(hasLine(capture, lineOf("Failed to insert a row in the JMSaveBkpJob table. Error [%s].",
                                        DBtable::getErrorStr(DB_STORAGE).c_str())));
}

TEST_P(Neighbours, ADuplicateSaveCountsAsSavedAndRemovesTheLink)
{
    // The unique index turns the second save of the same link into a duplicate insert. That save
    // still returns true, deletes the link, and leaves one saved row.
    exec("CREATE UNIQUE INDEX one_request_per_link ON JMSaveBkpJob (taskLinkId)");
    const int link = addTaskLink(1000);
    ASSERT_GT(link, 0);
    JMNWBkpReq90 r = request(link);
    ASSERT_TRUE(db.writeSaveBkpJobDatabaseRecord(&r, 1000));
    EXPECT_TRUE(db.writeSaveBkpJobDatabaseRecord(&r, 1000));
    EXPECT_EQ(-1, linkStatus(link)) << "the link of that time stamp is gone";
    EXPECT_EQ(1, savedRequests(link));

    const int other = addTaskLink(2000);
    ASSERT_GT(other, 0);
    EXPECT_TRUE(db.deleteTaskByTaskIdTimeStamp(other, 0, 0));
    EXPECT_TRUE(db.deleteTaskByTaskIdTimeStamp(0, 2000, 0));
    EXPECT_TRUE(db.deleteTaskByTaskIdTimeStamp(other, 1999, 0));
    EXPECT_EQ(0, linkStatus(other)) << "nothing of another time stamp is deleted";
    EXPECT_TRUE(db.deleteTaskByTaskIdTimeStamp(other, 2000, 0));
    EXPECT_EQ(-1, linkStatus(other));
}

TEST_P(Neighbours, AdministrativeStreamCounts)
{
    // Job 1 gets a live admin row with default fields, the only row that updateAdminStreams can
    // hit.
    ASSERT_EQ(0, addLive<JMAdminJobInfoTable>(1, [](JMAdminJobInfoTable_t&) {}));
    EXPECT_TRUE(db.updateAdminStreams(1, 4, 3, kLocal));
    EXPECT_FALSE(db.updateAdminStreams(2, 4, 3, kLocal)) << "no row is a failure here";
    // Zorbit 0 fails here as well; this method does not take it as the local zorbit.
    EXPECT_FALSE(db.updateAdminStreams(1, 4, 3, 0));
    JMAdminJobInfoTable t(nullptr);
    t.setWhere("jobId = 1");
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    EXPECT_EQ(4, t.getDataPtr()->noOfStreams);
    EXPECT_EQ(3, t.getDataPtr()->noOfStreamsAllocated);
}

TEST_P(Neighbours, TheMediaAgentOfARunningBackup)
{
    ASSERT_EQ(0, addLive<JMBkpJobInfo>(1, [](JMBkpJobInfo_t& r) {
                  // The four bytes hold "ma1" and its terminator.
                  r.mediaAgentName = new char[4];
                  std::strcpy(r.mediaAgentName, "ma1");
              }));
    ASSERT_EQ(0, addLive<JMBkpJobInfo>(2, [](JMBkpJobInfo_t&) {}));
    std::string name = "before";
    EXPECT_TRUE(db.GetMAInUseForBackupJob(1, name, kLocal));
    EXPECT_EQ("ma1", name);
    // A row without a media agent name still succeeds and gives an empty string.
    EXPECT_TRUE(db.GetMAInUseForBackupJob(2, name, kLocal));
    EXPECT_EQ("", name);
    name = "before";
    EvLogCapture capture;
    // A missing row and a broken table both fail without logging and leave name as it was.
    EXPECT_FALSE(db.GetMAInUseForBackupJob(3, name, kLocal));
    breakTable("JMBkpJobInfo");
    EXPECT_FALSE(db.GetMAInUseForBackupJob(1, name, kLocal));
    EXPECT_EQ("before", name);
    EXPECT_TRUE(capture.empty()) << "silent";
}

TEST_P(Neighbours, InterruptSwitchesAreReadOnEveryCall)
{
    // Each setting name is paired with its static reader. The pattern of set then read shows that
    // a new value is seen at once, so nothing is cached between calls.
    const struct {
        const char* name;
        bool (*read)();
    } switches[] = {{RM_BACKUP_INTERRUPT_BACKUP, JMAppMgr::getBackupsCanInterruptBackups},
                    {RM_RESTORE_INTERRUPT_OTHER_JOBS, JMAppMgr::getRestoresCanInterruptOthers},
                    {RM_OTHER_JOBS_INTERRUPT_AUXCOPY, JMAppMgr::getOthersCanInterruptAuxCopy}};
    for (const auto& s : switches) {
        EXPECT_FALSE(s.read()) << s.name << ": no setting";
        ASSERT_EQ(0, KMGlobalParam().set(s.name, 1));
        EXPECT_TRUE(s.read()) << s.name;
        ASSERT_EQ(0, KMGlobalParam().set(s.name, 0));
        EXPECT_FALSE(s.read()) << s.name;
        // Any non-zero number reads as true, while a value that is not a number reads as false.
        ASSERT_EQ(0, KMGlobalParam().set(s.name, -3));
        EXPECT_TRUE(s.read()) << s.name << ": any non-zero value";
        ASSERT_EQ(0, KMGlobalParam().set(s.name, std::string("not a number")));
        EXPECT_FALSE(s.read()) << s.name << ": an unreadable value";
    }
}

}  // namespace
