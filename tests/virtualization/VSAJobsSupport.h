/*
 * Builds one fixed job picture through small SQL helpers that each paste a row into a job or link
 * table, then composes them in seed. VSAJobsTest runs seed after LocalZorbitTest::SetUp, so every
 * test starts from the same rows. Order matters in seed: the zorbit row, clients, agent types,
 * instance and backup set come before the subclients that refer to them, and each job gets its
 * master row before its live or completed rows. Apart from master's optional zorbit argument, the
 * helpers write zorbit 2 as a literal.
 */
#pragma once
// One virtual-server fixture for the per-VM, application-aware, Revivo and
// replication tests (local zorbit 2, both binding modes):
//
//   clients      50 "vsa-proxy" (the virtual-server client), VMs 61 "vm-a",
//                62 "vm-b", 63 "vm-c"; 64 "vm-d" (a VM with no job)
//   subclient    5000 "vsa" 50/106 (default); 5001 "fs" 50/33 default,
//                5002 "fs2" 50/33 default (higher id), 5003 "docs" 50/33;
//                all of instance 600 and backup set 700; zorbit 2
//   parent 100   live, per-VM mode (bkpAttributesEx 0x40000000), opType 4,
//                initFrom 3, policy 7, acted on 99, started 1700000000, level 1
//   children     101 (VM 61) and 102 (VM 62) live per-VM jobs (0x4000000);
//                103 (VM 63) completed (JMBkpStats only); links of type 7
//                100 -> 101, 102, 103; parent option 53 '101', '102', '103'
//   app-aware    110 completed child (initFrom 2) linked to 100 in
//                JMVSAAppJobLink
#include "support/ConfigFixture.h"
#include "support/LocalZorbitFixture.h"

#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"

#include <string>

namespace vsa {

constexpr int kProxy = 50, kVmA = 61, kVmB = 62, kVmC = 63, kVmD = 64;
constexpr int kInstance = 600, kBackupSet = 700;
constexpr int kVsaSc = 5000, kFsSc = 5001, kFs2Sc = 5002, kDocsSc = 5003;
constexpr int kParent = 100, kChildA = 101, kChildB = 102, kChildC = 103, kAppAwareChild = 110;
// The parent and child bits differ by one hex digit (0x40000000 against 0x4000000); liveBackup
// writes them into bkpAttributesEx.
constexpr long long kPerVMParentBit = 0x40000000, kPerVMChildBit = 0x4000000;

// Only numbers go through n; text pasted into SQL goes through cfg::q so that quotes are doubled.
inline std::string n(long long v) { return std::to_string(v); }

// The master row, always with status 1; its zorbit defaults to kLocalZorbit while the other
// helpers hard-code 2.
inline void master(long long job, int zorbit = kLocalZorbit)
{
    cfg::sql("INSERT INTO JMJobStats (jobId, zorbitId, status) VALUES (" + n(job) + ", " + n(zorbit) + ", 1)");
}

// Writes the master row first, so every live job also has its JMJobStats row; state defaults to 1.
inline void liveJob(long long job, int opType, int initFrom = 1, long long startTime = 0, int userId = 0,
                    int phase = 0, int state = 1)
{
    master(job);
    cfg::sql("INSERT INTO JMJobInfo (jobId, zorbitId, opType, initFrom, jobStartTime, userId, currentPhase, state) "
             "VALUES (" + n(job) + ", 2, " + n(opType) + ", " + n(initFrom) + ", " + n(startTime) + ", " + n(userId) +
             ", " + n(phase) + ", " + n(state) + ")");
}

// Adds only the JMBkpJobInfo row, so it follows a liveJob call for the same job, as seed does for
// 100, 101 and 102.
inline void liveBackup(long long job, int appId, long long attributesEx, int targetClient, int bkpLevel = 1,
                       int policy = 0, int actedOn = 0)
{
    cfg::sql("INSERT INTO JMBkpJobInfo (jobId, zorbitId, applicationId, bkpAttributesEx, targetClientId, bkpLevel, "
             "currentPolicy, jobIdActedOn) VALUES (" + n(job) + ", 2, " + n(appId) + ", " + n(attributesEx) + ", " +
             n(targetClient) + ", " + n(bkpLevel) + ", " + n(policy) + ", " + n(actedOn) + ")");
}

// Writes only JMBkpStats with status 1 and no live rows; the caller adds the master row, as seed
// does for 103 and 110.
inline void completedBackup(long long job, int appId, int targetClient, int initFrom = 1)
{
    cfg::sql("INSERT INTO JMBkpStats (jobId, zorbitId, appId, targetClientId, initFrom, status) VALUES (" + n(job) +
             ", 2, " + n(appId) + ", " + n(targetClient) + ", " + n(initFrom) + ", 1)");
}

// childAppid is always 0; parentAppid defaults to the virtual-server subclient 5000.
inline void link(long long parent, long long child, int type, int parentApp = kVsaSc)
{
    cfg::sql("INSERT INTO JMJobDataLink (zorbitId, parentJobId, childJobId, parentAppid, childAppid, linkType) "
             "VALUES (2, " + n(parent) + ", " + n(child) + ", " + n(parentApp) + ", 0, " + n(type) + ")");
}

// attributeName is always 'opt'; the text is quoted through cfg::q and the integer value defaults
// to 0.
inline void option(long long job, int attributeId, const std::string& text, long long valueInt = 0)
{
    cfg::sql("INSERT INTO JMJobOptions (jobId, zorbitId, attributeId, attributeName, attributeValueInt, "
             "attributeValue) VALUES (" + n(job) + ", 2, " + n(attributeId) + ", 'opt', " + n(valueInt) + ", " +
             cfg::q(text) + ")");
}

inline void seed()
{
    cfg::sql("INSERT INTO APP_Zorbit (id, number, aliasName) VALUES (2, 1, 'vsa-zorbit')");
    cfg::addClient(kProxy, "vsa-proxy");
    cfg::addClient(kVmA, "vm-a");
    cfg::addClient(kVmB, "vm-b");
    cfg::addClient(kVmC, "vm-c");
    cfg::addClient(kVmD, "vm-d");
    // INSERT OR IGNORE keeps rows for types 106 and 33 that may already exist from failing the
    // insert.
    cfg::sql("INSERT OR IGNORE INTO App_ovuType (type, isCWEjobValid, name) VALUES (106, 0, 'Virtual Server'), "
             "(33, 1, 'Windows File System')");
    cfg::addInstance(kInstance, "vsa-instance");
    cfg::addBackupSet(kBackupSet, "defaultBackupSet");
    // The 0x8 argument goes to vsa, fs and fs2 but not docs, matching the "default" marks in the
    // table above.
    cfg::addSubclient(kVsaSc, kProxy, 106, kInstance, kBackupSet, "vsa", 0x8);
    cfg::addSubclient(kFsSc, kProxy, 33, kInstance, kBackupSet, "fs", 0x8);
    cfg::addSubclient(kFs2Sc, kProxy, 33, kInstance, kBackupSet, "fs2", 0x8);
    cfg::addSubclient(kDocsSc, kProxy, 33, kInstance, kBackupSet, "docs");

    // Parent 100: opType 4, initFrom 3 and start 1700000000, then a backup row with the per-VM
    // parent bit, target client 0, level 1, policy 7 and acted-on job 99.
    liveJob(kParent, 4, 3, 1700000000);
    liveBackup(kParent, kVsaSc, kPerVMParentBit, 0, 1, 7, 99);
    liveJob(kChildA, 4);
    liveBackup(kChildA, kVsaSc, kPerVMChildBit, kVmA);
    liveJob(kChildB, 4);
    liveBackup(kChildB, kVsaSc, kPerVMChildBit, kVmB);
    // Child 103 gets no JMJobInfo or JMBkpJobInfo row, only the master row and JMBkpStats, so it
    // reads as completed while 101 and 102 stay live.
    master(kChildC);
    completedBackup(kChildC, kVsaSc, kVmC);
    // Each child gets a type-7 link from 100 and a parent option 53 holding its id as text, added
    // in the order 101, 102, 103.
    for (int child : {kChildA, kChildB, kChildC}) {
        link(kParent, child, 7);
        option(kParent, 53, n(child));
    }
    master(kAppAwareChild);
    // The application-aware child has target client 0 and initFrom 2, which sets it apart from the
    // per-VM children.
    completedBackup(kAppAwareChild, kVsaSc, 0, 2);
    // The ids are literals that must stay equal to kParent, kAppAwareChild and kVsaSc.
    cfg::sql("INSERT INTO JMVSAAppJobLink (parentJobId, childJobId, zorbitId, parentAppId, childAppId, flags, "
             "workFlowJobId) VALUES (100, 110, 2, 5000, 5000, 0, 0)");
}

}  // namespace vsa

class VSAJobsTest : public LocalZorbitTest {
protected:
    void SetUp() override
    {
        LocalZorbitTest::SetUp();
        // The wrapper makes a fatal failure raised inside seed also end SetUp, so no test runs on
        // a half-seeded database.
        ASSERT_NO_FATAL_FAILURE(vsa::seed());
    }
    KMManageDBForJM db;
    JMAppMgr app;
};
