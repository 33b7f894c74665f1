// Saved backup requests: saving one with its link marked in one transaction,
// deleting them by link or by their own id, and asking whether a link has
// one.
#include "support/DbFixture.h"
#include "support/LookupsSupport.h"
#include "jobmanager/KMManageDBForJM.h"
#include "Db/Tbl/JMJobTaskLink.h"
#include "Db/Tbl/JMSaveBkpJob.h"
#include "platform/log/EvLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs against each database mode; db is the object under test.
class SavedBackupRequests : public DbModeTest {
protected:
    // Inserts a job-task link with the given time stamp and returns its generated ID, or -1 if the
    // insert fails.
    static int addTaskLink(int timeStamp)
    {
        JMJobTaskLink t(nullptr);
        t.getDataPtr()->timeStamp = timeStamp;
        return t.rowInsert(true) == 0 ? t.getDataPtr()->ID : -1;
    }
    // Saves a request for the link: the saved row's id, or -1.
    int save(int link)
    {
        JMNWBkpReq90 r;
        r.appNumber = "2:15";
        r.taskLinkId = link;
        // The request is saved with time stamp 1000 and then found again by its link, since the
        // write does not return the new row's id.
        if (!db.writeSaveBkpJobDatabaseRecord(&r, 1000))
            return -1;
        JMSaveBkpJob t(nullptr);
        t.setWhere("taskLinkId = %d", link);
        return getOneRow(&t, false, -1, 0) == 0 ? t.getDataPtr()->id : -1;
    }
    KMManageDBForJM db;
};

TEST_P(SavedBackupRequests, ARequestIsFoundAndDeletedByItsLink)
{
    const int link = addTaskLink(1000);
    ASSERT_GT(link, 0);
    EXPECT_FALSE(db.isSaveBkpJobRecordPresent(link));
    ASSERT_GT(save(link), 0);
    EXPECT_TRUE(db.isSaveBkpJobRecordPresent(link));
    // Presence is checked by link, so a neighbouring link id has no record.
    EXPECT_FALSE(db.isSaveBkpJobRecordPresent(link + 1));

    EvLogCapture log;
    EXPECT_TRUE(db.deleteSaveBkpJobRecordByTaskID(link, nullptr));
    EXPECT_FALSE(db.isSaveBkpJobRecordPresent(link));
    EXPECT_TRUE(db.deleteSaveBkpJobRecordByTaskID(link, nullptr));  // nothing left: still success
    // Neither delete by link logs, even the one that found nothing.
    EXPECT_TRUE(log.empty());
}

TEST_P(SavedBackupRequests, ARequestDeletedByItsIdMustExist)
{
    const int link = addTaskLink(1000);
    const int id = save(link);
    ASSERT_GT(id, 0);
    EvLogCapture log;
    EXPECT_TRUE(db.deleteSaveBkpJobRecordBySaveID(id, nullptr));
    EXPECT_FALSE(db.isSaveBkpJobRecordPresent(link));
    EXPECT_TRUE(log.empty());

    // Unlike deleting by link, deleting by id fails when no row is left, and logs one line with
    // error 100.
    EXPECT_FALSE(db.deleteSaveBkpJobRecordBySaveID(id, nullptr));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(0u, log.records()[0].text.find("Failed to delete SaveJobBkpRecord table (id=" + std::to_string(id) +
                                             ") [deleteSaveJobBkpRecord]. Error [100] = "));
}

TEST_P(SavedBackupRequests, DeletesArePartOfTheCallersTransaction)
{
    const int link = addTaskLink(1000);
    const int id = save(link);
    ASSERT_GT(id, 0);
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // The delete joins the caller's transaction, so rolling that back keeps the record.
        EXPECT_TRUE(db.deleteSaveBkpJobRecordByTaskID(link, &tran));
        tran.rollbackTran();
    }
    EXPECT_TRUE(db.isSaveBkpJobRecordPresent(link));
}

TEST_P(SavedBackupRequests, DatabaseErrorsAreLoggedFailures)
{
    exec("DROP TABLE JMSaveBkpJob");
    EvLogCapture log;
    // With the table gone the presence check just answers false without logging, so an error looks
    // like absence to the caller.
    EXPECT_FALSE(db.isSaveBkpJobRecordPresent(1));
    EXPECT_TRUE(log.empty());
    // The delete by link does report the error and logs one line naming the link id.
    EXPECT_FALSE(db.deleteSaveBkpJobRecordByTaskID(7, nullptr));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(0u, log.records()[0].text.find("Failed to delete SaveJobBkpRecord table (linkid=7) [deleteSaveJobBkpRecord]. Error ["));
}

INSTANTIATE_TEST_SUITE_P(Modes, SavedBackupRequests, ::testing::Values(1, 0), modeName);

}  // namespace

// Uses the db of LookupsTest and adds helpers that read JMJobTaskLink and JMSaveBkpJob directly.
class SavedBackupRequestWrites : public LookupsTest {
protected:
    // A new job-task link of that time stamp: its id (an identity), or -1.
    static int addTaskLink(int timeStamp)
    {
        JMJobTaskLink t(nullptr);
        t.getDataPtr()->timeStamp = timeStamp;
        return t.rowInsert(true) == 0 ? t.getDataPtr()->ID : -1;
    }
    // The link's status, or -1 when the link is gone.
    static int linkStatus(int id)
    {
        JMJobTaskLink t(nullptr);
        t.setWhere("ID = %d", id);
        return getOneRow(&t, false, -1, 0) == 0 ? t.getDataPtr()->status : -1;
    }
    // Counts the saved rows for a link by walking the cursor to its end, then closes it.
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
    // Each field gets its own value so a value written into the wrong column shows up; bkpTaskId
    // has a bit set above the low 32.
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
// Instantiates the suite for each database mode.
DB_MODES(SavedBackupRequestWrites);

TEST_P(SavedBackupRequestWrites, ASavedBackupRequestMarksItsLinkInOneTransaction)
{
    const int link = addTaskLink(1000);
    ASSERT_GT(link, 0);
    JMNWBkpReq90 r = request(link);
    // A 300-character appNumber, longer than the column, to check that it is cut rather than
    // refused.
    std::string longNumber(300, 'n');
    r.appNumber = longNumber.c_str();
    EXPECT_TRUE(db.writeSaveBkpJobDatabaseRecord(&r, 1000));
    // A successful save sets the link's status to 2.
    EXPECT_EQ(2, linkStatus(link));
    JMSaveBkpJob t(nullptr);
    t.setWhere("taskLinkId = %d", link);
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    const JMSaveBkpJob_t& row = *t.getDataPtr();
    // The stored appNumber keeps only its first 255 characters.
    EXPECT_EQ(std::string(255, 'n'), row.appNumber);
    EXPECT_STREQ("-a 'x'", row.appArgs);
    // bkpTaskID is expected as 0x11, only the low 32 bits of 0x100000011, and timeStamp is the
    // 1000 passed to the write.
    const int expected[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x11, link, 1000};
    const int actual[] = {row.symbolic,   row.number,        row.userId,        row.optype,
                          row.initFrom,   row.nStreams,      row.bkpLevel,      row.indexOverride,
                          row.startNewMedia, row.bkpTaskID, row.taskLinkId,    row.timeStamp};
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i)
        EXPECT_EQ(expected[i], actual[i]) << "field " << i;

    JMNWBkpReq90 none = request(0);
    // A request with link 0, or no request at all, is refused and saves nothing.
    EXPECT_FALSE(db.writeSaveBkpJobDatabaseRecord(&none, 1000));
    EXPECT_FALSE(db.writeSaveBkpJobDatabaseRecord(nullptr, 1000));
    EXPECT_EQ(0, savedRequests(0));
}

TEST_P(SavedBackupRequestWrites, AFailedSaveLeavesNothingBehind)
{
    const int link = addTaskLink(1000);
    ASSERT_GT(link, 0);
    EvLogCapture capture;
    JMNWBkpReq90 missingLink = request(link + 1);
    // Marking a link that does not exist fails with DB_NO_DATA, and no request is saved for it.
    EXPECT_FALSE(db.writeSaveBkpJobDatabaseRecord(&missingLink, 1000));
    EXPECT_EQ(0, savedRequests(link + 1));
    EXPECT_TRUE(hasLine(capture, lineOf("Failed to update row in JMJobTaskLink table. Error [%s].",
                                        DBtable::getErrorStr(DB_NO_DATA).c_str())));

    // Makes the next insert into JMSaveBkpJob fail with DB_STORAGE after the link update has
    // already run.
    kmdb::injectFault(kmdb::FaultKind::Insert, "JMSaveBkpJob", DB_STORAGE);
    JMNWBkpReq90 r = request(link);
    EXPECT_FALSE(db.writeSaveBkpJobDatabaseRecord(&r, 1000));
    // The link update and the insert share one transaction, so the failed insert leaves the link
    // at status 0.
    EXPECT_EQ(0, linkStatus(link)) << "the link update is rolled back";
    EXPECT_TRUE(hasLine(capture, lineOf("Failed to insert a row in the JMSaveBkpJob table. Error [%s].",
                                        DBtable::getErrorStr(DB_STORAGE).c_str())));
}

TEST_P(SavedBackupRequestWrites, ADuplicateSaveCountsAsSavedAndRemovesTheLink)
{
    // The unique index makes a second save for the same link a duplicate insert.
    exec("CREATE UNIQUE INDEX one_request_per_link ON JMSaveBkpJob (taskLinkId)");
    const int link = addTaskLink(1000);
    ASSERT_GT(link, 0);
    JMNWBkpReq90 r = request(link);
    ASSERT_TRUE(db.writeSaveBkpJobDatabaseRecord(&r, 1000));
    // The duplicate still counts as saved; the link is deleted and the first saved row is the only
    // one.
    EXPECT_TRUE(db.writeSaveBkpJobDatabaseRecord(&r, 1000));
    EXPECT_EQ(-1, linkStatus(link)) << "the link of that time stamp is gone";
    EXPECT_EQ(1, savedRequests(link));

    const int other = addTaskLink(2000);
    ASSERT_GT(other, 0);
    // With a zero id or time stamp, or a time stamp that does not match, the call still returns
    // true but deletes nothing.
    EXPECT_TRUE(db.deleteTaskByTaskIdTimeStamp(other, 0, 0));
    EXPECT_TRUE(db.deleteTaskByTaskIdTimeStamp(0, 2000, 0));
    EXPECT_TRUE(db.deleteTaskByTaskIdTimeStamp(other, 1999, 0));
    EXPECT_EQ(0, linkStatus(other)) << "nothing of another time stamp is deleted";
    // Only the matching id and time stamp pair deletes the link.
    EXPECT_TRUE(db.deleteTaskByTaskIdTimeStamp(other, 2000, 0));
    EXPECT_EQ(-1, linkStatus(other));
}
