// Job tokens: what a process working for a running job must send back, and
// the explanation it gets when its token is stale.
#include "support/DbFixture.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/log/EvLogCapture.h"
#include "platform/msg/Messages.h"
#include "platform/settings/KMGlobalParam.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace job_tokens {

constexpr long long kJob = 7;

class JobTokens : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // Sets the central server's zorbit id setting to "2" and checks that JMAppMgr reads it
        // back. Every row below and every call in this file then uses zorbit 2.
        ASSERT_EQ(0, KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2"));
        ASSERT_EQ(2, JMAppMgr::getDefaultZorbitID());
        // The job gets a row in both tables. Phase 3 and attempt 2 give the current token "7:3:2"
        // that most checks below expect.
        exec("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (7, 2)");
        exec("INSERT INTO JMJobInfo (jobId, zorbitId, currentPhase, runAttempts) VALUES (7, 2, 3, 2)");
    }
    // Stores a job option row for zorbit 2 and job kJob under option number id, holding text.
    // Returns what insertJobOptions reports.
    bool option(unsigned long id, const char* text)
    {
        return db.insertJobOptions(2, kJob, id, "option", 0, text, true);
    }
    // Gives the serialized text of a restart-information message that carries indexInfo. It is
    // stored as option 22, where isIdentifierValid finds the index info it expects in a client
    // identifier.
    static std::string restartRecord(long long indexInfo)
    {
        Indexing::IndexingBackupRestartInformation m;
        // Only the third argument differs between the records the tests build; the other values
        // are the same in every record.
        m.setint64(2, 0, indexInfo, 0x30000022, 0xCC0036);
        std::string text;
        m.serialize(text);
        return text;
    }
    KMManageDBForJM db;
};

// The token is "jobId:phase:attempt", built from the live JMJobInfo row. The initial "kept" shows
// that a successful call overwrites the output.
TEST_P(JobTokens, TheTokenNamesJobPhaseAndAttempt)
{
    std::string token = "kept";
    ASSERT_TRUE(db.getCurrentJobToken(kJob, token, 2));
    EXPECT_EQ("7:3:2", token);

    // This UPDATE has no WHERE clause. It changes the only row, so the next token reflects phase
    // 4, attempt 1.
    exec("UPDATE JMJobInfo SET currentPhase = 4, runAttempts = 1");
    ASSERT_TRUE(db.getCurrentJobToken(kJob, token, 2));
    EXPECT_EQ("7:4:1", token);

    // the full 64-bit id is printed; the row's key is the 32-bit job id
    exec("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (705032704, 2)");
    // 705032704 is 5000000000 minus 2^32, which is what the 32-bit key holds. The caller passes
    // the full 64-bit id, and that is the id printed.
    exec("INSERT INTO JMJobInfo (jobId, zorbitId, currentPhase, runAttempts) VALUES (705032704, 2, 1, 1)");
    ASSERT_TRUE(db.getCurrentJobToken(5000000000LL, token, 2));
    EXPECT_EQ("5000000000:1:1", token);
}

TEST_P(JobTokens, AJobWithoutALiveRowHasNoToken)
{
    // Every output starts as "kept" or empty, so the checks can show which ones a failing call
    // leaves alone.
    std::string token = "kept", jobToken = "kept", error;
    EXPECT_FALSE(db.getCurrentJobToken(8, token, 2));
    // Job 7 exists only under zorbit 2, so asking for zorbit 3 finds no row.
    EXPECT_FALSE(db.getCurrentJobToken(kJob, token, 3)); // another zorbit's job
    EXPECT_EQ("kept", token);
    // With no running job, isTokenValid returns false and sets a fixed explanation. It leaves the
    // jobToken output untouched.
    EXPECT_FALSE(db.isTokenValid(8, "8:3:2", jobToken, &error, 2));
    EXPECT_EQ("Invalid Token. Job was not found to be in running state.", error);
    EXPECT_EQ("kept", jobToken);

    // a failed read is the same answer
    exec("DROP TABLE JMJobInfo");
    // error is cleared so the check proves this call writes the text again, here through the
    // overload without a jobToken output.
    error.clear();
    EXPECT_FALSE(db.isTokenValid(kJob, "7:3:2", &error, 2));
    EXPECT_EQ("Invalid Token. Job was not found to be in running state.", error);
}

TEST_P(JobTokens, ClientTokensAreCheckedAgainstTheCurrentOne)
{
    // A smaller phase or attempt is "older" and a larger one is "incorrect". Text after the
    // attempt digits refuses the token even when the digits equal the job's. After a colon,
    // anything may follow. An empty or unparsable job id reads as 0 and logs at level 2, while
    // other refusals log at level 0. "7:3" has no field that differs, so error stays empty.
    const struct {
        const char* client;
        bool valid;
        const char* error; // "" when the error argument stays as it was
        int level;
    } cases[] = {
        {"7:3:2", true, "", 0},
        // further fields may follow; a longer last field is another value
        {"7:3:2:0:whatever", true, "", 0},
        {"7:3:2:", true, "", 0},
        {"7:3:21", false,
         "The job token is for an incorrect attempt than that of the job. AttemptNo in client token [21]. Current "
         "AttemptNo of job [2].",
         0},
        {"7:3:2xyz", false,
         "The job token is for an incorrect attempt than that of the job. AttemptNo in client token [2]. Current "
         "AttemptNo of job [2].",
         0},
        {"7:3:2 ", false,
         "The job token is for an incorrect attempt than that of the job. AttemptNo in client token [2]. Current "
         "AttemptNo of job [2].",
         0},
        {"8:3:2", false, "The Job IDs did not match. JobID in client token [8]. JobID of job [7].", 0},
        {"", false, "The Job IDs did not match. JobID in client token [0]. JobID of job [7].", 2},
        {"7:2:2", false,
         "The job token is for an older phase than that of the job. PhaseNo in client token [2]. Current PhaseNo of "
         "job [3].",
         0},
        {"7:5:2", false,
         "The job token is for an incorrect phase than that of the job. PhaseNo in client token [5]. Current "
         "PhaseNo of job [3].",
         0},
        {"7:3:", false,
         "The job token is for an older attempt than that of the job. AttemptNo in client token [0]. Current "
         "AttemptNo of job [2].",
         0},
        {"7:3:1", false,
         "The job token is for an older attempt than that of the job. AttemptNo in client token [1]. Current "
         "AttemptNo of job [2].",
         0},
        {"7:3:3", false,
         "The job token is for an incorrect attempt than that of the job. AttemptNo in client token [3]. Current "
         "AttemptNo of job [2].",
         0},
        // stops after the phase: no field differs, only the generic text is logged
        {"7:3", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        // error starts empty, so an expected "" means the call did not write it.
        std::string jobToken, error = "";
        EvLogCapture log;
        EXPECT_EQ(c.valid, db.isTokenValid(kJob, c.client, jobToken, &error, 2));
        // The job's current token is reported even when the client's token is refused.
        EXPECT_EQ("7:3:2", jobToken);
        EXPECT_EQ(c.error, error);
        if (c.valid) {
            EXPECT_TRUE(log.empty());
            continue;
        }
        // Each refusal logs exactly one line, tagged "Database  " and carrying the job id. A valid
        // token logs nothing.
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ(c.level, log.records()[0].level);
        EXPECT_EQ("Database  ", log.records()[0].tag);
        EXPECT_EQ(kJob, log.records()[0].jobId);
        // The log line holds both tokens, followed by the explanation or, when none was set,
        // "Invalid Token".
        EXPECT_EQ(std::string("DB Token [7:3:2] doesn't match with the token [") + c.client +
                      "] provided by client. Error :[" + (*c.error ? c.error : "Invalid Token") + "]",
                  log.records()[0].text);
    }
    // without an error argument
    EXPECT_FALSE(db.isTokenValid(kJob, "7:2:2", nullptr, 2));
    EXPECT_TRUE(db.isTokenValid(kJob, "7:3:2", nullptr, 2));
    EXPECT_FALSE(db.isTokenValid(kJob, nullptr, nullptr, 2));
    // a null client token is refused as the empty text is
    std::string jobToken, error;
    EvLogCapture log;
    // A null client token takes the empty-token path: job id 0 in the explanation and a log line
    // at level 2.
    EXPECT_FALSE(db.isTokenValid(kJob, nullptr, jobToken, &error, 2));
    EXPECT_EQ("The Job IDs did not match. JobID in client token [0]. JobID of job [7].", error);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(2, log.records()[0].level);
}

// getTokenMismatchError compares two tokens field by field. It returns true only when a field
// differs in both, and explains only the job id, phase, attempt and index info.
TEST_P(JobTokens, MismatchExplanationsNameTheFirstDifferingField)
{
    // An equal token, or a client token that ends before a difference, returns false and leaves
    // error alone. A difference only after the index info returns true with error set to "".
    // Non-numeric fields read as 0, and 64-bit ids print in full.
    const struct {
        const char* job;
        const char* client;
        bool found;
        const char* error;
    } cases[] = {
        {"7:3:2", "7:3:2", false, "untouched"},
        {"7:3:2:5:x", "7:3:2:4:x",
         true, "The Indexing info did not match. Index Info in client token [4]. Index info of job [5]."},
        {"7:3:2:5:x", "7:3:2:5:y", true, ""},
        {"7:3:2:5:a:b", "7:3:2:5:a:c", true, ""},
        {"7:3:2", "7", false, "untouched"},
        {"7:3:2", "x:3:2", true, "The Job IDs did not match. JobID in client token [0]. JobID of job [7]."},
        {"5000000000:1:1", "5000000001:1:1", true,
         "The Job IDs did not match. JobID in client token [5000000001]. JobID of job [5000000000]."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.job) + " / " + c.client);
        // "untouched" reveals which cases write error at all.
        std::string error = "untouched";
        EXPECT_EQ(c.found, db.getTokenMismatchError(c.job, c.client, error));
        EXPECT_EQ(c.error, error);
    }
}

TEST_P(JobTokens, IdentifiersAddIndexInfoAndTheIdentifierText)
{
    std::string error;
    // no option 84: never valid, silently
    {
        EvLogCapture log;
        // Without option 84 there is no identifier text to compare against. The call refuses
        // without logging and leaves error empty.
        EXPECT_FALSE(db.isIdentifierValid(kJob, "7:3:2:0:", "7:3:2", &error, 2));
        EXPECT_TRUE(log.empty());
        EXPECT_EQ("", error);
    }
    // The stored identifier text is 150 characters, longer than the 99-character prefix that
    // counts.
    const std::string longText(150, 'i');
    ASSERT_TRUE(option(84, longText.c_str()));
    const std::string cut = longText.substr(0, 99);
    // When option 22 is absent, empty, not a message, or a record with index info 0, the expected
    // index info is 0. Only the big record makes 9000000000 the expected index info. A
    // 98-character prefix is too short.
    const struct {
        const char* option22; // null: no option row
        std::string client;
        bool valid;
    } cases[] = {
        {nullptr, "7:3:2:0:" + cut, true},
        {nullptr, "7:3:2:0:" + cut + ":more", true},
        // the client may hold the whole text: only its first 99 characters count
        {nullptr, "7:3:2:0:" + longText, true},
        {nullptr, "7:3:2:0:" + cut.substr(0, 98), false},
        {"", "7:3:2:0:" + cut, true},
        {"not a message", "7:3:2:0:" + cut, true},
        {"record 0", "7:3:2:0:" + cut, true},
        {"record big", "7:3:2:9000000000:" + cut, true},
        {"record big", "7:3:2:0:" + cut, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option22 ? c.option22 : "no option 22") + " / " + c.client);
        // Option 22 is deleted before every case, so the absent case really has no row and rows
        // never pile up.
        ASSERT_TRUE(db.deleteJobOptions(2, kJob, 22));
        if (c.option22 != nullptr) {
            // The labels "record 0" and "record big" stand for serialized restart records. Any
            // other label is stored as it is written.
            const std::string text = std::string(c.option22) == "record 0"     ? restartRecord(0)
                                     : std::string(c.option22) == "record big" ? restartRecord(9000000000LL)
                                                                               : c.option22;
            ASSERT_TRUE(option(22, text.c_str()));
        }
        error.clear();
        EvLogCapture log;
        EXPECT_EQ(c.valid, db.isIdentifierValid(kJob, c.client.c_str(), "7:3:2", &error, 99));
        // Every refusal sets the same short error, "Invalid Identifier", and a single level-2 log
        // line.
        EXPECT_EQ(c.valid ? "" : "Invalid Identifier", error);
        ASSERT_EQ(c.valid ? 0u : 1u, log.size());
        if (!c.valid) {
            EXPECT_EQ(2, log.records()[0].level);
            // the secrets are masked but for their first characters
            const std::string index = c.option22 && std::string(c.option22) == "record big" ? "9000000000" : "0";
            // For "7:3:2:0:…" the search starts at index 6, the index info, and finds the colon at
            // 7. The identifier text therefore starts at 8.
            const size_t clientSecret = c.client.find(':', 6) + 1;
            // The client's text is logged as its first three 'i's followed by stars for the rest.
            // A 106-character client with 98 text characters shows 95 stars.
            const std::string shownClient = c.client.substr(0, clientSecret) + "iii" +
                                            std::string(c.client.size() - clientSecret - 3, '*');
            // The job side is shown as 3 visible characters plus 96 stars, 99 in total, the length
            // of the compared prefix.
            EXPECT_EQ("DB Token identifier [7:3:2:" + index + ":iii" + std::string(96, '*') +
                          "] doesn't match with the token identifier [" + shownClient + "] provided by client",
                      log.records()[0].text);
            // The compared 99-character text never appears whole in the log.
            EXPECT_EQ(std::string::npos, log.records()[0].text.find(cut));
        }
    }
}

TEST_P(JobTokens, AnEmptyIdentifierTextLeavesTokenAndIndexInfoToMatch)
{
    // With an empty identifier text, a client must still carry the right token, the index info and
    // the colon before the text.
    ASSERT_TRUE(option(84, ""));
    const struct {
        const char* client;
        bool valid;
    } cases[] = {{"7:3:2:0:", true}, {"7:3:2:0:anything", true}, {"7:3:2:0", false}, {"7:3:1:0:", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        std::string error;
        EXPECT_EQ(c.valid, db.isIdentifierValid(kJob, c.client, "7:3:2", &error, 2));
        EXPECT_EQ(c.valid ? "" : "Invalid Identifier", error);
    }
    // A null client is refused, and a null error pointer is accepted here as well.
    EXPECT_FALSE(db.isIdentifierValid(kJob, nullptr, "7:3:2", nullptr, 2));
}

// Each test runs once with mode 1 and once with mode 0; modeName labels the runs.
INSTANTIATE_TEST_SUITE_P(Modes, JobTokens, ::testing::Values(1, 0), modeName);

}  // namespace job_tokens
}  // namespace
