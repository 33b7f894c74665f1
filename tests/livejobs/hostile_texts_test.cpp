// Hostile texts through every text argument of the live-job operations:
// each is stored exactly or refused with an error, and nothing else changes.
#include "support/LiveJobsSupport.h"
#include "LiveJobMessages.h"
#include "Db/Tbl/JMJobControlInfo.h"
#include "Db/Tbl/JMJobUpdateMsg.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"

#include <cstring>
#include <functional>

namespace {

// Built once and shared by every test. It holds quotes, statement separators and comments, printf
// specifiers, the LIKE wildcards % and _, brackets, non-ASCII letters, a 300-character text, and
// 150 quotes followed by 150 percent signs: 17 texts in all.
const std::vector<std::string>& hostileTexts()
{
    static const std::vector<std::string> texts = {
        "it's",
        "''",
        "'; DELETE FROM JMMisc; --",
        "x' OR '1'='1",
        "1; DROP TABLE JMJobInfo",
        "100%",
        "%s%n%d%lld",
        "a_b",
        "[abc]",
        "[",
        "a;b",
        "N'x' + 'y'",
        "/* c */ --",
        "\\'",
        "naïve ünïcode",
        std::string(300, 'q'),
        std::string(150, '\'') + std::string(150, '%'),
    };
    return texts;
}

class HostileTexts : public LiveJobsTest {
protected:
    // Jobs 1 and 3 get control rows that no test may touch: misc rows with data "control", a
    // control info row for job 1, and a stored message for job 3. The fingerprint is taken last so
    // that it covers all of them.
    void SetUp() override
    {
        LiveJobsTest::SetUp();
        ASSERT_EQ(0, addLiveJob(1));
        ASSERT_EQ(0, addLiveJob(3));
        // Rows that no operation below may touch.
        ASSERT_EQ(0, db.insertOneRowInJMMiscTable(3, 25, 0, 1, "control", nullptr, kLocalZorbit));
        ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 26, 0, 1, "control", nullptr, kLocalZorbit));
        ASSERT_EQ(0, addRow<JMJobControlInfo>([](auto& r) { r.jobId = 1; r.zorbitId = kLocalZorbit; r.processID = 5; }));
        // storeMessage must return a positive value for the setup to go on.
        ASSERT_GT(storeMessage(3, 100), 0);
        m_before = fingerprint();
    }
    // The rows the tests leave alone: their counts per table.
    static std::string fingerprint()
    {
        // Counts rows per table in a fixed order, plus the misc rows whose data is 'control', so
        // any insert or delete in those tables changes the string.
        std::string f;
        for (const char* table : {"JMJobStats", "JMJobInfo", "JMJobControlInfo", "JMFailureReasonMsg",
                                  "JMFailureReasonMsgParam", "JMJobUpdateMsg"})
            f += std::string(table) + "=" + std::to_string(countRows(table)) + " ";
        f += "misc=" + std::to_string(countRows("JMMisc", "data = 'control'"));
        return f;
    }
    std::string m_before;
};
DB_MODES(HostileTexts);

TEST_P(HostileTexts, ItemTextsAreStoredMatchedAndRemovedExactly)
{
    // Each text gets its own item type, 41 to 57, so no iteration sees the rows of another.
    int type = 40;
    for (const std::string& text : hostileTexts()) {
        SCOPED_TRACE(text);
        ++type;
        ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, type, 0, 7, text.c_str(), nullptr, kLocalZorbit));
        std::string read;
        ASSERT_EQ(0, db.getOneRowFromJMMiscTable(1, type, nullptr, &read, nullptr, kLocalZorbit));
        EXPECT_EQ(text, read);
        EXPECT_TRUE(db.isExistInJMMiscTable(1, type, 7, text, nullptr, kLocalZorbit));
        // A text with an extra character must not match, so the lookup compares whole texts, not
        // prefixes or patterns.
        EXPECT_FALSE(db.isExistInJMMiscTable(1, type, 7, text + "x", nullptr, kLocalZorbit));
        // The text alone matches nothing when job and type don't match: the control row of type 25
        // belongs to job 3.
        EXPECT_FALSE(db.isExistInJMMiscTable(1, 25, 1, text, nullptr, kLocalZorbit));

        // Appends a quote, a percent sign, an underscore and a bracket, so the updated text is the
        // old one plus more special characters.
        const std::string updated = text + "'%_[";
        ASSERT_EQ(0, db.updateRowInJMMiscTable(1, type, 0, 8, updated.c_str(), nullptr, kLocalZorbit));
        ASSERT_EQ(0, db.getOneRowFromJMMiscTable(1, type, nullptr, &read, nullptr, kLocalZorbit));
        EXPECT_EQ(updated, read);

        // The row now holds updated, of which text is a prefix. The row survives this delete only
        // if text is matched exactly rather than as a pattern.
        EXPECT_TRUE(db.deleteRowsFromJMMiscTable(1, type, 0, 0, text.c_str(), nullptr, kLocalZorbit));
        EXPECT_EQ(1, countRows("JMMisc", "itemType = " + std::to_string(type))) << "another text is not this one";
        EXPECT_TRUE(db.deleteRowsFromJMMiscTable(1, 0, 0, 8, updated.c_str(), nullptr, kLocalZorbit));
        EXPECT_EQ(0, countRows("JMMisc", "itemType = " + std::to_string(type)));

        // Shadow copy and NAS context rows are counted below by itemType 1 and 2; deleting with
        // "x" prefixed leaves both.
        EXPECT_TRUE(db.insertShadowCopyOnTable(1, 9, text.c_str()));
        EXPECT_TRUE(db.insertNASBackupContextOnTable(1, 9, text.c_str()));
        EXPECT_TRUE(db.deleteShadowCopyFromTable(1, 9, ("x" + text).c_str()));
        EXPECT_EQ(2, countRows("JMMisc", "itemType IN (1, 2)"));
        EXPECT_TRUE(db.deleteShadowCopyFromTable(1, 9, text.c_str()));
        EXPECT_TRUE(db.deleteNASBackupContextFromTable(1, 9, text.c_str()));
        EXPECT_EQ(0, countRows("JMMisc", "itemType IN (1, 2)"));
        // Checked on every iteration, so a text that disturbs the control rows is named by its
        // trace.
        EXPECT_EQ(m_before, fingerprint());
    }
}

TEST_P(HostileTexts, AFailureReasonIsStoredAsTextAndDeletesNothingLater)
{
    for (const std::string& text : hostileTexts()) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(db.updateRunningJobInfoInDB(1, JobUpdateFields(text, true), false, kLocalZorbit));
        JMJobInfo t(nullptr);
        const JMJobInfo_t* row = readJobInfo(t, 1);
        ASSERT_NE(nullptr, row);
        // The stored reason keeps the first 255 characters: the 300-q text reads back as 255 q's,
        // and the last text as 150 quotes and 105 percent signs.
        EXPECT_EQ(text.substr(0, 255), row->failureReason);
        // Replacing it hands the old text to the message deletion: it names no message.
        ASSERT_TRUE(db.updateRunningJobInfoInDB(1, JobUpdateFields("0,", true), false, kLocalZorbit));
        EXPECT_EQ(m_before, fingerprint());
        // The hostile text is passed as a message list; the fingerprint includes both failure
        // reason tables, so any row deleted because of it would show.
        JMFailureReasonUtils::deleteMessageStrings(1, text.c_str());
        std::string texts, codes;
        // Formatting with the hostile text as a list yields no message text.
        JMFailureReasonUtils::GetFormattedMessageString(1, 0, text.c_str(), texts, codes);
        EXPECT_EQ("", texts);
        EXPECT_EQ(m_before, fingerprint());
    }
}

TEST_P(HostileTexts, CallerNamesAndFieldNamesAreOnlyLogged)
{
    for (const std::string& text : hostileTexts()) {
        SCOPED_TRACE(text);
        EvLogCapture capture;
        // Job 9 has no row. The single log line must begin with the text used as the caller name.
        EXPECT_EQ(DB_NO_DATA, db.getOneRowFromJobInfoTable(9, kLocalZorbit, nullptr, text.c_str()));
        ASSERT_EQ(1u, capture.size());
        EXPECT_EQ(0u, capture.texts()[0].find(text + ", No row found in JMJobInfo for job [9]"));
        // The test expects DB_BAD_INPUT, and the second log line names the text as the field with
        // error 1004.
        EXPECT_EQ(DB_BAD_INPUT, db.updateJobInfoTable(1, text.c_str(), "x = %s", 0, kLocalZorbit));
        EXPECT_NE(std::string::npos, capture.texts()[1].find("for field [" + text + "] with error [1004]"));
    }
    EXPECT_EQ(m_before, fingerprint());
}

// A condition or SET format is statement text by design; a hostile one may
// fail, but it never runs a second statement or leaves its own table.
TEST_P(HostileTexts, ConditionAndFormatTextsNeverReachOtherRows)
{
    for (const std::string& text : hostileTexts()) {
        SCOPED_TRACE(text);
        JMJobControlInfo_t row;
        // -1 marks the row as unread: a failed read must leave it unfilled.
        row.processID = -1;
        const int read = db.getOneRowFromJMJobControlInfoTable(1, kLocalZorbit, &row, text.c_str(), nullptr, true);
        EXPECT_NE(0, read);
        EXPECT_EQ(-1, row.processID);
        // Job 3 with the text as its SET format; every hostile text must fail here.
        const int update = db.updateJobInfoTable(3, "seqNumber", text.c_str(), 0, kLocalZorbit);
        EXPECT_NE(0, update);
        EXPECT_EQ(m_before, fingerprint());
        // No JMJobInfo row may end up with a nonzero seqNumber, so no part of a bad SET is
        // applied.
        EXPECT_EQ(0, countRows("JMJobInfo", "seqNumber <> 0"));
    }
    // Separators and comments after a valid piece are refused outright; in
    // a literal they are text.
    for (const char* format : {"seqNumber = 1; DELETE FROM JMMisc", "seqNumber = %lld; DROP TABLE JMJobStats",
                               "seqNumber = 1 WHERE 1 = 1; --", "seqNumber = 1 WHERE 1 = 1 --", "seqNumber = 1 /*"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(DB_BAD_INPUT, db.updateJobInfoTable(3, "seqNumber", format, 2, kLocalZorbit));
        EXPECT_EQ(DB_BAD_INPUT,
                  db.getOneRowFromJMJobControlInfoTable(1, kLocalZorbit, nullptr, format + 12, nullptr, true));
        EXPECT_EQ(m_before, fingerprint());
        EXPECT_EQ(0, countRows("JMJobInfo", "seqNumber <> 0"));
    }
    EXPECT_EQ(0, db.getOneRowFromJMJobControlInfoTable(1, kLocalZorbit, nullptr, "machineName <> 'a;b--c/*'"));
    EXPECT_EQ(0, db.updateJobInfoTable(3, "opUsername", "opUsername = 'x;--y'", 0, kLocalZorbit));
    EXPECT_EQ(1, countRows("JMJobInfo", "opUsername = 'x;--y'"));
}

// A text holding a NUL, given whole: each operation answers its failure; no
// row is read as another's, and nothing is stored or matched cut at the NUL.
TEST_P(HostileTexts, ATextHoldingANulIsRefusedNeverCut)
{
    // A user with id 1 and a client with id 7, so that the lookups at the end, made without the
    // NUL, have something to find.
    exec("INSERT INTO UMUsers (id, name, login, email) VALUES (1, 'admin', 'admin', 'admin@corp.example')");
    exec("INSERT INTO APP_Client (id, name, net_hostname) VALUES (7, 'prod', 'prod.example')");
    ASSERT_EQ(0, db.insertOneRowInJMMiscTable(1, 30, 0, 4, "secret", nullptr, kLocalZorbit));
    // Stored in JMMisc as 'key:data', as the count at the end shows.
    ASSERT_TRUE(db.insertAllocationRequestInfo(1, "key", "data"));
    // Builds a std::string with an embedded '\0' whose size includes the tail; a reader stopping
    // at the NUL would see only the head.
    const auto nul = [](const char* head, const char* tail) { return std::string(head) + '\0' + tail; };
    // Cut at the NUL this would read as "prod.example" and find client 7.
    const std::string host = nul("prod.example", ".attacker.net");
    JMAppMgr app;
    // Each entry pairs a label with a call that returns true when refused; some calls also require
    // their output id to stay unset.
    const struct {
        const char* what;
        std::function<bool()> refused;
    } calls[] = {
        {"a login", [&] { long id = 0; return !app.fillUserId(nul("admin", "-not-a-user"), id) && id != 1; }},
        {"a host name and ports", [&] { return app.getClientIdFromHostNameAndPorts(host, 0, 0) == 0; }},
        {"a long name", [&] { unsigned long id = 0; return !app.getClientIdFromLongName(host, id) && id == 0; }},
        {"a media agent's name", [&] { return !db.AddMediaAgentForJob(1, nul("prod", "x"), kLocalZorbit, nullptr); }},
        {"a misc item's text",
         [&] { return !db.isExistInJMMiscTable(1, 30, 4, nul("secret", "other"), nullptr, kLocalZorbit); }},
        {"a restart string", [&] { return !db.setRestartStringForJobId(1, nul("keep", "rest"), kLocalZorbit); }},
        {"a job description", [&] { return !db.setJobDescriptionForJobId(1, nul("desc", "rest"), kLocalZorbit); }},
        {"a current activity", [&] { return !db.updateCurrentActivityForJob(1, kLocalZorbit, nul("act", "rest")); }},
        {"an instance entry",
         [&] { return !db.updateMultiOracleJobStatus(1, kLocalZorbit, nul("inst", "rest"), 1, nullptr); }},
        {"a store's text", [&] { return !db.updateSIDBStoreInfo(1, 5, nul("store", "rest"), nullptr, kLocalZorbit); }},
        {"an allocation request", [&] { return !db.insertAllocationRequestInfo(1, "other", nul("data", "rest")); }},
        {"an allocation request's key", [&] { return !db.deleteAllocationRequestInfo(1, nul("key", "rest")); }},
    };
    // Counts are taken before the loop, so every refusal is checked against the same baseline.
    const int misc = countRows("JMMisc"), options = countRows("JMJobOptions");
    for (const auto& c : calls) {
        EXPECT_TRUE(c.refused()) << c.what;
        EXPECT_EQ(m_before, fingerprint()) << c.what;
        EXPECT_EQ(misc, countRows("JMMisc")) << c.what;
        EXPECT_EQ(options, countRows("JMJobOptions")) << c.what;
    }
    // Nothing was stored cut at the NUL: no restart string or description starts with the head,
    // and the allocation request is still the original one.
    EXPECT_EQ(0, countRows("JMJobInfo", "restartString LIKE 'keep%'"));
    EXPECT_EQ(0, countRows("JMJobStats", "jobDescription LIKE 'desc%'"));
    EXPECT_EQ(1, countRows("JMMisc", "data = 'key:data'"));
    // Without the NUL the same calls find and store as before.
    long user = 0;
    // The same lookups and setters without the NUL succeed, so the refusals above came from the
    // NUL.
    EXPECT_TRUE(app.fillUserId("admin", user));
    EXPECT_EQ(1, user);
    EXPECT_EQ(7, app.getClientIdFromHostNameAndPorts("prod.example", 0, 0));
    EXPECT_TRUE(db.isExistInJMMiscTable(1, 30, 4, "secret", nullptr, kLocalZorbit));
    EXPECT_TRUE(db.setRestartStringForJobId(1, "keep", kLocalZorbit));
    EXPECT_EQ(1, countRows("JMJobInfo", "restartString = 'keep'"));
}

TEST_P(HostileTexts, SavedMessageTextsComeBackAsTheyWere)
{
    for (const std::string& text : hostileTexts()) {
        SCOPED_TRACE(text);
        JMNWJobCompleteToJM61 m;
        // Zeroing first makes padding and unused bytes equal, so the memcmp below can compare the
        // whole struct.
        std::memset(&m, 0, sizeof m);
        m.jobId = 1;
        // Copying size - 1 bytes keeps the final zero; longer texts are cut to the field.
        std::strncpy(m.moduleName, text.c_str(), sizeof m.moduleName - 1);
        std::strncpy(m.token, text.c_str(), sizeof m.token - 1);
        ASSERT_TRUE(db.saveJMJobUpdateMsg(&m));
        jmSavedCompleteDBMsg saved;
        ASSERT_TRUE(db.getSavedJMJobUpdateMsg(1, &saved));
        // The saved copy must match the sent message byte for byte.
        EXPECT_EQ(0, std::memcmp(&m, &saved.message, sizeof m));
        // Deleting by id leaves no saved message behind for the next iteration.
        EXPECT_TRUE(db.deleteSavedJMJobUpdateMsgById(1, saved.id));
        EXPECT_EQ(m_before, fingerprint());
    }
}

TEST_P(HostileTexts, MessageArgumentsAreStoredAsTheyWere)
{
    // Catalog message 200 wraps its first argument in angle brackets, so the shown text must be
    // exactly "<" + text + ">".
    exec("INSERT INTO MessageCatalog (localeId, messageId, messageText) VALUES (0, 200, '<%1>')");
    for (const std::string& text : hostileTexts()) {
        SCOPED_TRACE(text);
        EvMessageContainer m;
        m.SetMessageID(200, true);
        m << text.c_str();
        JMFailureReasonUtils::_tagFailureReasonKBHelper kb;
        std::string shown;
        const int id = JMFailureReasonUtils::insertFailureReason(1, kb, &m, &shown, nullptr);
        ASSERT_GT(id, 0);
        EXPECT_EQ("<" + text + ">", shown);
        // A list in the same "id," form as the reasons above; deleting it removes this iteration's
        // message, so the fingerprint comes back unchanged.
        const std::string list = std::to_string(id) + ",";
        JMFailureReasonUtils::deleteMessageStrings(1, list.c_str());
        EXPECT_EQ(m_before, fingerprint());
    }
}

}  // namespace
