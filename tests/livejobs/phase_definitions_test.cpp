// Phase definitions: the type bits of a phase looked up by agent type,
// operation and number, the index-restore and content-index tests on them,
// and whether a running job is in an index-restore phase.
#include "JobLifeTestSupport.h"

#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/JMPhase.h"
#include "examples/JobLife.h"

namespace {

constexpr int kAppType = 33;

KMOpType asOpType(int t) { return static_cast<KMOpType>(t); }
KMAppType app(int t) { return static_cast<KMAppType>(t); }

// One operation of agent type 33 with one phase of the given bits.
void addPhase(int opTableId, int operation, int phase, long long bits, int appType = kAppType)
{
    std::string error;
    ASSERT_EQ(0, kmdb::executeNative("INSERT OR IGNORE INTO JMOpTable (id, appTypeType, operation) VALUES (" +
                                         std::to_string(opTableId) + ", " + std::to_string(appType) + ", " +
                                         std::to_string(operation) + ")",
                                     &error))
        << error;
    JMPhase row(nullptr);
    row.getDataPtr()->opTableId = opTableId;
    row.getDataPtr()->phase = phase;
    row.getDataPtr()->phaseType = bits;
    ASSERT_EQ(0, row.rowInsert(true));
}

} // namespace

class PhaseDefinitions : public LiveJobTest {};
INSTANTIATE_TEST_SUITE_P(Modes, PhaseDefinitions, ::testing::Values(0, 1), modeName);

TEST(PhaseRow, DefaultConstructedRowIsEmpty)
{
    JMPhase_t row;
    EXPECT_EQ(0, row.id);
    EXPECT_EQ(0, row.opTableId);
    EXPECT_EQ(0LL, row.phaseType);
    EXPECT_STREQ("", row.name);
    EXPECT_STREQ("", row.startExec);
    EXPECT_STREQ("", row.controlExec);
    EXPECT_STREQ("", row.OnPhaseInterruption);
}

TEST_P(PhaseDefinitions, PhaseTypeHandsBackAllBitsOfThatOperationsPhase)
{
    const long long wide = 0x7123456700000180LL;
    addPhase(1, 4, 1, wide);
    addPhase(1, 4, 2, 0x80);
    addPhase(2, 5, 1, 0x100);
    addPhase(3, 4, 1, 0x1, 34);  // another agent type's backup
    struct Case {
        int appType, opType, phase;
        long long bits;
    };
    const Case cases[] = {{33, 4, 1, wide}, {33, 4, 2, 0x80}, {33, 5, 1, 0x100}, {34, 4, 1, 0x1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appType * 1000 + c.opType * 10 + c.phase);
        long long bits = -1;
        EvLogCapture log;
        EXPECT_TRUE(KMManageDBForJM::getPhaseType(9, app(c.appType), asOpType(c.opType), c.phase, bits));
        EXPECT_EQ(c.bits, bits);
        EXPECT_TRUE(log.empty());
    }
}

TEST_P(PhaseDefinitions, AMissingDefinitionFailsAndNamesTheThreeNumbers)
{
    addPhase(1, 4, 1, 0x80);
    const int missing[][3] = {{33, 4, 2}, {33, 5, 1}, {35, 4, 1}};
    for (const auto& m : missing) {
        long long bits = 77;
        EvLogCapture log;
        EXPECT_FALSE(KMManageDBForJM::getPhaseType(12, app(m[0]), asOpType(m[1]), m[2], bits));
        EXPECT_EQ(77, bits) << "out value untouched";
        ASSERT_EQ(1u, log.size());
        EXPECT_EQ("KMManageDBForJM::getPhaseType(), No row found in JMPhase for appType [" + std::to_string(m[0]) +
                      "], opType [" + std::to_string(m[1]) + "] and phase [" + std::to_string(m[2]) + "].",
                  log.records()[0].text);
        EXPECT_EQ("Database  ", log.records()[0].tag);
        EXPECT_EQ(12, log.records()[0].jobId);
    }
}

TEST_P(PhaseDefinitions, AnUnreadableDefinitionLogsTheDatabaseError)
{
    exec("DROP TABLE JMOpTable");
    long long bits = 5;
    EvLogCapture log;
    EXPECT_FALSE(KMManageDBForJM::getPhaseType(3, app(33), asOpType(4), 1, bits));
    EXPECT_EQ(5, bits);
    ASSERT_EQ(1u, log.size());
    EXPECT_THAT(log.records()[0].text,
                ::testing::StartsWith("KMManageDBForJM::getPhaseType(), Failed on getOneRow call, Error ["));
    EXPECT_FALSE(KMManageDBForJM::isCreateContentIndexPhase(app(33), asOpType(4), 1));
}

// The index-restore test holds only for its operation types; the
// content-index test answers from the bits for any operation type.
TEST_P(PhaseDefinitions, IndexRestoreAndContentIndexTestsFromTheBits)
{
    struct Case {
        int opType;
        long long bits;
        bool indexRestore, contentIndex;
    };
    const Case cases[] = {
        {4, 0x80 | 0x100000, true, false},
        {5, 0x80 | 0x100000, false, false},
        {4, 0x100000, true, false},
        {14, 0x100000, true, false},
        {70, 0x80, true, false},
        {4, 0x100, false, true},
        {53, 0x100, false, true},     // content indexing: no index-restore phases
        {200, 0x180, false, true},
        {38, 0x40 | 0x200, false, false},
        {44, 0, false, false},
    };
    // One agent type per case, each with its own operation.
    int opTableId = 0;
    for (const Case& c : cases) {
        ++opTableId;
        addPhase(opTableId, c.opType, 3, c.bits, 40 + opTableId);
    }
    opTableId = 0;
    for (const Case& c : cases) {
        const int appType = 40 + ++opTableId;
        SCOPED_TRACE(std::to_string(c.opType) + " bits " + std::to_string(c.bits));
        EXPECT_EQ(c.indexRestore, KMManageDBForJM::isIndexRestorePhase(asOpType(c.opType), app(appType), 3));
        EXPECT_EQ(c.contentIndex, KMManageDBForJM::isCreateContentIndexPhase(app(appType), asOpType(c.opType), 3));
    }
}

TEST_P(PhaseDefinitions, OtherOperationTypesAreNotLookedUp)
{
    EvLogCapture log;
    EXPECT_FALSE(KMManageDBForJM::isIndexRestorePhase(asOpType(5), app(33), 1));
    EXPECT_TRUE(log.empty()) << "no lookup, so no missing-row line";
    EXPECT_FALSE(KMManageDBForJM::isIndexRestorePhase(asOpType(4), app(33), 1));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(0, log.records()[0].jobId) << "a test logs job 0";
}

class RunningJobPhase : public LiveJobTest {
protected:
    void SetUp() override
    {
        LiveJobTest::SetUp();
        std::string error;
        ASSERT_EQ(0, joblife::seedDeployment(&error)) << error;
    }
    // A live job of opType in phase, whose subclient is appId.
    void addJob(int jobId, int opType, int phase, int appId, int zorbitId = kLocalZorbit)
    {
        addJobRow(jobId, opType, phase, zorbitId);
        if (KMManageDBForJM::getJobCategoryFromOpType(asOpType(opType)) == 1)
            ASSERT_EQ(0, insertRow<JMBkpJobInfo>(jobId, zorbitId, [&](JMBkpJobInfo_t& r) { r.applicationId = appId; }));
        else
            ASSERT_EQ(0, insertRow<JMAdminJobInfoTable>(jobId, zorbitId, [&](JMAdminJobInfoTable_t& r) {
                r.appID = appId;
            }));
    }
    // The master row and the job information row only.
    void addJobRow(int jobId, int opType, int phase, int zorbitId)
    {
        ASSERT_EQ(0, insertRow<JMJobStats>(jobId, zorbitId, [&](JMJobStats_t& r) { r.opType = opType; }));
        ASSERT_EQ(0, insertRow<JMJobInfo>(jobId, zorbitId, [&](JMJobInfo_t& r) {
            r.opType = opType;
            r.currentPhase = phase;
        }));
    }
};
INSTANTIATE_TEST_SUITE_P(Modes, RunningJobPhase, ::testing::Values(0, 1), modeName);

TEST_P(RunningJobPhase, BackupAndAdministrativeJobsByTheirCurrentPhase)
{
    using joblife::kAppId;
    struct Case {
        int jobId, opType, phase;
        bool answer;
    };
    // The seeded phases: backup (4) phase 1 has 0x80, synthetic full (14,
    // a backup category) phase 1 has 0x100000; an auxiliary copy (13) is an
    // administrative job without phases of its own.
    const Case cases[] = {{11, 4, 1, true}, {12, 4, 2, false}, {13, 14, 1, true},
                          {14, 14, 2, false}, {15, 13, 1, false}, {16, 4, 9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.jobId);
        addJob(c.jobId, c.opType, c.phase, kAppId);
        KMManageDBForJM db;
        bool answer = !c.answer;
        EXPECT_TRUE(db.isBackupInIndexRestorePhase(c.jobId, answer, kLocalZorbit));
        EXPECT_EQ(c.answer, answer);
    }
}

TEST_P(RunningJobPhase, ARestoreJobIsAnsweredWithoutItsAgentType)
{
    // No restore row and no subclient: the agent type is never looked up.
    addJobRow(20, 5, 1, kLocalZorbit);
    KMManageDBForJM db;
    bool answer = true;
    EvLogCapture log;
    EXPECT_TRUE(db.isBackupInIndexRestorePhase(20, answer, kLocalZorbit));
    EXPECT_FALSE(answer);
    EXPECT_TRUE(log.empty());
}

TEST_P(RunningJobPhase, FailsWithTheAnswerUntouchedWhenTheJobOrItsAgentTypeIsMissing)
{
    KMManageDBForJM db;
    bool answer = true;
    {
        EvLogCapture log;
        EXPECT_FALSE(db.isBackupInIndexRestorePhase(30, answer, kLocalZorbit));
        EXPECT_TRUE(answer);
        EXPECT_TRUE(anyLineContains(log, "KMManageDBForJM::isBackupInIndexRestorePhase()")) << "a missing row is logged";
    }
    addJob(31, 4, 1, 999);  // a subclient that does not exist
    EXPECT_FALSE(db.isBackupInIndexRestorePhase(31, answer, kLocalZorbit));
    EXPECT_TRUE(answer);
}

TEST_P(RunningJobPhase, TheJobRowIsReadInTheGivenZorbitTheAgentTypeInTheLocalOne)
{
    // In zorbit 9 the job is in its index-restore phase, in the local zorbit
    // past it; only the local zorbit has its backup row.
    addJobRow(40, 4, 1, 9);
    addJob(40, 4, 3, joblife::kAppId);
    KMManageDBForJM db;
    bool answer = false;
    EXPECT_TRUE(db.isBackupInIndexRestorePhase(40, answer, 9));
    EXPECT_TRUE(answer);
    EXPECT_TRUE(db.isBackupInIndexRestorePhase(40, answer, kLocalZorbit));
    EXPECT_FALSE(answer);
    EXPECT_FALSE(db.isBackupInIndexRestorePhase(40, answer, 8)) << "no job information row there";
}
