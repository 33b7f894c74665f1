// The client and subclient lookups of the database facade over the shared
// configuration.
#include "support/ConfigFixture.h"

#include "Db/Tbl/APP_Application.h"
#include "Db/Tbl/APP_Client.h"
#include "jobmanager/KMManageDBForJM.h"
#include "platform/config/KMPlatformInfo.h"
#include "objmodel/ConfigProps.h"

#include <cstring>
#include <string>
#include <vector>

using namespace cfg;

class ClientAppTablesTest : public ConfigTest {
protected:
    // Keeps only the ids, in the order the lookup returned them, so a whole result can be checked
    // with one EXPECT_EQ. The expected lists below must therefore follow the lookup's row order.
    static std::vector<int> ids(const std::vector<APP_Application_t>& rows)
    {
        std::vector<int> out;
        for (const APP_Application_t& r : rows)
            out.push_back(r.id);
        return out;
    }
    // Facade under test. The first argument of its lookups is a job id, and the log checks at 101
    // and 145 show it travels into logged lines.
    KMManageDBForJM db;
};
INSTANTIATE_TEST_SUITE_P(Modes, ClientAppTablesTest, ::testing::Values(1, 0), modeName);

TEST_P(ClientAppTablesTest, SubclientListsOfferOnlyRowsWithoutHiddenBits)
{
    // When ofAppId is set, id is a subclient id whose client is looked up. Otherwise id is the
    // client id itself. Either way, only subclients of the given agent type come back.
    struct Case {
        const char* what;
        bool ofAppId;
        long long id;
        int appType;
        std::vector<int> expected;
    } cases[] = {
        // 2003 has bit 0x10; 2001 (0x8) and 2004 (0x40) are offered.
        {"client and agent", false, kServer, kFsAgent, {kDefaultSc, kDocsSc, kFlag40Sc}},
        {"client of a subclient", true, kDocsSc, kFsAgent, {kDefaultSc, kDocsSc, kFlag40Sc}},
        {"client of a hidden subclient", true, kHiddenSc, kFsAgent, {kDefaultSc, kDocsSc, kFlag40Sc}},
        {"other agent of the same client", true, kDocsSc, kOracleAgent, {kOra1Sc, kOraX1Sc}},
        {"client without that agent", false, kLaptop, kOracleAgent, {}},
        {"missing subclient", true, 9999, kFsAgent, {}},
    };
    // SCOPED_TRACE tags any failure inside the loop with the case's name, since every case runs
    // the same two checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<APP_Application_t> rows;
        // An empty result is still a success. The cases "client without that agent" and "missing
        // subclient" expect true with no rows, so an empty list never means an error.
        const bool ok = c.ofAppId
                            ? db.getSubclientsForClientOfAppIdAppType(1, c.id, static_cast<KMAppType>(c.appType), rows)
                            : db.getSubclientsForClientAppType(1, c.id, static_cast<KMAppType>(c.appType), rows);
        EXPECT_TRUE(ok);
        EXPECT_EQ(c.expected, ids(rows));
    }
}

TEST_P(ClientAppTablesTest, SubclientListsAppendAndCopyWholeRows)
{
    std::vector<APP_Application_t> rows;
    // kLaptop has one offered file-system subclient, so the two identical calls into one vector
    // must leave two rows.
    ASSERT_TRUE(db.getSubclientsForClientAppType(1, kLaptop, static_cast<KMAppType>(kFsAgent), rows));
    ASSERT_TRUE(db.getSubclientsForClientAppType(1, kLaptop, static_cast<KMAppType>(kFsAgent), rows));
    ASSERT_EQ(2u, rows.size());  // never cleared: a second call appends again
    // The second row carries its name and backup set, not only its id, so the lookup copies every
    // field of the row.
    EXPECT_STREQ("laptop", rows[1].subclientName);
    EXPECT_EQ(kDefaultSet, rows[1].backupSet);
}

TEST_P(ClientAppTablesTest, AppIdRecordAndClientOfSubclient)
{
    APP_Application_t row;
    // Returns 0 and fills the row by subclient id, including the owning client and the name.
    EXPECT_EQ(0, db.getAppIdRecord(1, kFlag40Sc, row));
    EXPECT_EQ(kServer, row.clientId);
    EXPECT_STREQ("flag40", row.subclientName);

    // Hidden or missing: 100 with the row untouched.
    for (long long appId : {static_cast<long long>(kHiddenSc), 9999LL}) {
        // The -7 sentinel shows whether the lookup wrote into the row at all.
        APP_Application_t untouched;
        untouched.id = -7;
        EXPECT_EQ(100, db.getAppIdRecord(1, appId, untouched)) << appId;
        EXPECT_EQ(-7, untouched.id);
    }

    // The client id does not look at the status bits.
    int clientId = -1;
    // kHiddenSc is refused by getAppIdRecord above, yet here it still resolves to its client
    // kServer.
    EXPECT_TRUE(db.getClientIdForAppId(1, kHiddenSc, clientId));
    EXPECT_EQ(kServer, clientId);
}

TEST_P(ClientAppTablesTest, MissingSubclientOfClientIdIsLoggedLikeAnError)
{
    EvLogCapture capture;
    int clientId = -1;
    // A missing subclient makes this method return false with clientId left at -1. It also logs a
    // line in the database-error wording, with error text 100, the method's tag and the caller's
    // job id 77. The getClientRecord lookups at 121 and 122 stay silent in the same case.
    EXPECT_FALSE(db.getClientIdForAppId(77, 9999, clientId));
    EXPECT_EQ(-1, clientId);
    const EvLogRecord* line = findLine(
        capture, "Database error encountered when opening tbl [APP_Application], Error = [" + DBtable::getErrorStr(100) +
                     "].");
    ASSERT_NE(nullptr, line) << allLines(capture);
    EXPECT_EQ("KMManageDBForJM::getClientIdForAppId()", line->tag);
    EXPECT_EQ(77, line->jobId);
}

TEST_P(ClientAppTablesTest, ClientRecordsByClientAndBySubclient)
{
    APP_Client_t row;
    // Fills the fixed text fields, the kmd port and the description pointer. The pointer is
    // checked for null before its text is compared.
    ASSERT_EQ(0, db.getClientRecordByClientId(1, kServer, row));
    EXPECT_STREQ("cfg-server", row.name);
    EXPECT_STREQ(kServerGuid, row.GUID);
    EXPECT_EQ(8400, row.kmdPort);
    ASSERT_NE(nullptr, row.clientDescription);
    EXPECT_STREQ("client cfg-server", row.clientDescription);

    APP_Client_t ofSubclient;
    // Goes from the subclient kLaptopSc to the row of the client that owns it.
    ASSERT_EQ(0, db.getClientRecordByAppId(1, kLaptopSc, ofSubclient));
    EXPECT_EQ(kLaptop, ofSubclient.id);

    EvLogCapture capture;
    APP_Client_t untouched;
    untouched.id = -3;
    // Neither client 999 nor subclient 9999 exists. Both calls return the not-found code 100 and
    // leave the sentinel id -3.
    EXPECT_EQ(100, db.getClientRecordByClientId(1, 999, untouched));
    EXPECT_EQ(100, db.getClientRecordByAppId(1, 9999, untouched));
    EXPECT_EQ(-3, untouched.id);
    EXPECT_TRUE(capture.empty()) << allLines(capture);  // 100 is not logged
}

TEST_P(ClientAppTablesTest, DatabaseErrorsAreLoggedAndReturned)
{
    // With both tables gone, every lookup fails with a code other than 0 and 100. Each failure is
    // logged and the code is handed back to the caller.
    exec("DROP TABLE APP_Application");
    exec("DROP TABLE APP_Client");
    EvLogCapture capture;
    std::vector<APP_Application_t> rows;
    EXPECT_FALSE(db.getSubclientsForClientAppType(5, kServer, static_cast<KMAppType>(kFsAgent), rows));
    EXPECT_FALSE(db.getSubclientsForClientOfAppIdAppType(5, kDocsSc, static_cast<KMAppType>(kFsAgent), rows));
    APP_Application_t app;
    const int appRc = db.getAppIdRecord(5, kDocsSc, app);
    EXPECT_NE(0, appRc);
    EXPECT_NE(100, appRc);
    APP_Client_t client;
    const int clientRc = db.getClientRecordByClientId(5, kServer, client);
    EXPECT_NE(0, clientRc);
    EXPECT_NE(100, clientRc);
    EXPECT_NE(0, db.getClientRecordByAppId(5, kDocsSc, client));

    // One log line per failing call, in call order, each tagged with the method that failed.
    std::vector<std::string> tags;
    for (const EvLogRecord& r : capture.records())
        tags.push_back(r.tag);
    EXPECT_EQ((std::vector<std::string>{"KMManageDBForJM::getSubclientsForClientAppType()",
                                        "KMManageDBForJM::getSubclientsForClientOfAppIdAppType()",
                                        "KMManageDBForJM::getAppIdRecord()",
                                        "KMManageDBForJM::getClientRecordByClientId()",
                                        "KMManageDBForJM::getClientRecordByAppId()"}),
              tags);
    // The client-by-id line names the client id (20, kServer) and the error text of the very code
    // that call returned.
    EXPECT_NE(nullptr, findLine(capture, "Database error encountered when opening tbl [APP_Client] for clientId 20, "
                                         "Error = [" + DBtable::getErrorStr(clientRc) + "]."))
        << allLines(capture);
}

TEST_P(ClientAppTablesTest, LookupsJoinTheCallersTransaction)
{
    // The row is inserted inside an open transaction and stays uncommitted.
    DBtran tran;
    ASSERT_EQ(0, tran.startTran());
    {
        APP_Application t(&tran);
        APP_Application_t& r = *t.getDataPtr();
        r.clientId = kLaptop;
        r.appTypeId = kFsAgent;
        std::strcpy(r.subclientName, "uncommitted");
        ASSERT_EQ(0, t.rowInsert(true));
    }
    std::vector<APP_Application_t> rows;
    // Passing &tran makes the lookup read inside that transaction, so it sees the uncommitted row:
    // the one laptop row from the earlier test plus the new one gives 2. The rollback then removes
    // the row, leaving the table as the other tests expect.
    ASSERT_TRUE(db.getSubclientsForClientAppType(1, kLaptop, static_cast<KMAppType>(kFsAgent), rows, &tran));
    EXPECT_EQ(2u, rows.size());
    tran.rollbackTran();
}

TEST_P(ClientAppTablesTest, ClientRowCopiesOwnTheirDescription)
{
    APP_Client_t withText;
    ASSERT_EQ(0, db.getClientRecordByClientId(1, kServer, withText));
    APP_Client_t copy;
    // Copy assignment gives the copy its own description buffer: a different pointer holding the
    // same text.
    copy = withText;
    ASSERT_NE(nullptr, copy.clientDescription);
    EXPECT_NE(withText.clientDescription, copy.clientDescription);
    EXPECT_STREQ(withText.clientDescription, copy.clientDescription);

    APP_Client_t empty;  // null description
    // Assigning a row whose description is null sets the copy's description to null. Assigning the
    // row to itself keeps it null.
    copy = empty;
    EXPECT_EQ(nullptr, copy.clientDescription);
    const APP_Client_t& self = copy;
    copy = self;
    EXPECT_EQ(nullptr, copy.clientDescription);

    // 510 characters plus the terminator must fit in name, and assignment must carry all of them
    // over uncut.
    std::string longName(510, 'n');
    std::strcpy(withText.name, longName.c_str());
    copy = withText;
    EXPECT_EQ(longName, copy.name);
}

TEST_P(ClientAppTablesTest, SubclientKeyConditionReadsOneRow)
{
    // Table object with no transaction. setPrimaryWhere keys the read on the id stored in the data
    // row, and getOneRow then fills the rest of that row.
    APP_Application t(nullptr);
    t.getDataPtr()->id = kOra1Sc;
    t.setPrimaryWhere();
    ASSERT_EQ(0, getOneRow(&t, false, -1, 0));
    EXPECT_EQ(kOra1, t.getDataPtr()->instance);
}

TEST_P(ClientAppTablesTest, SrmInstalledOnlyForTheExactText)
{
    // isSRMInstalled reads the install-state setting of package 401 and answers true only for the
    // exact text "Installed". A missing value, an empty one, lower case, a trailing space and "Not
    // Installed" all answer false.
    const std::string setting = kmpiSettingName("InstalledPackages\\401", "sInstallState");
    EXPECT_FALSE(db.isSRMInstalled(0));  // missing
    for (const char* value : {"", "installed", "Installed ", "Not Installed"}) {
        ASSERT_EQ(0, KMGlobalParam().set(setting, value));
        EXPECT_FALSE(db.isSRMInstalled(0)) << "[" << value << "]";
    }
    ASSERT_EQ(0, KMGlobalParam().set(setting, "Installed"));
    EXPECT_TRUE(db.isSRMInstalled(0));
}

TEST_P(ClientAppTablesTest, PostgreSqlStandbyAndItsClient)
{
    // Gives the standby instance a subclient on client kStandby, then records that standby as a
    // property of the primary instance.
    addSubclient(2020, kStandby, kPostgresAgent, kPgStandby, kDefaultSet, "pg-standby");
    ASSERT_EQ(0, kmobj::setProp(kmobj::PropOwner::Instance, kPgPrimary, "PostgreSQL Standby Instance", kPgStandby,
                                nullptr));
    unsigned long standby = 0, client = 0;
    // Resolved in two steps: the primary's property gives the standby instance id, and that
    // instance's subclient gives the standby client.
    ASSERT_EQ(0, db.getPostgreSQLStandByInstanceIdandStandByClientId(kPgPrimary, standby, client));
    EXPECT_EQ(static_cast<unsigned long>(kPgStandby), standby);
    EXPECT_EQ(static_cast<unsigned long>(kStandby), client);
}

TEST_P(ClientAppTablesTest, PostgreSqlStandbyFailuresLeaveWhatWasNotReached)
{
    // No standby recorded: the platform's code, both outputs untouched.
    unsigned long standby = 11, client = 12;
    // The property lookup's own code is passed through, and neither output is written.
    EXPECT_EQ(KM_PROP_NOT_FOUND, db.getPostgreSQLStandByInstanceIdandStandByClientId(kPgStandby, standby, client));
    EXPECT_EQ(11u, standby);
    EXPECT_EQ(12u, client);

    // A standby that no client holds: its id is stored, the client lookup's
    // code comes back.
    ASSERT_EQ(0, kmobj::setProp(kmobj::PropOwner::Instance, kPgPrimary, "PostgreSQL Standby Instance", 777LL, nullptr));
    // The standby id 777 is written before the client lookup fails, so standby becomes 777 while
    // client keeps 12.
    const int rc = db.getPostgreSQLStandByInstanceIdandStandByClientId(kPgPrimary, standby, client);
    EXPECT_NE(0, rc);
    EXPECT_EQ(777u, standby);
    EXPECT_EQ(12u, client);
}

// A plain TEST with no fixture or mode: it reads only the schema descriptions of the two table
// types.
TEST(ClientAppTableSchemas, ForeignKeysKeepOneEntryPerReferencedTable)
{
    APP_Application_t2 app;
    const KMDBForeignKeyMap keys = app.getForeignKeyMap();
    // One entry per referenced table, keyed by table name, each mapping a local column to the
    // referenced column.
    ASSERT_EQ(5u, keys.size());
    EXPECT_EQ((std::map<std::string, std::string>{{"logArchGrpID", "id"}}), keys.at("archGroup"));
    EXPECT_EQ((std::map<std::string, std::string>{{"clientId", "id"}}), keys.at("APP_client"));

    APP_Client_t2 client;
    const KMDBForeignKeyMap clientKeys = client.getForeignKeyMap();
    EXPECT_EQ((std::map<std::string, std::string>{{"simOperatingSystemId", "id"}}), clientKeys.at("simOperatingSystem"));
    EXPECT_EQ((std::map<std::string, std::string>{{"releaseId", "id"}}), clientKeys.at("simAllNimbraRel"));
}
