#pragma once
// One small workflow, in both binding modes: workflow job 500 of the local
// zorbit (2) whose rows cover every kind of child, the jobs those rows name,
// and helpers to read the rows back, hold the writer and capture the log.
#include "support/BusyWriter.h"
#include "support/LocalZorbitFixture.h"
#include "support/LogLines.h"
#include "support/OtherProgram.h"

#include "Db/Cursor/JMGetCompletedSnapTapeJobsForWF.h"
#include "Db/Cursor/JMGetInProcessStartingJobsForWF.h"
#include "Db/Cursor/JMGetRunningSnapTapeJobsForWF.h"
#include "Db/Tbl/JMJobWF.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/db/Database.h"
#include "platform/db/TSqlAdapter.h"
#include "platform/log/EvLogCapture.h"
#include "platform/task/KMJobCtrlGUIAPI.h"

#include <sqlite3.h>

#include <list>
#include <string>
#include <vector>

using testlog::allLines;
using testlog::findLine;

constexpr long long kTwo31 = 1LL << 31;
constexpr long long kTwo32 = 1LL << 32;

// A workflow row as the table holds it (rowIdentity left out).
struct WFRow {
    int itemId, jobId, zorbitId, applicationId, processedJobId, bkpOptions, fullCycleNum;
    long long servEndDate;
    int childJobId, submitStatus, childOpType, processedZorbitId, step, stepType, archGroupId;
};

class WorkflowTest : public LocalZorbitTest {
protected:
    static constexpr int kWorkflow = 500;

    void SetUp() override
    {
        LocalZorbitTest::SetUp();
        kmjobctrl::reset();
    }
    void TearDown() override
    {
        kmjobctrl::reset();
        LocalZorbitTest::TearDown();
    }

    static std::string n(long long v) { return std::to_string(v); }
    // A job id as the 32-bit job columns hold it.
    static std::string id(long long v) { return std::to_string(static_cast<int>(v & 0xFFFFFFFFLL)); }

    void master(long long jobId, int zorbitId = kLocalZorbit, int opType = 4)
    {
        exec("INSERT OR IGNORE INTO JMJobStats (jobId, zorbitId, opType) VALUES (" + id(jobId) + ", " + n(zorbitId) +
             ", " + n(opType) + ")");
    }
    // A live job in that state.
    void live(long long jobId, int state = 1, int opType = 4, int zorbitId = kLocalZorbit)
    {
        master(jobId, zorbitId, opType);
        exec("INSERT INTO JMJobInfo (jobId, zorbitId, opType, state) VALUES (" + id(jobId) + ", " + n(zorbitId) + ", " +
             n(opType) + ", " + n(state) + ")");
    }
    // A completed backup with that status.
    void completed(long long jobId, int status, int bkpLevel = 1, int indexOverride = 0, int fullCycleNum = 3,
                   long long servEndDate = 1700000000, int zorbitId = kLocalZorbit, int appId = 1001)
    {
        master(jobId, zorbitId);
        exec("INSERT INTO JMBkpStats (jobId, zorbitId, appId, status, displayStatus, bkpLevel, indexOverride, "
             "fullCycleNum, servEndDate, opType) VALUES (" +
             id(jobId) + ", " + n(zorbitId) + ", " + n(appId) + ", " + n(status) + ", " + n(status + 10) + ", " +
             n(bkpLevel) + ", " + n(indexOverride) + ", " + n(fullCycleNum) + ", " + n(servEndDate) + ", 4)");
    }
    // A workflow row written directly.
    void row(long long workflow, int processed, int child, int submitStatus, int appId = 1001, int step = 1,
             int childOpType = 59, int zorbitId = kLocalZorbit)
    {
        master(workflow, zorbitId);
        exec("INSERT INTO JMJobWF (jobId, zorbitId, applicationId, processedJobId, bkpOptions, fullCycleNum, "
             "servEndDate, childJobId, submitStatus, childOpType, processedZorbitId, step, stepType, archGroupId) "
             "VALUES (" +
             id(workflow) + ", " + n(zorbitId) + ", " + n(appId) + ", " + n(processed) + ", 1, 3, 1700000000, " +
             n(child) + ", " + n(submitStatus) + ", " + n(childOpType) + ", " + n(kLocalZorbit) + ", " + n(step) +
             ", 0, 0)");
    }

    // Workflow 500: one row per kind of child, in this order of processed jobs.
    //   101 child 201 live            102 child 202 completed, status 1
    //   103 child 203 completed, 2    104 child 204 completed, status 3
    //   105 child 205 completed, 14   106 child 206 submitted (1), in no table
    //   107 child 207 status 2, in no table    108 no child yet (status 0)
    // and, elsewhere: workflow 600's live child 601; workflow 500 in zorbit 7
    // with a live child 701 of that zorbit.
    void addWorkflow()
    {
        live(201);
        for (int child : {202, 203, 204, 205})
            completed(child, child == 202 ? 1 : child == 203 ? 2 : child == 204 ? 3 : 14);
        row(kWorkflow, 101, 201, 1);
        row(kWorkflow, 102, 202, 1);
        row(kWorkflow, 103, 203, 1);
        row(kWorkflow, 104, 204, 1, 1002);
        row(kWorkflow, 105, 205, 1, 1002);
        row(kWorkflow, 106, 206, 1, 1002, 2);
        row(kWorkflow, 107, 207, 2, 1001, 2);
        row(kWorkflow, 108, 0, 0, 1001, 3);
        live(601);
        row(600, 111, 601, 1);
        live(701, 1, 4, 7);
        row(kWorkflow, 171, 701, 1, 1001, 1, 59, 7);
    }

    // Every row of the workflow in itemId order, read straight from the file.
    std::vector<WFRow> rows(long long workflow, int zorbitId = kLocalZorbit)
    {
        std::vector<WFRow> out;
        sqlite3* db = nullptr;
        if (openAsOtherProgram((m_folder + "/main.db").c_str(), &db, SQLITE_OPEN_READONLY) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open the database";
            sqlite3_close(db);
            return out;
        }
        sqlite3_stmt* stmt = nullptr;
        const std::string sql =
            "SELECT itemId, jobId, zorbitId, applicationId, processedJobId, bkpOptions, fullCycleNum, servEndDate, "
            "childJobId, submitStatus, childOpType, processedZorbitId, step, stepType, archGroupId FROM JMJobWF "
            "WHERE jobId = " +
            id(workflow) + " AND zorbitId = " + n(zorbitId) + " ORDER BY itemId";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            ADD_FAILURE() << sqlite3_errmsg(db);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            auto i = [&](int c) { return sqlite3_column_int(stmt, c); };
            out.push_back({i(0), i(1), i(2), i(3), i(4), i(5), i(6), sqlite3_column_int64(stmt, 7), i(8), i(9), i(10),
                           i(11), i(12), i(13), i(14)});
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }

    // Processed job ids of rows, in order.
    template <class Row>
    static std::vector<int> processed(const std::list<Row>& list)
    {
        std::vector<int> out;
        for (const Row& r : list)
            out.push_back(r.processedJobId);
        return out;
    }

    // Replaces a stored procedure's body, for the answers the real body
    // never gives (rows followed by a failure, no row, an unreadable text).
    void replaceBody(const std::string& name, const std::string& params, const std::string& body)
    {
        const auto quoted = [](const std::string& t) { return "'" + kmdb::escapeSqlText(t) + "'"; };
        exec("DELETE FROM KMDBProcedure WHERE name = " + quoted(name));
        exec("INSERT INTO KMDBProcedure (name, params, body) VALUES (" + quoted(name) + ", " + quoted(params) + ", " +
             quoted(body) + ")");
    }

    // A writer held by another thread; statements that write wait out this
    // short timeout and get 1025.
    void shortWriterTimeout() { kmdb::setWriterTimeoutMs(150); }

    KMManageDBForJM m_db;
};

// The line with that text, or a failure naming every captured line.
#define EXPECT_LINE(capture_, tag_, job_, text_)                                                   \
    do {                                                                                            \
        const EvLogRecord* line_ = findLine(capture_, text_);                                       \
        if (line_ == nullptr) {                                                                     \
            ADD_FAILURE() << "no line [" << (text_) << "] in\n" << allLines(capture_);              \
        } else {                                                                                    \
            EXPECT_EQ(std::string(tag_), line_->tag);                                               \
            EXPECT_EQ(static_cast<long long>(job_), line_->jobId);                                  \
        }                                                                                           \
    } while (0)
