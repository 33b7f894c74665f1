// The row-count, restore-history, message-copy, dependency and schedule-time
// cursor batches, run as their families declare them on the installed schema.
#include "support/DbFixture.h"
#include "LayerHelpers.h"

#include "Db/Cursor/JMDeleteJMJobStats.h"
#include "Db/Cursor/JMDuplicateMessageId.h"
#include "Db/Cursor/JMGetScheduleTimeToLocalTime.h"
#include "Db/Cursor/addJMDependencyTrigger.h"
#include "Db/Cursor/cleanupJMDependencies.h"
#include "Db/Cursor/isJMDependencyExists.h"
#include "Db/Tbl/JMDependencyTable.h"
#include "Db/Tbl/JMDependencyTriggerTable.h"
#include "Db/Tbl/JMFailureReasonMsg.h"
#include "Db/Tbl/JMJobInfo.h"
#include "Db/Tbl/JMRestoreStats.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every row of a cursor, shown as text and joined by ";"; the code of the
// read (0 when it reached the end).
template <class C, class F> int readRows(C& c, F show, std::string& rows)
{
    // The string is cleared first, so it never keeps rows from an earlier call.
    rows.clear();
    int state = 0, rc;
    // state carries the cursor's position from one call to the next. The loop stops at the first
    // nonzero code, which is DB_NO_DATA at a normal end.
    while ((rc = getNextRow(&c, &state, -1, 0)) == 0)
        rows += (rows.empty() ? "" : ";") + show(*c.getDataPtr());
    // The cursor is always closed, even after a read error.
    const int closed = c.closeCursor();
    // A normal end answers the close's own code, and any other stop answers the read error. An
    // empty result, for example, gives rows as an empty string and the close code.
    return rc == DB_NO_DATA ? closed : rc;
}

// The master row is written through insertJob first, then the JMJobInfo row. The first nonzero
// code is returned, and on a failure the second insert is skipped.
int insertLiveJob(int jobId, int zorbitId, int opType = 4, int state = 1)
{
    int rc = insertJob(jobId, zorbitId);
    if (rc != 0)
        return rc;
    JMJobInfo t(nullptr);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->zorbitId = zorbitId;
    t.getDataPtr()->opType = opType;
    t.getDataPtr()->state = state;
    return t.rowInsert(true);
}

// Text fields are copied bounded by their buffer sizes. The function answers the new row's id, or
// -1 if the insert fails.
int insertTrigger(int jobId, int code, const char* desc, int isVolatile, int clientId, const char* clientName)
{
    JMDependencyTriggerTable t(nullptr);
    JMDependencyTriggerTable_t& r = *t.getDataPtr();
    r.jobId = jobId;
    r.triggerCode = code;
    kmstrcpy(r.triggerDesc, desc, sizeof r.triggerDesc);
    r.isVolatile = isVolatile;
    r.clientId = clientId;
    kmstrcpy(r.clientName, clientName, sizeof r.clientName);
    return t.rowInsert(true) == 0 ? r.id : -1;
}

// Adds one wait of jobId on the trigger with the given dirty flag, and answers rowInsert's code.
int insertWait(int jobId, int triggerId, int dirty)
{
    JMDependencyTable t(nullptr);
    t.getDataPtr()->jobId = jobId;
    t.getDataPtr()->triggerId = triggerId;
    t.getDataPtr()->dirtyFlag = dirty;
    return t.rowInsert(true);
}

} // namespace

// Reads what the batches wrote on a connection of its own, in SQLite's SQL.
class TemplatesP0103 : public DbModeTest {
protected:
    // Reads on a separate read-only connection, so it sees only what other connections have
    // committed. The transaction test relies on this.
    std::string rows(const std::string& sql)
    {
        sqlite3* db = nullptr;
        std::string out;
        if (sqlite3_open_v2((m_folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            // A failed open can still leave a handle behind, and that handle must be closed.
            sqlite3_close(db);
            return "cannot open";
        }
        // Waits up to 5 seconds on a lock held by another connection instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        // A failed prepare skips the loop with rc holding the error. Each row resets rc to
        // SQLITE_OK so that the condition can step again.
        while (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            rc = SQLITE_OK;
            out += out.empty() ? "" : ";";
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const unsigned char* v = sqlite3_column_text(stmt, i);
                // Columns are joined by '|' and rows by ';', with NULL shown as the word NULL:
                // rows (1, a) and (2, NULL) give 1|a;2|NULL.
                out += (i ? "|" : "") + std::string(v ? reinterpret_cast<const char*>(v) : "NULL");
            }
        }
        // Anything but SQLITE_DONE, from either prepare or step, replaces the output with the
        // error message.
        if (rc != SQLITE_DONE)
            out = std::string("error: ") + sqlite3_errmsg(db);
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }
};

// ---- JMGetRowCount: any table or view, any condition ----

class TemplatesP0103RowCount : public TemplatesP0103 {
protected:
    void SetUp() override
    {
        TemplatesP0103::SetUp();
        // Job, zorbit, operation type and state: jobs 1 to 4 are in zorbit 2 and job 5 in zorbit
        // 3, and only job 3 is in state 5.
        const int live[][4] = {{1, 2, 4, 1}, {2, 2, 33, 3}, {3, 2, 17, 5}, {4, 2, 0, 1}, {5, 3, 4, 1}};
        for (const auto& j : live)
            ASSERT_EQ(0, insertLiveJob(j[0], j[1], j[2], j[3]));
        // Options 2 and 4 point at these jobs with status 2 or 3 and fall out of the complete
        // count, which leaves options 3 and 77.
        exec("UPDATE JMJobStats SET status = 2 WHERE jobId = 2; UPDATE JMJobStats SET status = 3 WHERE jobId = 4");
        exec("INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId) VALUES (1, 2, 0), (2, 2, 0), (3, 2, 0), (5, 3, 0)");
        // The identical pair of rows for job 1, zorbit 2 is counted as 2.
        exec("INSERT INTO JMJobWF (jobId, zorbitId) VALUES (1, 2), (1, 2), (5, 3)");
        exec("INSERT INTO ActiveStreams (jobId, zorbitId, status) VALUES (1, 2, 1), (1, 2, 0), (1, 3, 1)");
        // Rows 2, 3 and 5 fail on tempRefTime, flag and refJobId in turn, so two rows match.
        exec("INSERT INTO JMReferenceCopy (refAppId, refJobId, zorbitId, tempRefTime, flag) VALUES "
             "(3, 1, 2, 10, 4), (3, 1, 2, 0, 5), (3, 1, 2, 10, 7), (3, 1, 2, 10, 6), (3, 2, 2, 10, 4)");
        // Per-VM children of job 1 (option 53): 2 finished, 3 live and stopped,
        // 4 finished and live, 77 with no row at all.
        exec("INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeValue) VALUES "
             "(1, 2, 53, '2'), (1, 2, 53, '3'), (1, 2, 53, '4'), (1, 2, 53, '77'), (1, 2, 20, '3')");
    }
};
// Each test runs for mode 1 and for mode 0.
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesP0103RowCount, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesP0103RowCount, CountsTheRowsOfTheCallersTablesAndViews)
{
    // The tab run inside the condition must not change the count.
    const std::string complete = std::string("jobId = 1 AND zorbitId = 2 AND attributeId = 53 ") + "\t\t\t\t\t\t" +
                                 "   AND NOT EXISTS(SELECT 1 FROM JMJobStats JS WHERE JS.jobId = attributeValue AND "
                                 "JS.status IN (2, 3))";
    const std::string stopped = std::string("jobId = 1 AND zorbitId = 2 AND attributeId = 53 ") + "\t\t\t\t\t\t\t\t" +
                                "AND EXISTS(SELECT 1 FROM JMJobInfo JI WHERE JI.jobId = attributeValue AND JI.state <> 5)";
    // More traces: opType NOT IN (33,17) keeps jobs 1 and 4 of zorbit 2. Stopped counts options 2
    // and 4, since job 3 is in state 5 and 77 has no JMJobInfo row.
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
        JMGetRowCount cursor(nullptr);
        cursor.setIsolationType(4);
        cursor.setValues(c.table, c.condition.c_str());
        std::string rows;
        // Exactly one row, the count, is expected, even for zorbit 9. A failed read shows the
        // statement's error text.
        ASSERT_EQ(0, readRows(cursor, [](const JMGetRowCount_t& r) { return std::to_string(r.rowCount); }, rows))
            << DBtable::getErrorStr(DB_STATEMENT);
        EXPECT_EQ(std::to_string(c.count), rows) << "one row, the count, also when nothing matches";
    }
}

TEST_P(TemplatesP0103RowCount, AnUnknownTableIsADatabaseErrorNotACount)
{
    JMGetRowCount cursor(nullptr);
    cursor.setIsolationType(4);
    cursor.setValues("JMNoSuchTable", "1 = 1");
    // The result must be neither a row nor the end of data, so a missing table cannot pass for
    // zero matches.
    const int rc = getOneRow(&cursor, false, -1, 0);
    EXPECT_NE(0, rc);
    EXPECT_NE(DB_NO_DATA, rc);
}

// ---- JMDeleteJMJobStats: completed restores deleted through the join ----

class TemplatesP0103RestoreHistory : public TemplatesP0103 {
protected:
    void SetUp() override
    {
        TemplatesP0103::SetUp();
        fill();
    }
    void fill()
    {
        // job, zorbit, backup set, agent type, source, destination, instance
        const int restores[][7] = {{1, 2, 5, 33, 7, 8, 4},  {2, 2, 6, 33, 9, 7, 4}, {3, 2, 6, 33, 7, 7, 1},
                                   {4, 2, 6, 29, 7, 9, 4},  {5, 3, 5, 33, 7, 7, 4}};
        for (const auto& r : restores) {
            // The master row is written first and the restore row after it, both for the same job
            // and zorbit.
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
    std::string masters() { return rows("SELECT jobId FROM JMJobStats ORDER BY jobId"); }
    std::string restores() { return rows("SELECT jobId FROM JMRestoreStats ORDER BY jobId"); }
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesP0103RestoreHistory, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesP0103RestoreHistory, DeletesTheMasterRowsOfTheMatchingRestoresAndAnswersZero)
{
    // Trace: zorbit 2 with set 5 is job 1 only. Type 33, instance 4 and a 7 at either end match
    // jobs 1 and 2. Without the instance test job 3 joins, and without the type test job 4 (type
    // 29) joins too. Job 6 has no restore row and is never deleted.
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
        // Emptying the masters clears their restore rows too, and fill rebuilds the same six jobs
        // for each case.
        exec("DELETE FROM JMJobStats");
        fill();
        // A failed ASSERT in fill only returns from fill, so the test stops here before it runs on
        // a partial fixture.
        if (HasFatalFailure())
            return;
        JMDeleteJMJobStats cursor(nullptr);
        cursor.setValues(c.where);
        // The field is set to -1 first, so the 0 checked afterwards can only have come from the
        // batch's row.
        cursor.getDataPtr()->errorCode = -1;
        ASSERT_EQ(0, getOneRow(&cursor, false, -1, 0)) << DBtable::getErrorStr(DB_STATEMENT);
        EXPECT_EQ(0, cursor.getDataPtr()->errorCode) << "one row, 0, whatever was deleted";
        EXPECT_EQ(c.masters, masters());
        EXPECT_EQ(c.restores, restores());
    }
}

TEST_P(TemplatesP0103RestoreHistory, TheDeleteIsPartOfTheCallersTransaction)
{
    {
        // This scope ensures the first transaction and its cursor are gone before the masters are
        // read.
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        JMDeleteJMJobStats cursor(&tran);
        cursor.setValues("JMJobStats.zorbitId = 2 AND bkpSetID = 6");
        ASSERT_EQ(0, getOneRow(&cursor, false, -1, 0)) << DBtable::getErrorStr(DB_STATEMENT);
        ASSERT_EQ(0, tran.rollbackTran());
    }
    // rows reads on its own connection, so seeing all six jobs shows that the rolled-back delete
    // never took effect.
    EXPECT_EQ("1;2;3;4;5;6", masters());
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    JMDeleteJMJobStats cursor(&tran);
    cursor.setValues("JMJobStats.zorbitId = 2 AND bkpSetID = 6");
    ASSERT_EQ(0, getOneRow(&cursor, false, -1, 0)) << DBtable::getErrorStr(DB_STATEMENT);
    ASSERT_EQ(0, tran.commitTran(false));
    // Set 6 in zorbit 2 is jobs 2, 3 and 4, and their restore rows go with them.
    EXPECT_EQ("1;5;6", masters());
    EXPECT_EQ("1;5", restores());
}

// ---- JMDuplicateMessageId: a message and its parameters copied ----

class TemplatesP0103MessageCopy : public TemplatesP0103 {
protected:
    void SetUp() override
    {
        TemplatesP0103::SetUp();
        ASSERT_EQ(0, insertJob(5, 2));
        m_withParams = insertMessage(700, 2);
        m_bare = insertMessage(701, 0);
        ASSERT_GT(m_withParams, 0);
        ASSERT_GT(m_bare, 0);
        // 'it''s' is the SQL form of it's, so the parameter data carries a quote just as the
        // client name cl'ient does.
        exec("INSERT INTO JMFailureReasonMsgParam (msgId, eventid, position, type, size, data) VALUES (" +
             std::to_string(m_withParams) + ", 318767770, 1, 11, 5, 'hello'), (" + std::to_string(m_withParams) +
             ", 0, 2, 3, 4, 'it''s')");
    }
    // Nearly every column gets a value of its own, so message() exposes any column the copy drops
    // or mixes up. The function answers the new id, or -1.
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
        // tran is either null, as in most tests, or the caller's open transaction, which the copy
        // then joins.
        JMDuplicateMessageId cursor(tran);
        cursor.setValues(id);
        // Preset to -1 so that a row that never filled the field is not mistaken for the 0 of a
        // missing message.
        cursor.getDataPtr()->messageId = -1;
        const int rc = getOneRow(&cursor, false, -1, 0);
        // Errors come back as text, which fails the numeric checks with the reason shown.
        return rc == 0 ? std::to_string(cursor.getDataPtr()->messageId)
                       : "error " + std::to_string(rc) + ": " + DBtable::getErrorStr(rc);
    }
    std::string message(const std::string& id)
    {
        // Every copied column except the id is listed, so two rows compare equal only if the copy
        // repeated them all.
        return rows("SELECT messageId, paramNum, errorType, zorbitId, jobId, client, subsystem, copyId, rcId, "
                    "reservationId, flags, guiAlertColorLevel, clientVersion, serverVersion, Ovu, opType, phaseNumber, "
                    "customMessageId, failureReasonTime FROM JMFailureReasonMsg WHERE id = " + id);
    }
    std::string params(const std::string& id)
    {
        // Ordered by position so that the original's parameters and the copy's line up.
        return rows("SELECT eventid, position, type, size, data FROM JMFailureReasonMsgParam WHERE msgId = " + id +
                    " ORDER BY position");
    }
    int m_withParams = 0;
    int m_bare = 0;
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesP0103MessageCopy, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesP0103MessageCopy, CopiesTheMessageWithItsParametersUnderANewId)
{
    // The first copy's id must already exceed m_bare, the newest original.
    for (const int original : {m_withParams, m_bare}) {
        SCOPED_TRACE(original);
        const std::string id = copy(original);
        ASSERT_GT(std::atoi(id.c_str()), m_bare) << id;
        EXPECT_EQ(message(std::to_string(original)), message(id));
        EXPECT_EQ(params(std::to_string(original)), params(id));
    }
    EXPECT_EQ("318767770|1|11|5|hello;0|2|3|4|it's", params(std::to_string(m_withParams))) << "the original stays";
    // The count is the originals 700 and 701 plus one copy of each.
    EXPECT_EQ("4", rows("SELECT COUNT(*) FROM JMFailureReasonMsg"));
}

TEST_P(TemplatesP0103MessageCopy, AMessageThatIsGoneYieldsZeroEvenAfterAnEarlierCopy)
{
    // An id with no message yields one row holding 0, not an error and not an empty result.
    EXPECT_EQ("0", copy(999));
    // As the list copy runs: one transaction, one copy after another.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // One transaction, as a list copy runs: a real copy, then a missing id, then another copy.
    const std::string first = copy(m_withParams, &tran);
    EXPECT_GT(std::atoi(first.c_str()), m_bare) << first;
    EXPECT_EQ("0", copy(999, &tran)) << "no id of an earlier insert on the connection";
    const std::string second = copy(m_bare, &tran);
    // The second copy must be a newer row than the first.
    EXPECT_GT(std::atoi(second.c_str()), std::atoi(first.c_str())) << second;
    ASSERT_EQ(0, tran.commitTran(false));
    EXPECT_EQ("4", rows("SELECT COUNT(*) FROM JMFailureReasonMsg"));
    EXPECT_EQ(params(std::to_string(m_withParams)), params(first));
    // m_bare has no parameters, so its copy has none.
    EXPECT_EQ("", params(second));
}

TEST_P(TemplatesP0103MessageCopy, CopiesOnSeveralThreadsEachGetTheirOwnId)
{
    constexpr int threads = 4, perThread = 8;
    // Each thread writes only its own vector, and every check runs on the main thread after the
    // joins.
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
    // 4 threads times 8 copies: all 32 ids must differ.
    EXPECT_EQ(static_cast<size_t>(threads * perThread), distinct.size());
}

// ---- Dependency triggers: add, start-up clean-up, a job's waits ----

class TemplatesP0103Dependencies : public TemplatesP0103 {
protected:
    void SetUp() override
    {
        TemplatesP0103::SetUp();
        // Jobs 50 and 53 are live in zorbit 2 and job 51 only in zorbit 3; jobs 52 and 54 have no
        // live row at all.
        ASSERT_EQ(0, insertLiveJob(50, 2));
        ASSERT_EQ(0, insertLiveJob(53, 2));
        ASSERT_EQ(0, insertLiveJob(51, 3)); // live in another zorbit only
    }
    // Answers the triggerId rows joined by ';', a single id when the batch works, or the error
    // code and text.
    static std::string addTrigger(int verify, int code, int duplicate, int isVolatile, const char* desc, int jobId,
                                  int clientId, const char* clientName)
    {
        AddJMDependencyTrigger cursor(nullptr);
        cursor.setValues(verify, code, duplicate, isVolatile, desc, jobId, clientId, clientName);
        std::string out;
        const int rc = readRows(cursor, [](const AddJMDependencyTrigger_t& r) { return std::to_string(r.triggerId); }, out);
        return rc == 0 ? out : "error " + std::to_string(rc) + ": " + DBtable::getErrorStr(rc);
    }
    std::string trigger(const std::string& id)
    {
        // RTRIM drops trailing blanks from the stored texts before they are compared with what was
        // passed.
        return rows("SELECT jobId, triggerCode, RTRIM(triggerDesc), isVolatile, clientId, RTRIM(clientName) "
                    "FROM JMDependencyTriggerTable WHERE id = " + id);
    }
    // Triggers by description; waits with their trigger's description.
    std::string triggers() { return rows("SELECT triggerDesc FROM JMDependencyTriggerTable ORDER BY id"); }
    // LEFT JOIN, so a wait whose trigger was deleted still shows up, as gone.
    std::string waits()
    {
        return rows("SELECT w.jobId, IFNULL(t.triggerDesc, 'gone'), w.dirtyFlag FROM JMDependencyTable w LEFT JOIN "
                    "JMDependencyTriggerTable t ON t.id = w.triggerId ORDER BY w.jobId, t.triggerDesc");
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesP0103Dependencies, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesP0103Dependencies, AddFindsOrCreatesTheTriggerOrYieldsZero)
{
    // Reuse8 and ReuseClient expect the ids of the two seeded triggers, Create expects a new row,
    // and Zero expects the answer 0.
    enum Expect { Reuse8, ReuseClient, Create, Zero };
    // Matching ignores the description: 'other' reuses job 50's code-8 trigger, and 'Waiting'
    // reuses client 7's code-32 trigger. duplicate = 1 creates a trigger even when one matches.
    // With verify = 1 the job must be live in zorbit 2, and this is checked before any reuse, so
    // job 54 gets 0 despite its stale trigger. verify = 0 skips that test.
    const struct {
        const char* name;
        int verify, code, duplicate, isVolatile;
        const char* desc;
        int jobId, clientId;
        const char* clientName;
        Expect expect;
    } cases[] = {
        {"live job, a code it has no trigger of", 1, 64, 0, 0, "d64", 50, 0, "", Create},
        {"same job, client and code: reused", 1, 8, 0, 0, "other", 50, 0, "", Reuse8},
        {"a duplicate asked for", 1, 8, 1, 0, "dup", 50, 0, "", Create},
        {"same job and code, another client", 1, 8, 0, 0, "c3", 50, 3, "host3", Create},
        {"job live in another zorbit only", 1, 8, 0, 0, "z3", 51, 0, "", Zero},
        {"job with no live row", 1, 128, 0, 0, "none", 52, 0, "", Zero},
        {"an existing trigger still needs the job test", 1, 8, 0, 0, "gone", 54, 0, "", Zero},
        {"no job test", 0, 1, 0, 0, "free", 52, 0, "", Create},
        {"client trigger: reused", 0, 32, 0, 0, "Waiting", 0, 7, "host7", ReuseClient},
        {"client trigger of another client", 0, 32, 0, 0, "Waiting for client host8 to come online", 0, 8, "host8",
         Create},
        {"volatile, quotes in the texts", 0, 4, 1, 1, "wait for 'x'", 0, 0, "o'neil", Create},
        {"statement marks inside the texts", 0, 4, 1, 0, "50% -- /* @jobID */ ; ' SELECT 9 '", 0, 0, "n\\'; --", Create},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same three triggers: job 50 with code 8, client 7 with code
        // 32, and job 54 with code 8.
        exec("DELETE FROM JMDependencyTriggerTable");
        const int existing8 = insertTrigger(50, 8, "old", 0, 0, "");
        const int existingClient = insertTrigger(0, 32, "Waiting for client host7 to come online", 0, 7, "host7");
        // The stale trigger takes the id after existingClient, which is why a new trigger's id
        // must exceed existingClient + 1.
        ASSERT_GT(insertTrigger(54, 8, "stale", 0, 0, ""), 0);
        const std::string id =
            addTrigger(c.verify, c.code, c.duplicate, c.isVolatile, c.desc, c.jobId, c.clientId, c.clientName);
        switch (c.expect) {
        case Reuse8: EXPECT_EQ(std::to_string(existing8), id); break;
        case ReuseClient: EXPECT_EQ(std::to_string(existingClient), id); break;
        case Zero: EXPECT_EQ("0", id); break;
        case Create: {
            EXPECT_GT(std::atoi(id.c_str()), existingClient + 1) << id;
            // Quotes, comment marks and semicolons must come back exactly as they were passed;
            // RTRIM removes only trailing blanks.
            EXPECT_EQ(std::to_string(c.jobId) + "|" + std::to_string(c.code) + "|" + c.desc + "|" +
                          std::to_string(c.isVolatile) + "|" + std::to_string(c.clientId) + "|" + c.clientName,
                      trigger(id));
            break;
        }
        }
        // Three seeded rows stay, and only a creation adds a fourth.
        EXPECT_EQ(c.expect == Create ? "4" : "3", rows("SELECT COUNT(*) FROM JMDependencyTriggerTable"));
    }
}

TEST_P(TemplatesP0103Dependencies, WaitsAddedAtOnceOnOneJobShareOneTrigger)
{
    constexpr int threads = 4;
    std::vector<std::string> ids(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] { ids[t] = addTrigger(1, 8, 0, 0, "shared", 50, 0, ""); });
    for (std::thread& t : pool)
        t.join();
    ASSERT_GT(std::atoi(ids[0].c_str()), 0) << ids[0];
    for (const std::string& id : ids)
        EXPECT_EQ(ids[0], id);
    // All four threads must get one shared id, and the table must hold a single trigger.
    EXPECT_EQ("1", rows("SELECT COUNT(*) FROM JMDependencyTriggerTable"));
}

TEST_P(TemplatesP0103Dependencies, AddCutsTheDescriptionAndTheClientName)
{
    // 1030 and 300 characters are over the 1024 and 255 the stored fields keep.
    const std::string desc(1030, 'd'), name(300, 'n');
    // With verify 0 and duplicate 1 the call creates a new row, so the cut is seen on that row.
    const std::string id = addTrigger(0, 4, 1, 0, desc.c_str(), 0, 9, name.c_str());
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    EXPECT_EQ(std::string(1024, 'd') + "|" + std::string(255, 'n'),
              rows("SELECT RTRIM(triggerDesc), RTRIM(clientName) FROM JMDependencyTriggerTable WHERE id = " + id));
}

TEST_P(TemplatesP0103Dependencies, CleanupDropsStaleTriggersAndWaitsAndMarksTheRestDirty)
{
    // With codes '8': A goes because it is volatile, and C and D go as code-8 triggers whose jobs
    // are not live in zorbit 2. E stays because code 1 is not listed. Codes '1' instead drops E
    // and keeps C and D. Waits on dropped triggers go, as do the waits of jobs 54 and 51, and
    // every wait left is marked dirty.
    const struct {
        const char* codes;
        const char* triggers;
        const char* waits;
    } cases[] = {
        {"8", "B;E;F", "50|B|1;50|E|1;53|F|1"},
        {"1", "B;C;D;F", "50|B|1;50|C|1;53|D|1;53|F|1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codes);
        // Both tables are emptied so that each case builds the same triggers and waits.
        exec("DELETE FROM JMDependencyTriggerTable; DELETE FROM JMDependencyTable");
        // A volatile; B awaits a live job; C a job with no live row; D a job
        // live in another zorbit only; E code 1 on a job with no live row; F a client.
        const int a = insertTrigger(50, 4, "A", 1, 0, "");
        const int b = insertTrigger(53, 8, "B", 0, 0, "");
        const int cc = insertTrigger(52, 8, "C", 0, 0, "");
        const int d = insertTrigger(51, 8, "D", 0, 0, "");
        const int e = insertTrigger(52, 1, "E", 0, 0, "");
        const int f = insertTrigger(0, 32, "F", 0, 7, "host7");
        // Jobs 54 and 51 wait without a live row in zorbit 2.
        const int waitRows[][2] = {{50, a}, {50, b}, {50, cc}, {53, d}, {50, e}, {53, f}, {54, b}, {51, f}};
        // Every wait starts clean with dirty 0, so each 1 in the expected waits was written by the
        // cleanup.
        for (const auto& w : waitRows)
            ASSERT_EQ(0, insertWait(w[0], w[1], 0));
        // The codes are passed as text, the list whose triggers need their awaited job to be live.
        CleanupJMDependencies cursor(nullptr);
        cursor.setValues(c.codes);
        std::string out;
        ASSERT_EQ(0, readRows(cursor, [](const CleanupJMDependencies_t& r) { return std::to_string(r.errorCode); }, out))
            << DBtable::getErrorStr(DB_STATEMENT);
        // The batch answers a single row with error code 0.
        EXPECT_EQ("0", out);
        EXPECT_EQ(c.triggers, triggers());
        EXPECT_EQ(c.waits, waits());
    }
}

TEST_P(TemplatesP0103Dependencies, CleanupOnEmptyTablesAnswersZero)
{
    CleanupJMDependencies cursor(nullptr);
    cursor.setValues("8");
    // Set to -1 first, so the 0 checked below must come from the row the batch returns even with
    // nothing to clean.
    cursor.getDataPtr()->errorCode = -1;
    ASSERT_EQ(0, getOneRow(&cursor, false, -1, 0)) << DBtable::getErrorStr(DB_STATEMENT);
    EXPECT_EQ(0, cursor.getDataPtr()->errorCode);
}

TEST_P(TemplatesP0103Dependencies, ExistsListsEachDistinctWaitOfTheJobByTriggerCode)
{
    // P has an empty description and Q one with trailing blanks; the expected Q row shows wait 13
    // trimmed.
    const int p = insertTrigger(12, 8, "", 0, 0, "");
    const int q = insertTrigger(13, 8, "wait 13   ", 0, 0, "");
    const int r = insertTrigger(0, 32, "Waiting for client host7 to come online", 0, 7, "host7");
    const int s = insertTrigger(0, 4, "cond", 1, 0, "");
    const int u = insertTrigger(14, 8, "other job", 0, 0, "");
    // Two rows of one wait collapse; the same trigger clean and dirty does not.
    const int waitRows[][3] = {{10, p, 1}, {10, q, 1}, {10, q, 1}, {10, r, 0}, {10, s, 1}, {10, s, 0}, {99, u, 1}};
    for (const auto& w : waitRows)
        ASSERT_EQ(0, insertWait(w[0], w[1], w[2]));
    // The fields are waiting job, awaited job, dirty flag, code, description, volatile, client id
    // and client name. S appears twice, once for each dirty value, while Q's duplicate rows
    // collapse into one.
    const std::string P = "10|12|1|8||0|0|", Q = "10|13|1|8|wait 13|0|0|",
                      R = "10|0|0|32|Waiting for client host7 to come online|0|7|host7", S0 = "10|0|0|4|cond|1|0|",
                      S1 = "10|0|1|4|cond|1|0|";
    // Code 0 lists every wait of job 10, and a nonzero code lists only waits with that code. Code
    // 64 and job 11 find nothing, and job 99's wait never shows up.
    const struct {
        int code, jobId;
        std::vector<std::string> rows; // in trigger-code order; any order within a code
    } cases[] = {
        {0, 10, {S0, S1, P, Q, R}}, {8, 10, {P, Q}}, {32, 10, {R}}, {4, 10, {S0, S1}}, {64, 10, {}}, {0, 11, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code) + ", job " + std::to_string(c.jobId));
        IsJMDependencyExists cursor(nullptr);
        cursor.setValues(c.code, c.jobId);
        std::vector<std::string> got;
        std::vector<int> codes;
        int state = 0, rc;
        // Each row is rendered with all eight fields, and its code is kept apart for the order
        // check.
        while ((rc = getNextRow(&cursor, &state, -1, 0)) == 0) {
            const IsJMDependencyExists_t& w = *cursor.getDataPtr();
            codes.push_back(w.triggerCode);
            got.push_back(std::to_string(w.dependantJobId) + "|" + std::to_string(w.dependsOnJobId) + "|" +
                          std::to_string(w.dirtyFlag) + "|" + std::to_string(w.triggerCode) + "|" + w.triggerDesc +
                          "|" + std::to_string(w.isVolatile) + "|" + std::to_string(w.clientId) + "|" + w.clientName);
        }
        // The loop must end at DB_NO_DATA, not on a read error.
        EXPECT_EQ(DB_NO_DATA, rc) << DBtable::getErrorStr(rc);
        cursor.closeCursor();
        // Codes must not decrease. Within a code any order is allowed, so both lists are sorted
        // before they are compared.
        EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
        std::vector<std::string> want = c.rows;
        std::sort(want.begin(), want.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(want, got);
    }
}

// ---- JMGetScheduleTimeToLocalTime: a client's local time to UTC seconds ----

class TemplatesP0103ScheduleTime : public TemplatesP0103 {};
INSTANTIATE_TEST_SUITE_P(Modes, TemplatesP0103ScheduleTime, ::testing::Values(1, 0), modeName);

TEST_P(TemplatesP0103ScheduleTime, ConvertsWithTheClientsOffset)
{
    // Offsets are in minutes, and client 9 has no row.
    exec("INSERT INTO APP_ClientTimeZone (clientId, utcOffsetMinutes) VALUES (2, 120), (5, -300), (6, 330)");
    // UTC is local minus the offset times 60. Client 2: 1700000000 - 7200 = 1699992800. Client 5:
    // 1700000000 + 18000. Client 6: 1700000000 - 19800 = 1699980200. Client 9 is unchanged. Local
    // 0 on client 2 gives -7200, so negative results are kept.
    const struct {
        int local, clientId;
        long long utc;
    } cases[] = {
        {1700000000, 2, 1699992800}, {1700000000, 5, 1700018000}, {1700000000, 6, 1699980200},
        {1700000000, 9, 1700000000}, {1709251198, 2, 1709243998}, {0, 5, 18000},
        {0, 2, -7200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.local) + " on client " + std::to_string(c.clientId));
        JMGetScheduleTimeToLocalTime cursor(nullptr);
        cursor.setValues(c.local, c.clientId);
        std::string out;
        // The batch returns one row holding the UTC seconds.
        ASSERT_EQ(0, readRows(cursor, [](const JMGetScheduleTimeToLocalTime_t& r) { return std::to_string(r.UTCTime_out); },
                              out))
            << DBtable::getErrorStr(DB_STATEMENT);
        EXPECT_EQ(std::to_string(c.utc), out);
    }
}
