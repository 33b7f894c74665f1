// The last successful job of a subclient: the stored procedure that chooses
// it and the facade methods that call it.
#include "LastSuccessfulJobSupport.h"

namespace {

INSTANTIATE_TEST_SUITE_P(Modes, LastSuccessfulJob, ::testing::Values(1, 0), modeName);

// Each row's filter fields run in the same order as proc's arguments after the subclient and
// zorbit, so a row reads like the call it makes. An expected value of 0 means no job qualified.
TEST_P(LastSuccessfulJob, TheProcedureAppliesEachFilter)
{
    struct Case {
        const char* what;
        int opType;
        long long level, attr, attrEx;
        int subOp;
        long long attrExclude, attrExExclude;
        int subOpExclude, flag;
        int expected;
    };
    // The two bit-mask rows show that an include mask needs all of its bits: attr 0x5 still finds
    // 602, but 0x7 adds one bit that no job carries and finds nothing. The exclude rows work the
    // other way. With level 2, the newest job is 606, and it stays 606 under exclude mask 0x4
    // because that bit is clear on it.
    const Case cases[] = {
        {"no filter: the newest end time", 0, 0, 0, 0, 0, 0, 0, 0, 0, 606},
        {"flag 1 leaves out deleted data", 0, 0, 0, 0, 0, 0, 0, 0, 1, 603},
        {"operation type", 4, 0, 0, 0, 0, 0, 0, 0, 0, 606},
        {"level: the newest full", 0, 1, 0, 0, 0, 0, 0, 0, 0, 603},
        {"every include bit must be set", 0, 0, 0x5, 0, 0, 0, 0, 0, 0, 602},
        {"a missing include bit excludes", 0, 0, 0x7, 0, 0, 0, 0, 0, 0, 0},
        {"extended include bits", 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 602},
        {"exclude bits must be clear", 0, 2, 0, 0, 0, 0x4, 0, 0, 0, 606},
        {"extended exclude bits", 0, 0, 0, 0, 0, 0, kCdmBit | 0x20, 0, 1, 603},
        {"sub-operation type to include", 0, 0, 0, 0, 96, 0, 0, 0, 0, 603},
        {"sub-operation type to exclude", 59, 0, 0, 0, 0, 0, 0, 96, 0, 604},
        {"nothing of that operation type", 14, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    // Every row asks about subclient 1002 in zorbit 2. The streamed text names the row that
    // failed, since the loop itself gives no other hint.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, proc(1002, 2, c.opType, c.level, c.attr, c.attrEx, c.subOp, c.attrExclude,
                                   c.attrExExclude, c.subOpExclude, c.flag))
            << c.what;
}

TEST_P(LastSuccessfulJob, TheProcedureBreaksEndTimeTiesByJobIdAndKeepsToItsZorbit)
{
    CompletedBackup b = backup(607, 900, 1000);
    ASSERT_EQ(0, b.insert());
    // 607 and 608 both end at 1000. The expected 608 is only reached if the tie goes to the higher
    // job id.
    b = backup(608, 950, 1000);  // same end time, higher job id
    ASSERT_EQ(0, b.insert());
    // 609 has the newest end time of all, 5000. 608 still wins for zorbit 2, which shows the
    // zorbit filter applies before the newest job is chosen.
    b = backup(609, 950, 5000);  // another zorbit
    b.zorbitId = 3;
    ASSERT_EQ(0, b.insert());
    EXPECT_EQ(608, proc(1002, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(609, proc(1002, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    // Subclient 1002 has jobs, yet zorbit 0 matches none of them, so 0 is not a wildcard for the
    // zorbit.
    EXPECT_EQ(0, proc(1002, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)) << "zorbit 0 is no zorbit";
    EXPECT_EQ(0, proc(1001, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0)) << "a subclient without jobs";
}

// Unlike the procedure, the facade returns 0 both when it finds a job and when it finds none. The
// out value is only written in the first case, so callers must seed it.
TEST_P(LastSuccessfulJob, GetLastSuccessfulJobFoldsNoneIntoSuccess)
{
    KMManageDBForJM db;
    // Op type 0 is passed wherever a filter should stay open, as in the procedure rows.
    const KMOpType any = static_cast<KMOpType>(0);
    long long last = -7;
    EvLogCapture capture;
    // The first argument, 5, reappears as the level of the log line checked below.
    EXPECT_EQ(0, db.getLastSuccessfulJob(5, 2, 1002, last, static_cast<KMOpType>(4), static_cast<KMBkpLevel>(1), any, 0,
                                         0, any, 0, 0, false, nullptr));
    EXPECT_EQ(601, last);
    // The expected text is matched whole, including its spacing and the final " .", so any change
    // to the message format fails here.
    const EvLogRecord* line =
        findLine(capture, "Get last jobid for AppID [1002] zorbitID [2] opType[4] bkpLevel [1] bkpAttribute[0] "
                          "bkpAttributeEx [0] subOpType [0] bkpAttributeExclude [0] bkpAttributeExExclude [0] "
                          "subOpTypeExclude [0] .");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ(5, line->level);
    EXPECT_EQ("Database  ", line->tag);

    // The sentinel is reset before each call so that a value left untouched can be told apart from
    // a found job.
    last = -7;
    EXPECT_EQ(0, db.getLastSuccessfulJob(5, 2, 1001, last, any, static_cast<KMBkpLevel>(0), any, 0, 0, any, 0, 0, false,
                                         nullptr));
    EXPECT_EQ(-7, last) << "no job found leaves the caller's value";
    last = -7;
    EXPECT_EQ(0, db.getLastSuccessfulJob(5, 0, 1002, last, any, static_cast<KMBkpLevel>(0), any, 0, 0, any, 0, 0, false,
                                         nullptr));
    EXPECT_EQ(-7, last) << "zorbit 0 goes to the procedure as 0";
}

// The snapshot lookup for virtual servers is op type 59 with sub-operation 96 excluded. That is
// the same filter as the procedure row that yields 604.
TEST_P(LastSuccessfulJob, ASnapshotJobForVirtualServersLeavesOutSubOperation96)
{
    KMManageDBForJM db;
    long long last = 0;
    EvLogCapture capture;
    EXPECT_EQ(0, db.getLastSuccessfulSnapJobForVSA(5, 2, 1002, static_cast<KMBkpLevel>(0), last, nullptr));
    EXPECT_EQ(604, last);
    EXPECT_TRUE(logged(capture, "Get last jobid for AppID [1002] zorbitID [2] opType[59] bkpLevel [0] bkpAttribute[0] "
                                "bkpAttributeEx [0] subOpType [0] bkpAttributeExclude [0] bkpAttributeExExclude [0] "
                                "subOpTypeExclude [96] ."))
        << allLines(capture);
}

TEST_P(LastSuccessfulJob, TheExtendedAttributesComeBackWith100ForNone)
{
    KMManageDBForJM db;
    const KMOpType any = static_cast<KMOpType>(0);
    long long attrEx = -1;
    // Arguments follow getLastSuccessfulJob's order minus the flag, so 59 is the op type and 96
    // the sub-operation to exclude. That selects 604, whose extended attributes are kCdmBit.
    EXPECT_EQ(0, db.getExAttrForLastSuccessfulBkpJob(5, 2, 1002, attrEx, static_cast<KMOpType>(59),
                                                     static_cast<KMBkpLevel>(0), any, 0, 0, static_cast<KMOpType>(96), 0, 0,
                                                     nullptr));
    EXPECT_EQ(kCdmBit, attrEx);
    attrEx = -1;
    // Here "no job" is reported as 100 rather than folded into 0, and attrEx keeps its seed.
    EXPECT_EQ(100, db.getExAttrForLastSuccessfulBkpJob(5, 2, 1001, attrEx, any, static_cast<KMBkpLevel>(0), any, 0, 0,
                                                       any, 0, 0, nullptr));
    EXPECT_EQ(-1, attrEx);
}

TEST_P(LastSuccessfulJob, ADatabaseErrorIsLoggedAndReturned)
{
    // Removing the procedure's row from KMDBProcedure makes the lookup fail, so the facade's error
    // path can be reached.
    sql("DELETE FROM KMDBProcedure WHERE name = 'JMGetLastSuccessfulJobForAppId'");
    KMManageDBForJM db;
    const KMOpType any = static_cast<KMOpType>(0);
    long long last = -7;
    EvLogCapture capture;
    // The distinct values 1, 2, 3 and 4 let the message below prove that each attribute field
    // lands in its own slot.
    const int rc = db.getLastSuccessfulJob(5, 2, 1002, last, any, static_cast<KMBkpLevel>(0), any, 1, 2, any, 3, 4, true,
                                           nullptr);
    EXPECT_EQ(1001, rc);
    EXPECT_EQ(-7, last);
    EXPECT_TRUE(logged(capture, "Error: Failed to get last successful job for AppID [1002] zorbitID [2] opType[0] bkpLevel "
                                "[0] bkpAttribute[1] bkpAttributeEx [2] subOpType [0] bkpAttributeExclude [3] "
                                "bkpAttributeExExclude [4] subOpTypeExclude [0] , Error [1001] = [" +
                                    errorText(1001) + "]."))
        << allLines(capture);
    // The same failure passes through getExAttrForLastSuccessfulBkpJob as the same code.
    EXPECT_EQ(1001, db.getExAttrForLastSuccessfulBkpJob(5, 2, 1002, last, any, static_cast<KMBkpLevel>(0), any, 0, 0, any,
                                                        0, 0, nullptr));
}

// The method compares only bit kCdmBit of the current attributes with that bit of the last
// successful job's extended attributes. When there is no such job, it compares against 0.
TEST_P(LastSuccessfulJob, OnlyBit58DecidesWhetherTheCopyDataManagementAttributeChanged)
{
    KMManageDBForJM db;
    struct Case {
        const char* what;
        unsigned long appId;
        long long current;
        bool changed;
    };
    // The last successful job of 1002 is 606 (no bit 58); of 1004, 610 (bit 58 set).
    CompletedBackup b = backup(610, 100, 200);
    b.appId = 1004;
    // The extra bits 0x3 let the cases show that bits other than kCdmBit never count as a change.
    b.attributesEx = kCdmBit | 0x3;
    ASSERT_EQ(0, b.insert());
    const Case cases[] = {
        {"set now, clear before", 1002, kCdmBit, true},
        {"clear both, other bits differ", 1002, 0xFF, false},
        {"set both, other bits differ", 1004, kCdmBit | 0x100, false},
        {"clear now, set before", 1004, 0x3, true},
        {"set now, no previous job", 1001, kCdmBit, true},
        {"clear now, no previous job", 1001, 0x1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.changed, db.hasCopyDataManagementOptimizeForInstanceChange(5, 2, c.appId, c.current, nullptr)) << c.what;

    EvLogCapture capture;
    // A subclient with no jobs still yields a verdict of "changed" here, because the previous
    // value is taken as 0.
    EXPECT_TRUE(db.hasCopyDataManagementOptimizeForInstanceChange(5, 2, 1001, kCdmBit, nullptr));
    ASSERT_GE(capture.size(), 2u) << allLines(capture);
    // The failed lookup first, then the verdict.
    std::vector<std::string> texts;
    // Only lines tagged "JobSvr Obj" are kept, so lines from other layers during the lookup do not
    // shift the expected pair.
    for (const EvLogRecord& r : capture.records())
        if (r.tag == "JobSvr Obj")
            texts.push_back(r.text);
    ASSERT_EQ(2u, texts.size()) << allLines(capture);
    // The lookup failure is logged with code 100, yet the method goes on to decide from a previous
    // value of 0.
    EXPECT_EQ("Error: Failed to get last successful backup job for subclient [1001]. ErrorCode [100].", texts[0]);
    EXPECT_EQ("CDM attribute in current bkpAttributesEx [" + std::to_string(kCdmBit) + "] is different from previous [0].",
              texts[1]);
}

}  // namespace
