// Message records localised in place, message ids as event codes, the reason
// a user typed for a job, and whether a job's reasons hold a message.
#include "support/DependencyTestSupport.h"

#include "Db/Proc/JMGetFailureReasonMsgId.h"
#include "Db/Tbl/JMMisc.h"

#include <cstring>

// Helpers write failure-reason messages, all in zorbit 2, and read a job's user-entered reason.
class MessageRecords : public DependencyTest {
protected:
    // A failure-reason message of a job, with its id given.
    void addMessage(int id, int jobId, int messageId, const std::string& text = "")
    {
        exec("INSERT INTO JMFailureReasonMsg (id, messageId, jobId, zorbitId) VALUES (" + std::to_string(id) + ", " +
             std::to_string(messageId) + ", " + std::to_string(jobId) + ", 2)");
        // Catalog text is written, in locale 0, only when one is given.
        if (!text.empty())
            exec("INSERT OR REPLACE INTO MessageCatalog (localeId, messageId, messageText) VALUES (0, " +
                 std::to_string(messageId) + ", '" + text + "')");
    }

    std::string userReason(long long jobId, const std::string& before = "untouched")
    {
        // Seeding with before lets a caller tell a read that wrote nothing from one that wrote an
        // empty text.
        std::string reason = before;
        db.getUserEnteredFailureReasonString(jobId, reason);
        return reason;
    }
};
DB_MODES(MessageRecords);

TEST_P(MessageRecords, EventCodes)
{
    // Worked example: 0x13000097 has bit 17 clear and gives its top byte 19 and low byte 151. (5
    // << 18) | 0x20000 | 75 has bit 17 set and takes 5 from bits 18 and up.
    struct Case {
        int id;
        const char* code;
    } cases[] = {
        {0x13000097, "[19:151]"},  // bits 18 and up would read 1216, but bit 17 is clear
        {0x130000A4, "[19:164]"},
        {(5 << 18) | 0x20000 | 75, "[5:75]"},
        {0, "[0:0]"},
        {-1, "[65535:32767]"},
        {0x7FFFFFFF, "[8191:32767]"},
        {static_cast<int>(0x80000000u), "[128:0]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.code, db.getEventCode(c.id)) << std::hex << c.id;
}

TEST_P(MessageRecords, ARecordIsLocalisedInPlace)
{
    ASSERT_EQ(0, addMasterRow(10));
    addMessage(12, 10, 0x111, "Disk full on %1");
    addMessage(13, 10, 0x222, "Second line");
    exec("INSERT INTO JMFailureReasonMsgParam VALUES (12, 0, 1, 0, 0, 'media agent')");

    // The record is filled with 'x' so the checks can show which bytes were rewritten.
    std::vector<char> record(KM_MESSAGE_RECORD_SIZE, 'x');
    std::memcpy(record.data(), "\x01\x02\x03\x04", 4);
    // The id list sits at offset 1034, inside the 2048-byte text area that starts at offset 4. The
    // list must therefore be read before that area is overwritten and zeroed.
    std::strcpy(record.data() + 1034, "12,13,");
    // Message 12 takes its %1 from the parameter row. Each message ends in a newline, in list
    // order.
    db.localizeBeforeSend(record.data(), 0);

    // The first four bytes are left as they were.
    EXPECT_EQ(0, std::memcmp(record.data(), "\x01\x02\x03\x04", 4));
    const std::string expected = "Disk full on media agent\nSecond line\n";
    EXPECT_EQ(expected, std::string(record.data() + 4));
    const std::vector<char> zeros(2048 - expected.size(), '\0');
    EXPECT_EQ(0, std::memcmp(record.data() + 4 + expected.size(), zeros.data(), zeros.size()));
}

TEST_P(MessageRecords, ALongRecordKeepsTheFirst2047Characters)
{
    // Ids without a message still give a line each.
    std::string list, all;
    // Sixty ids with no message make well over 2047 characters of text, so the text is cut.
    for (int id = 1000; id < 1060; ++id) {
        list += std::to_string(id) + ",";
        all += "Failure reason message [" + std::to_string(id) + "] does not exist.\n";
    }
    ASSERT_GT(all.size(), 2047u);
    std::vector<char> record(KM_MESSAGE_RECORD_SIZE, '\0');
    std::strcpy(record.data() + 1034, list.c_str());
    db.localizeBeforeSend(record.data(), 7);
    EXPECT_EQ(all.substr(0, 2047), std::string(record.data() + 4));
    // The last byte of the record ends as a terminator.
    EXPECT_EQ('\0', record[KM_MESSAGE_RECORD_SIZE - 1]);
}

TEST_P(MessageRecords, AUsersReasonIsStoredReplacedAndReadBack)
{
    ASSERT_EQ(0, addMasterRow(10));
    std::string none;
    // With no stored row, the read returns false and leaves the string as it was.
    EXPECT_FALSE(db.getUserEnteredFailureReasonString(10, none));
    EXPECT_EQ("untouched", userReason(10));

    struct Step {
        const char* reason;
        std::string stored;
    } steps[] = {
        {"", "untouched"},
        {nullptr, "untouched"},
        {"waited for the tape", "waited for the tape"},
        {"O'Brien said: it's fine'); DELETE FROM JMMisc; --", "O'Brien said: it's fine'); DELETE FROM JMMisc; --"},
        {"", "O'Brien said: it's fine'); DELETE FROM JMMisc; --"},
        {"n\xC3\xA4" "chste 100% '%s'", "n\xC3\xA4" "chste 100% '%s'"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.reason ? s.reason : "(null)");
        EXPECT_TRUE(db.updateUserEnteredFailureReasonString(10, s.reason));
        EXPECT_EQ(s.stored, userReason(10));
        // A new reason replaces the job's row of itemType 15 rather than adding another.
        EXPECT_LE(countRows("JMMisc", "jobId = 10 AND itemType = 15"), 1);
    }
    // A null text reads as the empty text.
    exec("UPDATE JMMisc SET data = NULL WHERE jobId = 10");
    EXPECT_EQ("", userReason(10));
}

TEST_P(MessageRecords, UsersReasonFailures)
{
    ASSERT_EQ(0, addMasterRow(10));
    ASSERT_TRUE(db.updateUserEnteredFailureReasonString(10, "first"));
    refuse("JMMisc", "UPDATE");
    EvLogCapture capture;
    // With updates refused, the second write fails with one log line, and the first reason stays.
    EXPECT_FALSE(db.updateUserEnteredFailureReasonString(10, "second"));
    ASSERT_EQ(1u, capture.size());
    EXPECT_THAT(capture.records()[0].text,
                ::testing::StartsWith("Failed to update a database row in table [JMMisc], Error ["));
    // A job without a master row: the insert refuses it.
    capture.clear();
    // Job 11 has no master row, so the insert fails and logs.
    EXPECT_FALSE(db.updateUserEnteredFailureReasonString(11, "first"));
    EXPECT_FALSE(capture.empty());
    EXPECT_EQ("first", userReason(10));
}

TEST_P(MessageRecords, WhetherAJobsReasonsHoldAMessage)
{
    ASSERT_EQ(0, addLiveJob(10));
    addMessage(5, 10, 0x111);
    addMessage(6, 10, 0x222);
    addMessage(7, 10, 0x333);  // the job's, but not in its list
    exec("UPDATE JMJobInfo SET failureReason = '5,6,' WHERE jobId = 10");
    struct Case {
        long long jobId;
        int messageId;
        int zorbitId;
        bool set;
    } cases[] = {
        {10, 0x111, 2, true}, {10, 0x222, 2, true}, {10, 0x333, 2, false}, {10, 0x111, 3, false},
        {11, 0x111, 2, false}, {(1LL << 32) + 10, 0x222, 2, true},
    };
    EvLogCapture capture;
    // A message counts only if its id is in the job's failureReason list and it belongs to the
    // zorbit asked. The job id (1LL << 32) + 10 answers like job 10.
    for (const Case& c : cases)
        EXPECT_EQ(c.set, db.isJobLevelJPRSet(c.jobId, c.messageId, c.zorbitId)) << c.jobId << " " << c.messageId;
    // Without the job's info row the answer is false, and nothing is logged.
    exec("DELETE FROM JMJobInfo WHERE jobId = 10");
    EXPECT_FALSE(db.isJobLevelJPRSet(10, 0x111, 2));
    EXPECT_TRUE(capture.empty());
}

TEST_P(MessageRecords, TheMessageOfAClientsFailureInAJob)
{
    ASSERT_EQ(0, addMasterRow(10));
    addMessage(5, 10, 0x111);
    addMessage(6, 10, 0x222);
    exec("INSERT INTO JMFerlinUpdateStatus (jobId, zorbitId, clientId, statusMessage) VALUES (10, 2, 7, '5,6,'), "
         "(10, 2, 8, '')");
    // Client 7's status lists messages 5 and 6, and the expected id is message 6's, the last in
    // the list. An empty list or a missing row gives DB_NO_DATA and messageId 0.
    struct Case {
        int clientId;
        int rc;
        int messageId;
    } cases[] = {{7, 0, 0x222}, {8, DB_NO_DATA, 0}, {9, DB_NO_DATA, 0}};
    for (const Case& c : cases) {
        JMGetFailureReasonMsgId p(nullptr);
        p.setValues(10, c.clientId, 2);
        EXPECT_EQ(c.rc, getOneRow(&p, false, -1, 0)) << c.clientId;
        EXPECT_EQ(c.messageId, p.getDataPtr()->messageId) << c.clientId;
    }
}
