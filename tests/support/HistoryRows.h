/*
 * Builds completed jobs of several kinds from plain SQL rows and reports how many rows a job has
 * in each history table, for the history deletion tests. SetUp adds zorbit rows on top of the
 * HistoryTest configuration. Each of backup, restore and admin first writes a JMJobStats master
 * row through master, then its history rows keyed by jobId and zorbitId. rowsOf counts rows by the
 * same key, built by job, so a test can compare a job's rows before and after a deletion.
 */
#pragma once
// Completed jobs with every kind of history row, and a count of a job's rows
// across the history tables, for the history deletion tests.
#include "support/HistoryFixture.h"
#include "support/RowCount.h"

#include "Db/Cursor/JMGetRowCount.h"
#include "jobmanager/KMManageDBForJM.h"

#include <string>

class HistoryRowsTest : public HistoryTest {
protected:
    void SetUp() override
    {
        HistoryTest::SetUp();
        // Zorbit rows 2 (the local zorbit set by HistoryTest) and 3, each with number 1.
        sql("INSERT INTO APP_Zorbit (id, number) VALUES (2, 1), (3, 1)");
    }

    static std::string job(int jobId, int zorbitId)
    {
        // The where-clause key of one job: job(7, 3) gives "jobId = 7 AND zorbitId = 3".
        return "jobId = " + std::to_string(jobId) + " AND zorbitId = " + std::to_string(zorbitId);
    }

    void master(int jobId, int zorbitId)
    {
        sql("INSERT INTO JMJobStats (jobId, zorbitId) VALUES (" + std::to_string(jobId) + ", " +
            std::to_string(zorbitId) + ")");
    }

    // A completed backup with two attempts, a data-copied and a
    // reference-copy row.
    void backup(int jobId, int zorbitId = 2, int appId = 1002)
    {
        master(jobId, zorbitId);
        // k is the "jobId, zorbitId" prefix shared by every VALUES tuple below; for job 7 on
        // zorbit 2 it is "7, 2".
        const std::string k = std::to_string(jobId) + ", " + std::to_string(zorbitId);
        sql("INSERT INTO JMBkpStats (jobId, zorbitId, appId) VALUES (" + k + ", " + std::to_string(appId) + ")");
        // Attempts number 1 and 2, each with phase 4 and copy 0.
        sql("INSERT INTO JMBkpAtmptStats (jobId, zorbitId, number, phase, copyId) VALUES (" + k + ", 1, 4, 0), (" + k +
            ", 2, 4, 0)");
        sql("INSERT INTO JMDataCopiedStatsTable (jobId, zorbitId, archGrpCopyID) VALUES (" + k + ", 5)");
        sql("INSERT INTO JMReferenceCopyJobStats (jobId, zorbitId) VALUES (" + k + ")");
    }

    void restore(int jobId, int zorbitId, int bkpSet, int src, int dest, int appType, int instance)
    {
        master(jobId, zorbitId);
        sql("INSERT INTO JMRestoreStats (jobId, zorbitId, bkpSetID, srcClientId, destClientId, appType, instanceID) "
            "VALUES (" +
            std::to_string(jobId) + ", " + std::to_string(zorbitId) + ", " + std::to_string(bkpSet) + ", " +
            std::to_string(src) + ", " + std::to_string(dest) + ", " + std::to_string(appType) + ", " +
            std::to_string(instance) + ")");
    }

    // A completed administrative job with a job link of its own.
    void admin(int jobId, int zorbitId, int appId, long start, long end, int opType, int archGrp)
    {
        master(jobId, zorbitId);
        sql("INSERT INTO JMAdminJobStatsTable (jobId, zorbitId, appID, servStart, servEnd, opType, archGrpID) VALUES (" +
            std::to_string(jobId) + ", " + std::to_string(zorbitId) + ", " + std::to_string(appId) + ", " +
            std::to_string(start) + ", " + std::to_string(end) + ", " + std::to_string(opType) + ", " +
            std::to_string(archGrp) + ")");
        // The child job's id is jobId + 100000, with a master row of its own, so admin job 5 links
        // to child 100005.
        master(jobId + 100000, zorbitId);
        sql("INSERT INTO JMJobDataLink (zorbitId, parentJobId, childJobId) VALUES (" + std::to_string(zorbitId) + ", " +
            std::to_string(jobId) + ", " + std::to_string(jobId + 100000) + ")");
    }

    // The job's rows in every history table, as "table=n ..." (0s left out).
    static std::string rowsOf(int jobId, int zorbitId)
    {
        static const char* const tables[] = {"JMJobStats",          "JMBkpStats",           "JMBkpAtmptStats",
                                             "JMRestoreStats",      "JMAdminJobStatsTable", "JMDataCopiedStatsTable",
                                             "JMReferenceCopyJobStats"};
        std::string out;
        for (const char* t : tables) {
            const int n = countRows(t, job(jobId, zorbitId));
            // Tables with no rows are left out, so a job without rows gives "".
            if (n != 0)
                out += std::string(out.empty() ? "" : " ") + t + "=" + std::to_string(n);
        }
        // Links are counted by parent job only, so the child's own master row appears under the
        // child's id, not here.
        const int links = countRows("JMJobDataLink", "parentJobId = " + std::to_string(jobId) +
                                                         " AND zorbitId = " + std::to_string(zorbitId));
        if (links != 0)
            out += std::string(out.empty() ? "" : " ") + "JMJobDataLink=" + std::to_string(links);
        return out;
    }
};
