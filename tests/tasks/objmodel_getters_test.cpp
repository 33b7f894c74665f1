// The configuration reads the filters rely on: agent-type groups and the
// SharePoint kinds of a backup set.
#include "FilterFixture.h"

#include "objmodel/AppGroupDef.h"
#include "objmodel/Entities.h"

namespace {

using namespace jof;

class ObjectModelGetterTest : public ConfigTest {};

// The static group object sees rows added after it exists. Membership is limited to its own group
// id, so 33 under group 35 is only found by an AppGroupDef built for 35.
TEST_P(ObjectModelGetterTest, AgentTypeGroupMembership)
{
    const AppGroupDef& group = AppTypes::APPGRP_SynthFullNotSupported_OBJ;
    EXPECT_EQ(kSynthFullNotSupportedGroup, group.getGroupId());
    EXPECT_FALSE(group.isIdExists(3)) << "nothing is seeded";
    addToGroup(kSynthFullNotSupportedGroup, 3);
    addToGroup(kSynthFullNotSupportedGroup, 125);
    addToGroup(35, 33);
    EXPECT_TRUE(group.isIdExists(3));
    EXPECT_TRUE(group.isIdExists(125));
    EXPECT_FALSE(group.isIdExists(33)) << "a member of another group";
    EXPECT_FALSE(group.isIdExists(0));
    EXPECT_TRUE(AppGroupDef(35, "other").isIdExists(33));
}

// With the membership table dropped, the lookup answers false instead of failing. It writes
// exactly one error-level record, tagged AppGroupDef::isIdExists, whose text names the group and
// its id.
TEST_P(ObjectModelGetterTest, AgentTypeGroupReadFailureAnswersNoAndIsLogged)
{
    addToGroup(kSynthFullNotSupportedGroup, 3);
    cfg::sql("DROP TABLE APP_AppGroupAppType");
    EvLogCapture capture;
    EXPECT_FALSE(AppTypes::APPGRP_SynthFullNotSupported_OBJ.isIdExists(3));
    ASSERT_EQ(1u, capture.size());
    EXPECT_EQ(EvDebug::kErrorLevel, capture.records()[0].level);
    EXPECT_EQ("AppGroupDef::isIdExists", capture.records()[0].tag);
    EXPECT_NE(std::string::npos, capture.records()[0].text.find("group [SynthFullNotSupported] (72)"))
        << capture.records()[0].text;
}

// Each case lists the property rows to seed for the farm set, whether the getter must fail, and
// the expected answer. The answer is checked only when the getter succeeds.
struct KindCase {
    const char* what;
    std::vector<std::pair<const char*, int>> rows;  // value, modified
    int rc;                                         // 0, or non-zero for any failure
    bool answer;
};

TEST_P(ObjectModelGetterTest, SharePointKindsOfABackupSet)
{
    // Only a row with modified 0 and a non-zero numeric value answers true. A row with a non-zero
    // modified value is ignored even when it holds "1". A value that is not a number makes the
    // getter return non-zero.
    const KindCase cases[] = {
        {"no property", {}, 0, false},
        {"set", {{"1", 0}}, 0, true},
        {"any non-zero number", {{"2", 0}}, 0, true},
        {"switched off", {{"0", 0}}, 0, false},
        {"only an earlier value", {{"1", 1700000000}}, 0, false},
        {"earlier on, now off", {{"1", 1700000000}, {"0", 0}}, 0, false},
        {"not a number", {{"yes", 0}}, 1, false},
    };
    const struct {
        const char* property;
        // The member-function pointer lets the same cases run against both getters.
        int (BackupSet::*get)(bool&, void*);
    } kinds[] = {
        {"SharePoint Database Backup Set", &BackupSet::isSPDB},
        {"SharePoint Site Collection Backup Set", &BackupSet::isSPSiteCollection},
    };
    for (const auto& kind : kinds) {
        for (const KindCase& c : cases) {
            SCOPED_TRACE(std::string(kind.property) + ": " + c.what);
            cfg::sql("DELETE FROM APP_BackupSetProp");
            for (const auto& row : c.rows)
                cfg::sql("INSERT INTO APP_BackupSetProp (componentNameId, attrName, attrType, attrVal, modified) "
                         "VALUES (402, " + cfg::q(kind.property) + ", 7, " + cfg::q(row.first) + ", " +
                         std::to_string(row.second) + ")");
            // The other kind and the other sets never answer for it.
            cfg::setBackupSetProp(cfg::kUserSet, kind.property, "1");
            BackupSet set(cfg::kFarmSet);
            // answer starts as the opposite of the expected value, so a getter that never writes
            // it fails the check.
            bool answer = !c.answer;
            const int rc = (set.*kind.get)(answer, nullptr);
            EXPECT_EQ(c.rc != 0, rc != 0) << rc;
            if (rc == 0) {
                EXPECT_EQ(c.answer, answer);
            }
        }
    }
}

// Every test in the suite runs with parameter 1 and with 0, and modeName supplies the name of each
// run.
INSTANTIATE_TEST_SUITE_P(Modes, ObjectModelGetterTest, ::testing::Values(1, 0), modeName);

}  // namespace
