// Clients found by GUID, operating system, physical node and special flags,
// the drive endpoint's web server, and client access grants.
#include "support/ConfigFixture.h"

#include "jobmanager/JMAppMgr.h"
#include "platform/db/DBtable.h"
#include "platform/log/EvLogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class ClientLookups : public ConfigTest {};

TEST_P(ClientLookups, ClientIdFromGuidFindsTheClientAndMasksTheGuidWhenItFails)
{
    JMAppMgr app;
    long long id = -1;
    EXPECT_EQ(0, app.getClientIdFromGUID(cfg::kServerGuid, id));
    EXPECT_EQ(cfg::kServer, id);

    EvLogCapture log;
    id = -1;
    const std::string unknown = "0BADBEEF-0000-4000-8000-00000000FFFF";
    // An unknown GUID returns 100 and leaves id at -1. It writes one AppManager line in which
    // every character but the last four is masked: the 36-character GUID shows as 32 asterisks
    // followed by FFFF, and the full text never appears.
    EXPECT_EQ(100, app.getClientIdFromGUID(unknown, id));
    EXPECT_EQ(-1, id);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("AppManager", log.records()[0].tag);
    EXPECT_THAT(log.records()[0].text, HasSubstr("JMAppMgr::getClientIdFromGUID : Failed to get Client Identification "
                                                 "for client with GUID [********************************FFFF]. "
                                                 "ErrorCode [100]"));
    EXPECT_THAT(log.records()[0].text, Not(HasSubstr(unknown)));
}

TEST_P(ClientLookups, ClientIdFromGuidMatchesAQuoteLiterally)
{
    cfg::ClientRow quoted;
    quoted.id = 40;
    quoted.name = "quoted";
    quoted.host = "quoted.corp";
    // A GUID holding quotes must match only as literal text. The exact string finds client 40,
    // while the same text without its quotes finds nothing.
    quoted.guid = "x' OR '1'='1";
    cfg::addClient(quoted);

    JMAppMgr app;
    long long id = 0;
    EXPECT_EQ(0, app.getClientIdFromGUID(quoted.guid, id));
    EXPECT_EQ(40, id);
    // The same text without its quote is another GUID.
    EXPECT_EQ(100, app.getClientIdFromGUID("x OR 1=1", id));
}

TEST_P(ClientLookups, AixClientsByTheirOperatingSystemFamily)
{
    // AIX is decided by the osFamily of the client's operating-system row: kServer gets 7 (AIX)
    // and kLaptop gets 8 (Linux). The unknown client 99 answers false without logging.
    exec("INSERT INTO simOperatingSystem (id, name, osFamily) VALUES (7, 'AIX 7.2', 'AIX'), (8, 'Debian 12', 'Linux')");
    exec("UPDATE APP_Client SET simOperatingSystemId = 7 WHERE id = 20");
    exec("UPDATE APP_Client SET simOperatingSystemId = 8 WHERE id = 21");
    JMAppMgr app;
    EvLogCapture log;
    EXPECT_TRUE(app.isClientAIX(1, cfg::kServer));
    EXPECT_FALSE(app.isClientAIX(1, cfg::kLaptop));
    EXPECT_FALSE(app.isClientAIX(1, 99));
    EXPECT_TRUE(log.empty());

    // A client that cannot be read is asked about operating system 0.
    exec("INSERT INTO simOperatingSystem (id, name, osFamily) VALUES (0, 'AIX 5.3', 'AIX')");
    // Client 99 now answers true only because operating system 0 has just been made an AIX row.
    EXPECT_TRUE(app.isClientAIX(1, 99));
}

TEST_P(ClientLookups, AixCheckThatCannotReadTheRecordsLogsAndAnswersNo)
{
    // With the operating-system table gone, the check answers false and logs one line carrying job
    // id 12 and the client id 20.
    exec("DROP TABLE simOperatingSystem");
    JMAppMgr app;
    EvLogCapture log;
    EXPECT_FALSE(app.isClientAIX(12, cfg::kServer));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(12, log.records()[0].jobId);
    EXPECT_THAT(log.records()[0].text, HasSubstr("Failed to check if given client ID [20] is a AIX client. errCode ["));
}

TEST_P(ClientLookups, PhysicalNameForRegistration)
{
    // Both clients record node 20 (cfg-server) as their current physical node.
    cfg::setClientProp(cfg::kLaptop, "Current Physical Node", "20");
    cfg::setClientProp(cfg::kServer, "Current Physical Node", "20");
    JMAppMgr app;
    EvLogCapture log;

    std::string name = "old";
    // The laptop's physical node is client 20, so the name becomes cfg-server.
    app.getPhysicalNameForRegistration(1, "cfg-laptop", name);
    EXPECT_EQ("cfg-server", name);

    struct Case {
        const char* machine;
        const char* why;
    } cases[] = {{"cfg-server", "its own physical node"},
                 {"no-such-machine", "names no client"},
                 {"cfg-farm", "no physical node recorded"}};
    // In each of these cases the name is set to empty and nothing is logged.
    for (const Case& c : cases) {
        name = "old";
        app.getPhysicalNameForRegistration(1, c.machine, name);
        EXPECT_EQ("", name) << c.why;
    }
    EXPECT_TRUE(log.empty());

    name = "old";
    // A null machine name leaves the name as it was and logs one line.
    app.getPhysicalNameForRegistration(3, nullptr, name);
    EXPECT_EQ("old", name);
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("Unable to get physical node. Machine name is null.", log.records()[0].text);
}

TEST_P(ClientLookups, PhysicalClientsHaveFlag2Clear)
{
    JMAppMgr app;
    // A client is physical exactly when bit 2 of specialClientFlags is clear. 0x80000002 becomes a
    // negative int, and it still has bit 2 set, so that client is not physical.
    for (unsigned flags : {0u, 1u, 2u, 3u, 0x80000002u}) {
        exec("UPDATE APP_Client SET specialClientFlags = " + std::to_string(static_cast<int>(flags)) + " WHERE id = 20");
        EXPECT_EQ((flags & 2u) == 0, app.isPhysicalClient(1, 2, cfg::kServer, nullptr)) << flags;
    }
    EvLogCapture log;
    // Unreadable flags for client 99 answer false and log one line naming the client.
    EXPECT_FALSE(app.isPhysicalClient(4, 2, 99, nullptr));
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ("Failed to get special client flags for the client [99]", log.records()[0].text);
}

TEST_P(ClientLookups, TeskIndexServerIsTheWebServerOfTheEndpoint)
{
    // Endpoint row for laptop 21 with web server 7 and index server 9. The lookup returns the web
    // server id 7, not the index server id.
    exec("INSERT INTO APP_TeskDriveWebserver (teskClientId, webserverId, webserverUrl, indexServerId, systemDriveType) "
         "VALUES (21, 7, 'https://web7.corp', 9, 1)");
    JMAppMgr app;
    unsigned long id = 0;
    const unsigned long laptop = cfg::kLaptop;
    EXPECT_TRUE(app.getTeskIndexServer(1, laptop, id, nullptr));
    EXPECT_EQ(7u, id);

    EvLogCapture log;
    id = 55;
    const unsigned long server = cfg::kServer;
    // kServer has no endpoint row: false, id left at 55, and one line with error 100.
    EXPECT_FALSE(app.getTeskIndexServer(1, server, id, nullptr));
    EXPECT_EQ(55u, id);
    ASSERT_EQ(1u, log.size());
    EXPECT_THAT(log.records()[0].text,
                HasSubstr("Error : Failed to read from view AppTeskDriveWebserverAssociation. Error[100 - "));
}

TEST_P(ClientLookups, AccessControlGrantsOnceAndSkipsTheSameClient)
{
    JMAppMgr app;
    {
        EvLogCapture log;
        // Identical privileged and accessed ids return 0, log two lines and insert no row.
        EXPECT_EQ(0, app.UpdateClientAccessControl(1, 20, 20, nullptr));
        EXPECT_THAT(log.texts(),
                    ElementsAre("Updating client access control for privileged Client id [20] accessed Client id [20].",
                                "No need to update entries since clients are the same"));
    }
    EXPECT_EQ(0, countRows("APP_ClientAccessControl"));

    // The same pair is granted twice. Each call logs one line and returns 0 or 100, and the table
    // keeps a single row for the pair.
    for (int round = 0; round < 2; ++round) {
        EvLogCapture log;
        const int rc = app.UpdateClientAccessControl(1, 20, 21, nullptr);
        EXPECT_TRUE(rc == 0 || rc == 100) << rc;
        EXPECT_EQ(1u, log.size());
    }
    EXPECT_EQ(1, countRows("APP_ClientAccessControl", "privilegedClientId = 20 AND accessedClientId = 21"));
}

TEST_P(ClientLookups, AccessControlJoinsTheCallersTransaction)
{
    JMAppMgr app;
    {
        DBtran tran;
        ASSERT_EQ(0, tran.startTran());
        // Passing the caller's transaction puts the grant inside it, so the rollback leaves no row
        // behind.
        const int rc = app.UpdateClientAccessControl(1, 21, 25, &tran);
        EXPECT_TRUE(rc == 0 || rc == 100) << rc;
        EXPECT_EQ(0, tran.rollbackTran());
    }
    EXPECT_EQ(0, countRows("APP_ClientAccessControl"));
}

TEST_P(ClientLookups, AccessControlFailureIsReturnedAndLogged)
{
    // With inserts refused, the real DB error code comes back. The second of the two log lines
    // names the pair, the code and the procedure.
    refuse("APP_ClientAccessControl", "INSERT");
    JMAppMgr app;
    EvLogCapture log;
    const int rc = app.UpdateClientAccessControl(6, 20, 21, nullptr);
    EXPECT_NE(0, rc);
    EXPECT_NE(100, rc);
    ASSERT_EQ(2u, log.size());
    EXPECT_THAT(log.records()[1].text,
                HasSubstr("Failed to update client access control for privileged Client id [20] accessed Client id "
                          "[21]. DB error ["));
    EXPECT_THAT(log.records()[1].text, HasSubstr("] returned when opening proc [App_UpdateClientAccessControl]."));
}

INSTANTIATE_TEST_SUITE_P(Modes, ClientLookups, ::testing::Values(1, 0), modeName);
