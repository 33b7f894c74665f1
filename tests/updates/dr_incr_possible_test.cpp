// Whether a differential DR backup is possible: it needs a usable full dump.
#include "UpdatesFixtures.h"

namespace {

using namespace upd;

// Both binding modes: the suite is instantiated in dr_backups_test.cpp.
TEST_P(DRBackups, ADifferentialNeedsAUsableFullDump)
{
    // The answer expected when no usable full dump exists: a list holding one database named
    // "main".
    JobManager::DiasterRecoverDbs oneDatabase;
    JobManager::DRDb main;
    main.setstring(1, 1, "main");
    oneDatabase.setlistobject(1, 1, std::vector<WXMessageBase>{main});
    const std::string listed = oneDatabase.serialize();
    // The serialized empty list that the replaced procedure returns in the "" body case.
    const std::string emptyList = JobManager::DiasterRecoverDbs().serialize();
    // The installed body gives result 2; a replaced body whose answer cannot be parsed, or that
    // fails, gives 1. Cases with the installed body come before any replacement.
    const struct {
        const char* what;
        const char* body;  // null: the installed body
        int fullDumpStatus;  // -1: no full dump
        int result;
        bool possible;
        bool xmlSet;
    } cases[] = {
        {"no full dump", nullptr, -1, 2, false, true},
        {"a full dump whose job failed", nullptr, 5, 2, false, true},
        {"a usable full dump", nullptr, 1, 2, true, false},
        {"no text at all", "SELECT 'x' WHERE 1 = 0", -1, 2, true, false},
        {"an empty list", "", -1, 2, true, false},
        {"an answer that cannot be read", "SELECT '<DiasterRecoverDbs'", -1, 1, false, false},
        {"a failing procedure", "SELECT x FROM NoSuchTable", -1, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the previous case's full dump.
        exec("DELETE FROM NBDRFull");
        if (c.fullDumpStatus >= 0)
            addFullDump(kDRJob, 0, kLocalZorbit, c.fullDumpStatus);
        if (c.body != nullptr)
            replaceBody("JMIsDRIncrPossible", *c.body ? c.body : "SELECT " + q(emptyList));
        // Preset to the opposite so the call has to write it.
        bool possible = !c.possible;
        std::string xml = "untouched";
        EXPECT_EQ(c.result, JMAppMgr().isDRIncrPossible(kDRJob, possible, xml));
        EXPECT_EQ(c.possible, possible);
        if (c.xmlSet) {
            JobManager::DiasterRecoverDbs answer;
            ASSERT_EQ(WXMSG_OK, answer.unserialize(xml)) << xml;
            EXPECT_EQ(oneDatabase, answer);
        } else {
            EXPECT_EQ("untouched", xml);
        }
    }
}

}  // namespace
