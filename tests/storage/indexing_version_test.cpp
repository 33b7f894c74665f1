// Whether an application uses indexing version 2: the agent types that can,
// the request by number and its reply, and the failures that give no answer.
#include "support/ConfigFixture.h"

#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/DBResult.h"
#include "platform/db/Procedures.h"
#include "platform/log/EvLogCapture.h"
#include "platform/msg/Messages.h"

#include <algorithm>
#include <string>

namespace {

using namespace cfg;

// The number the indexing-version procedure is called by. answerWithEcho and the failure cases
// move it away from the real procedure.
constexpr long long kIndexingVersionNumber = 0x3084446C;

// Stands in for the procedure to show what the request carried: version 2,
// flag 1 and, as the number, the request's job id; application 666 gets a
// reply that is no message.
int echoRequest(kmdb::NativeCall& call)
{
    Indexing::GetIndexingVersionReq request;
    const kmdb::SqlLiteral* input = call.input("@request");
    kmdb::SqlLiteral out;
    out.kind = kmdb::SqlLiteral::Text;
    // No input, an unparsable request or application 666 all get text that cannot be read as a
    // reply.
    if (!input || request.unserialize(input->text) != WXMSG_OK || request.getint64(1) == 666) {
        out.text = "<not a reply";
    } else {
        Indexing::GetIndexingVersionResp reply;
        reply.setint64(1, 0, 2);
        reply.setint64(8, 0, 1);
        reply.setint64(10, 0, request.getint64(5));
        out.text = reply.serialize();
    }
    // One row with one text column. The echo returns DB_OK even for the bogus text, so in that
    // case the failure comes from reading the reply, not from the call.
    call.rows.push_back({out});
    return DB_OK;
}
// Registered during static initialisation. answerWithEcho asserts the result, so a failed
// registration fails the tests that use the echo.
const bool echoRegistered = kmdb::registerNativeProcedure("KMTestEchoIndexingRequest", "@request", echoRequest, false);

class IndexingVersion : public LocalZorbitTest {
protected:
    void SetUp() override
    {
        LocalZorbitTest::SetUp();
        seedConfiguration();
    }
    // Calls by number reach the echo instead of the real body.
    void answerWithEcho()
    {
        ASSERT_TRUE(echoRegistered);
        // Frees the number first so that afterwards only the echo procedure answers by it.
        sql("UPDATE KMDBProcedure SET number = NULL WHERE number = " + std::to_string(kIndexingVersionNumber));
        sql("UPDATE KMDBProcedure SET number = " + std::to_string(kIndexingVersionNumber) +
            " WHERE name = 'KMTestEchoIndexingRequest'");
    }

    struct Answer {
        int rc;
        short version2;
        bool flag;
        unsigned long number;
    };
    Answer ask(int appId, long long jobId = -1)
    {
        // Sentinels 7, false and 77 show which outputs a call writes.
        Answer a{0, 7, false, 77};
        // A negative jobId selects the five-argument overload, which the echo shows sends job 0.
        a.rc = jobId < 0 ? db.shouldUseIndexingV2(kLocalZorbit, appId, a.version2, a.flag, a.number)
                         : db.shouldUseIndexingV2(kLocalZorbit, appId, a.version2, a.flag, a.number, jobId);
        return a;
    }

    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, IndexingVersion, ::testing::Values(1, 0), modeName);

TEST_P(IndexingVersion, TheVersionOfTheSubclientElseOfItsAgent)
{
    // No setting: version 1.
    Answer a = ask(kDocsSc);
    EXPECT_EQ(0, a.rc);
    EXPECT_EQ(0, a.version2);
    EXPECT_FALSE(a.flag);
    EXPECT_EQ(0u, a.number);

    // The client's file-system agent says 2; one subclient says 1 for itself.
    setAgentProp(kServer, kFsAgent, "Indexing Version", "2");
    setAgentProp(kServer, kFsAgent, "Indexing Version Number", "4294967295");
    setSubclientProp(kDefaultSc, "Indexing Version", "1");
    setSubclientProp(kDefaultSc, "Indexing Version Flag", "1");
    a = ask(kDocsSc);
    EXPECT_EQ(0, a.rc);
    // The subclient has no setting of its own, so the agent's "2" applies. version2 is 1, meaning
    // yes. The number field carries the agent's number unchanged.
    EXPECT_EQ(1, a.version2);
    EXPECT_FALSE(a.flag);
    EXPECT_EQ(4294967295u, a.number) << "the number as an unsigned 32-bit value";
    a = ask(kDefaultSc);
    EXPECT_EQ(0, a.rc);
    // kDefaultSc's own "1" overrides the agent: version2 is 0, and its flag property makes flag
    // true.
    EXPECT_EQ(0, a.version2);
    EXPECT_TRUE(a.flag);

    // Versions above 2 are version 2 too.
    setSubclientProp(kDefaultSc, "Indexing Version", "3");
    EXPECT_EQ(1, ask(kDefaultSc).version2);
}

TEST_P(IndexingVersion, AgentTypesOutsideTheListAskNothing)
{
    addSubclient(5100, kServer, 2, 0, kDefaultSet, "agent2");
    setSubclientProp(5100, "Indexing Version", "2");
    // No procedure answers by the number now: a request would fail.
    sql("UPDATE KMDBProcedure SET number = NULL WHERE number = " + std::to_string(kIndexingVersionNumber));
    EvLogCapture capture;
    const Answer a = ask(5100);
    EXPECT_EQ(0, a.rc);
    EXPECT_EQ(0, a.version2);
    EXPECT_FALSE(a.flag) << "untouched";
    EXPECT_EQ(77u, a.number) << "untouched";
    EXPECT_TRUE(capture.empty()) << allLines(capture);

    // A listed type does ask, and fails.
    EXPECT_EQ(-1, ask(kDocsSc).rc);
}

TEST_P(IndexingVersion, AnApplicationThatCannotBeReadGivesItsCode)
{
    const Answer a = ask(static_cast<int>(9999));
    // The application cannot be read: its error code 100 is returned and version2 is 0.
    EXPECT_EQ(100, a.rc);
    EXPECT_EQ(0, a.version2);
}

TEST_P(IndexingVersion, TheRequestCarriesTheJobId)
{
    answerWithEcho();
    Answer a = ask(kDocsSc, 4321);
    EXPECT_EQ(0, a.rc);
    EXPECT_EQ(1, a.version2);
    EXPECT_TRUE(a.flag);
    EXPECT_EQ(4321u, a.number);
    a = ask(kDocsSc);
    EXPECT_EQ(0, a.rc);
    // Without a job id, the echo's number field shows the request carried job 0.
    EXPECT_EQ(0u, a.number) << "the five-argument form asks for job 0";
}

TEST_P(IndexingVersion, NoVersionWithoutAReadableAnswer)
{
    const std::string parameters = "]. Parameter: zorbitId [2], appId [";
    struct Case {
        const char* what;
        const char* setting;  // the subclient's "Indexing Version"
        bool echo;            // the echo answers instead of the body
        int appId;
        std::string errorStart;  // of the text between the first brackets
    } cases[] = {
        {"the reply reports an error", "two", false, kDocsSc, "Indexing Version [two] is not a number."},
        {"the reply is no message", nullptr, true, 666, "unreadable reply: "},
        {"no procedure answers", nullptr, false, kDocsSc,
         "The statement could not be run: Could not find stored procedure number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh database per case undoes the procedure-number changes of earlier cases.
        openFresh();
        seedConfiguration();
        if (c.setting)
            setSubclientProp(kDocsSc, "Indexing Version", c.setting);
        if (c.appId == 666)
            addSubclient(666, kServer, kFsAgent, 0, kDefaultSet, "odd");
        if (c.echo)
            answerWithEcho();
        // Only the third case is picked out by its expected text. It removes the number so no
        // procedure answers.
        if (c.errorStart.find("Could not find") != std::string::npos)
            sql("UPDATE KMDBProcedure SET number = NULL WHERE number = " + std::to_string(kIndexingVersionNumber));
        EvLogCapture capture;
        const Answer a = ask(c.appId);
        EXPECT_EQ(-1, a.rc);
        EXPECT_EQ(0, a.version2);
        EXPECT_FALSE(a.flag) << "not written";
        EXPECT_EQ(77u, a.number) << "not written";
        // Exactly one record. Only its head and tail are compared, because the middle of the error
        // text varies per case.
        ASSERT_EQ(1u, capture.size()) << allLines(capture);
        const EvLogRecord& line = capture.records()[0];
        const std::string head = "Unable to obtain version of Indexing with error [" + c.errorStart;
        EXPECT_EQ(head, line.text.substr(0, head.size())) << line.text;
        const std::string tail = parameters + std::to_string(c.appId) + "]";
        // min keeps substr in range when the text is shorter than the expected tail.
        EXPECT_EQ(tail, line.text.substr(line.text.size() - std::min(line.text.size(), tail.size()))) << line.text;
        EXPECT_EQ("Database  ", line.tag);
        // jobId is 0 because ask(c.appId) uses the five-argument form.
        EXPECT_EQ(0, line.jobId);
    }
}

}  // namespace
