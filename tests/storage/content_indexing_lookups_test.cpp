// Lookups of content-indexing jobs on the database facade: clouds and their
// clients, offline content-indexing counts, jobs with their content-indexing
// status, index servers, data access nodes and the media agent with the index
// cache, over the procedure bodies of ours.
#include "IndexingFixture.h"

#include "Db/Proc/JMGetJobsWithCIStatus.h"
#include "Db/Tbl/JMAdminJobStatsTable.h"
#include "platform/msg/ContentIndexingMessages.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace storagefx;

// Job id passed only to getDANForMultiNodeCIStartedFromDCPlan, so its failure line can be checked
// for it.
constexpr long long kJobForLog = 8181;
// XML declaration expected at the start of GetMAWithTheIndexCache's reply; it is stripped before
// the reply is unserialized.
constexpr const char* kProlog = "<?xml version='1.0' encoding='utf-8' ?>";

// Builds an SQL string literal by doubling each single quote, e.g. O'Brien becomes 'O''Brien'; it
// wraps the serialized job details placed into raw SQL.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

class ContentIndexing : public IndexingTest {
protected:
    // The database facade under test, one per test.
    KMManageDBForJM db;

    void SetUp() override
    {
        IndexingTest::SetUp();
        // Cloud 12 is listed twice in zorbit 2, first as 'cloud-a', and cloud 14 only in zorbit 5;
        // the name lookup is expected to return the first zorbit 2 listing and to miss 14.
        exec("INSERT INTO DM2ContentIndexCloud (cloudId, cloudName, zorbitId) VALUES "
             "(12, 'cloud-a', 2), (13, 'cloud-b', 2), (12, 'cloud-a-again', 2), (14, 'remote', 5)");
        exec("INSERT INTO APP_Zorbit (id, number, aliasName) VALUES (2, 1, 'ci-zorbit')");
    }
    // A job's master row and the row of a table that hangs on it, given as
    // its columns and values after jobId and zorbitId.
    void addJobRow(const char* table, int jobId, const std::string& columns, const std::string& values)
    {
        // The master row is added only once, so several tables can hang rows on the same job.
        if (countRows("JMJobStats", "jobId = " + std::to_string(jobId)) == 0) {
            ASSERT_EQ(0, addMasterRow(jobId));
        }
        // Every row is filed under zorbit 2, the zorbit the fixture adds.
        exec(std::string("INSERT INTO ") + table + " (jobId, zorbitId, " + columns + ") VALUES (" +
             std::to_string(jobId) + ", 2, " + values + ")");
    }
    // A running admin job: its live row and its admin row.
    void addLiveAdminJob(int jobId, const std::string& columns, const std::string& values)
    {
        // Adds a master row without checking first, so each job id can be used once here; the
        // addJobRow call below then finds that row and adds none.
        ASSERT_EQ(0, addMasterRow(jobId));
        exec("INSERT INTO JMJobInfo (jobId, zorbitId, opType) VALUES (" + std::to_string(jobId) + ", 2, 113)");
        addJobRow("JMAdminJobInfoTable", jobId, columns, values);
    }
    // Each pair is a client id and its flag word, inserted in the order given.
    void addCloudClients(int cloudId, const std::vector<std::pair<int, int>>& clientsAndFlags)
    {
        for (const auto& cf : clientsAndFlags)
            exec("INSERT INTO DM2ContentIndexCloudClient (cloudId, clientId, flags) VALUES (" +
                 std::to_string(cloudId) + ", " + std::to_string(cf.first) + ", " + std::to_string(cf.second) + ")");
    }
    // A tagging job whose details name the cloud (0: no cloud in them).
    void addTaggingJob(int jobId, long long cloudId)
    {
        JobManager::AdminJobDetailsXml details;
        if (cloudId != 0) {
            // Creates the nested objects of the details as needed, so the cloud id lands in field
            // 1 of the innermost one.
            WXMessageBase* info = details.getObjectAccessor(true, true, 3, 3, 0, 0, 21, 185);
            WXMessageBase* cloud = info->getObjectAccessor(true, true, 2, 2, 0, 0, 21, 138);
            cloud->setint64(1, 1, cloudId);
        }
        // The details go into xmlJobInfo through quoted, since the serialized XML may itself hold
        // quotes.
        exec("INSERT INTO JMJobStats (jobId, zorbitId, xmlJobInfo) VALUES (" + std::to_string(jobId) + ", 2, " +
             quoted(details.serialize()) + ")");
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, ContentIndexing, ::testing::Values(1, 0), modeName);

TEST_P(ContentIndexing, CloudNameIsTheFirstListingOfTheLocalZorbit)
{
    std::string name = "unchanged";
    // Two listings of cloud 12 exist, and the first, 'cloud-a', is expected.
    EXPECT_TRUE(db.getCloudNameFromId(12, name));
    EXPECT_EQ("cloud-a", name);
    EXPECT_TRUE(db.getCloudNameFromId(13, name));
    EXPECT_EQ("cloud-b", name);
    name = "unchanged";
    EvLogCapture log;
    EXPECT_FALSE(db.getCloudNameFromId(14, name));  // another zorbit's
    EXPECT_FALSE(db.getCloudNameFromId(99, name));
    EXPECT_EQ("unchanged", name);
    // A missing table fails quietly: no log line, and the name is left untouched.
    exec("DROP TABLE DM2ContentIndexCloud");
    EXPECT_FALSE(db.getCloudNameFromId(12, name));
    EXPECT_EQ("unchanged", name);
    EXPECT_TRUE(log.empty()) << allLines(log);
}

TEST_P(ContentIndexing, ClientOfATaggingJobServesItsCloud)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> clients;  // of cloud 12, in the order added
        bool found;
        int clientId;
    };
    // The expected clients are the first, in the order added, whose flag word has the bit of value
    // 4: flags 3, 5, 4 give 51, since 3 lacks it, while 3 and 1 give no client.
    const Case cases[] = {
        {"flag words 3, 5, 4", {{50, 3}, {51, 5}, {52, 4}}, true, 51},
        {"first of two serving", {{52, 4}, {51, 5}}, true, 52},
        {"none serving", {{50, 3}, {53, 1}}, false, -1},
        {"no clients", {}, false, -1},
    };
    addTaggingJob(300, 12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM DM2ContentIndexCloudClient");
        addCloudClients(12, c.clients);
        // Cloud 13 gets a client with that bit each case, to show that only clients of the job's
        // own cloud 12 count.
        addCloudClients(13, {{60, 4}});
        // Preset to -1; every failing case is expected to leave it there.
        int client = -1;
        EvLogCapture log;
        EXPECT_EQ(c.found, db.getClientIDForInfoMgmtTaggingJob(300, client));
        EXPECT_EQ(c.clientId, client);
        if (!c.found) {
            EXPECT_TRUE(logged(log, "Unable to get the clientID")) << allLines(log);
        }
    }

    int client = -1;
    EvLogCapture log;
    // An absent job fails without a log line, unlike a job whose details carry no cloud.
    EXPECT_FALSE(db.getClientIDForInfoMgmtTaggingJob(301, client));  // no such job: not logged
    EXPECT_TRUE(log.empty()) << allLines(log);
    addTaggingJob(302, 0);
    EXPECT_FALSE(db.getClientIDForInfoMgmtTaggingJob(302, client));
    EXPECT_TRUE(logged(log, "KMManageDBForJM::getClientIDForInfoMgmtTaggingJob, Unable to get the cloudID"))
        << allLines(log);
    // Dropping the client table makes the call fail with a database error, logged together with
    // the getCloudClientList name.
    exec("DROP TABLE DM2ContentIndexCloudClient");
    EXPECT_FALSE(db.getClientIDForInfoMgmtTaggingJob(300, client));
    EXPECT_TRUE(anyLineHas(log, "Error [1001-")) << allLines(log);
    EXPECT_TRUE(anyLineHas(log, "] returned from getCloudClientList.")) << allLines(log);
    EXPECT_EQ(-1, client);
}

TEST_P(ContentIndexing, OfflineContentIndexingCounts)
{
    addJobRow("JMAdminJobStatsTable", 800, "opType, appID", "113, 1001");
    // A count above 32 bits is expected to be stored whole in successIndex.
    EXPECT_TRUE(db.bSetFastOfflineContentIndexHistoryCounts(800, 5000000000LL, 7, 0));
    JMAdminJobStatsTable stats(nullptr);
    stats.setWhere("jobId = 800");
    ASSERT_EQ(0, getOneRow(&stats, false, -1, 0));
    EXPECT_EQ(5000000000LL, stats.getDataPtr()->successIndex);
    EXPECT_EQ(7, stats.getDataPtr()->failIndex);
    // No completed row: counts as done.
    EXPECT_TRUE(db.bSetFastOfflineContentIndexHistoryCounts(801, 1, 1, 2));

    // With updates refused, the first log line is expected to name both fields and error 103 under
    // a tag padded with two spaces.
    refuse("JMAdminJobStatsTable", "UPDATE");
    EvLogCapture log;
    EXPECT_FALSE(db.bSetFastOfflineContentIndexHistoryCounts(800, 1, 1, 2));
    const EvLogRecord* line = log.empty() ? nullptr : &log.records()[0];
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(0u, line->text.find("Failed to update JMAdminJobStatsTable, for field [successIndex,failIndex] with "
                                  "error [103], ["))
        << line->text;
    EXPECT_EQ("Database  ", line->tag);

    // numFiles above 32 bits checks that the read keeps all 64 bits.
    addLiveAdminJob(810, "opType, appID, numFiles, skippedItems", "113, 1001, 12345678901, 3");
    long long files = -1, skipped = -1;
    EXPECT_TRUE(db.bGetOCIJobIndexSkippedCounts(810, files, skipped));
    EXPECT_EQ(12345678901LL, files);
    EXPECT_EQ(3, skipped);
    files = skipped = -1;
    // An absent job fails and leaves both outputs at their preset -1.
    EXPECT_FALSE(db.bGetOCIJobIndexSkippedCounts(811, files, skipped));
    EXPECT_EQ(-1, files);
    EXPECT_EQ(-1, skipped);
}

TEST_P(ContentIndexing, JobsWithTheirContentIndexingStatus)
{
    // Ties index server client 40 to cloud 7, the cloud of job 901.
    exec("UPDATE DM2IndexServer SET cloudId = 7 WHERE indexServerClientId = 40");
    const std::string columns = "appId, status, servEndDate, bkpLevel, cIndexTime, agedTime, cloudId";
    addJobRow("JMBkpStats", 901, columns, "1001, 1, 1000, 1, 1100, 0, 7");
    addJobRow("JMBkpStats", 902, columns, "1001, 3, 2000, 2, 0, 2500, 0");
    addJobRow("JMBkpStats", 903, columns, "1001, 2, 1500, 1, 0, 0, 0");  // failed
    addJobRow("JMBkpStats", 904, columns, "1002, 1, 1500, 1, 0, 0, 0");  // another subclient
    addJobRow("JMBkpStats", 905, columns, "1001, 1, 3001, 1, 0, 0, 0");  // after the range
    // Preset with one element: results are appended after it, so the matches sit at [1] and [2],
    // while [0] is never checked.
    std::vector<JMGetJobsWithCIStatus_t> jobs(1);
    EvLogCapture log;
    // The range includes an end time of 1000 (job 901) and excludes 3001 (job 905); the failed job
    // 903 and the other subclient's 904 are also left out.
    EXPECT_TRUE(db.getJobsWithCIStatus(1001, 1000, 3000, jobs));
    ASSERT_EQ(3u, jobs.size());
    EXPECT_EQ(901, jobs[1].outJobID);
    EXPECT_EQ(2, jobs[1].outZorbitID);
    EXPECT_EQ(1, jobs[1].outCIStatus);
    EXPECT_EQ(1000, jobs[1].outjobEndTime);
    EXPECT_EQ(1, jobs[1].outBkpLevel);
    EXPECT_EQ(0, jobs[1].outIsAged);
    EXPECT_STREQ("Exchange Index", jobs[1].outEngineType);
    EXPECT_EQ(902, jobs[2].outJobID);
    EXPECT_EQ(0, jobs[2].outCIStatus);
    // Job 902 has an agedTime and no cloud, so it reads as aged, with status 0 and an empty engine
    // type.
    EXPECT_EQ(1, jobs[2].outIsAged);
    EXPECT_STREQ("", jobs[2].outEngineType);
    EXPECT_EQ((std::vector<std::string>{"Called with parameters Sublient ID [1001], FromTime [1000], ToTime [3000].",
                                        "Executed successfully and returned [2] jobs."}),
              log.texts());
    // Both lines are logged at level 5 under the method's name.
    EXPECT_EQ(5, log.records()[0].level);
    EXPECT_EQ("getJobsWithCIStatus", log.records()[0].tag);

    log.clear();
    // No jobs for subclient 1003 is still a success, and the vector keeps its three elements.
    EXPECT_TRUE(db.getJobsWithCIStatus(1003, 0, 5000, jobs));
    EXPECT_EQ(3u, jobs.size());
    EXPECT_TRUE(logged(log, "Executed successfully and returned [0] jobs.")) << allLines(log);

    exec("DROP TABLE DM2IndexServer");
    log.clear();
    // With the index server table gone the call fails, leaves the vector as it was, and logs the
    // error as the second of two lines.
    EXPECT_FALSE(db.getJobsWithCIStatus(1001, 1000, 3000, jobs));
    EXPECT_EQ(3u, jobs.size());
    ASSERT_EQ(2u, log.size()) << allLines(log);
    EXPECT_EQ(0u, log.records()[1].text.find("Error : JMGetJobsWithCIStatus failed with error code [1001]. Error "
                                             "String ["))
        << allLines(log);
}

TEST(ContentIndexingRows, EngineTypeIsCopiedBoundedAndTerminated)
{
    JMGetJobsWithCIStatus_t full;
    full.outJobID = 9;
    // Filling the whole buffer leaves no terminator, so the copy constructor must bound what it
    // copies.
    std::memset(full.outEngineType, 'e', sizeof full.outEngineType);  // no terminator at all
    const JMGetJobsWithCIStatus_t copy(full);
    EXPECT_EQ(9, copy.outJobID);
    // Both the copy constructor and push_back into a vector are expected to give 2048 characters
    // followed by a terminator.
    EXPECT_EQ(2048u, std::strlen(copy.outEngineType));
    std::vector<JMGetJobsWithCIStatus_t> rows;
    rows.push_back(full);
    EXPECT_EQ(2048u, std::strlen(rows[0].outEngineType));
}

TEST_P(ContentIndexing, IndexServerOfASubclientContentIndexingJob)
{
    exec("UPDATE DM2IndexServer SET cloudId = 7 WHERE indexServerClientId IN (40, 41)");
    exec("INSERT INTO APP_Client (id, name, net_hostname, displayName) VALUES (40, 'exch', 'exch.corp', 'Exchange "
         "Index Server'), (41, 'files', 'files.corp', '')");
    // Ties subclient 1001 to cloud 7, whose server with a display name is client 40.
    setSubclientSetting(1001, "Fast Content Index Id", "7");
    addLiveAdminJob(950, "opType, appID", "113, 1001");
    addLiveAdminJob(951, "opType, appID", "113, 0");
    addLiveAdminJob(952, "opType, appID", "4, 1001");
    addLiveAdminJob(953, "opType, appID", "113, 1002");
    addJobRow("JMAdminJobStatsTable", 960, "opType, appID", "113, 1001");
    struct Case {
        long long job;
        bool found;
        const char* line;  // null: none
    };
    // A live admin job and a finished one (read from its completed row) are both found; appID 0, a
    // non-113 opType, an absent job and a subclient without a cloud each fail with their own line.
    const Case cases[] = {
        {950, true, nullptr},
        {960, true, nullptr},  // finished: from its completed row
        {951, false, "KMManageDBForJM::getIndexServerForSubclientContentIndexJob() opType=[113] appID=[0]. No Subclient "
                     "Content Indexing Job Index Server UnAvailable"},
        {952, false, "KMManageDBForJM::getIndexServerForSubclientContentIndexJob() opType=[4] appID=[1001]. No "
                     "Subclient Content Indexing Job Index Server UnAvailable"},
        {970, false, "KMManageDBForJM::getIndexServerForSubclientContentIndexJob() Database error encountered when "
                     "fetching index server, retCode = [100]."},
        // Subclient 1002 has no cloud: the procedure answers no row.
        {953, false, "KMManageDBForJM::getIndexServerForSubclientContentIndexJob() Database error encountered when "
                     "executing SP [JMGetExchangeIndexServer], Error = ["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job);
        std::string name = "n", display = "d";
        int id = -1;
        EvLogCapture log;
        EXPECT_EQ(c.found, db.getIndexServerForSubclientContentIndexJob(2, c.job, name, display, id));
        if (c.found) {
            EXPECT_EQ("exch", name);
            EXPECT_EQ("Exchange Index Server", display);
            EXPECT_EQ(40, id);
        } else {
            // On failure name and id keep their presets, and the last log line is expected at
            // level 5 with the job's id.
            EXPECT_EQ("n", name);
            EXPECT_EQ(-1, id);
            ASSERT_FALSE(log.empty());
            const EvLogRecord& line = log.records().back();
            EXPECT_EQ(0u, line.text.find(c.line)) << allLines(log);
            EXPECT_EQ(5, line.level);
            EXPECT_EQ(c.job, line.jobId);
        }
    }
}

TEST_P(ContentIndexing, DataAccessNodesOfAPlanAreAppended)
{
    exec("INSERT INTO APP_PlanEntityValue (planId, entityName, entityValue) VALUES "
         "(70, 'Data Access Nodes', '33,31,99'), (71, 'Data Access Nodes', '')");
    std::vector<unsigned long> nodes = {5};
    // From '33,31,99' the values 31 and 33 come back in ascending order after the existing 5,
    // while 99 does not come back.
    EXPECT_TRUE(db.getDANForMultiNodeCIStartedFromDCPlan(kJobForLog, 70, 20, 33, nodes));
    EXPECT_EQ((std::vector<unsigned long>{5, 31, 33}), nodes);
    // An empty value and an absent plan both succeed and append nothing, so the list stays at
    // three.
    EXPECT_TRUE(db.getDANForMultiNodeCIStartedFromDCPlan(kJobForLog, 71, 20, 33, nodes));
    EXPECT_TRUE(db.getDANForMultiNodeCIStartedFromDCPlan(kJobForLog, 72, 20, 33, nodes));
    EXPECT_EQ(3u, nodes.size());

    exec("DROP TABLE APP_PlanEntityValue");
    EvLogCapture log;
    // With the table dropped the call fails, leaves the list alone and logs one line with the
    // procedure name and error code 1001.
    EXPECT_FALSE(db.getDANForMultiNodeCIStartedFromDCPlan(kJobForLog, 70, 20, 33, nodes));
    EXPECT_EQ(3u, nodes.size());
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(0u, log.records()[0].text.find("Database error encountered in stored proc "
                                             "[JMGetDANForMultiNodeCIStartedFromDCPlan], ErrorCode [1001], ErrorStr ["))
        << allLines(log);
    EXPECT_EQ(kJobForLog, log.records()[0].jobId);
}

TEST_P(ContentIndexing, MediaAgentWithTheIndexCache)
{
    // Builds a request with the backup set in field 1 and sets field 2 only for a non-empty note.
    auto request = [](long long backupSetId, const std::string& note) {
        JobManager::MAWithTheIndexCacheReq req;
        req.setint64(1, 1, backupSetId);
        if (!note.empty())
            req.setstring(2, 2, note);
        return req.serialize();
    };

    // A quote in the request passes through either binding as text.
    for (const std::string& note : {std::string(), std::string("O'Brien's set")}) {
        SCOPED_TRACE(note);
        std::string xml = request(1, note);
        // The string is both request and reply: on success it is replaced by the prolog and the
        // serialized response.
        EXPECT_EQ(0, db.GetMAWithTheIndexCache(xml));
        ASSERT_EQ(0u, xml.find(kProlog)) << xml;
        JobManager::MAWithTheIndexCacheResp reply;
        ASSERT_EQ(WXMSG_OK, reply.unserialize(xml.substr(std::strlen(kProlog)))) << xml;
        EXPECT_EQ(31, reply.getint64(1));
        EXPECT_EQ("idx-a", reply.getstring(2, 2));
        EXPECT_EQ("idx-a.corp", reply.getstring(3, 3));
    }

    // No index server: an empty reply.
    std::string xml = request(2, "");
    EvLogCapture log;
    // Backup set 2 has no index server, so the call returns -1, empties the string and logs one
    // line.
    EXPECT_EQ(-1, db.GetMAWithTheIndexCache(xml));
    EXPECT_EQ("", xml);
    EXPECT_EQ((std::vector<std::string>{"Possible error calling oGetMAWithIndexCache. Return string is empty"}),
              log.texts());
    EXPECT_EQ("GetMAWithTheIndexCache", log.records()[0].tag);

    // A request the procedure cannot read fails it: the error reply stands in
    // the text. Its quotes end no literal.
    log.clear();
    // Text that is no request, with quotes and SQL in it.
    xml = "x'); DROP TABLE APP_Client; --";
    EXPECT_EQ(-1, db.GetMAWithTheIndexCache(xml));
    JobManager::GenericResp response;
    // On that failure the string is replaced by a GenericResp whose one error entry holds -1 and
    // "DB error".
    ASSERT_EQ(WXMSG_OK, response.unserialize(xml)) << xml;
    const std::vector<WXMessageBase> errors = response.getlistobject(4, 13);
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(-1, errors[0].getint64(1));
    EXPECT_EQ("DB error", errors[0].getstring(2, 2));
    EXPECT_TRUE(logged(log, "Error in processing the GetMAWithIndexCache")) << allLines(log);
    // APP_Client still has 4 rows, so the text was treated as data and not run.
    EXPECT_EQ(4, countRows("APP_Client"));
}

}  // namespace
