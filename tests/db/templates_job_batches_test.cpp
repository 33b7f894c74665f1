// Job batches run against fixtures: row counts, restore history deleted
// through its join, a failure message copied with its parameters.
#include "JobBatchTemplates.h"

// ---- JMGetRowCount: any table or view, any condition ----

class TemplatesJobBatchesRowCount : public TemplatesJobBatches {
protected:
    void SetUp() override
    {
        TemplatesJobBatches::SetUp();
        // Columns are job, zorbit, operation type and state: jobs 1 to 4 sit in zorbit 2 and job 5
        // in zorbit 3, and job 3 is the only one in state 5.
        const int live[][4] = {{1, 2, 4, 1}, {2, 2, 33, 3}, {3, 2, 17, 5}, {4, 2, 0, 1}, {5, 3, 4, 1}};
        for (const auto& j : live)
            ASSERT_EQ(0, insertLiveJob(j[0], j[1], j[2], j[3]));
        // These statuses decide the complete case: options 2 and 4 point at jobs with status 2 or
        // 3 and drop out, which with the expected 2 leaves options 3 and 77 counted.
        exec("UPDATE JMJobStats SET status = 2 WHERE jobId = 2; UPDATE JMJobStats SET status = 3 WHERE jobId = 4");
        exec("INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId) VALUES (1, 2, 0), (2, 2, 0), (3, 2, 0), (5, 3, 0)");
        // The (1, 2) row appears twice on purpose: the JMJobWF case expects 2, so every matching
        // row is counted, duplicates included.
        exec("INSERT INTO JMJobWF (jobId, zorbitId) VALUES (1, 2), (1, 2), (5, 3)");
        exec("INSERT INTO ActiveStreams (jobId, zorbitId, status) VALUES (1, 2, 1), (1, 2, 0), (1, 3, 1)");
        // Only the first and fourth rows pass. The second has tempRefTime 0, the third flag 7, and
        // the last refJobId 2, which gives the expected 2.
        exec("INSERT INTO JMReferenceCopy (refAppId, refJobId, zorbitId, tempRefTime, flag) VALUES "
             "(3, 1, 2, 10, 4), (3, 1, 2, 0, 5), (3, 1, 2, 10, 7), (3, 1, 2, 10, 6), (3, 2, 2, 10, 4)");
        // Per-VM children of job 1 (option 53): 2 finished, 3 live and stopped,
        // 4 finished and live, 77 with no row at all.
        exec("INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeValue) VALUES "
             "(1, 2, 53, '2'), (1, 2, 53, '3'), (1, 2, 53, '4'), (1, 2, 53, '77'), (1, 2, 20, '3')");
    }
};
// Every test of the suite runs once for each value, 1 and 0, and is named by modeName.
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesJobBatchesRowCount, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesJobBatchesRowCount, CountsTheRowsOfTheCallersTablesAndViews)
{
    // The runs of tabs sit inside the condition text, and the count must come out the same as
    // without them.
    const std::string complete = std::string("jobId = 1 AND zorbitId = 2 AND attributeId = 53 ") + "\t\t\t\t\t\t" +
                                 "   AND NOT EXISTS(SELECT 1 FROM JMJobStats JS WHERE JS.jobId = attributeValue AND "
                                 "JS.status IN (2, 3))";
    const std::string stopped = std::string("jobId = 1 AND zorbitId = 2 AND attributeId = 53 ") + "\t\t\t\t\t\t\t\t" +
                                "AND EXISTS(SELECT 1 FROM JMJobInfo JI WHERE JI.jobId = attributeValue AND JI.state <> 5)";
    // Worked counts: state NOT IN (5,14,20) in zorbit 2 keeps jobs 1, 2 and 4. Adding opType NOT
    // IN (33,17) drops job 2 and leaves 2. RunningBackups gets 3 because jobs 1, 2 and 5 have
    // backup rows in state 1 or 3, while job 3 is in state 5. Stopped matches options 2 and 4,
    // since job 3 has state 5 and 77 has no JMJobInfo row.
    const struct {
        const char* table;
        std::string condition;
        int count;
    } cases[] = {
        {"JMJobInfo", "zorbitId = 2 AND opType <> 0", 3},
        {"JMJobInfo", "zorbitId = 2 AND state NOT IN (5,14,20)", 3},
        {"JMJobInfo", "zorbitId = 2 AND opType NOT IN (33,17) AND state NOT IN (5,14,20)", 2},
        {"JMJobInfo", "zorbitId = 2 AND opType NOT IN (33,17)", 2},
        {"JMJobInfo", "zorbitId = 9", 0},
        {"RunningBackups", "state IN(1,3)", 3},
        {"JMJobWF", "jobId = 1 AND zorbitId = 2", 2},
        {"ActiveStreams", "jobId = 1 AND zorbitId = 2 AND status = 1", 1},
        {"JMReferenceCopy", "refAppId=3 and refJobId =1 and zorbitId =2 and tempRefTime > 0 and flag IN (4,5,6)", 2},
        {"JMJobOptions", complete, 2},
        {"JMJobOptions", stopped, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " WHERE " + c.condition);
        // A fresh cursor is made for each case, outside any transaction.
        JMGetRowCount cursor(nullptr);
        cursor.setIsolationType(4);
        cursor.setValues(c.table, c.condition.c_str());
        std::string rows;
        // The rows of the read are joined as text, so a single number proves exactly one row came
        // back, the 0 for zorbit 9 included. A failed read shows the statement's error text.
        ASSERT_EQ(0, readRowsShown(cursor, [](const JMGetRowCount_t& r) { return std::to_string(r.rowCount); }, rows))
            << DBtable::getErrorStr(DB_STATEMENT);
        EXPECT_EQ(std::to_string(c.count), rows) << "one row, the count, also when nothing matches";
    }
}

TEST_P(TemplatesJobBatchesRowCount, AnUnknownTableIsADatabaseErrorNotACount)
{
    JMGetRowCount cursor(nullptr);
    cursor.setIsolationType(4);
    cursor.setValues("JMNoSuchTable", "1 = 1");
    // The result must be neither success nor the end of data, which keeps a missing table from
    // looking like zero matches.
    const int rc = getOneRow(&cursor, false, -1, 0);
    EXPECT_NE(0, rc);
    EXPECT_NE(DB_NO_DATA, rc);
}

// ---- JMDeleteJMJobStats: completed restores deleted through the join ----

class TemplatesJobBatchesRestoreHistory : public TemplatesJobBatches {
protected:
    void SetUp() override
    {
        TemplatesJobBatches::SetUp();
        // fill also runs again for each case of the first test, after the master table has been
        // emptied, and must rebuild the same six jobs.
        fill();
    }
    void fill()
    {
        // job, zorbit, backup set, agent type, source, destination, instance
        const int restores[][7] = {{1, 2, 5, 33, 7, 8, 4},  {2, 2, 6, 33, 9, 7, 4}, {3, 2, 6, 33, 7, 7, 1},
                                   {4, 2, 6, 29, 7, 9, 4},  {5, 3, 5, 33, 7, 7, 4}};
        for (const auto& r : restores) {
            ASSERT_EQ(0, insertJob(r[0], r[1]));
            JMRestoreStats t(nullptr);
            JMRestoreStats_t& row = *t.getDataPtr();
            row.jobId = r[0];
            row.zorbitId = r[1];
            row.bkpSetID = r[2];
            row.appType = r[3];
            row.srcClientId = r[4];
            row.destClientId = r[5];
            row.instanceID = r[6];
            ASSERT_EQ(0, t.rowInsert(true));
        }
        ASSERT_EQ(0, insertJob(6, 2)); // a job without a restore row
    }
    // Job ids come back ascending and joined by ';', so expected strings such as 2;3;4;5;6 compare
    // exactly.
    std::string masters() { return rows("SELECT jobId FROM JMJobStats ORDER BY jobId"); }
    std::string restores() { return rows("SELECT jobId FROM JMRestoreStats ORDER BY jobId"); }
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesJobBatchesRestoreHistory, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesJobBatchesRestoreHistory, DeletesTheMasterRowsOfTheMatchingRestoresAndAnswersZero)
{
    // Trace of the second case: jobs 1 and 2 are zorbit 2, type 33 and instance 4, with a 7 at
    // source or destination, while job 3 has instance 1 and survives. Dropping the instance test
    // adds job 3, and dropping the type test adds job 4, of type 29. Zorbit 0 matches nothing.
    const struct {
        const char* where;
        const char* masters;  // master rows left
        const char* restores; // restore rows left: they hang on their master row
    } cases[] = {
        {"JMJobStats.zorbitId = 2 AND bkpSetID = 5", "2;3;4;5;6", "2;3;4;5"},
        {"JMJobStats.zorbitId = 2 AND appType = 33 AND (srcClientID = 7 OR destClientID = 7) AND instanceID = 4",
         "3;4;5;6", "3;4;5"},
        {"JMJobStats.zorbitId = 2 AND appType = 33 AND (srcClientID = 7 OR destClientID = 7)", "4;5;6", "4;5"},
        {"JMJobStats.zorbitId = 2 AND (srcClientID = 7 OR destClientID = 7)", "5;6", "5"},
        {"JMJobStats.zorbitId = 3 AND bkpSetID = 5", "1;2;3;4;6", "1;2;3;4"},
        {"JMJobStats.zorbitId = 0 AND bkpSetID = 5", "1;2;3;4;5;6", "1;2;3;4;5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // Emptying the masters removes their restore rows too, as the expected lists show, so
        // every case starts from the same fixture.
        exec("DELETE FROM JMJobStats");
        fill();
        // A failed ASSERT inside fill only returns from fill, so this check stops the test before
        // a case runs on a partial fixture.
        if (HasFatalFailure())
            return;
        JMDeleteJMJobStats cursor(nullptr);
        cursor.setValues(c.where);
        // The field is seeded with -1 so that the 0 checked below can only have been written by
        // the batch's row.
        cursor.getDataPtr()->errorCode = -1;
        ASSERT_EQ(0, getOneRow(&cursor, false, -1, 0)) << DBtable::getErrorStr(DB_STATEMENT);
        EXPECT_EQ(0, cursor.getDataPtr()->errorCode) << "one row, 0, whatever was deleted";
        EXPECT_EQ(c.masters, masters());
        EXPECT_EQ(c.restores, restores());
    }
}

TEST_P(TemplatesJobBatchesRestoreHistory, TheDeleteIsPartOfTheCallersTransaction)
{
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        JMDeleteJMJobStats cursor(&tran);
        // Backup set 6 in zorbit 2 means jobs 2, 3 and 4; job 5 has set 5 and stays.
        cursor.setValues("JMJobStats.zorbitId = 2 AND bkpSetID = 6");
        ASSERT_EQ(0, getOneRow(&cursor, false, -1, 0)) << DBtable::getErrorStr(DB_STATEMENT);
        // All six masters remain after the rollback, which shows the delete ran inside the
        // caller's transaction.
        ASSERT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ("1;2;3;4;5;6", masters());
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    JMDeleteJMJobStats cursor(&tran);
    cursor.setValues("JMJobStats.zorbitId = 2 AND bkpSetID = 6");
    ASSERT_EQ(0, getOneRow(&cursor, false, -1, 0)) << DBtable::getErrorStr(DB_STATEMENT);
    ASSERT_EQ(0, tran.commitTran(false));
    EXPECT_EQ("1;5;6", masters());
    EXPECT_EQ("1;5", restores());
}

// ---- JMDuplicateMessageId: a message and its parameters copied ----

class TemplatesJobBatchesMessageCopy : public TemplatesJobBatches {
protected:
    void SetUp() override
    {
        TemplatesJobBatches::SetUp();
        // Job 5 in zorbit 2 is the job both messages name.
        ASSERT_EQ(0, insertJob(5, 2));
        m_withParams = insertMessage(700, 2);
        m_bare = insertMessage(701, 0);
        // insertMessage answers -1 on a failed insert, so positive ids prove both messages exist.
        ASSERT_GT(m_withParams, 0);
        ASSERT_GT(m_bare, 0);
        // 'it''s' is the SQL form of it's. With cl'ient, this makes the copy carry quotes in both
        // the message and its parameters.
        exec("INSERT INTO JMFailureReasonMsgParam (msgId, eventid, position, type, size, data) VALUES (" +
             std::to_string(m_withParams) + ", 318767770, 1, 11, 5, 'hello'), (" + std::to_string(m_withParams) +
             ", 0, 2, 3, 4, 'it''s')");
    }
    // Nearly every column gets a value of its own, so a column the copy drops or swaps shows up in
    // message(). The method answers the new id, or -1 on failure.
    static int insertMessage(int messageId, int paramNum)
    {
        JMFailureReasonMsg t(nullptr);
        JMFailureReasonMsg_t& r = *t.getDataPtr();
        r.messageId = messageId;
        r.paramNum = paramNum;
        r.errorType = 3;
        r.zorbitId = 2;
        r.jobId = 5;
        kmstrcpy(r.client, "cl'ient", sizeof r.client);
        kmstrcpy(r.subsystem, "JobManager", sizeof r.subsystem);
        r.copyId = 6;
        r.rcId = 7;
        r.reservationId = 8;
        r.flags = 9;
        r.guiAlertColorLevel = 10;
        r.clientVersion = 11;
        r.serverVersion = 16;
        r.Ovu = 13;
        r.opType = 14;
        r.phaseNumber = 15;
        r.customMessageId = 17;
        r.failureReasonTime = 1700000000;
        return t.rowInsert(true) == 0 ? r.id : -1;
    }
    // The copy's id as the batch's one row gives it, read as the caller reads it.
    static std::string copy(int id, DBtran* tran = nullptr)
    {
        JMDuplicateMessageId cursor(tran);
        cursor.setValues(id);
        // The field is preset to -1 so a field the batch never filled cannot pass as the 0 of a
        // missing message. A failed read returns error text, which then fails the numeric checks
        // with the reason visible.
        cursor.getDataPtr()->messageId = -1;
        const int rc = getOneRow(&cursor, false, -1, 0);
        return rc == 0 ? std::to_string(cursor.getDataPtr()->messageId)
                       : "error " + std::to_string(rc) + ": " + DBtable::getErrorStr(rc);
    }
    std::string message(const std::string& id)
    {
        return rows("SELECT messageId, paramNum, errorType, zorbitId, jobId, client, subsystem, copyId, rcId, "
                    "reservationId, flags, guiAlertColorLevel, clientVersion, serverVersion, Ovu, opType, phaseNumber, "
                    "customMessageId, failureReasonTime FROM JMFailureReasonMsg WHERE id = " + id);
    }
    // Parameters are ordered by position so that the original's list and the copy's list line up
    // row by row.
    std::string params(const std::string& id)
    {
        return rows("SELECT eventid, position, type, size, data FROM JMFailureReasonMsgParam WHERE msgId = " + id +
                    " ORDER BY position");
    }
    int m_withParams = 0;
    int m_bare = 0;
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesJobBatchesMessageCopy, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesJobBatchesMessageCopy, CopiesTheMessageWithItsParametersUnderANewId)
{
    // Both the message with parameters and the bare one are copied, and each copy must repeat
    // every column and parameter of its original.
    for (const int original : {m_withParams, m_bare}) {
        SCOPED_TRACE(original);
        const std::string id = copy(original);
        // m_bare was inserted last, so the test requires a copy's id to be above it.
        ASSERT_GT(std::atoi(id.c_str()), m_bare) << id;
        EXPECT_EQ(message(std::to_string(original)), message(id));
        EXPECT_EQ(params(std::to_string(original)), params(id));
    }
    EXPECT_EQ("318767770|1|11|5|hello;0|2|3|4|it's", params(std::to_string(m_withParams))) << "the original stays";
    // The count is the two originals plus one copy of each.
    EXPECT_EQ("4", rows("SELECT COUNT(*) FROM JMFailureReasonMsg"));
}

TEST_P(TemplatesJobBatchesMessageCopy, AMessageThatIsGoneYieldsZeroEvenAfterAnEarlierCopy)
{
    // 999 names no message, and the batch still answers one row, with id 0.
    EXPECT_EQ("0", copy(999));
    // As the list copy runs: one transaction, one copy after another.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // The copies run in one transaction, the way a list copy does. The missing id in between must
    // not report the id the first copy inserted on the same connection.
    const std::string first = copy(m_withParams, &tran);
    EXPECT_GT(std::atoi(first.c_str()), m_bare) << first;
    EXPECT_EQ("0", copy(999, &tran)) << "no id of an earlier insert on the connection";
    const std::string second = copy(m_bare, &tran);
    EXPECT_GT(std::atoi(second.c_str()), std::atoi(first.c_str())) << second;
    ASSERT_EQ(0, tran.commitTran(false));
    EXPECT_EQ("4", rows("SELECT COUNT(*) FROM JMFailureReasonMsg"));
    EXPECT_EQ(params(std::to_string(m_withParams)), params(first));
    // The bare message has no parameters, so its copy has none either.
    EXPECT_EQ("", params(second));
}

TEST_P(TemplatesJobBatchesMessageCopy, CopiesOnSeveralThreadsEachGetTheirOwnId)
{
    constexpr int threads = 4, perThread = 8;
    // Each thread pushes only into its own vector, and every check waits until after the joins, on
    // the main thread.
    std::vector<std::vector<std::string>> ids(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i)
                ids[t].push_back(copy(m_withParams));
        });
    for (std::thread& t : pool)
        t.join();
    std::set<std::string> distinct;
    const std::string original = params(std::to_string(m_withParams));
    for (const auto& list : ids)
        for (const std::string& id : list) {
            EXPECT_GT(std::atoi(id.c_str()), m_bare) << id;
            EXPECT_EQ(original, params(id)) << id;
            distinct.insert(id);
        }
    // 4 threads times 8 copies gives 32 copies, and all 32 ids must differ.
    EXPECT_EQ(static_cast<size_t>(threads * perThread), distinct.size());
}
