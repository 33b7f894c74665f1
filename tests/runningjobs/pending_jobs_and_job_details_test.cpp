// Which jobs wait in an operation-pending state, and a job's details as XML.
#include "PolicyConflictPendingSupport.h"

#include "platform/msg/Messages.h"

#include <list>
#include <string>

using testlog::allLines;

namespace {

// GetJobInfo puts this prolog in front of the procedure's answer; the tests check it and then
// strip it by its length.
constexpr const char* kProlog = "<?xml version='1.0' encoding='utf-8' ?>";

}  // namespace

class PendingJobsAndJobDetails : public PolicyConflictPendingTest {};
DB_MODES(PendingJobsAndJobDetails);

TEST_P(PendingJobsAndJobDetails, OnlyTheAskedJobsInAPendingStateOfTheZorbit)
{
    // Pre-increment gives states 1, 5, 6, 7, 8, 13, 14, 18 and 21 the ids 101 to 109. The
    // expectations show that only 6, 7, 8, 13 and 18 (ids 103, 104, 105, 106 and 108) count as
    // pending.
    int jobId = 100;
    for (int state : {1, 5, 6, 7, 8, 13, 14, 18, 21})
        liveJob(++jobId, 4, state);  // 101..109
    // The fourth argument is the zorbit; the default zorbit is 2.
    liveJob(201, 4, 6, 3);           // pending, another zorbit
    liveJob(202, 4, 7, 0);           // pending, zorbit 0

    long long asked[] = {109, 108, 107, 106, 105, 104, 103, 102, 101, 201, 202, 999};
    // The list starts out holding 1, to show that results are appended and the list is not
    // cleared.
    std::list<long long> pending = {1};
    EXPECT_TRUE(db.getOperationPendingJobs(asked, 12, pending, nullptr, 2));
    // The ids are asked in descending order but come back ascending.
    EXPECT_EQ((std::list<long long>{1, 103, 104, 105, 106, 108}), pending) << "appended, by job id";

    pending.clear();
    // A count of 3 takes only 109, 108 and 107 (states 21, 18 and 14), so 108 alone is pending.
    EXPECT_TRUE(db.getOperationPendingJobs(asked, 3, pending, nullptr, 2)) << "only the first three ids";
    EXPECT_EQ((std::list<long long>{108}), pending);

    pending.clear();
    // Zorbit 0 selects only job 202 (state 7); it is not read as "any zorbit".
    EXPECT_TRUE(db.getOperationPendingJobs(asked, 12, pending, nullptr, 0));
    EXPECT_EQ((std::list<long long>{202}), pending) << "zorbit 0 is taken as it is";

    pending.clear();
    // No rows for zorbit 5 still counts as success.
    EXPECT_TRUE(db.getOperationPendingJobs(asked, 12, pending, nullptr, 5));
    EXPECT_TRUE(pending.empty());
}

TEST_P(PendingJobsAndJobDetails, NothingAskedTouchesNeitherDatabaseNorList)
{
    liveJob(101, 4, 6);
    // With the table gone, any call that still returns true and logs nothing shows that no query
    // ran.
    dropTable("JMJobInfo");  // any query would fail now
    EvLogCapture log;
    long long asked[] = {101};
    std::list<long long> pending = {5};
    // A count of 0, a negative count and a null id array each return true without reading
    // anything.
    EXPECT_TRUE(db.getOperationPendingJobs(asked, 0, pending, nullptr, 2));
    EXPECT_TRUE(db.getOperationPendingJobs(asked, -1, pending, nullptr, 2));
    EXPECT_TRUE(db.getOperationPendingJobs(nullptr, 4, pending, nullptr, 2)) << "no ids at all";
    EXPECT_EQ((std::list<long long>{5}), pending);
    EXPECT_TRUE(log.empty()) << allLines(log);

    // A single real id reaches the query. The query fails, and the list is left as it was.
    EXPECT_FALSE(db.getOperationPendingJobs(asked, 1, pending, nullptr, 2));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("JMManageDB::GetOperationPendingJobs()", log.records()[0].tag);
    EXPECT_EQ(0, log.records()[0].jobId);
    // The message must start the text, and the record's jobId is 0.
    EXPECT_EQ(0u, log.records()[0].text.find("Database error encountered when opening table [JMJobInfo], Error = ["));
    EXPECT_EQ((std::list<long long>{5}), pending);
}

TEST_P(PendingJobsAndJobDetails, PendingJobsInsideTheCallersTransaction)
{
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // This row exists only inside the uncommitted transaction.
    liveJob(101, 4, 13);
    long long asked[] = {101};
    std::list<long long> pending;
    // Passing the transaction lets the query see the uncommitted row.
    EXPECT_TRUE(db.getOperationPendingJobs(asked, 1, pending, &tran, 2));
    EXPECT_EQ((std::list<long long>{101}), pending);
    // Rolling back removes job 101 before the next test.
    tran.rollbackTran();
}

TEST_P(PendingJobsAndJobDetails, JobDetailsAnswerTheProceduresXmlWithItsProlog)
{
    // The arguments are job id, operation type, state, zorbit and the details XML.
    liveJob(101, 107, 1, 2,
            "<JobManager_AdminJobDetailsXml><catalogMigrationJobInfo><mediaAgent mediaAgentId=\"9\"/>"
            "</catalogMigrationJobInfo></JobManager_AdminJobDetailsXml>");
    std::string xml = "<JobManager_JobDetailsReq jobId=\"101\"/>";
    // The string carries the request in and the response out; 0 means success.
    EXPECT_EQ(0, db.GetJobInfo(xml));
    ASSERT_EQ(0u, xml.find(kProlog)) << xml;
    const std::string body = xml.substr(std::string(kProlog).size());
    EXPECT_EQ(0u, body.find("<JobManager_JobDetailsResp><jobDetail jobId=\"101\" zorbitId=\"2\" opType=\"107\""))
        << body;
    // The stored details XML is carried over into the response body.
    EXPECT_NE(std::string::npos, body.find("<mediaAgent mediaAgentId=\"9\"/>")) << body;

    // With no row for job 555, the answer is an empty response element plus the prolog, and the
    // return is still 0.
    xml = "<JobManager_JobDetailsReq jobId=\"555\" zorbitId=\"2\"/>";
    EXPECT_EQ(0, db.GetJobInfo(xml));
    EXPECT_EQ(std::string(kProlog) + "<JobManager_JobDetailsResp/>", xml) << "a job without a live row";
}

TEST_P(PendingJobsAndJobDetails, AFailedProcedureAnswersTheErrorResponse)
{
    liveJob(101, 4);
    // The request defines an internal entity and an external entity; it is expected to fail like
    // the malformed requests.
    const std::string external =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY id \"101\"><!ENTITY ext SYSTEM \"file:///etc/hostname\">]>"
        "<JobManager_JobDetailsReq jobId=\"&id;\">&ext;</JobManager_JobDetailsReq>";
    // A malformed request, a wrong root element, a quote in jobId and the entity-laden request
    // each return -1, with the string replaced by a GenericResp carrying one Error.
    for (const std::string& request : {std::string("not xml <"), std::string("<OtherReq jobId=\"101\"/>"),
                                       std::string("<JobManager_JobDetailsReq jobId=\"1' OR '1'='1\"/>"), external}) {
        SCOPED_TRACE(request);
        EvLogCapture log;
        std::string xml = request;
        EXPECT_EQ(-1, db.GetJobInfo(xml));
        JobManager::GenericResp response;
        ASSERT_EQ(WXMSG_OK, response.unserialize(xml)) << xml;
        // The errors are read from message list 4; each has code -1 and the text "DB error".
        const auto errors = response.getMessageListAs<JobManager::Error>(4);
        ASSERT_EQ(1u, errors.size());
        EXPECT_EQ(-1, errors[0].getInt64(1));
        EXPECT_EQ("DB error", errors[0].getString(2));
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ("GetJobInfo", log.records()[0].tag);
        EXPECT_EQ("Error in processing the GetJobDetails", log.records()[0].text);
    }
}

TEST_P(PendingJobsAndJobDetails, AnEmptyAnswerLeavesNothing)
{
    // The procedure body is replaced with one that returns an empty string.
    installBody("JMGetJobDetails", "@request", "SELECT '' WHERE @request IS NOT NULL");
    EvLogCapture log;
    std::string xml = "<JobManager_JobDetailsReq jobId=\"101\"/>";
    EXPECT_EQ(-1, db.GetJobInfo(xml));
    // An empty answer gets no prolog; the string is left empty and the return is -1.
    EXPECT_EQ("", xml);
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ("Possible error calling GetJobDetails. Return string is empty", log.records()[0].text);
}

TEST_P(PendingJobsAndJobDetails, TheRequestReachesTheProcedureWholeWhateverItHolds)
{
    // The body echoes its input: quotes and markup arrive as one value.
    installBody("JMGetJobDetails", "@request", "SELECT @request");
    // The body echoes its input, so the output equals the prolog plus the request exactly. This
    // shows that quotes, statements and markup arrive as a single bound value.
    for (const char* request : {"<a b='it''s'/>", "x'); DELETE FROM JMJobInfo; --", "<a>\"q\" & 'r'</a>"}) {
        SCOPED_TRACE(request);
        std::string xml = request;
        EXPECT_EQ(0, db.GetJobInfo(xml));
        EXPECT_EQ(std::string(kProlog) + request, xml);
    }
}

using kmdb::FaultKind;
using partway::failTableFetchAfter;
using partway::injectedRead;

// Both binding modes: the suite is instantiated in storage_policy_copy_checks_test.cpp.
TEST_P(PolicyConflictPendingReadsFailingPartWay, PendingJobsReadBeforeAFailureStay)
{
    // States 6, 7 and 8 are all pending, so every row read before the fault is kept.
    liveJob(101, 4, 6);
    liveJob(102, 4, 7);
    liveJob(103, 4, 8);
    long long asked[] = {101, 102, 103};
    for (int rows : {0, 1, 2}) {
        SCOPED_TRACE(std::to_string(rows) + " rows read");
        std::list<long long> pending = {5};
        EvLogCapture log;
        // The fetch of JMJobInfo is armed to fail after the given number of rows.
        failTableFetchAfter("JMJobInfo", rows);
        EXPECT_FALSE(db.getOperationPendingJobs(asked, 3, pending, nullptr, 2));
        std::list<long long> expected = {5, 101, 102, 103};
        // The expected list is cut to 1 + rows; for example, with rows = 1 it is {5, 101}.
        expected.resize(1 + static_cast<size_t>(rows));
        EXPECT_EQ(expected, pending);
        ASSERT_EQ(1u, log.size()) << allLines(log);
        EXPECT_EQ("Database error encountered when opening table [JMJobInfo], Error = [" + injectedRead("JMJobInfo") +
                      "].",
                  log.records()[0].text);
        EXPECT_EQ("JMManageDB::GetOperationPendingJobs()", log.records()[0].tag);
        // The fault is spent after firing, so the next loop arms a fresh one.
        EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMJobInfo"));
    }
}
