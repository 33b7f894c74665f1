// Single facts about a job kept in its option store or read from its task.
#include "support/DbFixture.h"
#include "jobmanager/JMAppMgr.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/config/KMPlatformInfo.h"
#include "platform/log/EvLogCapture.h"
#include "platform/settings/KMGlobalParam.h"
#include "platform/task/EvTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every test stores its options under this job on zorbit 2.
constexpr long long kJob = 40;

class OptionBasedJobFacts : public DbModeTest {
protected:
    void SetUp() override
    {
        DbModeTest::SetUp();
        // Setting the central-server zorbit to "2" makes 2 the default, so calls given zorbit 0
        // resolve to 2. Stored task options from earlier tests are cleared.
        ASSERT_EQ(0, KMGlobalParam().set(kmpiSettingName(KMPI_CENTRAL_SERVER_KEY, KMPI_ZORBIT_ID), "2"));
        ASSERT_EQ(2, JMAppMgr::getDefaultZorbitID());
        EvTask::clearStoredOptions();
    }
    void TearDown() override
    {
        // Clears the stored options again so they cannot reach later tests.
        EvTask::clearStoredOptions();
        DbModeTest::TearDown();
    }
    // Creates a live job on zorbit 2: a JMJobStats row carries the operation type and a JMJobInfo
    // row carries the initiator.
    void addLiveJob(long long jobId, int opType, int initFrom = 0)
    {
        exec("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (" + std::to_string(jobId) + ", 2, " +
             std::to_string(opType) + ")");
        exec("INSERT INTO JMJobInfo (jobId, zorbitId, initFrom) VALUES (" + std::to_string(jobId) + ", 2, " +
             std::to_string(initFrom) + ")");
    }
    // Returns every integer of one attribute for kJob on zorbit 2, ignoring whether the read
    // succeeded. texts below does the same for the texts.
    std::vector<unsigned long> values(unsigned long attribute)
    {
        std::vector<unsigned long> ints;
        std::vector<std::string> texts;
        db.getJobOptions(2, kJob, attribute, &ints, &texts);
        return ints;
    }
    std::vector<std::string> texts(unsigned long attribute)
    {
        std::vector<unsigned long> ints;
        std::vector<std::string> texts;
        db.getJobOptions(2, kJob, attribute, &ints, &texts);
        return texts;
    }
    KMManageDBForJM db;
};

// An empty media list answers true and stores nothing. Selected, succeeded and failed media go
// under attributes 7, 8 and 9, with one row per media id in call order.
TEST_P(OptionBasedJobFacts, EraseMediaListsKeepOneRowPerMedia)
{
    addLiveJob(kJob, 70);  // option rows belong to a live job
    std::vector<unsigned long> none;
    EXPECT_TRUE(db.setSelectedMediaForEraseMediaJob(kJob, none, nullptr));
    EXPECT_TRUE(values(7).empty());

    std::vector<unsigned long> media{11, 12, 13};
    EXPECT_TRUE(db.setSelectedMediaForEraseMediaJob(kJob, media, nullptr));
    EXPECT_TRUE(db.addSucceededMediaForEraseMediaJob(kJob, 11, nullptr));
    EXPECT_TRUE(db.addFailedMediaForMediaEraseJob(kJob, 12, nullptr));
    EXPECT_TRUE(db.addFailedMediaForMediaEraseJob(kJob, 13, nullptr));
    EXPECT_EQ(media, values(7));
    EXPECT_EQ((std::vector<unsigned long>{11}), values(8));
    EXPECT_EQ((std::vector<unsigned long>{12, 13}), values(9));
}

// Only rows named "Destination Path" count, under any attribute id (0 and 5). A NULL text becomes
// "", and results are appended after the vector's existing content in insertion order. The
// zorbit-3 row is not read because the job is looked up on the default zorbit.
TEST_P(OptionBasedJobFacts, RestoredPathsComeOnlyFromRestoreJobs)
{
    addLiveJob(kJob, 29);
    addLiveJob(41, 4);
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 0, "Destination Path", 0, "/restore/a", false));
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 5, "Destination Path", 0, "/restore/b", false));
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 0, "Other", 0, "/not/this", false));
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 0, "Destination Path", 0, nullptr, false));
    exec("INSERT INTO JMJobStats (jobId, zorbitId, opType) VALUES (40, 3, 29)");
    ASSERT_TRUE(db.insertJobOptions(3, kJob, 0, "Destination Path", 0, "/other/zorbit", false));

    std::vector<std::string> paths{"kept"};
    EXPECT_TRUE(db.LookupFilesRestored(kJob, paths));
    EXPECT_EQ((std::vector<std::string>{"kept", "/restore/a", "/restore/b", ""}), paths);

    std::vector<std::string> untouched{"kept"};
    // A job whose operation type is not a restore, and a job with no live row, both answer false
    // and leave the vector untouched.
    EXPECT_FALSE(db.LookupFilesRestored(41, untouched));  // a backup
    EXPECT_FALSE(db.LookupFilesRestored(42, untouched));  // no live row
    EXPECT_EQ(std::vector<std::string>{"kept"}, untouched);
}

TEST_P(OptionBasedJobFacts, ARestoreWithoutPathsHasNone)
{
    addLiveJob(kJob, 29);
    std::vector<std::string> paths;
    EXPECT_TRUE(db.LookupFilesRestored(kJob, paths));
    EXPECT_TRUE(paths.empty());
}

TEST_P(OptionBasedJobFacts, ADatabaseErrorWhileReadingPathsIsAFailure)
{
    addLiveJob(kJob, 29);
    // A failed read answers false and logs one record. Its tag is the method, and its text starts
    // with the table's error.
    exec("DROP TABLE JMJobOptions");
    EvLogCapture log;
    std::vector<std::string> paths;
    EXPECT_FALSE(db.LookupFilesRestored(kJob, paths));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("KMManageDBForJM::LookupFilesRestored()", log.records()[0].tag);
    EXPECT_EQ(0u, log.records()[0].text.find("Database error encountered with table [JMJobOptions], Error = ["));
}

TEST_P(OptionBasedJobFacts, CommandLineStoragePolicies)
{
    addLiveJob(kJob, 4);
    // With this attribute value, command-line support is reported for job type 1 only, and the
    // policy is the row's currentPolicy, 17.
    exec("INSERT INTO JMBkpJobInfo (jobId, zorbitId, currentPolicy, bkpattributes) VALUES (40, 2, 17, 8388608)");
    EXPECT_FALSE(db.bDoesJobSupportCommandLineStoragePolicy(kJob, static_cast<KMJobType>(2), nullptr));
    EXPECT_TRUE(db.bDoesJobSupportCommandLineStoragePolicy(kJob, static_cast<KMJobType>(1), nullptr));
    int policy = -1;
    EXPECT_TRUE(db.getCommandLineStoragePolicyForBackupJob(kJob, policy, nullptr));
    EXPECT_EQ(17, policy);

    // without the attribute bit: from the task when started from the command line
    exec("UPDATE JMBkpJobInfo SET bkpattributes = 1");
    // With attributes 1, support is false. For initiator 0 the policy read still answers true,
    // with policy 0.
    EXPECT_FALSE(db.bDoesJobSupportCommandLineStoragePolicy(kJob, static_cast<KMJobType>(1), nullptr));
    policy = -1;
    EXPECT_TRUE(db.getCommandLineStoragePolicyForBackupJob(kJob, policy, nullptr));  // initiator 0
    EXPECT_EQ(0, policy);

    // With initiator 1, the policy comes from the backup task's option. A missing option answers
    // false with policy 0 and one log line; a stored 23 answers true, returns 23 and logs it.
    exec("UPDATE JMJobInfo SET initFrom = 1");
    EvLogCapture log;
    policy = -1;
    EXPECT_FALSE(db.getCommandLineStoragePolicyForBackupJob(kJob, policy, nullptr));
    EXPECT_EQ(0, policy);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("evBkpTask.getOptionBool(STORAGEPOLICY_STORAGE_POLICY_ID, storagePolicy) returned error.",
              log.records()[0].text);

    EvTask::setStoredOption(kJob, 0, 884434666ULL, 23);
    log.clear();
    EXPECT_TRUE(db.getCommandLineStoragePolicyForBackupJob(kJob, policy, nullptr));
    EXPECT_EQ(23, policy);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("evBkpTask.getOptionBool(STORAGEPOLICY_STORAGE_POLICY_ID, storagePolicy) returned [23].",
              log.records()[0].text);
}

TEST_P(OptionBasedJobFacts, TheFirstMonitoringPolicyStays)
{
    EvLogCapture log;
    // Policy 0 is refused with a log line. A job with no live row answers true and stores nothing.
    EXPECT_FALSE(db.setMonitoringPolicyInfoForLMJob(kJob, 0, nullptr));
    EXPECT_TRUE(db.setMonitoringPolicyInfoForLMJob(kJob, 5, nullptr));  // no live job: nothing to do
    EXPECT_TRUE(texts(45).empty());
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ("Monitoring policy id passed is 0", log.records()[0].text);
    EXPECT_NE(std::string::npos, log.records()[1].text.find("Job not found in JMJobStats table"));

    addLiveJob(kJob, 4);
    EXPECT_TRUE(db.setMonitoringPolicyInfoForLMJob(kJob, 5, nullptr));
    // The first stored policy (5) stays: the second call answers true but does not replace it. The
    // policy is kept as text under attribute 45.
    EXPECT_TRUE(db.setMonitoringPolicyInfoForLMJob(kJob, 6, nullptr));
    EXPECT_EQ(std::vector<std::string>{"5"}, texts(45));
}

TEST_P(OptionBasedJobFacts, TheOverrideUserNameIsOptionSixtyOne)
{
    addLiveJob(kJob, 4);
    // The override name is the text of option 61, capped at 1023 characters. No row gives "", and
    // zorbit 0 resolves to 2.
    EXPECT_EQ("", db.GetOverrideUserNameForJob(kJob, 2, nullptr));
    const std::string longName(1500, 'u');
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 61, "user", 0, longName.c_str(), false));
    EXPECT_EQ(longName.substr(0, 1023), db.GetOverrideUserNameForJob(kJob, 2, nullptr));
    EXPECT_EQ(longName.substr(0, 1023), db.GetOverrideUserNameForJob(kJob, 0, nullptr));  // 0: the local zorbit
}

TEST_P(OptionBasedJobFacts, RetentionOptionsAreRecordedByTheProcedure)
{
    unsigned long error = 77;
    EvLogCapture log;
    // Without a live job the procedure reports ErrorCode 1, which is written to error, and the
    // call answers false.
    EXPECT_FALSE(db.SaveJobRetentionOptions(kJob, error, 2, nullptr));  // no live job
    EXPECT_EQ(1u, error);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(0u, log.records()[0].text.find("KMManageDBForJM::SaveJobRetentionOptions(), Failed to Save Job Retention "
                                            "options in DB ErrorCode [1], Error [0], ["));

    addLiveJob(kJob, 4);
    ASSERT_TRUE(db.insertJobOptions(2, kJob, 70, "Retention Days", 30, "", false));
    error = 77;
    // On success error keeps its old value of 77. Once JMJobRetentionInfo is dropped, the call
    // answers false, sets error to 0 and logs one line.
    EXPECT_TRUE(db.SaveJobRetentionOptions(kJob, error, 2, nullptr));
    EXPECT_EQ(77u, error);

    log.clear();
    exec("DROP TABLE JMJobRetentionInfo");
    EXPECT_FALSE(db.SaveJobRetentionOptions(kJob, error, 2, nullptr));
    EXPECT_EQ(0u, error);
    ASSERT_EQ(1u, log.size());
}

// Every test in the suite runs with parameter 1 and with 0.
INSTANTIATE_TEST_SUITE_P(Modes, OptionBasedJobFacts, ::testing::Values(1, 0), modeName);

}  // namespace
