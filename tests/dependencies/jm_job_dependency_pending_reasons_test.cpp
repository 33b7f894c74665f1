// Pending reasons read back from a job's waits, the removal of its client
// wait, the clean-up when a job ends, and the clients that triggers wait on.
#include "JobDependencySupport.h"

#include "Db/Tbl/JMJobWF.h"

namespace {

// A function-local static, so the vector exists before any callback reaches record. It keeps its
// entries across tests, hence the clear before use.
std::vector<int>& g_firedCodes()
{
    static std::vector<int> codes;
    return codes;
}
// Registered as a JMJobDependency callback, it records each code it is told.
void record(JMDependencyCode c) { g_firedCodes().push_back(c); }

}  // namespace

DB_MODES(PendingReasons);

TEST_P(PendingReasons, AJobWithoutWaitsHasNone)
{
    EvLogCapture capture;
    EvMessageContainer reason;
    holdOld(reason);
    bool composed = true;
    unsigned long clientId = 9;
    // Nothing is found: the reason keeps holdOld's id 77, while composed and clientId are reset to
    // false and 0 rather than left as they were set, and nothing is logged.
    EXPECT_FALSE(query(10, &reason, &composed, 1, nullptr, &clientId));
    EXPECT_EQ(77, reason.GetMessageID());
    EXPECT_FALSE(composed);
    EXPECT_EQ(0u, clientId);
    EXPECT_TRUE(capture.empty());
}

TEST_P(PendingReasons, DirtyWaitsComposeOnceAndTurnClean)
{
    ASSERT_EQ(0, addLiveJob(12));
    ASSERT_EQ(0, addLiveJob(13));
    // This is one wait of job 10 on both job 12 and job 13.
    dep.addDependency(10, std::vector<long long>{12, 13}, code(8), false, false, "", nullptr);

    EvMessageContainer reason;
    bool composed = false;
    std::vector<long long> awaited{5};
    // The two awaited jobs are appended after the 5 already there, and the message names them
    // joined by a comma, as "12,13".
    EXPECT_TRUE(query(10, &reason, &composed, 1, &awaited));
    EXPECT_EQ(0x1300029A, reason.GetMessageID());
    EXPECT_EQ(std::vector<std::string>{"12,13"}, argumentsOf(reason));
    EXPECT_TRUE(composed);
    EXPECT_EQ((std::vector<long long>{5, 12, 13}), awaited);
    // Composing clears the dirty flag of job 10's waits.
    EXPECT_EQ(0, countRows("JMDependencyTable", "jobId = 10 AND dirtyFlag = 1"));

    holdOld(reason);
    // The waits are clean now, so the reason keeps 77 and composed stays false, though true is
    // still returned because the wait exists.
    EXPECT_TRUE(query(10, &reason, &composed));
    EXPECT_EQ(77, reason.GetMessageID());
    EXPECT_FALSE(composed);
}

TEST_P(PendingReasons, EachCodeHasItsMessage)
{
    ASSERT_EQ(0, addLiveJob(20));
    ASSERT_EQ(0, addClient(7, "  laptop  "));
    struct Case {
        int code;
        int messageId;
        std::vector<std::string> arguments;
    } cases[] = {
        {1, 0x13000299, {"20"}},
        {4, 0x13000298, {}},
        {8, 0x1300029A, {"20"}},
        {16, 0x1300052E, {"the nightly copy"}},
        {32, 0x1300046B, {"laptop"}},
        {64, 0x1300080E, {"20"}},
        {128, 0x1300088A, {"20"}},
        {7, 0x1300052E, {"the nightly copy"}},
    };
    // Each case gets a new waiting job, from 101 upward, so one case's wait cannot change another
    // case's message.
    long long job = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ++job;
        // Code 32 waits on client 7, whose name "  laptop  " comes back trimmed on both sides. The
        // other codes wait on job 20, and the description loses its trailing spaces in the message
        // for codes 16 and 7.
        if (c.code == 32)
            dep.addClientDependency(job, 7, code(32), nullptr);
        else
            dep.addDependency(job, 20, code(c.code), false, false, "the nightly copy   ", nullptr);
        EvMessageContainer reason;
        holdOld(reason);
        EXPECT_TRUE(query(job, &reason));
        EXPECT_EQ(c.messageId, reason.GetMessageID());
        EXPECT_EQ(c.arguments, argumentsOf(reason));
    }
}

TEST_P(PendingReasons, TheHighestCodeWithAMessageWins)
{
    ASSERT_EQ(0, addLiveJob(20));
    ASSERT_EQ(0, addClient(7, "laptop"));
    dep.addDependency(10, 20, code(8), false, false, "", nullptr);
    dep.addClientDependency(10, 7, code(32), nullptr);
    EvMessageContainer reason;
    // Job 10 waits with codes 8 and 32, and code 32's message is the one given.
    EXPECT_TRUE(query(10, &reason));
    EXPECT_EQ(0x1300046B, reason.GetMessageID());
    EXPECT_EQ(std::vector<std::string>{"laptop"}, argumentsOf(reason));

    // A client without a name yields no message: code 8's stands.
    dep.addDependency(11, 20, code(8), false, false, "", nullptr);
    // Client 8 was never added, so it has no name.
    dep.addClientDependency(11, 8, code(32), nullptr);
    EvMessageContainer other;
    EXPECT_TRUE(query(11, &other));
    EXPECT_EQ(0x1300029A, other.GetMessageID());
    EXPECT_EQ(std::vector<std::string>{"20"}, argumentsOf(other));
}

TEST_P(PendingReasons, MinRowsAndCleanWaits)
{
    // Job 30 is never added as a live job, yet the wait is made.
    dep.addDependency(10, 30, code(4), false, false, "", nullptr);
    // Without a container nothing groups; reading to the end still cleans.
    EXPECT_FALSE(dep.isJobOnDependencyList(10, JMDEP_ANY, nullptr, nullptr, nullptr, nullptr, 2, nullptr));
    // Job 10 has one wait, fewer than the 2 asked for, so the call gave false; its dirty flag was
    // cleared all the same.
    EXPECT_EQ(0, countRows("JMDependencyTable", "dirtyFlag = 1"));
    // With a minimum of 1, the single wait is enough.
    EXPECT_TRUE(dep.isJobOnDependencyList(10, JMDEP_ANY, nullptr, nullptr, nullptr, nullptr, 1, nullptr));
    // By code: another code's waits do not count.
    EXPECT_FALSE(dep.isJobOnDependencyList(10, code(1), nullptr, nullptr, nullptr, nullptr, 1, nullptr));

    // A clean wait after a dirty one ends the reading: nothing composed,
    // the dirty wait stays dirty, yet the composed flag was already set.
    ASSERT_EQ(0, addLiveJob(20));
    dep.addDependency(10, 20, code(8), false, false, "", nullptr);
    // Cleans both of job 10's waits; the UPDATE below makes the code-4 one dirty again.
    ASSERT_EQ(0, dep.setDirtyFlag(false, 10));
    exec("UPDATE JMDependencyTable SET dirtyFlag = 1 WHERE jobId = 10 AND triggerId IN "
         "(SELECT id FROM JMDependencyTriggerTable WHERE triggerCode = 4)");
    EvMessageContainer reason;
    holdOld(reason);
    bool composed = false;
    // True is returned because waits exist; the 77 left by holdOld shows that no message was
    // composed.
    EXPECT_TRUE(query(10, &reason, &composed));
    EXPECT_EQ(77, reason.GetMessageID());
    EXPECT_TRUE(composed);
    EXPECT_EQ(1, countRows("JMDependencyTable", "jobId = 10 AND dirtyFlag = 1"));
}

TEST_P(PendingReasons, AFailureToCleanIsOnlyLogged)
{
    dep.addDependency(10, 30, code(4), false, false, "", nullptr);
    // Clean-up UPDATEs on JMDependencyTable now fail.
    refuse("JMDependencyTable", "UPDATE");
    EvLogCapture capture;
    EvMessageContainer reason;
    // The message is still composed from the code-4 wait and true is returned; the failed cleaning
    // shows only in the log.
    EXPECT_TRUE(query(10, &reason));
    EXPECT_EQ(0x13000298, reason.GetMessageID());
    EXPECT_TRUE(loggedContaining(capture, "JMJobDependency::isJobOnDependencyList(), Failed to set the dirty flag on dependency "
                                "table, Error ["));
}

TEST_P(PendingReasons, TheClientWaitOfAJobGoesAlone)
{
    ASSERT_EQ(0, addClient(7, "laptop"));
    dep.addClientDependency(10, 7, code(32), nullptr);
    dep.addClientDependency(11, 7, code(32), nullptr);
    // The static list may still hold codes from earlier tests.
    g_firedCodes().clear();
    JMJobDependency::addCallbackFunction(record);
    // Removes job 10's wait only. The trigger on client 7 stays because job 11 still waits on it,
    // and it goes with job 11's removal.
    EXPECT_TRUE(dep.removeClientDependency(10));
    EXPECT_EQ(0, countRows("JMDependencyTable", "jobId = 10"));
    EXPECT_EQ(1, countRows("JMDependencyTable", "jobId = 11"));
    EXPECT_EQ(1, countRows("JMDependencyTriggerTable", "clientId = 7"));
    EXPECT_TRUE(dep.removeClientDependency(11));
    EXPECT_EQ(0, countRows("JMDependencyTriggerTable"));
    // No client wait: nothing to do.
    EXPECT_TRUE(dep.removeClientDependency(12));
    JMJobDependency::removeCallbackFunction(record);
    // One code 32 was recorded per removal that took a wait; job 12's removal fired nothing.
    EXPECT_EQ((std::vector<int>{32, 32}), g_firedCodes());
}

TEST_P(PendingReasons, AFinishedJobFreesItsWaitersAndDropsItsWaits)
{
    ASSERT_EQ(0, addLiveJob(20));
    ASSERT_EQ(0, addClient(7, "laptop"));
    for (int c : {1, 4, 8, 16, 64, 128})
        dep.addDependency(100 + c, 20, code(c), false, false, "", nullptr);
    // The waits on job 20 belong to jobs 101, 104, 108, 116, 164 and 228. Job 20 itself waits on
    // job 30 and on client 7, and job 21 also waits on client 7: nine waits in all.
    dep.addDependency(20, 30, code(4), false, false, "", nullptr);
    dep.addClientDependency(20, 7, code(32), nullptr);
    dep.addClientDependency(21, 7, code(32), nullptr);

    struct Case {
        bool commit;
        int waitsLeft;
    } cases[] = {{false, 9}, {true, 2}};
    // The rollback case runs first, so the commit case meets all nine waits again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commit);
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        EXPECT_TRUE(dep.jobFinished(20, &tran));
        // The client wait went without a transaction, which on this thread
        // is inside the open one: it follows the caller's decision too.
        ASSERT_EQ(0, c.commit ? tran.commitTran(false) : tran.rollbackTran());
        // After the commit, two waits stay: job 104's code-4 wait on job 20, which jobFinished
        // leaves, and job 21's wait on the client.
        EXPECT_EQ(c.waitsLeft, countRows("JMDependencyTable"));
    }
    // Left: the code-4 wait on 20, and 21's wait on the client.
    EXPECT_EQ(1, countRows("JMDependencyTable", "jobId = 104"));
    EXPECT_EQ(1, countRows("JMDependencyTable", "jobId = 21"));
    EXPECT_EQ(0, countRows("JMDependencyTable", "jobId = 20"));
    // The trigger on job 30 outlives job 20's wait on it.
    EXPECT_EQ(1, countRows("JMDependencyTriggerTable", "jobId = 30"));
}

TEST_P(PendingReasons, ClientsThatTriggersWaitOn)
{
    std::vector<unsigned long> clients{5};
    // Results are appended, so with no client triggers the 5 stays alone.
    EXPECT_TRUE(dep.getOfflineClientDependencies(clients));
    EXPECT_EQ(std::vector<unsigned long>{5}, clients);

    ASSERT_EQ(0, addClient(7, "laptop"));
    ASSERT_EQ(0, addClient(8, "desktop"));
    dep.addClientDependency(10, 8, code(32), nullptr);
    dep.addClientDependency(11, 7, code(32), nullptr);
    dep.addClientDependency(12, 8, code(32), nullptr);
    dep.addDependency(13, 30, code(4), false, false, "", nullptr);
    EXPECT_TRUE(dep.getOfflineClientDependencies(clients));
    // Client 8 appears once, and before client 7, although two jobs wait on it.
    EXPECT_EQ((std::vector<unsigned long>{5, 8, 7}), clients);

    // Client triggers hold job 0: a job's client comes through its waits.
    struct Case {
        long long jobId;
        unsigned long clientId;
    } cases[] = {{10, 8}, {11, 7}, {12, 8}, {13, 0}, {14, 0}, {(1LL << 32) + 11, 7}};
    for (const Case& c : cases) {
        // The 99 is overwritten with 0 when a job has no client wait, including job 14, which has
        // no waits at all. (1 << 32) + 11 resolves to job 11's client, so the job id is matched by
        // its low 32 bits.
        unsigned long clientId = 99;
        EXPECT_TRUE(dep.getOfflineClientIdForJob(c.jobId, clientId)) << c.jobId;
        EXPECT_EQ(c.clientId, clientId) << c.jobId;
    }
}
