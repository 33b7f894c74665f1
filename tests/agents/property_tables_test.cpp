// The instance, backup-set, agent and subclient property tables, and the
// current value of a property of each owner kind.
#include "AgentPropsFixture.h"

#include "Db/Tbl/APP_BackupSetName.h"
#include "Db/Tbl/APP_InstanceProp.h"
#include "Db/Tbl/APP_OVUProp.h"
#include "Db/Tbl/APP_SubClientProp.h"
#include "platform/settings/KMGlobalParam.h"

#include <string>

namespace {

class PropertyTables : public AgentPropsTest {};
// Runs every test once with mode 1 and once with mode 0, named by modeName.
INSTANTIATE_TEST_SUITE_P(Modes, PropertyTables, ::testing::Values(1, 0), modeName);

// Inserts a row by SQL with a 2048-character name and a NULL value, then reads it back through the
// table class. Checks that NULL stays a null pointer rather than empty text, that the name is not
// cut short and that `created` keeps 5.
template <class Table>
void expectNullValueAndLongName(const char* table)
{
    const std::string longName(2048, 'n');
    ASSERT_EQ("", runSql(std::string("INSERT INTO ") + table +
                         " (componentNameId, attrName, attrType, attrVal, created, modified, zbpId) VALUES (100, '" +
                         longName + "', 7, NULL, 5, 0, 0)"));
    Table t(nullptr);
    t.setWhere("componentNameId = %d", 100);
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0)) << table;
    EXPECT_EQ(nullptr, t.getDataPtr()->attrVal) << table << ": a missing value is null, not empty";
    EXPECT_EQ(longName, std::string(t.getDataPtr()->attrName)) << table;
    EXPECT_EQ(5, t.getDataPtr()->created) << table;
}

TEST_P(PropertyTables, AMissingValueIsNullAndAFullLengthNameFits)
{
    expectNullValueAndLongName<APP_InstanceProp>("APP_InstanceProp");
    expectNullValueAndLongName<APP_OVUProp>("APP_OVUProp");
    expectNullValueAndLongName<APP_SubClientProp>("APP_SubClientProp");
}

// Each of the three property tables has exactly one foreign key, mapping `componentNameId` to the
// owner table's id. The backup-set name table has none.
TEST_P(PropertyTables, EachPropertyTableNamesItsOwnerTable)
{
    struct Case {
        const char* what;
        KMDBForeignKeyMap map;
        const char* owner;
    };
    const Case cases[] = {
        {"instance", APP_InstanceProp_t2().getForeignKeyMap(), "APP_InstanceName"},
        {"agent", APP_OVUProp_t2().getForeignKeyMap(), "APP_OVUName"},
        {"subclient", APP_SubClientProp_t2().getForeignKeyMap(), "APP_Application"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(1u, c.map.size()) << c.what;
        EXPECT_EQ(c.owner, c.map.begin()->first) << c.what;
        const std::map<std::string, std::string> columns = {{"componentNameId", "id"}};
        EXPECT_EQ(columns, c.map.begin()->second) << c.what;
    }
    EXPECT_TRUE(APP_BackupSetName_t2().getForeignKeyMap().empty());
}

// A fresh row struct is zeroed and holds a null value, so its destruction has nothing to free. A
// row read after `setProp` holds the stored text.
TEST_P(PropertyTables, ARowStructStartsEmptyAndFreesItsValue)
{
    {
        APP_SubClientProp_t row;
        EXPECT_EQ(nullptr, row.attrVal);
        EXPECT_EQ('\0', row.attrName[0]);
        EXPECT_EQ(0, row.id);
        EXPECT_EQ(0, row.modified);
    }  // destroyed with a null value: nothing to free
    APP_SubClientProp t(nullptr);
    ASSERT_EQ(0, kmobj::setProp(PropOwner::Subclient, 1002, "Some Text", kmobj::PROP_TYPE_TEXT, "value", nullptr));
    t.setWhere("componentNameId = %d", 1002);
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    ASSERT_NE(nullptr, t.getDataPtr()->attrVal);
    EXPECT_STREQ("value", t.getDataPtr()->attrVal);
}

// Every owner kind keeps one current value; a change keeps the earlier one as history.
TEST_P(PropertyTables, TheCurrentValueOfEachOwnerKind)
{
    // For each kind: a missing property leaves the output as it was. Two writes leave 42 current.
    // The neighbouring id sees nothing. After removal the property is missing again.
    struct Case {
        const char* what;
        PropOwner owner;
        unsigned long id;
    };
    const Case cases[] = {
        {"subclient", PropOwner::Subclient, 1002},
        {"client", PropOwner::Client, 11},
        {"instance", PropOwner::Instance, 100},
        {"backup set", PropOwner::BackupSet, 201},
    };
    for (const Case& c : cases) {
        // "untouched" shows that a not-found read does not write the output.
        std::string value = "untouched";
        EXPECT_EQ(KM_PROP_NOT_FOUND, kmobj::getProp(c.owner, c.id, "Answer", value, nullptr)) << c.what;
        EXPECT_EQ("untouched", value) << c.what;

        ASSERT_EQ(0, kmobj::setProp(c.owner, c.id, "Answer", 41LL, nullptr)) << c.what;
        ASSERT_EQ(0, kmobj::setProp(c.owner, c.id, "Answer", 42LL, nullptr)) << c.what;
        long long number = 0;
        EXPECT_EQ(0, kmobj::getProp(c.owner, c.id, "Answer", number, nullptr)) << c.what;
        EXPECT_EQ(42, number) << c.what;
        // Another owner of the same kind sees nothing.
        EXPECT_EQ(KM_PROP_NOT_FOUND, kmobj::getProp(c.owner, c.id + 1, "Answer", value, nullptr)) << c.what;

        ASSERT_EQ(0, kmobj::removeProp(c.owner, c.id, "Answer", nullptr)) << c.what;
        EXPECT_EQ(KM_PROP_NOT_FOUND, kmobj::getProp(c.owner, c.id, "Answer", number, nullptr)) << c.what;
    }
}

// A name with quotes and SQL text is stored and read back as plain text. Value 7 comes back, and
// backup set 200's row survives, so none of the name ran as a statement.
TEST_P(PropertyTables, ANameWithAQuoteIsOnlyAName)
{
    const char* name = "O'Brien'; DELETE FROM APP_BackupSetProp; --";
    backupSetProp(200, "Kept", "1");
    backupSetProp(201, name, "7");
    std::string value;
    EXPECT_EQ(0, kmobj::getProp(PropOwner::BackupSet, 201, name, value, nullptr));
    EXPECT_EQ("7", value);
    EXPECT_EQ(0, kmobj::getProp(PropOwner::BackupSet, 200, "Kept", value, nullptr));
    EXPECT_EQ("1", value);
}

}  // namespace
