// Task codes mapped to job codes: the whole operation-type table, the two
// pairs that read task options, backup levels, initiators, sub-operation types.
#include "support/JobOptionsSupport.h"

namespace {

// Each row gives a sub-task type, a task operation code and the expected job operation code; 0
// means no mapping.
struct Pair {
    int subTaskType, taskOp, jobOp;
};

// Every mapped pair, and the unmapped neighbours that matter.
const Pair kPairs[] = {
    {1, 9, 91}, {1, 4002, 11}, {1, 4004, 17}, {1, 4005, 21}, {1, 4006, 20}, {1, 4007, 31}, {1, 4008, 26},
    {1, 4009, 32}, {1, 4010, 33}, {1, 4011, 38}, {1, 4013, 41}, {1, 4014, 42}, {1, 4015, 46}, {1, 4016, 44},
    {1, 4017, 47}, {1, 4018, 10}, {1, 4019, 36}, {1, 4020, 35}, {1, 4021, 62}, {1, 4022, 53}, {1, 4023, 63},
    {1, 4024, 33}, {1, 4025, 64}, {1, 4026, 67}, {1, 4027, 68}, {1, 4028, 61}, {1, 4029, 71}, {1, 4030, 72},
    {1, 4031, 69}, {1, 4032, 74}, {1, 4033, 78}, {1, 4035, 63}, {1, 4036, 80}, {1, 4037, 81}, {1, 4038, 85},
    {1, 4039, 86}, {1, 4040, 88}, {1, 4041, 89}, {1, 4042, 93}, {1, 4043, 95}, {1, 4045, 108}, {1, 4046, 126},
    {1, 4047, 135}, {1, 5000, 39}, {1, 5008, 69}, {1, 5009, 79}, {1, 5010, 92}, {1, 5013, 99}, {1, 5017, 125},
    {1, 5018, 107}, {1, 5019, 111}, {1, 5020, 113}, {1, 5021, 119}, {1, 5022, 124}, {1, 5023, 134},
    // not mapped under 1
    {1, 0, 0}, {1, 8, 0}, {1, 10, 0}, {1, 4001, 0}, {1, 4012, 0}, {1, 4034, 0}, {1, 4044, 0}, {1, 4048, 0},
    {1, 5001, 0}, {1, 5002, 0}, {1, 5003, 0}, {1, 5004, 0}, {1, 5005, 0}, {1, 5006, 0}, {1, 5007, 0}, {1, 5011, 0},
    {1, 5012, 0}, {1, 5014, 0}, {1, 5015, 0}, {1, 5016, 0}, {1, 5024, 0}, {1, 5026, 0},
    // backup
    {2, 2, 4}, {2, 3, 51}, {2, 4, 50}, {2, 5, 58}, {2, 6, 76}, {2, 10, 87}, {2, 4033, 78}, {2, 4034, 75},
    {2, 5024, 4}, {2, 5027, 4}, {2, 0, 0}, {2, 1, 0}, {2, 7, 0}, {2, 8, 0}, {2, 9, 0}, {2, 4002, 0}, {2, 5025, 0},
    // restore
    {3, 1001, 5}, {3, 1002, 5}, {3, 1003, 5}, {3, 1005, 5}, {3, 1007, 5}, {3, 3001, 5}, {3, 1006, 48},
    {3, 1004, 0}, {3, 1000, 0}, {3, 1008, 0}, {3, 2, 0},
    // sub-task type 4
    {4, 5000, 39}, {4, 5001, 4}, {4, 5002, 4}, {4, 5003, 4}, {4, 5004, 4}, {4, 5005, 4}, {4, 5006, 4},
    {4, 5007, 4}, {4, 5008, 0}, {4, 4999, 0}, {4, 2, 0},
    // no sub-task type of these has a mapping
    {0, 2, 0}, {0, 4002, 0}, {5, 2, 0}, {5, 5000, 0}, {6, 4002, 0}, {7, 1001, 0}, {-1, 2, 0},
};

class OperationTypes : public JobOptionsTest {};
DB_MODES(OperationTypes);

// On failure the message names the pair. The mapping is not one-to-one: 4010 and 4024 both give
// 33, 4023 and 4035 both give 63, and 4033 gives 78 under both sub-task 1 and sub-task 2. Sub-task
// types 0, 5, 6, 7 and -1 map nothing.
TEST_P(OperationTypes, EveryPairOfTheTable)
{
    for (const Pair& p : kPairs)
        EXPECT_EQ(p.jobOp, db.GetJmOperationType(static_cast<TMMsg::SubTaskType>(p.subTaskType), p.taskOp, kJob))
            << "(" << p.subTaskType << ", " << p.taskOp << ")";
}

TEST_P(OperationTypes, AuxiliaryCopyAsksTheProcedureOnlyWithScalableAllocation)
{
    // Task code 4003 under sub-task 1 is absent from the table because its answer depends on a
    // stored option and on a procedure.
    const auto auxCopy = [&] { return db.GetJmOperationType(static_cast<TMMsg::SubTaskType>(1), 4003, kJob); };
    EvLogCapture log;
    // With the option missing, the answer is 13 and one failure line is logged.
    EXPECT_EQ(13, auxCopy());  // option not set: no procedure
    EXPECT_EQ((std::vector<std::string>{"Failed to get useScalable Resource Allocation option"}), log.texts());

    // Once the option is 1, the procedure is consulted. Without an administrative row it reports
    // errorCode 1, and the answer is 104.
    EvTask::setStoredOption(kJob, 0, 449788653, 1);
    log.clear();
    EXPECT_EQ(104, auxCopy()) << "no administrative row: the procedure reports an error";
    EXPECT_EQ((std::vector<std::string>{"retCode [0] errorCode [1] returnValue [0]"}), log.texts());

    // The job's administrative row points at archive group 5. Only copy 1 of that group is active,
    // so the procedure succeeds but asks for the old style, and the answer is 13.
    exec("INSERT INTO JMJobInfo (jobId, zorbitId) VALUES (41, 2)");
    exec("INSERT INTO JMAdminJobInfoTable (jobId, zorbitId, archGrpID) VALUES (41, 2, 5)");
    exec("INSERT INTO archGroupCopy (id, archGroupId, copy, isActive) VALUES (1, 5, 1, 1), (2, 5, 2, 0)");
    log.clear();
    EXPECT_EQ(13, auxCopy()) << "no active secondary copy: old style";
    EXPECT_EQ((std::vector<std::string>{"retCode [0] errorCode [0] returnValue [0]",
                                        "useScalable Resource Allocation option is set but as per "
                                        "ArchChunkToReplicateAllowed procedure we should run old style auxcopy job."}),
              log.texts());

    // Making copy 2 active as well gives 104.
    exec("UPDATE archGroupCopy SET isActive = 1 WHERE id = 2");
    EXPECT_EQ(104, auxCopy());

    // Removing the procedure's row makes the call fail, and a failure also answers 104.
    exec("DELETE FROM KMDBProcedure WHERE name = 'archChunkToReplicateAllowed'");
    EXPECT_EQ(104, auxCopy()) << "a database error gives the scalable copy";
}

TEST_P(OperationTypes, InventoryCrawlMapsItsActualOperationType)
{
    // Task code 5025 takes its answer from stored option 140018, which holds the actual operation
    // code: 4022 gives 53, 5020 gives 113, 5022 gives 124, and 4002 or 0 gives 0. A missing option
    // gives 0 plus a log line.
    const auto crawl = [&] { return db.GetJmOperationType(static_cast<TMMsg::SubTaskType>(1), 5025, kJob); };
    EvLogCapture log;
    EXPECT_EQ(0, crawl());
    EXPECT_EQ((std::vector<std::string>{"Failed to get actual operation type of TASK_OPERATION_TYPE_INVENTORY_CRAWL"}),
              log.texts());
    const std::pair<int, int> actual[] = {{4022, 53}, {5020, 113}, {5022, 124}, {4002, 0}, {0, 0}};
    for (const auto& a : actual) {
        EvTask::setStoredOption(kJob, 0, 140018, a.first);
        EXPECT_EQ(a.second, crawl()) << a.first;
    }
    log.clear();
    // The last stored value from the loop is 0, so this call logs the found value 0.
    crawl();
    EXPECT_EQ((std::vector<std::string>{"Found operation type: [0]"}), log.texts());
}

class BackupLevels : public JobOptionsTest {
protected:
    // Inserts an application row under client 1 with the given app type. The level tests look up
    // these rows by application id.
    void addApplication(int id, int appType)
    {
        exec("INSERT INTO APP_Application (id, clientId, appTypeId) VALUES (" + std::to_string(id) + ", 1, " +
             std::to_string(appType) + ")");
    }
};
DB_MODES(BackupLevels);

// Each entry is task level, variant, expected job level. Only level 4 depends on the variant: 1
// gives 0x4000, 2 gives 128, and any other variant gives 64. Levels 2 and 6 give 2 without an
// application, and unlisted levels give 0.
TEST_P(BackupLevels, PlainLevels)
{
    const int cases[][3] = {// task level, variant, job level
                            {1, 0, 1},      {3, 0, 4},      {4, 1, 0x4000}, {4, 2, 128},     {4, 0, 64},
                            {4, 3, 64},     {5, 0, 512},    {8, 0, 0x800},  {9, 0, 0x1000},  {10, 0, 0x2000},
                            {11, 0, 0x20000}, {12, 0, 0x40000}, {15, 0, 0x200000}, {0, 0, 0}, {13, 0, 0},
                            {14, 0, 0},     {16, 0, 0},     {-1, 0, 0},     {2, 0, 2},       {6, 0, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(c[2], db.GetMappedBackupLevel(c[0], c[1], 0, kJob)) << c[0] << "/" << c[1];
}

// Before the option is set, incremental (2) gives 8192 for app type 50 and stays 2 otherwise. Once
// the job option is 1, app type 81 and level 6 give 256, app type 47 gives 8192, and app type 1
// stays 2. Application id 0 skips the task read.
TEST_P(BackupLevels, IncrementalIsRefinedByOptionAndAppType)
{
    addApplication(801, 81);
    addApplication(501, 50);
    addApplication(471, 47);
    addApplication(11, 1);
    EXPECT_EQ(2, db.GetMappedBackupLevel(2, 0, 801, kJob));
    EXPECT_EQ(8192, db.GetMappedBackupLevel(2, 0, 501, kJob));
    EXPECT_EQ(2, db.GetMappedBackupLevel(2, 0, 999, kJob)) << "an unknown application keeps the level";

    EvTask::setStoredOption(kJob, 0, 974354278, 1);
    EXPECT_EQ(256, db.GetMappedBackupLevel(2, 0, 801, kJob));
    EXPECT_EQ(8192, db.GetMappedBackupLevel(2, 0, 471, kJob));
    EXPECT_EQ(2, db.GetMappedBackupLevel(2, 0, 11, kJob));
    EXPECT_EQ(2, db.GetMappedBackupLevel(2, 0, 0, kJob)) << "no application: the task is not read";
    EXPECT_EQ(256, db.GetMappedBackupLevel(6, 0, 0, kJob));
}

// Level 7 takes its level from the application. App type 1 gives 2, while app type 15 and an
// unknown id give 0.
TEST_P(BackupLevels, PreselectedLevelComesFromTheApplication)
{
    addApplication(12, 1);
    addApplication(13, 15);
    EXPECT_EQ(2, db.GetMappedBackupLevel(7, 0, 12, kJob));
    EXPECT_EQ(0, db.GetMappedBackupLevel(7, 0, 13, kJob)) << "no Exchange level recorded";
    EXPECT_EQ(0, db.GetMappedBackupLevel(7, 0, 999, kJob)) << "no such application";
}

TEST(MappedInitiatedFrom, Table)
{
    KMManageDBForJM db;
    // Each pair is an initiator code and its mapped value. Codes 1 and 2 both give 2, codes 5 and
    // 6 both give 3, and 0, 7, 9 and -1 give 0.
    const int cases[][2] = {{1, 2}, {2, 2}, {3, 4}, {4, 1}, {5, 3}, {6, 3}, {8, 1}, {0, 0}, {7, 0}, {9, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], db.GetMappedInitiatedFrom(c[0])) << c[0];
}

class SubOpTypes : public JobOptionsTest {};
DB_MODES(SubOpTypes);

// Any operation type other than 53 gives 0 without reading the task or logging. For 53, the
// options come from the task id in mode 1, so the job-level value set below has no effect.
TEST_P(SubOpTypes, OnlyOperationType53ReadsTheTask)
{
    constexpr int kTask = 700;
    EvLogCapture log;
    EXPECT_EQ(0, db.GetSubOpType(4, kJob, kTask));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(0, db.GetSubOpType(53, kJob, kTask));
    EXPECT_EQ((std::vector<std::string>{"Failed to check for FLA2 job."}), log.texts());

    // The options are the task's (mode 1), not the job's.
    EvTask::setStoredOption(kJob, 0, 300510029, 1);
    EvTask::setStoredOption(kTask, 1, 300510029, 0);
    log.clear();
    EXPECT_EQ(0, db.GetSubOpType(53, kJob, kTask));
    EXPECT_EQ((std::vector<std::string>{"Failed to check for FLA job."}), log.texts());
    EvTask::setStoredOption(kTask, 1, 1458825153, 0);
    EXPECT_EQ(0, db.GetSubOpType(53, kJob, kTask));
    EvTask::setStoredOption(kTask, 1, 1458825153, 3);
    // Task option 1458825153 with value 3 gives 103, and value 0 gives 0. Once option 300510029 is
    // non-zero, the answer is 112 even though the other option is still 3.
    EXPECT_EQ(103, db.GetSubOpType(53, kJob, kTask));
    EvTask::setStoredOption(kTask, 1, 300510029, 1);
    EXPECT_EQ(112, db.GetSubOpType(53, kJob, kTask));
}

}  // namespace
