// The client of a job, where to fetch a database agent's RMAN logs from, and
// the plain functions with C linkage.
#include "support/LookupsSupport.h"
#include "jobmanager/livejobs/managedbforjm/OtherLiveJobLookups.h"
#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_BackupSetName.h"
#include "Db/Tbl/APP_Client.h"
#include "Db/Tbl/JMAdminJobInfoTable.h"
#include "Db/Tbl/JMBkpJobInfo.h"
#include "Db/Tbl/JMJobControlInfo.h"
#include "Db/Tbl/JMJobTaskLink.h"
#include "Db/Tbl/JMRstJobInfo.h"
#include "Db/Tbl/TM_JobRequest.h"
#include "Db/Tbl/TM_Jobs.h"

#include <cstring>

namespace {

// Tests how KMManageDBForJM finds the client a job belongs to, once for each mode that DB_MODES
// supplies. A restore gives its source or destination client from its restore row. A backup gives
// the client of its application. Other job types are refused, with one logged line. The RMAN log
// lookup is checked for its refusals and for how it picks a control client for each agent type:
// from a job option, from a registered control process row, or from a fallback option. The static
// helpers seed master, restore, client, control and option rows through LookupsTest before each
// lookup runs. The last test calls the C-linkage wrappers, which answer 1 or 0.
class Clients : public LookupsTest {
protected:
    // A restore job of that agent type from client 21 to client 22.
    static int addRestore(int job, int appType)
    {
        // The master row goes in first, with type 5. The lookups below treat that type as a
        // restore, while type 3 (job 2 in the first test) is refused.
        if (int rc = addMaster(job, 5); rc != 0)
            return rc;
        // Every seeded restore has source client 21 and destination client 22. Later tests expect
        // these two numbers as the answers.
        return addLive<JMRstJobInfo>(job, [&](JMRstJobInfo_t& r) {
            r.appType = appType;
            r.srcClientId = 21;
            r.destClientId = 22;
        });
    }
    // A client of that name: its id (an identity), or -1.
    static int addClient(const char* name)
    {
        APP_Client t(nullptr);
        std::strcpy(t.getDataPtr()->name, name);
        // The insert fills in the identity column in the data block, so the id is read back from
        // there. A failed insert gives -1, which the callers reject with ASSERT_GT.
        return t.rowInsert(true) == 0 ? t.getDataPtr()->id : -1;
    }
    static int addControlRow(int job, const char* machine, int processType, int platformType)
    {
        // The platform type decides whether the row counts as a running control process. Job 3
        // uses platform 2 and is found; job 4 uses platform 1 and falls back to its option.
        return addLive<JMJobControlInfo>(job, [&](JMJobControlInfo_t& r) {
            std::strcpy(r.machineName, machine);
            r.processType = processType;
            r.platformType = platformType;
        });
    }
    static int addOption(int job, int attribute, long long value)
    {
        // The bool from insertJobOptions is turned into 0 or -1, so this helper follows the same
        // rc convention as the others and works inside ASSERT_EQ(0, ...).
        return KMManageDBForJM().insertJobOptions(kLocalZorbit, job, static_cast<unsigned long>(attribute), "opt",
                                                  value, nullptr, false, nullptr)
                   ? 0
                   : -1;
    }
    // Each refusal of the RMAN lookup must be logged under this tag on its last record.
    const char* tag = "getSourceClientForFetchingRMANLog";
};
DB_MODES(Clients);

TEST_P(Clients, TheClientOfARestoreOrAnotherJob)
{
    // Job 1 is a restore of agent type 2. Job 2 has only a master row of type 3, so the lookup
    // refuses it.
    ASSERT_EQ(0, addRestore(1, 2));
    ASSERT_EQ(0, addMaster(2, 3));
    unsigned long client = 0;
    // The last argument picks the side of the restore: true gives source 21, false gives
    // destination 22.
    EXPECT_TRUE(db.getClientIdForJob(1, client, nullptr, kLocalZorbit, true));
    EXPECT_EQ(21u, client);
    EXPECT_TRUE(db.getClientIdForJob(1, client, nullptr, kLocalZorbit, false));
    EXPECT_EQ(22u, client);

    EvLogCapture capture;
    // The client is preset to 5 so the next checks show that a failure leaves the output
    // untouched.
    client = 5;
    EXPECT_FALSE(db.getClientIdForJob(2, client, nullptr, kLocalZorbit, false));
    // Job 3 has no master row at all and also fails. Yet only one line is logged, so a missing
    // master row fails without logging.
    EXPECT_FALSE(db.getClientIdForJob(3, client, nullptr, kLocalZorbit, false)) << "no master row";
    EXPECT_EQ(5u, client);
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ("KMManageDBForJM::getClientIdForJob(), The api is not supported for this job type.", capture.texts()[0]);
}

TEST_P(Clients, TheClientOfABackupIsItsApplicationsClient)
{
    // A zorbit, an instance name and a backup set are inserted so the application row below has
    // the rows its fields refer to.
    exec("INSERT INTO APP_Zorbit (id, number, aliasName) VALUES (2, 1, 'local')");
    ASSERT_GT(addClient("filler"), 0);
    const int clientId = addClient("db host");
    ASSERT_GT(clientId, 0);
    exec("INSERT INTO APP_InstanceName (id, name) VALUES (1, 'default')");
    APP_BackupSetName set(nullptr);
    std::strcpy(set.getDataPtr()->name, "defaultBackupSet");
    ASSERT_EQ(0, set.rowInsert(true));
    APP_Application app(nullptr);
    app.getDataPtr()->clientId = clientId;
    app.getDataPtr()->appTypeId = 22;
    app.getDataPtr()->instance = 1;
    app.getDataPtr()->backupSet = set.getDataPtr()->id;
    std::strcpy(app.getDataPtr()->subclientName, "default");
    ASSERT_EQ(0, app.rowInsert(true));
    const int appId = app.getDataPtr()->id;
    ASSERT_EQ(0, addMaster(1, 4));
    // Job 1 points at the real application. Job 2 points at appId + 1, an application that was
    // never inserted.
    ASSERT_EQ(0, addLive<JMBkpJobInfo>(1, [&](JMBkpJobInfo_t& r) { r.applicationId = appId; }));
    ASSERT_EQ(0, addMaster(2, 4));
    ASSERT_EQ(0, addLive<JMBkpJobInfo>(2, [&](JMBkpJobInfo_t& r) { r.applicationId = appId + 1; }));

    const unsigned long expected = static_cast<unsigned long>(clientId);
    unsigned long client = 0;
    EXPECT_TRUE(db.getClientIdForJob(1, client, nullptr, kLocalZorbit, false));
    EXPECT_EQ(expected, client);
    client = 0;
    // The C wrapper answers 1 and writes the same client as the member call.
    EXPECT_EQ(1, ::getClientIdForJob(1, &client, nullptr));
    EXPECT_EQ(expected, client);
    client = 5;
    EXPECT_FALSE(db.getClientIdForJob(2, client, nullptr, kLocalZorbit, false)) << "an unknown application";
    EXPECT_FALSE(db.getClientIdForJob(3, client, nullptr, kLocalZorbit, false)) << "no backup row";
    EXPECT_EQ(5u, client);
}

TEST_P(Clients, RmanLogsAreServedOnlyForDatabaseAgents)
{
    // Job 1 reaches the agent-type check with type 13 and is refused there. Job 2 has a backup
    // master but no backup row, so no agent type is found. Job 3 has no rows.
    ASSERT_EQ(0, addRestore(1, 13));
    ASSERT_EQ(0, addMaster(2, 4));  // a backup type without rows
    for (int job : {1, 2, 3}) {
        EvLogCapture capture;
        EvMessageContainer message;
        unsigned long control = 0, source = 0, appType = 0;
        EXPECT_FALSE(db.getSourceClientForFetchingRMANLog(job, control, source, appType, 0, message));
        // Every refusal, whatever its cause, sets this one message id.
        EXPECT_EQ(0x230004E4, message.GetMessageID()) << "job " << job;
        EXPECT_FALSE(capture.empty());
        EXPECT_EQ(tag, capture.records().back().tag);
        EXPECT_EQ(job == 1 ? "Error : View RMAN logs not supported for apptype [13]."
                           : "Error : Failed to get apptype for Job.",
                  capture.texts().back());
    }
}

TEST_P(Clients, TheControlNodeOfADatabaseJob)
{
    // 1: agent 2 with option 29; 2: agent 3 (no option read); 3: agent 80
    // with a registered control process; 4: agent 80 with option 36 only;
    // 5: agent 80 with neither; 6: agent 80 whose machine is unknown.
    for (int job : {1, 2, 3, 4, 5, 6})
        ASSERT_EQ(0, addRestore(job, job == 1 ? 2 : job == 2 ? 3 : 80));
    // Job 1 gets option 29 as its control node. Job 2 also has option 29, but with agent type 3
    // the option is never read, and its control comes back as 22.
    ASSERT_EQ(0, addOption(1, 29, 77));
    ASSERT_EQ(0, addOption(2, 29, 78));
    ASSERT_GT(addClient("filler"), 0);
    const int racNode = addClient("racnode1");
    ASSERT_GT(racNode, 0);
    ASSERT_EQ(0, addControlRow(3, "racnode1", 1, 2));
    ASSERT_EQ(0, addControlRow(4, "racnode1", 1, 1));  // wrong platform: not the control process
    // Job 4's only control row is on the wrong platform, so the lookup falls back to option 36 and
    // logs that it did.
    ASSERT_EQ(0, addOption(4, 36, 66));
    ASSERT_EQ(0, addControlRow(6, "ghost", 1, 2));

    const struct {
        int job;
        bool found;
        unsigned long control;
        unsigned long appType;
        int messageId;
        const char* logged;
    } cases[] = {
        {1, true, 77, 2, 0, nullptr},
        {2, true, 22, 3, 0, nullptr},
        {3, true, static_cast<unsigned long>(racNode), 80, 0, nullptr},
        {4, true, 66, 80, 0, "Control process is not in running state. Got recent control node Id from DB [66]."},
        {5, false, 0, 80, 0x13000752,
         "Unable to get client Id for Oracle RAC job. Control process is not in running state."},
        {6, false, 0, 80, 0x230004E4, "Error : Failed to get client Id for machine name [ghost.]"},
    };
    for (const auto& c : cases) {
        EvLogCapture capture;
        EvMessageContainer message;
        // The message id is preset to 1. The successful cases expect 0 afterwards, so those paths
        // reset the message.
        message.SetMessageID(1, true);
        unsigned long control = 0, source = 0, appType = 0;
        // Zorbit is kLocalZorbit here, while the refusal test passed 0.
        EXPECT_EQ(c.found, db.getSourceClientForFetchingRMANLog(c.job, control, source, appType, kLocalZorbit, message))
            << "job " << c.job;
        EXPECT_EQ(c.appType, appType) << "job " << c.job;
        EXPECT_EQ(c.messageId, message.GetMessageID()) << "job " << c.job;
        if (c.found) {
            EXPECT_EQ(c.control, control) << "job " << c.job;
            // On success the source is always the restore's destination, 22, not its source 21.
            EXPECT_EQ(22u, source) << "job " << c.job;
            // The final line of a success reports the control client, the source and the agent
            // type, and it is logged at level 8.
            EXPECT_EQ(lineOf("Returned controlProcessClientId [%ld] sourceClientId [%ld] apptypeId [%ld].",
                             static_cast<long>(c.control), 22L, static_cast<long>(c.appType)),
                      capture.texts().back());
            EXPECT_EQ(8, capture.records().back().level);
        }
        if (c.logged != nullptr) {
            // Lines specific to a case may come before the final line, so any line in the capture
            // is searched.
            EXPECT_TRUE(hasLine(capture, c.logged)) << "job " << c.job;
        }
    }
}

TEST_P(Clients, ThePlainFunctionsForwardAndAnswerOneOrZero)
{
    // The third argument of addMaster is what GetJobTypeForJobID answers: 136, not the 4 given
    // before it.
    ASSERT_EQ(0, addMaster(1, 4, 136));
    KMOpType type = static_cast<KMOpType>(0);
    EXPECT_EQ(1, ::GetJobTypeForJobID(1, &type, 0));
    EXPECT_EQ(136, type);
    EXPECT_EQ(0, ::GetJobTypeForJobID(2, &type, 0));
    // A null output pointer answers 0, even though the job exists.
    EXPECT_EQ(0, ::GetJobTypeForJobID(1, nullptr, 0));

    ASSERT_EQ(0, addRow<TM_JobRequest>([](TM_JobRequest_t& r) { r.taskId = 500; }));
    // The task lookup goes from job 1 through TM_Jobs to jobRequestId 1, then to that request's
    // taskId 500.
    ASSERT_EQ(0, addRow<TM_Jobs>([](TM_Jobs_t& r) {
                  r.jobId = 1;
                  r.jobRequestId = 1;
              }));
    unsigned long task = 0;
    EXPECT_EQ(1, ::getTaskIDForJob(1, &task));
    EXPECT_EQ(500u, task);
    EXPECT_EQ(0, ::getTaskIDForJob(2, &task));

    ASSERT_EQ(0, addRestore(3, 2));
    unsigned long client = 0;
    // The wrapper answers the destination side of the restore, 22.
    EXPECT_EQ(1, ::getClientIdForJob(3, &client, nullptr));
    EXPECT_EQ(22u, client) << "the destination client";
    EXPECT_EQ(0, ::getClientIdForJob(4, &client, nullptr));

    JMJobTaskLink link(nullptr);
    link.getDataPtr()->timeStamp = 100;
    ASSERT_EQ(0, link.rowInsert(true));
    JMNWBkpReq90 request;
    // The request names the link row just inserted, so the write succeeds. A taskLinkId of 0 names
    // no link and answers 0.
    request.taskLinkId = link.getDataPtr()->ID;
    EXPECT_EQ(1, ::writeBackupJobDatabaseRecord(&request, 100));
    request.taskLinkId = 0;
    EXPECT_EQ(0, ::writeBackupJobDatabaseRecord(&request, 100));

    // An administrative row with default fields is enough for job 5's stream update. Job 6 has no
    // row and answers 0.
    ASSERT_EQ(0, addLive<JMAdminJobInfoTable>(5, [](JMAdminJobInfoTable_t&) {}));
    EXPECT_EQ(1, ::updateAdminJobStreams(5, 3, 2));
    EXPECT_EQ(0, ::updateAdminJobStreams(6, 3, 2));

    ASSERT_EQ(0, addLive<JMBkpJobInfo>(8, [](JMBkpJobInfo_t& r) {
                  // Three bytes hold "ma" and its terminator.
                  r.mediaAgentName = new char[3];
                  std::strcpy(r.mediaAgentName, "ma");
              }));
    std::string agent;
    // The media agent name is copied into the std::string. Job 9 has no backup row and answers 0.
    EXPECT_EQ(1, ::GetMAInUseForBackupJob(8, &agent, kLocalZorbit));
    EXPECT_EQ("ma", agent);
    EXPECT_EQ(0, ::GetMAInUseForBackupJob(9, &agent, kLocalZorbit));
}

}  // namespace
