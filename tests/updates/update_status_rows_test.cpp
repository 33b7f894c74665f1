// The per-client status rows of software-update jobs: inserts, the category
// of a status, finding a client's row by id, name and host name, the status
// message that goes with a patch status, the discover phase and the job's
// last state-change stamp.
#include "UpdatesSupport.h"

#include "Db/Tbl/PatchClientStatus.h"
#include "jobmanager/dependencies/jmfailurereasonutils/JMFailureReasonUtils.h"

#include <thread>

namespace {
// Names of this file's own: test programs build several files as one unit.
namespace update_status_rows {

using namespace upd;

// Exercises the write side of job kJob's status rows. addFerlinUpdateClient inserts a row.
// updateFerlinUpdateStatus writes a status and the category worked out for it.
// getFcategoryForFStatus reads a patch status's category from its table.
// updateFerlinUpdateStatusForDiscoverPhase writes the discover phase. SetUp adds the job and three
// clients that each have a name and a host name. An update finds its row by id, then by a given
// name, then by the client's host name or own name. On success it stamps the job's last state
// change, and that stamp decides the result. Work done on a caller's transaction is undone with
// its rollback.
constexpr int kJob = 50;
// The line logged when an update changes no row or fails; failedUpdateLine fills in the error text
// for a given code.
const char* const kUpdateFailed = "Failed to update rows in JMFerlinUpdateStatus table. Error [%s].";

std::string failedUpdateLine(int code)
{
    // A 300-byte buffer holds the format and the error text; snprintf cuts anything longer instead
    // of writing past the end.
    char text[300];
    std::snprintf(text, sizeof text, kUpdateFailed, DBtable::getErrorStr(code).c_str());
    return text;
}

class UpdateStatusRows : public UpdatesTest {
protected:
    void SetUp() override
    {
        UpdatesTest::SetUp();
        addJob(kJob);
        addClient(11, "alpha", "alpha.corp");
        addClient(12, "beta", "beta.corp");
        addClient(13, "gamma", "gamma.corp");
    }
    // Produces the status enum, which selects the overloads that take it; the calls that pass a
    // plain int with a message container pointer reach the patch-status overload.
    JobManager::KMFerlinUpdateStatus st(int code) { return static_cast<JobManager::KMFerlinUpdateStatus>(code); }
    void addPatchStatus(int code, int category)
    {
        // Each PatchClientStatus row maps a JobStatus code to a Category; an insert result other
        // than 0 stops the test.
        PatchClientStatus t(nullptr);
        t.getDataPtr()->JobStatus = code;
        t.getDataPtr()->Category = category;
        ASSERT_EQ(0, t.rowInsert(true));
    }
    // A stored failure-reason message of the job; its id.
    int storeMessage(int catalogueId)
    {
        EvMessageContainer m;
        m.SetMessageID(catalogueId, true);
        JMFailureReasonUtils::_tagFailureReasonKBHelper kb;
        // Returns the new message id; later tests compare two ids to show they increase.
        return JMFailureReasonUtils::insertFailureReason(kJob, kb, &m, nullptr, nullptr);
    }
};
DB_MODES(UpdateStatusRows);

TEST_P(UpdateStatusRows, TheCategoryOfAStatusComesFromTheListsInTheirSearchOrder)
{
    // The lists must be filled first; the end of this test shows that an unfilled object puts
    // every code in category 0.
    db.PopulateJMStatusList();
    const struct {
        int status, category;
    } cases[] = {{1, 2}, {8, 1}, {2036, 7}, {29, 3}, {2, 4}, {6, 5}, {36, 6}, {45, 8}, {0, 0}, {12, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        sql("DELETE FROM JMFerlinUpdateStatus");
        // A status and category of 999 make any value the update writes visible.
        addStatusRow(kJob, 11, "alpha", 999, 999);
        EvLogCapture capture;
        EXPECT_TRUE(db.updateFerlinUpdateStatus(kJob, 11, st(c.status), nullptr, 0, nullptr));
        EXPECT_EQ(c.status, statusRow(kJob, 11).status) << "the update runs whatever the category";
        EXPECT_EQ(c.category, statusRow(kJob, 11).category);
        const std::string line = "Unable to determine category for status [" + std::to_string(c.status) + "]";
        // The "Unable to determine" line is logged exactly when the category comes out as 0, as it
        // does for codes 0 and 12.
        EXPECT_EQ(c.category == 0, findLine(capture, line) != nullptr) << allLines(capture);
    }

    // Code 29 follows the event manager's setting on the object that reads it.
    ASSERT_EQ(0, setLocalConfig("EventManager", "ContinueAfterDBupdateFail", "1"));
    // A separate object reads the setting when it fills its own lists; db filled its lists before
    // the setting was written.
    KMManageDBForJM goesOn;
    goesOn.PopulateJMStatusList();
    EXPECT_TRUE(goesOn.updateFerlinUpdateStatus(kJob, 11, st(29), nullptr, kLocalZorbit, nullptr));
    EXPECT_EQ(8, statusRow(kJob, 11).category);

    // A facade that never filled its lists puts every code in category 0.
    KMManageDBForJM empty;
    for (int code : {1, 8, 2036}) {
        EXPECT_TRUE(empty.updateFerlinUpdateStatus(kJob, 11, st(code), nullptr, 0, nullptr));
        EXPECT_EQ(0, statusRow(kJob, 11).category) << code;
    }
}

TEST_P(UpdateStatusRows, APatchStatusTakesItsCategoryFromTheTable)
{
    addPatchStatus(700, 6);
    int category = -1;
    EXPECT_TRUE(db.getFcategoryForFStatus(kJob, 700, category));
    EXPECT_EQ(6, category);

    EvLogCapture capture;
    category = -1;
    // A code missing from the table returns false and leaves category at -1. The log line carries
    // error code 100 and its text.
    EXPECT_FALSE(db.getFcategoryForFStatus(kJob, 701, category));
    EXPECT_EQ(-1, category);
    EXPECT_NE(nullptr, findLine(capture, "Error : Failed to get category for status [701]. Error [100-" +
                                             DBtable::getErrorStr(100) + "]."))
        << allLines(capture);

    // The update writes category 0 for a code the table lacks, and logs both lines.
    addStatusRow(kJob, 11, "alpha", 5, 5);
    capture.clear();
    // Code 701 is missing from the table, yet its status is still written, with category 0 and the
    // "Unable" line logged.
    EXPECT_TRUE(db.updateFerlinUpdateStatus(kJob, 11, 701, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(701, statusRow(kJob, 11).status);
    EXPECT_EQ(0, statusRow(kJob, 11).category);
    EXPECT_NE(nullptr, findLine(capture, "Unable to determine category for status [701]")) << allLines(capture);
    EXPECT_TRUE(db.updateFerlinUpdateStatus(kJob, 11, 700, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(6, statusRow(kJob, 11).category);
}

TEST_P(UpdateStatusRows, InsertsKeepTheZorbitAsGivenAndCutTheName)
{
    const std::string longName(600, 'n');
    std::string error = "untouched";
    EXPECT_TRUE(db.addFerlinUpdateClient(kJob, 0, 11, longName.c_str(), st(2001), static_cast<JobManager::KMFerlinUpdateCategory>(3),
                                         &error, nullptr));
    // On success the error text is not written.
    EXPECT_EQ("untouched", error);
    const StatusRow r = statusRow(kJob, 11);
    EXPECT_EQ(0, r.zorbitId) << "zorbit 0 is stored as given";
    EXPECT_EQ(std::string(510, 'n'), r.clientName);
    EXPECT_EQ(2001, r.status);
    EXPECT_EQ(3, r.category) << "the category given, not one worked out";
    EXPECT_EQ(0, r.discoverPhaseStatus);
    EXPECT_EQ("", r.statusMessage);
    // A registry and installed updates that were never written read back as "(null)".
    EXPECT_EQ("(null)", r.clientRegistry);
    EXPECT_EQ("(null)", r.installedUpdates);

    // The message of a container goes to the row as its id list.
    addCatalogueText(4711, "Client could not be reached");
    EvMessageContainer message;
    message.SetMessageID(4711, true);
    EvLogCapture capture;
    // This overload takes plain ints and a message container; it stores the message and writes
    // "id," into the row.
    EXPECT_TRUE(db.addFerlinUpdateClient(kJob, kLocalZorbit, 12, "beta", 3003, 1, &message, nullptr, nullptr));
    const StatusRow b = statusRow(kJob, 12);
    ASSERT_GT(firstId(b.statusMessage), 0);
    EXPECT_EQ(std::to_string(firstId(b.statusMessage)) + ",", b.statusMessage);
    // Exactly one message row has the new id and catalogue id 4711.
    EXPECT_EQ(1, messageRows("id = " + std::to_string(firstId(b.statusMessage)) + " AND messageId = 4711"));
    const EvLogRecord* line =
        findLine(capture, "addFerlinUpdateClient - Status message set as [Client could not be reached].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ(5, line->level);

    // A container without a message id stores nothing.
    EvMessageContainer none;
    EXPECT_TRUE(db.addFerlinUpdateClient(kJob, kLocalZorbit, 13, "gamma", 1, 2, &none, nullptr, nullptr));
    EXPECT_EQ("", statusRow(kJob, 13).statusMessage);
    // The message rows still number 1, so the container without an id added none.
    EXPECT_EQ(1, messageRows());
}

TEST_P(UpdateStatusRows, AFailedInsertGivesTheDatabaseText)
{
    // With inserts refused, the call returns false and fills error with the database text,
    // compared on its first 40 characters.
    refuse("JMFerlinUpdateStatus", "INSERT");
    std::string error;
    EvLogCapture capture;
    EXPECT_FALSE(db.addFerlinUpdateClient(kJob, 2, 11, "alpha", st(1), static_cast<JobManager::KMFerlinUpdateCategory>(2),
                                          &error, nullptr));
    EXPECT_EQ(DBtable::getErrorStr(DB_CONSTRAINT).substr(0, 40), error.substr(0, 40));
    EXPECT_NE(nullptr,
              findLine(capture, "Failed to insert a row in the JMFerlinUpdateStatus table. Error [" + error + "]."))
        << allLines(capture);
    // The other overload fails the same way; with a null error pointer no text is asked for.
    EXPECT_FALSE(db.addFerlinUpdateClient(kJob, 2, 11, "alpha", 1, 2, nullptr, nullptr, nullptr)) << "no text asked";
}

// Where the update lands for each way of naming the client.
TEST_P(UpdateStatusRows, TheRowIsFoundByIdThenByNameThenByHostName)
{
    db.PopulateJMStatusList();
    // The cases show the lookup order. The id comes first, then the given name. Then, only when
    // the id is non-zero, the client's host name is tried as a name. With no name given, the host
    // name is tried and then the client's own name. Id 0 with no name tries nothing and logs no
    // lookup line.
    const struct {
        const char* what;
        int clientId;
        const char* name;       // the name given, or null
        int updatedClient;      // the row that gets the status; 0: none
        std::vector<std::string> lines;
    } cases[] = {
        {"by id", 11, "beta", 11, {}},
        {"by the name given", 99, "beta", 12, {"No rows with clientId [99] in JMFerlinUpdateStatus table ,trying to update status with clientName [beta]"}},
        {"by the host name after the name", 13, "nobody", 23,
         {"No rows with clientId [13] in JMFerlinUpdateStatus table ,trying to update status with clientName [nobody]",
          "No rows with clientId [13] in JMFerlinUpdateStatus table ,trying to update status with clientName [gamma.corp]"}},
        {"a name and client 0: the host name is not tried", 0, "nobody", 0,
         {"No rows with clientId [0] in JMFerlinUpdateStatus table ,trying to update status with clientName [nobody]"}},
        {"no name: by host name", 13, nullptr, 23,
         {"No rows with clientId [13] in JMFerlinUpdateStatus table ,trying to update status with hostName [gamma.corp]"}},
        {"no name: the client's own name last", 14, nullptr, 24,
         {"No rows with clientId [14] in JMFerlinUpdateStatus table ,trying to update status with hostName [delta.corp]",
          "No rows with clientId [14]  and hostname in JMFerlinUpdateStatus table , trying to update status with clientName [delta]"}},
        {"no name and client 0", 0, nullptr, 0, {}},
    };
    // Client 14 exists only in the client table, so the lookup for it must fall back to its host
    // name and then its own name.
    addClient(14, "delta", "delta.corp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sql("DELETE FROM JMFerlinUpdateStatus");
        // The stamp is reset so each case can show whether it wrote one.
        sql("UPDATE JMJobInfo SET lastStateChangeTime = 0");
        addStatusRow(kJob, 11, "alpha");
        addStatusRow(kJob, 12, "beta");
        // Row 23 is named after gamma's host name, so only a host-name step can reach it.
        addStatusRow(kJob, 23, "gamma.corp");  // a row that carries the host name
        addStatusRow(kJob, 24, "delta");
        EvLogCapture capture;
        const bool done = db.updateFerlinUpdateStatus(kJob, c.clientId, st(8), nullptr, 0, c.name);
        EXPECT_EQ(c.updatedClient != 0, done) << allLines(capture);
        for (const StatusRow& r : statusRows(kJob))
            EXPECT_EQ(r.clientId == c.updatedClient ? 8 : 0, r.status) << "client " << r.clientId;
        std::vector<std::string> lookups;
        for (const EvLogRecord& r : capture.records())
            if (r.text.rfind("No rows", 0) == 0)
                lookups.push_back(r.text);
        // Compares the exact sequence of lookup lines, including an empty one.
        EXPECT_EQ(c.lines, lookups);
        if (done) {
            EXPECT_GT(lastStateChange(kJob), 0);
        } else {
            EXPECT_EQ(0, lastStateChange(kJob)) << "the job is not touched";
            // A failed lookup logs the update failure with DB_NO_DATA's text and leaves the stamp
            // at 0.
            EXPECT_NE(nullptr, findLine(capture, failedUpdateLine(DB_NO_DATA))) << allLines(capture);
        }
    }
}

TEST_P(UpdateStatusRows, NamesMatchThemselvesOnlyWhateverTheyHold)
{
    db.PopulateJMStatusList();
    addStatusRow(kJob, 31, "O'Brien");
    addStatusRow(kJob, 32, "abc");
    addStatusRow(kJob, 33, "a_c");
    addStatusRow(kJob, 34, "100%");
    addStatusRow(kJob, 35, "[x]");
    addStatusRow(kJob, 36, "x");
    // Each name is compared without case but literally: quote, underscore, percent and brackets
    // match only themselves. For example, "_" finds no row although "a_c" exists.
    const struct {
        const char* name;
        int client;  // 0: no row is found
    } cases[] = {{"O'Brien", 31}, {"o'brien", 31}, {"a_c", 33}, {"A_C", 33}, {"100%", 34}, {"%", 0}, {"_", 0},
                 {"[x]", 35}, {"[a-z]", 0}, {"ABC", 32}, {"'; DELETE FROM JMJobInfo; --", 0}};
    int status = 2001;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh status for each case, so a row updated in an earlier case does not count again.
        ++status;
        EXPECT_EQ(c.client != 0, db.updateFerlinUpdateStatus(kJob, 0, st(status), nullptr, 0, c.name));
        for (const StatusRow& r : statusRows(kJob))
            EXPECT_NE(r.clientId != c.client, r.status == status) << "client " << r.clientId;
    }
    // JMJobInfo still holds its one row after the name that contains a DELETE statement.
    EXPECT_EQ(1, countRows("JMJobInfo"));
}

TEST_P(UpdateStatusRows, TheUpdateChangesEveryRowTheConditionSelectsAndUsesTheLocalZorbit)
{
    db.PopulateJMStatusList();
    addStatusRow(kJob, 11, "alpha");
    addStatusRow(kJob, 11, "alpha-again");
    addStatusRow(kJob, 12, "beta", 0, 0, "", 7);  // another zorbit's row of the same job id
    EXPECT_TRUE(db.updateFerlinUpdateStatus(kJob, 11, st(8), nullptr, 0, nullptr));
    // Zorbit 0 means the local zorbit, so client 12's row on zorbit 7 is not found.
    EXPECT_FALSE(db.updateFerlinUpdateStatus(kJob, 12, st(8), nullptr, 0, nullptr)) << "zorbit 0 is the local one";
    int updated = 0;
    for (const StatusRow& r : statusRows(kJob))
        updated += r.status == 8;
    // Both rows of client 11 change, so the update is not limited to one row.
    EXPECT_EQ(2, updated);

    // A 600-character name finds the row that kept its first 510.
    const std::string longName(600, 'z');
    ASSERT_TRUE(db.addFerlinUpdateClient(kJob, kLocalZorbit, 40, longName.c_str(), st(0),
                                         static_cast<JobManager::KMFerlinUpdateCategory>(0), nullptr, nullptr));
    // Category 7 for code 2036 shows that the update reached row 40 through the name, with id 0.
    EXPECT_TRUE(db.updateFerlinUpdateStatus(kJob, 0, st(2036), nullptr, 0, longName.c_str()));
    EXPECT_EQ(7, statusRow(kJob, 40).category);
}

TEST_P(UpdateStatusRows, APatchStatusReplacesTheMessageAndDeletesTheOldOnesOnceTheRowIsUpdated)
{
    addPatchStatus(700, 6);
    addCatalogueText(4711, "Install failed");
    // Two messages are stored, the second with a larger id, and form the list "a,b,".
    const int oldA = storeMessage(4711), oldB = storeMessage(4711);
    ASSERT_GT(oldB, oldA);
    const std::string oldList = std::to_string(oldA) + "," + std::to_string(oldB) + ",";
    addStatusRow(kJob, 11, "alpha", 1, 1, oldList);

    // A refused row update: the row keeps its ids and the messages stay.
    refuse("JMFerlinUpdateStatus", "UPDATE");
    EvMessageContainer message;
    message.SetMessageID(4711, true);
    EXPECT_FALSE(db.updateFerlinUpdateStatus(kJob, 11, 700, &message, nullptr, 0, nullptr));
    EXPECT_EQ(oldList, statusRow(kJob, 11).statusMessage);
    EXPECT_EQ(2, messageRows("id IN (" + std::to_string(oldA) + "," + std::to_string(oldB) + ")"));
    // The total of 3 includes the new message, which was stored even though the row update failed.
    EXPECT_EQ(3, messageRows()) << "the new message was stored before the row was looked for";
    EXPECT_EQ(0, lastStateChange(kJob));
    // Removes the refusal so the following steps can update the row.
    exec("DROP TRIGGER refuse_UPDATE_JMFerlinUpdateStatus");

    // A rollback by the caller keeps both as well.
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        EXPECT_TRUE(db.updateFerlinUpdateStatus(kJob, 11, 700, &message, &tran, 0, nullptr));
        EXPECT_GT(lastStateChange(kJob), 0) << "the stamp runs inside the transaction the thread has open";
        ASSERT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ(oldList, statusRow(kJob, 11).statusMessage);
    EXPECT_EQ(2, messageRows("id IN (" + std::to_string(oldA) + "," + std::to_string(oldB) + ")"));
    EXPECT_EQ(0, lastStateChange(kJob)) << "and goes with its rollback";

    // Success: the new id list replaces the old one, whose messages go.
    EvLogCapture capture;
    EXPECT_TRUE(db.updateFerlinUpdateStatus(kJob, 11, 700, &message, nullptr, 0, nullptr));
    const StatusRow r = statusRow(kJob, 11);
    EXPECT_EQ(700, r.status);
    EXPECT_EQ(6, r.category);
    const int newId = firstId(r.statusMessage);
    EXPECT_EQ(std::to_string(newId) + ",", r.statusMessage);
    // The old ids' messages are deleted only once the row update has succeeded.
    EXPECT_EQ(0, messageRows("id IN (" + std::to_string(oldA) + "," + std::to_string(oldB) + ")"));
    EXPECT_EQ(1, messageRows("id = " + std::to_string(newId)));
    EXPECT_NE(nullptr, findLine(capture, "updateFerlinUpdateStatus - Status message will be set as [Install failed]."))
        << allLines(capture);
    EXPECT_GT(lastStateChange(kJob), 0);

    // No container clears the message and deletes the ids it named.
    EXPECT_TRUE(db.updateFerlinUpdateStatus(kJob, 11, 700, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ("", statusRow(kJob, 11).statusMessage);
    EXPECT_EQ(0, messageRows("id = " + std::to_string(newId)));

    // No row: the new message stays stored and nothing is deleted.
    const int before = messageRows();
    // Client 77 has no row, so the call returns false, the newly stored message stays and the
    // count grows by one.
    EXPECT_FALSE(db.updateFerlinUpdateStatus(kJob, 77, 700, &message, nullptr, 0, nullptr));
    EXPECT_EQ(before + 1, messageRows());
}

TEST_P(UpdateStatusRows, TheStampFollowsOnlyASuccessfulUpdateAndDecidesTheResult)
{
    db.PopulateJMStatusList();
    addStatusRow(kJob, 11, "alpha");
    addStatusRow(kJob + 1, 11, "alpha");  // a job without a live row
    EXPECT_TRUE(db.updateFerlinUpdateStatus(kJob, 11, st(8), nullptr, 0, nullptr));
    const long long first = lastStateChange(kJob);
    // A stamp in seconds would fall far below this bound.
    EXPECT_GT(first, 1600000000000LL) << "milliseconds";
    // Job kJob + 1 was never added with addJob, so there is no job row to stamp.
    EXPECT_FALSE(db.updateFerlinUpdateStatus(kJob + 1, 11, st(8), nullptr, 0, nullptr));
    EXPECT_EQ(8, statusRow(kJob + 1, 11).status) << "the row was updated before the stamp failed";
}

TEST_P(UpdateStatusRows, TheDiscoverPhaseOfOneClientOrOfAll)
{
    addStatusRow(kJob, 11, "alpha");
    addStatusRow(kJob, 12, "beta");
    // Client 13's row is on zorbit 7.
    addStatusRow(kJob, 13, "gamma", 0, 0, "", 7);

    // The quotes and backslash in both strings are stored exactly as given.
    EXPECT_TRUE(db.updateFerlinUpdateStatusForDiscoverPhase(kJob, 11, static_cast<KMFerlinDiscoverPhaseStatus>(5),
                                                            "far'away", "HKLM\\Software 'x'", nullptr, 0));
    StatusRow a = statusRow(kJob, 11);
    EXPECT_EQ(5, a.discoverPhaseStatus);
    EXPECT_EQ("far'away", a.foreignZorbitName);
    EXPECT_EQ("HKLM\\Software 'x'", a.clientRegistry);
    EXPECT_EQ(0, statusRow(kJob, 12).discoverPhaseStatus);
    EXPECT_GT(lastStateChange(kJob), 0);

    // Another status leaves the foreign name; an empty registry is not written.
    EXPECT_TRUE(db.updateFerlinUpdateStatusForDiscoverPhase(kJob, 11, static_cast<KMFerlinDiscoverPhaseStatus>(2), "x",
                                                            "", nullptr, kLocalZorbit));
    a = statusRow(kJob, 11);
    EXPECT_EQ(2, a.discoverPhaseStatus);
    EXPECT_EQ("far'away", a.foreignZorbitName);
    EXPECT_EQ("HKLM\\Software 'x'", a.clientRegistry);
    // Status 5 with an empty name writes the empty name.
    EXPECT_TRUE(db.updateFerlinUpdateStatusForDiscoverPhase(kJob, 11, static_cast<KMFerlinDiscoverPhaseStatus>(5), "",
                                                            "", nullptr, 0));
    EXPECT_EQ("", statusRow(kJob, 11).foreignZorbitName);

    // Client 0: every row of the job (of the local zorbit), no name, no registry.
    EXPECT_TRUE(db.updateFerlinUpdateStatusForDiscoverPhase(kJob, 0, static_cast<KMFerlinDiscoverPhaseStatus>(5),
                                                            "other", "reg", nullptr, 0));
    EXPECT_EQ(5, statusRow(kJob, 11).discoverPhaseStatus);
    EXPECT_EQ(5, statusRow(kJob, 12).discoverPhaseStatus);
    EXPECT_EQ(0, statusRow(kJob, 13).discoverPhaseStatus) << "another zorbit";
    EXPECT_EQ("", statusRow(kJob, 12).foreignZorbitName);
    EXPECT_EQ("(null)", statusRow(kJob, 12).clientRegistry);
}

TEST_P(UpdateStatusRows, AFailingDiscoverStepIsLoggedAndTheNextRuns)
{
    addStatusRow(kJob, 11, "alpha");
    // The trigger aborts only updates that touch discoverPhaseStatus, so the steps that write the
    // name and the registry still succeed.
    exec("CREATE TRIGGER refuse_phase BEFORE UPDATE OF discoverPhaseStatus ON JMFerlinUpdateStatus "
         "BEGIN SELECT RAISE(ABORT, 'injected failure'); END");
    EvLogCapture capture;
    EXPECT_TRUE(db.updateFerlinUpdateStatusForDiscoverPhase(kJob, 11, static_cast<KMFerlinDiscoverPhaseStatus>(5),
                                                            "far", "reg", nullptr, 0))
        << "the stamp decides";
    const StatusRow a = statusRow(kJob, 11);
    EXPECT_EQ(0, a.discoverPhaseStatus);
    EXPECT_EQ("far", a.foreignZorbitName);
    EXPECT_EQ("reg", a.clientRegistry);
    int failures = 0;
    for (const EvLogRecord& r : capture.records())
        failures += r.text.rfind("Failed to update rows in JMFerlinUpdateStatus table. Error [", 0) == 0;
    // The failed phase step logs exactly one line.
    EXPECT_EQ(1, failures) << allLines(capture);

    // Without a live job row the stamp fails, and so does the operation.
    addStatusRow(kJob + 1, 11, "alpha");
    // Job kJob + 1 has no job row, so the stamp fails and the call returns false.
    EXPECT_FALSE(db.updateFerlinUpdateStatusForDiscoverPhase(kJob + 1, 11, static_cast<KMFerlinDiscoverPhaseStatus>(1),
                                                             "", "", nullptr, 0));
}

TEST_P(UpdateStatusRows, OnTheCallersTransactionTheRowsGoWithItsRollback)
{
    db.PopulateJMStatusList();
    addStatusRow(kJob, 11, "alpha");
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    EXPECT_TRUE(db.addFerlinUpdateClient(kJob, kLocalZorbit, 12, "beta", st(1),
                                         static_cast<JobManager::KMFerlinUpdateCategory>(2), nullptr, &tran));
    EXPECT_TRUE(db.updateFerlinUpdateStatus(kJob, 11, st(8), &tran, 0, nullptr));
    EXPECT_TRUE(db.updateFerlinUpdateStatusForDiscoverPhase(kJob, 11, static_cast<KMFerlinDiscoverPhaseStatus>(3), "",
                                                            "", &tran, 0));
    // Another thread sees none of it yet.
    int seen = -1;
    // Counts from another thread, which does not see the open transaction's uncommitted writes.
    std::thread([&] { seen = countRows("JMFerlinUpdateStatus", "status = 8 OR clientId = 12"); }).join();
    EXPECT_EQ(0, seen);
    ASSERT_EQ(0, tran.rollbackTran());
    EXPECT_EQ(1u, statusRows(kJob).size());
    EXPECT_EQ(0, statusRow(kJob, 11).status);
    EXPECT_EQ(0, statusRow(kJob, 11).discoverPhaseStatus);
    // The stamp was written on the same transaction, so it is rolled back with it.
    EXPECT_EQ(0, lastStateChange(kJob));
}

}  // namespace update_status_rows
}  // namespace
