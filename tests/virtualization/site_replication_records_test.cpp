// Site-replication records rewritten at the end of a job.
#include "SiteReplicationSupport.h"

using testlog::allLines;
using testlog::findLine;

namespace {

DB_MODES(ReplicationRecords);

// records() lists each record as id:status:restore time, with - for none. Before each case, record
// 12 is set to status 11 and every restore time is cleared. For job status 1, 3 and 4, records 11
// and 14 get time 1700001234; for 2 and 14 none does. In every case record 12 goes from 11 to 2,
// logged at level 2, and record 21 stays at 11.
TEST_P(ReplicationRecords, TheJobsStatusDecidesTheRestoreTimeAndRunningGoesToPending)
{
    const struct {
        int jobStatus;
        const char* after;
    } cases[] = {
        {1, "11:1:1700001234 12:2:- 13:2:- 14:1:1700001234 21:11:-"},
        {3, "11:1:1700001234 12:2:- 13:2:- 14:1:1700001234 21:11:-"},
        {4, "11:1:1700001234 12:2:- 13:2:- 14:1:1700001234 21:11:-"},
        {2, "11:1:- 12:2:- 13:2:- 14:1:- 21:11:-"},
        {14, "11:1:- 12:2:- 13:2:- 14:1:- 21:11:-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobStatus);
        cfg::sql("UPDATE APP_VSASiteReplication SET status = 11, lastRestoreTime = NULL WHERE replicationId = 12");
        cfg::sql("UPDATE APP_VSASiteReplication SET lastRestoreTime = NULL");
        EvLogCapture log;
        EXPECT_EQ(0, update("REP-1", "", c.jobStatus));
        EXPECT_EQ(c.after, records()) << "every record of REP-1 and none of REP-2";
        const EvLogRecord* pending =
            findLine(log, "Changing status from running to pending for replication number/GUID [12/REP-1]. ");
        ASSERT_NE(nullptr, pending) << allLines(log);
        EXPECT_EQ(2, pending->level);
        EXPECT_EQ(kJob, pending->jobId);
        // For job status 1, the now-pending record 12 gets no time, and this line gives the
        // reason.
        if (c.jobStatus == 1) {
            EXPECT_NE(nullptr, findLine(log, "Not updating restore time for replication number/GUID [12/REP-1].  "
                                             "Status needs to be set to completed."))
                << allLines(log);
        }
    }
}

TEST_P(ReplicationRecords, TheJobsVMListLimitsTheRecordsRewritten)
{
    EvLogCapture log;
    // With a VM list of 12 and 14, only 14 gets the time, 11 is skipped with a level-1 line, and
    // 12 still goes to pending. A list naming none of the job's records writes nothing and still
    // returns 0.
    EXPECT_EQ(0, update("REP-1", vmList({12, 14}), 1));
    EXPECT_EQ("11:1:- 12:2:- 13:2:- 14:1:1700001234 21:11:-", records());
    const EvLogRecord* skipped =
        findLine(log, "Skipping replicationId [11].  Value not found in list of VMs for this job");
    ASSERT_NE(nullptr, skipped) << allLines(log);
    EXPECT_EQ(1, skipped->level);
    EXPECT_NE(nullptr, findLine(log, "Found replicationId [14] in list of VMs"));

    EXPECT_EQ(0, update("REP-1", vmList({99}), 1)) << "nothing of the job's: nothing written";
    EXPECT_EQ("11:1:- 12:2:- 13:2:- 14:1:1700001234 21:11:-", records());
}

TEST_P(ReplicationRecords, AVMListThatCannotBeReadWritesNothing)
{
    EvLogCapture log;
    std::string error;
    // A list that cannot be parsed returns nonzero with an error text before any record is
    // written.
    EXPECT_NE(0, update("REP-1", "<not a list", 1, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(kUntouched, records()) << "no running record of another job's VM goes to pending";
    EXPECT_NE(nullptr, findLine(log, "Failed to parse replication id in job options")) << allLines(log);
}

TEST_P(ReplicationRecords, AReplicationWithoutRecordsOrAFailedReadEndsBeforeWriting)
{
    EvLogCapture log;
    // An unknown GUID returns -1 with a log line. A GUID containing a quote is compared as plain
    // text and likewise matches nothing.
    EXPECT_EQ(-1, update("NOPE", "", 1));
    EXPECT_NE(nullptr, findLine(log, "No information returned for replication id [NOPE]")) << allLines(log);
    EXPECT_EQ(-1, update("REP'1", "", 1)) << "a quote in the GUID stays in the text";

    // Renaming the table makes the read fail. DB_STATEMENT is returned, and the single log line
    // embeds the same error text handed back to the caller.
    exec("ALTER TABLE APP_VSASiteReplication RENAME TO kept");
    log.clear();
    std::string error;
    EXPECT_EQ(DB_STATEMENT, update("REP-1", "", 1, &error));
    ASSERT_EQ(1u, log.size()) << allLines(log);
    EXPECT_EQ("Failed to get site replication info for replication GUID [REP-1].  Error [" + error + "]",
              log.records()[0].text);
    EXPECT_EQ("updateSiteReplicationLastRunTime", log.records()[0].tag);
}

TEST_P(ReplicationRecords, AFailedWriteLeavesEveryRecordAsItWas)
{
    // The last record's update fails, after those of 11, 12 and 13.
    kmdb::injectFault(kmdb::FaultKind::Update, "APP_VSASiteReplication", DB_DEADLOCK, 1, 3);
    std::string error;
    EXPECT_EQ(DB_DEADLOCK, update("REP-1", "", 1, &error));
    // No armed fault remains, so the injected failure was actually reached. The deadlock code
    // comes back, and all four records return to their starting values, showing the updates run as
    // one unit.
    EXPECT_EQ(0, kmdb::armedFaults(kmdb::FaultKind::Update, "APP_VSASiteReplication"));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(kUntouched, records()) << "records 11, 12 and 13 were rolled back with 14";
}

}  // namespace
