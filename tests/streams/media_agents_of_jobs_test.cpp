// Media agents of jobs: the agents a job reserved, the jobs of an agent, the
// agent of a backup set, the agents recorded in a job's options, the last
// agent of a NAS backup and the agent of a running backup; and the readers
// whose reads the database fails, at once or after some rows.
#include "ReadErrorsSupport.h"
#include "support/LookupsSupport.h"

#include "jobmanager/JMAppMgr.h"
#include "platform/msg/Messages.h"

#include <atomic>
#include <cstring>
#include <list>
#include <thread>
#include <vector>

using namespace resources;
using namespace streamrows;
using kmdb::FaultKind;

class MediaAgents : public ResourcesTest {
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        // Client 0 is named nobody, so a lookup by that name yields id 0, which
        // AddMediaAgentForJob rejects. Client 79's name holds a quote, written as '' in the SQL,
        // and is later looked up to show that quoted names match as plain data.
        exec("INSERT INTO APP_Client (id, name) VALUES (0, 'nobody'), (77, 'ma-one'), (78, 'ma-two'), (79, 'o''ma')");
        exec("INSERT INTO APP_BackupSetName (id, name, GUID) VALUES (400, 'set', 'bs-guid')");
        exec("INSERT INTO APP_Application (id, clientId, appTypeId, backupSet, GUID) VALUES (2001, 20, 33, 400, "
             "'app-guid')");
        // Job 7 gets a live backup row for application 2001 at level 2. The running-jobs reply
        // takes its level, zorbit, application type 33 and both GUIDs from this row and from the
        // application and backup-set rows above. A nonzero rowInsert result stops SetUp.
        addJob(7);
        JMBkpJobInfo bkp(nullptr);
        bkp.getDataPtr()->jobId = 7;
        bkp.getDataPtr()->zorbitId = kLocalZorbit;
        bkp.getDataPtr()->applicationId = 2001;
        bkp.getDataPtr()->bkpLevel = 2;
        ASSERT_EQ(0, bkp.rowInsert(true));
        // Job 9 has a master row but no backup row, so its running-jobs entry reports level 0 (see
        // the "no backup" check below).
        addJob(9);
    }
    // Counts the attribute 46 rows of one job in JMJobOptions. These are the rows
    // AddMediaAgentForJob writes, storing the agent's client id as text.
    int optionRows(int job) { return countRows("JMJobOptions", "attributeId = 46 AND jobId = " + std::to_string(job)); }
};
DB_MODES(MediaAgents);

TEST_P(MediaAgents, TheAgentsAJobReserved)
{
    // The ninth value of each hold is the media agent's client id. Job 7 holds 78 once and 77
    // twice.
    hold({500, 7, 41, 1, 1, 0, 0, 0, 78});
    hold({501, 7, 42, 1, 2, 0, 0, 0, 77});
    hold({502, 7, 43, 1, 3, 0, 0, 0, 77});
    // A released hold is left out, so client 79 never appears in the reply.
    hold({503, 7, 44, 1, 4, 0, 0, 0, 79, 0, 0, "2026-01-01 00:00:00", 1, 99});  // released
    JobManager::ReservedMAForJobResp response;
    ASSERT_TRUE(db.getReservedMaforJob(7, response));
    const std::vector<KmEntities::ClientEntity> agents = response.getMessageListAs<KmEntities::ClientEntity>(1);
    // Two agents come back from four holds: 77 appears only once despite two active holds, and 79
    // is released.
    ASSERT_EQ(2u, agents.size());
    // The agents come back by client id, so 77 comes before 78 even though the hold on 78 was made
    // first.
    EXPECT_EQ(77, agents[0].getint64(1));
    EXPECT_EQ("ma-one", agents[0].getstring(2, 0));
    EXPECT_EQ(78, agents[1].getint64(1));

    // A job that reserved none: the procedure gives an empty text, which
    // leaves the response as it was.
    EXPECT_TRUE(db.getReservedMaforJob(9, response));
    // The same response object is passed again. The two entries from job 7 are still there,
    // because an empty result appends nothing and clears nothing.
    EXPECT_EQ(2u, response.messageListSize(1));
}

TEST_P(MediaAgents, TheRunningJobsOfAnAgentByName)
{
    hold({500, 7, 41, 1, 1, 0, 0, 0, 77});
    hold({501, 7, 42, 1, 2, 0, 0, 0, 77});
    hold({502, 9, 43, 1, 1, 0, 0, 0, 79});
    JobManager::GetRunningJobsForMaResp response;
    // The name is given in capitals yet matches client 77, whose name is ma-one, so the lookup by
    // name ignores case.
    ASSERT_EQ(0, db.getRunningJobsForMa(std::string("MA-ONE"), response));
    const std::vector<JobManager::RunningJobInfo> jobs = response.getMessageListAs<JobManager::RunningJobInfo>(1);
    // Job 7 holds ma-one twice but yields one entry. Job 9 holds only client 79 and is not listed.
    ASSERT_EQ(1u, jobs.size()) << "one entry per job";
    EXPECT_EQ(7, jobs[0].getint64(1));
    // Field 6 carries the backup level 2 from job 7's backup row in SetUp.
    EXPECT_EQ(2, jobs[0].getint64(6));
    EXPECT_EQ(kLocalZorbit, jobs[0].getint64(3));
    EXPECT_EQ(33, jobs[0].getint64(5));
    EXPECT_EQ("app-guid", jobs[0].getstring(4, 7));
    EXPECT_EQ("bs-guid", jobs[0].getstring(2, 2));
    EXPECT_EQ(33, jobs[0].getint64(7));

    // The quote in o'ma is part of the name, not SQL. The name matches job 9's hold on client 79.
    ASSERT_EQ(0, db.getRunningJobsForMa(std::string("o'ma"), response)) << "a quote in the name is data";
    ASSERT_EQ(2u, response.messageListSize(1)) << "appended";
    EXPECT_EQ(0, response.getMessageListAs<JobManager::RunningJobInfo>(1)[1].getint64(6)) << "no backup: level 0";
    // Client 78 holds nothing here, so the list stays at two entries.
    ASSERT_EQ(0, db.getRunningJobsForMa(std::string("ma-two"), response));
    EXPECT_EQ(2u, response.messageListSize(1));
}

TEST_P(MediaAgents, TheJobsOfAnAgentById)
{
    hold({500, 9, 41, 1, 1, 0, 0, 0, 77});
    hold({501, 7, 42, 1, 2, 0, 0, 0, 77});
    hold({502, 7, 43, 1, 3, 0, 0, 0, 77});
    // The list starts with 1 to show that results are appended rather than replacing what is
    // there.
    std::list<long long> jobs{1};
    ASSERT_TRUE(db.getRunningJobsForMa(77UL, jobs, nullptr));
    // Job 9 was held first but comes after 7, and job 7's two holds give one id.
    EXPECT_EQ((std::list<long long>{1, 7, 9}), jobs) << "appended, once per job, in job order";
    // Client 78 holds nothing here: the call still succeeds and the list keeps its three ids.
    ASSERT_TRUE(db.getRunningJobsForMa(78UL, jobs, nullptr));
    EXPECT_EQ(3u, jobs.size());

    EvLogCapture log;
    // A media agent id of 0 is refused before any read. The call returns false and logs the line
    // below.
    EXPECT_FALSE(db.getRunningJobsForMa(0UL, jobs, nullptr));
    EXPECT_NE(nullptr, findLine(log, "KMManageDBForJM::getRunningJobsForMa() Invalid media agent id passed"))
        << allLines(log);
}

TEST_P(MediaAgents, TheAgentOfABackupSet)
{
    hold({500, 7, 41, 1, 1, 0, 0, 0, 78});
    unsigned long agent = 5;
    EvLogCapture log;
    // Job 12 has no rows of its own and is used only for logging. The agent is found through
    // backup set 400 and the hold that job 7 keeps on client 78.
    EXPECT_TRUE(db.getMAForJob(12, 400, agent, nullptr));
    EXPECT_EQ(78UL, agent);
    const EvLogRecord* asked = findLine(log, "Getting media agent for backupset id [400]");
    ASSERT_NE(nullptr, asked) << allLines(log);
    // The request line is logged at level 5 and tagged with the job id passed in, 12.
    EXPECT_EQ(5, asked->level);
    EXPECT_EQ(12, asked->jobId);
    EXPECT_NE(nullptr, findLine(log, "Got media agent client id [78]")) << allLines(log);

    agent = 5;
    log.clear();
    // Backup set 401 has no rows: the procedure reports DB_NO_DATA and the error is logged. The
    // call still returns true and leaves the agent unchanged at 5.
    EXPECT_TRUE(db.getMAForJob(12, 401, agent, nullptr)) << "true on every path";
    EXPECT_EQ(5UL, agent);
    EXPECT_NE(nullptr, findLine(log, withErrorText("Database error encountered when calling JMGetMAForJob, Error = "
                                                   "[<error text>].",
                                                   DB_NO_DATA)))
        << allLines(log);
}

TEST_P(MediaAgents, AMediaAgentIsRecordedOncePerJob)
{
    EvLogCapture log;
    // The name resolves to client 77, so the new row stores '77' as its attribute value.
    ASSERT_TRUE(db.AddMediaAgentForJob(7, "ma-one", 0, nullptr));
    EXPECT_NE(nullptr, findLine(log, "KMManageDBForJM::AddMediaAgentForJob() Added Media agent [ma-one] used in the "
                                     "JMJobOption table"))
        << allLines(log);
    log.clear();
    // The duplicate check ignores case: MA-ONE is the client already recorded for job 7. It is
    // reported at level 3 as already added, and no second row is written.
    ASSERT_TRUE(db.AddMediaAgentForJob(7, "MA-ONE", 0, nullptr));
    const EvLogRecord* again = findLine(log, "KMManageDBForJM::AddMediaAgentForJob() Media agent [MA-ONE] used is "
                                             "already added to JMJobOption table");
    ASSERT_NE(nullptr, again) << allLines(log);
    EXPECT_EQ(3, again->level);
    // Another agent for the same job is a new row, so job 7 ends with one row for 77 and one for
    // 78.
    ASSERT_TRUE(db.AddMediaAgentForJob(7, "ma-two", 0, nullptr));
    EXPECT_EQ(2, optionRows(7));
    EXPECT_EQ(1, countRows("JMJobOptions", "attributeId = 46 AND attributeValue = '77' AND attributeValueInt = 0 AND "
                                           "attributeName = 'MediaAgent For Restore Job'"));
    EXPECT_EQ(1, countRows("JMJobOptions", "attributeId = 46 AND attributeValue = '78'"));
}

TEST_P(MediaAgents, AMediaAgentIsNotRecordedWithoutClientIdOrMasterRow)
{
    // nobody resolves to client id 0 and unknown to no client at all. Both are refused with the
    // same line and no row.
    for (const char* name : {"nobody", "unknown"}) {
        SCOPED_TRACE(name);
        EvLogCapture log;
        EXPECT_FALSE(db.AddMediaAgentForJob(7, name, 0, nullptr));
        EXPECT_NE(nullptr, findLine(log, std::string("Failed to get client id for Media agent [") + name + "]"))
            << allLines(log);
    }
    EvLogCapture log;
    // Job 12 has no JMJobStats row. The call returns true, logs at level 1 and writes nothing.
    EXPECT_TRUE(db.AddMediaAgentForJob(12, "ma-one", 0, nullptr)) << "a job without master row is done";
    const EvLogRecord* line = findLine(log, "KMManageDBForJM::AddMediaAgentForJob() Job not found in JMJobStats table, "
                                            "not addding Media agent[ma-one] to JMJobOptions table");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(1, line->level);
    EXPECT_EQ(0, countRows("JMJobOptions"));
}

TEST_P(MediaAgents, TheInsertJoinsTheCallersTransaction)
{
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        ASSERT_TRUE(db.AddMediaAgentForJob(7, "ma-one", 0, &tran));
        // The duplicate check runs inside the caller's transaction, so it sees the uncommitted
        // insert and adds no second row.
        ASSERT_TRUE(db.AddMediaAgentForJob(7, "ma-one", 0, &tran)) << "sees its own insert";
        EXPECT_EQ(1, optionRows(7));
        tran.rollbackTran();
    }
    // The rollback removes the row, which shows the insert was made in the caller's transaction.
    EXPECT_EQ(0, optionRows(7));

    EvLogCapture log;
    {
        // While another writer holds the database, the insert fails. The call returns false and
        // logs the failure.
        auto busy = holdWriter();
        EXPECT_FALSE(db.AddMediaAgentForJob(7, "ma-one", 0, nullptr));
    }
    EXPECT_NE(nullptr, findLine(log, "KMManageDBForJM::AddMediaAgentForJob() Failed to add Media agent [ma-one] used "
                                     "in the JMJobOption table"))
        << allLines(log);
    EXPECT_EQ(0, optionRows(7));
}

TEST_P(MediaAgents, EightThreadsAddingOneAgentLeaveOneRow)
{
    // Five rounds, each starting from an empty JMJobOptions, to catch an interleaving that a
    // single run might miss.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        exec("DELETE FROM JMJobOptions");
        // ready works as a start barrier: each thread waits until all eight have built their own
        // KMManageDBForJM, so their calls overlap as much as possible.
        std::atomic<int> ready{0}, failed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                KMManageDBForJM own;
                ++ready;
                while (ready.load() < 8)
                    std::this_thread::yield();
                if (!own.AddMediaAgentForJob(7, "ma-one", 0, nullptr))
                    ++failed;
            });
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(0, failed.load());
        // Every thread succeeds, whether it inserted the row or found it already there, and
        // exactly one row remains.
        EXPECT_EQ(1, optionRows(7));
    }
}

TEST_P(MediaAgents, TheLastMediaAgentOfANasBackup)
{
    // Job 5 backed the subclient up before and recorded its media agent.
    ASSERT_EQ(0, addMasterRow(5));
    // Job 5's backup row uses zorbit 2, application 2001 and opType 4, the values that the later
    // lookup for job 7 matches. The log line below shows kLocalZorbit as zorbit 2.
    exec("INSERT INTO JMBkpStats (jobId, zorbitId, appId, opType) VALUES (5, 2, 2001, 4)");
    std::string param = "<untouched>";
    // No JMMisc row exists yet: the call returns true and does not write to param.
    EXPECT_TRUE(db.getLastMAParamForNAS(7, kLocalZorbit, 2001, static_cast<KMOpType>(4), 1,
                                        static_cast<KMBkpLevel>(1), param, nullptr));
    EXPECT_EQ("<untouched>", param) << "no media agent recorded yet";

    ASSERT_TRUE(db.saveLastUsedMAInNASBackup(5, kLocalZorbit, 78, nullptr));
    // A second save for the same job replaces the first, leaving one itemType 83 row whose intData
    // is client 77.
    ASSERT_TRUE(db.saveLastUsedMAInNASBackup(5, kLocalZorbit, 77, nullptr)) << "replaces";
    EXPECT_EQ(1, countRows("JMMisc", "jobId = 5 AND itemType = 83 AND intData = 77 AND attribute = 0"));

    EvLogCapture log;
    EXPECT_TRUE(db.getLastMAParamForNAS(7, kLocalZorbit, 2001, static_cast<KMOpType>(4), 1,
                                        static_cast<KMBkpLevel>(1), param, nullptr));
    // The client id saved for job 5 comes back as the client's name, ma-one.
    EXPECT_EQ("ma-one", param);
    const EvLogRecord* line = findLine(log, "Last media agent param for zorbitId [2] subclientId [2001] opType [4] "
                                            "currentPhase [1] is [ma-one] from jobId [5].");
    ASSERT_NE(nullptr, line) << allLines(log);
    EXPECT_EQ(5, line->level);

    param = "<untouched>";
    EXPECT_TRUE(db.getLastMAParamForNAS(5, kLocalZorbit, 2001, static_cast<KMOpType>(4), 1,
                                        static_cast<KMBkpLevel>(1), param, nullptr));
    // Asking on behalf of job 5 itself finds nothing, because only other jobs' earlier backups
    // count.
    EXPECT_EQ("<untouched>", param) << "a job's own media agent is not an earlier one";
}

class MediaAgentInUse : public LookupsTest {};
DB_MODES(MediaAgentInUse);

TEST_P(MediaAgentInUse, TheMediaAgentOfARunningBackup)
{
    // Job 1's live row names agent ma1; the buffer holds its three characters and the terminating
    // NUL.
    ASSERT_EQ(0, addLive<JMBkpJobInfo>(1, [](JMBkpJobInfo_t& r) {
                  r.mediaAgentName = new char[4];
                  std::strcpy(r.mediaAgentName, "ma1");
              }));
    // Job 2's live row has no agent name, so the lookup gives an empty string.
    ASSERT_EQ(0, addLive<JMBkpJobInfo>(2, [](JMBkpJobInfo_t&) {}));
    std::string name = "before";
    EXPECT_TRUE(db.GetMAInUseForBackupJob(1, name, kLocalZorbit));
    EXPECT_EQ("ma1", name);
    EXPECT_TRUE(db.GetMAInUseForBackupJob(2, name, kLocalZorbit));
    EXPECT_EQ("", name);
    name = "before";
    EvLogCapture capture;
    // Job 3 has no live row, so the call returns false.
    EXPECT_FALSE(db.GetMAInUseForBackupJob(3, name, kLocalZorbit));
    // After the table is broken, even job 1 fails, and name keeps its earlier value.
    breakTable("JMBkpJobInfo");
    EXPECT_FALSE(db.GetMAInUseForBackupJob(1, name, kLocalZorbit));
    EXPECT_EQ("before", name);
    // None of the failures writes a log line.
    EXPECT_TRUE(capture.empty()) << "silent";
}

DB_MODES(ReservationReadErrors);

TEST_P(ReservationReadErrors, TheRunningJobsOfAnAgentThatCannotBeRead)
{
    JobManager::GetRunningJobsForMaResp response;
    // Baseline without faults: job 7's hold on ma-one gives one entry and the id list {7}. The
    // fault loop measures against these.
    ASSERT_EQ(0, db.getRunningJobsForMa(std::string("ma-one"), response));
    std::list<long long> jobs;
    ASSERT_TRUE(db.getRunningJobsForMa(77UL, jobs, nullptr));
    ASSERT_EQ((std::list<long long>{7}), jobs);

    for (const ProcedureFault& f : kProcedureFaults) {
        SCOPED_TRACE(f.on);
        EvLogCapture log;
        // Each fault kind in turn is armed on the name-based procedure. The call returns the
        // injected DB_STORAGE code as is.
        kmdb::injectFault(f.kind, "JMGetRunningJobsForMa", DB_STORAGE);
        EXPECT_EQ(DB_STORAGE, db.getRunningJobsForMa(std::string("ma-one"), response)) << "the database's code";
        EXPECT_EQ(1u, response.messageListSize(1)) << "nothing appended";
        EXPECT_NE(nullptr, findLine(log, "Failed to get Information of running jobs that reserved [ma-one]"))
            << allLines(log);

        log.clear();
        kmdb::injectFault(f.kind, "JMGetJobsForMA", DB_STORAGE);
        // The id-based form reports the same fault as false. The list keeps its single id, and the
        // log names the error code and the injected text.
        EXPECT_FALSE(db.getRunningJobsForMa(77UL, jobs, nullptr));
        EXPECT_EQ(1u, jobs.size()) << "nothing appended";
        EXPECT_NE(nullptr, findLine(log, "KMManageDBForJM::getRunningJobsForMa() Failed to get job ids for mediaAgent "
                                         "[77],ErrorCode [1002], ErrorString[" +
                                             injected(f, "JMGetJobsForMA") + "]"))
            << allLines(log);
    }
}

TEST_P(ReservationReadErrors, TheReservedAgentsThatCannotBeRead)
{
    JobManager::ReservedMAForJobResp response;
    ASSERT_TRUE(db.getReservedMaforJob(7, response));
    ASSERT_EQ(1u, response.messageListSize(1));
    for (const ProcedureFault& f : kProcedureFaults) {
        SCOPED_TRACE(f.on);
        kmdb::injectFault(f.kind, "JMGetReservedMAForJob", DB_STORAGE);
        // A fault makes the call return false. The armed fault is consumed, and the entry from the
        // baseline call stays as it was.
        EXPECT_FALSE(db.getReservedMaforJob(7, response));
        EXPECT_EQ(0, kmdb::armedFaults(f.kind, "JMGetReservedMAForJob"));
        EXPECT_EQ(1u, response.messageListSize(1)) << "the response as it was";
    }
}

TEST_P(ReservationReadErrors, TheLastAgentOfANasBackupThatCannotBeRead)
{
    ASSERT_EQ(0, addMasterRow(5));
    exec("INSERT INTO JMBkpStats (jobId, zorbitId, appId, opType) VALUES (5, 2, 2001, 4)");
    // Job 5's last agent is saved once before the loop, so each fault round can retry against real
    // data.
    ASSERT_TRUE(db.saveLastUsedMAInNASBackup(5, kLocalZorbit, 77, nullptr));
    for (const ProcedureFault& f : kProcedureFaults) {
        SCOPED_TRACE(f.on);
        std::string param = "<untouched>";
        EvLogCapture log;
        kmdb::injectFault(f.kind, "JMGetLastMAParamForNAS", DB_STORAGE);
        EXPECT_FALSE(db.getLastMAParamForNAS(7, kLocalZorbit, 2001, static_cast<KMOpType>(4), 1,
                                             static_cast<KMBkpLevel>(1), param, nullptr));
        EXPECT_EQ("<untouched>", param);
        const EvLogRecord* line =
            findLine(log, "Error: Failed to get last media agent param for zorbitId [2] subclientId [2001] opType [4] "
                          "currentPhase [1]. Error [1002] = [" +
                              injected(f, "JMGetLastMAParamForNAS") + "].");
        ASSERT_NE(nullptr, line) << allLines(log);
        // The error line is tagged with job 7, the job that asked, not job 5, which owns the saved
        // agent.
        EXPECT_EQ(7, line->jobId);
        // The retry without an armed fault succeeds, so the injected fault fires only once.
        EXPECT_TRUE(db.getLastMAParamForNAS(7, kLocalZorbit, 2001, static_cast<KMOpType>(4), 1,
                                            static_cast<KMBkpLevel>(1), param, nullptr));
        EXPECT_EQ("ma-one", param);
    }
}

// Both binding modes: the suite is instantiated in reservation_items_test.cpp.
// Jobs 7 and 9 hold reservations on ma-one (client 77): the job read before
// the failure is appended, in both forms.
TEST_P(ReservationReadsFailingPartWay, TheJobsOfAnAgentReadPartWay)
{
    exec("INSERT INTO APP_Client (id, name) VALUES (77, 'ma-one')");
    addJob(7);
    addJob(9);
    hold({500, 7, 41, 1, 1, 0, 0, 0, 77});
    hold({501, 9, 42, 1, 2, 0, 0, 0, 77});

    JobManager::GetRunningJobsForMaResp response;
    EvLogCapture log;
    // The fault lets job 7's row through before the read fails, so the reply keeps that entry and
    // the call still returns DB_STORAGE.
    kmdb::injectFault(FaultKind::Read, "JMGetRunningJobsForMa", DB_STORAGE, 1, 1);
    EXPECT_EQ(DB_STORAGE, db.getRunningJobsForMa(std::string("ma-one"), response));
    EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMGetRunningJobsForMa"));
    const std::vector<JobManager::RunningJobInfo> jobs = response.getMessageListAs<JobManager::RunningJobInfo>(1);
    ASSERT_EQ(1u, jobs.size());
    EXPECT_EQ(7, jobs[0].getint64(1));
    EXPECT_NE(nullptr, findLine(log, "Failed to get Information of running jobs that reserved [ma-one]"))
        << allLines(log);
    // The partial read logs exactly one line: the failure itself.
    EXPECT_EQ(1u, log.size()) << allLines(log);

    std::list<long long> ids{1};
    log.clear();
    // The id-based form is armed the same way. Job 7 is appended after the starting 1 before the
    // failure, yet the call returns false.
    kmdb::injectFault(FaultKind::Read, "JMGetJobsForMA", DB_STORAGE, 1, 1);
    EXPECT_FALSE(db.getRunningJobsForMa(77UL, ids, nullptr));
    EXPECT_EQ(0, kmdb::armedFaults(FaultKind::Read, "JMGetJobsForMA"));
    EXPECT_EQ((std::list<long long>{1, 7}), ids);
    EXPECT_NE(nullptr, findLine(log, "KMManageDBForJM::getRunningJobsForMa() Failed to get job ids for mediaAgent "
                                     "[77],ErrorCode [1002], ErrorString[The database storage failed: injected fault "
                                     "on read of JMGetJobsForMA]"))
        << allLines(log);
}
