// Saved backup requests: deleting them by link or by their own id, and
// asking whether a link has one.
#include "support/DbFixture.h"
#include "jobmanager/KMManageDBForJM.h"
#include "Db/Tbl/JMJobTaskLink.h"
#include "Db/Tbl/JMSaveBkpJob.h"
#include "platform/log/EvLogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SavedBackupRequests : public DbModeTest {
protected:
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
    EXPECT_FALSE(db.isSaveBkpJobRecordPresent(link + 1));

    EvLogCapture log;
    EXPECT_TRUE(db.deleteSaveBkpJobRecordByTaskID(link, nullptr));
    EXPECT_FALSE(db.isSaveBkpJobRecordPresent(link));
    EXPECT_TRUE(db.deleteSaveBkpJobRecordByTaskID(link, nullptr));  // nothing left: still success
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
        EXPECT_TRUE(db.deleteSaveBkpJobRecordByTaskID(link, &tran));
        tran.rollbackTran();
    }
    EXPECT_TRUE(db.isSaveBkpJobRecordPresent(link));
}

TEST_P(SavedBackupRequests, DatabaseErrorsAreLoggedFailures)
{
    exec("DROP TABLE JMSaveBkpJob");
    EvLogCapture log;
    EXPECT_FALSE(db.isSaveBkpJobRecordPresent(1));
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(db.deleteSaveBkpJobRecordByTaskID(7, nullptr));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(0u, log.records()[0].text.find("Failed to delete SaveJobBkpRecord table (linkid=7) [deleteSaveJobBkpRecord]. Error ["));
}

INSTANTIATE_TEST_SUITE_P(Modes, SavedBackupRequests, ::testing::Values(1, 0), modeName);

}  // namespace
