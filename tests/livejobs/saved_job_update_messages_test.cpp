// Job-update messages kept in JMJobUpdateMsg: saved, read back oldest first,
// rebuilt byte for byte, removed by job or by id.
#include "support/LiveJobsSupport.h"
#include "Db/Tbl/JMJobUpdateMsg.h"

#include <cstring>
#include <ctime>

namespace {

// The whole struct is zeroed first, so strncpy with size - 1 always leaves a terminator in place.
// The distinct small values let a read-back show which field landed where.
JMNWJobCompleteToJM61 message(long long jobId, int status, const char* token, const char* module = "JobControl")
{
    JMNWJobCompleteToJM61 m;
    std::memset(&m, 0, sizeof m);
    m.jobId = jobId;
    m.jobType = 4;
    m.status = status;
    m.statusFor = 2;
    m.restartPhase = 3;
    m.retryPhase = 5;
    m.flags = 0x10;
    m.pseudoRestartPhase = 6;
    m.pendingCause = 7;
    std::strncpy(m.moduleName, module, sizeof m.moduleName - 1);
    std::strncpy(m.token, token, sizeof m.token - 1);
    return m;
}

// Jobs 1 and -5 get live job rows, because a message can only be saved for a job that has a row.
class SavedUpdateMessages : public LiveJobsTest {
protected:
    void SetUp() override
    {
        LiveJobsTest::SetUp();
        ASSERT_EQ(0, addLiveJob(1));
        ASSERT_EQ(0, addLiveJob(-5));
    }
};
DB_MODES(SavedUpdateMessages);

TEST_P(SavedUpdateMessages, MessagesAreReadBackOldestFirstAndRemovedById)
{
    // The first message's job id carries high bits. It is stored and read back as job 1, while the
    // save's log record keeps the full id.
    JMNWJobCompleteToJM61 first = message((1LL << 32) + 1, 11, "tok-1"), second = message(1, 12, "tok-2");
    EvLogCapture capture;
    // timeStamp is measured in whole seconds from std::time, so the later check compares against
    // this value.
    const long long before = std::time(nullptr);
    ASSERT_TRUE(db.saveJMJobUpdateMsg(&first));
    ASSERT_TRUE(db.saveJMJobUpdateMsg(&second));
    EXPECT_TRUE(logged(capture, "JMJobUpdateMsg table record saved [saveJMJobUpdateMsg]. status 11 statusFor 2 token<tok-1>"));
    EXPECT_EQ("Delay Msg ", capture.records()[0].tag);
    EXPECT_EQ((1LL << 32) + 1, capture.records()[0].jobId);

    jmSavedCompleteDBMsg saved;
    // The oldest of job 1's messages comes back first, together with its row id, which the delete
    // by id then uses.
    ASSERT_TRUE(db.getSavedJMJobUpdateMsg(1, &saved));
    EXPECT_GE(saved.timeStamp, before);
    EXPECT_EQ(1, saved.message.jobId);
    EXPECT_EQ(11, saved.message.status);
    EXPECT_STREQ("tok-1", saved.message.token);
    EXPECT_EQ(1, countRows("JMJobUpdateMsg", "id = " + std::to_string(saved.id) + " AND zorbitId = 2"));

    capture.clear();
    // The job id passed here only tags the log record (77). The row is chosen by id alone.
    EXPECT_TRUE(db.deleteSavedJMJobUpdateMsgById(77, saved.id));
    EXPECT_TRUE(logged(capture, "successfully deleteSavedJMJobUpdateMsgById for id = " + std::to_string(saved.id)));
    EXPECT_EQ(77, capture.records()[0].jobId);

    // The second overload fills a table record. Its zorbitId preset of 1234 is left as the caller
    // set it, and after the delete the oldest remaining message is the second one.
    JMJobUpdateMsg_t row;
    row.zorbitId = 1234;
    ASSERT_TRUE(db.getSavedJMJobUpdateMsg(1, &row));
    EXPECT_EQ(12, row.status);
    EXPECT_EQ(2, row.statusFor);
    EXPECT_EQ(0x10, row.flags);
    EXPECT_EQ(7, row.pendingCause);
    EXPECT_STREQ("JobControl", row.moduleName);
    EXPECT_STREQ("tok-2", row.token);
    EXPECT_EQ(1234, row.zorbitId) << "the caller's zorbit stays";

    capture.clear();
    // Deleting an id that does not exist still returns true and logs nothing.
    EXPECT_TRUE(db.deleteSavedJMJobUpdateMsgById(1, 999));
    EXPECT_TRUE(capture.empty());
}

// When a job has no messages, both read overloads return false and leave the caller's record
// untouched. Deleting that job's messages succeeds without a log line.
TEST_P(SavedUpdateMessages, AJobWithoutMessagesReadsFalseAndLeavesTheRecord)
{
    jmSavedCompleteDBMsg saved;
    saved.id = -9;
    JMJobUpdateMsg_t row;
    row.status = -9;
    EvLogCapture capture;
    EXPECT_FALSE(db.getSavedJMJobUpdateMsg(1, &saved));
    EXPECT_FALSE(db.getSavedJMJobUpdateMsg(1, &row));
    EXPECT_EQ(-9, saved.id);
    EXPECT_EQ(-9, row.status);
    EXPECT_TRUE(db.deleteSavedJMJobUpdateMsgByJob(1));
    EXPECT_TRUE(capture.empty());

    // A database error reads as false too.
    exec("DROP TABLE JMJobUpdateMsg");
    // After the table is dropped, the read fails the same way and again leaves the record
    // untouched.
    EXPECT_FALSE(db.getSavedJMJobUpdateMsg(1, &saved));
    EXPECT_EQ(-9, saved.id);
}

TEST_P(SavedUpdateMessages, RemovingByJobTakesOnlyThatJobsMessages)
{
    JMNWJobCompleteToJM61 a = message(1, 1, "a"), b = message(1, 2, "b"), c = message(-5, 3, "c");
    ASSERT_TRUE(db.saveJMJobUpdateMsg(&a));
    ASSERT_TRUE(db.saveJMJobUpdateMsg(&b));
    ASSERT_TRUE(db.saveJMJobUpdateMsg(&c));
    EvLogCapture capture;
    // Deleting by job removes both of job 1's messages and leaves job -5's one.
    EXPECT_TRUE(db.deleteSavedJMJobUpdateMsgByJob(1));
    EXPECT_TRUE(logged(capture, "successfully deleteSavedJMJobUpdateMsgByJob"));
    EXPECT_EQ(1, countRows("JMJobUpdateMsg"));

    jmSavedCompleteDBMsg saved;
    ASSERT_TRUE(db.getSavedJMJobUpdateMsg(-5, &saved));
    EXPECT_EQ(-5, saved.message.jobId) << "the row's job id is widened with its sign";
}

// A duplicate insert counts as saved and is logged once, leaving one row. A missing job row fails
// with 103, and a null message returns false.
TEST_P(SavedUpdateMessages, DuplicatesCountAsSavedAndOtherFailuresDoNot)
{
    // A unique key on the token makes a second save of one message a duplicate.
    exec("CREATE UNIQUE INDEX test_update_token ON JMJobUpdateMsg (jobId, token)");
    JMNWJobCompleteToJM61 m = message(1, 1, "same");
    ASSERT_TRUE(db.saveJMJobUpdateMsg(&m));
    EvLogCapture capture;
    EXPECT_TRUE(db.saveJMJobUpdateMsg(&m));
    EXPECT_EQ(1, countRows("JMJobUpdateMsg"));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(lineOf("JMJobUpdateMsg table record already exists ignoring [saveJMJobUpdateMsg]. Error [%d] = %s",
                     DB_DUP_UNIQUE, DBtable::getErrorStr(DB_DUP_UNIQUE).c_str()),
              capture.texts()[0]);

    capture.clear();
    JMNWJobCompleteToJM61 orphan = message(9, 1, "x");
    EXPECT_FALSE(db.saveJMJobUpdateMsg(&orphan)) << "no job row to hang on";
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(0u, capture.texts()[0].find("Failed to insert JMJobUpdateMsg table record [saveJMJobUpdateMsg]. Error [103] = "));
    EXPECT_FALSE(db.saveJMJobUpdateMsg(nullptr));

    // With deletes refused, both delete calls return false and log a line each with DB_CONSTRAINT.
    // The id variant's line includes the id.
    refuse("JMJobUpdateMsg", "DELETE");
    capture.clear();
    EXPECT_FALSE(db.deleteSavedJMJobUpdateMsgByJob(1));
    EXPECT_FALSE(db.deleteSavedJMJobUpdateMsgById(1, 1));
    ASSERT_EQ(2u, capture.size());
    EXPECT_EQ(lineOf("Failed to delete JMJobUpdateMsg table record by jobId [deleteSavedJMJobUpdateMsgByJob]. Error [%d] = %s",
                     DB_CONSTRAINT, DBtable::getErrorStr(DB_CONSTRAINT).c_str()),
              capture.texts()[0]);
    EXPECT_EQ(lineOf("Failed to delete JMJobUpdateMsg table record for id %d [deleteSavedJMJobUpdateMsgById]. Error [%d] = %s",
                     1, DB_CONSTRAINT, DBtable::getErrorStr(DB_CONSTRAINT).c_str()),
              capture.texts()[1]);
    EXPECT_EQ(1, countRows("JMJobUpdateMsg"));
}

TEST_P(SavedUpdateMessages, FullFieldsFitAndEveryUncoveredByteIsZero)
{
    // Fields filled to the last byte, without terminators.
    JMNWJobCompleteToJM61 m = message(1, 1, "");
    // moduleName (256 bytes) and token (64 bytes) are filled with no terminator. The stored row
    // keeps every byte, as the 256- and 64-character reads show.
    std::memset(m.moduleName, 'M', sizeof m.moduleName);
    std::memset(m.token, 'T', sizeof m.token);
    ASSERT_TRUE(db.saveJMJobUpdateMsg(&m));
    JMJobUpdateMsg_t row;
    ASSERT_TRUE(db.getSavedJMJobUpdateMsg(1, &row));
    EXPECT_EQ(std::string(256, 'M'), row.moduleName);
    EXPECT_EQ(std::string(64, 'T'), row.token);

    JMNWJobCompleteToJM61 rebuilt;
    // Filling with 0xAB shows which bytes the rebuild writes. Names are cut to 255 and 63
    // characters to leave room for a terminator.
    std::memset(&rebuilt, 0xAB, sizeof rebuilt);
    ASSERT_TRUE(db.convertJMSavedRecordToNetMessage(&rebuilt, &row));
    EXPECT_EQ(std::string(255, 'M'), rebuilt.moduleName) << "cut to fit the field with its terminator";
    EXPECT_EQ(std::string(63, 'T'), rebuilt.token);

    JMJobUpdateMsg_t shortRow;
    shortRow.jobId = -5;
    shortRow.status = 3;
    kmstrcpy(shortRow.moduleName, "mod", sizeof shortRow.moduleName);
    kmstrcpy(shortRow.token, "t", sizeof shortRow.token);
    // A short row rebuilt over 0xAB bytes must equal a zeroed message with only jobId, status and
    // the two names set. Every byte the row does not cover is zeroed, the bytes after each
    // terminator included.
    std::memset(&rebuilt, 0xAB, sizeof rebuilt);
    ASSERT_TRUE(db.convertJMSavedRecordToNetMessage(&rebuilt, &shortRow));
    JMNWJobCompleteToJM61 expected;
    std::memset(&expected, 0, sizeof expected);
    expected.jobId = -5;
    expected.status = 3;
    std::memcpy(expected.moduleName, "mod", 3);
    expected.token[0] = 't';
    EXPECT_EQ(0, std::memcmp(&expected, &rebuilt, sizeof expected)) << "zeros behind the terminators too";
}

}  // namespace
