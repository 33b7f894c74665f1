// The reference-copy statistics document of a job: which jobs are reference
// copies, the display form, and reading and replacing one source's entry.
#include "support/StatsTestSupport.h"

#include "Db/Tbl/JMReferenceCopyJobStats.h"
#include "jobmanager/KMManageDBForJM.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Job 500 is created in SetUp with sub-operation type 94, which makes it a reference-copy job.
constexpr int kReferenceCopyJob = 500;
// This exact text is what the display form returns for a job that has no stored document.
constexpr const char* kEmptyDocument = "<JobManager_RefCopyJobStats/>";

// Field 1 holds the kind and field 2 the source id; a negative argument leaves the field unset, to
// build incomplete entries. Fields 7 and 8 get job lists of two and one jobs. Fields 9 to 11 get
// stale strings, so a test can see which ones the code rewrites.
JobManager::RefCopySourceSubClientStats source(long long kind, long long id, const std::string& name = "stale")
{
    JobManager::RefCopySourceSubClientStats entry;
    if (kind >= 0)
        entry.setInt64(1, kind);
    if (id >= 0)
        entry.setInt64(2, id);
    JobManager::RefCopySourceJob job;
    job.setInt64(1, 4242);
    entry.setMessageList(7, std::vector<JobManager::RefCopySourceJob>{job, job});
    entry.setMessageList(8, std::vector<JobManager::RefCopySourceJob>{job});
    entry.setString(9, name);
    entry.setString(10, "old backup set");
    entry.setString(11, "old client");
    return entry;
}

// Field 2 carries an Error with code 5. This lets tests check that a rewrite or display keeps
// parts of the document it does not touch.
JobManager::RefCopyJobStats documentOf(const std::vector<JobManager::RefCopySourceSubClientStats>& entries)
{
    JobManager::RefCopyJobStats document;
    document.setMessageList(1, entries);
    JobManager::Error carried;
    carried.setInt64(1, 5);
    carried.setString(2, "carried over");
    document.setMessage(2, carried);
    return document;
}

class ReferenceCopyStats : public StatsTest {
protected:
    void SetUp() override
    {
        StatsTest::SetUp();
        // The third argument is the sub-operation type; 94 is one of the two reference-copy types.
        ASSERT_EQ(0, addJob(kReferenceCopyJob, 2, 94));
        // The doubled quotes are SQL escapes. The client name keeps its apostrophes, so the
        // display form must carry them into the document.
        sql("INSERT INTO APP_Client (id, name) VALUES (1, 'O''Brien''s laptop')");
        sql("INSERT INTO APP_BackupSetName (id, name) VALUES (3, 'defaultBackupSet')");
        // Subclient 7 links client 1 and backup set 3. That is how the display form turns a source
        // id of 7 into "docs", "defaultBackupSet" and "O'Brien's laptop".
        sql("INSERT INTO APP_Application (id, clientId, backupSet, subclientName) VALUES (7, 1, 3, 'docs')");
        // Container 4 has a name and container 6 has NULL. Container 8 is left out on purpose to
        // cover a missing row.
        sql("INSERT INTO DM2Container (containerId, containerName) VALUES (4, 'box'), (6, NULL)");
    }
    // The document row is written directly through the table class under zorbit 2 and reference
    // app 70. The text is copied with its terminating NUL so the column receives a complete C
    // string.
    void storeDocument(const std::string& text, int jobId = kReferenceCopyJob)
    {
        JMReferenceCopyJobStats t(nullptr);
        t.getDataPtr()->jobId = jobId;
        t.getDataPtr()->zorbitId = 2;
        t.getDataPtr()->refAppId = 70;
        t.getDataPtr()->xmlJobInfo = new char[text.size() + 1];
        std::memcpy(t.getDataPtr()->xmlJobInfo, text.c_str(), text.size() + 1);
        ASSERT_EQ(0, t.rowInsert(true));
    }
    std::string storedDocument(int jobId = kReferenceCopyJob)
    {
        JMReferenceCopyJobStats t(nullptr);
        t.setWhere("jobId = %d AND zorbitId = 2", jobId);
        EXPECT_EQ(0, getOneRow(&t, false, -1, 0));
        // A NULL column reads back as an empty string, so comparisons stay well-defined.
        return t.getDataPtr()->xmlJobInfo ? t.getDataPtr()->xmlJobInfo : "";
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, ReferenceCopyStats, ::testing::Values(1, 0), modeName);

// Field 1 is the job, 2 the source app and 3 the reference app. A negative argument leaves its
// field unset, for the incomplete-request cases.
JobManager::GetRefCopySrcSubclientStatsReq getRequest(long long jobId, long long srcAppId, long long refAppId)
{
    JobManager::GetRefCopySrcSubclientStatsReq request;
    if (jobId >= 0)
        request.setInt64(1, jobId);
    if (srcAppId >= 0)
        request.setInt64(2, srcAppId);
    if (refAppId >= 0)
        request.setInt64(3, refAppId);
    return request;
}

// A null entry leaves field 3 unset, which is one of the request shapes the set call refuses.
JobManager::SetRefCopyScrSubclientStatsReq setRequest(long long jobId, long long refAppId,
                                                      const JobManager::RefCopySourceSubClientStats* entry)
{
    JobManager::SetRefCopyScrSubclientStatsReq request;
    if (jobId >= 0)
        request.setInt64(1, jobId);
    if (refAppId >= 0)
        request.setInt64(2, refAppId);
    if (entry)
        request.setMessage(3, *entry);
    return request;
}

} // namespace

TEST_P(ReferenceCopyStats, ReferenceCopyJobsAreSubOperationTypes94And97)
{
    // Sub-operation types 94 and 97 count as reference copies, while 0 and 95 do not, and job 504
    // gets no row at all. Zorbit 0 still finds job 500, which is stored under zorbit 2, whereas
    // zorbit 7 does not.
    struct Case {
        int jobId;
        int subOpType;  // -1: no master row
        unsigned long zorbitId;
        bool expected;
    } cases[] = {
        {kReferenceCopyJob, 94, 2, true}, {501, 97, 2, true}, {502, 0, 2, false},
        {503, 95, 2, false}, {504, -1, 2, false}, {kReferenceCopyJob, 94, 0, true},  // 0: the local zorbit
        {kReferenceCopyJob, 94, 7, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("job " + std::to_string(c.jobId) + " zorbit " + std::to_string(c.zorbitId));
        // Job 500 already exists from SetUp, and a type of -1 means no row is added.
        if (c.subOpType >= 0 && c.jobId != kReferenceCopyJob) {
            ASSERT_EQ(0, addJob(c.jobId, 2, c.subOpType));
        }
        // The out value starts opposite to the expectation, so each case proves the method writes
        // it in both directions.
        bool isRefCopy = !c.expected;
        EXPECT_EQ(c.expected, KMManageDBForJM().isReferenceCopyJob(c.jobId, isRefCopy, c.zorbitId));
        EXPECT_EQ(c.expected, isRefCopy);
    }
}

TEST_P(ReferenceCopyStats, ADatabaseErrorIsNoReferenceCopy)
{
    // Renaming JMJobStats makes the lookup fail. The method then answers false, clears the out
    // value and logs the error code 1001.
    sql("ALTER TABLE JMJobStats RENAME TO JMJobStatsAway");
    EvLogCapture capture;
    bool isRefCopy = true;
    EXPECT_FALSE(KMManageDBForJM().isReferenceCopyJob(kReferenceCopyJob, isRefCopy, 2));
    EXPECT_FALSE(isRefCopy);
    EXPECT_TRUE(loggedPrefix(capture, "KMManageDBForJM::isReferenceCopyJob(), Failed get subOptype info for job [500], "
                                      "Error[1001] = ["))
        << allLines(capture);
}

TEST_P(ReferenceCopyStats, AJobWithoutADocument)
{
    KMManageDBForJM db;
    std::string xml = "old";
    // Without a stored document, the display form returns 0 with the empty element. The get and
    // set calls, shown next, return 100 instead and leave their response field 1 unset.
    EXPECT_EQ(0, db.getRefCopyGUIXmlInfo(kReferenceCopyJob, xml, nullptr, 0));
    EXPECT_EQ(kEmptyDocument, xml);

    JobManager::GetRefCopySrcSubclientStatsReq get = getRequest(kReferenceCopyJob, 7, 70);
    JobManager::GetRefCopySrcSubclientStatsResp got;
    EXPECT_EQ(100, db.getRefCopySrcSubClientStats(get, got, nullptr, 0));
    EXPECT_FALSE(got.has(1));

    const JobManager::RefCopySourceSubClientStats entry = source(0, 7);
    JobManager::SetRefCopyScrSubclientStatsReq set = setRequest(kReferenceCopyJob, 70, &entry);
    JobManager::SetRefCopyScrSubclientStatsResp done;
    EXPECT_EQ(100, db.setRefCopySrcSubClientStats(set, done, nullptr, 0));
    EXPECT_FALSE(done.has(1));
}

TEST_P(ReferenceCopyStats, TheDisplayFormNamesEverySourceAndEmptiesItsJobLists)
{
    // Kind 0 entries are subclients and kind 1 entries are containers. Source 99 has no subclient
    // row, and container 8 has no container row.
    storeDocument(documentOf({source(0, 7), source(1, 4), source(0, 99), source(1, 6), source(1, 8)}).serialize());
    const std::string stored = storedDocument();
    KMManageDBForJM db;
    EvLogCapture capture;
    std::string xml;
    ASSERT_EQ(0, db.getRefCopyGUIXmlInfo(kReferenceCopyJob, xml, nullptr, 2));
    EXPECT_TRUE(logged(capture, "RefCopy xmlJobInfo[" + xml + "]")) << allLines(capture);
    // Building the display form reads the document but never writes it back.
    EXPECT_EQ(stored, storedDocument());  // shown, not written

    JobManager::RefCopyJobStats shown;
    ASSERT_EQ(WXMSG_OK, shown.unserialize(xml));
    // The carried Error in field 2 passes through the display form unchanged.
    EXPECT_EQ(*documentOf({}).findMessage(2), *shown.findMessage(2));
    const std::vector<WXMessageBase> entries = shown.getMessageList(1);
    ASSERT_EQ(5u, entries.size());
    struct Expected {
        const char* name;
        const char* backupSet;
        const char* client;
    } expected[] = {
        {"docs", "defaultBackupSet", "O'Brien's laptop"},  // a subclient
        {"box", "old backup set", "old client"},           // a container: only its name
        {"", "", ""},                                      // a subclient that does not load
        {"", "old backup set", "old client"},              // a container without a name
        {"", "old backup set", "old client"},              // a container that does not exist
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].name, entries[i].getString(9));
        EXPECT_EQ(expected[i].backupSet, entries[i].getString(10));
        EXPECT_EQ(expected[i].client, entries[i].getString(11));
        // The display form empties both job lists, but field 7 stays present as an empty list
        // rather than disappearing.
        EXPECT_TRUE(entries[i].has(7));
        EXPECT_EQ(0u, entries[i].messageListSize(7));
        EXPECT_EQ(0u, entries[i].messageListSize(8));
    }
}

TEST_P(ReferenceCopyStats, ADocumentThatDoesNotParseGivesTheMessageLayersCode)
{
    storeDocument("not a document's text");
    KMManageDBForJM db;
    EvLogCapture capture;
    std::string xml = "untouched";
    // When parsing fails, the message layer's code is returned. The text is logged with errorCode
    // [1], and xml keeps its previous value.
    EXPECT_EQ(WXMSG_ERR_MALFORMED, db.getRefCopyGUIXmlInfo(kReferenceCopyJob, xml, nullptr, 2));
    EXPECT_EQ("untouched", xml);
    EXPECT_TRUE(logged(capture, " Error. Failed to unserialize JobManager::RefCopyJobStats [not a document's text], "
                                "errorCode [1]"))
        << allLines(capture);

    JobManager::GetRefCopySrcSubclientStatsReq get = getRequest(kReferenceCopyJob, 7, 70);
    JobManager::GetRefCopySrcSubclientStatsResp got;
    EXPECT_EQ(WXMSG_ERR_MALFORMED, db.getRefCopySrcSubClientStats(get, got, nullptr, 2));
    const JobManager::RefCopySourceSubClientStats entry = source(0, 7);
    JobManager::SetRefCopyScrSubclientStatsReq set = setRequest(kReferenceCopyJob, 70, &entry);
    JobManager::SetRefCopyScrSubclientStatsResp done;
    EXPECT_EQ(WXMSG_ERR_MALFORMED, db.setRefCopySrcSubClientStats(set, done, nullptr, 2));
    // The failed set must not replace the unparsable text with anything.
    EXPECT_EQ("not a document's text", storedDocument());
}

TEST_P(ReferenceCopyStats, IncompleteRequestsAreRefused)
{
    storeDocument(documentOf({source(0, 7)}).serialize());
    KMManageDBForJM db;
    // Each row leaves out one of job, source app and reference app, and any one missing field gets
    // code 1.
    const long long cases[][3] = {{-1, 7, 70}, {kReferenceCopyJob, -1, 70}, {kReferenceCopyJob, 7, -1}};
    for (const auto& c : cases) {
        JobManager::GetRefCopySrcSubclientStatsReq request = getRequest(c[0], c[1], c[2]);
        JobManager::GetRefCopySrcSubclientStatsResp response;
        EvLogCapture capture;
        EXPECT_EQ(1, db.getRefCopySrcSubClientStats(request, response, nullptr, 2));
        EXPECT_TRUE(loggedPrefix(capture, " JobId/srcAppId/RefAppID is not set in the request "
                                          "GetRefCopySrcSubclientStatsReq["))
            << allLines(capture);
    }

    const JobManager::RefCopySourceSubClientStats entry = source(0, 7);
    const JobManager::RefCopySourceSubClientStats noSource = source(0, -1);
    struct SetCase {
        long long jobId, refAppId;
        const JobManager::RefCopySourceSubClientStats* entry;
    } setCases[] = {{-1, 70, &entry}, {kReferenceCopyJob, -1, &entry}, {kReferenceCopyJob, 70, nullptr}, {kReferenceCopyJob, 70, &noSource}};
    const std::string before = storedDocument();
    for (const SetCase& c : setCases) {
        JobManager::SetRefCopyScrSubclientStatsReq request = setRequest(c.jobId, c.refAppId, c.entry);
        JobManager::SetRefCopyScrSubclientStatsResp response;
        EvLogCapture capture;
        EXPECT_EQ(1, db.setRefCopySrcSubClientStats(request, response, nullptr, 2));
        EXPECT_TRUE(loggedPrefix(capture, " Input request is not valid[")) << allLines(capture);
        EXPECT_FALSE(response.has(1));
    }
    EXPECT_EQ(before, storedDocument());
}

TEST_P(ReferenceCopyStats, TheFirstEntryOfASourceIsReadAndReplaced)
{
    // Source id 7 appears twice, at index 1 as kind 0 and at index 2 as kind 1. Entry 9 comes
    // first so the match cannot simply be position 0.
    storeDocument(documentOf({source(0, 9, "nine"), source(0, 7, "first"), source(1, 7, "second")}).serialize());
    KMManageDBForJM db;

    JobManager::GetRefCopySrcSubclientStatsReq get = getRequest(kReferenceCopyJob, 7, 70);
    JobManager::GetRefCopySrcSubclientStatsResp got;
    EXPECT_EQ(0, db.getRefCopySrcSubClientStats(get, got, nullptr, 0));
    ASSERT_NE(nullptr, got.findMessage(1));
    EXPECT_EQ("first", got.findMessage(1)->getString(9));
    // Unlike the display form, the get call returns the entry as stored, with both jobs still in
    // field 7.
    EXPECT_EQ(2u, got.findMessage(1)->messageListSize(7));  // as stored

    // The replacement's quotes, angle brackets and ampersand must survive serialization. Its field
    // 3 checks that the whole message is stored, not selected fields.
    JobManager::RefCopySourceSubClientStats replacement = source(0, 7, "it's <new> & \"quoted\"");
    replacement.setInt64(3, 1234);
    JobManager::SetRefCopyScrSubclientStatsReq set = setRequest(kReferenceCopyJob, 70, &replacement);
    JobManager::SetRefCopyScrSubclientStatsResp done;
    EvLogCapture capture;
    EXPECT_EQ(0, db.setRefCopySrcSubClientStats(set, done, nullptr, 0));
    ASSERT_NE(nullptr, done.findMessage(1));
    // A successful replace reports field 1 of its result as 0.
    EXPECT_EQ(0, done.findMessage(1)->getInt64(1, -1));
    EXPECT_TRUE(logged(capture, "JobManager::RefCopyJobStats final xml[" + storedDocument() + "]")) << allLines(capture);

    JobManager::RefCopyJobStats stored;
    ASSERT_EQ(WXMSG_OK, stored.unserialize(storedDocument()));
    const std::vector<WXMessageBase> entries = stored.getMessageList(1);
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("nine", entries[0].getString(9));
    // Only the first entry with id 7 is replaced. The entry at index 2 and the carried Error are
    // kept as they were.
    EXPECT_EQ(replacement, entries[1]);
    EXPECT_EQ("second", entries[2].getString(9));
    EXPECT_EQ(*documentOf({}).findMessage(2), *stored.findMessage(2));
}

TEST_P(ReferenceCopyStats, ASourceNotInTheDocumentChangesNothing)
{
    storeDocument(documentOf({source(0, 7)}).serialize());
    const std::string before = storedDocument();
    KMManageDBForJM db;

    JobManager::GetRefCopySrcSubclientStatsReq get = getRequest(kReferenceCopyJob, 8, 70);
    JobManager::GetRefCopySrcSubclientStatsResp got;
    // The unrelated field 5 shows that the response is not cleared when no entry matches.
    got.setString(5, "kept");
    const JobManager::GetRefCopySrcSubclientStatsResp gotBefore = got;
    EXPECT_EQ(0, db.getRefCopySrcSubClientStats(get, got, nullptr, 2));
    EXPECT_EQ(gotBefore, got);

    const JobManager::RefCopySourceSubClientStats entry = source(0, 8);
    JobManager::SetRefCopyScrSubclientStatsReq set = setRequest(kReferenceCopyJob, 70, &entry);
    JobManager::SetRefCopyScrSubclientStatsResp done;
    // A source not found in the document still returns 0, but sets no result and writes nothing.
    EXPECT_EQ(0, db.setRefCopySrcSubClientStats(set, done, nullptr, 2));
    EXPECT_FALSE(done.has(1));
    EXPECT_EQ(before, storedDocument());
}

TEST_P(ReferenceCopyStats, TheRewriteBelongsToTheCallersTransaction)
{
    storeDocument(documentOf({source(0, 7, "before")}).serialize());
    const std::string before = storedDocument();
    const JobManager::RefCopySourceSubClientStats entry = source(0, 7, "after");
    {
        // The rewrite runs inside this transaction. The rollback below must undo it, which shows
        // the write goes through the caller's transaction rather than committing on its own.
        DBtran tran(false);
        ASSERT_EQ(0, tran.startTran());
        JobManager::SetRefCopyScrSubclientStatsReq set = setRequest(kReferenceCopyJob, 70, &entry);
        JobManager::SetRefCopyScrSubclientStatsResp done;
        EXPECT_EQ(0, KMManageDBForJM().setRefCopySrcSubClientStats(set, done, &tran, 2));
        EXPECT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ(before, storedDocument());

    // A failed write is the database's code.
    kmdb::injectFault(kmdb::FaultKind::Update, "JMReferenceCopyJobStats", DB_DEADLOCK);
    JobManager::SetRefCopyScrSubclientStatsReq set = setRequest(kReferenceCopyJob, 70, &entry);
    JobManager::SetRefCopyScrSubclientStatsResp done;
    EvLogCapture capture;
    EXPECT_EQ(DB_DEADLOCK, KMManageDBForJM().setRefCopySrcSubClientStats(set, done, nullptr, 2));
    EXPECT_FALSE(done.has(1));
    EXPECT_TRUE(loggedPrefix(capture, "Failed to update a database row in table [JMReferenceCopyJobStats], Error ["))
        << allLines(capture);
}
