// A task's options copied into the starting job's option store, through the
// task library and the tagged-message library.
#include "support/JobOptionsSupport.h"
#include "platform/msg/Messages.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Checks that a job's task options are copied into the job's option store. The backup and restore
// calls take option rows stored with EvTask and name each row through its registered option name,
// with fixed names for some restore path types. DataAgingOptions instead builds a TMMsg::JobOption
// message, stores its serialized text as the job's options and checks the item rows it yields. The
// option helper adds one stored row for kJob, and rowsOf results are compared as ordered lists, so
// row order is part of each expectation.
class TaskOptionsIntoJob : public JobOptionsTest {
protected:
    static void option(int type, unsigned long long optionId, const char* value)
    {
        EvTaskOptionRow row;
        row.type = type;
        row.optionId = optionId;
        // A null value leaves row.value unset, which the backup copy writes as <null>.
        if (value)
            row.value = value;
        EvTask::addStoredOptionRow(kJob, 0, row);
    }
};
DB_MODES(TaskOptionsIntoJob);

TEST_P(TaskOptionsIntoJob, BackupOptionsAreCopiedByNameButNotTheDescription)
{
    // Only the exactly capitalised Description is skipped: description is kept, and id 14, with no
    // registered name, is copied under its number.
    EvTask::registerOptionName(11, "Description");
    EvTask::registerOptionName(12, "description");
    EvTask::registerOptionName(13, "Content Path");
    option(1, 11, "skip me");
    option(1, 12, "keep me");
    option(1, 13, nullptr);
    option(1, 13, "/data's");
    option(1, 14, "unnamed");

    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    // Hint 3 set before the call is read back after it, so the call leaves the caller's hint as it
    // found it.
    tran.setHint(static_cast<DB_Hint>(3));
    EXPECT_TRUE(db.moveBkpTaskOptionsToJobOptions(kJob, 0, &tran));
    EXPECT_EQ(3, tran.getHint());
    ASSERT_EQ(0, tran.commitTran(false));
    EXPECT_EQ((Rows{{"description", "keep me"}, {"Content Path", "<null>"}, {"Content Path", "/data's"},
                    {"14", "unnamed"}}),
              rowsOf(2, 0));
}

TEST_P(TaskOptionsIntoJob, RestorePathTypesGetFixedNames)
{
    EvTask::registerOptionName(21, "srcPath");
    EvTask::registerOptionName(22, "destPath");
    // Types 150001, 150002, 150003 and 150008 get fixed names whatever the option's registered
    // name; type 150004 keeps destPath.
    option(150001, 21, "/a");
    option(150002, 22, "/b");
    option(150003, 21, "*.tmp");
    option(150008, 21, "find");
    option(150004, 22, "other");
    EXPECT_TRUE(db.moveRstTaskOptionsToJobOptions(kJob, 0, nullptr));
    EXPECT_EQ((Rows{{"Source Path", "/a"}, {"Destination Path", "/b"}, {"Filter Path", "*.tmp"},
                    {"Search Path", "find"}, {"destPath", "other"}}),
              rowsOf(2, 0));

    std::vector<std::string> destinations;
    // Looking up Destination Path by name returns only the fixed-name row, not the destPath one.
    EXPECT_TRUE(db.getJobOptions(2, kJob, "Destination Path", nullptr, &destinations));
    EXPECT_EQ((std::vector<std::string>{"/b"}), destinations);
}

TEST_P(TaskOptionsIntoJob, ATaskWithoutOptionsCopiesNothing)
{
    EXPECT_TRUE(db.moveBkpTaskOptionsToJobOptions(kJob, 0, nullptr));
    EXPECT_TRUE(db.moveRstTaskOptionsToJobOptions(kJob, 0, nullptr));
    EXPECT_TRUE(rowsOf(2, 0).empty());
}

TEST_P(TaskOptionsIntoJob, AProcedureFailureAnswersFalseAndGivesTheHintBack)
{
    // Removing the procedure's row makes the copy fail.
    exec("DELETE FROM KMDBProcedure WHERE name = 'TM_GetAllJobOptions'");
    option(1, 13, "x");
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    tran.setHint(static_cast<DB_Hint>(2));
    EvLogCapture log;
    EXPECT_FALSE(db.moveBkpTaskOptionsToJobOptions(kJob, 0, &tran));
    // The caller's hint 2 is restored on failure too.
    EXPECT_EQ(2, tran.getHint());
    EXPECT_TRUE(loggedContaining(log, "Database error encountered when transferring values from TM_JobOptions to "
                                      "JMJobOptions table, Error = ["));
}

// The data-aging options: TMMsg::JobOption / 3 (12,375) / 6 (12,143).
struct AgingCase {
    const char* name;
    // Each flag is 0 or 1: selected gates every row, storage gates the storage items, copies picks
    // copies over libraries, and allStorage and allClients replace their list with one item of id
    // 0.
    long long selected, storage, copies, allStorage, allClients;
    Rows expected;
};

class DataAgingOptions : public TaskOptionsIntoJob {
protected:
    static void storeAging(const AgingCase& c)
    {
        TMMsg::JobOption options;
        WXMessageBase* admin = options.getObjectAccessor(true, true, 3, 3, 0, 0, 12, 375);
        WXMessageBase* aging = admin->getObjectAccessor(true, true, 6, 6, 0, 0, 12, 143);
        aging->setint64(1, 1, c.selected);
        aging->setint64(9, 9, c.storage);
        aging->setint64(11, 11, c.copies);
        aging->setint64(12, 12, c.allStorage);
        aging->setint64(10, 10, c.allClients);
        // Two copy entities, with only the first given id 31.
        std::vector<WXMessageBase> copies(2, KmEntities::StoragePolicyCopyEntity());
        copies[0].setint64(1, 1, 31);  // the second has no id and is skipped
        aging->setlistobject(5, 5, copies);
        std::vector<WXMessageBase> libraries(1, WXMessageBase(18, 9));
        libraries[0].setint64(0, 0, 41);
        aging->setlistobject(4, 4, libraries);
        std::vector<WXMessageBase> clients(2, KmEntities::ClientEntity());
        clients[0].setint64(0, 0, 51);
        clients[1].setint64(0, 0, 52);
        aging->setlistobject(2, 2, clients);
        std::string text;
        // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
        // after it fails.
        ASSERT_EQ(0, options.serialize(text, false));
        EvTask::setStoredXMLOptions(kJob, 0, text);
    }
};
DB_MODES(DataAgingOptions);

TEST_P(DataAgingOptions, SelectionsBecomeRows)
{
    const AgingCase cases[] = {
        {"copies", 1, 1, 1, 0, 0, {{"ArchGrpCopyItem", "31"}, {"ClientItem", "51"}, {"ClientItem", "52"}}},
        {"all copies, all clients", 1, 1, 1, 1, 1, {{"ArchGrpCopyItem", "0"}, {"ClientItem", "0"}}},
        {"libraries", 1, 1, 0, 0, 0, {{"LibraryItem", "41"}, {"ClientItem", "51"}, {"ClientItem", "52"}}},
        {"all libraries", 1, 1, 0, 1, 0, {{"LibraryItem", "0"}, {"ClientItem", "51"}, {"ClientItem", "52"}}},
        {"no storage items", 1, 0, 1, 1, 0, {{"ClientItem", "51"}, {"ClientItem", "52"}}},
        {"nothing selected", 0, 1, 1, 1, 1, {}},
    };
    for (const AgingCase& c : cases) {
        // The case name marks every failure inside the loop.
        SCOPED_TRACE(c.name);
        // Rows are cleared before each case, so they do not build up.
        exec("DELETE FROM JMJobOptions");
        storeAging(c);
        EXPECT_TRUE(db.moveDataAgingOptionsToJobOptions(kJob, nullptr));
        EXPECT_EQ(c.expected, rowsOf(2, 0));
    }
}

TEST_P(DataAgingOptions, MissingOrBrokenOptionsAnswerFalse)
{
    EvLogCapture log;
    // No stored options, unreadable text and a message with no aging part each answer false with
    // one log line.
    EXPECT_FALSE(db.moveDataAgingOptionsToJobOptions(kJob, nullptr));
    EvTask::setStoredXMLOptions(kJob, 0, "<not a message");
    EXPECT_FALSE(db.moveDataAgingOptionsToJobOptions(kJob, nullptr));
    TMMsg::JobOption empty;
    EvTask::setStoredXMLOptions(kJob, 0, empty.serialize());
    EXPECT_FALSE(db.moveDataAgingOptionsToJobOptions(kJob, nullptr));
    const std::vector<std::string> lines = log.texts();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(" Error. Failed to get job options for data aging job [41], errorCode [1]", lines[0]);
    EXPECT_THAT(lines[1], ::testing::StartsWith(" Error. Failed to unserialize TMMsg::JobOption [41], errorCode ["));
    EXPECT_EQ(" No Options found for data aging job  [41]", lines[2]);
    // None of the failures writes any rows.
    EXPECT_TRUE(rowsOf(2, 0).empty());
}

}  // namespace
