// The per-node stream rows of Oracle RAC, Exchange DAG and Documentum jobs,
// the RAC hosts a job used and its active control node.
#include "AgentStreamsFixture.h"

#include "Db/Tbl/JMJobOptions.h"
#include "Db/Tbl/JMOracleRACClientsUsed.h"
#include "Db/Tbl/JMOracleRACStreamInfo.h"
#include "platform/db/Database.h"
#include "support/BusyWriter.h"

#include <functional>
#include <tuple>
#include <string>
#include <vector>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace multi_node_streams {

// Two jobs, so each test can show that a call naming kJob leaves kOtherJob's rows as they were.
constexpr int kJob = 1, kOtherJob = 2;
const char* const kStreamTable = "JMOracleRACStreamInfo";

// Fixture: SetUp gives both jobs a job row, and addNode and node write and read single stream rows
// directly.
class MultiNodeStreams : public AgentStreamsTest {
protected:
    void SetUp() override
    {
        AgentStreamsTest::SetUp();
        // The extra arguments 3 and 2 come back in RacHostsAreListedOnceInTheOrderMet as the phase
        // and attempt numbers that addOracleRACClientUsed records for kJob.
        ASSERT_EQ(0, addJob(kJob, 4, kLocalZorbit, 3, 2));
        // kOtherJob gets node rows only in tests that check a kJob call leaves them alone.
        ASSERT_EQ(0, addJob(kOtherJob, 4));
    }
    // Nodes of the job: instance, host, data and log streams needed.
    void addNode(int job, int instance, int host, int data, int logs, int zorbitId = kLocalZorbit)
    {
        // A failed ASSERT here ends only this helper, so the calling test keeps running.
        ASSERT_TRUE(db.addOracleRACStreamInfo(job, instance, host, data, logs, nullptr, zorbitId));
    }
    // The first row of the job with that host (all 0 when none).
    static JMOracleRACStreamInfo_t node(int host, int job = kJob)
    {
        JMOracleRACStreamInfo t(nullptr);
        // Filters on job and host only, not on zorbit or instance, so when a host has two rows the
        // first one the cursor returns is read.
        t.setWhere("jobId = %d AND racHostId = %d", job, host);
        const int rc = getOneRow(&t, false, -1, 0);
        // Any nonzero rc, whether a missing row or a read error, gives a value-initialized struct,
        // so a test cannot tell an absent host from a host whose counts are 0.
        return rc == 0 ? *t.getDataPtr() : JMOracleRACStreamInfo_t();
    }
};
// Instantiates the suite, so each TEST_P below runs once per database mode.
DB_MODES(MultiNodeStreams);

TEST_P(MultiNodeStreams, AFreshNodeIsListedOnlyAsADagMember)
{
    addNode(kJob, 300, 4, 2, 1);
    addNode(kJob, 301, 5, 3, 0);
    addNode(kOtherJob, 300, 6, 1, 1);
    // A fresh row has no streams allocated and status 0, and takes its zorbitId from the argument
    // (kLocalZorbit, which reads back as 2).
    EXPECT_EQ(0, node(4).dataStreamsAllocated);
    EXPECT_EQ(0, node(4).status);
    EXPECT_EQ(2, node(4).zorbitId);

    std::vector<unsigned long> instances, counts;
    // With nothing allocated the allocation list stays empty, and so does the Documentum client
    // list at the next call.
    EXPECT_TRUE(db.getOracleRACAllocatedStreamInfo(kJob, true, instances, counts, nullptr, kLocalZorbit));
    EXPECT_TRUE(instances.empty());
    std::vector<int> statuses, allocated;
    std::vector<unsigned long> hosts;
    EXPECT_TRUE(db.getDocumentumStreamForSAClients(kJob, statuses, hosts, allocated, nullptr, kLocalZorbit));
    EXPECT_TRUE(hosts.empty());
    std::vector<JMExchangeDAGStreamInfo> members;
    // The DAG list reports every row of the job, allocated or not, so both hosts appear with the
    // data counts given to addNode as streamsNeeded; host 6 belongs to kOtherJob and is left out.
    EXPECT_TRUE(db.getStreamInfoForExchangeDAG(kJob, members, true, nullptr, kLocalZorbit));
    ASSERT_EQ(2u, members.size());
    EXPECT_EQ(4, members[0].racHostId);
    EXPECT_EQ(0, members[0].streamsAllocated);
    EXPECT_EQ(2, members[0].streamsNeeded);
    EXPECT_EQ(5, members[1].racHostId);
    EXPECT_EQ(3, members[1].streamsNeeded);

    // Allocations show in the lists; the DAG list counts what is still needed.
    EXPECT_TRUE(db.updateOracleRACStreamInfo(kJob, 300, 2, 1, nullptr, kLocalZorbit));
    EXPECT_TRUE(db.getOracleRACAllocatedStreamInfo(kJob, true, instances, counts, nullptr, kLocalZorbit));
    EXPECT_EQ(std::vector<unsigned long>({300}), instances);
    EXPECT_EQ(std::vector<unsigned long>({2}), counts);
    // The vectors are not cleared: this call's entry for instance 300 follows the earlier one, and
    // its count is 1 where the call with true gave 2.
    EXPECT_TRUE(db.getOracleRACAllocatedStreamInfo(kJob, false, instances, counts, nullptr, kLocalZorbit));
    EXPECT_EQ(std::vector<unsigned long>({300, 300}), instances) << "appended";
    EXPECT_EQ(std::vector<unsigned long>({2, 1}), counts);
    members.clear();
    // Read with false, host 4 reports 1 allocated and 0 needed, and host 5 also reports 0 needed,
    // although its instance 301 was never updated.
    EXPECT_TRUE(db.getStreamInfoForExchangeDAG(kJob, members, false, nullptr, kLocalZorbit));
    ASSERT_EQ(2u, members.size());
    EXPECT_EQ(1, members[0].streamsAllocated);
    EXPECT_EQ(0, members[0].streamsNeeded);
    EXPECT_EQ(0, members[1].streamsNeeded);
    // Only hosts with data streams allocated are listed: host 4 with its 2, and its status still
    // 0.
    EXPECT_TRUE(db.getDocumentumStreamForSAClients(kJob, statuses, hosts, allocated, nullptr, kLocalZorbit));
    EXPECT_EQ(std::vector<unsigned long>({4}), hosts);
    EXPECT_EQ(std::vector<int>({2}), allocated);
    EXPECT_EQ(std::vector<int>({0}), statuses);

    // Rows of another zorbit are not the job's.
    members.clear();
    // Zorbit 3 holds no rows of this job, so the list stays empty.
    EXPECT_TRUE(db.getStreamInfoForExchangeDAG(kJob, members, true, nullptr, 3));
    EXPECT_TRUE(members.empty());
}

TEST_P(MultiNodeStreams, CountSettersAddressOneNodeOrEveryNode)
{
    addNode(kJob, 300, 4, 2, 1);
    addNode(kJob, 300, 5, 2, 1);
    addNode(kJob, 301, 6, 2, 1);
    addNode(kOtherJob, 300, 4, 2, 1);
    EvLogCapture capture;

    // Instance 0 selects every row of kJob, so all three hosts get 1 data and 1 log stream while
    // kOtherJob's row stays at 0.
    EXPECT_TRUE(db.updateOracleRACStreamInfo(kJob, 0, 1, 1, nullptr, kLocalZorbit)) << "instance 0: every row";
    EXPECT_EQ(1, node(6).dataStreamsAllocated);
    EXPECT_EQ(0, node(4, kOtherJob).dataStreamsAllocated);
    // Instance 300 covers hosts 4 and 5, and both counts are replaced, the log count by 0; host 6,
    // under instance 301, keeps its 1.
    EXPECT_TRUE(db.updateOracleRACStreamInfo(kJob, 300, 2, 0, nullptr, kLocalZorbit));
    EXPECT_EQ(2, node(5).dataStreamsAllocated);
    EXPECT_EQ(0, node(5).logsStreamsAllocated);
    EXPECT_EQ(1, node(6).dataStreamsAllocated);
    // A call that matches no row returns false, yet, as the last check shows, logs nothing.
    EXPECT_FALSE(db.updateOracleRACStreamInfo(kJob, 399, 2, 0, nullptr, kLocalZorbit)) << "an instance without rows";

    // As with instances, host 0 selects every row: each now has 3 data and 3 log streams.
    EXPECT_TRUE(db.updateOracleRACStreamInfoForExchangeDAG(kJob, 0, 3, 3, nullptr, kLocalZorbit)) << "every row";
    EXPECT_EQ(3, node(4).logsStreamsAllocated);
    // Only host 5 changes, to 4 data and 0 logs; host 4 keeps 3.
    EXPECT_TRUE(db.updateOracleRACStreamInfoForExchangeDAG(kJob, 5, 4, 0, nullptr, kLocalZorbit));
    EXPECT_EQ(4, node(5).dataStreamsAllocated);
    EXPECT_EQ(3, node(4).dataStreamsAllocated);
    EXPECT_FALSE(db.updateOracleRACStreamInfoForExchangeDAG(kJob, 9, 4, 0, nullptr, kLocalZorbit));

    // The Documentum setter replaces only the data count: host 6 goes to 7 data and keeps the 3
    // logs from the every-row update.
    EXPECT_TRUE(db.updateOracleRACStreamInfoForDocumentum(kJob, 6, 7, nullptr, kLocalZorbit));
    EXPECT_EQ(7, node(6).dataStreamsAllocated);
    EXPECT_EQ(3, node(6).logsStreamsAllocated) << "the data count alone";
    // Unlike the other setters, host 0 here means host 0 itself, which has no row, so the call
    // returns false.
    EXPECT_FALSE(db.updateOracleRACStreamInfoForDocumentum(kJob, 0, 7, nullptr, kLocalZorbit)) << "host 0 is a host";
    EXPECT_TRUE(db.setDocumentumStreamForSAClients(kJob, 4, 8, nullptr, kLocalZorbit));
    EXPECT_EQ(8, node(4).dataStreamsAllocated);
    EXPECT_FALSE(db.setDocumentumStreamForSAClients(kJob, 9, 8, nullptr, kLocalZorbit));
    // A row is matched on job, host and zorbit together, and zorbit 3 has none.
    EXPECT_FALSE(db.setDocumentumStreamForSAClients(kJob, 4, 8, nullptr, 3)) << "another zorbit";

    // Every false result above came from a statement that matched no row, and none of them wrote a
    // log line.
    EXPECT_TRUE(capture.empty()) << "no matching row is not logged\n" << allLines(capture);
}

TEST_P(MultiNodeStreams, StatusesOfDocumentumClients)
{
    addNode(kJob, 500, 4, 2, 0);
    addNode(kJob, 500, 5, 2, 0);
    addNode(kOtherJob, 500, 4, 2, 0);
    EXPECT_TRUE(db.setStatusForDocumentumClients(kJob, 4, 3, nullptr, kLocalZorbit));
    EXPECT_TRUE(db.setStatusForDocumentumClients(kJob, 5, 0, nullptr, kLocalZorbit));
    EXPECT_EQ(3, node(4).status);
    // kOtherJob's host 4 row is set to 6 so the reset below can show it keeps to kJob.
    EXPECT_TRUE(db.setStatusForDocumentumClients(kOtherJob, 4, 6, nullptr, kLocalZorbit));

    // Host 0 and status 0: every row of the job back to 0.
    EXPECT_TRUE(db.setStatusForDocumentumClients(kJob, 0, 0, nullptr, kLocalZorbit));
    EXPECT_EQ(0, node(4).status);
    EXPECT_EQ(6, node(4, kOtherJob).status);

    // Host 0 with a status addresses host 0's rows: none, which is logged.
    const std::string failure = "Failed to update status of documentum client in JMOracleRACStreamInfo table. Error [";
    // Each case matches no row: host 0 with a nonzero status looks for host 0's rows, job 77 has
    // no rows at all, and host 9 has none in kJob.
    for (auto [host, status, job] : {std::tuple<int, int, int>{0, 3, kJob}, {0, 0, 77}, {9, 1, kJob}}) {
        SCOPED_TRACE(std::to_string(host) + "/" + std::to_string(status) + "/" + std::to_string(job));
        EvLogCapture capture;
        EXPECT_FALSE(db.setStatusForDocumentumClients(job, host, status, nullptr, kLocalZorbit));
        // Unlike the count setters, this method logs a miss: one line tagged "Database  ", with
        // two spaces, carrying the job id passed in, which is 77 in the middle case.
        ASSERT_EQ(1u, capture.size()) << allLines(capture);
        EXPECT_EQ(failure, capture.records()[0].text.substr(0, failure.size()));
        EXPECT_EQ("Database  ", capture.records()[0].tag);
        EXPECT_EQ(job, capture.records()[0].jobId);
    }
}

TEST_P(MultiNodeStreams, DeletingTheJobsRows)
{
    addNode(kJob, 300, 4, 2, 1);
    addNode(kJob, 301, 5, 2, 1);
    addNode(kOtherJob, 300, 4, 2, 1);
    EXPECT_TRUE(db.deleteOracleRACStreamInfo(kJob, nullptr, kLocalZorbit));
    EXPECT_EQ(0, countRows(kStreamTable, "jobId = 1"));
    EXPECT_EQ(1, countRows(kStreamTable, "jobId = 2"));
    // Deleting when no rows remain still returns true, where the setters return false on no match.
    EXPECT_TRUE(db.deleteOracleRACStreamInfo(kJob, nullptr, kLocalZorbit)) << "none left is no failure";
}

TEST_P(MultiNodeStreams, StatementsJoinTheCallersTransaction)
{
    DBtran tran;
    // Every call below passes &tran, so the read sees the row added and updated within the same
    // open transaction.
    ASSERT_EQ(0, tran.startTran());
    EXPECT_TRUE(db.addOracleRACStreamInfo(kJob, 300, 4, 2, 1, &tran, kLocalZorbit));
    EXPECT_TRUE(db.updateOracleRACStreamInfo(kJob, 300, 1, 1, &tran, kLocalZorbit));
    std::vector<unsigned long> instances, counts;
    EXPECT_TRUE(db.getOracleRACAllocatedStreamInfo(kJob, true, instances, counts, &tran, kLocalZorbit));
    EXPECT_EQ(1u, instances.size());
    EXPECT_TRUE(db.addOracleRACClientUsed(kJob, 300, 4, true, &tran));
    // The rollback removes rows from both tables, so addOracleRACClientUsed joined the transaction
    // too.
    ASSERT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(0, countRows(kStreamTable));
    EXPECT_EQ(0, countRows("JMOracleRACClientsUsed"));
}

TEST_P(MultiNodeStreams, ThePrimaryHostIsTheFirstRowsHost)
{
    int host = -1;
    EvLogCapture capture;
    // With no rows the method returns false, sets host to 0 rather than leaving it at -1, and logs
    // nothing.
    EXPECT_FALSE(db.getPrimaryRACHostId(kJob, host));
    EXPECT_EQ(0, host);
    // The third argument is the zorbit, as in SetUp, so kJob can now hold a row under zorbit 3.
    ASSERT_EQ(0, addJob(kJob, 4, 3));
    addNode(kJob, 300, 9, 1, 1, 3);
    EXPECT_FALSE(db.getPrimaryRACHostId(kJob, host)) << "the local zorbit's rows only";
    EXPECT_TRUE(capture.empty()) << allLines(capture);

    addNode(kJob, 300, 4, 1, 1);
    addNode(kJob, 301, 5, 1, 1);
    // Hosts 4 and 5 were added in that order, and the answer is 4, the host of the first local
    // row.
    EXPECT_TRUE(db.getPrimaryRACHostId(kJob, host));
    EXPECT_EQ(4, host);
}

TEST_P(MultiNodeStreams, RacHostsAreListedOnceInTheOrderMet)
{
    // Host 4 is recorded as the control host and host 5 is not, and both rows take the phase 3 and
    // attempt 2 that SetUp gave kJob.
    EXPECT_TRUE(db.addOracleRACClientUsed(kJob, 300, 4, true, nullptr));
    EXPECT_TRUE(db.addOracleRACClientUsed(kJob, 300, 5, false, nullptr));
    // Phase and attempt are read from the job's JMJobInfo row at each call, so the next row
    // records phase 4 and attempt 1.
    sql("UPDATE JMJobInfo SET currentPhase = 4, runAttempts = 1 WHERE jobId = 1");
    EXPECT_TRUE(db.addOracleRACClientUsed(kJob, 301, 4, false, nullptr));
    EXPECT_EQ(1, countRows("JMOracleRACClientsUsed",
                           "jobId = 1 AND zorbitId = 2 AND phaseNumber = 3 AND attemptNumber = 2 AND "
                           "racInstanceId = 300 AND racHostId = 4 AND isControlHost = 1"));
    EXPECT_EQ(1, countRows("JMOracleRACClientsUsed",
                           "racHostId = 4 AND phaseNumber = 4 AND attemptNumber = 1 AND isControlHost = 0"));

    std::vector<unsigned long> hosts;
    // Zorbit 0 lists host 4 once although it has two rows, in order of first appearance, and lists
    // host 5 although its only row has isControlHost 0.
    EXPECT_TRUE(db.getOracleRACControlClients(kJob, hosts, 0, nullptr));
    EXPECT_EQ(std::vector<unsigned long>({4, 5}), hosts);
    hosts = {5};
    // The list is appended to, and a host it already holds is skipped: 5 stays first and only 4 is
    // added.
    EXPECT_TRUE(db.getOracleRACControlClients(kJob, hosts, kLocalZorbit, nullptr));
    EXPECT_EQ(std::vector<unsigned long>({5, 4}), hosts) << "what the list held is not added again";
    hosts.clear();
    EXPECT_TRUE(db.getOracleRACControlClients(kJob, hosts, 3, nullptr));
    EXPECT_TRUE(hosts.empty());

    // A job without a live row records nothing; the reader logs the missing row.
    ASSERT_EQ(0, addMasterRow(9));
    EvLogCapture capture;
    // The call returns false, writes no row and leaves exactly one log line.
    EXPECT_FALSE(db.addOracleRACClientUsed(9, 300, 4, true, nullptr));
    EXPECT_EQ(0, countRows("JMOracleRACClientsUsed", "jobId = 9"));
    EXPECT_EQ(1u, capture.size()) << allLines(capture);
}

TEST_P(MultiNodeStreams, TheActiveControlNodeIsOneJobOption)
{
    EvLogCapture capture;
    // Each call logs its parameters, which gives the two captured lines.
    EXPECT_TRUE(db.updateLastControlNodeForRAC(kJob, 4));
    EXPECT_TRUE(db.updateLastControlNodeForRAC(kJob, 5));
    // The second call replaced the first value, so one option row (attribute 36) remains, holding
    // host 5.
    EXPECT_EQ(1, countRows("JMJobOptions", "jobId = 1 AND attributeId = 36"));
    EXPECT_EQ(1, countRows("JMJobOptions", "jobId = 1 AND zorbitId = 2 AND attributeId = 36 AND "
                                           "attributeName = 'RAC Active Control Node' AND attributeValueInt = 5"));
    ASSERT_EQ(2u, capture.size()) << allLines(capture);
    EXPECT_EQ("Called with parameters job Id [1] client Id [4].", capture.records()[0].text);
    EXPECT_EQ("updateLastControlNodeForRAC", capture.records()[0].tag);
}

TEST_P(MultiNodeStreams, FailedReadsAreLoggedWithTheMethodsTag)
{
    addNode(kJob, 300, 4, 2, 1);
    // The row added above goes with the tables, and each read below then fails when it opens its
    // cursor.
    exec("DROP TABLE JMOracleRACStreamInfo");
    exec("DROP TABLE JMOracleRACClientsUsed");
    std::vector<unsigned long> ids, counts;
    std::vector<JMExchangeDAGStreamInfo> members;
    std::vector<int> statuses, allocated;
    int host = -1;
    // One entry per method: the tag expected on its log line, the table that line names, and a
    // call whose outputs are captured by reference.
    struct Reader {
        const char* tag;
        const char* table;
        std::function<bool()> read;
    } readers[] = {
        {"KMManageDBForJM::getOracleRACAllocatedStreamInfo()", kStreamTable,
         [&] { return db.getOracleRACAllocatedStreamInfo(kJob, true, ids, counts, nullptr, kLocalZorbit); }},
        {"getStreamInfoForExchangeDAG", kStreamTable,
         [&] { return db.getStreamInfoForExchangeDAG(kJob, members, true, nullptr, kLocalZorbit); }},
        {"getDocumentumStreamForSAClients", kStreamTable,
         [&] { return db.getDocumentumStreamForSAClients(kJob, statuses, ids, allocated, nullptr, kLocalZorbit); }},
        {"KMManageDBForJM::getPrimaryRACHostId()", kStreamTable, [&] { return db.getPrimaryRACHostId(kJob, host); }},
        {"KMManageDBForJM::getOracleRACControlClients()", "JMOracleRACClientsUsed",
         [&] { return db.getOracleRACControlClients(kJob, ids, 0, nullptr); }},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.tag);
        EvLogCapture capture;
        EXPECT_FALSE(r.read());
        ASSERT_EQ(1u, capture.size()) << allLines(capture);
        const std::string head =
            std::string("Database error encountered when opening cursor [") + r.table + "], Error = [";
        EXPECT_EQ(head, capture.records()[0].text.substr(0, head.size()));
        EXPECT_EQ(r.tag, capture.records()[0].tag);
        // Some tags carry the class and parentheses and others only the method name, but every
        // line carries the job id.
        EXPECT_EQ(kJob, capture.records()[0].jobId);
    }
    // getPrimaryRACHostId set host to 0 even though its read failed.
    EXPECT_EQ(0, host);
}

TEST_P(MultiNodeStreams, WritesThatWaitInVainAreLoggedFailures)
{
    addNode(kJob, 300, 4, 2, 1);
    // A short writer timeout, so that each write blocked by busy fails within the test.
    kmdb::setWriterTimeoutMs(100);
    BusyWriter busy("", "");
    // busy must have started, or the writes would succeed and every EXPECT_FALSE below would fail
    // for an unrelated reason.
    ASSERT_EQ(0, busy.startCode());
    const std::string insertFailed = "Failed to insert a row in the JMOracleRACStreamInfo table. Error [";
    const std::string updateFailed = "Failed to update rows in JMOracleRACStreamInfo table. Error [";
    struct Write {
        const char* what;
        std::function<bool()> write;
        std::string lineStart;  // of the last line
    } writes[] = {
        {"add", [&] { return db.addOracleRACStreamInfo(kJob, 300, 5, 1, 1, nullptr, kLocalZorbit); }, insertFailed},
        {"delete", [&] { return db.deleteOracleRACStreamInfo(kJob, nullptr, kLocalZorbit); },
         "Failed to delete rows from JMOracleRACStreamInfo table. Error ["},
        {"per instance", [&] { return db.updateOracleRACStreamInfo(kJob, 300, 1, 1, nullptr, kLocalZorbit); },
         updateFailed},
        {"per DAG host",
         [&] { return db.updateOracleRACStreamInfoForExchangeDAG(kJob, 4, 1, 1, nullptr, kLocalZorbit); },
         updateFailed},
        {"per Documentum host",
         [&] { return db.updateOracleRACStreamInfoForDocumentum(kJob, 4, 1, nullptr, kLocalZorbit); }, updateFailed},
        {"SA client", [&] { return db.setDocumentumStreamForSAClients(kJob, 4, 1, nullptr, kLocalZorbit); },
         updateFailed},
        {"status", [&] { return db.setStatusForDocumentumClients(kJob, 4, 1, nullptr, kLocalZorbit); },
         "Failed to update status of documentum client in JMOracleRACStreamInfo table. Error ["},
        {"client used", [&] { return db.addOracleRACClientUsed(kJob, 300, 4, true, nullptr); },
         "Failed to insert a row in the JMOracleRACClientsUsed table. Error ["},
        {"control node", [&] { return db.updateLastControlNodeForRAC(kJob, 4); },
         "Error : Failed to insert active node information in job options."},
    };
    for (const Write& w : writes) {
        SCOPED_TRACE(w.what);
        EvLogCapture capture;
        EXPECT_FALSE(w.write());
        // A write may log several lines; only the start of the last one is compared, because the
        // error text that follows it varies.
        ASSERT_FALSE(capture.empty());
        const std::string& last = capture.records().back().text;
        EXPECT_EQ(w.lineStart, last.substr(0, w.lineStart.size())) << allLines(capture);
    }
    // After the release nothing the failed writes did is left: one row from the start, its data
    // count still 0, and no client-used rows.
    busy.release();
    EXPECT_EQ(1, countRows(kStreamTable));
    EXPECT_EQ(0, node(4).dataStreamsAllocated);
    EXPECT_EQ(0, countRows("JMOracleRACClientsUsed"));
}

}  // namespace multi_node_streams
}  // namespace
